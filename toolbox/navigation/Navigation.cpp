// Navigation Services dialogs run at once on the test's script: the event procedure sees the start,
// one null event and the end; an open dialog lists the folder it shows through the filter procedure;
// the reply's selection is a list of 'fss ' descriptors of the chosen files.
#include "Navigation.h"

#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "TextUtils.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"

struct __NavDialog {
    bool hasLocation = false;
    FSSpec location{};
    bool hasSelection = false;
    FSSpec selection{};
    bool previewShowing = false; // a preview procedure was given and the options allow previews
};

namespace {

struct NavScript {
    std::string folder;
    std::vector<std::string> chosen;
    bool cancel = false;
};

struct NavRecord {
    long dialogs = 0;
    std::vector<std::string> listed;
    bool hasLocation = false, hasSelection = false, hasOptions = false;
    std::string location, selection;
    NavDialogOptions options{};
    long previews = 0;      // calls of the dialog's preview procedure
    long previewsDrawn = 0; // of them, those that said they drew
};

NavScript& Script() {
    static NavScript script;
    return script;
}

NavRecord& Record() {
    static NavRecord record;
    return record;
}

std::string PosixOf(const FSSpec& spec) {
    char path[2048];
    return TBFiles_FSSpecToPath(&spec, path, sizeof path) == noErr ? std::string(path) : std::string();
}

Boolean CopyOut(const std::string& text, bool has, char* out, long capacity) {
    if (!has || !out || capacity < 1 || long(text.size()) >= capacity) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The first FSSpec of a descriptor or of a one-item list.
bool SpecOfDesc(const void* parms, FSSpec* spec) {
    const AEDesc* desc = static_cast<const AEDesc*>(parms);
    if (!desc) return false;
    if (desc->descriptorType == typeAEList) {
        Size actual = 0;
        DescType type = 0;
        return AEGetNthPtr(desc, 1, typeFSS, nullptr, &type, spec, sizeof *spec, &actual) == noErr &&
               actual == Size(sizeof *spec);
    }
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
    if (PBGetCatInfoSync(&pb) != noErr || !(pb.ioFlAttrib & kioFlAttribDirMask)) return;
    long dirID = pb.ioDirID;
    for (SInt16 index = 1;; ++index) {
        std::memset(&pb, 0, sizeof pb);
        Str255 itemName;
        itemName[0] = 0;
        pb.ioNamePtr = itemName;
        pb.ioVRefNum = folder.vRefNum;
        pb.ioDirID = dirID;
        pb.ioFDirIndex = index;
        if (PBGetCatInfoSync(&pb) != noErr) break;
        FSSpec item;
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
        bool shown = true;
        if (filterProc && AECreateDesc(typeFSS, &item, sizeof item, &desc) == noErr) {
            shown = filterProc(&desc, &info, ud, kNavFilteringBrowserList);
            AEDisposeDesc(&desc);
        }
        if (shown)
            Record().listed.push_back(std::string(reinterpret_cast<const char*>(itemName + 1), itemName[0]));
    }
}

void ClearReply(NavReplyRecord* reply) {
    std::memset(reply, 0, sizeof *reply);
    reply->selection.descriptorType = typeNull;
}

// The chosen files as the reply's selection; several only when the options allow it.
OSErr FillReply(NavReplyRecord* reply, const std::vector<std::string>& chosen, bool several) {
    OSErr error = AECreateList(nullptr, 0, false, &reply->selection);
    for (size_t i = 0; error == noErr && i < chosen.size(); ++i) {
        if (i > 0 && !several) break;
        FSSpec spec;
        OSErr found = TBFiles_PathToFSSpec(chosen[i].c_str(), &spec);
        if (found != noErr && found != fnfErr) return found;
        error = AEPutPtr(&reply->selection, 0, typeFSS, &spec, sizeof spec);
    }
    if (error == noErr) reply->validRecord = true;
    return error;
}

// The dialog's run, shared by the open and save dialogs; answers whether the script chose files.
bool RunDialog(__NavDialog* dialog, NavDialogOptions* options, NavEventUPP eventProc,
               NavObjectFilterUPP filterProc, bool lists, void* ud, NavScript* script,
               NavPreviewUPP previewProc = nullptr) {
    NavRecord& record = Record();
    ++record.dialogs;
    record.listed.clear();
    record.hasLocation = record.hasSelection = false;
    record.hasOptions = options != nullptr;
    if (options) record.options = *options;
    *script = Script();
    Script().chosen.clear();
    Script().cancel = false;

    NavCBRec cb;
    std::memset(&cb, 0, sizeof cb);
    cb.context = dialog;
    cb.customRect = Rect{0, 0, 0, 0};
    cb.previewRect = Rect{40, 300, 240, 500};
    Notify(eventProc, kNavCBStart, &cb, ud);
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
        if (dialog->hasLocation)
            ListFolder(dialog->location, filterProc, ud);
        else if (!script->folder.empty() && TBFiles_PathToFSSpec(script->folder.c_str(), &folder) == noErr)
            ListFolder(folder, filterProc, ud);
    }
    EventRecord idle;
    std::memset(&idle, 0, sizeof idle);
    cb.eventData.eventDataParms.event = &idle;
    Notify(eventProc, kNavCBEvent, &cb, ud);
    cb.eventData.eventDataParms.event = nullptr;
    bool chosen = !script->cancel && !script->chosen.empty();
    // The file about to be chosen is selected and previewed, when the dialog shows previews.
    if (previewProc && options && (options->dialogOptionFlags & kNavAllowPreviews) && chosen &&
        TBFiles_PathToFSSpec(script->chosen.front().c_str(), &dialog->selection) == noErr) {
        dialog->hasSelection = true;
        dialog->previewShowing = true;
        ++record.previews;
        if (previewProc(&cb, ud)) ++record.previewsDrawn;
        Boolean showing = true;
        cb.eventData.eventDataParms.param = &showing;
        Notify(eventProc, kNavCBAdjustPreview, &cb, ud);
        cb.eventData.eventDataParms.event = &idle;
        Notify(eventProc, kNavCBEvent, &cb, ud);
        cb.eventData.eventDataParms.event = nullptr;
    }
    cb.userAction = chosen ? kNavUserActionOpen : kNavUserActionCancel;
    Notify(eventProc, chosen ? kNavCBAccept : kNavCBCancel, &cb, ud);
    Notify(eventProc, kNavCBTerminate, &cb, ud);
    return chosen;
}

} // namespace

