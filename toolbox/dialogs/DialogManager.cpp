// Dialog Manager: dialogs built from DLOG and DITL resources of the current resource chain (a window
// whose items are controls, texts, pictures and user items), drawn into the window, hit-tested and
// answered through DialogSelect and ModalDialog over the event queue.
#include <algorithm>
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "internal/ByteOrder.h"
#include "internal/DialogResources.h"
#include "internal/WindowsInternal.h"

namespace tb {

namespace {

// Keeps a list of live dialogs and checks dialog pointers against it before following them. A
// dialog starts as DITL data parsed into templates; BuildItems turns these into controls, text
// handles and resource ids on a hidden window, which is then shown if asked. Item numbers are
// one-based for callers, while the item vector and FindDialogItem count from zero. ModalDialog
// pulls events from the queue and passes them through IsDialogEvent to DialogSelect, which draws
// or hit-tests. Disposal takes the dialog off the list and frees its items before the window goes.
struct DialogManagerState {
    std::vector<DialogRef> dialogs;
    std::string params[4];
};

// The function-local static is built on first use, so no start-up order matters. Dialog list and
// parameter strings are shared by everything here.
DialogManagerState& State() {
    static DialogManagerState state;
    return state;
}

// Masks off the disable bit (0x80) and the two low bits that select the control kind. A disabled
// radio button, 0x86, becomes 6 and then 4, which is ctrlItem, so 4 to 7 match with or without the
// disable bit.
bool IsControlItem(DialogItemType type) {
    return (type & 0x7F & ~3) == ctrlItem;
}

// The answer also decides ownership: for a text item the handle belongs to the dialog and is freed
// with it, while other kinds keep a control or a procedure in the same field.
bool IsTextItem(DialogItemType type) {
    DialogItemType t = type & 0x7F;
    return t == statText || t == editText;
}

// Where the positioning word of a DLOG puts its window (global content rectangle).
Rect Position(const Rect& bounds, UInt16 position) {
    // Any other positioning word leaves the resource's own rectangle as it is.
    if (position != kWindowAlertPositionOnMainScreen && position != kWindowCenterOnMainScreen) return bounds;
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    int sw = screen.bounds.right - screen.bounds.left, sh = screen.bounds.bottom - screen.bounds.top;
    int mbar = MenuBarHeight();
    int left = (sw - w) / 2, top;
    if (position == kWindowAlertPositionOnMainScreen) {
        // The alert position puts a fifth of the free height below the menu bar above the window,
        // but at least 10 pixels. With a 640 by 480 screen, a 20 pixel menu bar and a 300 by 110
        // window, t is 350 / 5 = 70, so top is 90 and left is 170; centring would give top 20 +
        // 175 = 195.
        int t = (sh - mbar - h) / 5;
        top = mbar + (t < 10 ? 10 : t);
    } else {
        top = mbar + (sh - mbar - h) / 2;
    }
    // Rect fields run top, left, bottom, right, so the vertical values come first.
    Rect r = {SInt16(top), SInt16(left), SInt16(top + h), SInt16(left + w)};
    return r;
}

// A control item from a CNTL resource (its box is the item's).
ControlRef ResourceControl(WindowRef w, const Rect& box, SInt16 id) {
    Handle h = GetResource(FOUR_CHAR_CODE("CNTL"), id);
    if (!h || !*h) return nullptr;
    BEReader r(*h, size_t(GetHandleSize(h)));
    // Skips the resource's own rectangle, four 16-bit values, because the item's box is used
    // instead.
    r.Skip(8);
    SInt16 value = r.S16();
    bool visible = r.U8() != 0;
    r.Skip(1);
    // The resource stores max before min, while NewControl takes min before max; swapping either
    // order would reverse the control's range.
    SInt16 max = r.S16(), min = r.S16(), procID = r.S16();
    SInt32 refCon = r.S32();
    UInt8 length = r.U8();
    const UInt8* title = r.Bytes(length);
    // One check after the last read covers the whole record, and it must come before title is
    // copied from.
    if (!r.ok()) return nullptr;
    Str255 t;
    t[0] = length;
    if (length) std::memcpy(t + 1, title, length);
    return NewControl(w, &box, t, visible, value, min, max, procID, refCon);
}

// Frees text handles only. Control items are released with their window by DisposeWindow, and a
// user item's handle is really a procedure pointer, so neither may go to DisposeHandle.
void DisposeItems(DialogRef d) {
    for (DialogItem& item : d->items)
        if (IsTextItem(item.type) && item.handle) DisposeHandle(item.handle);
    d->items.clear();
}

// Appends to the items already there, so new items take the next numbers. On false, the items
// finished before the failure stay in d->items, where DisposeItems can find their handles.
bool BuildItems(DialogRef d, const std::vector<ItemTemplate>& items) {
    for (const ItemTemplate& t : items) {
        DialogItem item;
        item.type = t.type;
        item.box = t.box;
        // Kind drops the disable bit for choosing what to build; item.type keeps it, because
        // DialogSelect tests it on a click.
        DialogItemType kind = t.type & 0x7F;
        if (IsControlItem(kind)) {
            Str255 title;
            title[0] = UInt8(t.data.size());
            if (!t.data.empty()) std::memcpy(title + 1, t.data.data(), t.data.size());
            ControlRef c = nullptr;
            // The low two bits pick the control: type 5 gives 5 - 4 = 1, a check box. Buttons,
            // check boxes and radio buttons take the item data as their title.
            switch (kind - ctrlItem) {
            case btnCtrl:
                c = NewControl(d->window, &t.box, title, true, 0, 0, 1, pushButProc, 0);
                break;
            case chkCtrl:
                c = NewControl(d->window, &t.box, title, true, 0, 0, 1, checkBoxProc, 0);
                break;
            case radCtrl:
                c = NewControl(d->window, &t.box, title, true, 0, 0, 1, radioButProc, 0);
                break;
            default:
                // For the remaining control kind the data is a big-endian CNTL id, not a title.
                // With fewer than two bytes c stays null and the build fails.
                if (t.data.size() >= 2)
                    c = ResourceControl(d->window, t.box, SInt16(ReadBE16(t.data.data())));
                break;
            }
            if (!c) return false;
            // The control shares the handle field with text and user items, so the type must be
            // checked before the field is cast back.
            item.handle = reinterpret_cast<Handle>(c);
        } else if (IsTextItem(kind)) {
            item.handle = NewHandle(Size(t.data.size()));
            if (!item.handle) return false;
            if (!t.data.empty()) std::memcpy(*item.handle, t.data.data(), t.data.size());
        } else if ((kind == iconItem || kind == picItem) && t.data.size() >= 2) {
            // Only the id is kept; for a picture the resource is looked up at each draw.
            item.resID = SInt16(ReadBE16(t.data.data()));
        }
        d->items.push_back(item);
    }
    return true;
}

// Runs f with the dialog's port current, then puts the caller's port back. Drawing and
// GlobalToLocal both work on the current port, so they go through here.
template <class F> void InDialogPort(DialogRef d, F f) {
    GrafPtr saved;
    GetPort(&saved);
    SetPort(GetWindowPort(d->window));
    f();
    SetPort(saved);
}

// Takes a one-based item number and does no range check, so callers must pass 1 to items.size().
// The dialog's port must already be current.
void DrawItem(DialogRef d, DialogItemIndex index) {
    DialogItem& item = d->items[size_t(index - 1)];
    if (item.hidden) return;
    DialogItemType kind = item.type & 0x7F;
    if (IsControlItem(kind)) {
        Draw1Control(reinterpret_cast<ControlRef>(item.handle));
    } else if (kind == statText) {
        EraseRect(&item.box);
    } else if (kind == editText) {
        EraseRect(&item.box);
        Rect frame = item.box;
        // The frame lies 3 pixels outside the item's box, so it reaches beyond the area that is
        // erased and hit-tested.
        InsetRect(&frame, -3, -3);
        FrameRect(&frame);
    } else if (kind == picItem) {
        // A picture whose resource can't be found is left undrawn, without an error.
        if (Handle pict = GetResource(FOUR_CHAR_CODE("PICT"), item.resID))
            DrawPicture(reinterpret_cast<PicHandle>(pict), &item.box);
    } else if (kind == userItem && item.handle) {
        // A user item holds its drawing procedure in the handle field, set through SetDialogItem;
        // until one is set, nothing is drawn.
        reinterpret_cast<UserItemUPP>(item.handle)(d, index);
    }
}

// LiveWindow is asked first, so a window that is null or already gone gives null and is not
// followed.
DialogRef DialogOfWindow(WindowRef w) {
    return LiveWindow(w) ? w->dialog : nullptr;
}

} // namespace

// Item boxes are shifted by offset before building. The list is parsed in full first, so a
// malformed one leaves the dialog unchanged. In a dialog with 3 items the first appended item is
// number 4.
bool AppendItems(DialogRef dialog, Handle ditl, Point offset) {
    std::vector<ItemTemplate> templates;
    if (!LiveDialog(dialog) || !ditl || !*ditl ||
        !ParseDITL(reinterpret_cast<const UInt8*>(*ditl), size_t(GetHandleSize(ditl)), templates))
        return false;
    for (ItemTemplate& t : templates)
        OffsetRect(&t.box, offset.h, offset.v);
    return BuildItems(dialog, templates);
}

// Compares the pointer with the list and never dereferences it, so a pointer to a disposed dialog
// can be passed in. It returns the dialog itself or null.
DialogRef LiveDialog(DialogRef dialog) {
    if (!dialog) return nullptr;
    const std::vector<DialogRef>& all = State().dialogs;
    return std::find(all.begin(), all.end(), dialog) != all.end() ? dialog : nullptr;
}

// Releases the dialog but not its window, which DisposeDialog handles. The pointer leaves the list
// first, so LiveDialog already rejects it while the items are freed.
void ForgetDialog(DialogRef d) {
    std::vector<DialogRef>& all = State().dialogs;
    all.erase(std::remove(all.begin(), all.end(), d), all.end());
    DisposeItems(d);
    if (d->itemList) DisposeHandle(d->itemList);
    // Clears the window's link back, so that DialogOfWindow can't return the deleted dialog while
    // the window still exists.
    if (LiveWindow(d->window)) d->window->dialog = nullptr;
    d->magic = 0;
    delete d;
}

// Each DisposeDialog takes the front entry off the list, which is what ends the loop.
void ResetDialogManager() {
    while (!State().dialogs.empty())
        DisposeDialog(State().dialogs.front());
    for (std::string& p : State().params)
        p.clear();
}

} // namespace tb

