// Navigation Services dialogs. The open dialogs work on a deep copy of a name-sorted importer
// catalogue, so that the validation test can open instances on its records; the copy (and every
// instance opened on it) goes when the dialog ends.
#include "imaging/NavDialogs.h"

#include <cstring>
#include <initializer_list>

#include "Events.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "framework/utils/StringUtils.h"
#include "imaging/Handles.h"
#include "platform/mac/MacUtils.h"

// Runs the open and save dialogs and answers their callbacks. An open call builds an importer
// catalogue, locks it and passes its records to the callbacks in a NavDialogData on the stack. The
// filters test files against those records, and the event procedures follow the format menu or
// drive the movie preview. The chosen files are copied into the caller's handle before the reply
// is disposed, and the catalogue is released once the dialog has returned. The preview globals are
// shared by the callbacks, so one movie preview can be active at a time.
Movie gPreviewMovie = nullptr;
long gLastFileID = 0;
long gNavUtilsMaxPreviewPixmapSize = 0x1000000;

namespace {

constexpr OSErr kNoImporters = -8961;
constexpr UInt16 kInvisible = 0x4000;
constexpr OSType kPICT = FOUR_CHAR_CODE("PICT");

// The number of records follows from the handle's size, so a handle that grows or shrinks needs no
// separate count. A null handle counts as empty.
long CountRecords(ImporterInfoHandle h) {
    return h ? long(GetHandleSize(reinterpret_cast<Handle>(h)) / Size(sizeof(ImporterInfo))) : 0;
}

// A null text leaves the dialog's default string in place.
void SetPString(const char* text, Str255 to) {
    if (text) CopyC2PStrN(text, to, 255);
}

const NavFileOrFolderInfo* InfoOf(void* info) {
    return static_cast<const NavFileOrFolderInfo*>(info);
}

// Folders are shown and invisible files hidden; anything else is for the caller (-1).
int FolderOrInvisible(const NavFileOrFolderInfo* info) {
    // Missing information hides the item, which also lets the callers use the pointer freely once
    // the answer is -1.
    if (!info) return 0;
    // The folder test comes first because the Finder flags read below belong to files; an
    // invisible folder is therefore still shown.
    if (info->isFolder) return 1;
    if (info->fileAndFolder.fileInfo.finderInfo.fdFlags & kInvisible) return 0;
    return -1;
}

// Stops at the first record that accepts the file. With no records the answer is false.
bool AnyRecordOpens(const NavDialogData* data, const FSSpec* file, OSType type) {
    for (long i = 0; data->records && i < data->count; ++i)
        if (QTUtils_CanImporterOpenFile(&data->records[i], file, type, data->flags)) return true;
    return false;
}

bool IsFolder(const FSSpec& spec) {
    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    Str255 name;
    // The catalogue call takes a writable name pointer, so it works on a copy and the caller's
    // specification stays constant.
    CopyPStr(spec.name, name);
    pb.ioNamePtr = name;
    pb.ioVRefNum = spec.vRefNum;
    pb.ioDirID = spec.parID;
    return PBGetCatInfoSync(&pb) == noErr && (pb.ioFlAttrib & kioFlAttribDirMask);
}

// The folder that holds a file, as a specification.
OSErr FolderOf(const FSSpec& file, FSSpec* folder) {
    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    Str255 name;
    name[0] = 0;
    pb.ioNamePtr = name;
    pb.ioVRefNum = file.vRefNum;
    pb.ioDirID = file.parID;
    // Index -1 describes the directory in ioDirID itself and returns its name and parent ID, which
    // together form the folder's specification.
    pb.ioFDirIndex = -1;
    OSErr error = PBGetCatInfoSync(&pb);
    if (error != noErr) return error;
    return FSMakeFSSpec(file.vRefNum, pb.ioParID, name, folder);
}

// The chosen files of a valid reply appended to the handle, stopping at the first error.
OSErr GatherFiles(NavReplyRecord& reply, Handle files) {
    // Earlier contents are dropped, so the handle holds just this reply's files. After an error it
    // may hold those read before the failure.
    SetHandleSize(files, 0);
    long count = 0;
    OSErr error = AECountItems(&reply.selection, &count);
    // Apple event lists count from 1.
    for (long i = 1; error == noErr && i <= count; ++i) {
        FSSpec spec;
        AEKeyword keyword;
        DescType type;
        Size actual = 0;
        error = AEGetNthPtr(&reply.selection, i, typeFSS, &keyword, &type, &spec, sizeof spec, &actual);
        if (error == noErr) error = PtrAndHand(&spec, files, sizeof spec);
    }
    return error;
}

// Null procedures are skipped, because no preview procedure is made on Mac OS X and some dialogs
// use none.
void DisposeProcs(NavEventUPP event, NavPreviewUPP preview, NavObjectFilterUPP filter) {
    if (event) DisposeNavEventUPP(event);
    if (preview) DisposeNavPreviewUPP(preview);
    if (filter) DisposeNavObjectFilterUPP(filter);
}

// The first FSSpec of a handle of chosen files.
OSErr FirstFile(NavImportParamBlock& block, OSErr (*dialog)(NavImportParamBlock*), FSSpec* file) {
    OSErr error = dialog(&block);
    if (error == noErr) {
        // Only the first file is returned, even if several were chosen. A handle too small for one
        // specification gives paramErr and leaves the caller's file untouched.
        if (GetHandleSize(block.chosenFiles) >= Size(sizeof(FSSpec)))
            std::memcpy(file, *block.chosenFiles, sizeof(FSSpec));
        else
            error = paramErr;
    }
    return error;
}

// Turns the parameter-block dialogs into calls that return one file. The handle for the chosen
// files lives only for this call, and the file is copied out before it is disposed. Zeroing the
// block leaves the default location, the type restriction and the replacement dialog procedure
// unset.
OSErr RunOpenDialog(FSSpec* file, const char* title, const char* message, UInt32 flags,
                    OSErr (*dialog)(NavImportParamBlock*)) {
    if (!file) return paramErr;
    NavImportParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.chosenFiles = NewHandle(0);
    if (!block.chosenFiles) return memFullErr;
    block.windowTitle = title;
    block.message = message;
    block.flags = flags;
    OSErr error = FirstFile(block, dialog, file);
    DisposeHandle(block.chosenFiles);
    return error;
}

// Each instance is cleared after closing, so another pass over the same records does not close it
// twice.
void CloseInstances(ImporterInfoHandle catalogue) {
    for (long i = 0; i < CountRecords(catalogue); ++i)
        if ((*catalogue)[i].instance) {
            CloseComponent((*catalogue)[i].instance);
            (*catalogue)[i].instance = nullptr;
        }
}

} // namespace

