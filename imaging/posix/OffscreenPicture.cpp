// The Mac form: the pixel map copied onto itself while QuickTime's QuickDraw records a picture, and
// worlds from temporary memory first.
#include "imaging/OffscreenPicture.h"

#include "QTML.h"
#include "framework/utils/StateSavers.h"
#include "imaging/OffscreenUtils.h"

// Records a world's pixels as a picture framed by the port bounds with the description's
// resolution, and creates worlds with a second attempt when temporary memory fails.
OSErr PictureOfLockedPixels(GWorldPtr world, ImageDescriptionHandle description, PicHandle* picture) {
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    const BitMap* bits = reinterpret_cast<const BitMap*>(*pixels);
    SQTMLGWorldSetter current(world, nullptr);
    Rect b;
    QTMLGetPortBounds(world, &b);
    QTMLClipRect(&b);
    OpenCPicParams header = {b, (*description)->hRes, (*description)->vRes, -2, 0, 0};
    PicHandle recorded = QTMLOpenCPicture(&header);
    if (!recorded) return noErr;
    QTMLCopyBits(bits, bits, &b, &b, srcCopy, nullptr);
    // Read before the picture is closed, so that it tells how the copy went; after a failed copy
    // the recording is killed instead of handed out.
    OSErr error = QTMLQDError();
    QTMLClosePicture();
    if (error != noErr)
        QTMLKillPicture(recorded);
    else
        *picture = recorded;
    return error;
}

OSErr COffscreenUtils::NewTempGWorld(GWorldPtr* world, short depth, const Rect* bounds, CTabHandle table,
                                     GDHandle device, GWorldFlags flags) {
    OSErr error = QTMLNewGWorld(world, depth, bounds, table, device, flags | useTempMem);
    // The second request uses the caller's flags unchanged, and its result replaces the first
    // error.
    if (error != noErr) error = QTMLNewGWorld(world, depth, bounds, table, device, flags);
    return error;
}
