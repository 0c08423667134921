// Relocatable handles: a master pointer with its record, blocks that move whenever they grow (so a stale
// pointer into the old block is caught), lock and purge state, and MemError after every call.
#include <cstring>
#include <new>

#include "memory/MemoryInternal.h"

namespace tb {

// The address is looked up in the registry as a plain key and its magic is read only once it is
// found there. The cast holds because master is the record's first member. Success leaves MemError
// as it was, so callers set it themselves.
MasterRecord* FindHandle(Handle h) {
    if (!h) {
        SetMemError(nilHandleErr);
        return nullptr;
    }
    MemoryState& m = Memory();
    auto it = m.handles.find(reinterpret_cast<MasterRecord*>(h));
    if (it == m.handles.end() || (*it)->magic != kHandleMagic) {
        SetMemError(paramErr);
        return nullptr;
    }
    return *it;
}

bool SetHandleResourceFlag(Handle h, bool isResource) {
    MasterRecord* r = FindHandle(h);
    if (!r) return false;
    r->flags = isResource ? UInt8(r->flags | (1 << kHandleIsResourceBit))
                          : UInt8(r->flags & ~(1 << kHandleIsResourceBit));
    SetMemError(noErr);
    return true;
}

// There is one slot: a new hook replaces the last, and null turns the call in DisposeHandle off.
void SetResourceDisposeHook(HandleDisposeHook hook) {
    Memory().resourceDisposeHook = hook;
}

namespace {

bool IsLocked(const MasterRecord* r) {
    return (r->flags & (1 << kHandleLockedBit)) != 0;
}

Handle NewHandleWith(Size byteCount, bool clear) {
    if (byteCount < 0) {
        SetMemError(paramErr);
        return nullptr;
    }
    // A size of 0 still yields a non-null block, so an empty handle differs from an emptied one,
    // whose master pointer is null.
    char* block = AllocateBlock(byteCount);
    MasterRecord* r = block ? new (std::nothrow)
                                  MasterRecord{block, kHandleMagic, KV_TB_HEAP_ID, byteCount, byteCount, 0}
                            : nullptr;
    // Either the block or the record may have failed. FreeBlock ignores null, so one path serves
    // both and leaks neither.
    if (!r) {
        FreeBlock(block, byteCount);
        SetMemError(memFullErr);
        return nullptr;
    }
    if (clear && byteCount > 0) std::memset(block, 0, size_t(byteCount));
    Memory().handles.insert(r);
    SetMemError(noErr);
    return &r->master;
}

// Leaves the record registered with its flags and magic, so the handle stays valid but has no
// block. Callers that still need the old size must save it first.
void FreeMaster(MasterRecord* r) {
    FreeBlock(r->master, r->capacity);
    r->master = nullptr;
    r->size = 0;
    r->capacity = 0;
}

// Moves the block to a fresh one of the same size; stays in place when no memory is left.
void MoveBlock(MasterRecord* r) {
    if (!r->master) return;
    const Size size = r->size;
    // Goes straight to operator new rather than AllocateBlock, so a move does not use up an
    // injected failure.
    char* block = static_cast<char*>(::operator new(size_t(size), std::nothrow));
    if (!block) return;
    std::memcpy(block, r->master, size_t(size));
    FreeMaster(r);
    r->master = block;
    r->size = size;
    r->capacity = size;
}

} // namespace

// Shrinks in place; growth allocates a new block, copies and frees the old one. A locked block cannot
// move, so it cannot grow. Sets MemError.
bool ResizeHandleBlock(MasterRecord* r, Size newSize) {
    if (newSize < 0) {
        SetMemError(paramErr);
        return false;
    }
    // Capacity is kept but not reused: a block of 100 shrunk to 40 and then set to 60 takes the
    // growth path, as 60 exceeds the size of 40. An unchanged or smaller size succeeds even when
    // the handle is locked.
    if (r->master && newSize <= r->size) {
        r->size = newSize;
        PoisonTail(r->master, newSize, r->capacity);
        SetMemError(noErr);
        return true;
    }
    if (IsLocked(r)) {
        SetMemError(memFullErr);
        return false;
    }
    // The old block is freed after the new one is in hand, so a refused growth leaves contents and
    // size intact. An emptied handle also comes here, even for a new size of 0, and gets a real
    // block.
    char* block = AllocateBlock(newSize);
    if (!block) {
        SetMemError(memFullErr);
        return false;
    }
    if (r->master) std::memcpy(block, r->master, size_t(r->size));
    FreeMaster(r);
    r->master = block;
    r->size = newSize;
    r->capacity = newSize;
    SetMemError(noErr);
    return true;
}

} // namespace tb

using tb::FindHandle;
using tb::MasterRecord;
using tb::SetMemError;

Handle NewHandle(Size byteCount) {
    return tb::NewHandleWith(byteCount, false);
}

