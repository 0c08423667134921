// CDynArray: a growable array of fixed-size items kept in one relocatable handle, indexed from 1.
// Items are copied in and out by value; the array never looks inside them.
#pragma once

#include "MacTypes.h"

enum { kDynArrayIndexErr = -2999 };

class CDynArray {
public:
    explicit CDynArray(long itemSize);
    virtual ~CDynArray();

    long GetCount() const { return fCount; }
    long GetItemSize() const { return fItemSize; }
    Handle GetHandle() const { return fHandle; }

    // 0 or the Memory Manager's error; the count is unchanged on error.
    OSErr SetSize(long count);
    OSErr DeleteAll();

    // Nested: the handle stays locked while the lock count is above 0.
    void Lock();
    void Unlock();

    // Valid only while the array is locked; null outside 1..count.
    void* GetItemPtr(long index);
    OSErr GetNthItem(long index, void* out);
    OSErr SetNthItem(long index, const void* in);
    // Clamps *index to 1..count + 1 and writes the clamped value back.
    OSErr InsertItem(long* index, const void* in);
    OSErr AppendItem(const void* in);
    OSErr RemoveItem(long index);

private:
    CDynArray(const CDynArray&) = delete;
    CDynArray& operator=(const CDynArray&) = delete;

    bool InRange(long index) const { return index >= 1 && index <= fCount; }
    char* ItemAddress(long index) const;

    long fCount;
    long fItemSize;
    Handle fHandle;
    long fLockCount;
};
