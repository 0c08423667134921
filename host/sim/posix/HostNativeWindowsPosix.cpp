// The Mac host has no native windows behind its ports: selector 161 is a Windows host's.
#include "host/sim/HostInternal.h"

namespace kvh {

SInt16 AnswerNativeWindow(HostImpl&, CallFields& f, FDEngineBlock*) {
    f.handle = nullptr;
    return -1;
}

void DestroyNativeWindows(HostImpl&) {}

} // namespace kvh
