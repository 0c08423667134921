// Control Manager: buttons, check boxes, radio buttons and progress bars owned by a window, drawn into
// its pixels, hit-tested in window-local coordinates and tracked to the mouse-up the event queue holds.
#include <algorithm>

#include "Menus.h"
#include "ToolboxControl.h"
#include "internal/WindowsInternal.h"

namespace tb {

namespace {

// Keeps the controls of each window, draws them and answers which one the mouse hits. A control is
// listed twice, in its window for drawing and hit order and in one global list that tells whether
// a reference is still live; creation and disposal must keep both in step. Public calls test
// references against that list before using them. Most setters change a field and then go through
// DrawOne, which enters the owner's port and calls DrawBody. FindControl and TrackControl rest on
// HitPart, which rules out hidden and disabled controls.
enum class Kind { PushButton, CheckBox, RadioButton, ProgressBar, StaticText, UserPane, Popup, Other };

Kind KindOf(short procID) {
    switch (procID) {
    case kControlPushButtonProc:
        return Kind::PushButton;
    case kControlCheckBoxProc:
        return Kind::CheckBox;
    case kControlRadioButtonProc:
        return Kind::RadioButton;
    case kControlProgressBarProc:
    // Both ids count as a progress bar; the indeterminate look comes from a separate field.
    case kControlProgressBarProc + 1:
        return Kind::ProgressBar;
    case kControlStaticTextProc:
        return Kind::StaticText;
    case kControlUserPaneProc:
        return Kind::UserPane;
    default:
        break;
    }
    // The low four bits of a popup id select variants, so they are masked off before the
    // comparison.
    if ((procID & ~15) == kControlPopupButtonProc || (procID & ~15) == popupMenuProc) return Kind::Popup;
    switch (procID & ~8) { // the classic ids, with or without the window-font variant
    case pushButProc:
        return Kind::PushButton;
    case checkBoxProc:
        return Kind::CheckBox;
    case radioButProc:
        return Kind::RadioButton;
    default:
        return Kind::Other;
    }
}

ControlPartCode PartOf(ControlRef c) {
    switch (KindOf(c->procID)) {
    case Kind::PushButton:
        return kControlButtonPart;
    case Kind::CheckBox:
    case Kind::RadioButton:
        // Radio buttons report the same part code as check boxes.
        return kControlCheckBoxPart;
    case Kind::Popup:
        return kControlMenuPart;
    default:
        // The remaining kinds have no part to press, so HitPart reports no hit for them even when
        // the point is inside.
        return kControlNoPart;
    }
}

std::vector<ControlRef>& AllControls() {
    static std::vector<ControlRef> all;
    return all;
}

// Draws with the owner's port current, restoring the caller's.
template <class F> void InOwnerPort(ControlRef c, F draw) {
    GrafPtr saved;
    GetPort(&saved);
    // The colours and pen read below belong to the current port, so the owner's port has to be set
    // first.
    SetPort(GetWindowPort(c->owner));
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    PenState pen;
    GetPenState(&pen);
    // Drawing starts from a known pen, whatever the caller had set in this port.
    PenNormal();
    draw();
    SetPenState(&pen);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    // The port goes back last, because the pen and colours above must be restored in the owner's
    // port.
    SetPort(saved);
}

// A pressed button's face.
void InvertRoundRectArea(const Rect& r) {
    GrafPtr p = CurrentPort();
    FillArea(p, RoundRectBands(r, 16, 16), p->pnPat, p->fg, p->bg, patCopy, true);
}

// Draws the control into the current port.
void DrawBody(ControlRef c) {
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF}, grey = {0x8000, 0x8000, 0x8000};
    // One field holds both the pressed part and the inactive state, so a control cannot be both at
    // once.
    const bool inactive = c->hilite == kControlInactivePart;
    RGBForeColor(inactive ? &grey : &black);
    RGBBackColor(&white);
    Rect r = c->bounds;
    switch (KindOf(c->procID)) {
    case Kind::PushButton:
        EraseRoundRect(&r, 16, 16);
        FrameRoundRect(&r, 16, 16);
        // Inverting comes last because it works on the face and frame already drawn.
        if (c->hilite == kControlButtonPart) InvertRoundRectArea(r);
        break;
    case Kind::CheckBox:
    case Kind::RadioButton: {
        EraseRect(&r);
        // The box is 12 by 12, at the left edge and centred in height: with top 10 and bottom 30
        // it spans 14 to 26.
        Rect box = {SInt16((r.top + r.bottom) / 2 - 6), r.left, SInt16((r.top + r.bottom) / 2 + 6),
                    SInt16(r.left + 12)};
        if (KindOf(c->procID) == Kind::CheckBox)
            FrameRect(&box);
        else
            FrameOval(&box);
        // Any value but zero shows the mark, a 6 by 6 square inside the box, for radio buttons
        // too.
        if (c->value) {
            InsetRect(&box, 3, 3);
            PaintRect(&box);
        }
        break;
    }
    case Kind::ProgressBar: {
        const RGBColor track = {0xDDDD, 0xDDDD, 0xDDDD}, fill = {0x3333, 0x6666, 0xCCCC};
        RGBBackColor(&track);
        EraseRect(&r);
        FrameRect(&r);
        Rect inner = r;
        InsetRect(&inner, 1, 1);
        RGBForeColor(&fill);
        // An indeterminate bar fills its whole inside with the pattern and ignores the value.
        if (c->indeterminate) {
            Pattern stripes = {{0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1}};
            FillRect(&inner, &stripes);
        } else if (c->maximum > c->minimum) {
            long width = inner.right - inner.left;
            // The product is formed in long long so that it cannot overflow a 32-bit long. With a
            // range of 0 to 200, value 50 and width 100, 25 pixels are filled.
            long filled = (long long)(c->value - c->minimum) * width / (c->maximum - c->minimum);
            inner.right = SInt16(inner.left + filled);
            if (filled > 0) PaintRect(&inner);
        }
        break;
    }
    case Kind::Popup:
        EraseRect(&r);
        FrameRect(&r);
        break;
    // These kinds have no drawing of their own here, and their area is left as it is.
    case Kind::StaticText:
    case Kind::UserPane:
    case Kind::Other:
        break;
    }
}

void DrawOne(ControlRef c) {
    if (!c->visible) return;
    InOwnerPort(c, [c] { DrawBody(c); });
}

} // namespace

