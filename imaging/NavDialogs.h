// The Mac build's file dialogs through Navigation Services: an open dialog for movies that lists only
// what a movie importer can open, open dialogs for images and pictures, and a save dialog for any
// file type and creator. The Windows builds have no Navigation Services.
#pragma once

#include "MovieController.h"

#include "Movies.h"
#include "Navigation.h"
#include "imaging/QTCatalogues.h"

// A replacement for NavGetFile, with its arguments (image dialog).
typedef OSErr (*NavGetFileProcPtr)(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* options,
                                   NavEventUPP eventProc, NavPreviewUPP previewProc,
                                   NavObjectFilterUPP filterProc, NavTypeListHandle typeList,
                                   void* callBackUD);

// Flags of the open dialogs.
enum : UInt32 {
    kNavImportByFileType = 1,
    kNavImportByExtension = 2,
    kNavImportValidate = 4,
    kNavImportSortFormats = 8,
    kNavImportImportersOnly = 16,
    kNavImportSeveralFiles = 32,
};

#pragma pack(push, 2)
struct NavImportParamBlock {
    Handle chosenFiles; // out: consecutive FSSpec records
    const char* windowTitle;
    const char* message;
    UInt32 flags;
    const OSType* restrictTypes;
    long restrictCount;
    const FSSpec* defaultLocation; // a folder to start in, or a file to start next to and select
    long reserved;
    NavGetFileProcPtr getFileProc;
};
struct NavPutFileParamBlock {
    long reserved;
    ConstStr255Param windowTitle;
    ConstStr255Param defaultFileName;
    FSSpec* file; // out
    OSType fileType;
    OSType creator;
};
// What the open dialogs' procedures are handed.
struct NavDialogData {
    ImporterInfo* records;
    long count;
    NavMenuItemSpec currentItem;
    long selectedRecord; // 0-based, -1 for none
    UInt32 flags;
    const FSSpec* defaultLocation;
    long reserved;
};
#pragma pack(pop)

// The preview of the movie open dialog before Mac OS X.
extern Movie gPreviewMovie;
extern long gLastFileID;
// Images whose first frame needs more bytes than this are not previewed.
extern long gNavUtilsMaxPreviewPixmapSize;

OSErr NavGetMovieFile(FSSpec* file, const char* windowTitle, const char* message, UInt32 flags);
OSErr NavGetMovieParamBlockDialog(NavImportParamBlock* block);
OSErr NavPutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName);
OSErr NavPutFileParamBlockDialog(NavPutFileParamBlock* block);
OSErr NavGetImageFile(FSSpec* file, const char* windowTitle, const char* message, UInt32 flags);
OSErr NavImportImageParamBlockDialog(NavImportParamBlock* block);
OSErr NavGetPictFile(FSSpec* file);
OSErr GetFSSpecFromAEDesc(const AEDesc* desc, FSSpec* spec);

// Keeps the records whose subtype or extra file types are in the list.
OSErr RestrictImporters(ImporterInfoHandle catalogue, const OSType* types, long count);
// The image dialog's format menu: all readable images, a separator, one item per record.
NavMenuItemSpecArrayHandle BuildMenuArrayFromImporterInfoHandle(ImporterInfoHandle catalogue,
                                                                Boolean sortByName);

void NavGetMovieEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud);
Boolean NavGetMovieFilterProc(AEDesc* item, void* info, void* ud, NavFilterModes mode);
void NavGetImageEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud);
Boolean NavGetImageFilterProc(AEDesc* item, void* info, void* ud, NavFilterModes mode);
Boolean NavGetPictFilterProc(AEDesc* item, void* info, void* ud, NavFilterModes mode);
void NavBasicEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud);
// The previews before Mac OS X, which shows its own.
extern MovieController gPreviewMC;
Boolean NavGetMoviePreviewProc(NavCBRecPtr cb, void* ud);
Boolean NavGetImagePreviewProc(NavCBRecPtr cb, void* ud);
OSErr MakePreviewController(NavCBRecPtr cb);
// The bytes the first frame of an importer's image takes uncompressed, rows padded to 16 bytes.
OSErr EstimateFirstFrameBytes(GraphicsImportComponent importer, long* bytes);
OSErr NavSetLocation(NavDialogRef dialog, const FSSpec* location);
OSErr NavImportSetSelection(NavDialogRef dialog, const FSSpec* selection);
