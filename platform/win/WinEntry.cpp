// The plug-in's DLL entry points. At process attach, before the host's first FourDPack call, they record
// where the plug-in lives and which host it runs in: the plug-in's module, path and folder, the host
// executable's module and path, and the host's main window with its instance.
#include <windows.h>

#include <cstring>

#include "framework/FourD.h"
#include "platform/win/WinEntry.h"

void* gPluginInstance = nullptr;
char gPluginFilePath[1024];
char gPluginFolderPath[1024];

void* FourD::fPluginInstance = nullptr;
void* FourD::fProcessHandle = nullptr;
char FourD::fPluginFilePath[512];
char FourD::fPluginDir[512];
char FourD::fProcessFilePath[512];
void* FourD::fProcessWindow = nullptr;
void* FourD::fAppInstance = nullptr;

namespace {

// Cuts a path after its last backslash (empty when it has none).
void CutAfterLastBackslash(char* path) {
    char* last = std::strrchr(path, '\\');
    if (last)
        last[1] = 0;
    else
        path[0] = 0;
}

// The first window of the class that belongs to this process: a window of another process (the class
// name may be as short as one character) is never adopted.
HWND WindowOfThisProcess(const char* className) {
    DWORD self = GetCurrentProcessId();
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, className, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == self) return window;
    }
    return nullptr;
}

} // namespace

void* FindHostWindow(const char* hostPath) {
    char className[256];
    std::strncpy(className, hostPath, 255);
    className[255] = 0;
    for (size_t n = std::strlen(className); n >= 1; --n) {
        className[n] = 0;
        if (HWND window = WindowOfThisProcess(className)) return window;
    }
    return nullptr;
}

extern "C" int WINAPI FourDDllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return 1;
    FourD::fPluginInstance = module;
    FourD::fProcessHandle = GetModuleHandleA(nullptr);
    DWORD n = GetModuleFileNameA(module, FourD::fPluginFilePath, sizeof FourD::fPluginFilePath);
    if (n >= sizeof FourD::fPluginFilePath) n = 0;
    FourD::fPluginFilePath[n] = 0;
    std::strcpy(FourD::fPluginDir, FourD::fPluginFilePath);
    CutAfterLastBackslash(FourD::fPluginDir);
    n = GetModuleFileNameA(nullptr, FourD::fProcessFilePath, sizeof FourD::fProcessFilePath);
    if (n >= sizeof FourD::fProcessFilePath) n = 0;
    FourD::fProcessFilePath[n] = 0;
    if (!FourD::fProcessWindow) {
        FourD::fProcessWindow = FindHostWindow(FourD::fProcessFilePath);
        if (!FourD::fProcessWindow) FourD::fProcessWindow = GetActiveWindow();
    }
    HWND window = static_cast<HWND>(FourD::fProcessWindow);
#if defined(_WIN64)
    FourD::fAppInstance =
        window ? reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) : nullptr;
#else
    FourD::fAppInstance = window ? reinterpret_cast<void*>(GetWindowLongA(window, GWL_HINSTANCE)) : nullptr;
#endif
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        gPluginInstance = module;
        FourD::fProcessHandle = GetModuleHandleA(nullptr);
        DWORD n = GetModuleFileNameA(module, gPluginFilePath, sizeof gPluginFilePath);
        if (n >= sizeof gPluginFilePath) n = 0;
        gPluginFilePath[n] = 0;
        std::strcpy(gPluginFolderPath, gPluginFilePath);
        CutAfterLastBackslash(gPluginFolderPath);
    }
    FourDDllMain(module, reason, reserved);
    return TRUE;
}
