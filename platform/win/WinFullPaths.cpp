// Full paths on Windows: a Windows path is made into a specification by the host's compatibility
// library, and a specification's path is its native path (folders end with '\').
#include <cstring>

#include "MacMemory.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/KFiles.h"

OSErr P_FSpLocationFromFullPath(short length, const void* path, FSSpec* spec) {
    if (length < 0 || length > 255) return nsvErr;
    unsigned char name[256];
    name[0] = UInt8(length);
    if (length > 0) std::memcpy(name + 1, path, size_t(length));
    return FSMakeFSSpec(0, 0, name, spec);
}

OSErr P_FSpGetFullPath(const FSSpec* spec, short* length, char*** path) {
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    long n = sizeof buffer - 1;
    OSErr error = FileSpecToNativePath(spec, buffer, &n);
    if (error != noErr) return error;
    if (n > long(sizeof buffer) - 1) return bdNamErr;
    if (*path) {
        SetHandleSize(*path, n);
        error = MemError();
    } else {
        *path = NewHandle(n);
        error = *path ? OSErr(noErr) : OSErr(memFullErr);
    }
    if (error != noErr) return error;
    std::memcpy(**path, buffer, size_t(n));
    *length = short(n);
    return noErr;
}
