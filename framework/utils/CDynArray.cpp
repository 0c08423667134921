// CDynArray: items in one handle; every operation that touches item memory takes the array's own
// nested lock for its duration, so it leaves a caller's lock as it found it.
#include "framework/utils/CDynArray.h"

#include <cstring>

#include "MacMemory.h"
#include "framework/utils/MemErrors.h"

namespace {

// Holds one level of the array's lock for a scope.
class SDynArrayLock {
public:
    explicit SDynArrayLock(CDynArray& array) : fArray(array) { fArray.Lock(); }
    ~SDynArrayLock() { fArray.Unlock(); }
    SDynArrayLock(const SDynArrayLock&) = delete;
    SDynArrayLock& operator=(const SDynArrayLock&) = delete;

private:
    CDynArray& fArray;
};

} // namespace

CDynArray::CDynArray(long itemSize)
    : fCount(0), fItemSize(itemSize < 0 ? 0 : itemSize), fHandle(nullptr), fLockCount(0) {}

CDynArray::~CDynArray() {
    if (fHandle) DisposeHandle(fHandle);
    fHandle = nullptr;
}

OSErr CDynArray::SetSize(long count) {
    if (count < 0 || count == fCount) return noErr;
    Size bytes = Size(count) * Size(fItemSize);
    if (!fHandle) {
        Handle h = NewHandle(bytes);
        if (!h) return LastMemError();
        fHandle = h;
        // A handle made inside a caller's Lock() must honour it.
        if (fLockCount > 0) HLock(fHandle);
    } else {
        SetHandleSize(fHandle, bytes);
        if (OSErr error = MemError()) return error;
    }
    fCount = count;
    return noErr;
}

OSErr CDynArray::DeleteAll() {
    if (!fHandle) return noErr;
    SetHandleSize(fHandle, 0);
    OSErr error = MemError();
    if (error == noErr) fCount = 0;
    return error;
}

void CDynArray::Lock() {
    if (++fLockCount == 1 && fHandle) HLock(fHandle);
}

void CDynArray::Unlock() {
    if (fLockCount <= 0) return;
    if (--fLockCount == 0 && fHandle) HUnlock(fHandle);
}

char* CDynArray::ItemAddress(long index) const {
    return *fHandle + (index - 1) * fItemSize;
}

void* CDynArray::GetItemPtr(long index) {
    if (!InRange(index) || !fHandle) return nullptr;
    return ItemAddress(index);
}

OSErr CDynArray::GetNthItem(long index, void* out) {
    if (!InRange(index) || !fHandle) return kDynArrayIndexErr;
    SDynArrayLock lock(*this);
    if (fItemSize > 0) std::memcpy(out, ItemAddress(index), size_t(fItemSize));
    return noErr;
}

OSErr CDynArray::SetNthItem(long index, const void* in) {
    if (!InRange(index) || !fHandle) return kDynArrayIndexErr;
    SDynArrayLock lock(*this);
    if (fItemSize > 0) std::memcpy(ItemAddress(index), in, size_t(fItemSize));
    return noErr;
}

OSErr CDynArray::InsertItem(long* index, const void* in) {
    long at = *index;
    if (at < 1) at = 1;
    if (at > fCount + 1) at = fCount + 1;
    *index = at;
    OSErr error = SetSize(fCount + 1);
    if (error != noErr) return error;
    SDynArrayLock lock(*this);
    if (fItemSize > 0) {
        // The items from `at` on move up by one; the new count is the top.
        std::memmove(ItemAddress(at + 1), ItemAddress(at), size_t((fCount - at) * fItemSize));
        std::memcpy(ItemAddress(at), in, size_t(fItemSize));
    }
    return noErr;
}

OSErr CDynArray::AppendItem(const void* in) {
    OSErr error = SetSize(fCount + 1);
    if (error != noErr) return error;
    SDynArrayLock lock(*this);
    if (fItemSize > 0) std::memcpy(ItemAddress(fCount), in, size_t(fItemSize));
    return noErr;
}

OSErr CDynArray::RemoveItem(long index) {
    if (!InRange(index) || !fHandle) return kDynArrayIndexErr;
    {
        SDynArrayLock lock(*this);
        if (fItemSize > 0)
            std::memmove(ItemAddress(index), ItemAddress(index + 1), size_t((fCount - index) * fItemSize));
    }
    SetSize(fCount - 1); // shrinking in place cannot fail
    return noErr;
}
