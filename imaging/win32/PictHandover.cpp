// The 32-bit Windows form: the picture is copied from QuickTime's heap into the host's, and the five
// words of its size and frame are put into the host's byte order.
#include "imaging/PictHandover.h"

#include "MacMemory.h"
#include "QTML.h"
#include "imaging/Handles.h"

OSErr HandQTMLPictToHost(PicHandle* picture) {
    Handle qt = reinterpret_cast<Handle>(*picture);
    *picture = nullptr;
    Handle host = nullptr;
    OSErr error = CopyQTMLHandleToASIHandle(qt, &host);
    if (qt) QTMLDisposeHandle(qt);
    if (error != noErr) {
        if (host) DisposeHandle(host);
        return error;
    }
    if (GetHandleSize(host) >= 10) {
        UInt8* p = reinterpret_cast<UInt8*>(*host);
        for (int i = 0; i < 10; i += 2) {
            const UInt8 first = p[i];
            p[i] = p[i + 1];
            p[i + 1] = first;
        }
    }
    *picture = reinterpret_cast<PicHandle>(host);
    return noErr;
}
