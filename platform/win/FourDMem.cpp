// Handles of the host's memory through its version-11 handle operations.
#include "platform/win/FourDMem.h"

#include <cstring>

#include "framework/FourD.h"

namespace {

// Wraps the host's handle calls and keeps the latest outcome in sMemError, which FourDMemError
// reads without resetting. Callers of the functions without a status result must query it before
// the next call overwrites it. The append and copy functions build on the allocation and resize
// functions here and return the same code directly.
OSErr sMemError = noErr;

OSErr Set(OSErr error) {
    sMemError = error;
    return error;
}

} // namespace

extern "C" {

Handle FourDNewHandle(long size) {
    Handle h = FourD::NewHandleV11(size);
    Set(h ? noErr : memFullErr);
    return h;
}

Handle FourDNewHandleClear(long size) {
    // The allocation has already recorded its outcome, so clearing leaves the error code alone. A
    // null handle comes back unchanged.
    Handle h = FourDNewHandle(size);
    if (h && size > 0) {
        FourD::LockHandleV11(h);
        std::memset(*h, 0, size_t(size));
        FourD::UnlockHandleV11(h);
    }
    return h;
}

void FourDDisposeHandle(Handle h) {
    if (!h) {
        Set(nilHandleErr);
        return;
    }
    FourD::DisposeHandleV11(h);
    Set(noErr);
}

OSErr FourDMemError(void) {
    return sMemError;
}

long FourDGetHandleSize(Handle h) {
    if (!h) {
        Set(nilHandleErr);
        return 0;
    }
    Set(noErr);
    return FourD::GetHandleSizeV11(h);
}

void FourDSetHandleSize(Handle h, long size) {
    if (!h) {
        Set(nilHandleErr);
        return;
    }
    Set(FourD::SetHandleSizeV11(h, size) ? noErr : memFullErr);
}

void FourDHLock(Handle h) {
    if (!h) {
        Set(nilHandleErr);
        return;
    }
    FourD::LockHandleV11(h);
    Set(noErr);
}

void FourDHUnlock(Handle h) {
    if (!h) {
        Set(nilHandleErr);
        return;
    }
    FourD::UnlockHandleV11(h);
    Set(noErr);
}

void FourDBlockMove(const void* source, void* destination, long count) {
    if (count > 0 && source && destination) std::memmove(destination, source, size_t(count));
}

OSErr FourDPtrAndHand(const void* source, Handle destination, long count) {
    if (count < 0 || !destination || (!source && count > 0)) return Set(paramErr);
    if (count == 0) return Set(noErr);
    long size = FourD::GetHandleSizeV11(destination);
    // Resizing may move the block, so the master pointer is read again only after it. With 10
    // bytes present and 4 to add, the handle grows to 14 and the copy starts at offset 10.
    FourDSetHandleSize(destination, size + count);
    if (sMemError != noErr) return sMemError;
    std::memmove(*destination + size, source, size_t(count));
    return Set(noErr);
}

OSErr FourDHandAndHand(Handle source, Handle destination) {
    if (!source || !destination) return Set(paramErr);
    long count = FourD::GetHandleSizeV11(source);
    // FourDPtrAndHand receives a raw pointer into source, and growing the destination could move
    // an unlocked block from under it.
    FourD::LockHandleV11(source);
    OSErr error = FourDPtrAndHand(*source, destination, count);
    FourD::UnlockHandleV11(source);
    return error;
}

OSErr FourDPtrToHand(const void* source, Handle* destination, long count) {
    if (!destination || count < 0 || (!source && count > 0)) return Set(paramErr);
    Handle h = FourDNewHandle(count);
    *destination = h;
    if (!h) return sMemError;
    if (count > 0) std::memmove(*h, source, size_t(count));
    return Set(noErr);
}

} // extern "C"
