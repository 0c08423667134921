// The file-specification layer on the Mac: the File Manager, Core Foundation URLs and MoreFiles.
#include <cstdio>
#include <cstring>
#include <string>

#include "CoreFoundation.h"
#include "MacMemory.h"
#include "TextUtils.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/KFiles.h"

namespace {
// Wraps File Manager specifications for the rest of the program: tests and enters folders, picks
// unused file names, converts between specifications and HFS paths, and replaces files by way of a
// temporary one. An empty name in a specification stands for the folder whose ID is in parID, and
// several functions depend on that form. A result of fnfErr often means a usable specification for
// an item that doesn't exist yet, so callers must tell it apart from real failures. CatalogOf does
// the lookup behind the folder tests, using a copy of the name because the call can write through
// ioNamePtr.
OSErr CatalogOf(const FSSpec* spec, CInfoPBRec& pb, Str63 name) {
    std::memset(&pb, 0, sizeof pb);
    std::memcpy(name, spec->name, size_t(spec->name[0]) + 1);
    pb.ioNamePtr = name;
    pb.ioVRefNum = spec->vRefNum;
    pb.ioDirID = spec->parID;
    // With no name to look up, index -1 asks for the directory given by ioDirID itself.
    if (name[0] == 0) pb.ioFDirIndex = -1;
    return PBGetCatInfoSync(&pb);
}
} // namespace

OSErr IsFolder(const FSSpec* spec, unsigned char* isFolder) {
    *isFolder = false;
    CInfoPBRec pb;
    Str63 name;
    OSErr error = CatalogOf(spec, pb, name);
    if (error == noErr) *isFolder = (pb.ioFlAttrib & kioFlAttribDirMask) != 0;
    return error;
}

Boolean IsFolderSpec(const FSSpec* spec) {
    unsigned char folder = false;
    return IsFolder(spec, &folder) == noErr && folder;
}

// Turns "folder X in parent P" into "inside X": parID becomes the folder's own ID and the name is
// emptied. The specification is untouched on failure, and a plain file gives dirNFErr.
OSErr GoInsideFolder(FSSpec* spec) {
    CInfoPBRec pb;
    Str63 name;
    OSErr error = CatalogOf(spec, pb, name);
    if (error != noErr) return error;
    if (!(pb.ioFlAttrib & kioFlAttribDirMask)) return dirNFErr;
    spec->parID = pb.ioDirID;
    spec->name[0] = 0;
    return noErr;
}

OSErr GoInsideFolderSpec(FSSpec* spec) {
    return GoInsideFolder(spec);
}

// Returns what FSMakeFSSpec says, so fnfErr comes with a filled specification when the name is
// still free in the folder, and noErr means the item already exists.
OSErr MakeFSSpecInFolder(const FSSpec* folder, const unsigned char* name, FSSpec* spec) {
    ClearSpec(spec);
    if (!name || name[0] == 0) return paramErr;
    FSSpec inside = *folder;
    unsigned char isFolder = false;
    OSErr error = IsFolder(&inside, &isFolder);
    if (error != noErr) return error;
    if (!isFolder) return dirNFErr;
    // An empty name means the specification is already inside the folder, so there is nothing to
    // enter.
    if (inside.name[0] != 0) {
        error = GoInsideFolder(&inside);
        if (error != noErr) return error;
    }
    return FSMakeFSSpec(inside.vRefNum, inside.parID, name, spec);
}

