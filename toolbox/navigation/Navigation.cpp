// Navigation Services dialogs run at once on the test's script: the event procedure sees the start,
// one null event and the end; an open dialog lists the folder it shows through the filter procedure;
// the reply's selection is a list of 'fss ' descriptors of the chosen files. A save dialog has a
// (hidden) dialog window: its client may size a custom area and add items there, which the script
// clicks before the dialog ends.
#include "Navigation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "MacMemory.h"
#include "Menus.h"
#include "TextUtils.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"
#include "internal/WindowsInternal.h"

// The state of one running dialog. It lives on the stack of NavGetFile or NavPutFile, and its
// address goes to the client as the callback record's context, which NavCustomControl takes back.
// The reference is therefore dead once the dialog call returns.
struct __NavDialog {
    bool hasLocation = false;
    FSSpec location{};
    bool hasSelection = false;
    FSSpec selection{};
    bool previewShowing = false; // a preview procedure was given and the options allow previews
    DialogRef window = nullptr;  // save dialogs
    // Number of items the window had before the client added any. The client's item n is dialog
    // item ownItems + n.
    DialogItemIndex ownItems = 0;
    Rect customArea = {0, 0, 0, 0};
    std::string editName;
    ControlEditTextSelectionRec editSelection = {0, 0};
};

