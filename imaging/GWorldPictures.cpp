// Pictures of graphics worlds: the world's pixel map copied onto itself while a picture records.
#include "imaging/GWorldPictures.h"

#include "framework/utils/ToolboxMisc.h"

OSErr QTMLGWorldToQTMLPict(GWorldPtr world, PicHandle* picture) {
    if (*picture) {
        KillPicture(*picture);
        *picture = nullptr;
    }
    if (!world) return paramErr;
    PixMapHandle pixels = GetGWorldPixMap(world);
    if (!LockPixels(pixels)) return noErr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    Rect bounds;
    GetPortBounds(world, &bounds);
    ClipRect(&bounds);
    OpenCPicParams header = {bounds, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle recorded = OpenCPicture(&header);
    OSErr error = noErr;
    if (recorded) {
        const BitMap* bits = GetPortBitMapForCopyBits(world);
        CopyBits(bits, bits, &bounds, &bounds, srcCopy, nullptr);
        error = QDError();
        ClosePicture();
        if (error != noErr) {
            KillPicture(recorded);
            recorded = nullptr;
        }
        *picture = recorded;
    }
    SetGWorld(savedPort, savedDevice);
    UnlockPixels(pixels);
    return error;
}

OSErr QTMLGWorldToASIPict(GWorldPtr world, PicHandle* picture) {
    OSErr error = QTMLGWorldToQTMLPict(world, picture);
    if (error != noErr || !*picture) return error;
    error = AddPictTrailer(*picture, nullptr);
    if (error != noErr) {
        KillPicture(*picture);
        *picture = nullptr;
    }
    return error;
}
