// Host arrays: element addresses, typed reads and writes, resizing that releases what dropped
// elements own, two-dimensional rows and the lockers. Every element access is bounded by what the
// element handle really holds, so a host array whose handle is shorter than its count reads as empty.
#include "framework/CArray.h"

#include <cstring>

#include "MacMemory.h"
#include "framework/utils/MemErrors.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"

namespace {

// The first test relies on the kinds from kKind2DArray to kKindPictureArray having consecutive
// values. The other three array kinds lie outside that run and are named one by one.
bool IsArrayKind(SInt8 kind) {
    return (kind >= kKind2DArray && kind <= kKindPictureArray) || kind == kKindStringArray ||
           kind == kKindBooleanArray || kind == kKindUnicodeArray;
}

// A string array's handle begins with a short: the element size (capacity + 1).
long HeaderBytes(SInt8 kind) {
    return kind == kKindStringArray ? 2 : 0;
}

// Bytes per element, or 0 when the kind is no array or a string array has no readable header.
// ElementOf turns a size of 0 into a null address, so such arrays read as empty.
long KindElementSize(SInt8 kind, Handle elements) {
    switch (kind) {
    case kKind2DArray:
        return sizeof(ArrayRow);
    case kKindRealArray:
        return sizeof(double);
    case kKindIntegerArray:
        return sizeof(SInt16);
    case kKindLongintArray:
        return sizeof(SInt32);
    case kKindDateArray:
        return sizeof(DateBlock);
    case kKindTextArray:
        return sizeof(TextBlock);
    case kKindPictureArray:
        return sizeof(Handle);
    case kKindStringArray: {
        if (!elements || !*elements || GetHandleSize(elements) < 2) return 0;
        SInt16 size;
        std::memcpy(&size, *elements, 2);
        // A negative size in the header would give negative offsets, so it counts as no size at
        // all.
        return size < 0 ? 0 : size;
    }
    case kKindBooleanArray:
        return 1;
    case kKindUnicodeArray:
        return sizeof(FDStringBlock);
    default:
        return 0;
    }
}

// Element `index` of a descriptor, or null when outside 0..count or beyond the handle's bytes.
char* ElementOf(const ArrayRow& d, long index) {
    // An index equal to fCount is valid, because element 0 comes in addition to the counted ones
    // and the handle holds fCount + 1 elements.
    if (index < 0 || index > d.fCount || !d.fElements || !*d.fElements) return nullptr;
    long size = KindElementSize(d.fKind, d.fElements);
    // In a string array with 21-byte elements, element 2 starts at 2 + 2 * 21 = 44 and needs a
    // handle of at least 65 bytes. The address points into the handle's block and holds only until
    // that block moves or is resized.
    long offset = HeaderBytes(d.fKind) + index * size;
    if (size <= 0 || offset + size > GetHandleSize(d.fElements)) return nullptr;
    return *d.fElements + offset;
}

// Locks a handle for a scope unless it is locked already.
class SLock {
public:
    // fLocked means that this object did the locking. A handle that was already locked stays
    // locked when the scope ends, so nested scopes do not undo each other.
    explicit SLock(Handle h) : fHandle(h), fLocked(h && !IsHandleLocked(h)) {
        if (fLocked) HLock(fHandle);
    }
    ~SLock() {
        if (fLocked) HUnlock(fHandle);
    }
    // A copy would unlock the same handle a second time.
    SLock(const SLock&) = delete;
    SLock& operator=(const SLock&) = delete;

private:
    Handle fHandle;
    bool fLocked;
};

// Declared early because the two functions call each other: releasing a row resizes it to 0, and
// shrinking an array releases its elements.
OSErr ResizeDescriptor(ArrayRow& d, long n);

// Releases what one element owns, before it is dropped.
void ReleaseElement(SInt8 kind, char* element) {
    // Each case copies the element out, disposes what it refers to and zeroes the element.
    // Releasing it again then finds null and does nothing.
    switch (kind) {
    case kKindTextArray: {
        TextBlock text;
        std::memcpy(&text, element, sizeof text);
        if (text.fHandle) DisposeHandle(text.fHandle);
        std::memset(element, 0, sizeof text);
        break;
    }
    case kKindPictureArray: {
        Handle picture;
        std::memcpy(&picture, element, sizeof picture);
        if (picture) DisposeHandle(picture);
        std::memset(element, 0, sizeof picture);
        break;
    }
    case kKindUnicodeArray: {
        FDStringBlock string;
        std::memcpy(&string, element, sizeof string);
        if (string.fChars) FourD::DisposeFDStringBlock(&string);
        std::memset(element, 0, sizeof string);
        break;
    }
    case kKind2DArray: {
        ArrayRow row;
        std::memcpy(&row, element, sizeof row);
        // Shrinking the row to 0 releases what its elements past 0 own, while their addresses can
        // still be computed. The handle that holds them goes afterwards.
        ResizeDescriptor(row, 0);
        if (row.fElements) DisposeHandle(row.fElements);
        std::memset(element, 0, sizeof row);
        break;
    }
    default:
        break;
    }
}

// A new row of the given kind: count 0 and one cleared element (string rows take row 0's size).
OSErr NewRow(SInt8 kind, const ArrayRow* row0, ArrayRow& row) {
    std::memset(&row, 0, sizeof row);
    row.fKind = kind;
    // Only a string row needs a sample, since its element size is stored in the data and not
    // implied by the kind. Without row 0 the size is 0.
    long size = kind == kKindStringArray && row0 ? KindElementSize(kind, row0->fElements)
                                                 : KindElementSize(kind, nullptr);
    Handle h = NewHandleClear(Size(HeaderBytes(kind) + size));
    if (!h) return LastMemError();
    // The cleared handle would announce an element size of 0, which makes every element
    // unreachable, so the header is written at once.
    if (kind == kKindStringArray) {
        SInt16 s = SInt16(size);
        std::memcpy(*h, &s, 2);
    }
    row.fElements = h;
    return noErr;
}

// Brings a descriptor to n elements plus element 0. Dropped elements are released first, then the
// handle is resized, then the count changes and new space is cleared. Outer arrays and single rows
// both pass through here. An unchanged count returns before any check, and a kind that is no array
// is left alone without an error.
OSErr ResizeDescriptor(ArrayRow& d, long n) {
    if (n == d.fCount) return noErr;
    if (n < 0) return paramErr;
    if (!IsArrayKind(d.fKind)) return noErr;
    // A host count below zero holds nothing past element 0.
    long old = d.fCount < 0 ? 0 : d.fCount;
    long size = KindElementSize(d.fKind, d.fElements);
    // Release must come before SetHandleSize cuts off the bytes that hold the owned handles. It
    // also needs the old fCount, since ElementOf refuses indexes above it. Going from 5 to 2
    // releases elements 3, 4 and 5. The lock keeps each element's address valid while other memory
    // is disposed.
    if (n < old && d.fElements) {
        SLock lock(d.fElements);
        for (long i = n + 1; i <= old; ++i)
            if (char* element = ElementOf(d, i)) ReleaseElement(d.fKind, element);
    }
    // The extra one is element 0: four longints take (4 + 1) * 4 = 20 bytes.
    Size bytes = Size(HeaderBytes(d.fKind) + (n + 1) * size);
    Size before = 0;
    if (!d.fElements) {
        Handle h = NewHandleClear(bytes);
        if (!h) return LastMemError();
        d.fElements = h;
    } else {
        before = GetHandleSize(d.fElements);
        SetHandleSize(d.fElements, bytes);
        // On failure fCount keeps its old value. Elements released above are already zeroed, so
        // they hold no handle to freed memory.
        if (OSErr error = MemError()) return error;
    }
    d.fCount = n;
    // A current element that no longer exists falls back to 0.
    if (d.fCurrent > n) d.fCurrent = 0;
    if (n <= old) return noErr;
    // Clear everything past what the handle held, then every new element.
    Size first = HeaderBytes(d.fKind) + (old + 1) * size;
    // Growing longints from 2 to 4 clears bytes 12 to 19. If the handle held only 8 bytes,
    // clearing starts at 8, so that the missing old element does not show whatever SetHandleSize
    // left there.
    if (before < first) first = before;
    if (first < bytes) std::memset(*d.fElements + first, 0, size_t(bytes - first));
    // For the other kinds zeroed bytes are a complete empty element. A row still needs its kind
    // and a handle for its own element 0.
    if (d.fKind != kKind2DArray) return noErr;
    // Row 0 is the pattern for the kind and string size of new rows. It is copied out first, and
    // each target address is computed only after NewRow has allocated.
    SLock lock(d.fElements);
    ArrayRow row0;
    std::memcpy(&row0, ElementOf(d, 0), sizeof row0);
    for (long i = old + 1; i <= n; ++i) {
        ArrayRow row;
        // The count is already n here, so the rows not reached stay zeroed, with kind 0 and no
        // handle. SetRowSize gives such a row its kind later.
        if (OSErr error = NewRow(row0.fKind, &row0, row)) return error;
        std::memcpy(ElementOf(d, i), &row, sizeof row);
    }
    return noErr;
}

} // namespace

