// The movie progress window (dialog 11567: Cancel button, message text, and a bar the plug-in paints)
// over host events, and on the Mac CProgressDialog (dialog 11568, with a progress-bar control).
#include "imaging/ProgressDialogs.h"

#include <cstring>

#include "Menus.h"
#include "TextUtils.h"
#include "framework/FourD.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/WindowInval.h"

// Runs two kinds of progress window. The movie window is a set of functions over a caller-owned
// ProgressState: once it is open, updates only record the new fraction and invalidate, and the bar
// is painted when the event poll meets an update event, so updates and polls have to alternate. On
// the Mac, CProgressDialog opens itself on an update, draws its bar through a control, and learns
// of a cancel from a Carbon handler that sets fCanceled. Both kinds share the item numbers, the
// message setter and the centring code.
SInt16 gResFileRef = 0;

namespace {

enum { kCancelItem = 1, kMessageItem = 2, kBarItem = 3 };

const RGBColor kBarBackground = {0xCCCC, 0xCCCC, 0xFFFF};
const RGBColor kBarFill = {0x4444, 0x4444, 0x4444};

// Where the bar's fill ends, as the drawing and the invalidation agree on it.
long FilledWidth(long width, Fixed fraction) {
    // Fix2Long rounds to a whole pixel: a width of 200 at 0x8000 gives 100.
    return Fix2Long(FixMul(Long2Fix(width), fraction));
}

// Sets a text item and invalidates it when the text changes (case and diacritics count).
void SetMessage(DialogRef dialog, ConstStr255Param text) {
    DialogItemType type;
    Handle item;
    Rect box;
    GetDialogItem(dialog, kMessageItem, &type, &item, &box);
    // A null text leaves the old message standing, so a caller can move the bar alone.
    if (!item || !text) return;
    Str255 current;
    GetDialogItemText(item, current);
    // Skipping an unchanged text avoids a redraw, and so flicker, on each progress call.
    if (EqualString(current, text, true, true)) return;
    SetDialogItemText(item, text);
    InvalidateWindowRect(GetDialogWindow(dialog), &box);
}

} // namespace

void CenterRectOnScreen(Rect* r, Boolean horizontally, Boolean vertically, Boolean alertPosition) {
    if (!r) return;
    const SInt16 w = SInt16(r->right - r->left), h = SInt16(r->bottom - r->top);
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    const SInt16 screenWidth = SInt16(screen.bounds.right - screen.bounds.left);
    const SInt16 screenHeight = SInt16(screen.bounds.bottom - screen.bounds.top);
    const SInt16 mbar = GetMBarHeight();
    // The size is taken before any edge moves, and right and bottom are rebuilt from it at the
    // end. On a 1024-wide screen a 400-wide rectangle gets left = 312.
    if (horizontally) r->left = SInt16((screenWidth - w) / 2);
    if (vertically) {
        SInt16 avail = SInt16(screenHeight - mbar - h);
        if (alertPosition) {
            // A fifth of the free height goes above the rectangle, but at least 10 pixels, so a
            // tall window stays clear of the menu bar. With a 768-high screen, a 22-pixel menu bar
            // and a height of 100, 646 is free, t is 129 and top becomes 151.
            SInt16 t = SInt16(avail / 5);
            if (t <= 9) t = 10;
            r->top = SInt16(t + mbar);
        } else {
            r->top = SInt16(avail / 2);
        }
    }
    r->right = SInt16(r->left + w);
    r->bottom = SInt16(r->top + h);
}

void OpenProgressDialog(ProgressState* state) {
    if (!state) return;
    state->fFraction = 0;
    {
        // GetNewDialog searches from the current resource file, so the plug-in's own file has to
        // be current while the template is loaded.
        SResFileSetter resFile(FourD::fPackageResFile);
        state->fDialog = GetNewDialog(kMovieProgressDialogID, nullptr, reinterpret_cast<WindowRef>(-1));
    }
    // On failure fDialog stays null, which turns the update, draw, poll and close calls into
    // no-ops; the task simply runs without a window.
    if (!state->fDialog) return;
    WindowRef window = GetDialogWindow(state->fDialog);
    Rect bounds;
    GetPortBounds(GetDialogPort(state->fDialog), &bounds);
    CenterRectOnScreen(&bounds, true, true, true);
    MoveWindow(window, bounds.left, bounds.top, true);
    ShowWindow(window);
    DrawDialog(state->fDialog);
}

