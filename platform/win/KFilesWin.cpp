// The file-specification layer on Windows: specifications of the host's compatibility library made from
// Windows paths (their short form, so every name fits a specification), native paths back in their
// long form, folder emptying that never enters a link, and the Windows error map.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ASI.h"
#include "MacMemory.h"
#include "TextUtils.h"
#include "framework/CTextBlock.h"
#include "framework/utils/KFiles.h"
#include "platform/win/WinFiles.h"

namespace {

// Converts between file specifications and Windows paths, and builds folder, temporary-file, copy
// and delete operations on that conversion. Most operations turn a specification into a native
// path, edit or test the path, then go back through NativePathToFileSpec. An item that does not
// exist yet still gets a path as long as its folder exists, and fnfErr then marks a free name.
// Deletion compares resolved paths first so that it stays inside the folder it was given. Some
// path functions use static buffers, so calls must not overlap between threads.
const unsigned char kEmptyName[1] = {0};

// Adds nothing when the path already ends in a backslash or when the separator and terminator
// would not fit, so callers check the length themselves where it matters.
void AddBackslash(char* path, size_t capacity) {
    size_t n = std::strlen(path);
    if (n + 1 < capacity && (n == 0 || path[n - 1] != '\\')) {
        path[n] = '\\';
        path[n + 1] = 0;
    }
}

bool IsDirectoryPath(const char* path) {
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The length protocol: *length is the capacity on entry, the full length on exit; no terminator.
void CopyOut(const char* path, char* buffer, long* length) {
    // For the 13 characters of C:\Temp\a.txt and a capacity of 5, five bytes are copied and
    // *length becomes 13. A caller detects truncation by comparing the result with its capacity,
    // and a null buffer just asks for the length.
    long full = long(std::strlen(path));
    long copied = full;
    if (length) {
        if (*length >= 1 && *length < full) copied = *length;
        *length = full;
    }
    if (buffer && copied > 0) std::memcpy(buffer, path, size_t(copied));
}

// The file specification's name in the ANSI code page, zero-terminated.
void AnsiName(const FSSpec* spec, char* name) {
    // A specification holds at most 63 name bytes, so the caller's buffer needs 64 with the
    // terminator.
    long n = spec->name[0] > 63 ? 63 : spec->name[0];
    ASI_MacToAnsiBuf(reinterpret_cast<const char*>(spec->name + 1), name, n);
    name[n] = 0;
}

OSErr CatalogOf(const FSSpec* spec, CInfoPBRec& pb, Str63 name) {
    std::memset(&pb, 0, sizeof pb);
    std::memcpy(name, spec->name, size_t(spec->name[0] > 63 ? 63 : spec->name[0]) + 1);
    // The parameter block keeps a pointer to the caller's name buffer, so that buffer must live as
    // long as the block is in use.
    pb.ioNamePtr = name;
    pb.ioVRefNum = spec->vRefNum;
    pb.ioDirID = spec->parID;
    // With no name, index -1 asks for the directory given by ioDirID itself. This is what makes
    // specifications left by GoInsideFolderSpec work here.
    if (name[0] == 0) pb.ioFDirIndex = -1;
    return PBGetCatInfoSync(&pb);
}

// Copies a Windows path as a specification's path: at most 255 bytes, in the Mac character set.
bool MacPathOf(const char* path, unsigned char* out) {
    size_t n = std::strlen(path);
    // The length has to fit the single leading length byte of a Pascal string.
    if (n > 255) return false;
    out[0] = UInt8(n);
    ASI_AnsiToMacBuf(path, reinterpret_cast<char*>(out + 1), long(n));
    return true;
}

// The path a handle opened on `path` (not following a final link) really names; empty when it cannot be
// opened.
std::string FinalPath(const char* path) {
    // Backup semantics are needed to open a directory at all, and the reparse flag opens a link
    // itself instead of its target.
    HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    char buffer[2050];
    DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    // A result as large as the buffer is the size required, not a path that was written.
    if (n == 0 || n >= sizeof buffer) return std::string();
    std::string final(buffer, n);
    // Index 7 is the backslash after UNC, so \\?\UNC\srv\pub becomes \srv\pub and the added
    // backslash restores \\srv\pub.
    if (final.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\" + final.substr(7);
    if (final.compare(0, 4, "\\\\?\\") == 0) return final.substr(4);
    return final;
}

std::string ChildOf(const std::string& folder, const char* name) {
    return (!folder.empty() && folder.back() == '\\') ? folder + name : folder + "\\" + name;
}

// Whether folder\name is that item itself rather than what a link there points to (wine resolves the
// links of the system beneath it on every call, deletions included).
bool IsItself(const std::string& folderFinal, const char* folder, const char* name) {
    // Both sides are resolved paths, and case is ignored as Windows names do. When the item cannot
    // be opened the answer is false, so the deleting callers leave it alone.
    std::string actual = FinalPath(ChildOf(folder, name).c_str());
    return !actual.empty() && lstrcmpiA(actual.c_str(), ChildOf(folderFinal, name).c_str()) == 0;
}

} // namespace

// ---- paths and specifications

OSErr NativePathToFileSpec(const char* path, long length, FSSpec* spec) {
    ClearSpec(spec);
    if (!path || length < 1) return paramErr;
    Ptr given = NewPtr(length + 1);
    if (!given) return memFullErr;
    // The input is counted, not terminated, so a terminated copy is made for the Windows calls.
    std::memcpy(given, path, size_t(length));
    given[length] = 0;
    unsigned char macPath[256];
    OSErr error = noErr;
    char shortPath[262];
    DWORD n = GetShortPathNameA(given, shortPath, sizeof shortPath);
    // On success n excludes the terminator; a value of at least the buffer size means the path did
    // not fit.
    if (n > 0 && n < sizeof shortPath) {
        if (n > 255) error = paramErr;
        // A bare drive names the drive's current folder to Windows; a specification means its root.
        if (error == noErr && n == 2 && shortPath[1] == ':') std::strcat(shortPath, "\\");
        if (error == noErr && !MacPathOf(shortPath, macPath)) error = paramErr;
    } else {
        error = n >= sizeof shortPath ? OSErr(paramErr) : GetLastOSErr();
        // A missing item has no short form, so the path is used as given. FSMakeFSSpec then
        // decides the result, which lets callers receive fnfErr together with a specification for
        // a new file.
        if (error == fnfErr) error = MacPathOf(given, macPath) ? OSErr(noErr) : OSErr(paramErr);
    }
    DisposePtr(given);
    if (error != noErr) return error;
    return FSMakeFSSpec(0, 0, macPath, spec);
}

OSErr XFileSpecToNativePath(const FSSpec* spec, char* buffer, long* length) {
    // Static, so a later call overwrites it; results leave only through CopyOut.
    static char sPath[2050];
    OSErr error = ASI_HFSpec(spec, sPath, sizeof sPath);
    if (error != noErr) return error;
    if (sPath[0] == 0) return nsvErr;
    char shortForm[2050];
    // The short form is not used. The call serves as an existence test that also sets the Windows
    // error read below.
    if (GetShortPathNameA(sPath, shortForm, sizeof shortForm) != 0) {
        char longForm[2050];
        DWORD n = GetLongPathNameCompat(sPath, longForm, sizeof longForm);
        if (n == 0 || n >= sizeof longForm) return GetLastOSErr();
        std::strcpy(sPath, longForm);
        if (IsDirectoryPath(sPath)) AddBackslash(sPath, sizeof sPath);
        CopyOut(sPath, buffer, length);
        return noErr;
    }
    error = GetLastOSErr();
    // Only a missing item goes on to the folder-plus-name route, which ends in noErr. Success from
    // this function therefore does not prove that the item exists.
    if (error != fnfErr) return error;
    // A missing item: the long form of its folder and its own name.
    FSSpec folder = *spec;
    // Without a name the specification stands for the parent directory, whose path can still be
    // resolved.
    folder.name[0] = 0;
    char folderPath[2050];
    if (ASI_HFSpec(&folder, folderPath, sizeof folderPath) != noErr || !IsFolderPath(folderPath))
        return dirNFErr;
    DWORD n = GetLongPathNameCompat(folderPath, sPath, sizeof sPath);
    if (n == 0 || n >= sizeof sPath) return dirNFErr;
    AddBackslash(sPath, sizeof sPath);
    char name[64];
    AnsiName(spec, name);
    if (std::strlen(sPath) + std::strlen(name) + 1 > sizeof sPath) return bdNamErr;
    std::strcat(sPath, name);
    CopyOut(sPath, buffer, length);
    return noErr;
}

OSErr FileSpecToNativePath(const FSSpec* spec, char* buffer, long* length) {
    return XFileSpecToNativePath(spec, buffer, length);
}

Boolean IsFolderPath(const char* path) {
    if (!path || !path[0]) return false;
    char shortForm[MAX_PATH + 2];
    if (GetShortPathNameA(path, shortForm, sizeof shortForm) == 0) return false;
    return IsDirectoryPath(path);
}

OSErr IsFolder(const FSSpec* spec, unsigned char* isFolder) {
    *isFolder = false;
    CInfoPBRec pb;
    Str63 name;
    // The result was set to false beforehand, so a failed lookup never reads as a folder.
    OSErr error = CatalogOf(spec, pb, name);
    if (error == noErr) *isFolder = (pb.ioFlAttrib & kioFlAttribDirMask) != 0;
    return error;
}

Boolean IsFolderSpec(const FSSpec* spec) {
    unsigned char folder = false;
    return IsFolder(spec, &folder) == noErr && folder;
}

OSErr GoInsideFolderSpec(FSSpec* spec) {
    CInfoPBRec pb;
    Str63 name;
    OSErr error = CatalogOf(spec, pb, name);
    if (error != noErr) return error;
    if (!(pb.ioFlAttrib & kioFlAttribDirMask)) return dirNFErr;
    // For a directory, the catalog call replaces ioDirID with the directory's own ID. Storing it
    // as the parent and clearing the name makes the specification denote the folder's inside; the
    // volume stays the same.
    spec->parID = pb.ioDirID;
    spec->name[0] = 0;
    return noErr;
}

OSErr GoInsideFolder(FSSpec* spec) {
    return GoInsideFolderSpec(spec);
}

OSErr GetParentFolderSpec(const FSSpec* spec, FSSpec* parent) {
    char path[2050];
    long length = sizeof path - 1;
    OSErr error = FileSpecToNativePath(spec, path, &length);
    if (error != noErr && error != fnfErr) return error;
    if (length > long(sizeof path) - 1) length = sizeof path - 1;
    path[length] = 0;
    while (length > 0 && path[length - 1] == '\\')
        path[--length] = 0;
    char* cut = std::strrchr(path, '\\');
    if (cut) cut[1] = 0;
    return NativePathToFileSpec(path, long(std::strlen(path)), parent);
}

OSErr MakeFSSpecInFolder(const FSSpec* folder, const unsigned char* name, FSSpec* spec) {
    ClearSpec(spec);
    if (!name || name[0] == 0) return paramErr;
    char path[2050];
    long length = sizeof path - 1;
    // The capacity passed in is one below the buffer size, which leaves room for the terminator
    // that CopyOut does not write.
    OSErr error = FileSpecToNativePath(folder, path, &length);
    if (error != noErr) return error;
    if (length > long(sizeof path) - 1) length = sizeof path - 1;
    path[length] = 0;
    if (length == 0) return dirNFErr;
    if (!IsFolderPath(path)) return dirNFErr;
    AddBackslash(path, sizeof path);
    size_t used = std::strlen(path);
    if (used + name[0] + 1 > sizeof path) return bdNamErr;
    // The name arrives in the Mac character set while the path is ANSI, so only the name is
    // converted. The conversion keeps the byte count, which is why the terminator can go at used +
    // name[0].
    ASI_MacToAnsiBuf(reinterpret_cast<const char*>(name + 1), path + used, name[0]);
    path[used + name[0]] = 0;
    // Passes on fnfErr when the name is unused in the folder; GetTempFileSpecInFolder depends on
    // that.
    return NativePathToFileSpec(path, long(std::strlen(path)), spec);
}

OSErr GetFileSpecInfo(FSSpec* spec, FInfo* info) {
    return FSpGetFInfo(spec, info);
}

void GetFileSpecName(const FSSpec* spec, unsigned char* name) {
    UInt8 n = spec->name[0] > 63 ? 63 : spec->name[0];
    name[0] = n;
    std::memcpy(name + 1, spec->name + 1, n);
}

void GetFileSpecNameC(const FSSpec* spec, char* name) {
    size_t n = spec->name[0] > 63 ? 63 : spec->name[0];
    // The bytes stay in the Mac character set, unlike AnsiName. The caller provides 64 bytes.
    std::memcpy(name, spec->name + 1, n);
    name[n] = 0;
}

// ---- host texts

namespace {
OSErr PathIntoText(const FSSpec* spec, CTextBlock* text) {
    long length = 0;
    // The first call only measures and the second fills a block of exactly that size. The length
    // is checked against the text block's limit before it is narrowed to short.
    OSErr error = FileSpecToNativePath(spec, nullptr, &length);
    if (error != noErr) return error;
    if (length > CTextBlock::kMaxLength) return bdNamErr;
    Ptr work = NewPtr(length + 1);
    if (!work) return memFullErr;
    long capacity = length;
    FileSpecToNativePath(spec, work, &capacity);
    error = text->SetLength(short(length));
    if (error == noErr && length > 0) ASI_AnsiToMacBuf(work, *text->fHandle, length);
    DisposePtr(work);
    return error;
}
} // namespace

OSErr XFileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text) {
    return PathIntoText(spec, text);
}

OSErr FileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text) {
    return PathIntoText(spec, text);
}

