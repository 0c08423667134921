// Host calls only the Windows builds make.
#include "framework/FourD.h"

void* FourD::MacPortToHWND(void* port) {
    ParameterBlock b{};
    b.handle = port;
    CallFourD(161, b);
    return b.handle;
}
