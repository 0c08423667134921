// QuickTime's offscreens: a pixel format is a depth code (24 is held in 32 bits here). Unlike
// QuickDraw's, their rows may be longer than a pixel map's row-bytes field can state
// (QTGetPixMapHandleRowBytes tells them).
#include "QuickDraw.h"
#include "QuickTime.h"
#include "internal/QDInternal.h"

namespace {

short DepthOf(OSType pixelFormat) {
    return pixelFormat == 24 ? short(32) : short(pixelFormat);
}

// QuickTime's own flag for temporary memory first, in QuickDraw's terms.
GWorldFlags FlagsOf(GWorldFlags flags) {
    return (flags & 0x1000) ? ((flags & ~GWorldFlags(0x1000)) | useTempMem) : flags;
}

} // namespace

OSErr QTNewGWorld(GWorldPtr* offscreenGWorld, OSType pixelFormat, const Rect* boundsRect, CTabHandle cTable,
                  GDHandle aGDevice, GWorldFlags flags) {
    if (pixelFormat > 40) {
        if (offscreenGWorld) *offscreenGWorld = nullptr;
        return cDepthErr;
    }
    return tb::NewWideGWorld(offscreenGWorld, DepthOf(pixelFormat), boundsRect, cTable, aGDevice,
                             FlagsOf(flags));
}

GWorldFlags QTUpdateGWorld(GWorldPtr* offscreenGWorld, OSType pixelFormat, const Rect* boundsRect,
                           CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags) {
    if (pixelFormat > 40) return gwFlagErr;
    return UpdateGWorld(offscreenGWorld, DepthOf(pixelFormat), boundsRect, cTable, aGDevice, FlagsOf(flags));
}
