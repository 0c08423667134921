// How the platform layer's function lists become declarations in each build.
// Every manager's functions are listed once, in lists/<Manager>.inc, as
//   TB_FUNCTION(result, Name, (parameters), (arguments))   the host's Toolbox
//   QT_FUNCTION(result, Name, (parameters), (arguments))   QuickTime
// and a manager's header turns each entry into the declaration the current build needs, with
// TB_DECLARE for the Toolbox and QT_DECLARE for QuickTime:
//   native             both resolved by libmactoolbox.so;
//   win32 / win64      the Toolbox imported from ASINTPPC.dll (its exports come from a .def file
//                      generated from the lists; the 32-bit plug-in imports by ordinal);
//   win32 plug-in      QuickTime calls go through the function table QTMLGLUE.DLL fills (QTMLGlue.h);
//   win64 plug-in      no QuickTime at all: QT_DECLARE declares nothing.
// The host simulator and the tests of the Windows builds import QuickTime by name from the library
// that carries it (QTMLGLUE.DLL on win32, ASINTPPC.dll on win64).
#pragma once

#include "MacTypes.h"

#if defined(_WIN32)
#if defined(KV_TOOLBOX_BUILD)
#define TB_API extern "C"
#else
#define TB_API extern "C" __declspec(dllimport)
#endif
#else
#define TB_API extern "C" __attribute__((visibility("default")))
#endif

#define TB_DECLARE(ret, name, params, args) TB_API ret name params;

#if defined(_WIN32)
// Toolbox functions that share their name with a function of Windows' own libraries go by another name
// on Windows (and ASINTPPC.dll exports them so), so that neither is ever bound to the other.
#define GetCurrentProcess TB_GetCurrentProcess
#endif

#if defined(KV_TARGET_WIN32) && defined(KV_PLUGIN_BUILD)
#include "QTMLGlue.h"
// A QuickTime call of the 32-bit plug-in: through its slot of the glue table. Before QuickTime
// started (or after it stopped) there is no table, and the call answers the type's zero.
#define QT_DECLARE(ret, name, params, args)                                                                  \
    inline ret name params {                                                                                 \
        auto fn = reinterpret_cast<ret(*) params>(QTMLGlueSlot(kQTSlot_##name));                             \
        return fn ? fn args : QTMLGlueZero<ret>();                                                           \
    }
#elif defined(KV_TARGET_WIN64) && defined(KV_PLUGIN_BUILD)
#define QT_DECLARE(ret, name, params, args)
#else
#define QT_DECLARE(ret, name, params, args) TB_API ret name params;
#endif
