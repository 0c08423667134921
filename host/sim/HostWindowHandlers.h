// The handlers of the host's window, colour, printer and alert selectors (HostWindows.cpp), listed in
// the entry table of HostEntry.cpp.
#pragma once

#include "host/sim/HostInternal.h"

namespace kvh {

// These functions share one signature, so a table can call them all alike. Arguments and answers
// use the same `CallFields`, which means an answer may overwrite what the caller passed in, while
// the returned number is the error code. The engine block is null on a classic call, and a handler
// that uses it must allow for that.
SInt16 AnswerWindowProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetWindowProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerIsFocusable(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetFocusable(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerIsFocused(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetFocused(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFocusedWindow(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerPlatformInterface(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSystemColors(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerAlert(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerPrinterBusy(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerAcquirePrinter(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerReleasePrinter(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerUpdateHDC(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerTip(HostImpl&, CallFields&, FDEngineBlock*);

} // namespace kvh
