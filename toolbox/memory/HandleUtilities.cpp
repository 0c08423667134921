// Block moves and the handle copy and concatenation calls, built on the handle primitives.
#include <cstring>
#include <functional>
#include <vector>

#include "memory/MemoryInternal.h"

using tb::FindHandle;
using tb::MasterRecord;
using tb::SetMemError;

namespace {

// Whether [p, p + n) lies inside the handle's current block: such a source would move with the block.
bool InsideBlock(const void* p, Size n, const MasterRecord* r) {
    // Zero bytes never count as inside, nor does anything when the handle has been emptied. The
    // end is exclusive: in a 10-byte block, master + 9 is inside and master + 10 is not. std::less
    // is used because a plain < between pointers into unrelated blocks has no specified result.
    if (!r->master || n <= 0) return false;
    const char* c = static_cast<const char*>(p);
    return !std::less<const char*>()(c, r->master) && std::less<const char*>()(c, r->master + r->size);
}

// Writes size bytes of src at offset `at` of the handle after sizing it to at + size. A source inside the
// handle's own block is copied aside first, since growing moves the block.
OSErr PutBytes(MasterRecord* r, Size at, const void* src, Size size) {
    std::vector<char> aside;
    // A shrink needs the copy too. With an 8-byte block and a source at master + 4 of 4 bytes, the
    // resize to 4 poisons bytes 4 to 7 under AddressSanitizer before they are read. The vector
    // must outlive the memmove, since src then points into it.
    if (InsideBlock(src, size, r)) {
        aside.assign(static_cast<const char*>(src), static_cast<const char*>(src) + size);
        src = aside.data();
    }
    if (!tb::ResizeHandleBlock(r, at + size)) return tb::Memory().memError;
    if (size > 0) std::memmove(r->master + at, src, size_t(size));
    return noErr;
}

} // namespace

// Same move as BlockMoveData, with the same MemError results.
void BlockMove(const void* src, void* dst, Size count) {
    BlockMoveData(src, dst, count);
}

void BlockMoveData(const void* src, void* dst, Size count) {
    // The count is tested before the pointers, so null pointers with a count of 0 or less give
    // noErr.
    if (count <= 0) {
        SetMemError(noErr);
        return;
    }
    if (!src || !dst) {
        SetMemError(paramErr);
        return;
    }
    // memmove, because the two ranges may overlap.
    std::memmove(dst, src, size_t(count));
    SetMemError(noErr);
}

void BlockZero(void* dst, Size count) {
    if (count <= 0) {
        SetMemError(noErr);
        return;
    }
    if (!dst) {
        SetMemError(paramErr);
        return;
    }
    std::memset(dst, 0, size_t(count));
    SetMemError(noErr);
}

// On success the caller's variable is overwritten with the copy and the original stays live, so
// keep another reference to it. On failure the variable is untouched. The copy starts with no
// flags: lock, purge and resource bits are not carried over.
OSErr HandToHand(Handle* theHndl) {
    if (!theHndl) {
        SetMemError(paramErr);
        return paramErr;
    }
    MasterRecord* r = FindHandle(*theHndl);
    if (!r) return MemError();
    if (!r->master) {
        SetMemError(nilHandleErr);
        return nilHandleErr;
    }
    Handle copy = NewHandle(r->size);
    if (!copy) return MemError();
    if (r->size > 0) std::memcpy(*copy, r->master, size_t(r->size));
    *theHndl = copy;
    return noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size) {
    if (!dstHndl || size < 0 || (!srcPtr && size > 0)) {
        SetMemError(paramErr);
        return paramErr;
    }
    Handle h = NewHandle(size);
    // A failed allocation clears the caller's handle, while the parameter errors above leave it as
    // it was.
    if (!h) {
        *dstHndl = nullptr;
        return MemError();
    }
    if (size > 0) std::memcpy(*h, srcPtr, size_t(size));
    *dstHndl = h;
    return noErr;
}

OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size) {
    if (size < 0 || (!srcPtr && size > 0)) {
        SetMemError(paramErr);
        return paramErr;
    }
    MasterRecord* r = FindHandle(dstHndl);
    if (!r) return MemError();
    // Writing at offset 0 makes size the handle's whole new size, so old contents past it are
    // dropped.
    OSErr err = PutBytes(r, 0, srcPtr, size);
    SetMemError(err);
    return err;
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, long size) {
    if (size < 0 || (!ptr1 && size > 0)) {
        SetMemError(paramErr);
        return paramErr;
    }
    MasterRecord* r = FindHandle(hand2);
    if (!r) return MemError();
    // The old size is the write offset: 3 bytes appended to 5 resize the handle to 8 and land at
    // offset 5. An emptied handle starts at 0. Growing a locked handle fails with memFullErr.
    OSErr err = PutBytes(r, r->master ? r->size : 0, ptr1, size);
    SetMemError(err);
    return err;
}

OSErr HandAndHand(Handle hand1, Handle hand2) {
    MasterRecord* r1 = FindHandle(hand1);
    if (!r1) return MemError();
    MasterRecord* r2 = FindHandle(hand2);
    if (!r2) return MemError();
    if (!r1->master) {
        SetMemError(nilHandleErr);
        return nilHandleErr;
    }
    // Both arguments may be the same handle: the source then lies in the block being grown,
    // PutBytes copies it aside, and 6 bytes become 12. The size is passed by value, so the resize
    // does not change how much is copied.
    OSErr err = PutBytes(r2, r2->master ? r2->size : 0, r1->master, r1->size);
    SetMemError(err);
    return err;
}
