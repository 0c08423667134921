// The reset of QuickTime's side from ASINTPPC.dll: on win32 QuickTime lives in QTMLGLUE.DLL, which
// resets itself when a test resets the platform while the glue is loaded.
#include <windows.h>

#include "internal/Reset.h"

namespace tb {
void ResetQuickTimeLayer() {
    HMODULE glue = GetModuleHandleA("QTMLGLUE.DLL");
    if (!glue) return;
    typedef void (*ResetProc)(void);
    auto reset =
        reinterpret_cast<ResetProc>(reinterpret_cast<void*>(GetProcAddress(glue, "__ResetQTMLGlue")));
    if (reset) reset();
}
} // namespace tb
