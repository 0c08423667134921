// Offscreen pictures in the Windows build: the pixel map written as a picture with packed rows.
#include "QTML.h"
#include "imaging/OffscreenPictures.h"
#include "imaging/PictWriter.h"

OSErr PixelsToPicture(GWorldPtr world, ImageDescriptionHandle, PicHandle* picture) {
    *picture = nullptr;
    PicHandle written = nullptr;
    OSErr error = PixMapToPicture(GetGWorldPixMap(world), &written, 1);
    if (error != noErr) {
        if (written) QTMLDisposeHandle(reinterpret_cast<Handle>(written));
        return error;
    }
    *picture = written;
    return noErr;
}
