// QuickTime for Windows' conversions between native regions and its own regions.
#include "internal/NativeRegions.h"

#include "QTML.h"

// Both directions go through tb::Bands, and a source that cannot be read gives null before any
// region is made.
RgnHandle NativeRegionToMacRegion(void* nativeRegion) {
    tb::Bands bands;
    if (!tb::BandsOfNativeRegion(nativeRegion, bands)) return nullptr;
    RgnHandle region = NewRgn();
    // A region that could not be filled is disposed here, so the caller never receives a partial
    // one.
    if (region && !tb::WriteRegion(region, bands)) {
        DisposeRgn(region);
        region = nullptr;
    }
    return region;
}

void* MacRegionToNativeRegion(RgnHandle macRegion) {
    tb::Bands bands;
    if (!tb::ReadRegion(macRegion, bands)) return nullptr;
    return tb::NativeRegionOfBands(bands);
}