CArray::CArray() : ValueBlock() {
    std::memset(static_cast<ValueBlock*>(this), 0, sizeof(ValueBlock));
}

// Allocates element 0, which exists even at count 0. A string array starts with an empty handle
// because its element size is not known here. If the allocation fails, fElements stays null,
// elements read as absent and a later SetArraySize to another count tries again.
CArray::CArray(short kind) : CArray() {
    fKind = SInt8(kind);
    u.fArray.fElements = NewHandleClear(Size(kind == kKindStringArray ? 0 : KindElementSize(fKind, nullptr)));
}

CArray::~CArray() {
    if (u.fArray.fElements) DisposeHandle(u.fArray.fElements);
    std::memset(static_cast<ValueBlock*>(this), 0, sizeof(ValueBlock));
}

bool CArray::IsArray() const {
    return IsArrayKind(fKind);
}

long CArray::GetElementSize() const {
    return KindElementSize(fKind, u.fArray.fElements);
}

long CArray::GetArraySize() const {
    return IsArray() ? long(u.fArray.fCount) : 0;
}

namespace {
// Gives the outer array the same form as a row, so that both use the same address and resize code.
// The result is a copy sharing the element handle; whoever changes it must write the fields back,
// as SetArraySize does.
ArrayRow DescriptorOf(const ValueBlock& block) {
    ArrayRow d;
    d.fKind = block.fKind;
    d.fReserved = 0;
    d.fCount = block.u.fArray.fCount;
    d.fElements = block.u.fArray.fElements;
    d.fCurrent = block.u.fArray.fCurrent;
    return d;
}
} // namespace

