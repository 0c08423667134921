// The host's Mac Toolbox compatibility library on Windows (ASINTPPC.dll): what it offers beyond the
// Mac's own calls.
#pragma once

#include "Files.h"
#include "QuickDraw.h"

#define TB_FUNCTION TB_DECLARE
#include "lists/ASI.inc"
#undef TB_FUNCTION