OSErr CTextBlockToFileSpec(CTextBlock* text, FSSpec* spec) {
    if (!text || text->GetLength() < 1 || !text->fHandle) {
        ClearSpec(spec);
        return paramErr;
    }
    long length = text->GetLength();
    // The shorter of the recorded length and the real handle size is used, so the conversion does
    // not read past the block.
    if (GetHandleSize(text->fHandle) < length) length = GetHandleSize(text->fHandle);
    Ptr work = NewPtr(length + 1);
    if (!work) return memFullErr;
    ASI_MacToAnsiBuf(*text->fHandle, work, length);
    work[length] = 0;
    OSErr error = NativePathToFileSpec(work, length, spec);
    DisposePtr(work);
    return error;
}

// ---- temporary files, copies, deletion

OSErr GetTempFolderSpec(FSSpec* spec) {
    char temp[262];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) return noErr;
    char path[MAX_PATH + 2];
    // The temporary path may contain short names, so it is expanded before the specification is
    // made.
    DWORD m = GetLongPathNameCompat(temp, path, sizeof path);
    if (m == 0 || m >= sizeof path) return GetLastOSErr();
    AddBackslash(path, sizeof path);
    return NativePathToFileSpec(path, long(std::strlen(path)), spec);
}

OSErr GetTempFileSpecInFolder(FSSpec* spec, const FSSpec* folder, const char* base, const char* extension) {
    ClearSpec(spec);
    bool hasExtension = extension && extension[0];
    // For base Work and extension txt the names tried are Work.txt, Work.1.txt and so on, with the
    // counter in hexadecimal, so the tenth retry is Work.A.txt. After 100001 taken names the
    // search gives up with paramErr.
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
        if (n > 255) n = 255;
        name[0] = UInt8(n);
        std::memcpy(name + 1, candidate, n);
        FSSpec probe;
        OSErr error = MakeFSSpecInFolder(folder, name, &probe);
        // Here fnfErr is the successful outcome: the name is free and the specification is ready
        // for creating the file. Callers must not treat it as a failure. noErr means the name is
        // taken and the loop continues, while another error ends the search.
        if (error == fnfErr) {
            *spec = probe;
            return fnfErr;
        }
        if (error != noErr) return error;
    }
    return paramErr;
}

