// Loading QuickTime's client library. Only the system's folders and the host program's are searched,
// never the current folder.
#include "platform/win32qt/QTMLClient.h"

#include <windows.h>

namespace {
HMODULE sClient = nullptr;
} // namespace

void* QTMLClientLibrary() {
    if (!sClient)
        sClient = LoadLibraryExA("QTMLClient.dll", nullptr,
                                 LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return sClient;
}

void* QTMLClientEntry(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
