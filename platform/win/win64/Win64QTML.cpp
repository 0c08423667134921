// The 64-bit build has no QuickTime: the lazy start records -2093, so every command that needs
// QuickTime is refused, and there is nothing to shut down.
#include "framework/KPlug.h"

namespace {
const long kNoQuickTimeErr = -2093;
}

long QTML_Init() {
    gQuickTimeVersion = 0;
    gQuickTimeVRVersion = 0;
    return kNoQuickTimeErr;
}

void QTML_Deinit() {}
