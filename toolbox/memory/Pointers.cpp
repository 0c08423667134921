// Nonrelocatable blocks: NewPtr and friends. A pointer block cannot move, so it cannot grow.
#include <cstring>

#include "memory/MemoryInternal.h"

using tb::SetMemError;

namespace {

Ptr NewPtrWith(Size byteCount, bool clear) {
    if (byteCount < 0) {
        SetMemError(paramErr);
        return nullptr;
    }
    char* block = tb::AllocateBlock(byteCount);
    if (!block) {
        SetMemError(memFullErr);
        return nullptr;
    }
    if (clear && byteCount > 0) std::memset(block, 0, size_t(byteCount));
    // Size and capacity start equal. SetPtrSize lowers the size alone, and the capacity keeps the
    // full extent that DisposePtr must unpoison.
    tb::Memory().pointers[block] = tb::PtrRecord{byteCount, byteCount};
    SetMemError(noErr);
    return block;
}

// Null and unknown addresses both give paramErr. The returned record stays valid until its entry
// is erased, even if the map grows.
tb::PtrRecord* FindPtr(Ptr p) {
    auto& pointers = tb::Memory().pointers;
    auto it = p ? pointers.find(p) : pointers.end();
    if (it == pointers.end()) {
        SetMemError(paramErr);
        return nullptr;
    }
    return &it->second;
}

} // namespace

Ptr NewPtr(Size byteCount) {
    return NewPtrWith(byteCount, false);
}

Ptr NewPtrClear(Size byteCount) {
    return NewPtrWith(byteCount, true);
}

void DisposePtr(Ptr p) {
    if (!p) {
        SetMemError(noErr);
        return;
    }
    tb::PtrRecord* r = FindPtr(p);
    if (!r) return;
    // The capacity is read from the record, so the block must be freed before the entry is erased.
    tb::FreeBlock(p, r->capacity);
    tb::Memory().pointers.erase(p);
    SetMemError(noErr);
}

Size GetPtrSize(Ptr p) {
    tb::PtrRecord* r = FindPtr(p);
    if (!r) return 0;
    SetMemError(noErr);
    return r->size;
}

void SetPtrSize(Ptr p, Size newSize) {
    tb::PtrRecord* r = FindPtr(p);
    if (!r) return;
    if (newSize < 0) {
        SetMemError(paramErr);
        return;
    }
    // Growth is refused even within the capacity: a block of 100 shrunk to 40 cannot be set to 60,
    // because the tail was given up.
    if (newSize > r->size) {
        SetMemError(memFullErr);
        return;
    }
    r->size = newSize;
    tb::PoisonTail(p, newSize, r->capacity);
    SetMemError(noErr);
}
