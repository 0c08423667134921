// The video-capture area on the Mac: the grabber draws in the host window's own port.
#include "movie/grabber/GrabberAreaPort.h"

#include "movie/grabber/KGrabberArea.h"

CGrafPtr GrabberAreaPort_Bind(CKGrabberArea* area) {
    return reinterpret_cast<CGrafPtr>(area->fPort);
}

void GrabberAreaPort_Release(CKGrabberArea*) {}
