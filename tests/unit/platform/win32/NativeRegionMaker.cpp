// Native regions for the bridge tests, made through GDI (apart from the Toolbox headers).
#include "tests/unit/platform/win32/NativeRegionMaker.h"

#include <windows.h>

HRGN MakeNativeRegion(const NativeRegionRect* rects, int count) {
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        HRGN piece =
            CreateRectRgn(int(rects[i].left), int(rects[i].top), int(rects[i].right), int(rects[i].bottom));
        CombineRgn(result, result, piece, RGN_OR);
        DeleteObject(piece);
    }
    return result;
}

bool IsNativeRegion(void* region) {
    return region && GetObjectType(static_cast<HGDIOBJ>(region)) == OBJ_REGION;
}