namespace tb {
void ResetNavigation() {
    Script() = NavScript();
    Record() = NavRecord();
}
} // namespace tb

OSErr NavGetDefaultDialogOptions(NavDialogOptions* dialogOptions) {
    if (!dialogOptions) return paramErr;
    std::memset(dialogOptions, 0, sizeof *dialogOptions);
    dialogOptions->dialogOptionFlags = kNavDefaultNavDlogOptions;
    dialogOptions->location = Point{-1, -1};
    return noErr;
}

OSErr NavGetFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                 NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
                 NavTypeListHandle, void* callBackUD) {
    if (!reply) return paramErr;
    ClearReply(reply);
    __NavDialog dialog;
    FSSpec start;
    if (defaultLocation && SpecOfDesc(defaultLocation, &start)) {
        dialog.hasLocation = true;
        dialog.location = start;
    }
    NavScript script;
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
    NavScript script;
    if (!RunDialog(&dialog, dialogOptions, eventProc, nullptr, false, callBackUD, &script))
        return userCanceledErr;
    return FillReply(reply, script.chosen, false);
}

OSErr NavDisposeReply(NavReplyRecord* reply) {
    if (!reply) return paramErr;
    AEDisposeDesc(&reply->selection);
    reply->validRecord = false;
    return noErr;
}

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
    case kNavCtlIsPreviewShowing:
        if (!parms) return paramErr;
        *static_cast<Boolean*>(parms) = dialog->previewShowing;
        return noErr;
    case kNavCtlGetSelection: {
        if (!parms) return paramErr;
        AEDescList* list = static_cast<AEDescList*>(parms);
        OSErr error = AECreateList(nullptr, 0, false, list);
        if (error == noErr && dialog->hasSelection)
            error = AEPutPtr(list, 0, typeFSS, &dialog->selection, sizeof dialog->selection);
        return error;
    }
    default:
        return paramErr;
    }
}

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
    Script().folder = posixFolder ? posixFolder : "";
}
void TBNav_ScriptChoose(const char* posixPath) {
    if (posixPath) Script().chosen.push_back(posixPath);
}
void TBNav_ScriptCancel(void) {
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
    if (!options || !Record().hasOptions) return false;
    *options = Record().options;
    return true;
}

long TBNav_PreviewCount(Boolean drawnOnly) {
    return drawnOnly ? Record().previewsDrawn : Record().previews;
}
