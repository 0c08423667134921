// The plug-in's folders on the Mac: beside the plug-in, the maker's folder in the host's preferences,
// the logs folder, and the temporary folder private to the running host process.
#include <cstdio>
#include <cstring>

#include "Processes.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/KFiles.h"

namespace {

const unsigned char kVintraName[] = "\x06Vintra";
const unsigned char kLogsName[] = "\x05KLogs";
const unsigned char kEmptyName[] = "";

void ClearSpec(FSSpec* spec) {
    spec->vRefNum = 0;
    spec->parID = 0;
    spec->name[0] = 0;
}

// Writes a native path, zero-terminated, with at most size - 1 characters.
short NativePathOf(const FSSpec* spec, char* path, long size) {
    if (size < 1) return paramErr;
    char buffer[1026];
    long length = sizeof buffer - 1;
    OSErr error = XFileSpecToNativePath(spec, buffer, &length);
    if (error != noErr && error != fnfErr) return error;
    if (length > long(sizeof buffer) - 1) length = sizeof buffer - 1;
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

short FourDPlug::GetPluginParentFolderSpec(FSSpec* spec) {
    ClearSpec(spec);
    return FSMakeFSSpec(gPluginFileSpec.vRefNum, gPluginFileSpec.parID, kEmptyName, spec);
}

short FourDPlug::GetVintraFolderSpec(FSSpec* spec, bool create) {
    ClearSpec(spec);
    OSErr error = MakeFSSpecInFolder(&FourD::fPrefsFolderSpec, kVintraName, spec);
    if (error == fnfErr && create) {
        long created = 0;
        error = FSpDirCreate(spec, smSystemScript, &created);
    }
    if (error != noErr) return error;
    return GoInsideFolder(spec);
}

short FourDPlug::GetLogsFolderSpec(FSSpec* spec) {
    ClearSpec(spec);
    FSSpec folder;
    short error = GetPluginParentFolderSpec(&folder);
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
    if (error != noErr) ClearSpec(spec);
    return error;
}

short FourDPlug::GetLogsFolderPath(char* path, long size) {
    FSSpec spec;
    short error = GetLogsFolderSpec(&spec);
    if (error != noErr) return error;
    return NativePathOf(&spec, path, size);
}

short FourDPlug::GetTempFolderSpec(FSSpec* spec, bool create) {
    ClearSpec(spec);
    short vRefNum = 0;
    long dirID = 0;
    OSErr error = FindFolder(kOnSystemDisk, kChewableItemsFolderType, create, &vRefNum, &dirID);
    if (error != noErr) error = FindFolder(kOnSystemDisk, kTemporaryFolderType, create, &vRefNum, &dirID);
    if (error != noErr) return error;
    ProcessSerialNumber psn = {0, 0};
    GetCurrentProcess(&psn);
    char name[64];
    if (psn.highLongOfPSN != 0)
        std::snprintf(name, sizeof name, "%s_%08X%08X", fPlugInfo->fProductName, unsigned(psn.highLongOfPSN),
                      unsigned(psn.lowLongOfPSN));
    else
        std::snprintf(name, sizeof name, "%s_%08X", fPlugInfo->fProductName, unsigned(psn.lowLongOfPSN));
    unsigned char pname[64];
    pname[0] = UInt8(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    error = FSMakeFSSpec(vRefNum, dirID, pname, spec);
    if (!create || error != fnfErr) return error;
    long created = 0;
    return FSpDirCreate(spec, smSystemScript, &created);
}

short FourDPlug::GetTempFolderPath(char* path, long size, bool create) {
    FSSpec spec;
    short error = GetTempFolderSpec(&spec, create);
    if (error != noErr && error != fnfErr) return error;
    short pathError = NativePathOf(&spec, path, size);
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
