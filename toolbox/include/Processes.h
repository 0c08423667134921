// Process Manager: the serial number of the running (host) process.
#pragma once

#include "ToolboxBinding.h"

#define TB_FUNCTION TB_DECLARE
#include "lists/Processes.inc"
#undef TB_FUNCTION
