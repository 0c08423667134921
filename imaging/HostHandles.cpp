// Host-memory handle utilities, carried by every build.
#include <cstring>

#include "MacMemory.h"
#include "framework/utils/MemErrors.h"
#include "imaging/Handles.h"

// Resizing serves as the allocator for copying, so a destination may be null or an existing handle
// whose contents are replaced.
OSErr ResizeOrNewHandle(Handle* h, Size size) {
    if (!*h) {
        *h = NewHandle(size);
        return *h ? OSErr(noErr) : LastMemError();
    }
    SetHandleSize(*h, size);
    return MemError();
}

OSErr CopyHandle(Handle source, Handle* destination) {
    Size size = source ? GetHandleSize(source) : 0;
    OSErr error = ResizeOrNewHandle(destination, size);
    if (error != noErr) return error;
    // Both handles are dereferenced only after the resize, which may have moved their blocks.
    if (source && size > 0) std::memcpy(**destination, *source, size_t(size));
    return noErr;
}
