// The Mac form: QuickTime's memory is the host's, so the picture is handed over as it is.
#include "imaging/PictHandover.h"

OSErr HandQTMLPictToHost(PicHandle*) {
    return noErr;
}
