// Host windows and the application.
#include "framework/FourD.h"

SInt32 FourD::Quit() {
    ParameterBlock b{};
    return CallFourD(136, b);
}