OSErr GetTempFileSpec(FSSpec* spec, const char* base, const char* extension) {
    FSSpec folder;
    ClearSpec(&folder);
    OSErr error = GetTempFolderSpec(&folder);
    if (error != noErr) {
        ClearSpec(spec);
        return error;
    }
    // As in the function it calls, a usable new name is reported as fnfErr.
    return GetTempFileSpecInFolder(spec, &folder, base, extension);
}

OSErr CopyFileSpec(const FSSpec* source, const FSSpec* destination, unsigned char replace) {
    char from[512], to[512];
    long n = sizeof from - 1, m = sizeof to - 1;
    OSErr error = FileSpecToNativePath(source, from, &n);
    if (error != noErr) return error;
    // CopyOut reports the full length even when it truncated, so a longer path is refused here
    // instead of copying to or from a shortened one.
    if (n > long(sizeof from) - 1) return bdNamErr;
    from[n] = 0;
    error = FileSpecToNativePath(destination, to, &m);
    if (error != noErr) return error;
    if (m > long(sizeof to) - 1) return bdNamErr;
    to[m] = 0;
    // The last argument of CopyFileA means fail if the file exists, the opposite of replace.
    return CopyFileA(from, to, replace ? FALSE : TRUE) ? OSErr(noErr) : GetLastOSErr();
}

