// Native regions (HRGN) as plain rectangles: Windows' headers and QuickDraw's cannot meet in one file,
// so the Windows calls (quickdraw/win/) sit behind these rectangles and an opaque region.
#pragma once

#include <vector>

namespace tb {

struct NativeRect {
    int left, top, right, bottom;
};

// A new native region, the union of the rectangles; null when Windows cannot make one.
void* NewNativeRegion(const std::vector<NativeRect>& rects);
// The rectangles of a native region; false when Windows gives no data for it.
bool NativeRegionRects(void* region, std::vector<NativeRect>& rects);
void DeleteNativeRegion(void* region);

} // namespace tb
