// Native regions' data through GDI.
#include "platform/win32qt/NativeRegionData.h"

#include <windows.h>

// Reads a native region in two steps: the caller asks for the data's size, allocates a block, then
// passes both back and gets rectangles that point into that block, so they last only as long as it
// does.
static_assert(sizeof(NativeRegionRect) == sizeof(RECT), "a region's rectangles are RECTs");

unsigned long GetNativeRegionDataSize(HRGN region) {
    if (!region) return 0;
    DWORD size = GetRegionData(region, 0, nullptr);
    return size >= sizeof(RGNDATAHEADER) ? size : 0;
}

long ReadNativeRegionRects(HRGN region, void* data, unsigned long size, const NativeRegionRect** rects) {
    *rects = nullptr;
    if (!region || !data || size < sizeof(RGNDATAHEADER)) return -1;
    RGNDATA* rgn = static_cast<RGNDATA*>(data);
    if (GetRegionData(region, size, rgn) != size) return -1;
    // The header says how many rectangles follow; never more than the block holds.
    unsigned long room = (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    // With a 32-byte header and 16-byte rectangles, a 64-byte block has room for two; a count of
    // three gives -1.
    if (rgn->rdh.nCount > room) return -1;
    *rects = reinterpret_cast<const NativeRegionRect*>(rgn->Buffer);
    return long(rgn->rdh.nCount);
}

void DeleteNativeRegion(HRGN region) {
    if (region) DeleteObject(region);
}

void InvalidateNativeRect(void* window, const NativeRegionRect* rect) {
    if (!window || !rect) return;
    RECT r = {rect->left, rect->top, rect->right, rect->bottom};
    // FALSE keeps the background from being erased at the next paint.
    InvalidateRect(static_cast<HWND>(window), &r, FALSE);
}