OSErr DeleteDirSpec(const FSSpec* folder) {
    char path[512];
    long n = sizeof path - 1;
    OSErr error = FileSpecToNativePath(folder, path, &n);
    if (error != noErr) return error;
    if (n > long(sizeof path) - 1) return bdNamErr;
    path[n] = 0;
    while (n > 3 && path[n - 1] == '\\')
        path[--n] = 0;
    // A link in place of the folder is not followed: what it points to is not ours to delete.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastOSErr();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return dirNFErr;
    char* leaf = std::strrchr(path, '\\');
    if (leaf && leaf > path) {
        // The parent normally ends before the backslash: C:\Temp\Old gives C:\Temp. For C:\Old the
        // backslash is at index 2 and is kept, because C: alone would mean the drive's current
        // folder.
        std::string parent(path, size_t(leaf - path) + (leaf - path == 2 ? 1 : 0));
        if (!IsItself(FinalPath(parent.c_str()), parent.c_str(), leaf + 1)) return dirNFErr;
    }
    if (!EmptyDirectory(path)) return GetLastOSErr();
    // EmptyDirectory returns true even if it had to leave items behind. Removing a folder that is
    // not empty fails, so leftovers surface as an error here.
    return RemoveDirectoryA(path) ? OSErr(noErr) : GetLastOSErr();
}

