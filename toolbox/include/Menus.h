// Menu Manager of our platform layer: only the menu bar, whose height the screen layout needs.
#pragma once

#include "MacWindows.h"

#define TB_FUNCTION TB_DECLARE
struct OpaqueMenuRef;
typedef OpaqueMenuRef* MenuRef;

#include "lists/Menus.inc"
#undef TB_FUNCTION
