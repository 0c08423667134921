// The movie area on the Mac: the controller uses the host window's own port and regions.
#include "movie/area/KavimoAreaPort.h"

#include "QTML.h"
#include "QuickDraw.h"
#include "framework/utils/StateSavers.h"
#include "movie/area/CKavimoArea.h"

// Lets the movie controller work straight in the host window's port, so binding, releasing and
// invalidating need no work here. What remains is clipping the controller to the visible part of
// the area, copying its pixels when the host draws in another port, and passing clicks on. Drawing
// sets the clip again each time before the controller paints.
void KavimoAreaPort_Bind(CKavimoArea*) {}

void KavimoAreaPort_Release(CKavimoArea*) {}

GrafPtr KavimoAreaPort_Get(const CKavimoArea* area) {
    return area->fPort;
}

Boolean KavimoAreaPort_Hilited(const CKavimoArea* area) {
    return area->fWindow ? IsWindowHilited(area->fWindow) : false;
}

void KavimoAreaPort_SetClip(CKavimoArea* area) {
    // New regions are empty, so a hidden area hands the controller two empty clips and nothing of
    // it is drawn.
    RgnHandle controllerClip = NewRgn(), movieClip = NewRgn();
    if (area->fVisible) {
        RgnHandle visible = NewRgn(), box = NewRgn();
        area->Calc4DWindowContentRegion(visible);
        RectRgn(box, &area->fAreaRect);
        // Narrows the window's content to the area's rectangle. Both clips are cut with the
        // result, so neither the movie nor the controller can paint outside the area.
        SectRgn(visible, box, visible);
        RectRgn(movieClip, &area->fMovieRect);
        RectRgn(box, &area->fControllerRect);
        UnionRgn(movieClip, box, controllerClip);
        SectRgn(controllerClip, visible, controllerClip);
        SectRgn(movieClip, visible, movieClip);
        DisposeRgn(box);
        DisposeRgn(visible);
    }
    MCSetClip(area->fController, controllerClip, movieClip);
    DisposeRgn(controllerClip);
    DisposeRgn(movieClip);
}

void KavimoAreaPort_Draw(CKavimoArea* area) {
    GrafPtr current = nullptr;
    GetPort(&current);
    SetPort(area->fPort);
    area->SetupControllerClip();
    MCDraw(area->fController, area->fWindow);
    RgnHandle window = MCGetWindowRgn(area->fController, area->fWindow);
    // The controller has painted in the area's port. If the host was drawing somewhere else, both
    // rectangles are copied there, masked by the controller's window region.
    if (current && current != area->fPort) {
        const BitMap* from = GetPortBitMapForCopyBits(CGrafPtr(area->fPort));
        const BitMap* to = GetPortBitMapForCopyBits(CGrafPtr(current));
        CopyBits(from, to, &area->fMovieRect, &area->fMovieRect, srcCopy, window);
        CopyBits(from, to, &area->fControllerRect, &area->fControllerRect, srcCopy, window);
    }
    if (window) DisposeRgn(window);
    SetPort(current);
}

void KavimoAreaPort_Click(CKavimoArea* area, EventRecord* event) {
    SPortSetter port(area->fPort);
    MCClick(area->fController, area->fWindow, event->where, long(event->when), event->modifiers);
    // Looked at after the click has been handled, so the controller bar is redrawn according to
    // its visibility at that point.
    if (area->fController && MCGetVisible(area->fController) == 1)
        area->DoInvalAreaRect(&area->fControllerRect);
    area->DoInvalAreaRect(&area->fMovieRect);
}

void KavimoAreaPort_Erase(CKavimoArea* area) {
    SQTMLPortSetter port(area->fPort);
    SQTMLColorState colors;
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    // EraseRect fills with the port's background colour, so white has to be set before it.
    QTMLRGBBackColor(&white);
    EraseRect(&area->fAreaRect);
}

// QuickTime draws in the host's own port here: the area's invalidation covers it.
void KavimoAreaPort_InvalRect(CKavimoArea*, const Rect*) {}
