// Fixed-point arithmetic of our platform layer (16.16 `Fixed`, 2.30 `Fract`), with the Toolbox's rounding,
// overflow pinning and division-by-zero answers.
#pragma once

#include "ToolboxBinding.h"

constexpr Fixed fixed1 = 0x00010000;
constexpr Fract fract1 = 0x40000000;

#define TB_FUNCTION TB_DECLARE
#include "lists/FixMath.inc"
#undef TB_FUNCTION