ControlRef LiveControl(ControlRef control) {
    if (!control) return nullptr;
    const std::vector<ControlRef>& all = AllControls();
    // Only the pointer value is compared, so a reference to a disposed control is rejected without
    // reading its memory.
    return std::find(all.begin(), all.end(), control) != all.end() ? control : nullptr;
}

void DisposeControlsOf(WindowRef window) {
    // Works on a copy, because DisposeControl removes entries from the window's own list and would
    // upset the loop.
    std::vector<ControlRef> list = window->controls;
    for (ControlRef c : list)
        DisposeControl(c);
}

ControlPartCode HitPart(ControlRef c, Point local) {
    if (!c->visible || c->hilite == kControlInactivePart || !PtInRect(local, &c->bounds))
        return kControlNoPart;
    return PartOf(c);
}

} // namespace tb

using tb::LiveControl;

ControlRef NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
                      Boolean initiallyVisible, short initialValue, short minimumValue, short maximumValue,
                      short procID, long controlReference) {
    if (!tb::LiveWindow(owningWindow) || !boundsRect) return nullptr;
    ControlRef c = new OpaqueControlRef;
    c->owner = owningWindow;
    c->bounds = *boundsRect;
    if (controlTitle) c->title.assign(reinterpret_cast<const char*>(controlTitle + 1), controlTitle[0]);
    c->minimum = minimumValue;
    // A maximum below the minimum is raised to it, so the clamp on the next line has a proper
    // range.
    c->maximum = maximumValue < minimumValue ? minimumValue : maximumValue;
    c->value = std::min<SInt32>(std::max<SInt32>(initialValue, c->minimum), c->maximum);
    c->procID = procID;
    c->visible = initiallyVisible;
    c->refCon = controlReference;
    if (tb::KindOf(procID) == tb::Kind::Popup) {
        // The menu is the control's own; its items are the range of values.
        c->menu = NewMenu(minimumValue, nullptr);
        c->minimum = 1;
        c->maximum = 1;
        c->value = 1;
    }
    // New controls go to the end of the list, so they are drawn over earlier ones. Creation itself
    // draws nothing.
    owningWindow->controls.push_back(c);
    tb::AllControls().push_back(c);
    return c;
}

void DisposeControl(ControlRef theControl) {
    if (!LiveControl(theControl)) return;
    std::vector<ControlRef>& owned = theControl->owner->controls;
    // The control leaves both lists before it is deleted, so later calls with the old reference
    // find nothing.
    owned.erase(std::remove(owned.begin(), owned.end(), theControl), owned.end());
    std::vector<ControlRef>& all = tb::AllControls();
    all.erase(std::remove(all.begin(), all.end(), theControl), all.end());
    // The control owns its popup menu, so references handed out earlier end with it.
    if (theControl->menu) DisposeMenu(theControl->menu);
    theControl->magic = 0;
    delete theControl;
}