// Success is fnfErr here: it says the returned name isn't taken. Nothing is created, so the name
// is free just at the moment of the test. noErr is never returned, and paramErr follows when every
// candidate exists.
OSErr GetTempFileSpecInFolder(FSSpec* spec, const FSSpec* folder, const char* base, const char* extension) {
    ClearSpec(spec);
    FSSpec inside;
    OSErr error = FSMakeFSSpec(folder->vRefNum, folder->parID, folder->name, &inside);
    if (error != noErr) return error;
    if (inside.name[0] != 0) {
        error = GoInsideFolder(&inside);
        if (error != noErr) return error;
    }
    bool hasExtension = extension && extension[0];
    // The plain name is tried first, then a hexadecimal counter goes in before the extension. With
    // base "clip" and extension "mov" the order is clip.mov, clip.1.mov and so on, with clip.A.mov
    // for 10 and clip.10.mov for 16.
    for (long i = 0; i <= 100000; ++i) {
        char candidate[300];
        if (i == 0) {
            if (hasExtension)
                std::snprintf(candidate, sizeof candidate, "%s.%s", base, extension);
            else
                std::snprintf(candidate, sizeof candidate, "%s", base);
        } else if (hasExtension) {
            std::snprintf(candidate, sizeof candidate, "%s.%lX.%s", base, static_cast<unsigned long>(i),
                          extension);
        } else {
            std::snprintf(candidate, sizeof candidate, "%s.%lX", base, static_cast<unsigned long>(i));
        }
        unsigned char name[256];
        size_t n = std::strlen(candidate);
        // A Pascal string keeps its length in one byte, so 255 characters is the limit.
        if (n > 255) n = 255;
        name[0] = UInt8(n);
        std::memcpy(name + 1, candidate, n);
        FSSpec probe;
        error = MakeFSSpecInFolder(&inside, name, &probe);
        if (error == fnfErr) {
            *spec = probe;
            return fnfErr;
        }
        // noErr means the candidate exists, so the loop goes on; other errors would hit the next
        // names too and end the search.
        if (error != noErr) return error;
    }
    return paramErr;
}

OSErr DeleteDirSpec(const FSSpec* folder) {
    return DeleteDirectory(folder->vRefNum, folder->parID, folder->name);
}

// Goes from specification to POSIX path to HFS path. A missing item still yields a path, with
// fnfErr as the result. The bytes copied to the buffer have no terminator, so the caller works
// with *length.
OSErr XFileSpecToNativePath(const FSSpec* spec, char* buffer, long* length) {
    static char sPath[1026];
    FSSpec item;
    OSErr result = FSMakeFSSpec(spec->vRefNum, spec->parID, spec->name, &item);
    std::string leaf;
    bool folder = false;
    FSSpec target = item;
    // An FSRef can be made just for something that exists, so for a missing item the parent folder
    // is converted and the leaf name is added to its path afterwards.
    if (result == fnfErr) {
        leaf.assign(reinterpret_cast<const char*>(item.name + 1), item.name[0]);
        static const unsigned char kEmpty[1] = {0};
        OSErr error = FSMakeFSSpec(item.vRefNum, item.parID, kEmpty, &target);
        if (error != noErr) return error;
        folder = true;
    } else if (result != noErr) {
        return result;
    } else {
        folder = IsFolderSpec(&item);
    }
    FSRef ref;
    OSErr error = FSpMakeFSRef(&target, &ref);
    if (error != noErr) return error == fnfErr ? result : error;
    UInt8 posix[1026];
    error = OSErr(FSRefMakePath(&ref, posix, sizeof posix));
    if (error != noErr) return error == fnfErr ? result : error;
    std::string path(reinterpret_cast<const char*>(posix));
    if (!leaf.empty()) {
        if (path.empty() || path.back() != '/') path += '/';
        // The leaf is held in the system encoding; the path is read as UTF-8.
        CFStringRef name =
            CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(leaf.data()),
                                    CFIndex(leaf.size()), CFStringGetSystemEncoding(), false);
        char utf8[128] = {0};
        if (name) {
            CFStringGetCString(name, utf8, sizeof utf8, kCFStringEncodingUTF8);
            CFRelease(name);
        }
        path += utf8;
        // The path now ends in the missing leaf and no longer in its parent folder, so it must not
        // get a folder's closing colon.
        folder = false;
    }
    sPath[0] = 0;
    CFStringRef posixText =
        CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!posixText) return memFullErr;
    CFURLRef url =
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, posixText, kCFURLPOSIXPathStyle, folder);
    CFRelease(posixText);
    if (!url) return memFullErr;
    CFStringRef hfs = CFURLCopyFileSystemPath(url, kCFURLHFSPathStyle);
    CFRelease(url);
    if (!hfs) return memFullErr;
    // One byte is held back for the colon that may be added below: at most 1024 characters, the
    // colon and the terminator fill the 1026 bytes exactly.
    bool converted = CFStringGetCString(hfs, sPath, sizeof sPath - 1, CFStringGetSystemEncoding());
    CFRelease(hfs);
    if (!converted) return memFullErr;
    size_t n = std::strlen(sPath);
    if (folder && (n == 0 || sPath[n - 1] != ':')) {
        sPath[n++] = ':';
        sPath[n] = 0;
    }
    long full = long(n);
    long copied = full;
    if (length) {
        // On entry *length is the buffer's capacity, and a value below 1 means no limit. On return
        // it is the full length, even if less was copied: a capacity of 10 for a 40-byte path
        // copies 10 bytes and reports 40.
        if (*length >= 1 && *length < full) copied = *length;
        *length = full;
    }
    if (buffer) std::memcpy(buffer, sPath, size_t(copied));
    return result;
}

