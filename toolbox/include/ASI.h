// The host's Mac Toolbox compatibility library on Windows (ASINTPPC.dll): what it offers beyond the
// Mac's own calls.
#pragma once

#include "Files.h"

// Regions as QuickDraw.h declares them (this header is also read beside Windows' own headers).
struct MacRegion;
typedef MacRegion* RgnPtr;
typedef RgnPtr* RgnHandle;

#define TB_FUNCTION TB_DECLARE
#include "lists/ASI.inc"
#undef TB_FUNCTION
