// The host library's native region of a host region. The library keeps it: one per region, made again
// at each request (the region may have changed since), released at the platform's reset.
#include <windows.h>

#include <map>

#include "ASI.h"
#include "ToolboxControl.h"
#include "internal/NativeRegions.h"

namespace {

std::map<RgnHandle, HRGN>& NativeRegions() {
    static std::map<RgnHandle, HRGN>* regions = new std::map<RgnHandle, HRGN>;
    return *regions;
}

} // namespace

TB_API void* ASI_RgnToHRGN(RgnHandle rgn) {
    tb::Bands bands;
    if (!tb::ReadRegion(rgn, bands)) return nullptr;
    HRGN& held = NativeRegions()[rgn];
    if (held) DeleteObject(held);
    held = tb::NativeRegionOfBands(bands);
    HRGN made = held;
    if (!made) NativeRegions().erase(rgn);
    return made;
}

TB_API long TBASI_LiveNativeRegions(void) {
    return long(NativeRegions().size());
}

namespace tb {
void ResetNativeRegions() {
    for (auto& held : NativeRegions())
        DeleteObject(held.second);
    NativeRegions().clear();
}
} // namespace tb
