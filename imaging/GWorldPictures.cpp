// Pictures of graphics worlds: the world's pixel map copied onto itself while a picture records. The
// world and the picture are QuickTime's, so the recording is done by QuickTime's QuickDraw; the host's
// form is that picture handed over to host memory with the empty host trailer appended.
#include "imaging/GWorldPictures.h"

#include "QTML.h"
#include "framework/utils/ToolboxMisc.h"
#include "imaging/Handles.h"
#include "imaging/PictHandover.h"

OSErr QTMLGWorldToQTMLPict(GWorldPtr world, PicHandle* picture) {
    if (*picture) {
        QTMLKillPicture(*picture);
        *picture = nullptr;
    }
    if (!world) return paramErr;
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    if (!QTMLLockPixels(pixels)) return noErr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    QTMLGetGWorld(&savedPort, &savedDevice);
    QTMLSetGWorld(world, nullptr);
    Rect bounds;
    QTMLGetPortBounds(world, &bounds);
    QTMLClipRect(&bounds);
    OpenCPicParams header = {bounds, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle recorded = QTMLOpenCPicture(&header);
    OSErr error = noErr;
    if (recorded) {
        const BitMap* bits = QTMLGetPortBitMapForCopyBits(world);
        QTMLCopyBits(bits, bits, &bounds, &bounds, srcCopy, nullptr);
        error = QTMLQDError();
        QTMLClosePicture();
        if (error != noErr) {
            QTMLKillPicture(recorded);
            recorded = nullptr;
        }
        *picture = recorded;
    }
    QTMLSetGWorld(savedPort, savedDevice);
    QTMLUnlockPixels(pixels);
    return error;
}

OSErr QTMLGWorldToASIPict(GWorldPtr world, PicHandle* picture) {
    // The old host picture is the host's to dispose.
    if (*picture) {
        KillPicture(*picture);
        *picture = nullptr;
    }
    PicHandle recorded = nullptr;
    OSErr error = QTMLGWorldToQTMLPict(world, &recorded);
    if (error != noErr || !recorded) return error;
    error = HandQTMLPictToHost(&recorded);
    if (error != noErr) return error;
    error = AddPictTrailer(recorded, nullptr);
    if (error != noErr) {
        KillPicture(recorded);
        return error;
    }
    *picture = recorded;
    return noErr;
}
