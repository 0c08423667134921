// Events: the host hands the plug-in the next event of its queue (operation -361), which is the
// platform's event queue; tests fill it through HostSim::PostEvent.
#include "Events.h"
#include "ToolboxControl.h"
#include "host/sim/HostInternal.h"

namespace kvh {

// param1: the event mask; handle: the record to fill; param4 answers whether an event was stored.
SInt16 AnswerGetNextEvent(HostImpl&, CallFields& f, FDEngineBlock*) {
    EventRecord* record = static_cast<EventRecord*>(f.handle);
    if (!record) return paramErr;
    f.param4 = GetNextEvent(EventMask(f.param1 & 0xFFFF), record) ? 1 : 0;
    return noErr;
}

void HostSim::PostEvent(const EventRecord& event) {
    TBEvents_Post(&event);
}

} // namespace kvh