// Changes the message and the stored fraction but paints nothing itself. The invalidated areas
// come back as an update event, which CheckProgressDialogEvents answers by drawing.
void UpdateProgress(ProgressState* state, Fixed fraction, ConstStr255Param text) {
    if (!state || !state->fDialog) return;
    SPortSetter port(GetDialogPort(state->fDialog));
    SetMessage(state->fDialog, text);
    DialogItemType type;
    Handle item;
    Rect box;
    GetDialogItem(state->fDialog, kBarItem, &type, &item, &box);
    long width = box.right - box.left;
    // The fraction is stored only when the fill moves by a whole pixel, so small steps add up
    // against the last stored value. At width 200, going from 0x8000 to 0x8080 stays at 100 and is
    // dropped.
    if (FilledWidth(width, state->fFraction) != FilledWidth(width, fraction)) {
        state->fFraction = fraction;
        InvalidateWindowRect(GetDialogWindow(state->fDialog), &box);
    }
}

void DrawProgressBar(ProgressState* state) {
    if (!state || !state->fDialog) return;
    static long previousRight = 0;
    SPortSetter port(GetDialogPort(state->fDialog));
    // The port's colours are saved here and put back at the end, since the dialog's other items
    // are drawn in the same port.
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    DialogItemType type;
    Handle item;
    Rect bar;
    GetDialogItem(state->fDialog, kBarItem, &type, &item, &bar);
    RGBBackColor(&kBarBackground);
    EraseRect(&bar);
    FrameRect(&bar);
    previousRight = bar.left + 1;
    // The fill lies inside the one-pixel frame. An item from 10 to 210 becomes 11 to 209, so a
    // half-done task fills 99 of 198 pixels and ends at 110; at fraction 0 the end equals the
    // start and nothing is painted.
    InsetRect(&bar, 1, 1);
    long filledRight = bar.left + FilledWidth(bar.right - bar.left, state->fFraction);
    if (filledRight > previousRight) {
        previousRight = filledRight;
        RGBForeColor(&kBarFill);
        Rect filled = bar;
        filled.right = SInt16(filledRight);
        PaintRect(&filled);
    }
    RGBForeColor(&fore);
    RGBBackColor(&back);
}

// Takes at most one event per call and reports a cancel only from that event. Nothing is
// remembered in the state, so the caller must act on the answer at once.
void CheckProgressDialogEvents(ProgressState* state, Boolean* cancelled) {
    if (cancelled) *cancelled = false;
    if (!state || !state->fDialog) return;
    EventRecord event;
    if (!FourD::GetNextEvent(0xFFFF, &event)) return;
    DialogRef dialog = state->fDialog;
    WindowRef window = GetDialogWindow(dialog);
    bool cancel = false;
    switch (event.what) {
    case keyDown: {
        // Command-period and Escape both cancel, the usual Mac keys for it.
        char ch = char(event.message & charCodeMask);
        cancel = (ch == '.' && (event.modifiers & cmdKey)) || ch == kEscapeCharCode;
        break;
    }
    case updateEvt:
        // Whatever window the update was for, the progress window is drawn.
        BeginUpdate(window);
        DrawDialog(dialog);
        DrawProgressBar(state);
        EndUpdate(window);
        break;
    case mouseDown: {
        WindowRef hit = nullptr;
        if (FindWindow(event.where, &hit) != inContent || hit != window) break;
        // GlobalToLocal works in the current port, and FindControl wants window coordinates, so
        // the dialog's port must be set before the click is converted.
        SPortSetter port(GetDialogPort(dialog));
        Point local = event.where;
        GlobalToLocal(&local);
        ControlRef control = nullptr;
        FindControl(local, window, &control);
        ControlRef cancelButton = nullptr;
        GetDialogItemAsControl(dialog, kCancelItem, &cancelButton);
        // TrackControl follows the mouse until release and answers zero if it was let go outside
        // the control, so a press that slides off the button does not cancel.
        if (control && TrackControl(control, local, nullptr) && control == cancelButton) cancel = true;
        break;
    }
    default:
        break;
    }
    if (cancelled) *cancelled = cancel;
}

