// Native regions as rectangles, through GDI (compiled into each library that keeps a QuickDraw).
#include <windows.h>

#include "internal/NativeRegionRects.h"

namespace tb {

// Converts between rectangle lists and GDI regions passed as void*, where the caller owns what
// NewNativeRegion returns and frees it with DeleteNativeRegion.
void* NewNativeRegion(const std::vector<NativeRect>& rects) {
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    if (!result) return nullptr;
    for (const NativeRect& r : rects) {
        HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        bool joined = piece && CombineRgn(result, result, piece, RGN_OR) != ERROR;
        // CombineRgn has already merged the shape into result, so the piece can go whether or not
        // the join worked.
        if (piece) DeleteObject(piece);
        if (!joined) {
            DeleteObject(result);
            return nullptr;
        }
    }
    return result;
}

bool NativeRegionRects(void* region, std::vector<NativeRect>& rects) {
    rects.clear();
    if (!region) return false;
    HRGN hrgn = static_cast<HRGN>(region);
    // The call without a buffer answers the bytes needed; the second call fills them.
    DWORD size = GetRegionData(hrgn, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) return false;
    std::vector<char> data(size);
    RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
    if (GetRegionData(hrgn, size, rgn) != size) return false;
    const RECT* r = reinterpret_cast<const RECT*>(rgn->Buffer);
    // An empty region has a count of 0 and succeeds with no rectangles.
    for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
        rects.push_back({int(r[i].left), int(r[i].top), int(r[i].right), int(r[i].bottom)});
    return true;
}

void DeleteNativeRegion(void* region) {
    if (region) DeleteObject(static_cast<HRGN>(region));
}

} // namespace tb