// Null covers a block that is no array, an index out of range and a handle that is too short. Lock
// the array before keeping the address across calls that may allocate.
void* CArray::ComputeAddress(long index) const {
    if (!IsArray()) return nullptr;
    return ElementOf(DescriptorOf(*this), index);
}

// Compares the first four bytes of each element with the value, starting at 1, so element 0 is
// never a match. Returns -1 when nothing matches, when elements are narrower than four bytes, or
// when the handle ends before a match.
long CArray::Find(long value) const {
    if (GetElementSize() < long(sizeof(SInt32))) return -1;
    for (long i = 1; i <= GetArraySize(); ++i) {
        const char* element = static_cast<const char*>(ComputeAddress(i));
        if (!element) break;
        SInt32 v;
        std::memcpy(&v, element, sizeof v);
        if (v == value) return i;
    }
    return -1;
}

namespace {

// A plain value element: copied when the element is at least as large as the value.
template <class T> void ReadPlain(const CArray& a, long index, T& value) {
    // Zero is the answer for an element that is missing or too narrow: reading a double from a
    // longint array gives 0, since 4 bytes are less than 8.
    std::memset(&value, 0, sizeof value);
    const void* element = a.ComputeAddress(index);
    if (element && a.GetElementSize() >= long(sizeof(T))) std::memcpy(&value, element, sizeof value);
}

// Elements that own a handle, a host string or a row are written by their own calls only: a number
// written over one would leave a damaged handle for the array's release.
bool OwnsItsValue(short kind) {
    return kind == kKindTextArray || kind == kKindPictureArray || kind == kKind2DArray ||
           kind == kKindUnicodeArray;
}

template <class T> void WritePlain(CArray& a, long index, const T& value) {
    if (OwnsItsValue(a.GetType())) return;
    void* element = a.ComputeAddress(index);
    // A value wider than the element is dropped and not cut: a longint written to an integer array
    // changes nothing, so the neighbouring element is not overwritten.
    if (element && a.GetElementSize() >= long(sizeof(T))) std::memcpy(element, &value, sizeof value);
}

// Limits the stored length to what the element can hold: with 21-byte elements, a length byte of
// 30 becomes 20. The caller's buffer needs room for the length byte and up to 255 characters.
void CopyStringElement(const char* element, long size, unsigned char* pstring) {
    long n = UInt8(element[0]);
    if (n > size - 1) n = size - 1;
    pstring[0] = UInt8(n);
    std::memcpy(pstring + 1, element + 1, size_t(n));
}

} // namespace