namespace {

// The item is counted from 1 among the client's added items, not among all items of the dialog. A
// popupValue of 0 or less leaves the control's value alone.
struct NavClick {
    short item;
    short popupValue;
};

// What the next dialog will do. RunDialog copies it and then clears the choices, cancel, custom
// offer and clicks, so those serve one dialog; the folder stays for later ones.
struct NavScript {
    std::string folder;
    std::vector<std::string> chosen;
    bool cancel = false;
    bool customOffer = false;
    short customWidth = 0, customHeight = 0;
    std::vector<NavClick> clicks;
};

// What the tests read back. The dialog and preview counts add up until ResetNavigation, while the
// other fields describe the latest run. The has... flags say whether the matching value was set in
// that run, since an old value may remain beside a false flag.
struct NavRecord {
    long dialogs = 0;
    std::vector<std::string> listed;
    bool hasLocation = false, hasSelection = false, hasOptions = false;
    std::string location, selection;
    NavDialogOptions options{};
    long previews = 0;      // calls of the dialog's preview procedure
    long previewsDrawn = 0; // of them, those that said they drew
    bool hasCustomArea = false;
    Rect customArea = {0, 0, 0, 0};
    long customRounds = 0;
    bool hasEditName = false;
    std::string editName;
    ControlEditTextSelectionRec editSelection = {0, 0};
    std::vector<TBNavCustomItem> customItems;
};

NavScript& Script() {
    static NavScript script;
    return script;
}

// The version NavLibraryVersion answers: 2.0.8 unless a test asks for another.
constexpr UInt32 kNavVersion = 0x02008000;
UInt32& LibraryVersion() {
    static UInt32 version = kNavVersion;
    return version;
}

NavRecord& Record() {
    static NavRecord record;
    return record;
}

// Gives an empty string when the spec has no path or the path does not fit the buffer.
std::string PosixOf(const FSSpec& spec) {
    char path[2048];
    return TBFiles_FSSpecToPath(&spec, path, sizeof path) == noErr ? std::string(path) : std::string();
}

bool IsFolder(const FSSpec& spec) {
    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    Str255 name;
    // The name is a Pascal string, so its length byte plus that many characters are copied. A
    // local copy is needed because the spec is const and the parameter block takes a writable name
    // pointer.
    std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
    pb.ioNamePtr = name;
    pb.ioVRefNum = spec.vRefNum;
    pb.ioDirID = spec.parID;
    return PBGetCatInfoSync(&pb) == noErr && (pb.ioFlAttrib & kioFlAttribDirMask);
}

// All or nothing: the text is never cut short. The capacity must leave room for the final zero, so
// 5 characters need at least 6 bytes. On false the buffer is untouched.
Boolean CopyOut(const std::string& text, bool has, char* out, long capacity) {
    if (!has || !out || capacity < 1 || long(text.size()) >= capacity) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The first FSSpec of a descriptor or of a one-item list.
bool SpecOfDesc(const void* parms, FSSpec* spec) {
    const AEDesc* desc = static_cast<const AEDesc*>(parms);
    if (!desc) return false;
    // Later items of a list are ignored. The index passed to AEGetNthPtr counts from 1, and a
    // returned size other than a whole FSSpec is refused.
    if (desc->descriptorType == typeAEList) {
        Size actual = 0;
        DescType type = 0;
        return AEGetNthPtr(desc, 1, typeFSS, nullptr, &type, spec, sizeof *spec, &actual) == noErr &&
               actual == Size(sizeof *spec);
    }
    // The size is checked before the bytes are copied, so a short or oversized handle is refused
    // rather than read as a spec.
    if (desc->descriptorType != typeFSS || !desc->dataHandle ||
        GetHandleSize(desc->dataHandle) != sizeof *spec)
        return false;
    std::memcpy(spec, *desc->dataHandle, sizeof *spec);
    return true;
}

void Notify(NavEventUPP eventProc, NavEventCallbackMessage message, NavCBRec* cb, void* ud) {
    if (eventProc) eventProc(message, cb, ud);
}

// Lists the items of a folder through the filter procedure.
void ListFolder(const FSSpec& folder, NavObjectFilterUPP filterProc, void* ud) {
    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    Str255 name;
    std::memcpy(name, folder.name, size_t(folder.name[0]) + 1);
    pb.ioNamePtr = name;
    pb.ioVRefNum = folder.vRefNum;
    pb.ioDirID = folder.parID;
    // This first lookup goes by name within the parent folder. On return ioDirID holds the
    // folder's own ID, which is what the loop below needs as the parent of the items.
    if (PBGetCatInfoSync(&pb) != noErr || !(pb.ioFlAttrib & kioFlAttribDirMask)) return;
    long dirID = pb.ioDirID;
    // Items are fetched by a positive index, counting from 1, until the catalog call fails; that
    // failure is how the end of the folder is recognised.
    for (SInt16 index = 1;; ++index) {
        // The block is rebuilt for each index because the catalog call writes its results into it,
        // ioDirID included.
        std::memset(&pb, 0, sizeof pb);
        Str255 itemName;
        itemName[0] = 0;
        pb.ioNamePtr = itemName;
        pb.ioVRefNum = folder.vRefNum;
        pb.ioDirID = dirID;
        pb.ioFDirIndex = index;
        if (PBGetCatInfoSync(&pb) != noErr) break;
        FSSpec item;
        // An item that cannot be made into a spec is skipped, and the listing goes on with the
        // next index.
        if (FSMakeFSSpec(folder.vRefNum, dirID, itemName, &item) != noErr) continue;
        NavFileOrFolderInfo info;
        std::memset(&info, 0, sizeof info);
        info.isFolder = (pb.ioFlAttrib & kioFlAttribDirMask) != 0;
        info.visible = !(pb.ioFlFndrInfo.fdFlags & 0x4000);
        if (!info.isFolder) {
            info.fileAndFolder.fileInfo.finderInfo = pb.ioFlFndrInfo;
            info.fileAndFolder.fileInfo.dataSize = UInt32(pb.ioFlLgLen);
        }
        AEDesc desc;
        // Items are listed unless the filter refuses them, so a missing filter or a descriptor
        // that cannot be made leaves the item shown.
        bool shown = true;
        if (filterProc && AECreateDesc(typeFSS, &item, sizeof item, &desc) == noErr) {
            shown = filterProc(&desc, &info, ud, kNavFilteringBrowserList);
            // The descriptor is gone as soon as the filter returns; a filter that wants the spec
            // later must have copied it.
            AEDisposeDesc(&desc);
        }
        if (shown)
            Record().listed.push_back(std::string(reinterpret_cast<const char*>(itemName + 1), itemName[0]));
    }
}

void ClearReply(NavReplyRecord* reply) {
    std::memset(reply, 0, sizeof *reply);
    // The null descriptor type, with the zeroed handle, gives the caller an empty reply it can
    // pass to NavDisposeReply even after a cancel or an error.
    reply->selection.descriptorType = typeNull;
}

// The chosen files as the reply's selection; several only when the options allow it.
OSErr FillReply(NavReplyRecord* reply, const std::vector<std::string>& chosen, bool several) {
    OSErr error = AECreateList(nullptr, 0, false, &reply->selection);
    for (size_t i = 0; error == noErr && i < chosen.size(); ++i) {
        // Without permission for several files, the first scripted choice is used and the rest are
        // dropped quietly.
        if (i > 0 && !several) break;
        FSSpec spec;
        OSErr found = TBFiles_PathToFSSpec(chosen[i].c_str(), &spec);
        // A missing file is accepted because a save may name one that does not exist yet. Any
        // other error leaves validRecord false, while the list may already hold earlier items, so
        // the reply still needs disposing.
        if (found != noErr && found != fnfErr) return found;
        // Index 0 appends, which keeps the files in the order they were scripted.
        error = AEPutPtr(&reply->selection, 0, typeFSS, &spec, sizeof spec);
    }
    if (error == noErr) reply->validRecord = true;
    return error;
}

// The custom area: first the script's offer (or an empty area), then what the client asked for, until
// the client keeps what it is offered.
void NegotiateCustomArea(__NavDialog* dialog, NavEventUPP eventProc, NavCBRec* cb, void* ud,
                         const NavScript& script) {
    const SInt16 top = 300, left = 10;
    Rect offered = {top, left, 0, 0};
    // A scripted offer of width 200 and height 100 becomes top 300, left 10, bottom 400, right
    // 210. Without a script the rectangle has zero bottom and right, and the client is expected to
    // ask for what it needs.
    if (script.customOffer)
        offered = Rect{top, left, SInt16(top + script.customHeight), SInt16(left + script.customWidth)};
    long rounds = 0;
    // If the client changes the first offer and keeps the second, two rounds are recorded. The
    // limit of 8 stops a client that changes the area every time from looping forever. With no
    // event procedure there are no rounds and the first offer stands.
    while (eventProc && rounds < 8) {
        cb->customRect = offered;
        ++rounds;
        Notify(eventProc, kNavCBCustomize, cb, ud);
        // A reference into the callback record, so it reads what the client has just written
        // there.
        const Rect& asked = cb->customRect;
        if (std::memcmp(&asked, &offered, sizeof offered) == 0) break;
        offered = asked;
    }
    // The dialog learns its area after the loop has ended. Items added from kNavCBStart onwards
    // are therefore placed at the agreed corner.
    dialog->customArea = offered;
    cb->customRect = offered;
    Record().hasCustomArea = true;
    Record().customArea = offered;
    Record().customRounds = rounds;
}

// A click on an added item: a mouse-down at its centre, the item reported.
void SendClicks(__NavDialog* dialog, NavEventUPP eventProc, NavCBRec* cb, void* ud, const NavScript& script) {
    for (const NavClick& click : script.clicks) {
        DialogItemIndex index = DialogItemIndex(dialog->ownItems + click.item);
        // With 2 own items, click 1 becomes dialog item 3. Clicks that do not land on an item the
        // client added are skipped, so the dialog's own items cannot be hit.
        if (click.item < 1 || index > CountDITL(dialog->window)) continue;
        DialogItemType type = 0;
        Handle item = nullptr;
        Rect box;
        GetDialogItem(dialog->window, index, &type, &item, &box);
        // 0x7F removes the disabled bit and ~3 the kind of control, so a button, checkbox, radio
        // button or resource control all reduce to ctrlItem. A disabled resource control, 135,
        // becomes 7 and then 4. The value is set before the event is sent, so the client already
        // sees the new choice.
        if (click.popupValue > 0 && (type & 0x7F & ~3) == ctrlItem)
            SetControlValue(reinterpret_cast<ControlRef>(item), click.popupValue);
        EventRecord down;
        std::memset(&down, 0, sizeof down);
        down.what = mouseDown;
        // The centre is in the window's local coordinates at first: a box from 310 to 330 down and
        // 20 to 100 across gives (320, 60).
        down.where = Point{SInt16((box.top + box.bottom) / 2), SInt16((box.left + box.right) / 2)};
        GrafPtr saved;
        // LocalToGlobal converts through the current port, so the dialog's port is made current
        // for it and the client's port is put back before the callback runs.
        GetPort(&saved);
        SetPortDialogPort(dialog->window);
        LocalToGlobal(&down.where);
        SetPort(saved);
        cb->eventData.eventDataParms.event = &down;
        // Versions before 1.1.8 do not report the item hit.
        cb->eventData.itemHit = LibraryVersion() < 0x01108000 ? 0 : index;
        Notify(eventProc, kNavCBEvent, cb, ud);
        // The event is a local of this iteration; its pointer must not stay in the callback record
        // after the callback returns.
        cb->eventData.eventDataParms.event = nullptr;
        cb->eventData.itemHit = 0;
    }
}

// Cuts long text to fit, unlike CopyOut: 40 characters into 32 bytes leave 31 and the final zero.
// The capacity must be at least 1, since capacity - 1 would wrap around at 0.
void CopyText(const std::string& text, char* out, size_t capacity) {
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The added items as they stand when the dialog ends.
void RecordCustomItems(__NavDialog* dialog) {
    NavRecord& record = Record();
    record.hasEditName = true;
    record.editName = dialog->editName;
    record.editSelection = dialog->editSelection;
    // Starts just past the dialog's own items, so the first record is the client's item 1. The
    // window must still exist, which is why NavPutFile disposes it after RunDialog has returned.
    for (DialogItemIndex i = DialogItemIndex(dialog->ownItems + 1); i <= CountDITL(dialog->window); ++i) {
        TBNavCustomItem state;
        std::memset(&state, 0, sizeof state);
        // Dialog item numbers count from 1 and the vector from 0.
        const tb::DialogItem& item = dialog->window->items[size_t(i - 1)];
        state.visible = !item.hidden;
        // Items that are not controls have no active state to ask for, so they are reported
        // active; controls replace this below.
        state.active = true;
        if ((item.type & 0x7F & ~3) == ctrlItem) {
            ControlRef c = reinterpret_cast<ControlRef>(item.handle);
            state.value = GetControlValue(c);
            state.minimum = GetControlMinimum(c);
            state.maximum = GetControlMaximum(c);
            state.active = IsControlActive(c);
            // A control is visible when neither the dialog item nor the control itself is hidden.
            state.visible = state.visible && IsControlVisible(c);
            state.fontFlags = c->font.flags;
            state.font = c->font.font;
            state.fontSize = c->font.size;
            CopyText(c->title, state.text, sizeof state.text);
            if (MenuRef menu = GetControlPopupMenuHandle(c)) {
                state.menuCount = CountMenuItems(menu);
                // At most 32 item texts are kept, but menuCount still holds the menu's full count.
                // Readers of the array must apply the same limit.
                for (UInt16 m = 1; m <= state.menuCount && m <= 32; ++m) {
                    Str255 text;
                    GetMenuItemText(menu, m, text);
                    CopyText(std::string(reinterpret_cast<const char*>(text + 1), text[0]), state.menu[m - 1],
                             sizeof state.menu[m - 1]);
                }
            }
        } else if ((item.type & 0x7F) == statText || (item.type & 0x7F) == editText) {
            Str255 text;
            GetDialogItemText(item.handle, text);
            CopyText(std::string(reinterpret_cast<const char*>(text + 1), text[0]), state.text,
                     sizeof state.text);
        }
        // Items of other types are stored too, with empty text, so that the numbering stays in
        // step with the client's items.
        record.customItems.push_back(state);
    }
}

// The save dialog's window: its own items are the file list and the name field.
DialogRef MakeSaveWindow(const NavDialogOptions* options) {
    static const UInt8 kOwnItems[] = {0x00, 0x01,                                            // two items
                                      0,    0,    0, 0, 0, 10,  0, 10, 0, 200, 1, 234, 0, 0, // the file list
                                      0,    0,    0, 0, 0, 210, 0, 10, 0, 226, 1, 234, 0, 0};
    Handle items = NewHandle(sizeof kOwnItems);
    // Without a window the save dialog still runs, but it has no custom area, clicks or item
    // records, and the NavCustomControl selectors that need a window answer paramErr.
    if (!items) return nullptr;
    std::memcpy(*items, kOwnItems, sizeof kOwnItems);
    Rect bounds = {60, 60, 460, 560};
    Str255 title;
    title[0] = 0;
    if (options) std::memcpy(title, options->windowTitle, size_t(options->windowTitle[0]) + 1);
    DialogRef d =
        NewDialog(nullptr, &bounds, title, false, 0, reinterpret_cast<WindowRef>(-1), false, 0, items);
    // After a success the item list belongs to the dialog and goes with it; after a failure it is
    // still ours to free.
    if (!d) DisposeHandle(items);
    return d;
}

// The dialog's run, shared by the open and save dialogs; answers whether the script chose files.
bool RunDialog(__NavDialog* dialog, NavDialogOptions* options, NavEventUPP eventProc,
               NavObjectFilterUPP filterProc, bool lists, void* ud, NavScript* script,
               NavPreviewUPP previewProc = nullptr) {
    NavRecord& record = Record();
    // Dialogs that end in a cancel are counted as well.
    ++record.dialogs;
    record.listed.clear();
    record.hasLocation = record.hasSelection = false;
    record.hasOptions = options != nullptr;
    // A snapshot taken before any callback, so changes the client makes to its options during the
    // run do not show in the record.
    if (options) record.options = *options;
    *script = Script();
    // These are cleared after the copy and before the first callback. The run works from its copy,
    // so anything an event procedure scripts from here on is kept for the next dialog.
    Script().chosen.clear();
    Script().cancel = false;
    Script().customOffer = false;
    Script().clicks.clear();
    record.hasCustomArea = record.hasEditName = false;
    record.customItems.clear();

    NavCBRec cb;
    std::memset(&cb, 0, sizeof cb);
    // Lets the event procedure hand the dialog back to NavCustomControl while it is running.
    cb.context = dialog;
    cb.customRect = Rect{0, 0, 0, 0};
    cb.previewRect = Rect{40, 300, 240, 500};
    if (dialog->window) {
        cb.window = GetDialogWindow(dialog->window);
        // The area is settled before kNavCBStart, because the client adds its items from then on
        // and they are placed relative to it.
        NegotiateCustomArea(dialog, eventProc, &cb, ud, *script);
    }
    Notify(eventProc, kNavCBStart, &cb, ud);
    // Clicks come after the start event, when the client has had its chance to add the items they
    // aim at.
    if (dialog->window) SendClicks(dialog, eventProc, &cb, ud, *script);
    // Read after the start event and the clicks, so a location or selection the client set through
    // NavCustomControl in those callbacks is recorded too.
    if (dialog->hasLocation) {
        record.hasLocation = true;
        record.location = PosixOf(dialog->location);
    }
    if (dialog->hasSelection) {
        record.hasSelection = true;
        record.selection = PosixOf(dialog->selection);
    }
    if (lists) {
        FSSpec folder;
        // A location from the caller or the client wins over the scripted folder. With neither,
        // nothing is listed.
        if (dialog->hasLocation)
            ListFolder(dialog->location, filterProc, ud);
        else if (!script->folder.empty() && TBFiles_PathToFSSpec(script->folder.c_str(), &folder) == noErr)
            ListFolder(folder, filterProc, ud);
    }
    EventRecord idle;
    // Zeroing makes this a null event, the idle call a client would get while the dialog waits.
    std::memset(&idle, 0, sizeof idle);
    cb.eventData.eventDataParms.event = &idle;
    Notify(eventProc, kNavCBEvent, &cb, ud);
    cb.eventData.eventDataParms.event = nullptr;
    // A scripted cancel wins over scripted files, and a script with no files at all counts as a
    // cancel, so the callers may take the first chosen file when this is true.
    bool chosen = !script->cancel && !script->chosen.empty();
    // The file about to be chosen is selected and previewed, when the dialog shows previews.
    if (previewProc && options && (options->dialogOptionFlags & kNavAllowPreviews) && chosen &&
        TBFiles_PathToFSSpec(script->chosen.front().c_str(), &dialog->selection) == noErr) {
        // Set before the callbacks below, so that NavCustomControl answers them with this file and
        // a showing preview. The recorded selection was taken earlier and keeps what the client
        // had set.
        dialog->hasSelection = true;
        dialog->previewShowing = true;
        ++record.previews;
        // The preview procedure's result tells whether it drew; the first count includes every
        // call, this one the calls that said yes.
        if (previewProc(&cb, ud)) ++record.previewsDrawn;
        Boolean showing = true;
        cb.eventData.eventDataParms.param = &showing;
        Notify(eventProc, kNavCBAdjustPreview, &cb, ud);
        cb.eventData.eventDataParms.event = &idle;
        Notify(eventProc, kNavCBEvent, &cb, ud);
        cb.eventData.eventDataParms.event = nullptr;
    }
    // Item states are taken before the accept or cancel event, so changes the client makes in the
    // closing events are not recorded.
    if (dialog->window) RecordCustomItems(dialog);
    cb.userAction = chosen ? kNavUserActionOpen : kNavUserActionCancel;
    Notify(eventProc, chosen ? kNavCBAccept : kNavCBCancel, &cb, ud);
    // Sent after both accept and cancel, as the last event, so a client can free its own data
    // here.
    Notify(eventProc, kNavCBTerminate, &cb, ud);
    return chosen;
}

} // namespace

namespace tb {
void ResetNavigation() {
    Script() = NavScript();
    Record() = NavRecord();
    LibraryVersion() = kNavVersion;
}
} // namespace tb

OSErr NavGetDefaultDialogOptions(NavDialogOptions* dialogOptions) {
    if (!dialogOptions) return paramErr;
    // Zeroing leaves the option strings empty, as their length bytes become 0, and just the flags
    // and the location are then filled in.
    std::memset(dialogOptions, 0, sizeof *dialogOptions);
    dialogOptions->dialogOptionFlags = kNavDefaultNavDlogOptions;
    dialogOptions->location = Point{-1, -1};
    return noErr;
}

OSErr NavGetFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                 NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
                 NavTypeListHandle, void* callBackUD) {
    if (!reply) return paramErr;
    // Done before the dialog runs, so a cancel returns an empty, invalid reply rather than
    // whatever the caller's memory held.
    ClearReply(reply);
    __NavDialog dialog;
    FSSpec start;
    // A default location that does not hold a usable file spec is ignored rather than reported;
    // the dialog then falls back on the scripted folder.
    if (defaultLocation && SpecOfDesc(defaultLocation, &start)) {
        dialog.hasLocation = true;
        dialog.location = start;
    }
    NavScript script;
    // Without options a single file is returned.
    bool several = dialogOptions && (dialogOptions->dialogOptionFlags & kNavAllowMultipleFiles);
    if (!RunDialog(&dialog, dialogOptions, eventProc, filterProc, true, callBackUD, &script, previewProc))
        return userCanceledErr;
    return FillReply(reply, script.chosen, several);
}

OSErr NavPutFile(AEDesc*, NavReplyRecord* reply, NavDialogOptions* dialogOptions, NavEventUPP eventProc,
                 OSType, OSType, void* callBackUD) {
    if (!reply) return paramErr;
    ClearReply(reply);
    __NavDialog dialog;
    dialog.window = MakeSaveWindow(dialogOptions);
    // Counted before any callback, so items the client appends later are told apart from the
    // dialog's own.
    if (dialog.window) dialog.ownItems = CountDITL(dialog.window);
    if (dialogOptions)
        dialog.editName.assign(reinterpret_cast<const char*>(dialogOptions->savedFileName + 1),
                               dialogOptions->savedFileName[0]);
    NavScript script;
    // No filter, no folder listing and no preview procedure: a save dialog takes its answer from
    // the script alone.
    bool chosen = RunDialog(&dialog, dialogOptions, eventProc, nullptr, false, callBackUD, &script);
    // Must follow the run, which still reads the added items, and precede both returns so that a
    // cancel does not leak the window.
    if (dialog.window) DisposeDialog(dialog.window);
    if (!chosen) return userCanceledErr;
    // A folder chosen: the file is saved there under the name the dialog shows.
    std::vector<std::string> files = script.chosen;
    FSSpec folder;
    // With the name a.txt, choosing the folder /tmp/out saves as /tmp/out/a.txt, while a path that
    // is not a folder is used as it stands. The name is the one at the end of the run, including a
    // change made through kNavCtlSetEditFileName.
    if (TBFiles_PathToFSSpec(files.front().c_str(), &folder) == noErr && IsFolder(folder))
        files.front() += "/" + dialog.editName;
    return FillReply(reply, files, false);
}

OSErr NavDisposeReply(NavReplyRecord* reply) {
    if (!reply) return paramErr;
    AEDisposeDesc(&reply->selection);
    // Marks the reply as empty, so that code testing validRecord does not go on to use the
    // disposed list.
    reply->validRecord = false;
    return noErr;
}

// Called by the client from its callbacks with the context it was given. Selectors that need a
// pointer answer paramErr for null, and those for added items or the file name also need a save
// dialog's window.
OSErr NavCustomControl(NavDialogRef dialog, NavCustomControlMessage selector, void* parms) {
    if (!dialog) return paramErr;
    switch (selector) {
    case kNavCtlSetLocation:
        if (!SpecOfDesc(parms, &dialog->location)) return paramErr;
        dialog->hasLocation = true;
        return noErr;
    case kNavCtlSetSelection:
        if (!SpecOfDesc(parms, &dialog->selection)) return paramErr;
        dialog->hasSelection = true;
        return noErr;
    // True from the point where RunDialog previews the chosen file; in earlier callbacks it is
    // false even if the options allow previews.
    case kNavCtlIsPreviewShowing:
        if (!parms) return paramErr;
        *static_cast<Boolean*>(parms) = dialog->previewShowing;
        return noErr;
    case kNavCtlAddControlList: {
        if (!dialog->window || !parms) return paramErr;
        // The items' own positions are taken relative to the corner of the agreed custom area.
        Point at = {dialog->customArea.top, dialog->customArea.left};
        return tb::AppendItems(dialog->window, static_cast<Handle>(parms), at) ? OSErr(noErr)
                                                                               : OSErr(paramErr);
    }
    // Answers the count of own items rather than the first new number: with 2 own items the client
    // gets 2 and adds its item number, so its first item is 3.
    case kNavCtlGetFirstControlID:
        if (!dialog->window || !parms) return paramErr;
        *static_cast<DialogItemIndex*>(parms) = dialog->ownItems;
        return noErr;
    case kNavCtlGetEditFileName: {
        if (!dialog->window || !parms) return paramErr;
        auto* name = static_cast<StringPtr>(parms);
        // A Pascal string holds its length in one byte, so a name of 300 characters is cut to 255.
        // The client's buffer must have room for the length byte and the characters.
        name[0] = UInt8(std::min<size_t>(dialog->editName.size(), 255));
        std::memcpy(name + 1, dialog->editName.data(), name[0]);
        return noErr;
    }
    case kNavCtlSetEditFileName: {
        if (!dialog->window || !parms) return paramErr;
        auto* name = static_cast<const UInt8*>(parms);
        dialog->editName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        return noErr;
    }
    case kNavCtlSelectEditFileName:
        if (!dialog->window || !parms) return paramErr;
        // The selection is just stored for the record; no text field is changed.
        dialog->editSelection = *static_cast<const ControlEditTextSelectionRec*>(parms);
        return noErr;
    case kNavCtlGetSelection: {
        if (!parms) return paramErr;
        AEDescList* list = static_cast<AEDescList*>(parms);
        // The new list belongs to the client, which must dispose it. With no selection it is empty
        // and the call still succeeds.
        OSErr error = AECreateList(nullptr, 0, false, list);
        if (error == noErr && dialog->hasSelection)
            error = AEPutPtr(list, 0, typeFSS, &dialog->selection, sizeof dialog->selection);
        return error;
    }
    default:
        return paramErr;
    }
}

// The UPP types here are the plain procedure pointers themselves. Making one allocates nothing,
// which is why the dispose calls have nothing to do.
NavEventUPP NewNavEventUPP(NavEventProcPtr userRoutine) {
    return userRoutine;
}
void DisposeNavEventUPP(NavEventUPP) {}
NavPreviewUPP NewNavPreviewUPP(NavPreviewProcPtr userRoutine) {
    return userRoutine;
}
void DisposeNavPreviewUPP(NavPreviewUPP) {}
NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr userRoutine) {
    return userRoutine;
}
void DisposeNavObjectFilterUPP(NavObjectFilterUPP) {}

