// Host events.
#include "framework/FourD.h"

bool FourD::GetNextEvent(unsigned short mask, EventRecord* event) {
    SInt64 stored = 0;
    CallDual(
        -361,
        [&](auto& b) {
            b.param1 = mask;
            b.param2 = 3;
            b.param3 = 0;
            b.handle = event;
        },
        [&](auto& b, FDEngineBlock*) { stored = SInt64(b.param4); });
    return stored != 0;
}

short FourD::PostProcessEvent(long process, EventRecord* event) {
    ParameterBlock b{};
    b.param1 = process;
    b.handle = event;
    CallFourD(165, b);
    return b.error;
}