void CArray::At(long index, short& value) const {
    SInt16 v;
    ReadPlain(*this, index, v);
    value = v;
}
// Elements are 32 bits wide while long may have 64, so the value passes through SInt32. Reading
// straight into a long would fail the size test there and give 0.
void CArray::At(long index, long& value) const {
    SInt32 v;
    ReadPlain(*this, index, v);
    value = v;
}
void CArray::At(long index, double& value) const {
    ReadPlain(*this, index, value);
}
void CArray::At(long index, DateBlock& value) const {
    ReadPlain(*this, index, value);
}
void CArray::At(long index, unsigned char& value) const {
    ReadPlain(*this, index, value);
}

// Hands out the stored handle itself, not a copy of the picture, so the array still refers to it.
void CArray::At(long index, Picture*** value) const {
    *value = nullptr;
    if (!IsArrayPicture()) return;
    if (const void* element = ComputeAddress(index)) std::memcpy(value, element, sizeof *value);
}

// The result points into the element handle, so it is good only while that handle neither moves
// nor changes size.
void CArray::At(long index, CTextBlock** value) const {
    *value = IsArrayText() ? static_cast<CTextBlock*>(ComputeAddress(index)) : nullptr;
}

void CArray::At(long index, unsigned char* pstring) const {
    pstring[0] = 0;
    if (!IsArrayString()) return;
    if (const char* element = static_cast<const char*>(ComputeAddress(index)))
        CopyStringElement(element, GetElementSize(), pstring);
}

void CArray::AtPut(long index, short value) {
    WritePlain(*this, index, SInt16(value));
}
void CArray::AtPut(long index, long value) {
    WritePlain(*this, index, SInt32(value));
}
// Stores the handle as given. The picture is not copied and the handle it replaces is not disposed
// here.
void CArray::AtPut(long index, Picture** value) {
    if (!IsArrayPicture()) return;
    if (void* element = ComputeAddress(index)) std::memcpy(element, &value, sizeof value);
}
void CArray::AtPut(long index, const double& value) {
    WritePlain(*this, index, value);
}
void CArray::AtPut(long index, const DateBlock& value) {
    WritePlain(*this, index, value);
}
void CArray::AtPut(long index, unsigned char value) {
    WritePlain(*this, index, value);
}

// A string array takes the text directly, cut to its capacity: 21-byte elements keep at most 20
// characters. A Unicode array gets it converted and passed to the overload for zero-terminated
// units.
void CArray::AtPut(long index, const unsigned char* pstring) {
    if (IsArrayString()) {
        char* element = static_cast<char*>(ComputeAddress(index));
        long capacity = GetElementSize() - 1;
        // An element size of 0 gives a capacity of -1, which leaves no room even for the length
        // byte.
        if (!element || capacity < 0) return;
        long n = pstring[0] < capacity ? pstring[0] : capacity;
        element[0] = char(n);
        std::memcpy(element + 1, pstring + 1, size_t(n));
        return;
    }
    if (!IsArrayUnicode()) return;
    // A Pascal string has at most 255 characters, so 257 units leave room for a terminator. Empty
    // text or a failed conversion stores an empty string.
    UniChar units[257];
    units[0] = 0;
    if (pstring[0] > 0 && FourD::CopyPStrToUniChars(pstring, units) != noErr) units[0] = 0;
    units[256] = 0;
    AtPut(index, units);
}