Handle NewHandleClear(Size byteCount) {
    return tb::NewHandleWith(byteCount, true);
}

void DisposeHandle(Handle h) {
    // Disposing null succeeds, whereas the calls that go to FindHandle first report nilHandleErr
    // for it.
    if (!h) {
        SetMemError(noErr);
        return;
    }
    MasterRecord* r = FindHandle(h);
    if (!r) return;
    tb::MemoryState& m = tb::Memory();
    // The hook runs while the handle is still registered and has its block, so it can still be
    // looked up and read. A lock does not prevent disposal.
    if ((r->flags & (1 << kHandleIsResourceBit)) && m.resourceDisposeHook) m.resourceDisposeHook(h);
    tb::FreeMaster(r);
    r->magic = 0;
    m.handles.erase(r);
    delete r;
    SetMemError(noErr);
}

Size GetHandleSize(Handle h) {
    MasterRecord* r = FindHandle(h);
    if (!r) return 0;
    // A size of 0 is returned for an unknown handle, an emptied one and a truly empty one;
    // MemError tells them apart.
    SetMemError(r->master ? noErr : nilHandleErr);
    return r->master ? r->size : 0;
}

void SetHandleSize(Handle h, Size newSize) {
    if (MasterRecord* r = FindHandle(h)) tb::ResizeHandleBlock(r, newSize);
}

void HLock(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        // The lock is one bit, not a count: a single HUnlock undoes any number of HLock calls.
        r->flags |= UInt8(1 << kHandleLockedBit);
        SetMemError(noErr);
    }
}

void HLockHi(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        // The move must come before the lock bit is set. A handle that is already locked stays
        // put, because callers may hold pointers into its block.
        if (!tb::IsLocked(r)) tb::MoveBlock(r);
        r->flags |= UInt8(1 << kHandleLockedBit);
        SetMemError(noErr);
    }
}

void HUnlock(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        r->flags &= UInt8(~(1 << kHandleLockedBit));
        SetMemError(noErr);
    }
}

// The result is 0 both for a bad handle and for one with no flags set; check MemError to tell
// which.
SInt8 HGetState(Handle h) {
    MasterRecord* r = FindHandle(h);
    if (!r) return 0;
    SetMemError(noErr);
    return SInt8(r->flags);
}

void HSetState(Handle h, SInt8 flags) {
    if (MasterRecord* r = FindHandle(h)) {
        // Bits outside this mask keep their current value. A state saved before the handle became
        // a resource can thus be restored without clearing its resource flag.
        const UInt8 settable = UInt8((1 << kHandleLockedBit) | (1 << kHandlePurgeableBit));
        r->flags = UInt8((r->flags & ~settable) | (UInt8(flags) & settable));
        SetMemError(noErr);
    }
}

Boolean IsHandleLocked(Handle h) {
    MasterRecord* r = FindHandle(h);
    if (!r) return false;
    SetMemError(noErr);
    return tb::IsLocked(r);
}

Boolean IsHandleValid(Handle h) {
    // An emptied handle counts as valid, since just the record is checked.
    MasterRecord* r = FindHandle(h);
    if (!r) return false;
    SetMemError(noErr);
    return true;
}

void HNoPurge(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        r->flags &= UInt8(~(1 << kHandlePurgeableBit));
        SetMemError(noErr);
    }
}

void HPurge(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        r->flags |= UInt8(1 << kHandlePurgeableBit);
        SetMemError(noErr);
    }
}

void MoveHHi(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        if (tb::IsLocked(r)) {
            SetMemError(memLockedErr);
            return;
        }
        // Pointers taken from the handle before this call are stale once the block moves. With no
        // memory for a move, the block stays and the result is still noErr.
        tb::MoveBlock(r);
        SetMemError(noErr);
    }
}

void EmptyHandle(Handle h) {
    if (MasterRecord* r = FindHandle(h)) {
        if (tb::IsLocked(r)) {
            SetMemError(memPurErr);
            return;
        }
        // The handle itself survives without a block; ReallocateHandle or SetHandleSize can give
        // it one again.
        tb::FreeMaster(r);
        SetMemError(noErr);
    }
}

void ReallocateHandle(Handle h, Size byteCount) {
    MasterRecord* r = FindHandle(h);
    if (!r) return;
    if (tb::IsLocked(r)) {
        SetMemError(memLockedErr);
        return;
    }
    if (byteCount < 0) {
        SetMemError(paramErr);
        return;
    }
    // Freeing first discards the old contents and makes the resize take its allocation path. If
    // that fails, the handle is left emptied with memFullErr. The negative size is refused earlier
    // so that a bad call loses nothing.
    tb::FreeMaster(r);
    tb::ResizeHandleBlock(r, byteCount);
}

OSErr MemError(void) {
    // Reading the error does not clear it; it stands until the next call that sets it.
    return tb::Memory().memError;
}