using tb::LiveDialog;

namespace {

// Takes ownership of items only on success: every null return leaves the handle to the caller,
// while a finished dialog frees it in ForgetDialog.
DialogRef MakeDialog(const Rect* boundsRect, ConstStr255Param title, Boolean visible, short procID,
                     WindowRef behind, Boolean goAwayFlag, long refCon, Handle items) {
    std::vector<tb::ItemTemplate> templates;
    if (!boundsRect || !items || !*items ||
        !tb::ParseDITL(reinterpret_cast<const UInt8*>(*items), size_t(GetHandleSize(items)), templates))
        return nullptr;
    // The window is made hidden and shown once its items exist, so its first update draws them all.
    WindowRef w = NewCWindow(nullptr, boundsRect, title, false, procID, behind, goAwayFlag, refCon);
    if (!w) return nullptr;
    w->kind = kDialogWindowKind;
    tb::SyncWindowRecords();
    DialogRef d = new OpaqueDialogPtr;
    d->window = w;
    d->itemList = items;
    w->dialog = d;
    // The dialog must be on the list before its items are built, because DisposeDialog ignores one
    // that isn't and the failure path below relies on it.
    tb::State().dialogs.push_back(d);
    if (!tb::BuildItems(d, templates)) {
        d->itemList = nullptr; // a dialog that could not be made leaves the item list to the caller
        DisposeDialog(d);
        return nullptr;
    }
    if (visible) ShowWindow(w);
    return d;
}

} // namespace

