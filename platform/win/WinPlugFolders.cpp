// The plug-in's folders on Windows: beside the plug-in, the maker's folder "Vintra" in the host's
// preferences folder, the logs folder "KLogs", and the temporary folder of the running host, named after
// the host's main window. A host without a window gets a name of its own process instead, so two
// windowless hosts never share (and delete) one folder.
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/KFiles.h"
#include "platform/win/WinEntry.h"
#include "platform/win/WinFiles.h"

namespace {

// The first byte is the Pascal length, 6 for "Vintra"; the hex escape ends there because V is no
// hex digit.
const unsigned char kVintraName[] = "\x06Vintra";

bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// A missing path must be ruled out first: INVALID_FILE_ATTRIBUTES has all its bits set, so the
// directory bit alone would make it pass for a folder.
bool IsDirectory(const char* path) {
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

short FourDPlug::GetPluginParentFolderSpec(FSSpec* spec) {
    ClearSpec(spec);
    return NativePathToFileSpec(gPluginFolderPath, long(std::strlen(gPluginFolderPath)), spec);
}

short FourDPlug::GetVintraFolderPathWin(char* path) {
    // Emptied before the checks, so a failure leaves an empty path; on success it gets no trailing
    // backslash, unlike the logs path.
    path[0] = 0;
    const char* prefs = FourD::fPrefsFolderPath;
    if (!Exists(prefs)) return fnfErr;
    if (!IsDirectory(prefs)) return dirNFErr;
    char combined[MAX_PATH];
    if (!PathCombineA(combined, prefs, "Vintra")) return bdNamErr;
    if (!Exists(combined)) return fnfErr;
    if (!IsDirectory(combined)) return dirNFErr;
    std::strcpy(path, combined);
    return noErr;
}

short FourDPlug::GetLogsFolderPathWin(char* path) {
    if (FourD::Is4DClient()) return noErr;
    char combined[MAX_PATH];
    // A "KLogs" folder beside the structure wins; when it is missing or a plain file, the maker's
    // folder is tried and its error is the one answered.
    if (PathCombineA(combined, FourD::fStructureFolderPath, "KLogs") && IsDirectory(combined)) {
        PathAddBackslashA(combined);
        std::strcpy(path, combined);
        return noErr;
    }
    char maker[MAX_PATH];
    short error = GetVintraFolderPathWin(maker);
    if (error != noErr) return error;
    if (!PathCombineA(combined, maker, "KLogs")) return bdNamErr;
    if (!Exists(combined)) return fnfErr;
    if (!IsDirectory(combined)) return dirNFErr;
    PathAddBackslashA(combined);
    std::strcpy(path, combined);
    return noErr;
}

short FourDPlug::GetVintraFolderSpec(FSSpec* spec, bool create) {
    ClearSpec(spec);
    OSErr error = MakeFSSpecInFolder(&FourD::fPrefsFolderSpec, kVintraName, spec);
    if (error == fnfErr && create) {
        char path[2050];
        long length = sizeof path - 1;
        FileSpecToNativePath(spec, path, &length);
        // The length goes in as the room and comes back as the path's length; held to 2049, it
        // keeps the terminator inside the 2050 bytes.
        if (length > long(sizeof path) - 1) length = sizeof path - 1;
        path[length] = 0;
        if (length == 0) return fnfErr;
        if (!CreateDirectoryA(path, nullptr)) return bdNamErr;
        error = NativePathToFileSpec(path, length, spec);
    }
    if (error != noErr) return error;
    return GoInsideFolder(spec);
}

short FourDPlug::GetTempFolderSpec(FSSpec* spec, bool create) {
    ClearSpec(spec);
    char temp[262];
    DWORD n = GetTempPathA(sizeof temp, temp);
    // GetTempPathA answers 0 on failure and the size it needs when the buffer is too small, so
    // temp holds a path only between the two.
    if (n == 0 || n >= sizeof temp) return noErr;
    char name[64];
    // Window 0xA04F2 gives the ending "_000A04F2", process 4660 gives "_P00001234"; the P keeps
    // the two kinds of name apart.
    if (FourD::fProcessWindow)
        std::snprintf(name, sizeof name, "%s_%08X", fPlugInfo->fProductName,
                      unsigned(reinterpret_cast<uintptr_t>(FourD::fProcessWindow) & 0xFFFFFFFFu));
    else
        std::snprintf(name, sizeof name, "%s_P%08X", fPlugInfo->fProductName,
                      unsigned(GetCurrentProcessId()));
    DWORD longLength = GetLongPathNameCompat(temp, nullptr, 0);
    if (longLength == 0) {
        OSErr error = GetLastOSErr();
        return error != noErr ? error : OSErr(fnfErr);
    }
    // Room for the long path, a backslash it may lack, the name and the terminator.
    long size = long(longLength) + 1 + long(std::strlen(name)) + 1;
    Ptr path = NewPtrClear(size);
    if (!path) return memFullErr;
    GetLongPathNameCompat(temp, path, longLength);
    size_t used = std::strlen(path);
    if (used == 0 || path[used - 1] != '\\') path[used++] = '\\';
    std::strcpy(path + used, name);
    OSErr error = NativePathToFileSpec(path, long(std::strlen(path)), spec);
    // Only a missing folder is created. The Windows error is read before DisposePtr, which could
    // replace it.
    if (error == fnfErr && create) error = CreateDirectoryA(path, nullptr) ? OSErr(noErr) : GetLastOSErr();
    DisposePtr(path);
    return error;
}