OSErr CreateSafeOutputFileSpec(const FSSpec* target, FSSpec* temporary) {
    FSSpec folder;
    OSErr error = GetParentFolderSpec(target, &folder);
    if (error != noErr) {
        ClearSpec(temporary);
        return error;
    }
    char name[64];
    GetFileSpecNameC(target, name);
    // Placing the temporary file beside the target lets the cleanup finish with a rename in the
    // same folder. If a.txt does not exist yet, the temporary name is a.txt itself; otherwise it
    // is a.txt.1 or the next free one. Success is reported as fnfErr.
    return GetTempFileSpecInFolder(temporary, &folder, name, nullptr);
}

OSErr CleanupSafeOutputFileSpec(long error, const FSSpec* target, const FSSpec* temporary) {
    // After a failed write only the temporary file is removed, and the caller's own error is
    // returned whatever the deletion gives.
    if (error != 0) {
        FSpDelete(temporary);
        return OSErr(error);
    }
    // Equal names mean that the target was new and was written directly, so deleting it here would
    // destroy the finished output.
    if (EqualString(target->name, temporary->name, false, true)) return noErr;
    // The old target has to go first, since a rename does not replace an existing file. Its
    // absence is fine, but if it cannot be deleted the temporary file is dropped and the target
    // stays.
    OSErr deleted = FSpDelete(target);
    if (deleted != noErr && deleted != fnfErr) {
        FSpDelete(temporary);
        return deleted;
    }
    return FSpRename(temporary, target->name);
}

// ---- Windows helpers

bool EmptyDirectory(const char* folder) {
    char pattern[272];
    // snprintf returns the length it wanted to write, so a value of at least the buffer size means
    // truncation. A shortened pattern could list a different folder.
    if (std::snprintf(pattern, sizeof pattern, "%s\\*.*", folder) >= int(sizeof pattern)) return false;
    // Resolved once for the whole listing, as the reference against which IsItself checks the
    // children. Without it nothing is deleted.
    std::string base = FinalPath(folder);
    if (base.empty()) return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        // These two entries name the folder itself and its parent; following them would recurse
        // without end or leave the folder. In this loop, continue still advances through
        // FindNextFileA.
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
        char child[280];
        if (std::snprintf(child, sizeof child, "%s\\%s", folder, entry.cFileName) >= int(sizeof child))
            continue;
        // Never through a link: what it points to is not ours to delete.
        if (!IsItself(base, folder, entry.cFileName)) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link or junction named by itself goes as a link.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(child);
            else
                DeleteFileA(child);
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // RemoveDirectoryA needs an empty folder, so the contents go first. If something
            // inside could not be deleted, the subfolder simply stays.
            EmptyDirectory(child);
            RemoveDirectoryA(child);
        } else {
            // DeleteFileA refuses read-only files, so the attribute is cleared first.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(child, FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(child);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return true;
}

void strrep(char* text, char from, char to) {
    if (!text) return;
    for (; *text; ++text)
        if (*text == from) *text = to;
}

