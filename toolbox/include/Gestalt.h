// Gestalt: the platform's answers by selector ('qtim' QuickTime, 'qtvv' QuickTime VR, 'sysv' system).
#pragma once

#include "ToolboxBinding.h"

#define TB_FUNCTION TB_DECLARE
#include "lists/Gestalt.inc"
#undef TB_FUNCTION
