// A window of the host's, made apart from <windows.h>, whose names clash with the Toolbox's.
#include "MacWindows.h"
#include "tests/glue/GlueHostWindow.h"

void* NewHostWindow() {
    Rect r{40, 40, 200, 300};
    return NewCWindow(nullptr, &r, nullptr, true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
}

void DisposeHostWindow(void* window) {
    if (window) DisposeWindow(static_cast<WindowRef>(window));
}
