// Process Manager: the serial number of the host process, settable by tests.
#include "MacMemory.h"
#include "Processes.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"

namespace {
const ProcessSerialNumber kDefaultProcess = {0, 0x0000A00F};

ProcessSerialNumber& Current() {
    static ProcessSerialNumber psn = kDefaultProcess;
    return psn;
}
} // namespace

namespace tb {
void ResetProcesses() {
    Current() = kDefaultProcess;
}
} // namespace tb

OSErr GetCurrentProcess(ProcessSerialNumber* psn) {
    if (!psn) return paramErr;
    *psn = Current();
    return noErr;
}

void TBProcess_SetCurrent(UInt32 high, UInt32 low) {
    Current() = ProcessSerialNumber{high, low};
}
