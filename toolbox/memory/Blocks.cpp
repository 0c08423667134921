// The heap beneath handles and pointers: block allocation with failure injection, the state object,
// and the reset. Shrunk tails are poisoned under AddressSanitizer so reads past a block's size are caught.
#include <new>

#include "ToolboxControl.h"
#include "internal/Reset.h"
#include "memory/MemoryInternal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TB_POISON(p, n) ((void)(p), (void)(n))
#define TB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tb {

namespace {
// Larger requests are refused with memFullErr rather than handed to the allocator.
constexpr Size kMaxBlockSize = 256 * 1024 * 1024;

bool AllocationAllowed() {
    MemoryState& m = Memory();
    if (!m.failArmed) return true;
    if (m.failAfter > 0) {
        --m.failAfter;
        return true;
    }
    if (m.failCount == 0) {
        m.failArmed = false;
        return true;
    }
    if (m.failCount > 0) --m.failCount;
    return false;
}
} // namespace

MemoryState& Memory() {
    static MemoryState state;
    return state;
}

char* AllocateBlock(Size n) {
    if (n < 0 || n > kMaxBlockSize || !AllocationAllowed()) return nullptr;
    return static_cast<char*>(::operator new(size_t(n), std::nothrow));
}

void FreeBlock(char* block, Size capacity) {
    if (!block) return;
    TB_UNPOISON(block, size_t(capacity));
    ::operator delete(block);
}

void PoisonTail(char* block, Size size, Size capacity) {
    if (block && capacity > size) TB_POISON(block + size, size_t(capacity - size));
}

void UnpoisonBlock(char* block, Size capacity) {
    if (block) TB_UNPOISON(block, size_t(capacity));
}

// Live blocks survive a reset: their owners may still hold them. Tests compare counts to a baseline.
void ResetMemory() {
    MemoryState& m = Memory();
    m.memError = noErr;
    m.failArmed = false;
    m.failAfter = 0;
    m.failCount = 0;
    m.stackSpace = 512 * 1024;
}

} // namespace tb

long TBMem_LiveHandles(void) {
    return long(tb::Memory().handles.size());
}

long TBMem_LivePointers(void) {
    return long(tb::Memory().pointers.size());
}

void TBMem_FailAllocations(long after, long count) {
    tb::MemoryState& m = tb::Memory();
    m.failArmed = count != 0;
    m.failAfter = after > 0 ? after : 0;
    m.failCount = count;
}

int TBMem_HeapID(void) {
    return KV_TB_HEAP_ID;
}

int TBMem_HandleHeap(Handle h) {
    if (!h) return -1;
    tb::MemoryState& m = tb::Memory();
    auto it = m.handles.find(reinterpret_cast<tb::MasterRecord*>(h));
    return it == m.handles.end() ? -1 : (*it)->heap;
}

void TBMem_SetStackSpace(long bytes) {
    tb::Memory().stackSpace = bytes;
}