void CloseProgressDialog(ProgressState* state) {
    if (!state || !state->fDialog) return;
    HideWindow(GetDialogWindow(state->fDialog));
    DisposeDialog(state->fDialog);
    // Clearing the pointer makes a second close harmless and lets the same state be opened again.
    state->fDialog = nullptr;
    state->fFraction = 0;
}

// Has to run before a CProgressDialog opens its window, because OpenDialogMac loads the template
// from this file.
void ProgressInit(SInt16 resFile) {
    gResFileRef = resFile;
}

#if defined(KV_TARGET_WIN32)
void* gProgressModule = nullptr;
void* gProgressHostWindow = nullptr;

void ProgressInit(void* module, void* hostWindow) {
    gProgressModule = module;
    gProgressHostWindow = hostWindow;
}
#endif

#if !defined(KV_TARGET_WIN)

namespace {

// Ticks are sixtieths of a second: 20 is a third of a second between redraws, 12 a fifth between
// cancel polls.
enum : UInt32 { kTicksBetweenUpdates = 20, kTicksBetweenPolls = 12 };

} // namespace

// Creates no window; it only starts the clock and allocates the handler's UPP. With a delay of 0
// the first Update opens the dialog.
CProgressDialog::CProgressDialog()
    : fOpenDelay(0), fStartTick(TickCount()), fLastUpdateTick(0), fLastCancelPollTick(0), fCanceled(false),
      fDialog(nullptr), fEventHandlerProc(NewEventHandlerUPP(EventHandlerProc)), fEventHandler(nullptr) {
    fTitle[0] = 0;
}

CProgressDialog::~CProgressDialog() {
    if (fDialog) {
        // The handler holds this object as its user data, so it goes before the window, and its
        // UPP is released only after that. The UPP exists even when no dialog was ever opened.
        if (fEventHandler) RemoveEventHandler(fEventHandler);
        HideWindow(GetDialogWindow(fDialog));
        DisposeDialog(fDialog);
        fDialog = nullptr;
    }
    DisposeEventHandlerUPP(fEventHandlerProc);
}

void CProgressDialog::SetTitle(const char* title) {
    if (!title) return;
    size_t n = std::strlen(title);
    // A Pascal string keeps its length in one byte, so longer titles are cut to 255 bytes.
    if (n > 255) n = 255;
    Str255 p;
    p[0] = UInt8(n);
    std::memcpy(p + 1, title, n);
    SetTitle(p);
}

void CProgressDialog::SetTitle(ConstStr255Param title) {
    if (!title) return;
    // The title is kept even without a window; OpenDialogMac applies it later.
    std::memcpy(fTitle, title, size_t(title[0]) + 1);
    if (fDialog) SetWTitle(GetDialogWindow(fDialog), fTitle);
}

void CProgressDialog::Update(long fraction, ConstStr255Param text) {
    // Until the delay has passed, updates are dropped. If opening fails, the next call tries
    // again.
    if (!fDialog && TickCount() >= fStartTick + fOpenDelay) OpenDialogMac();
    if (!fDialog) return;
    UpdateMac(fraction, text);
}

void CProgressDialog::UpdateMac(long fraction, ConstStr255Param text) {
    SPortSetter port(GetDialogPort(fDialog));
    SetMessage(fDialog, text);
    ControlRef bar = nullptr;
    if (GetDialogItemAsControl(fDialog, kBarItem, &bar) == noErr && bar) {
        if (fraction == -1) {
            Boolean indeterminate = false;
            // The control is asked for its state first, so repeated -1 calls do not set the flag
            // again.
            GetControlData(bar, kControlEntireControl, kControlProgressBarIndeterminateTag,
                           sizeof indeterminate, &indeterminate, nullptr);
            if (!indeterminate) {
                indeterminate = true;
                SetControlData(bar, kControlEntireControl, kControlProgressBarIndeterminateTag,
                               sizeof indeterminate, &indeterminate);
            }
        } else {
            SInt32 minimum = GetControl32BitMinimum(bar), maximum = GetControl32BitMaximum(bar);
            // Scales the fraction into the control's own range: 0x4000 over 0 to 100 gives 25.
            SInt32 value = minimum + SInt32(Fix2Long(FixMul(Long2Fix(maximum - minimum), Fixed(fraction))));
            if (value != GetControl32BitValue(bar)) SetControl32BitValue(bar, value);
        }
    }
    WindowRef window = GetDialogWindow(fDialog);
    // The window is shown here and not on opening, so message and bar are already set when it
    // first appears.
    if (!IsWindowVisible(window)) {
        ShowWindow(window);
        DrawDialog(fDialog);
        SelectWindow(window);
    }
    IdleControls(window);
    fLastUpdateTick = TickCount();
}

