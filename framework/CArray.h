// CArray: the host's array variable (a ValueBlock of an array kind) with typed element access,
// resizing that releases what dropped elements own, the rows of two-dimensional arrays, and locking.
// Elements are numbered from 0 (the host's default element) to the count.
#pragma once

#include "framework/HostTypes.h"

class CTextBlock;
struct Picture;

#pragma pack(push, 2)
// One row of a two-dimensional array: the same descriptor as an array variable's.
struct ArrayRow {
    SInt8 fKind;
    UInt8 fReserved;
    SInt32 fCount;
    Handle fElements;
    SInt16 fCurrent;
};
#pragma pack(pop)
static_assert(sizeof(ArrayRow) == 8 + sizeof(Handle), "row record: 12 bytes, 16 in the 64-bit build");

class CArray : public ValueBlock {
public:
    CArray();
    explicit CArray(short kind);
    ~CArray();

    short GetType() const { return fKind; }
    bool IsArrayInteger() const { return fKind == kKindIntegerArray; }
    bool IsArrayLongint() const { return fKind == kKindLongintArray; }
    bool IsArrayReal() const { return fKind == kKindRealArray; }
    bool IsArrayText() const { return fKind == kKindTextArray; }
    bool IsArrayPicture() const { return fKind == kKindPictureArray; }
    bool IsArrayDate() const { return fKind == kKindDateArray; }
    bool IsArrayBoolean() const { return fKind == kKindBooleanArray; }
    bool IsArrayArray() const { return fKind == kKind2DArray; }
    bool IsArrayString() const { return fKind == kKindStringArray; }
    bool IsArrayUnicode() const { return fKind == kKindUnicodeArray; }
    bool IsArray() const;
    bool IsUndefined() const { return fKind == kKindUndefined; }

    long GetElementSize() const;
    long GetArraySize() const;
    short GetCurrentIndex() const { return u.fArray.fCurrent; }
    void SetCurrentIndex(long index) { u.fArray.fCurrent = SInt16(index); }
    void* ComputeAddress(long index) const;
    long Find(long value) const;

    // Reads leave the output cleared when the index is out of range; writes then do nothing.
    void At(long index, short& value) const;
    void At(long index, long& value) const;
    void At(long index, double& value) const;
    void At(long index, DateBlock& value) const;
    void At(long index, unsigned char& value) const;
    void At(long index, Picture*** value) const;
    void At(long index, CTextBlock** value) const;
    void At(long index, unsigned char* pstring) const;
    void AtPut(long index, short value);
    void AtPut(long index, long value);
    void AtPut(long index, Picture** value);
    void AtPut(long index, const double& value);
    void AtPut(long index, const DateBlock& value);
    void AtPut(long index, unsigned char value);
    void AtPut(long index, const unsigned char* pstring);
    void AtPut(long index, const FDStringBlock& value);
    void AtPut(long index, const unsigned short* units);

    // 0, -50 for a negative size, or the Memory Manager's error.
    OSErr SetArraySize(long count);
    void Lock();
    void Unlock();
    bool IsLocked() const;

    // Two-dimensional arrays; a row outside 0..count does nothing.
    bool Is2DArray() const { return fKind == kKind2DArray; }
    bool Is2DArrayArray() const { return Is2DArray(); }
    bool Is2DArrayString() const { return Is2DArray(); }
    bool Is2DArrayInteger() const { return Is2DOf(kKindIntegerArray); }
    bool Is2DArrayLongint() const { return Is2DOf(kKindLongintArray); }
    bool Is2DArrayReal() const { return Is2DOf(kKindRealArray); }
    bool Is2DArrayText() const { return Is2DOf(kKindTextArray); }
    bool Is2DArrayPicture() const { return Is2DOf(kKindPictureArray); }
    bool Is2DArrayDate() const { return Is2DOf(kKindDateArray); }
    bool Is2DArrayBoolean() const { return Is2DOf(kKindBooleanArray); }
    short Get2DType() const;
    long GetRowSize(long row) const;
    OSErr SetRowSize(long row, long count);
    void LockRow(long row);
    void UnlockRow(long row);
    bool IsRowLocked(long row) const;
    void At(long row, long col, short& value) const;
    void At(long row, long col, long& value) const;
    void At(long row, long col, double& value) const;
    void At(long row, long col, DateBlock& value) const;
    void At(long row, long col, unsigned char& value) const;
    void At(long row, long col, unsigned char* pstring) const;
    void At(long row, long col, CTextBlock** value) const;
    void AtPut(long row, long col, double value);
    void AtPut(long row, long col, long value);

    // The row record (null outside 0..count or for another kind); valid while the array is locked.
    ArrayRow* RowRecord(long row) const;

private:
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    bool Is2DOf(SInt8 kind) const { return Is2DArray() && Get2DType() == kind; }
    void* RowElement(long row, long col, SInt8 kind) const;
};

// Locks an array's element handle for a scope and restores the lock state it found.
class SArrayLocker {
public:
    explicit SArrayLocker(CArray* array);
    ~SArrayLocker();
    SArrayLocker(const SArrayLocker&) = delete;
    SArrayLocker& operator=(const SArrayLocker&) = delete;

private:
    CArray* fArray;
    bool fWasLocked;
};

// The same for one row of a two-dimensional array.
class SArrayRowLocker {
public:
    SArrayRowLocker(CArray* array, long row);
    ~SArrayRowLocker();
    SArrayRowLocker(const SArrayRowLocker&) = delete;
    SArrayRowLocker& operator=(const SArrayRowLocker&) = delete;

private:
    CArray* fArray;
    long fRow;
    bool fWasLocked;
};
