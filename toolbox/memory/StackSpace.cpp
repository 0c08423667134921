// StackSpace: the free stack answered by the platform (settable by tests), sent to a patch when the
// patching kit has installed one.
#include "memory/MemoryInternal.h"

namespace tb {

long SystemStackSpace() {
    SetMemError(noErr);
    return Memory().stackSpace;
}

void SetStackSpacePatch(StackSpaceProc patch) {
    Memory().stackSpacePatch = patch;
}

StackSpaceProc StackSpacePatch() {
    return Memory().stackSpacePatch;
}

} // namespace tb

long StackSpace(void) {
    if (tb::StackSpaceProc patch = tb::Memory().stackSpacePatch) return patch();
    return tb::SystemStackSpace();
}