Boolean CProgressDialog::NeedsUpdate() {
    if (fDialog) {
        if (fLastUpdateTick == 0) return false;
        // The subtraction is unsigned, so the distance stays right when the tick counter wraps.
        return TickCount() - fLastUpdateTick >= kTicksBetweenUpdates;
    }
    return TickCount() >= fStartTick + fOpenDelay;
}

Boolean CProgressDialog::Canceled() {
    // A cancel sticks: once fCanceled is set, no more events are polled.
    return fCanceled ? true : CanceledMac();
}

Boolean CProgressDialog::CanceledMac() {
    // Each poll may wait up to a tenth of a second for an event, so polls are spaced out to keep
    // the caller's work moving.
    if (fLastCancelPollTick != 0 && TickCount() - fLastCancelPollTick < kTicksBetweenPolls) return false;
    if (fDialog) IdleControls(GetDialogWindow(fDialog));
    Boolean answer = fDialog ? fCanceled : false;
    EventRef event = nullptr;
    if (ReceiveNextEvent(0, nullptr, kEventDurationSecond / 10, true, &event) == noErr && event) {
        if (fDialog) {
            SendEventToEventTarget(event, GetEventDispatcherTarget());
            // Dispatching may have run EventHandlerProc, so the flag is read again after it.
            answer = fCanceled;
        } else if (IsUserCancelEventRef(event)) {
            fCanceled = true;
            answer = true;
        } else {
            SendEventToEventTarget(event, GetEventDispatcherTarget());
            answer = false;
        }
        // The event was pulled off the queue, which makes this code its owner.
        ReleaseEvent(event);
    }
    fLastCancelPollTick = TickCount();
    return answer;
}

void CProgressDialog::OpenDialog() {
    if (!fDialog) OpenDialogMac();
}

void CProgressDialog::OpenDialogMac() {
    GrafPtr savedPort;
    GetPort(&savedPort);
    {
        SResFileSetter resFile(gResFileRef);
        fDialog = GetNewDialog(kProgressDialogID, nullptr, reinterpret_cast<WindowRef>(-1));
    }
    if (fDialog) {
        WindowRef window = GetDialogWindow(fDialog);
        if (fTitle[0]) SetWTitle(window, fTitle);
        Rect bounds;
        GetWindowPortBounds(window, &bounds);
        Rect placed = bounds;
        CenterRectOnScreen(&placed, true, true, true);
        MoveWindow(window, placed.left, placed.top, false);
        ControlRef cancel = nullptr;
        if (GetDialogItemAsControl(fDialog, kCancelItem, &cancel) == noErr && cancel)
            SetControlCommandID(cancel, kHICommandCancel);
        // Lets Escape and Command-period press the button, so keys and clicks both arrive as the
        // Cancel command tied to it above.
        SetDialogCancelItem(fDialog, kCancelItem);
        EventTargetRef target = GetWindowEventTarget(window);
        // The standard handler turns a click on the button into the command event that
        // EventHandlerProc waits for.
        InstallStandardEventHandler(target);
        const EventTypeSpec command = {kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(target, fEventHandlerProc, 1, &command, this, &fEventHandler);
    }
    SetPort(savedPort);
}

OSStatus CProgressDialog::EventHandlerProc(EventHandlerCallRef call, EventRef event, void* userData) {
    (void)call;
    if (GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess)
        return eventNotHandledErr;
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                          &command) != noErr)
        return eventNotHandledErr;
    // Other commands are passed on to the next handler; noErr below would end their handling here.
    if (command.commandID != kHICommandCancel || !userData) return eventNotHandledErr;
    static_cast<CProgressDialog*>(userData)->fCanceled = true;
    return noErr;
}

#endif
