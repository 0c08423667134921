// How the platform layer's function lists become declarations in each build.
// Every manager's functions are listed once, in lists/<Manager>.inc, as
//   TB_FUNCTION(result, Name, (parameters), (arguments))
// and this header turns each entry into the declaration the current build needs.
#pragma once

#include "MacTypes.h"

#if defined(_WIN32)
#define TB_EXPORT __declspec(dllexport)
#define TB_IMPORT __declspec(dllimport)
#else
#define TB_EXPORT __attribute__((visibility("default")))
#define TB_IMPORT __attribute__((visibility("default")))
#endif

#if defined(KV_TOOLBOX_BUILD)
#define TB_API extern "C" TB_EXPORT
#else
#define TB_API extern "C" TB_IMPORT
#endif

#define TB_DECLARE(ret, name, params, args) TB_API ret name params;