void CArray::AtPut(long index, const FDStringBlock& value) {
    if (!IsArrayUnicode()) return;
    long count = value.fChars && value.fCount > 0 ? value.fCount : 0;
    // The other overload reads up to a terminating 0, so the counted text is copied with one
    // added: 5 characters take 6 units. The copy also lets value be the very string stored in this
    // element, which is disposed before the new one is set. If memory runs out, the element keeps
    // its old text.
    Ptr units = NewPtr(Size((count + 1) * long(sizeof(UniChar))));
    if (!units) return;
    if (count > 0) std::memcpy(units, value.fChars, size_t(count) * sizeof(UniChar));
    reinterpret_cast<UniChar*>(units)[count] = 0;
    AtPut(index, reinterpret_cast<const unsigned short*>(units));
    DisposePtr(units);
}

void CArray::AtPut(long index, const unsigned short* units) {
    if (!IsArrayUnicode() || !ComputeAddress(index)) return;
    // The address is computed again under the lock and must stay valid through the FourD calls
    // until the final write.
    SArrayLocker lock(this);
    char* element = static_cast<char*>(ComputeAddress(index));
    FDStringBlock string;
    std::memcpy(&string, element, sizeof string);
    if (string.fChars) FourD::DisposeFDStringBlock(&string);
    std::memset(&string, 0, sizeof string);
    if (units && units[0] && FourD::CreateFDString(&string) == noErr) FourD::SetFDString(&string, units);
    // Written back in every case, so the element never keeps a reference to the disposed string.
    // For empty or null text the block is all zero.
    std::memcpy(element, &string, sizeof string);
}

OSErr CArray::SetArraySize(long count) {
    ArrayRow d = DescriptorOf(*this);
    OSErr error = ResizeDescriptor(d, count);
    // The fields are copied back even after an error, because the resize may already have replaced
    // the handle or changed the count.
    u.fArray.fCount = d.fCount;
    u.fArray.fElements = d.fElements;
    u.fArray.fCurrent = d.fCurrent;
    return error;
}

void CArray::Lock() {
    if (u.fArray.fElements) HLock(u.fArray.fElements);
}
void CArray::Unlock() {
    if (u.fArray.fElements) HUnlock(u.fArray.fElements);
}
bool CArray::IsLocked() const {
    return u.fArray.fElements && IsHandleLocked(u.fArray.fElements);
}

// Two-dimensional arrays.

ArrayRow* CArray::RowRecord(long row) const {
    if (!Is2DArray()) return nullptr;
    return static_cast<ArrayRow*>(ComputeAddress(row));
}

// The kind of row 0 stands for the whole array. The answer is 0 when the array is not
// two-dimensional or row 0 cannot be reached.
short CArray::Get2DType() const {
    const ArrayRow* row0 = RowRecord(0);
    return row0 ? row0->fKind : 0;
}

long CArray::GetRowSize(long row) const {
    const ArrayRow* r = RowRecord(row);
    return r ? long(r->fCount) : 0;
}

OSErr CArray::SetRowSize(long row, long count) {
    // A row that does not exist is skipped without an error.
    if (!RowRecord(row)) return noErr;
    // Resizing the row allocates memory while record points into the outer handle, so that handle
    // is locked until the row has been written back.
    SArrayLocker lock(this);
    ArrayRow* record = RowRecord(row);
    ArrayRow r;
    std::memcpy(&r, record, sizeof r);
    // A row left zeroed has no kind of its own, and without one the resize would do nothing.
    r.fKind = SInt8(Get2DType());
    OSErr error = ResizeDescriptor(r, count);
    std::memcpy(record, &r, sizeof r);
    return error;
}

// Locks the row's own elements only; the outer handle with the row records is a separate lock.
void CArray::LockRow(long row) {
    if (ArrayRow* r = RowRecord(row))
        if (r->fElements) HLock(r->fElements);
}
void CArray::UnlockRow(long row) {
    if (ArrayRow* r = RowRecord(row))
        if (r->fElements) HUnlock(r->fElements);
}
bool CArray::IsRowLocked(long row) const {
    const ArrayRow* r = RowRecord(row);
    return r && r->fElements && IsHandleLocked(r->fElements);
}