OSErr GetFSSpecFromAEDesc(const AEDesc* desc, FSSpec* spec) {
    if (!desc || !spec) return paramErr;
    // A descriptor that already holds a specification is read directly. Anything else is coerced
    // into a second descriptor, which this function owns and disposes; the caller's descriptor is
    // left alone in both cases.
    if (desc->descriptorType == typeFSS) {
        // The size is checked before copying, as a short handle would be read past its end.
        if (!desc->dataHandle || GetHandleSize(desc->dataHandle) < Size(sizeof(FSSpec))) return paramErr;
        std::memcpy(spec, *desc->dataHandle, sizeof(FSSpec));
        return noErr;
    }
    AEDesc coerced;
    OSErr error = AECoerceDesc(desc, typeFSS, &coerced);
    if (error != noErr) return error;
    if (!coerced.dataHandle || GetHandleSize(coerced.dataHandle) < Size(sizeof(FSSpec)))
        error = paramErr;
    else
        std::memcpy(spec, *coerced.dataHandle, sizeof(FSSpec));
    AEDisposeDesc(&coerced);
    return error;
}

OSErr NavSetLocation(NavDialogRef dialog, const FSSpec* location) {
    AEDesc desc;
    OSErr error = AECreateDesc(typeFSS, location, sizeof(FSSpec), &desc);
    if (error != noErr) return error;
    error = NavCustomControl(dialog, kNavCtlSetLocation, &desc);
    // The descriptor holds its own copy of the location, so it is disposed whether or not the
    // dialog accepted it.
    AEDisposeDesc(&desc);
    return error;
}

OSErr NavImportSetSelection(NavDialogRef dialog, const FSSpec* selection) {
    AEDescList list;
    OSErr error = AECreateList(nullptr, 0, false, &list);
    if (error != noErr) return error;
    // Index 0 appends to the list. The selection control takes a list even for a single file.
    error = AEPutPtr(&list, 0, typeFSS, selection, sizeof(FSSpec));
    if (error == noErr) error = NavCustomControl(dialog, kNavCtlSetSelection, &list);
    AEDisposeDesc(&list);
    return error;
}

