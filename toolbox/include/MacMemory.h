// Memory Manager of our platform layer: relocatable handles that move when they grow, lock state,
// MemError, and (in ToolboxControl.h) the live-block count and failure injection for tests.
#pragma once

#include "ToolboxBinding.h"

// HGetState bits.
enum { kHandleLockedBit = 7, kHandlePurgeableBit = 6, kHandleIsResourceBit = 5 };

#define TB_FUNCTION TB_DECLARE
#include "lists/Memory.inc"
#undef TB_FUNCTION
