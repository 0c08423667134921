// Windows' native regions (HRGN) as plain rectangles, for the region bridges: Windows' headers and the
// Toolbox's cannot meet in one file.
#pragma once

struct HRGN__;
typedef HRGN__* HRGN;

// A rectangle as Windows lays it out in a region's data.
struct NativeRegionRect {
    long left, top, right, bottom;
};

// The bytes of a region's data (0 when it has none).
unsigned long GetNativeRegionDataSize(HRGN region);
// Reads a region's data into the caller's block of that size; the number of rectangles, which then
// lie at *rects inside the block, or -1 when Windows gives no data.
long ReadNativeRegionRects(HRGN region, void* data, unsigned long size, const NativeRegionRect** rects);
void DeleteNativeRegion(HRGN region);

// Invalidates a rectangle of a native window (a null window does nothing).
void InvalidateNativeRect(void* window, const NativeRegionRect* rect);
