// The handlers of the host's process, method and statement selectors (HostProcesses.cpp,
// HostMethods.cpp), listed in the entry table of HostEntry.cpp.
#pragma once

#include "host/sim/HostInternal.h"

namespace kvh {

// Declares the functions that answer the plug-in's process, method and statement calls. They share
// one signature, so a single table can hold them all: the host's state, the fields of the call,
// and an engine block that may be null. Arguments arrive in the call fields and results go back
// through the same fields or the engine block, while the returned SInt16 is the error code.
SInt16 AnswerProcessInfo(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerProcessCount(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFreezeProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerUnfreezeProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSleepProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFrontProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerKillProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerYield(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerYieldAbsolute(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerProcessDying(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerNewProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerMainThread(HostImpl&, CallFields&, FDEngineBlock*);

// The statement handlers keep to the signature of the process handlers above; a change to it must
// be made in all of them and in the table together.
SInt16 AnswerMethodID(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerCallMethod(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerCommandName(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerTokenize(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerTokenizeV12(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSwapTokens(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerExecTokens(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerDetokenize(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerExecTokensFunc(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerExecStatement(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerExecLongFunc(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerExecRealFunc(HostImpl&, CallFields&, FDEngineBlock*);

} // namespace kvh