Boolean IsFolderPath(const char* path) {
    if (!path) return false;
    FSSpec spec;
    return NativePathToFileSpec(path, long(std::strlen(path)), &spec) == noErr && IsFolderSpec(&spec);
}

// The first call brings the specification into its normal form, so one with an empty name gets its
// real name and parent. The second, with an empty name, describes that parent folder. A missing
// item is fine as long as its parent exists.
OSErr GetParentFolderSpec(const FSSpec* spec, FSSpec* parent) {
    FSSpec item;
    OSErr error = FSMakeFSSpec(spec->vRefNum, spec->parID, spec->name, &item);
    if (error != noErr && error != fnfErr) return error;
    static const unsigned char kEmpty[1] = {0};
    return FSMakeFSSpec(item.vRefNum, item.parID, kEmpty, parent);
}

OSErr GetFileSpecInfo(FSSpec* spec, FInfo* info) {
    return FSpGetFInfo(spec, info);
}

void GetFileSpecName(const FSSpec* spec, unsigned char* name) {
    UInt8 n = spec->name[0] > 63 ? 63 : spec->name[0];
    name[0] = n;
    std::memcpy(name + 1, spec->name + 1, n);
}

// The buffer needs 64 bytes: up to 63 characters and the terminator.
void GetFileSpecNameC(const FSSpec* spec, char* name) {
    size_t n = spec->name[0] > 63 ? 63 : spec->name[0];
    std::memcpy(name, spec->name + 1, n);
    name[n] = 0;
}

OSErr FileSpecToNativePath(const FSSpec* spec, char* buffer, long* length) {
    short full = 0;
    Handle path = nullptr;
    OSErr result = FSpGetFullPath(spec, &full, &path);
    // A missing item still has a full path, so fnfErr goes on to the copy and is passed to the
    // caller at the end.
    if (result != noErr && result != fnfErr) {
        if (path) DisposeHandle(path);
        return result;
    }
    long copied = full;
    if (length) {
        if (*length >= 1 && *length < full) copied = *length;
        *length = full;
    }
    if (buffer && path && copied > 0) std::memcpy(buffer, *path, size_t(copied));
    if (path) DisposeHandle(path);
    return result;
}

namespace {
// A native path into a host text: its length first, then the text sized and filled.
OSErr PathIntoText(OSErr (*convert)(const FSSpec*, char*, long*), const FSSpec* spec, CTextBlock* text,
                   bool missingIsError) {
    // The first call has no buffer and just measures. The second fills the text once it has been
    // sized.
    long length = 0;
    OSErr result = convert(spec, nullptr, &length);
    if (result != noErr && (missingIsError || result != fnfErr)) return result;
    if (length > CTextBlock::kMaxLength) return bdNamErr;
    if (OSErr error = text->SetLength(short(length))) return error;
    // Returning here also keeps a capacity of 0 from reaching the converter, which would take it
    // as no limit.
    if (length == 0) return noErr;
    long capacity = length;
    convert(spec, *text->fHandle, &capacity);
    return noErr;
}
} // namespace

