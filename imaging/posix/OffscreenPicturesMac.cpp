// Offscreen pictures on the Mac: the pixel map copied onto itself while a picture records.
#include "QuickTime.h"
#include "imaging/OffscreenPictures.h"

OSErr PixelsToPicture(GWorldPtr world, ImageDescriptionHandle description, PicHandle* picture) {
    *picture = nullptr;
    PixMapHandle pixels = GetGWorldPixMap(world);
    const BitMap* bits = reinterpret_cast<const BitMap*>(*pixels);
    Rect b;
    GetPortBounds(world, &b);
    ClipRect(&b);
    OpenCPicParams header = {b, (*description)->hRes, (*description)->vRes, -2, 0, 0};
    PicHandle recorded = OpenCPicture(&header);
    if (!recorded) return noErr;
    CopyBits(bits, bits, &b, &b, srcCopy, nullptr);
    OSErr error = QDError();
    ClosePicture();
    if (error != noErr)
        KillPicture(recorded);
    else
        *picture = recorded;
    return error;
}
