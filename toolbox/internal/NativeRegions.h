// Windows regions (HRGN) to and from the areas the region calls work on, rectangle by rectangle.
// Windows builds only.
#pragma once

#include <windows.h>

#include <vector>

#include "internal/QDRegions.h"

namespace tb {

// A new HRGN of the area (empty for an empty area); null when Windows cannot make one.
inline HRGN NativeRegionOfBands(const Bands& bands) {
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    if (!result) return nullptr;
    for (const Band& band : bands) {
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
            HRGN piece = CreateRectRgn(band.xs[i], band.top, band.xs[i + 1], band.bottom);
            if (!piece || CombineRgn(result, result, piece, RGN_OR) == ERROR) {
                if (piece) DeleteObject(piece);
                DeleteObject(result);
                return nullptr;
            }
            DeleteObject(piece);
        }
    }
    return result;
}

// The area of an HRGN; false when Windows gives no data for it.
inline bool BandsOfNativeRegion(HRGN region, Bands& out) {
    out.clear();
    if (!region) return false;
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) return false;
    std::vector<char> data(size);
    RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
    if (GetRegionData(region, size, rgn) != size) return false;
    const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
    for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
        out = CombineBands(out, RectBands(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom),
                           RgnOp::Union);
    return true;
}

} // namespace tb