// Keeps the records that match one of the given types, by component subtype or by an extra file
// type. The kept records are gathered in a second handle before anything is released, so running
// out of memory there leaves the catalogue as it was. An empty type list restricts nothing, while
// a list without matches empties the catalogue.
OSErr RestrictImporters(ImporterInfoHandle catalogue, const OSType* types, long count) {
    if (!catalogue || !*catalogue) return paramErr;
    if (!types || count < 1) return noErr;
    Handle kept = NewHandle(0);
    if (!kept) return MemError();
    for (long i = 0; i < CountRecords(catalogue); ++i) {
        const ImporterInfo& r = (*catalogue)[i];
        // A movie importer whose subtype is the graphics importer type is matched by that subtype
        // alone. Its extra file types are ignored, so asking for one image type does not bring it
        // in.
        bool imagesAsMovie = r.description.componentType == MovieImportType &&
                             r.description.componentSubType == GraphicsImporterComponentType;
        bool keep = false;
        for (long t = 0; t < count && !keep; ++t) {
            keep = r.description.componentSubType == types[t];
            if (!keep && !imagesAsMovie && r.extraFileTypes) {
                Size n = GetHandleSize(r.extraFileTypes) / Size(sizeof(OSType));
                for (Size k = 0; k < n && !keep; ++k) {
                    OSType extra;
                    // The handle holds plain bytes, so each type is copied out at its offset:
                    // entry 2 starts at byte 8.
                    std::memcpy(&extra, *r.extraFileTypes + k * Size(sizeof(OSType)), sizeof extra);
                    keep = extra == types[t];
                }
            }
        }
        if (!keep) continue;
        // Appending to a handle can move memory, so the record is copied to the stack before its
        // address is passed on.
        ImporterInfo record = r;
        if (OSErr error = PtrAndHand(&record, kept, sizeof record)) {
            DisposeHandle(kept);
            return error;
        }
    }
    // The records left out keep nothing: their handles go with them.
    for (long i = 0; i < CountRecords(catalogue); ++i) {
        ImporterInfo& r = (*catalogue)[i];
        bool kept_ = false;
        // Records are told apart by their component. The kept copies share their handles with the
        // originals, so only the handles of records left out may be disposed.
        for (Size k = 0; k < GetHandleSize(kept) / Size(sizeof(ImporterInfo)); ++k)
            kept_ = kept_ || reinterpret_cast<ImporterInfo*>(*kept)[k].component == r.component;
        if (kept_) continue;
        for (Handle* h : {&r.aliases, &r.extraFileTypes, &r.extraExtensions})
            if (*h) DisposeHandle(*h);
        if (r.instance) CloseComponent(r.instance);
    }
    // The caller holds this handle by value, so a different handle made here would not reach it.
    Handle target = reinterpret_cast<Handle>(catalogue);
    OSErr error = CopyQTMLHandle(kept, &target);
    DisposeHandle(kept);
    return error;
}

// Decides in steps from cheap to costly: folders and invisible files first, then the movie file
// type and name extension, and last the importers. With kNavImportImportersOnly the middle step is
// skipped, and a movie file is shown only if a record can open it.
Boolean NavGetMovieFilterProc(AEDesc* item, void* info, void* ud, NavFilterModes mode) {
    const NavFileOrFolderInfo* fileInfo = InfoOf(info);
    int shown = FolderOrInvisible(fileInfo);
    if (shown >= 0) return shown == 1;
    FSSpec spec;
    const auto* data = static_cast<const NavDialogData*>(ud);
    if (!data || GetFSSpecFromAEDesc(item, &spec) != noErr || mode > kNavFilteringRecents) return false;
    OSType type = fileInfo->fileAndFolder.fileInfo.finderInfo.fdType;
    if (!(data->flags & kNavImportImportersOnly)) {
        if ((data->flags & kNavImportByFileType) && type == FOUR_CHAR_CODE("MooV")) return true;
        if (data->flags & kNavImportByExtension) {
            char extension[8];
            GetFileNameExtension(spec.name, extension, sizeof extension);
            // Lower case makes "MOV" and "mov" compare equal.
            LowerCStr(extension);
            if (std::strcmp(extension, "mov") == 0 || std::strcmp(extension, "moov") == 0) return true;
        }
    }
    return AnyRecordOpens(data, &spec, type);
}

void NavGetMovieEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud) {
    const auto* data = static_cast<const NavDialogData*>(ud);
    switch (message) {
    case kNavCBStart: {
        // Without a default location the dialog keeps the starting place it chose itself.
        if (!cb || !data || !data->defaultLocation) return;
        const FSSpec& at = *data->defaultLocation;
        FSSpec spec;
        if (FSMakeFSSpec(at.vRefNum, at.parID, at.name, &spec) != noErr) return;
        if (IsFolder(spec)) {
            NavSetLocation(cb->context, &spec);
            return;
        }
        FSSpec folder;
        // A default that names a file opens its folder first and then selects the file in it. A
        // folder is entered directly, with nothing selected.
        if (FolderOf(spec, &folder) == noErr) NavSetLocation(cb->context, &folder);
        NavImportSetSelection(cb->context, &spec);
        return;
    }
    case kNavCBEvent: {
        EventRecord* event = cb ? cb->eventData.eventDataParms.event : nullptr;
        if (!event) return;
        // The dialog runs its own event loop, so Apple events arriving meanwhile have to be
        // dispatched from here.
        if (event->what == kHighLevelEvent) {
            AEProcessAppleEvent(event);
        } else if (gPreviewMC && event->what == mouseDown) {
            Point local = event->where;
            // Event positions are in screen coordinates, while the movie controller expects those
            // of the window.
            GlobalToLocal(&local);
            MCClick(gPreviewMC, cb->window, local, long(event->when), long(event->modifiers));
        } else if (gPreviewMC && event->what == nullEvent) {
            // The controller needs idle time to keep the movie playing.
            MCIdle(gPreviewMC);
        }
        return;
    }
    case kNavCBAdjustPreview: {
        const Boolean* on = cb ? static_cast<const Boolean*>(cb->eventData.eventDataParms.param) : nullptr;
        // Switching the preview on makes a controller only if a movie is loaded. Switching it off
        // removes the controller but keeps the movie, so it can be shown again.
        if (on && *on && gPreviewMovie) {
            MakePreviewController(cb);
        } else if (on && !*on) {
            if (gPreviewMovie) StopMovie(gPreviewMovie);
            if (gPreviewMC) DisposeMovieController(gPreviewMC);
            gPreviewMC = nullptr;
        }
        return;
    }
    case kNavCBTerminate:
        // The controller is attached to the movie and therefore goes first. Both pointers are
        // cleared, so the next dialog starts without a preview.
        if (gPreviewMC) DisposeMovieController(gPreviewMC);
        gPreviewMC = nullptr;
        if (gPreviewMovie) {
            StopMovie(gPreviewMovie);
            DisposeMovie(gPreviewMovie);
            gPreviewMovie = nullptr;
        }
        gLastFileID = 0;
        return;
    default:
        return;
    }
}

void NavBasicEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void*) {
    if (message != kNavCBEvent || !cb) return;
    EventRecord* event = cb->eventData.eventDataParms.event;
    if (event && event->what == kHighLevelEvent) AEProcessAppleEvent(event);
}