void* CArray::RowElement(long row, long col, SInt8 kind) const {
    const ArrayRow* r = RowRecord(row);
    // Row access demands the exact kind and converts nothing. A double asked of a longint row gets
    // null here, which reads as 0 and makes a write do nothing.
    if (!r || Get2DType() != kind) return nullptr;
    ArrayRow d;
    std::memcpy(&d, r, sizeof d);
    d.fKind = kind;
    return ElementOf(d, col);
}

namespace {
// No size test is needed, unlike ReadPlain, because RowElement has already matched the kind to the
// type being read.
template <class T> void ReadRow(const void* element, T& value) {
    std::memset(&value, 0, sizeof value);
    if (element) std::memcpy(&value, element, sizeof value);
}
} // namespace

void CArray::At(long row, long col, short& value) const {
    SInt16 v;
    ReadRow(RowElement(row, col, kKindIntegerArray), v);
    value = v;
}
void CArray::At(long row, long col, long& value) const {
    SInt32 v;
    ReadRow(RowElement(row, col, kKindLongintArray), v);
    value = v;
}
void CArray::At(long row, long col, double& value) const {
    ReadRow(RowElement(row, col, kKindRealArray), value);
}
void CArray::At(long row, long col, DateBlock& value) const {
    ReadRow(RowElement(row, col, kKindDateArray), value);
}
void CArray::At(long row, long col, unsigned char& value) const {
    ReadRow(RowElement(row, col, kKindBooleanArray), value);
}
void CArray::At(long row, long col, unsigned char* pstring) const {
    pstring[0] = 0;
    const char* element = static_cast<const char*>(RowElement(row, col, kKindStringArray));
    const ArrayRow* r = RowRecord(row);
    // String size comes from this row's own header, not from row 0.
    if (element && r) CopyStringElement(element, KindElementSize(kKindStringArray, r->fElements), pstring);
}
void CArray::At(long row, long col, CTextBlock** value) const {
    *value = static_cast<CTextBlock*>(RowElement(row, col, kKindTextArray));
}

void CArray::AtPut(long row, long col, double value) {
    if (void* element = RowElement(row, col, kKindRealArray)) std::memcpy(element, &value, sizeof value);
}
void CArray::AtPut(long row, long col, long value) {
    // Narrowed to the element's 32 bits first; copying the long itself could run into the next
    // element.
    SInt32 v = SInt32(value);
    if (void* element = RowElement(row, col, kKindLongintArray)) std::memcpy(element, &v, sizeof v);
}

// Lockers.

SArrayLocker::SArrayLocker(CArray* array) : fArray(array), fWasLocked(array && array->IsLocked()) {
    if (fArray && !fWasLocked) fArray->Lock();
}

SArrayLocker::~SArrayLocker() {
    if (!fArray) return;
    // Restores the state found at construction, whichever way the code in between changed it. With
    // nested lockers, only the one that found the array unlocked unlocks it again.
    bool locked = fArray->IsLocked();
    if (fWasLocked && !locked) fArray->Lock();
    if (!fWasLocked && locked) fArray->Unlock();
}

// An array without that row gives a null fArray, which makes the locker idle. fWasLocked is
// computed from fArray, so the class must declare fArray first: members are initialized in order
// of declaration.
SArrayRowLocker::SArrayRowLocker(CArray* array, long row)
    : fArray(array && array->RowRecord(row) ? array : nullptr), fRow(row),
      fWasLocked(fArray && fArray->IsRowLocked(row)) {
    if (fArray && !fWasLocked) fArray->LockRow(fRow);
}

SArrayRowLocker::~SArrayRowLocker() {
    if (!fArray) return;
    // The row is looked up again by number. If it has been dropped meanwhile, it counts as
    // unlocked and LockRow does nothing.
    bool locked = fArray->IsRowLocked(fRow);
    if (fWasLocked && !locked) fArray->LockRow(fRow);
    if (!fWasLocked && locked) fArray->UnlockRow(fRow);
}
