// Host calls only the Windows builds make.
#include <cstring>

#include "framework/FourD.h"

void* FourD::MacPortToHWND(void* port) {
    ParameterBlock b{};
    b.handle = port;
    CallFourD(161, b);
    return b.handle;
}

#if defined(KV_TARGET_WIN64)
void FourD::LMGetHiliteColor(RGBColor* color) {
    if (!color) return;
    const RGBColor* hilite = nullptr;
    if (fMacLowMem) std::memcpy(&hilite, static_cast<const char*>(fMacLowMem) + 272, sizeof hilite);
    *color = hilite ? *hilite : RGBColor{0x7777, 0x7777, 0x7777};
}
#endif
