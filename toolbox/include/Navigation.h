// Navigation Services of our platform layer: modal open and save dialogs answered by the test's
// script. An open dialog shows one folder and asks the filter procedure about each of its items.
#pragma once

#include "AppleEvents.h"
#include "Files.h"

// Declares the dialog options, reply, callback and item records of Navigation Services, together
// with the constants and procedure types that go with them. A caller fills a NavDialogOptions and
// reads the outcome from a NavReplyRecord. While the dialog is up, an event procedure receives a
// message and a NavCBRec, and a filter procedure decides item by item what is listed. The records
// are packed to two bytes, so field order and reserved tails fix their layout.
struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;

typedef UInt32 NavDialogOptionFlags;
enum : NavDialogOptionFlags {
    kNavNoTypePopup = 0x00000001,
    kNavDontAutoTranslate = 0x00000002,
    kNavDontAddTranslateItems = 0x00000004,
    kNavAllFilesInPopup = 0x00000010,
    kNavAllowStationery = 0x00000020,
    kNavAllowPreviews = 0x00000040,
    kNavAllowMultipleFiles = 0x00000080,
    kNavAllowInvisibleFiles = 0x00000100,
    // The sum of four flags above: 0x80 multiple files, 0x40 previews, 0x20 stationery and 0x04 no
    // translate items. To drop one, mask it out: without multiple files the value is 0x64.
    kNavDefaultNavDlogOptions = 0x000000E4,
};

typedef SInt32 NavEventCallbackMessage;
enum : NavEventCallbackMessage {
    kNavCBEvent = 0,
    kNavCBCustomize = 1,
    kNavCBStart = 2,
    kNavCBTerminate = 3,
    kNavCBAdjustRect = 4,
    kNavCBNewLocation = 5,
    kNavCBShowDesktop = 6,
    kNavCBSelectEntry = 7,
    kNavCBPopupMenuSelect = 8,
    kNavCBAccept = 9,
    kNavCBCancel = 10,
    kNavCBAdjustPreview = 11,
};

typedef SInt16 NavFilterModes;
enum : NavFilterModes {
    kNavFilteringBrowserList = 0,
    kNavFilteringFavorites = 1,
    kNavFilteringRecents = 2,
    kNavFilteringShortCutVolumes = 3,
    kNavFilteringLocationPopup = 4,
};

typedef SInt32 NavCustomControlMessage;
enum : NavCustomControlMessage {
    kNavCtlGetLocation = 7,
    kNavCtlSetLocation = 8,
    kNavCtlGetSelection = 9,
    kNavCtlSetSelection = 10,
    kNavCtlIsPreviewShowing = 17,
    kNavCtlAddControlList = 19,     // parms: a DITL handle, laid out in the custom area
    // The answer is a count, so item k of the added list is dialog item count + k: with 12 items
    // before it, the first added control is item 13.
    kNavCtlGetFirstControlID = 20,  // parms: DialogItemIndex*, the items before the first added one
    kNavCtlGetEditFileName = 23,    // parms: StringPtr
    kNavCtlSetEditFileName = 24,    // parms: ConstStringPtr
    kNavCtlSelectEditFileName = 25, // parms: ControlEditTextSelectionRec*
};

typedef UInt32 NavUserAction;
enum : NavUserAction {
    kNavUserActionNone = 0,
    kNavUserActionCancel = 1,
    kNavUserActionOpen = 2,
    kNavUserActionSaveAs = 3
};

constexpr OSErr kNavMissingKindStringErr = -5699;

struct __NavDialog;
typedef __NavDialog* NavDialogRef;
// The same type as NavDialogRef, so the context in a callback record can be passed wherever a
// dialog reference is expected.
typedef NavDialogRef NavContext;
typedef Handle NavTypeListHandle;

#pragma pack(push, 2)
struct NavMenuItemSpec {
    UInt16 version;
    OSType menuCreator;
    OSType menuType;
    Str255 menuItemName;
    UInt8 reserved[246];
};
typedef NavMenuItemSpec** NavMenuItemSpecArrayHandle;

struct NavDialogOptions {
    UInt16 version;
    NavDialogOptionFlags dialogOptionFlags;
    Point location;
    Str255 clientName;
    Str255 windowTitle;
    Str255 actionButtonLabel;
    Str255 cancelButtonLabel;
    Str255 savedFileName;
    Str255 message;
    UInt32 preferenceKey;
    NavMenuItemSpecArrayHandle popupExtension;
    // With 4-byte pointers the fields before this take 1554 bytes, which makes the record 2048.
    // The space for a new field has to come out of this tail or the size changes.
    UInt8 reserved[494];
};

// Check validRecord before using selection; a cancelled dialog leaves it false.
struct NavReplyRecord {
    UInt16 version;
    Boolean validRecord;
    Boolean replacing;
    Boolean isStationery;
    Boolean translationNeeded;
    AEDescList selection;
    ScriptCode keyScript;
    Handle fileTranslation;
    UInt32 reserved1;
    void* saveFileName;
    Boolean saveFileExtensionHidden;
    UInt8 reserved2;
    UInt8 reserved[225];
};

struct NavEventData {
    // Nothing in the record says which member is live; the callback message does. Read event for
    // kNavCBEvent and param for the other messages that carry data.
    union {
        EventRecord* event;
        void* param;
    } eventDataParms;
    SInt16 itemHit;
};

struct NavCBRec {
    UInt16 version;
    NavDialogRef context;
    WindowRef window;
    Rect customRect;
    Rect previewRect;
    NavEventData eventData;
    NavUserAction userAction;
    UInt8 reserved[218];
};
typedef NavCBRec* NavCBRecPtr;

struct NavFileOrFolderInfo {
    UInt16 version;
    Boolean isFolder;
    Boolean visible;
    UInt32 creationDate;
    UInt32 modificationDate;
    // isFolder selects the member to read. The larger one, fileInfo, takes 44 bytes, which with
    // the 12 before it gives the 56 asserted below.
    union {
        struct {
            Boolean locked;
            Boolean resourceOpen;
            Boolean dataOpen;
            Boolean reserved1;
            UInt32 dataSize;
            UInt32 resourceSize;
            FInfo finderInfo;
            UInt8 finderXInfo[16];
        } fileInfo;
        struct {
            UInt8 finderDInfo[16];
            UInt8 finderDXInfo[16];
            UInt16 numberOfFiles;
        } folderInfo;
    } fileAndFolder;
};
#pragma pack(pop)

// Neither asserted record holds a pointer, so these sizes are the same in 32-bit and 64-bit
// builds.
static_assert(sizeof(NavMenuItemSpec) == 512, "NavMenuItemSpec");
static_assert(sizeof(NavFileOrFolderInfo) == 56, "NavFileOrFolderInfo");

typedef void (*NavEventProcPtr)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms,
                                void* callBackUD);
typedef Boolean (*NavPreviewProcPtr)(NavCBRecPtr callBackParms, void* callBackUD);
typedef Boolean (*NavObjectFilterProcPtr)(AEDesc* theItem, void* info, void* callBackUD,
                                          NavFilterModes filterMode);
// The UPP types are the plain function pointers themselves, so a procedure's address can be passed
// without conversion.
typedef NavEventProcPtr NavEventUPP;
typedef NavPreviewProcPtr NavPreviewUPP;
typedef NavObjectFilterProcPtr NavObjectFilterUPP;

// Expands each list entry into a declaration; it has to follow the types above, which the entries
// use.
#define TB_FUNCTION TB_DECLARE
#include "lists/Navigation.inc"
#undef TB_FUNCTION
