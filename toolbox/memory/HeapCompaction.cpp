// The heap is the process's own memory: there is nothing to purge or compact, and the room left is
// reported as one large block.
#include "MacMemory.h"
#include "memory/MemoryInternal.h"

namespace {
constexpr Size kRoom = 0x10000000;
}

void PurgeMem(Size) {
    tb::SetMemError(noErr);
}

Size CompactMem(Size) {
    tb::SetMemError(noErr);
    return kRoom;
}

Size MaxMem(Size* grow) {
    if (grow) *grow = 0;
    tb::SetMemError(noErr);
    return kRoom;
}