void KillControls(WindowRef theWindow) {
    if (tb::LiveWindow(theWindow)) tb::DisposeControlsOf(theWindow);
}

void Draw1Control(ControlRef theControl) {
    if (LiveControl(theControl)) tb::DrawOne(theControl);
}

void DrawControlInCurrentPort(ControlRef inControl) {
    // Unlike DrawOne, this keeps the caller's port, and the colours DrawBody sets remain in effect
    // there afterwards.
    if (LiveControl(inControl) && inControl->visible) tb::DrawBody(inControl);
}

void DrawControls(WindowRef theWindow) {
    if (!tb::LiveWindow(theWindow)) return;
    for (ControlRef c : theWindow->controls)
        tb::DrawOne(c);
}

void UpdateControls(WindowRef inWindow, RgnHandle inUpdateRegion) {
    (void)inUpdateRegion; // drawing is already limited to the update while one is in progress
    DrawControls(inWindow);
}

void ShowControl(ControlRef theControl) {
    // A control that is already visible is not redrawn.
    if (!LiveControl(theControl) || theControl->visible) return;
    theControl->visible = true;
    tb::DrawOne(theControl);
}

void HideControl(ControlRef theControl) {
    if (!LiveControl(theControl) || !theControl->visible) return;
    theControl->visible = false;
    ControlRef c = theControl;
    // DrawOne skips hidden controls, so the area is erased directly. The rectangle is then
    // invalidated so that whatever lies beneath can be redrawn.
    tb::InOwnerPort(c, [c] { EraseRect(&c->bounds); });
    InvalWindowRect(c->owner, &c->bounds);
}

Boolean IsControlVisible(ControlRef inControl) {
    return LiveControl(inControl) && inControl->visible;
}

void HiliteControl(ControlRef theControl, ControlPartCode hiliteState) {
    if (!LiveControl(theControl)) return;
    // Takes a part code for a pressed look, kControlInactivePart to disable, or 0 for normal, and
    // redraws even when the state is unchanged.
    theControl->hilite = hiliteState;
    tb::DrawOne(theControl);
}

Boolean IsControlActive(ControlRef inControl) {
    return LiveControl(inControl) && inControl->hilite != kControlInactivePart;
}

ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl) {
    if (theControl) *theControl = nullptr;
    if (!tb::LiveWindow(theWindow) || !theWindow->visible) return kControlNoPart;
    // Goes backwards because later controls are drawn on top. A control without a usable part is
    // passed over, so one beneath it can still be found.
    for (auto it = theWindow->controls.rbegin(); it != theWindow->controls.rend(); ++it) {
        ControlPartCode part = tb::HitPart(*it, testPoint);
        if (part != kControlNoPart) {
            if (theControl) *theControl = *it;
            return part;
        }
    }
    return kControlNoPart;
}

ControlRef FindControlUnderMouse(Point inWhere, WindowRef inWindow, ControlPartCode* outPart) {
    if (outPart) *outPart = kControlNoPart;
    if (!tb::LiveWindow(inWindow)) return nullptr;
    // In contrast to FindControl, the topmost visible control under the point is returned even
    // when it is disabled or has no part; outPart is then kControlNoPart. The window need not be
    // visible.
    for (auto it = inWindow->controls.rbegin(); it != inWindow->controls.rend(); ++it)
        if ((*it)->visible && PtInRect(inWhere, &(*it)->bounds)) {
            if (outPart) *outPart = tb::HitPart(*it, inWhere);
            return *it;
        }
    return nullptr;
}

ControlPartCode TestControl(ControlRef theControl, Point testPoint) {
    return LiveControl(theControl) ? tb::HitPart(theControl, testPoint) : ControlPartCode(kControlNoPart);
}

