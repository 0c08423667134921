// The pixels of the host's windows as seen through the native windows the host shows them in: on
// Windows both the host's drawing and QuickTime's land on one window surface, so QuickTime's port for
// a native window asks here for the host window's pixels (never for its handles) and is told when
// they move or go.
#include "ToolboxControl.h"
#include "internal/WindowsInternal.h"

namespace {

TBNativeSurfaceProc& Watcher() {
    static TBNativeSurfaceProc watcher = nullptr;
    return watcher;
}

WindowRef WindowShownIn(void* nativeWindow) {
    if (!nativeWindow) return nullptr;
    for (WindowRef w : tb::WindowList())
        if (w->nativeWindow == nativeWindow) return w;
    return nullptr;
}

} // namespace

namespace tb {

void NativeSurfaceChanged(WindowRef window) {
    if (window && window->nativeWindow && Watcher()) Watcher()(window->nativeWindow);
}

} // namespace tb

void TBWindows_SetNativeWindow(CGrafPtr port, void* nativeWindow) {
    WindowRef window = GetWindowFromPort(port);
    if (!window) return;
    void* before = window->nativeWindow;
    window->nativeWindow = nativeWindow;
    if (before && before != nativeWindow && Watcher()) Watcher()(before);
    tb::NativeSurfaceChanged(window);
}

Boolean TBWindows_NativeSurface(void* nativeWindow, Ptr* baseAddr, long* rowBytes, Rect* bounds) {
    WindowRef window = WindowShownIn(nativeWindow);
    PixMapHandle pm = window && window->port ? window->port->pixMap : nullptr;
    if (!pm || !*pm || !(**pm).baseAddr || (**pm).pixelSize != 32) return false;
    if (baseAddr) *baseAddr = (**pm).baseAddr;
    if (rowBytes) *rowBytes = long(UInt16((**pm).rowBytes) & 0x3FFF);
    if (bounds) *bounds = (**pm).bounds;
    return true;
}

void TBWindows_WatchNativeSurfaces(TBNativeSurfaceProc watcher) {
    Watcher() = watcher;
}
