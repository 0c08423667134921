// The movie area on 32-bit Windows: QuickTime draws in its own port for the area's native window, the
// controller's clip and window regions cross between the host's regions and QuickTime's through
// native regions, and a press in a QuickTime VR movie is tracked by the area itself.
#include "Events.h"
#include "QTML.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "movie/VRReaders.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/KavimoAreaPort.h"
#include "platform/win32qt/Win32Bridges.h"

namespace {

constexpr UInt32 kTrailingTicks = 29;        // about half a second of still-down calls after the release
constexpr OSType kPanoramaNode = 0x70616E6F; // 'pano'

// A host region of a QuickTime region, which is disposed; null when either is missing.
RgnHandle ToHost(RgnHandle qtml) {
    if (!qtml) return nullptr;
    RgnHandle host = nullptr;
    QTMLRgnToASIRgn(qtml, &host);
    QTMLDisposeRgn(qtml);
    return host;
}

void TrackVRClick(CKavimoArea* area) {
    QTVRInstance vr = area->fQTVRInstance;
    WindowRef port = WindowRef(area->fQTPort);
    OSType nodeType = 0;
    VRUtils_GetNodeType(vr, QTVRGetCurrentNodeID(vr), &nodeType);
    QTVRSetMouseDownTracking(vr, false);
    Point where = {0, 0};
    GetMouse(&where);
    UInt32 hotSpot = 0;
    const UInt32 start = TickCount();
    QTVRMouseDown(vr, where, start, GetModifiers(), &hotSpot, port);
    while (StillDown()) {
        GetMouse(&where);
        QTVRMouseStillDownExtended(vr, where, &hotSpot, port, TickCount(), GetModifiers());
        if (nodeType != kPanoramaNode) MCDraw(area->fController, port);
    }
    // A tick between passes, so the trailing calls end on any clock.
    while (TickCount() - start <= kTrailingTicks) {
        QTVRMouseStillDownExtended(vr, where, &hotSpot, port, TickCount(), GetModifiers());
        Delay(1, nullptr);
    }
    QTVRMouseUpExtended(vr, where, &hotSpot, port, TickCount(), GetModifiers());
    QTVRSetMouseDownTracking(vr, true);
}

} // namespace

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
    if (area->fVisible && area->fController) {
        // V: the window's content seen through the area, in the host's regions.
        RgnHandle visible = NewRgn(), box = NewRgn();
        area->Calc4DWindowContentRegion(visible);
        RectRgn(box, &area->fAreaRect);
        SectRgn(visible, box, visible);
        // QuickTime's own bounds of the controller, the movie's box beside them.
        RgnHandle bounds = ToHost(MCGetControllerBoundsRgn(area->fController));
        RectRgn(movie, &area->fMovieRect);
        if (bounds) {
            UnionRgn(bounds, movie, controller);
            DisposeRgn(bounds);
        } else {
            RectRgn(box, &area->fControllerRect);
            UnionRgn(movie, box, controller);
        }
        SectRgn(controller, visible, controller);
        SectRgn(movie, visible, movie);
        DisposeRgn(box);
        DisposeRgn(visible);
    }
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
    GrafPtr current = nullptr;
    GetPort(&current);
    area->SetupControllerClip();
    MCDraw(area->fController, WindowRef(area->fQTPort));
    // The controller's window region comes back as a host region for the copy's mask.
    RgnHandle window = ToHost(MCGetWindowRgn(area->fController, WindowRef(area->fQTPort)));
    if (current && area->fPort && current != area->fPort) {
        const BitMap* from = GetPortBitMapForCopyBits(CGrafPtr(area->fPort));
        const BitMap* to = GetPortBitMapForCopyBits(CGrafPtr(current));
        if (from && to) {
            CopyBits(from, to, &area->fMovieRect, &area->fMovieRect, srcCopy, window);
            if (MCGetVisible(area->fController) == 1)
                CopyBits(from, to, &area->fControllerRect, &area->fControllerRect, srcCopy, window);
        }
    }
    if (window) DisposeRgn(window);
    SetPort(current);
}

void KavimoAreaPort_Click(CKavimoArea* area, EventRecord* event) {
    if (area->fQTPort) {
        SQTMLPortSetter port(GrafPtr(area->fQTPort));
        // A press in a VR movie's picture is tracked here; the bar's buttons stay the controller's.
        if (area->fQTVRInstance && PtInRect(event->where, &area->fMovieRect))
            TrackVRClick(area);
        else
            MCClick(area->fController, WindowRef(area->fQTPort), event->where, long(event->when),
                    event->modifiers);
    }
    area->DoInvalAreaRect(&area->fControllerRect);
    area->DoInvalAreaRect(&area->fMovieRect);
}

void KavimoAreaPort_Erase(CKavimoArea* area) {
    // QuickTime's port shows the host's window: the erase goes through the host's port.
    SPortSetter port(area->fPort);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRect(&area->fAreaRect);
    RGBForeColor(&fore);
    RGBBackColor(&back);
}

void KavimoAreaPort_InvalRect(CKavimoArea* area, const Rect* rect) {
    // The native window QuickTime's port stands for.
    if (!area->fQTPort || !area->fHWND || !rect) return;
    const NativeRegionRect r = {rect->left - 1L, rect->top - 1L, rect->right + 1L, rect->bottom + 1L};
    InvalidateNativeRect(area->fHWND, &r);
}
