// kvwindowowner CLASS READY QUIT: a process that owns a top-level window of the class CLASS. It sets
// the named event READY once the window exists and ends when the named event QUIT is set.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = argv[1];
    if (!RegisterClassA(&wc)) return 3;
    HWND window = CreateWindowA(argv[1], "other host", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!window) return 4;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !quit) return 5;
    SetEvent(ready);
    WaitForSingleObject(quit, 60000);
    DestroyWindow(window);
    return 0;
}
