// Windows regions (HRGN) to and from the areas the region calls work on, rectangle by rectangle.
// Windows builds only.
#pragma once

#include <vector>

#include "internal/NativeRegionRects.h"
#include "internal/QDRegions.h"

namespace tb {

inline void* NativeRegionOfBands(const Bands& bands) {
    std::vector<NativeRect> rects;
    for (const Band& band : bands)
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
            rects.push_back({band.xs[i], band.top, band.xs[i + 1], band.bottom});
    return NewNativeRegion(rects);
}

inline bool BandsOfNativeRegion(void* region, Bands& out) {
    out.clear();
    std::vector<NativeRect> rects;
    if (!NativeRegionRects(region, rects)) return false;
    for (const NativeRect& r : rects)
        out = CombineBands(out, RectBands(r.left, r.top, r.right, r.bottom), RgnOp::Union);
    return true;
}

} // namespace tb
