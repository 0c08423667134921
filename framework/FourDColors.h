// The host's default colours by platform interface, as the colour helpers outside FourD use them.
#pragma once

#include "MacTypes.h"

extern const UInt32 g4DHackColors[4][4];
// 0x00RRGGBB of a default colour -4 to -1; 0xFFFFFF for other numbers or an unreadable interface.
long Hack4DStdColor(long colour);
// The index for FourD::GetDrawingColor of a default colour, or -1.
long MapDefaultColorToSysColors4DSelector(long colour);