DialogRef NewDialog(void* dStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                    short procID, WindowRef behind, Boolean goAwayFlag, long refCon, Handle items) {
    (void)dStorage;
    return MakeDialog(boundsRect, title, visible, procID, behind, goAwayFlag, refCon, items);
}

DialogRef NewColorDialog(void* dStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                         short procID, WindowRef behind, Boolean goAwayFlag, long refCon, Handle items) {
    return NewDialog(dStorage, boundsRect, title, visible, procID, behind, goAwayFlag, refCon, items);
}

DialogRef GetNewDialog(short dialogID, void* dStorage, WindowRef behind) {
    (void)dStorage;
    Handle dlog = GetResource(FOUR_CHAR_CODE("DLOG"), dialogID);
    if (!dlog || !*dlog) return nullptr;
    tb::DialogTemplate t;
    if (!tb::ParseDLOG(reinterpret_cast<const UInt8*>(*dlog), size_t(GetHandleSize(dlog)), t)) return nullptr;
    Handle ditl = GetResource(FOUR_CHAR_CODE("DITL"), t.itemsID);
    if (!ditl || !*ditl) return nullptr;
    // The dialog keeps its own copy of the item list; the resource stays the Resource Manager's.
    Handle items = ditl;
    if (HandToHand(&items) != noErr) return nullptr;
    Rect bounds = tb::Position(t.bounds, t.position);
    Str255 title;
    title[0] = UInt8(t.title.size());
    std::memcpy(title + 1, t.title.data(), t.title.size());
    DialogRef d = MakeDialog(&bounds, title, t.visible, t.procID, behind, t.goAway, t.refCon, items);
    // MakeDialog left the copy with us on failure, so it is freed here.
    if (!d) DisposeHandle(items);
    return d;
}

