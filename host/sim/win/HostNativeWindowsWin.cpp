// The native windows behind the host's window ports: each port gets a hidden child window of one
// hidden frame window, as the host's windows are children of its main window.
#include <windows.h>

#include "ToolboxControl.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

const char kFrameClass[] = "kvhost frame";

bool RegisterFrameClass() {
    static bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = kFrameClass;
        return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

HWND Frame(HostImpl& host) {
    if (!host.nativeFrame && RegisterFrameClass())
        host.nativeFrame = CreateWindowA(kFrameClass, "4D", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                         nullptr, GetModuleHandleA(nullptr), nullptr);
    return static_cast<HWND>(host.nativeFrame);
}

} // namespace

SInt16 AnswerNativeWindow(HostImpl& host, CallFields& f, FDEngineBlock*) {
    void* port = f.handle;
    f.handle = nullptr;
    if (!port) return noErr;
    auto it = host.nativeWindows.find(port);
    if (it != host.nativeWindows.end()) {
        f.handle = it->second;
        TBWindows_SetNativeWindow(CGrafPtr(port), it->second);
        return noErr;
    }
    HWND frame = Frame(host);
    if (!frame) return -1;
    HWND child = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 320, 240, frame, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!child) return -1;
    host.nativeWindows[port] = child;
    // The window's pixels are what the native window shows: QuickTime's port for it draws there.
    TBWindows_SetNativeWindow(CGrafPtr(port), child);
    f.handle = child;
    return noErr;
}

void DestroyNativeWindows(HostImpl& host) {
    for (auto& w : host.nativeWindows)
        DestroyWindow(static_cast<HWND>(w.second));
    host.nativeWindows.clear();
    if (host.nativeFrame) DestroyWindow(static_cast<HWND>(host.nativeFrame));
    host.nativeFrame = nullptr;
}

} // namespace kvh
