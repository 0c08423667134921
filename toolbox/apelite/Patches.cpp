// The code patching kit: StackSpace is the one routine it can patch. The answer of APEPatchCreate is the
// system's own StackSpace, which never consults the patch, so a patch can call through it safely.
#include "APELite.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"
#include "memory/MemoryInternal.h"

namespace {
void* OriginalStackSpace() {
    return reinterpret_cast<void*>(&tb::SystemStackSpace);
}
} // namespace

namespace tb {
void ResetAPE() {
    SetStackSpacePatch(nullptr);
}
} // namespace tb

void* APEPatchCreate(const void* routine, const void* patch) {
    if (!patch || routine != reinterpret_cast<const void*>(&StackSpace)) return nullptr;
    tb::SetStackSpacePatch(reinterpret_cast<tb::StackSpaceProc>(const_cast<void*>(patch)));
    return OriginalStackSpace();
}

void APEPatchSetAddress(void* original, const void* newAddress) {
    if (original != OriginalStackSpace()) return;
    tb::SetStackSpacePatch(reinterpret_cast<tb::StackSpaceProc>(const_cast<void*>(newAddress)));
}

Boolean TBAPE_StackSpacePatched(void) {
    return tb::StackSpacePatch() != nullptr;
}