// An unknown or already disposed dialog is ignored. The window is read out first because
// ForgetDialog deletes the dialog.
void DisposeDialog(DialogRef theDialog) {
    if (!LiveDialog(theDialog)) return;
    WindowRef w = theDialog->window;
    tb::ForgetDialog(theDialog);
    DisposeWindow(w);
}

// Draws in item order, so where boxes overlap the later item ends up on top.
void DrawDialog(DialogRef theDialog) {
    if (!LiveDialog(theDialog)) return;
    tb::InDialogPort(theDialog, [theDialog] {
        for (DialogItemIndex i = 1; i <= DialogItemIndex(theDialog->items.size()); ++i)
            tb::DrawItem(theDialog, i);
    });
}

void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn) {
    (void)updateRgn; // drawing is already limited to the update in progress
    DrawDialog(theDialog);
}

WindowRef GetDialogWindow(DialogRef dialog) {
    return LiveDialog(dialog) ? dialog->window : nullptr;
}

CGrafPtr GetDialogPort(DialogRef dialog) {
    return LiveDialog(dialog) ? GetWindowPort(dialog->window) : nullptr;
}

DialogRef GetDialogFromWindow(WindowRef window) {
    return tb::DialogOfWindow(window);
}

void SetPortDialogPort(DialogRef dialog) {
    if (LiveDialog(dialog)) SetPort(GetWindowPort(dialog->window));
}

// Outputs are cleared before the checks, so a bad dialog or item number yields type 0, a null
// handle and an empty box. Each output pointer may be null.
void GetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item,
                   Rect* box) {
    if (itemType) *itemType = 0;
    if (item) *item = nullptr;
    if (box) *box = Rect{0, 0, 0, 0};
    if (!LiveDialog(theDialog) || itemNo < 1 || itemNo > DialogItemIndex(theDialog->items.size())) return;
    const tb::DialogItem& it = theDialog->items[size_t(itemNo - 1)];
    if (itemType) *itemType = it.type;
    if (item) *item = it.handle;
    if (box) *box = it.box;
}

// A replaced text handle is freed unless the same handle is passed back, as happens after
// GetDialogItem. If the new type is a text type, the dialog takes over item and will free it. A
// null box keeps the old one.
void SetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item,
                   const Rect* box) {
    if (!LiveDialog(theDialog) || itemNo < 1 || itemNo > DialogItemIndex(theDialog->items.size())) return;
    tb::DialogItem& it = theDialog->items[size_t(itemNo - 1)];
    if (tb::IsTextItem(it.type) && it.handle && it.handle != item) DisposeHandle(it.handle);
    it.type = itemType;
    it.handle = item;
    if (box) it.box = *box;
}

OSErr GetDialogItemAsControl(DialogRef inDialog, SInt16 inItemNo, ControlRef* outControl) {
    if (outControl) *outControl = nullptr;
    if (!LiveDialog(inDialog) || inItemNo < 1 || inItemNo > SInt16(inDialog->items.size())) return paramErr;
    const tb::DialogItem& it = inDialog->items[size_t(inItemNo - 1)];
    if (!tb::IsControlItem(it.type)) return -30560; // errItemNotControl
    if (outControl) *outControl = reinterpret_cast<ControlRef>(it.handle);
    return noErr;
}

