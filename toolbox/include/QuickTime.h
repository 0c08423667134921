// QuickTime of our platform layer.
#pragma once

#include "ToolboxBinding.h"

#define QT_FUNCTION TB_DECLARE
#include "lists/QuickTime.inc"
#undef QT_FUNCTION
