// Row bytes of pixel rows, conversions between 0x00RRGGBB colours and RGBColor, and byte swapping and
// inversion of memory in place.
#pragma once

#include "MacTypes.h"

// Bytes per row for a width and a depth (1 to 32 bits), kept even; 0 for another depth.
short CalcRowBytes(short width, short depth);
// The same with the pixel-map flag (0x8000) of a row-bytes field set.
short CalcPixmapRowBytes(short width, short depth);

RGBColor Color32ToRGB(UInt32 color);
UInt32 RGBToColor32(const RGBColor* color);
Boolean EqualRGB(const RGBColor* a, const RGBColor* b);
// Only the low 24 bits (the colour) count.
Boolean EqualColor32(UInt32 a, UInt32 b);

void invertBuffer(void* buffer, long length);
void SwappeShort(void* value);
void SwappeLong(void* value);
