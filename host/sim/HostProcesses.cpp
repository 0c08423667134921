// Processes and the application: the current process, the free-stack check, quitting.
#include "host/sim/HostInternal.h"

namespace kvh {

SInt16 AnswerCurrentProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = host.state.currentProcess;
    return noErr;
}

SInt16 AnswerFreeStack(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param2 = host.state.freeStack;
    return host.state.freeStackError;
}

SInt16 AnswerQuit(HostImpl& host, CallFields&, FDEngineBlock*) {
    host.state.quitRequested = true;
    return noErr;
}

} // namespace kvh