// Rebuilds the path one component at a time, replacing each with the name FindFirstFileA reports.
// For C:\PROGRA~1\x.txt the prefix is C:\, the lookup of C:\PROGRA~1 yields a long name such as
// Program Files, and the next lookup builds on that result. Returns 0 on failure, the length
// without terminator when dst was filled, or else the size needed.
unsigned long ShortToLongPathName(const char* src, char* dst, unsigned long size) {
    static char sSource[1040];
    static char sResult[1040];
    if (!src || GetFileAttributesA(src) == INVALID_FILE_ATTRIBUTES) return 0;
    if (std::strlen(src) >= sizeof sSource) return 0;
    std::strcpy(sSource, src);
    strrep(sSource, '/', '\\');
    size_t n = std::strlen(sSource);
    // The prefix that stays as it is.
    size_t prefix = 0;
    bool drive = n >= 2 && sSource[1] == ':';
    if (drive && n >= 3 && sSource[2] == '\\') {
        prefix = 3;
    } else if (n >= 2 && sSource[0] == '\\' && sSource[1] == '\\') {
        // Server and share names are not directory entries and cannot be looked up. For
        // \\srv\pub\a the share's closing backslash is at index 9, so the first 10 characters
        // stay; without that backslash the whole path does.
        const char* server = std::strchr(sSource + 2, '\\');
        const char* share = server ? std::strchr(server + 1, '\\') : nullptr;
        prefix = share ? size_t(share - sSource) + 1 : n;
    } else if (n >= 1 && sSource[0] == '\\') {
        prefix = 1;
    } else {
        prefix = n; // one character, a bare drive, or a relative path
    }
    if (n <= 1 || (drive && n <= 3)) prefix = n;
    std::memcpy(sResult, sSource, prefix);
    sResult[prefix] = 0;
    size_t i = prefix;
    while (i < n) {
        size_t j = i;
        while (j < n && sSource[j] != '\\')
            ++j;
        size_t used = std::strlen(sResult);
        if (used + (j - i) + 2 >= sizeof sResult) return 0;
        std::memcpy(sResult + used, sSource + i, j - i);
        sResult[used + (j - i)] = 0;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(sResult, &found);
        if (h == INVALID_HANDLE_VALUE) {
            // Not found: the rest stays as given.
            std::strcat(sResult, sSource + j);
            break;
        }
        FindClose(h);
        // Cuts off the component just searched for, so that its long name takes its place after
        // the same parent.
        sResult[used] = 0;
        if (used + std::strlen(found.cFileName) + 2 >= sizeof sResult) return 0;
        std::strcat(sResult, found.cFileName);
        if (j < n) std::strcat(sResult, "\\");
        // Skips the separator. After the last component j equals n, so i passes n and the loop
        // ends.
        i = j + 1;
    }
    unsigned long length = std::strlen(sResult);
    // The strict comparison reserves room for the terminator: a path of 20 characters needs a size
    // of 21, which is also the value returned when it does not fit.
    if (size > length && dst) {
        std::memcpy(dst, sResult, length + 1);
        return length;
    }
    return length + 1;
}

unsigned long GetLongPathNameCompat(const char* src, char* dst, unsigned long size) {
    typedef DWORD(WINAPI * LongPathProc)(LPCSTR, LPSTR, DWORD);
    static LongPathProc sLongPath = nullptr;
    static bool sLooked = false;
    if (!sLooked) {
        // Set before the lookup, so a missing function is not searched for again on later calls.
        sLooked = true;
        HMODULE kernel = GetModuleHandleA("kernel32");
        if (kernel)
            sLongPath = reinterpret_cast<LongPathProc>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "GetLongPathNameA")));
    }
    // Both routes share the same result protocol, so callers test for 0 and for a value of at
    // least the buffer size in either case.
    if (sLongPath) return sLongPath(src, dst, size);
    return ShortToLongPathName(src, dst, size);
}

OSErr ASI_FSMakeFSSpec(short vRefNum, long dirID, const unsigned char* name, FSSpec* spec) {
    OSErr error = FSMakeFSSpec(vRefNum, dirID, name, spec);
    if (error != noErr && error != fnfErr) return error;
    char path[512];
    OSErr pathError = ASI_HFSpec(spec, path, sizeof path);
    // The first specification is turned into a full path and made again from it, so the outcome no
    // longer depends on the volume and directory passed in.
    if (pathError != noErr) return pathError;
    unsigned char macPath[256];
    if (!MacPathOf(path, macPath)) return paramErr;
    OSErr again = FSMakeFSSpec(0, 0, macPath, spec);
    // An fnfErr from the first call takes precedence, so the caller still learns that the item is
    // missing.
    return error != noErr ? error : again;
}

OSErr ASI_FSSpecToPath(const FSSpec* spec, char* path) {
    // The caller's buffer must hold 512 bytes, as no size is passed. Existing directories come
    // back with a trailing backslash.
    OSErr error = ASI_HFSpec(spec, path, 512);
    if (error == noErr && IsDirectoryPath(path)) AddBackslash(path, 512);
    return error;
}