// Runs the movie open dialog and fills the caller's handle with the chosen files. Flags of 0 stand
// for recognition by file type. Failures before the dialog opens release the procedures and the
// catalogue at once; later results go through the common clean-up at the end.
OSErr NavGetMovieParamBlockDialog(NavImportParamBlock* block) {
    if (!block || !block->chosenFiles) return paramErr;
    NavEventUPP eventProc = NewNavEventUPP(NavGetMovieEventProc);
    // Mac OS X shows its own preview.
    NavPreviewUPP previewProc = IsMacOSX() ? nullptr : NewNavPreviewUPP(NavGetMoviePreviewProc);
    NavObjectFilterUPP filterProc = NewNavObjectFilterUPP(NavGetMovieFilterProc);
    UInt32 flags = block->flags ? block->flags : kNavImportByFileType;
    ImporterInfoHandle catalogue = QTUtils_CopySortedMovieImporterInfoHandle();
    OSErr error = catalogue ? OSErr(noErr) : kNoImporters;
    if (error == noErr && block->restrictCount > 0)
        error = RestrictImporters(catalogue, block->restrictTypes, block->restrictCount);
    // The test follows the restriction because that step may have removed every record. With
    // importers as the sole judges, an empty catalogue could show no files.
    if (error == noErr && (flags & kNavImportImportersOnly) && CountRecords(catalogue) == 0) error = paramErr;
    if (error != noErr) {
        DisposeProcs(eventProc, previewProc, filterProc);
        QTUtils_DisposeImporterInfoHandle(catalogue);
        return error;
    }
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    // Allowing several files adds the bit 0x80; the other option bits are the same in both cases.
    options.dialogOptionFlags = (flags & kNavImportSeveralFiles) ? 0xC3 : 0x43;
    SetPString(block->windowTitle, options.windowTitle);
    SetPString(block->message, options.message);

    // The callbacks receive a plain pointer to the records. The handle stays locked while the
    // dialog runs, since a memory move would leave that pointer dangling.
    HLock(reinterpret_cast<Handle>(catalogue));
    NavDialogData data;
    std::memset(&data, 0, sizeof data);
    data.records = *catalogue;
    data.count = CountRecords(catalogue);
    data.selectedRecord = -1;
    data.flags = flags;
    data.defaultLocation = block->defaultLocation;
    data.reserved = block->reserved;
    NavReplyRecord reply;
    std::memset(&reply, 0, sizeof reply);
    error = NavGetFile(nullptr, &reply, &options, eventProc, previewProc, filterProc, nullptr, &data);
    bool valid = error == noErr && reply.validRecord;
    if (valid) error = GatherFiles(reply, block->chosenFiles);
    // A dialog that ends without an error but also without a valid reply was cancelled. An error
    // from gathering the files is kept as it is.
    if (error == noErr && !valid) error = userCanceledErr;
    NavDisposeReply(&reply);
    HUnlock(reinterpret_cast<Handle>(catalogue));
    QTUtils_DisposeImporterInfoHandle(catalogue);
    DisposeProcs(eventProc, previewProc, filterProc);
    return error;
}

OSErr NavGetMovieFile(FSSpec* file, const char* windowTitle, const char* message, UInt32 flags) {
    return RunOpenDialog(file, windowTitle, message, flags, NavGetMovieParamBlockDialog);
}

// A null file pointer is allowed: the dialog still runs, and its choice is dropped.
OSErr NavPutFileParamBlockDialog(NavPutFileParamBlock* block) {
    if (!block) return paramErr;
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    options.dialogOptionFlags += kNavNoTypePopup | kNavDontAutoTranslate;
    if (block->defaultFileName) CopyPStr(block->defaultFileName, options.savedFileName);
    if (block->windowTitle) CopyPStr(block->windowTitle, options.windowTitle);
    NavEventUPP eventProc = NewNavEventUPP(NavBasicEventProc);
    NavReplyRecord reply;
    std::memset(&reply, 0, sizeof reply);
    OSErr error = NavPutFile(nullptr, &reply, &options, eventProc, block->fileType, block->creator, nullptr);
    bool valid = error == noErr && reply.validRecord;
    if (valid && block->file) {
        FSSpec chosen;
        // The choice is read into a local first, so a failed read leaves the caller's file
        // unchanged.
        error = AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &chosen, sizeof chosen, nullptr);
        if (error == noErr) *block->file = chosen;
    }
    if (error == noErr && !valid) error = userCanceledErr;
    NavDisposeReply(&reply);
    DisposeNavEventUPP(eventProc);
    return error;
}

OSErr NavPutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName) {
    NavPutFileParamBlock block = {
        0, windowTitle, defaultName, file, FOUR_CHAR_CODE("MooV"), FOUR_CHAR_CODE("TVOD")};
    return NavPutFileParamBlockDialog(&block);
}

