// The plug-in's folder operations that read the same on every platform: the logs folder, found among
// the plug-in's folders, and the temporary files in the process's temporary folder.
#include <cstring>

#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/KFiles.h"

namespace {

// Finds an existing logs folder by trying a few parent folders in a fixed order, and turns folder
// and file specs into native paths. The methods that answer a path first get a spec from their
// counterparts and hand it to NativePathOf, which cuts the result to the caller's buffer. A spec
// reported with fnfErr can still name an item that does not exist yet, so the temporary-path
// methods go on with it.
const unsigned char kLogsName[] = "\x05KLogs";

// Writes a native path, zero-terminated, with at most size - 1 characters.
short NativePathOf(const FSSpec* spec, char* path, long size) {
    if (size < 1) return paramErr;
    char buffer[2050];
    long length = sizeof buffer - 1;
    OSErr error = XFileSpecToNativePath(spec, buffer, &length);
    // With fnfErr the path is still copied out, and the caller gets the error along with it.
    if (error != noErr && error != fnfErr) return error;
    if (length > long(sizeof buffer) - 1) length = sizeof buffer - 1;
    // One byte is kept for the zero: with size 10, a path of 40 characters is cut to 9 and path[9]
    // gets the zero.
    if (length > size - 1) length = size - 1;
    std::memcpy(path, buffer, size_t(length));
    path[length] = 0;
    return error;
}

// The first existing folder named "KLogs" inside the given folder.
short LogsIn(const FSSpec* folder, FSSpec* spec) {
    OSErr error = MakeFSSpecInFolder(folder, kLogsName, spec);
    if (error != noErr) return error;
    return IsFolderSpec(spec) ? noErr : dirNFErr;
}

} // namespace

short FourDPlug::GetLogsFolderSpec(FSSpec* spec) {
    ClearSpec(spec);
    FSSpec folder;
    short error = GetPluginParentFolderSpec(&folder);
    // A failure here, of the parent folder or of the logs folder in it, is dropped and the search
    // goes on with the next place.
    if (error == noErr && (error = LogsIn(&folder, spec)) == noErr) return noErr;
    if (!FourD::Is4DClient()) {
        error = LogsIn(&FourD::fStructureFolderSpec, spec);
        if (error == noErr) return noErr;
    }
    FSSpec maker;
    short makerError = GetVintraFolderSpec(&maker, false);
    if (makerError != noErr) {
        ClearSpec(spec);
        return makerError;
    }
    error = LogsIn(&maker, spec);
    // LogsIn can leave a missing item or a plain file in the spec, so the spec is emptied before
    // the error goes back.
    if (error != noErr) ClearSpec(spec);
    return error;
}

short FourDPlug::GetLogsFolderPath(char* path, long size) {
    FSSpec spec;
    short error = GetLogsFolderSpec(&spec);
    if (error != noErr) return error;
    return NativePathOf(&spec, path, size);
}

short FourDPlug::GetTempFolderPath(char* path, long size, bool create) {
    FSSpec spec;
    short error = GetTempFolderSpec(&spec, create);
    if (error != noErr && error != fnfErr) return error;
    short pathError = NativePathOf(&spec, path, size);
    // The folder's own fnfErr comes before the path's result, so the caller learns that the folder
    // is missing even when a path was made.
    return error != noErr ? error : pathError;
}

short FourDPlug::GetTempFileSpec(FSSpec* spec, const char* base, const char* extension) {
    FSSpec folder;
    short error = GetTempFolderSpec(&folder, true);
    if (error != noErr) {
        ClearSpec(spec);
        return error;
    }
    return GetTempFileSpecInFolder(spec, &folder, base, extension);
}

short FourDPlug::GetTempFilePath(char* path, long size, const char* base, const char* extension) {
    FSSpec spec;
    short error = GetTempFileSpec(&spec, base, extension);
    if (error != noErr && error != fnfErr) return error;
    return NativePathOf(&spec, path, size);
}