void TBNav_ScriptFolder(const char* posixFolder) {
    // Null clears the folder. It stays in force for later dialogs until it is changed or
    // ResetNavigation runs.
    Script().folder = posixFolder ? posixFolder : "";
}
void TBNav_ScriptChoose(const char* posixPath) {
    // Calls add up in order: the first path is the one previewed, and the one used when a single
    // file is allowed. Null is ignored.
    if (posixPath) Script().chosen.push_back(posixPath);
}
void TBNav_ScriptCancel(void) {
    // Applies to the next dialog alone, whether or not files were also scripted.
    Script().cancel = true;
}
long TBNav_DialogCount(void) {
    return Record().dialogs;
}
long TBNav_ListedCount(void) {
    return long(Record().listed.size());
}
Boolean TBNav_ListedName(long index, char* name, long capacity) {
    auto& listed = Record().listed;
    // Names count from 1, in the order the folder gave them, without those the filter refused.
    if (index < 1 || size_t(index) > listed.size()) return false;
    return CopyOut(listed[size_t(index - 1)], true, name, capacity);
}
Boolean TBNav_LastLocation(char* posixPath, long capacity) {
    return CopyOut(Record().location, Record().hasLocation, posixPath, capacity);
}
Boolean TBNav_LastSelection(char* posixPath, long capacity) {
    return CopyOut(Record().selection, Record().hasSelection, posixPath, capacity);
}
Boolean TBNav_LastOptions(NavDialogOptions* options) {
    // False when the last dialog was given no options, even if an earlier one had some.
    if (!options || !Record().hasOptions) return false;
    *options = Record().options;
    return true;
}

