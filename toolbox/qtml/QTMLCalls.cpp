// The calls of QuickTime for Windows: its Gestalt entry (the platform keeps one table of answers) and
// port associations. The port of a native window is a port of QuickTime's own QuickDraw whose pixel
// map (QuickTime's memory) points at the pixels of the host window shown in that native window, as
// on Windows both draw on one window surface; the host's window manager tells it when they move.
#include <map>

#include "Gestalt.h"
#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "internal/QDInternal.h"
#include "internal/Reset.h"

namespace {

// Each live association's port and the native window it was made for.
std::map<GrafPtr, void*>& Associations() {
    static std::map<GrafPtr, void*>* live = new std::map<GrafPtr, void*>;
    return *live;
}

// Points the port at the pixels of the host window shown in its native window (none: no pixels).
void AttachSurface(GrafPtr port, void* window) {
    Ptr base = nullptr;
    long rowBytes = 0;
    Rect bounds = {0, 0, 0, 0};
    if (!TBWindows_NativeSurface(window, &base, &rowBytes, &bounds) || rowBytes > 0x3FFF) {
        base = nullptr;
        rowBytes = 0;
        bounds = Rect{0, 0, 0, 0};
    }
    PixMap& pm = **port->pixMap;
    pm.baseAddr = base;
    pm.rowBytes = SInt16(0x8000 | rowBytes);
    pm.bounds = bounds;
    port->portRect = bounds;
    port->visRgn = tb::RectBands(bounds);
}

void SurfaceChanged(void* window) {
    for (auto& a : Associations())
        if (a.second == window && tb::LivePort(a.first)) AttachSurface(a.first, window);
}

} // namespace

namespace tb {

void ResetPortAssociations() {
    for (auto& a : Associations())
        if (LivePort(a.first)) DisposePortRecord(a.first);
    Associations().clear();
    TBWindows_WatchNativeSurfaces(nullptr);
}

} // namespace tb

OSErr QTMLGestalt(OSType selector, SInt32* response) {
    return Gestalt(selector, response);
}

void* CreatePortAssociation(void* theWnd, Ptr, long) {
    if (!theWnd) return nullptr;
    PixMapHandle pm = reinterpret_cast<PixMapHandle>(NewHandleClear(sizeof(PixMap)));
    if (!pm) return nullptr;
    GrafPtr port = tb::NewPortRecord(tb::PortKind::Plain);
    port->pixMap = pm;
    port->ownsPixMap = true; // the pixel map only: the pixels stay the host window's
    (**pm).hRes = (**pm).vRes = 72 << 16;
    (**pm).pixelType = RGBDirect;
    (**pm).pixelSize = 32;
    (**pm).cmpCount = 3;
    (**pm).cmpSize = 8;
    (**pm).pixelFormat = k32ARGBPixelFormat;
    AttachSurface(port, theWnd);
    Associations()[port] = theWnd;
    TBWindows_WatchNativeSurfaces(SurfaceChanged);
    return port;
}

void DestroyPortAssociation(void* port) {
    auto* p = static_cast<GrafPtr>(port);
    auto it = Associations().find(p);
    if (it == Associations().end()) return;
    Associations().erase(it);
    if (tb::LivePort(p)) tb::DisposePortRecord(p);
    if (Associations().empty()) TBWindows_WatchNativeSurfaces(nullptr);
}

long TBQTML_LivePortAssociations(void) {
    return long(Associations().size());
}
