// Host calls only the Windows builds make.
#include <cstdint>
#include <cstring>

#include "framework/FourD.h"

// Sends host calls through zeroed parameter blocks and reads the answers back from them, except
// the highlight colour, which is copied from the host's low-memory block.
void* FourD::MacPortToHWND(void* port) {
    ParameterBlock b{};
    b.handle = port;
    CallFourD(161, b);
    return b.handle;
}

#if defined(KV_TARGET_WIN64)
void* FourD::GetUpdateHDC() {
    ParameterBlock b{};
    CallFourD(-161, b);
    return reinterpret_cast<void*>(intptr_t(b.param1));
}

short FourD::GetPrintInfo(TPrint*** print) {
    ParameterBlock b{};
    CallFourD(130, b);
    *print = static_cast<TPrint**>(b.handle);
    return b.error;
}

void FourD::LMGetHiliteColor(RGBColor* color) {
    if (!color) return;
    const RGBColor* hilite = nullptr;
    // Without a low-memory block, or with a null pointer at byte 272, the grey 0x7777 is answered.
    if (fMacLowMem) std::memcpy(&hilite, static_cast<const char*>(fMacLowMem) + 272, sizeof hilite);
    *color = hilite ? *hilite : RGBColor{0x7777, 0x7777, 0x7777};
}
#endif