long TBNav_PreviewCount(Boolean drawnOnly) {
    return drawnOnly ? Record().previewsDrawn : Record().previews;
}

UInt32 NavLibraryVersion(void) {
    return LibraryVersion();
}

void TBNav_SetLibraryVersion(UInt32 version) {
    // Takes effect for the clicks of later runs as well as for NavLibraryVersion, as both read the
    // same value.
    LibraryVersion() = version;
}

void TBNav_ScriptCustomArea(short width, short height) {
    // The flag makes even a scripted offer of 0 by 0 count as an offer, which differs from no
    // script: its bottom and right then equal the top and left.
    Script().customOffer = true;
    Script().customWidth = width;
    Script().customHeight = height;
}
void TBNav_ScriptCustomClick(short item, short popupValue) {
    Script().clicks.push_back(NavClick{item, popupValue});
}
Boolean TBNav_LastCustomArea(Rect* area, long* rounds) {
    if (!Record().hasCustomArea) return false;
    // Both results are optional; a null pointer skips that one.
    if (area) *area = Record().customArea;
    if (rounds) *rounds = Record().customRounds;
    return true;
}
Boolean TBNav_LastEditName(char* name, long capacity, short* selStart, short* selEnd) {
    if (!Record().hasEditName) return false;
    if (selStart) *selStart = Record().editSelection.selStart;
    if (selEnd) *selEnd = Record().editSelection.selEnd;
    // The selection bounds are written before the name is tried, so they are filled in even when
    // the name does not fit and the answer is false. A null name asks for the bounds alone.
    return !name || CopyOut(Record().editName, true, name, capacity);
}
Boolean TBNav_LastCustomItem(short item, TBNavCustomItem* state) {
    const auto& items = Record().customItems;
    // Counts from 1 among the client's items, so item 1 is the first one added.
    if (item < 1 || size_t(item) > items.size() || !state) return false;
    *state = items[size_t(item - 1)];
    return true;
}
