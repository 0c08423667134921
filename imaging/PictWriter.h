// Pictures built from pixel maps: a version 2 PICT holding one bits opcode (BitsRect, PackBitsRect or
// DirectBitsRect) of the map's pixels, with room left for the host picture trailer; and the byte-order
// swaps of picture records.
#pragma once

#include "QuickDraw.h"

// `pack`: pack the rows of 24- and 32-bit maps. The picture is made (or resized) and is the caller's.
OSErr PixMapToPicture(PixMapHandle pixMap, PicHandle* picture, short pack);
OSErr IndexedPixMapToPicture(PixMapHandle pixMap, PicHandle* picture, short pack);
OSErr PixMap16BitToPicture(PixMapHandle pixMap, PicHandle* picture, short pack);
OSErr PixMap3X8BitToPicture(PixMapHandle pixMap, PicHandle* picture, short pack);

// Writes the picture of one bits opcode around the given pixel bytes and colour-table bytes (both
// already in the picture's order); `pixMap` is in the machine's order.
OSErr CreatePicture(PicHandle* picture, unsigned char opcode, Handle pixelData, long pixelBytes,
                    const void* colorTable, long colorTableBytes, const PixMap* pixMap);
// The record stored for a map: whole 32-bit words a row, no pixel-map flag, no packing.
void UsualPixMapForPicture(PixMap* out, PixMapHandle source);

void SwappeRect(Rect* rect);
void SwappePixMap(PixMap* pixMap);
void SwappePalette(ColorTable* table);
