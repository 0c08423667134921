// The host library's native region of a host region. The library keeps it: one per region, made again
// at each request (the region may have changed since), released at the platform's reset.
#include <map>

#include "ASI.h"
#include "ToolboxControl.h"
#include "internal/NativeRegions.h"

namespace {

std::map<RgnHandle, void*>& NativeRegions() {
    static std::map<RgnHandle, void*>* regions = new std::map<RgnHandle, void*>;
    return *regions;
}

} // namespace

TB_API void* ASI_RgnToHRGN(RgnHandle rgn) {
    tb::Bands bands;
    if (!tb::ReadRegion(rgn, bands)) return nullptr;
    auto held = NativeRegions().find(rgn);
    if (held != NativeRegions().end()) {
        tb::DeleteNativeRegion(held->second);
        NativeRegions().erase(held);
    }
    void* made = tb::NativeRegionOfBands(bands);
    if (made) NativeRegions()[rgn] = made;
    return made;
}

TB_API long TBASI_LiveNativeRegions(void) {
    return long(NativeRegions().size());
}

namespace tb {
void ResetNativeRegions() {
    for (auto& held : NativeRegions())
        DeleteNativeRegion(held.second);
    NativeRegions().clear();
}
} // namespace tb
