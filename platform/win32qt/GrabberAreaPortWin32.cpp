// The video-capture area on 32-bit Windows: QuickTime's grabber draws in QuickTime's own port for the
// area's native window, whose pixels are the host window's, so the preview shows in the host's window.
#include "movie/grabber/GrabberAreaPort.h"

#include "QTML.h"
#include "movie/grabber/KGrabberArea.h"

CGrafPtr GrabberAreaPort_Bind(CKGrabberArea* area) {
    if (!area->fQTPort && area->fHWND)
        area->fQTPort = CGrafPtr(CreatePortAssociation(area->fHWND, nullptr, 0));
    return area->fQTPort;
}

void GrabberAreaPort_Release(CKGrabberArea* area) {
    if (area->fQTPort) DestroyPortAssociation(area->fQTPort);
    area->fQTPort = nullptr;
}
