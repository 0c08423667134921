// Menu Manager of our platform layer: the menu bar, whose height the screen layout needs, and menus
// whose items can be enabled and disabled.
#pragma once

#include "MacWindows.h"

#define TB_FUNCTION TB_DECLARE
struct OpaqueMenuRef;
typedef OpaqueMenuRef* MenuRef;

#include "lists/Menus.inc"
#undef TB_FUNCTION
