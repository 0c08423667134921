// The movie area on 32-bit Windows: QuickTime draws in its own port for the area's native window,
// and the controller's clip regions cross from the host's regions into QuickTime's.
#include "QTML.h"
#include "QuickDraw.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/KavimoAreaPort.h"
#include "platform/win32qt/Win32Bridges.h"

void KavimoAreaPort_Bind(CKavimoArea* area) {
    if (area->fQTPort || area->fParams.fPrinting || !area->fHWND) return;
    area->fQTPort = CGrafPtr(CreatePortAssociation(area->fHWND, nullptr, 0));
}

void KavimoAreaPort_Release(CKavimoArea* area) {
    if (area->fQTPort) DestroyPortAssociation(area->fQTPort);
    area->fQTPort = nullptr;
}

GrafPtr KavimoAreaPort_Get(const CKavimoArea* area) {
    return GrafPtr(area->fQTPort);
}

Boolean KavimoAreaPort_Hilited(const CKavimoArea* area) {
    return area->fWindow ? IsWindowHilited(area->fWindow) : false;
}

void KavimoAreaPort_SetClip(CKavimoArea* area) {
    RgnHandle controller = NewRgn(), movie = NewRgn();
    if (area->fVisible) {
        RgnHandle visible = NewRgn(), box = NewRgn();
        RectRgn(visible, &area->fAreaRect);
        RectRgn(movie, &area->fMovieRect);
        RectRgn(box, &area->fControllerRect);
        UnionRgn(movie, box, controller);
        SectRgn(controller, visible, controller);
        SectRgn(movie, visible, movie);
        DisposeRgn(box);
        DisposeRgn(visible);
    }
    // The host's regions cross into QuickTime's heap for the controller.
    RgnHandle qtController = nullptr, qtMovie = nullptr;
    ASIRgnToQTMLRgn(controller, &qtController);
    ASIRgnToQTMLRgn(movie, &qtMovie);
    MCSetClip(area->fController, qtController, qtMovie);
    if (qtController) QTMLDisposeRgn(qtController);
    if (qtMovie) QTMLDisposeRgn(qtMovie);
    DisposeRgn(controller);
    DisposeRgn(movie);
}

void KavimoAreaPort_Draw(CKavimoArea* area) {
    if (!area->fQTPort) return;
    area->SetupControllerClip();
    MCDraw(area->fController, WindowRef(area->fQTPort));
}

void KavimoAreaPort_Click(CKavimoArea* area, EventRecord* event) {
    if (area->fQTPort)
        MCClick(area->fController, WindowRef(area->fQTPort), event->where, long(event->when),
                event->modifiers);
    area->DoInvalAreaRect(&area->fControllerRect);
    area->DoInvalAreaRect(&area->fMovieRect);
}
