// File Manager of our platform layer: FSSpecs over POSIX paths (a volume table and a directory-id
// table), HFS-style full paths, Finder type and creator, the Folder Manager, FSRefs, and the MoreFiles
// calls (recursive deletion that never follows links, full paths, file copy).
#pragma once

#include "ToolboxBinding.h"

// File Manager codes beyond MacErrors.h.
constexpr int16_t notAFileErr = -1302; // a data-fork or Finder-info call on a folder
constexpr int16_t errFSBadFSRef = -1401;

enum { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
enum { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };
enum { smSystemScript = -1 };
enum { fsRtParID = 1, fsRtDirID = 2 };
enum { kioFlAttribDirMask = 0x10 };

enum : short { kOnSystemDisk = -32768 };
enum : Boolean { kDontCreateFolder = 0, kCreateFolder = 1 };
enum : OSType {
    kChewableItemsFolderType = 0x666C6E74, // 'flnt'
    kTemporaryFolderType = 0x74656D70,     // 'temp'
    kPreferencesFolderType = 0x70726566,   // 'pref'
    kFrameworksFolderType = 0x6672616D,    // 'fram'
    kDesktopFolderType = 0x6465736B,       // 'desk'
};

enum { kFSCatInfoNone = 0 };

// A specification's name. QuickTime for Windows' specifications hold names of up to 255 characters, and
// the 32-bit Windows build has QuickTime's layout (the host's is its first 70 bytes; the host's File
// Manager still makes names of at most 31 characters).
#if defined(_WIN32) && !defined(_WIN64)
typedef Str255 StrFileName;
#else
typedef Str63 StrFileName;
#endif

#pragma pack(push, 2)
struct FSSpec {
    SInt16 vRefNum;
    SInt32 parID;
    StrFileName name;
};
struct FInfo {
    OSType fdType;
    OSType fdCreator;
    UInt16 fdFlags;
    Point fdLocation;
    SInt16 fdFldr;
};
struct FSRef {
    UInt8 hidden[80];
};
// The name FSGetCatalogInfo answers through its outName argument.
struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};
// Catalogue information by name (ioFDirIndex 0), by index, or of a directory by id (ioFDirIndex -1).
struct CInfoPBRec {
    OSErr ioResult;
    StringPtr ioNamePtr;
    SInt16 ioVRefNum;
    SInt16 ioFDirIndex;
    SInt8 ioFlAttrib;
    SInt32 ioDirID; // in: the folder to look in; out: the item's own id (folders) or file number
    SInt32 ioParID; // out: the id of the folder that holds the item
    FInfo ioFlFndrInfo;
    SInt32 ioFlLgLen;
    SInt32 ioDrNmFls; // folders: number of items
};
#pragma pack(pop)

typedef FSSpec* FSSpecPtr;
static_assert(sizeof(FSSpec) == 6 + sizeof(StrFileName), "FSSpec is 70 bytes (262 with 255-character names)");
static_assert(sizeof(FInfo) == 16, "FInfo is 16 bytes");
static_assert(sizeof(FSRef) == 80, "FSRef is 80 bytes");
static_assert(sizeof(HFSUniStr255) == 512, "HFSUniStr255 is 512 bytes");

#define TB_FUNCTION TB_DECLARE
#include "lists/Files.inc"
#undef TB_FUNCTION