// Accepts an item that doesn't exist yet and returns noErr for it, whereas FileSpecToCTextBlock
// reports fnfErr and leaves the text alone.
OSErr XFileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text) {
    return PathIntoText(XFileSpecToNativePath, spec, text, false);
}

OSErr FileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text) {
    return PathIntoText(FileSpecToNativePath, spec, text, true);
}

OSErr NativePathToFileSpec(const char* path, long length, FSSpec* spec) {
    ClearSpec(spec);
    // The length is passed on as a short, so anything above 32767 would change its value in the
    // cast.
    if (length < 0 || length > 32767) return bdNamErr;
    return P_FSpLocationFromFullPath(short(length), path, spec);
}

OSErr CTextBlockToFileSpec(CTextBlock* text, FSSpec* spec) {
    if (!text || text->GetLength() < 1 || !text->fHandle) {
        ClearSpec(spec);
        return paramErr;
    }
    long length = text->GetLength();
    // The shorter of the recorded length and the handle's real size is used, so the path is never
    // read past the end of the block.
    if (GetHandleSize(text->fHandle) < length) length = GetHandleSize(text->fHandle);
    return NativePathToFileSpec(*text->fHandle, length, spec);
}

OSErr GetTempFolderSpec(FSSpec* spec) {
    ClearSpec(spec);
    short vRefNum = 0;
    long dirID = 0;
    OSErr error = FindFolder(kOnSystemDisk, kChewableItemsFolderType, kCreateFolder, &vRefNum, &dirID);
    // The temporary items folder is the second choice, tried when the chewable items folder can't
    // be found or created.
    if (error != noErr)
        error = FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &vRefNum, &dirID);
    if (error != noErr) return error;
    static const unsigned char kEmpty[1] = {0};
    return FSMakeFSSpec(vRefNum, dirID, kEmpty, spec);
}

OSErr GetTempFileSpec(FSSpec* spec, const char* base, const char* extension) {
    FSSpec folder;
    OSErr error = GetTempFolderSpec(&folder);
    if (error != noErr) {
        ClearSpec(spec);
        return error;
    }
    return GetTempFileSpecInFolder(spec, &folder, base, extension);
}

OSErr CopyFileSpec(const FSSpec* source, const FSSpec* destination, unsigned char replace) {
    if (replace) {
        OSErr error = FSpDelete(destination);
        // With nothing to replace, FSpDelete returns fnfErr, which is as good as a successful
        // delete.
        if (error != noErr && error != fnfErr) return error;
    }
    FSSpec folder;
    OSErr error = GetParentFolderSpec(destination, &folder);
    if (error != noErr) return error;
    return FSpFileCopy(source, &folder, destination->name, nullptr, 0, false);
}

// Pairs with CleanupSafeOutputFileSpec: write to the temporary file, then let the cleanup put it
// in place. It lies in the target's folder, so a rename is enough. If "Movie" doesn't exist, the
// temporary name is "Movie" itself; if it does, "Movie.1" is tried next. As with
// GetTempFileSpecInFolder, fnfErr means success.
OSErr CreateSafeOutputFileSpec(const FSSpec* target, FSSpec* temporary) {
    FSSpec folder;
    OSErr error = GetParentFolderSpec(target, &folder);
    if (error != noErr) {
        ClearSpec(temporary);
        return error;
    }
    char name[64];
    GetFileSpecNameC(target, name);
    return GetTempFileSpecInFolder(temporary, &folder, name, nullptr);
}

OSErr CleanupSafeOutputFileSpec(long error, const FSSpec* target, const FSSpec* temporary) {
    if (error != 0) {
        FSpDelete(temporary);
        return OSErr(error);
    }
    // Equal names mean the target didn't exist and was written directly. Going on would delete the
    // new output.
    if (EqualString(target->name, temporary->name, false, true)) return noErr;
    // The old target has to go first, because a rename fails when the new name is taken.
    OSErr deleted = FSpDelete(target);
    if (deleted != noErr && deleted != fnfErr) {
        FSpDelete(temporary);
        return deleted;
    }
    return FSpRename(temporary, target->name);
}