// Builds the format menu: an item for all readable images, a separator, then one item per
// importer. An empty catalogue or a failed allocation gives null, and the dialog then runs without
// this menu. The caller disposes the handle.
NavMenuItemSpecArrayHandle BuildMenuArrayFromImporterInfoHandle(ImporterInfoHandle catalogue,
                                                                Boolean sortByName) {
    long count = CountRecords(catalogue);
    if (count == 0) return nullptr;
    Handle h = NewHandleClear(Size(count + 2) * Size(sizeof(NavMenuItemSpec)));
    if (!h) return nullptr;
    auto* items = reinterpret_cast<NavMenuItemSpec*>(*h);
    items[0].menuCreator = 0xFFFFFFFF;
    items[0].menuType = GraphicsImporterComponentType;
    CopyC2PStr("All Readable Images", items[0].menuItemName);
    items[1].menuType = FOUR_CHAR_CODE("DASH");
    CopyC2PStr("-", items[1].menuItemName);
    for (long i = 0; i < count; ++i) {
        // The creator field carries the record's position plus one, so an item still finds its
        // record after sorting. Record 4 gets 5, and 0 stays free for items without a record.
        items[i + 2].menuCreator = OSType(i + 1);
        items[i + 2].menuType = (*catalogue)[i].description.componentSubType;
        CopyPStr((*catalogue)[i].name, items[i + 2].menuItemName);
    }
    if (sortByName && count > 1) {
        for (bool exchanged = true; exchanged;) {
            exchanged = false;
            // Sorting starts at index 2, which keeps the first item and the separator in place.
            for (long i = 2; i + 1 < count + 2; ++i)
                if (ComparePStrings(items[i].menuItemName, items[i + 1].menuItemName) > 0) {
                    NavMenuItemSpec swap = items[i];
                    items[i] = items[i + 1];
                    items[i + 1] = swap;
                    exchanged = true;
                }
        }
    }
    return reinterpret_cast<NavMenuItemSpecArrayHandle>(h);
}

// Applies the chosen format to the browser list. Favourites and recent files ignore the menu and
// appear if some importer opens them.
Boolean NavGetImageFilterProc(AEDesc* item, void* info, void* ud, NavFilterModes mode) {
    const NavFileOrFolderInfo* fileInfo = InfoOf(info);
    int shown = FolderOrInvisible(fileInfo);
    if (shown >= 0) return shown == 1;
    FSSpec spec;
    auto* data = static_cast<NavDialogData*>(ud);
    if (!data || GetFSSpecFromAEDesc(item, &spec) != noErr) return false;
    OSType type = fileInfo->fileAndFolder.fileInfo.finderInfo.fdType;
    if (mode == kNavFilteringFavorites || mode == kNavFilteringRecents)
        return AnyRecordOpens(data, &spec, type);
    if (mode != kNavFilteringBrowserList) return false;
    const NavMenuItemSpec& current = data->currentItem;
    // This is the creator value of the item for all readable images.
    if (current.menuCreator == 0xFFFFFFFF) return AnyRecordOpens(data, &spec, type);
    // The dialog's own all-files item.
    OSType allFilesType = IsMacOSX() ? 0 : 2;
    if (current.menuCreator == 0 && current.menuType == allFilesType) return true;
    // An item without a record, such as the separator, shows no files.
    if (data->selectedRecord < 0 || data->selectedRecord >= data->count) return false;
    return QTUtils_CanImporterOpenFile(&data->records[data->selectedRecord], &spec, type, data->flags);
}

void NavGetImageEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud) {
    if (!cb) return;
    if (message == kNavCBEvent) {
        EventRecord* event = cb->eventData.eventDataParms.event;
        if (event && event->what == kHighLevelEvent) AEProcessAppleEvent(event);
        return;
    }
    auto* data = static_cast<NavDialogData*>(ud);
    if (message != kNavCBPopupMenuSelect || !data || !cb->eventData.eventDataParms.param) return;
    data->currentItem = *static_cast<const NavMenuItemSpec*>(cb->eventData.eventDataParms.param);
    // For 3 records, creator values 1 to 3 select records 0 to 2. The all-images value 0xFFFFFFFF
    // falls outside that range, whether it becomes negative or very large, and gives -1.
    long index = long(data->currentItem.menuCreator);
    data->selectedRecord = index >= 1 && index <= data->count ? index - 1 : -1;
}