// Copies into a Pascal string, whose length byte allows 255 characters: a 300 byte text is cut to
// its first 255. A null or empty handle gives an empty string.
void GetDialogItemText(Handle item, Str255 text) {
    if (!text) return;
    text[0] = 0;
    if (!item || !*item) return;
    Size size = GetHandleSize(item);
    if (size <= 0) return;
    if (size > 255) size = 255;
    text[0] = UInt8(size);
    std::memcpy(text + 1, *item, size_t(size));
}

void SetDialogItemText(Handle item, ConstStr255Param text) {
    if (!item || !text) return;
    SetHandleSize(item, text[0]);
    // If the handle could not be resized, the copy would run past its end, so the call stops here.
    if (MemError() != noErr) return;
    if (text[0]) std::memcpy(*item, text + 1, text[0]);
    // The item shows its new text at once, as the Dialog Manager redraws a text item it changes.
    for (DialogRef d : tb::State().dialogs)
        for (DialogItemIndex i = 1; i <= DialogItemIndex(d->items.size()); ++i)
            if (d->items[size_t(i - 1)].handle == item && d->window->visible)
                tb::InDialogPort(d, [d, i] { tb::DrawItem(d, i); });
}

DialogItemIndex CountDITL(DialogRef theDialog) {
    return LiveDialog(theDialog) ? DialogItemIndex(theDialog->items.size()) : 0;
}

// Hiding twice does nothing. A control is hidden through the Control Manager; another kind has its
// box invalidated, and the next update leaves it out because DrawItem skips hidden items.
void HideDialogItem(DialogRef theDialog, DialogItemIndex itemNo) {
    if (!LiveDialog(theDialog) || itemNo < 1 || itemNo > DialogItemIndex(theDialog->items.size())) return;
    tb::DialogItem& it = theDialog->items[size_t(itemNo - 1)];
    if (it.hidden) return;
    it.hidden = true;
    if (tb::IsControlItem(it.type))
        HideControl(reinterpret_cast<ControlRef>(it.handle));
    else
        InvalWindowRect(theDialog->window, &it.box);
}

void ShowDialogItem(DialogRef theDialog, DialogItemIndex itemNo) {
    if (!LiveDialog(theDialog) || itemNo < 1 || itemNo > DialogItemIndex(theDialog->items.size())) return;
    tb::DialogItem& it = theDialog->items[size_t(itemNo - 1)];
    if (!it.hidden) return;
    it.hidden = false;
    if (tb::IsControlItem(it.type))
        ShowControl(reinterpret_cast<ControlRef>(it.handle));
    else
        InvalWindowRect(theDialog->window, &it.box);
}

// Returns a zero-based index, one less than the item number, or -1 for no hit. Hidden items are
// passed over, disabled ones are not, and where boxes overlap the first in the list wins.
DialogItemIndex FindDialogItem(DialogRef theDialog, Point thePt) {
    if (!LiveDialog(theDialog)) return -1;
    for (size_t i = 0; i < theDialog->items.size(); ++i)
        if (!theDialog->items[i].hidden && PtInRect(thePt, &theDialog->items[i].box))
            return DialogItemIndex(i);
    return -1;
}

// The number is stored without a range check. ModalDialog treats 0 as no default item.
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem) {
    if (!LiveDialog(theDialog)) return paramErr;
    theDialog->defaultItem = newItem;
    return noErr;
}

OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem) {
    if (!LiveDialog(theDialog)) return paramErr;
    theDialog->cancelItem = newItem;
    return noErr;
}

DialogItemIndex GetDialogDefaultItem(DialogRef dialog) {
    return LiveDialog(dialog) ? dialog->defaultItem : 0;
}

DialogItemIndex GetDialogCancelItem(DialogRef dialog) {
    return LiveDialog(dialog) ? dialog->cancelItem : 0;
}

// Update and activate events carry their window in the message, a click is located by its
// position, and other events belong to the front window's dialog.
Boolean IsDialogEvent(const EventRecord* theEvent) {
    if (!theEvent) return false;
    switch (theEvent->what) {
    case updateEvt:
    case activateEvt:
        return tb::DialogOfWindow(reinterpret_cast<WindowRef>(uintptr_t(theEvent->message))) != nullptr;
    case mouseDown: {
        WindowRef w = nullptr;
        return FindWindow(theEvent->where, &w) == inContent && tb::DialogOfWindow(w);
    }
    default:
        return tb::DialogOfWindow(FrontWindow()) != nullptr;
    }
}