ControlPartCode TrackControl(ControlRef theControl, Point startPoint, ControlActionUPP actionProc) {
    if (!LiveControl(theControl)) return kControlNoPart;
    // The part pressed at the start decides the outcome, so a press that hits nothing leaves the
    // event queue alone.
    ControlPartCode part = tb::HitPart(theControl, startPoint);
    if (part == kControlNoPart) return kControlNoPart;
    // The button goes up where the queued mouse-up says (or where the mouse is now when none is queued).
    EventRecord up;
    Point release = tb::TakeMouseUp(up) ? up.where : tb::MouseLocation();
    // The press is over from here on, also when no mouse-up was queued, so the recorded button
    // state must say so.
    tb::SetButtonState(false);
    GrafPtr saved;
    GetPort(&saved);
    // The release point is global while bounds are local to the window, and GlobalToLocal converts
    // for the current port. The caller's port is put back right after.
    SetPort(GetWindowPort(theControl->owner));
    GlobalToLocal(&release);
    SetPort(saved);
    // Letting go elsewhere cancels the press, and the action is not called.
    if (tb::HitPart(theControl, release) != part) return kControlNoPart;
    // The value -1 is a marker and must not be called. The action runs once, after the release;
    // the control's value is left for the caller to change.
    if (actionProc && actionProc != reinterpret_cast<ControlActionUPP>(-1)) actionProc(theControl, part);
    return part;
}

SInt16 GetControlValue(ControlRef theControl) {
    return LiveControl(theControl) ? SInt16(theControl->value) : 0;
}

void SetControlValue(ControlRef theControl, SInt16 newValue) {
    SetControl32BitValue(theControl, newValue);
}

SInt16 GetControlMinimum(ControlRef theControl) {
    return LiveControl(theControl) ? SInt16(theControl->minimum) : 0;
}

void SetControlMinimum(ControlRef theControl, SInt16 newMinimum) {
    if (!LiveControl(theControl)) return;
    theControl->minimum = newMinimum;
    // The maximum is pushed up before the value is checked, which keeps minimum <= value <=
    // maximum. With a range of 0 to 100 and value 20, a new minimum of 150 sets all three to 150.
    if (theControl->maximum < newMinimum) theControl->maximum = newMinimum;
    if (theControl->value < newMinimum) theControl->value = newMinimum;
    tb::DrawOne(theControl);
}

SInt16 GetControlMaximum(ControlRef theControl) {
    return LiveControl(theControl) ? SInt16(theControl->maximum) : 0;
}

void SetControlMaximum(ControlRef theControl, SInt16 newMaximum) {
    if (!LiveControl(theControl)) return;
    // The minimum wins here: with a minimum of 10, a new maximum of 5 becomes 10, and the value is
    // pulled down to it.
    theControl->maximum = newMaximum < theControl->minimum ? theControl->minimum : newMaximum;
    if (theControl->value > theControl->maximum) theControl->value = theControl->maximum;
    tb::DrawOne(theControl);
}

SInt32 GetControl32BitValue(ControlRef theControl) {
    return LiveControl(theControl) ? theControl->value : 0;
}

void SetControl32BitValue(ControlRef theControl, SInt32 newValue) {
    if (!LiveControl(theControl)) return;
    // Out-of-range values are clamped without an error. If the clamped value equals the current
    // one, no redraw takes place.
    newValue = std::min(std::max(newValue, theControl->minimum), theControl->maximum);
    if (newValue == theControl->value) return;
    theControl->value = newValue;
    tb::DrawOne(theControl);
}

SInt32 GetControl32BitMinimum(ControlRef theControl) {
    return LiveControl(theControl) ? theControl->minimum : 0;
}

SInt32 GetControl32BitMaximum(ControlRef theControl) {
    return LiveControl(theControl) ? theControl->maximum : 0;
}

void SetControlTitle(ControlRef theControl, ConstStr255Param title) {
    if (!LiveControl(theControl) || !title) return;
    theControl->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
    tb::DrawOne(theControl);
}

void GetControlTitle(ControlRef theControl, Str255 title) {
    if (!title) return;
    // Cleared first, so a dead control yields an empty title.
    title[0] = 0;
    if (!LiveControl(theControl)) return;
    // A Pascal string holds at most 255 characters, as its length is a single byte.
    size_t n = std::min<size_t>(theControl->title.size(), 255);
    title[0] = UInt8(n);
    std::copy(theControl->title.begin(), theControl->title.begin() + n, title + 1);
}

Rect* GetControlBounds(ControlRef control, Rect* bounds) {
    // A dead control gives an empty rectangle. The caller's own pointer is returned, null
    // included.
    if (bounds) *bounds = LiveControl(control) ? control->bounds : Rect{0, 0, 0, 0};
    return bounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
    // Neither this call nor MoveControl and SizeControl redraws; the caller has to update the old
    // and new areas.
    if (LiveControl(control) && bounds) control->bounds = *bounds;
}