// Runs the image open dialog in the same order as the movie dialog, with a format menu added. The
// block may supply its own procedure in place of NavGetFile; it receives the same arguments.
OSErr NavImportImageParamBlockDialog(NavImportParamBlock* block) {
    if (!block || !block->chosenFiles) return paramErr;
    NavEventUPP eventProc = NewNavEventUPP(NavGetImageEventProc);
    NavPreviewUPP previewProc = IsMacOSX() ? nullptr : NewNavPreviewUPP(NavGetImagePreviewProc);
    NavObjectFilterUPP filterProc = NewNavObjectFilterUPP(NavGetImageFilterProc);
    UInt32 flags = block->flags ? block->flags : kNavImportByFileType;
    ImporterInfoHandle catalogue = QTUtils_CopySortedGraphicImporterInfoHandle();
    OSErr error = catalogue ? OSErr(noErr) : kNoImporters;
    if (error == noErr && (flags & kNavImportImportersOnly) && CountRecords(catalogue) == 0) error = paramErr;
    if (error != noErr) {
        DisposeProcs(eventProc, previewProc, filterProc);
        QTUtils_DisposeImporterInfoHandle(catalogue);
        return error;
    }
    NavMenuItemSpecArrayHandle menu =
        BuildMenuArrayFromImporterInfoHandle(catalogue, (flags & kNavImportSortFormats) != 0);
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    options.dialogOptionFlags = (flags & kNavImportSeveralFiles) ? 0xD2 : 0x52;
    SetPString(block->windowTitle, options.windowTitle);
    SetPString(block->message, options.message);
    options.popupExtension = menu;

    HLock(reinterpret_cast<Handle>(catalogue));
    NavDialogData data;
    std::memset(&data, 0, sizeof data);
    data.records = *catalogue;
    data.count = CountRecords(catalogue);
    data.selectedRecord = -1;
    // The first menu item is the starting choice, so the filter has a current format before the
    // user touches the menu.
    if (menu) data.currentItem = **menu;
    data.flags = flags;
    data.reserved = block->reserved;
    NavReplyRecord reply;
    std::memset(&reply, 0, sizeof reply);
    NavGetFileProcPtr getFile = block->getFileProc ? block->getFileProc : NavGetFile;
    error = getFile(nullptr, &reply, &options, eventProc, previewProc, filterProc, nullptr, &data);
    bool valid = error == noErr && reply.validRecord;
    if (valid) error = GatherFiles(reply, block->chosenFiles);
    if (error == noErr && !valid) error = userCanceledErr;
    NavDisposeReply(&reply);
    HUnlock(reinterpret_cast<Handle>(catalogue));
    // The file tests can open instances on the records, so these are closed while the records
    // still exist.
    CloseInstances(catalogue);
    QTUtils_DisposeImporterInfoHandle(catalogue);
    // The dialog options refer to this handle, so it must outlive the dialog.
    if (menu) DisposeHandle(reinterpret_cast<Handle>(menu));
    DisposeProcs(eventProc, previewProc, filterProc);
    return error;
}

OSErr NavGetImageFile(FSSpec* file, const char* windowTitle, const char* message, UInt32 flags) {
    return RunOpenDialog(file, windowTitle, message, flags, NavImportImageParamBlockDialog);
}

// Goes by file type alone, without importers or name extensions, so it needs no dialog data and
// the caller passes null.
Boolean NavGetPictFilterProc(AEDesc*, void* info, void*, NavFilterModes) {
    const NavFileOrFolderInfo* fileInfo = InfoOf(info);
    if (!fileInfo) return false;
    return fileInfo->isFolder || fileInfo->fileAndFolder.fileInfo.finderInfo.fdType == kPICT;
}

OSErr NavGetPictFile(FSSpec* file) {
    if (!file) return paramErr;
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    options.dialogOptionFlags = kNavNoTypePopup | kNavDontAutoTranslate | kNavAllowPreviews;
    NavEventUPP eventProc = NewNavEventUPP(NavBasicEventProc);
    NavObjectFilterUPP filterProc = NewNavObjectFilterUPP(NavGetPictFilterProc);
    NavReplyRecord reply;
    std::memset(&reply, 0, sizeof reply);
    OSErr error = NavGetFile(nullptr, &reply, &options, eventProc, nullptr, filterProc, nullptr, nullptr);
    bool valid = error == noErr && reply.validRecord;
    if (valid) {
        FSSpec chosen;
        error = AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &chosen, sizeof chosen, nullptr);
        if (error == noErr) *file = chosen;
    }
    // The caller's file is written only after a valid reply; a cancel returns userCanceledErr and
    // leaves it as it was.
    if (error == noErr && !valid) error = userCanceledErr;
    NavDisposeReply(&reply);
    DisposeProcs(eventProc, nullptr, filterProc);
    return error;
}