// True means an enabled item was hit and itemHit holds its number. On false, theDialog may still
// be set, for example after an update or a click on a disabled item.
Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit) {
    if (theDialog) *theDialog = nullptr;
    if (itemHit) *itemHit = 0;
    if (!theEvent) return false;
    switch (theEvent->what) {
    case updateEvt: {
        DialogRef d = tb::DialogOfWindow(reinterpret_cast<WindowRef>(uintptr_t(theEvent->message)));
        if (!d) return false;
        if (theDialog) *theDialog = d;
        // BeginUpdate limits drawing to the area needing it and clears that area from the window;
        // without the pair the same update event would keep coming back.
        BeginUpdate(d->window);
        DrawDialog(d);
        EndUpdate(d->window);
        return false;
    }
    case mouseDown: {
        WindowRef w = nullptr;
        if (FindWindow(theEvent->where, &w) != inContent) return false;
        DialogRef d = tb::DialogOfWindow(w);
        if (!d) return false;
        if (theDialog) *theDialog = d;
        Point local = theEvent->where;
        // Item boxes are in window coordinates, while the event's point is global.
        tb::InDialogPort(d, [&local] { GlobalToLocal(&local); });
        DialogItemIndex index = FindDialogItem(d, local);
        if (index < 0) return false;
        const tb::DialogItem& item = d->items[size_t(index)];
        if (item.type & itemDisable) return false;
        if (tb::IsControlItem(item.type)) {
            ControlRef c = reinterpret_cast<ControlRef>(item.handle);
            // TrackControl returns zero when the button is released outside the control, and that
            // doesn't count as a hit.
            if (!TrackControl(c, local, nullptr)) return false;
        }
        // Turns the zero-based index into an item number: index 2 is reported as item 3.
        if (itemHit) *itemHit = DialogItemIndex(index + 1);
        return true;
    }
    default:
        if (theDialog) *theDialog = tb::DialogOfWindow(FrontWindow());
        return false;
    }
}

// Loops until the filter, a key, a click in the front dialog or an empty queue gives an answer.
// The front dialog is looked up once, before the loop.
void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit) {
    DialogItemIndex hit = 0;
    DialogRef front = tb::DialogOfWindow(FrontWindow());
    for (;;) {
        EventRecord e;
        bool got = GetNextEvent(everyEvent, &e);
        // The filter sees the event before anything else, including the null event of an empty
        // queue. When it returns true, the item it stored in hit is the answer.
        if (modalFilter && front && modalFilter(front, &e, &hit)) break;
        if (!got) {
            // Nobody is at the keyboard: the dialog is answered as a user would leave it.
            hit = front ? (front->cancelItem    ? front->cancelItem
                           : front->defaultItem ? front->defaultItem
                                                : 1)
                        : 0;
            break;
        }
        if (front && (e.what == keyDown || e.what == autoKey)) {
            char ch = char(e.message & charCodeMask);
            if ((ch == kReturnCharCode || ch == kEnterCharCode) && front->defaultItem) {
                hit = front->defaultItem;
                break;
            }
            // Escape and Command-period both answer with the cancel item, if one is set; otherwise
            // the key goes on to DialogSelect.
            if ((ch == kEscapeCharCode || (ch == '.' && (e.modifiers & cmdKey))) && front->cancelItem) {
                hit = front->cancelItem;
                break;
            }
        }
        DialogRef d = nullptr;
        // A hit in a dialog other than the front one doesn't end the loop.
        if (IsDialogEvent(&e) && DialogSelect(&e, &d, &hit) && d == front) break;
    }
    if (itemHit) *itemHit = hit;
}

// A null argument keeps the string set earlier. The length comes from the Pascal length byte, so
// an empty string does replace the old one.
void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3) {
    ConstStr255Param params[4] = {param0, param1, param2, param3};
    for (int i = 0; i < 4; ++i)
        if (params[i])
            tb::State().params[i].assign(reinterpret_cast<const char*>(params[i] + 1), params[i][0]);
}

// The value lives in the window, where NewCWindow was given it; a dialog that isn't live gives 0.
long GetDialogRefCon(DialogRef dialog) {
    return LiveDialog(dialog) ? GetWRefCon(dialog->window) : 0;
}

// Counts dialogs made and not yet disposed; it is 0 after ResetDialogManager.
long TBDialogs_LiveDialogs(void) {
    return long(tb::State().dialogs.size());
}
