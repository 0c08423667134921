// Regions between the host and QuickTime. The two keep regions of their own and share only Windows'
// native regions: the host library gives the native form of a host region, QuickTime converts to and
// from its own, and the way back into a host region is rebuilt rectangle by rectangle.
#include "ASI.h"
#include "MacMemory.h"
#include "QTML.h"
#include "platform/win32qt/NativeRegionData.h"
#include "platform/win32qt/Win32Bridges.h"

RgnHandle ASIRgnToQTMLRgn(RgnHandle asiRgn, RgnHandle* qtmlRgn) {
    if (*qtmlRgn) QTMLDisposeRgn(*qtmlRgn);
    *qtmlRgn = nullptr;
    // The host library keeps the native region it gives.
    void* native = ASI_RgnToHRGN(asiRgn);
    if (native) *qtmlRgn = NativeRegionToMacRegion(native);
    return *qtmlRgn;
}

void QTMLRgnToASIRgn(RgnHandle qtmlRgn, RgnHandle* asiRgn) {
    *asiRgn = nullptr;
    HRGN native = static_cast<HRGN>(MacRegionToNativeRegion(qtmlRgn));
    if (!native) return;
    *asiRgn = HRGNToASIRgn(native);
    DeleteNativeRegion(native);
}

RgnHandle HRGNToASIRgn(HRGN region) {
    unsigned long size = GetNativeRegionDataSize(region);
    if (size == 0) return nullptr;
    Ptr data = NewPtr(Size(size));
    if (!data) return nullptr;
    RgnHandle result = nullptr;
    const NativeRegionRect* rects = nullptr;
    long count = ReadNativeRegionRects(region, data, size, &rects);
    if (count >= 0) {
        result = NewRgn();
        RgnHandle work = NewRgn();
        if (!work && result) {
            DisposeRgn(result);
            result = nullptr;
        }
        for (long i = 0; result && i < count; ++i) {
            SetRectRgn(work, short(rects[i].left), short(rects[i].top), short(rects[i].right),
                       short(rects[i].bottom));
            UnionRgn(result, work, result);
            if (QDError() != noErr) {
                DisposeRgn(result);
                result = nullptr;
            }
        }
        if (work) DisposeRgn(work);
    }
    DisposePtr(data);
    return result;
}