void MoveControl(ControlRef theControl, short h, short v) {
    if (!LiveControl(theControl)) return;
    // Shifts by the difference from the current corner, which keeps the size: left 10 and h 25
    // move it by 15.
    OffsetRect(&theControl->bounds, SInt16(h - theControl->bounds.left), SInt16(v - theControl->bounds.top));
}

void SizeControl(ControlRef theControl, short w, short h) {
    if (!LiveControl(theControl)) return;
    theControl->bounds.right = SInt16(theControl->bounds.left + w);
    theControl->bounds.bottom = SInt16(theControl->bounds.top + h);
}

WindowRef GetControlOwner(ControlRef control) {
    return LiveControl(control) ? control->owner : nullptr;
}

long GetControlReference(ControlRef theControl) {
    return LiveControl(theControl) ? theControl->refCon : 0;
}

void SetControlReference(ControlRef theControl, long data) {
    if (LiveControl(theControl)) theControl->refCon = data;
}

OSStatus GetControlCommandID(ControlRef inControl, UInt32* outCommandID) {
    if (!LiveControl(inControl)) return errUnknownControl;
    if (outCommandID) *outCommandID = inControl->command;
    return noErr;
}

OSStatus SetControlCommandID(ControlRef inControl, UInt32 inCommandID) {
    if (!LiveControl(inControl)) return errUnknownControl;
    inControl->command = inCommandID;
    return noErr;
}

OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inSize,
                     const void* inData) {
    (void)inPart;
    if (!LiveControl(inControl)) return errUnknownControl;
    if (inTagName == kControlFontStyleTag) {
        // Setting demands the exact size, since the data is read as a whole record.
        if (inSize != Size(sizeof(ControlFontStyleRec)) || !inData) return paramErr;
        return SetControlFontStyle(inControl, static_cast<const ControlFontStyleRec*>(inData));
    }
    // A tag that exists but does not suit the kind of control is refused in the same way as an
    // unknown tag.
    if (inTagName != kControlProgressBarIndeterminateTag ||
        tb::KindOf(inControl->procID) != tb::Kind::ProgressBar)
        return errDataNotSupported;
    if (inSize != Size(sizeof(Boolean)) || !inData) return paramErr;
    inControl->indeterminate = *static_cast<const Boolean*>(inData) != 0;
    tb::DrawOne(inControl);
    return noErr;
}

OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inBufferSize,
                     void* inBuffer, Size* outActualSize) {
    (void)inPart;
    if (!LiveControl(inControl)) return errUnknownControl;
    if (inTagName == kControlFontStyleTag) {
        // The size is reported even without a buffer, so a caller can ask for it first. A buffer
        // that is too small stays untouched, and the call still answers noErr.
        if (outActualSize) *outActualSize = sizeof(ControlFontStyleRec);
        if (inBuffer && inBufferSize >= Size(sizeof(ControlFontStyleRec)))
            *static_cast<ControlFontStyleRec*>(inBuffer) = inControl->font;
        return noErr;
    }
    // Only a control with a menu answers this tag; others fall through to errDataNotSupported. The
    // menu is lent, and the control still disposes of it.
    if (inTagName == kControlPopupButtonMenuHandleTag && inControl->menu) {
        if (outActualSize) *outActualSize = sizeof(MenuRef);
        if (inBuffer && inBufferSize >= Size(sizeof(MenuRef)))
            *static_cast<MenuRef*>(inBuffer) = inControl->menu;
        return noErr;
    }
    if (inTagName != kControlProgressBarIndeterminateTag ||
        tb::KindOf(inControl->procID) != tb::Kind::ProgressBar)
        return errDataNotSupported;
    if (outActualSize) *outActualSize = sizeof(Boolean);
    if (inBuffer && inBufferSize >= Size(sizeof(Boolean)))
        *static_cast<Boolean*>(inBuffer) = inControl->indeterminate;
    return noErr;
}

void IdleControls(WindowRef inWindow) {
    (void)inWindow; // nothing animates
}

MenuRef GetControlPopupMenuHandle(ControlRef control) {
    return LiveControl(control) ? control->menu : nullptr;
}

OSErr SetControlFontStyle(ControlRef inControl, const ControlFontStyleRec* inStyle) {
    if (!LiveControl(inControl)) return errUnknownControl;
    if (!inStyle) return paramErr;
    // The whole record is copied, so the caller's style need not outlive the call.
    inControl->font = *inStyle;
    tb::DrawOne(inControl);
    return noErr;
}
