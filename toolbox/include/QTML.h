// QuickTime Media Layer: the calls of QuickTime for Windows that the Mac has no counterpart for. The
// 32-bit Windows plug-in reaches them through the glue table like every QuickTime call.
#pragma once

#include "ToolboxBinding.h"

#define QT_FUNCTION QT_DECLARE
#include "lists/QTML.inc"
#undef QT_FUNCTION
