// The 32-bit Windows form: the locked pixel map written as a picture of one bits opcode with packed
// rows (the picture writer allocates in QuickTime's memory), and worlds from one request: this
// platform has no temporary memory to try first.
#include "imaging/OffscreenPicture.h"

#include "QTML.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/PictWriter.h"

OSErr PictureOfLockedPixels(GWorldPtr world, ImageDescriptionHandle, PicHandle* picture) {
    PicHandle made = nullptr;
    OSErr error = PixMapToPicture(QTMLGetGWorldPixMap(world), &made, 1);
    if (error != noErr) {
        if (made) QTMLDisposeHandle(reinterpret_cast<Handle>(made));
        return error;
    }
    *picture = made;
    return noErr;
}

OSErr COffscreenUtils::NewTempGWorld(GWorldPtr* world, short depth, const Rect* bounds, CTabHandle table,
                                     GDHandle device, GWorldFlags flags) {
    return QTMLNewGWorld(world, depth, bounds, table, device, flags);
}
