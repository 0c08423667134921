// Reading and writing the host's parameters and result slot.
#include "framework/CXParam.h"

#include <cstring>

#include "framework/FourD.h"

short CXParam::GetShort() {
    return *GetShortPtr();
}
long CXParam::GetLong() {
    return *GetLongPtr();
}
unsigned char CXParam::GetBoolean() {
    return *GetBooleanPtr();
}

double CXParam::GetNativeReal() {
    double value;
    // Copied bytewise, so the host's storage need not be aligned for a double.
    std::memcpy(&value, fData, sizeof value);
    return value;
}

void CXParam::GetREAL(REAL_U* value) {
    std::memcpy(value, fData, sizeof(REAL_U));
}
void CXParam::GetEvent(EventRecord* event) {
    std::memcpy(event, fData, sizeof(EventRecord));
}
void CXParam::GetRect(Rect& rect) {
    std::memcpy(&rect, fData, sizeof(Rect));
}
void CXParam::GetDate4D(DateBlock& date) {
    std::memcpy(&date, fData, sizeof(DateBlock));
}
PicHandle CXParam::GetPicHandle() {
    return *GetPicHandlePtr();
}
Handle CXParam::GetHandle() {
    return *GetHandlePtr();
}
void CXParam::GetVarRec(ValueBlock& value) {
    std::memcpy(&value, fData, sizeof(ValueBlock));
}

// Copies the length byte and the text: "abc" takes 4 bytes. The destination needs up to 256.
void CXParam::GetString(unsigned char* string) {
    const unsigned char* source = GetStringPtr();
    std::memcpy(string, source, size_t(source[0]) + 1);
}

// In interpreted mode the parameter's storage is itself the target. In compiled mode it is a
// ValueBlock holding the pointer, and a missing block or one of another kind gives null, which
// callers must be ready for.
void* CXParam::GetPointerPtr() {
    if (!FourD::IsCompiled()) return fData;
    ValueBlock* block = GetVarRecPtr();
    if (!block || block->fKind != kKindPointer) return nullptr;
    void* pointer;
    std::memcpy(&pointer, &block->u.fPointer, sizeof pointer);
    return pointer;
}

void CXParam::SetShort(short value) {
    *GetShortPtr() = value;
}
void CXParam::SetLong(long value) {
    *GetLongPtr() = value;
}
void CXParam::SetBoolean(unsigned char value) {
    *GetBooleanPtr() = value;
}
void CXParam::SetNativeReal(double value) {
    std::memcpy(fData, &value, sizeof value);
}
void CXParam::SetDate4D(const DateBlock* date) {
    std::memcpy(fData, date, sizeof(DateBlock));
}

// Overwrites the host's string in place, so its storage must have room for the length byte and the
// text.
void CXParam::SetString(const unsigned char* string) {
    std::memcpy(GetStringPtr(), string, size_t(string[0]) + 1);
}

namespace {
// Writes 4 bytes; where the slot is wider, its remaining bytes keep their old content.
void StoreLong(void* slot, SInt32 value) {
    std::memcpy(slot, &value, sizeof value);
}
// For values larger than the slot, the slot holds the address of their storage. This reads that
// address so that the caller can write through it.
template <class T> T* SlotTarget(void* slot) {
    T* target;
    std::memcpy(&target, slot, sizeof target);
    return target;
}
} // namespace

// `this` is the slot itself: a 32-bit value or a pointer is stored in it.
void CXResult::SetShort(short value) {
    // Widened with its sign, so -1 fills all 32 bits.
    StoreLong(this, SInt32(value));
}
void CXResult::SetLong(long value) {
    StoreLong(this, SInt32(value));
}
void CXResult::SetBoolean(unsigned char value) {
    // Any non-zero value is stored as 1.
    StoreLong(this, value ? 1 : 0);
}
void CXResult::SetPicHandle(PicHandle picture) {
    // The handle itself goes into the slot; the picture data is not copied.
    std::memcpy(this, &picture, sizeof picture);
}

void CXResult::SetExtended(const REAL_U* value) {
    std::memcpy(SlotTarget<REAL_U>(this), value, sizeof(REAL_U));
}

void CXResult::SetDate4D(const DateBlock* date) {
    std::memcpy(SlotTarget<DateBlock>(this), date, sizeof(DateBlock));
}

void CXResult::SetString(const unsigned char* string) {
    int count = int(string[0]) + 1;
    if (count <= 0) return;
    std::memcpy(SlotTarget<unsigned char>(this), string, size_t(count));
}

// Gives the address the host put in the slot, so a caller can build the string there directly.
unsigned char* CXResult::GetStringPtr() {
    return SlotTarget<unsigned char>(this);
}
CTextBlock* CXResult::GetCTextBlockPtr() {
    return SlotTarget<CTextBlock>(this);
}
