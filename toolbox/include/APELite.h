// Code patching kit: APEPatchCreate sends every call of a system routine to a patch and answers the
// address through which the original still runs; APEPatchSetAddress(original, nullptr) removes it.
#pragma once

#include "ToolboxBinding.h"

#define TB_FUNCTION TB_DECLARE
#include "lists/APELite.inc"
#undef TB_FUNCTION
