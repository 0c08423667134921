// Typed host variables: each object declares its variable when the host does not hold it with the
// object's kind yet, then reads or writes it through the host's variable calls.
#include "framework/CFourDTypedVars.h"

#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"
#include "framework/FourDEvaluate.h"
#include "framework/ValueBlock.h"

namespace {

// Writes a Pascal string of at most 31 bytes into a 32-byte field: a 40-byte name keeps its first
// 31 bytes, with 31 in the length byte. The rest of the field is zeroed. FormatDeclaration relies
// on this cap for its own 32-byte buffer.
void SetPName(unsigned char* target, const unsigned char* name) {
    size_t n = name[0] > 31 ? 31 : name[0];
    std::memset(target, 0, 32);
    target[0] = UInt8(n);
    std::memcpy(target + 1, name + 1, n);
}

// Caps the length at 255, the largest value the length byte can hold, so `pname` needs room for
// 256 bytes.
void ToPName(const char* name, unsigned char* pname) {
    size_t n = std::strlen(name);
    if (n > 255) n = 255;
    pname[0] = UInt8(n);
    std::memcpy(pname + 1, name, n);
}

void ZeroValue(ValueBlock* value) {
    std::memset(value, 0, sizeof *value);
}

// Formats a declaration from the localised name of `command`; empty when the host has no name.
void FormatDeclaration(char* statement, short command, const char* format, const CFourDBaseVar& var) {
    // Cleared first, so both early returns leave an empty string, which RunDeclaration takes as
    // nothing to run.
    statement[0] = 0;
    if (!command) return;
    char name[256];
    FourD::GetCommandNameC(command, name);
    if (!name[0]) return;
    char variable[32];
    // The stored name carries a length byte and, at 31 characters, has no terminating zero in its
    // field, so a terminated copy is made for the formatting.
    std::memcpy(variable, var.fName + 1, var.fName[0]);
    variable[var.fName[0]] = 0;
    // `format` must take three strings in this order: command name, interprocess prefix, variable
    // name. With "%s(%s%s)", an interprocess variable named total gives the command name followed
    // by (<>total). The limit of 256 matches the buffer in RunDeclaration, so `statement` must be
    // at least that large.
    std::snprintf(statement, 256, format, name, var.fInterprocess ? "<>" : "", variable);
}

// Maps a scalar kind to the number of its declaring command, or 0 for a kind without an entry.
// Strings have no entry because CFourDStringVar builds its own declaration with a length.
short ScalarCommand(short kind) {
    switch (kind) {
    case kKindReal:
        return 285;
    case kKindText:
        return 284;
    case kKindDate:
        return 307;
    case kKindBoolean:
        return 305;
    case kKindLongint:
        return 283;
    case kKindPicture:
        return 286;
    case kKindTime:
        return 306;
    case kKindPointer:
        return 301;
    case kKindBLOB:
        return 604;
    default:
        return 0;
    }
}

// The same for arrays, chosen by the kind of the elements. One- and two-dimensional arrays share
// these numbers; the format string tells them apart.
short ArrayCommand(short elementKind) {
    switch (elementKind) {
    case kKindReal:
        return 219;
    case kKindText:
        return 222;
    case kKindDate:
        return 224;
    case kKindBoolean:
        return 223;
    case kKindLongint:
        return 221;
    case kKindPicture:
        return 279;
    default:
        return 0;
    }
}

// A CArray over the host's own array value for the length of a scope: it never disposes the host's
// elements.
class HostArray {
public:
    // Assigns through the base type because CArray itself cannot be copied. Just the descriptor is
    // copied, so fArray works on the same element handle as the host's value.
    explicit HostArray(const ValueBlock& value) { static_cast<ValueBlock&>(fArray) = value; }
    // This body runs before the member's own destructor, which therefore finds no elements to
    // release. Without it the host's variable could be left with a disposed handle.
    ~HostArray() { fArray.u.fArray.fElements = nullptr; }
    HostArray(const HostArray&) = delete;
    HostArray& operator=(const HostArray&) = delete;
    CArray& Array() { return fArray; }
    // The descriptor as the array calls left it, including a new count or current index, in the
    // form SetValue takes.
    ValueBlock& Value() { return fArray; }

private:
    CArray fArray;
};

// The interprocess prefix (0xD7 or "<>") is stripped from a name and recorded.
bool StripName(const char* name, unsigned char* target) {
    // The prefix is removed from the full name before SetPName cuts it to 31 bytes, so the prefix
    // does not use up any of those bytes.
    unsigned char full[256];
    ToPName(name, full);
    bool interprocess = FourD::StripIPVarName(full);
    SetPName(target, full);
    return interprocess;
}

} // namespace

// CFourDBaseVar

CFourDBaseVar::CFourDBaseVar(const char* name, short kind) : fKind(kind), fInterprocess(0) {
    fInterprocess = StripName(name, fName) ? 1 : 0;
}

// Here the caller states the scope and the name is stored as given. A prefix in `name` is not
// stripped and would become part of the variable name, so pass the bare name.
CFourDBaseVar::CFourDBaseVar(const char* name, short kind, unsigned char interprocess)
    : fKind(kind), fInterprocess(interprocess) {
    unsigned char full[256];
    ToPName(name, full);
    SetPName(fName, full);
}

// Asks the host directly instead of going through GetValue. GetValue calls Declare, which leads
// back here through RunDeclaration, so using it would recurse without end. A failed read answers
// 0.
short CFourDBaseVar::DefinedType() {
    ValueBlock value;
    ZeroValue(&value);
    short error = fInterprocess ? FourD::GetVariableIP(fName, &value) : FourD::GetVariable(fName, &value);
    return error == noErr ? value.fKind : 0;
}

void CFourDBaseVar::GetDeclaration(char* statement) {
    FormatDeclaration(statement, ScalarCommand(fKind), "%s(%s%s)", *this);
}

void CFourDBaseVar::RunDeclaration() {
    // A variable that already has the right kind is left alone. For arrays this matters most:
    // their declaration gives a size of 0, so repeating it would ask for an empty array before
    // each access.
    if (DefinedType() == fKind) return;
    char statement[256];
    GetDeclaration(statement);
    // No outcome is passed on from here. A variable that still has another kind afterwards is
    // caught by the kind check in Read.
    if (statement[0]) TokenizeAndRun(statement, long(std::strlen(statement)), nullptr);
}

void CFourDBaseVar::Declare() {
    // Compiled databases skip the declaration for scalar variables. CFourDBaseArrayVar overrides
    // this method and declares in both modes.
    if (FourD::IsCompiled()) return;
    RunDeclaration();
}

// `flag` goes to the host unchanged. The pointer methods pass 1; the scalar, text, BLOB and array
// setters pass 0.
short CFourDBaseVar::SetValue(ValueBlock* value, unsigned char flag) {
    Declare();
    return fInterprocess ? FourD::SetVariableIP(fName, value, flag) : FourD::SetVariable(fName, value, flag);
}

short CFourDBaseVar::GetValue(ValueBlock* value) {
    Declare();
    return fInterprocess ? FourD::GetVariableIP(fName, value) : FourD::GetVariable(fName, value);
}

// The block is cleared and given the wanted kind before the call, then the kind is checked again,
// since the host may answer with another one. Any handle in the result is treated as the host's:
// the getters copy from it and do not dispose it.
bool CFourDBaseVar::Read(ValueBlock* value, short kind) {
    ZeroValue(value);
    value->fKind = SInt8(kind);
    return GetValue(value) == noErr && value->fKind == kind;
}

// Pointers

CFourDPointerVar::CFourDPointerVar(const char* name) : CFourDBaseVar(name, kKindPointer) {}
CFourDPointerVar::CFourDPointerVar(const char* name, unsigned char ip)
    : CFourDBaseVar(name, kKindPointer, ip) {}

// Unlike Read, this neither clears the block nor checks the kind that comes back, so the caller
// must prepare the block and look at its fKind.
short CFourDPointerVar::GetPointerValue(ValueBlock* value) {
    return GetValue(value);
}

short CFourDPointerVar::SetPointerValue(ValueBlock* value) {
    return SetValue(value, 1);
}

// Builds a call of the form command("name") from the localised command name, evaluates it and
// stores the result if it is a pointer. Answers -1 when the host has no name for the command,
// otherwise the error of the evaluation or of the store.
short CFourDPointerVar::SetPointerToVariable(const char* name) {
    char command[256];
    FourD::GetCommandNameC(304, command);
    if (!command[0]) return -1;
    char statement[300];
    std::snprintf(statement, sizeof statement, "%s(\"%s\")", command, name);
    ValueBlock value;
    short error = EvaluateStatement(statement, &value);
    if (error == noErr && value.fKind == kKindPointer) error = SetPointerValue(&value);
    return error;
}

// A variable that cannot be read as a pointer answers false, so false does not prove that there is
// a target.
bool CFourDPointerVar::IsNil() {
    ValueBlock value;
    if (!Read(&value, kKindPointer)) return false;
    // In compiled mode the field is the pointer itself; in interpreted mode it is a handle to a
    // record, which the lines below inspect.
    if (FourD::IsCompiled()) return value.u.fPointer == nullptr;
    Handle record = static_cast<Handle>(value.u.fPointer);
    if (!record || !*record) return true;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*record);
    SInt32 word;
    // Copied with memcpy because the record's fields need not be aligned for a direct read. The
    // 16-bit target read below starts at byte 4, right after this word.
    std::memcpy(&word, bytes, sizeof word);
    if (word == 0) return bytes[2] == 0;
    if (word == 1) {
        SInt16 target;
        std::memcpy(&target, bytes + 4, sizeof target);
        return target == 0;
    }
    return true;
}

// Compiled and interpreted modes need different work, matching the two forms IsNil reads: one
// stores a new null value, the other clears the record the handle leads to.
void CFourDPointerVar::SetNil() {
    ValueBlock value;
    if (FourD::IsCompiled()) {
        ZeroValue(&value);
        value.fKind = kKindPointer;
        SetValue(&value, 1);
        return;
    }
    if (!Read(&value, kKindPointer)) return;
    Handle record = static_cast<Handle>(value.u.fPointer);
    // Clears the record in place without a SetValue, so the change reaches the variable through
    // the handle obtained by the read. The size test keeps the 8 bytes inside the record. With
    // those bytes zero, IsNil reads a first word of 0 and answers true.
    if (record && *record && GetHandleSize(record) >= 8) std::memset(*record, 0, 8);
}

// Longints, booleans, reals and strings: the setters write a new value of their kind.

CFourDLongVar::CFourDLongVar(const char* name) : CFourDBaseVar(name, kKindLongint) {}
CFourDLongVar::CFourDLongVar(const char* name, unsigned char ip) : CFourDBaseVar(name, kKindLongint, ip) {}

// Answers 0 when the variable cannot be read as a longint, which a caller cannot tell from a
// stored 0.
long CFourDLongVar::GetLongValue() {
    ValueBlock value;
    return Read(&value, kKindLongint) ? value.u.fLongint : 0;
}

// A longint owns no handle, so a fresh block replaces the old value and no read is needed first.
short CFourDLongVar::SetLongValue(long value) {
    ValueBlock block;
    ZeroValue(&block);
    block.fKind = kKindLongint;
    block.u.fLongint = value;
    return SetValue(&block, 0);
}

CFourDBooleanVar::CFourDBooleanVar(const char* name) : CFourDBaseVar(name, kKindBoolean) {}
CFourDBooleanVar::CFourDBooleanVar(const char* name, unsigned char ip)
    : CFourDBaseVar(name, kKindBoolean, ip) {}

// An unreadable variable answers 0, the same as a stored false.
unsigned char CFourDBooleanVar::GetBooleanValue() {
    ValueBlock value;
    return Read(&value, kKindBoolean) ? value.u.fBoolean : 0;
}

short CFourDBooleanVar::SetBooleanValue(unsigned char value) {
    ValueBlock block;
    ZeroValue(&block);
    block.fKind = kKindBoolean;
    block.u.fBoolean = value;
    return SetValue(&block, 0);
}

CFourDRealVar::CFourDRealVar(const char* name) : CFourDBaseVar(name, kKindReal) {}
CFourDRealVar::CFourDRealVar(const char* name, unsigned char ip) : CFourDBaseVar(name, kKindReal, ip) {}

// The host's real format is converted to a native double. A failed read and a failed conversion
// both answer 0.
double CFourDRealVar::GetRealValue() {
    ValueBlock value;
    double real = 0;
    if (!Read(&value, kKindReal) || Value2NativeReal(&value, &real) != noErr) return 0;
    return real;
}

short CFourDRealVar::SetRealValue(double value) {
    ValueBlock block;
    ZeroValue(&block);
    block.fKind = kKindReal;
    // The conversion comes before any host call, so when it fails the error is returned and the
    // variable keeps its value.
    short error = NativeReal2ValueBlock(value, &block);
    return error != noErr ? error : SetValue(&block, 0);
}

CFourDStringVar::CFourDStringVar(const char* name) : CFourDBaseVar(name, kKindString) {}
CFourDStringVar::CFourDStringVar(const char* name, unsigned char ip) : CFourDBaseVar(name, kKindString, ip) {}

// A string declaration carries its maximum length before the name, as in command(255;label), hence
// a format of its own. The 255 agrees with fMaxLength in SetStringValue.
void CFourDStringVar::GetDeclaration(char* statement) {
    FormatDeclaration(statement, 293, "%s(255;%s%s)", *this);
}

// Uses GetValue instead of Read, so an answer of another kind is not rejected here but handed to
// Value2String. `text` is a Pascal string and needs room for 256 bytes.
void CFourDStringVar::GetStringValue(unsigned char* text) {
    text[0] = 0;
    ValueBlock value;
    ZeroValue(&value);
    value.fKind = kKindString;
    // A failed read leaves the empty string set above. A failed conversion may already have
    // written to `text`, so its length is reset.
    if (GetValue(&value) == noErr && Value2String(&value, text, nullptr) != noErr) text[0] = 0;
}

short CFourDStringVar::SetStringValue(const unsigned char* text) {
    ValueBlock block;
    ZeroValue(&block);
    block.fKind = kKindString;
    block.u.fStringVar.fMaxLength = 255;
    // The extra byte is the length byte: a string of 5 characters copies 6 bytes.
    std::memcpy(block.u.fStringVar.fString, text, size_t(text[0]) + 1);
    return SetValue(&block, 0);
}

// Texts and BLOBs: the setters change the variable's value in place and write it back; the host
// releases the handle it held.

CFourDTextVar::CFourDTextVar(const char* name) : CFourDBaseVar(name, kKindText) {}
CFourDTextVar::CFourDTextVar(const char* name, unsigned char ip) : CFourDBaseVar(name, kKindText, ip) {}

long CFourDTextVar::GetTextLength() {
    ValueBlock value;
    return Read(&value, kKindText) ? ReadableTextLength(value.u.fText) : 0;
}

// The caller owns the new handle. An empty text gives a handle of size 0, while null means that
// the read or the allocation failed.
void CFourDTextVar::GetTextValue(char*** handle) {
    *handle = nullptr;
    ValueBlock value;
    if (!Read(&value, kKindText)) return;
    long n = ReadableTextLength(value.u.fText);
    Handle copy = NewHandle(n);
    if (copy && n > 0) std::memcpy(*copy, *value.u.fText.fHandle, size_t(n));
    *handle = copy;
}

// No buffer size is passed in, so the caller must provide room for the whole text plus the
// terminating zero.
void CFourDTextVar::GetTextValue(char* text) {
    text[0] = 0;
    ValueBlock value;
    if (!Read(&value, kKindText)) return;
    long n = ReadableTextLength(value.u.fText);
    if (n > 0) std::memcpy(text, *value.u.fText.fHandle, size_t(n));
    text[n] = 0;
}

// The block is emptied first, so an unreadable or empty variable leaves it empty instead of
// holding its earlier text.
void CFourDTextVar::GetTextValue(CTextBlock* text) {
    text->SetLength(0);
    ValueBlock value;
    if (!Read(&value, kKindText)) return;
    long n = ReadableTextLength(value.u.fText);
    if (n < 1) return;
    // SetTo receives a raw pointer into the handle, which must not move if memory is allocated
    // during the copy.
    HLock(value.u.fText.fHandle);
    text->SetTo(*value.u.fText.fHandle, short(n));
    HUnlock(value.u.fText.fHandle);
}

// The common path of the SetTextValue overloads. It reads the variable first and replaces the text
// fields in that block. A variable that cannot be read as a text stays as it is, and the answer is
// noErr.
short CFourDTextVar::SetTextBytes(const char* bytes, long length) {
    ValueBlock value;
    if (!Read(&value, kKindText)) return noErr;
    // Longer input is cut without an error, before the length is stored in the 16-bit field below.
    if (length > CTextBlock::kMaxLength) length = CTextBlock::kMaxLength;
    Handle copy = NewHandle(length);
    if (!copy) return memFullErr;
    if (length > 0) std::memcpy(*copy, bytes, size_t(length));
    value.u.fText.fLength = SInt16(length);
    value.u.fText.fHandle = copy;
    short error = SetValue(&value, 0);
    if (error != noErr) DisposeHandle(copy); // the host adopts the copy only on success
    return error;
}

// The text length is the handle's size, with no terminator expected; a null handle stores an empty
// text. The handle is locked because SetTextBytes allocates while it still needs the source
// pointer. It is unlocked on return, even if the caller had locked it.
short CFourDTextVar::SetTextValue(char** handle) {
    if (!handle) return SetTextBytes("", 0);
    HLock(handle);
    short error = SetTextBytes(*handle, GetHandleSize(handle));
    HUnlock(handle);
    return error;
}

short CFourDTextVar::SetTextValue(const char* text) {
    return SetTextBytes(text, long(std::strlen(text)));
}

// A block without a handle or without characters stores an empty text, so a null handle is not
// dereferenced.
short CFourDTextVar::SetTextValue(CTextBlock* text) {
    if (!text->fHandle || text->GetLength() < 1) return SetTextBytes("", 0);
    HLock(text->fHandle);
    short error = SetTextBytes(*text->fHandle, text->GetLength());
    HUnlock(text->fHandle);
    return error;
}

CFourDBlobVar::CFourDBlobVar(const char* name) : CFourDBaseVar(name, kKindBLOB) {}
CFourDBlobVar::CFourDBlobVar(const char* name, unsigned char ip) : CFourDBaseVar(name, kKindBLOB, ip) {}

// A BLOB uses the size and handle fields of the picture member of the value.
long CFourDBlobVar::GetBlobSize() {
    ValueBlock value;
    return Read(&value, kKindBLOB) ? value.u.fPict.fSize : 0;
}

void CFourDBlobVar::GetBlobValue(char*** handle) {
    *handle = nullptr;
    ValueBlock value;
    if (!Read(&value, kKindBLOB) || !value.u.fPict.fHandle) return;
    // HandToHand replaces `copy` with a new handle to the same bytes, so the caller receives its
    // own handle and the host's stays untouched. If it fails, the result remains null.
    Handle copy = value.u.fPict.fHandle;
    if (HandToHand(&copy) == noErr) *handle = copy;
}

// The caller keeps `handle`; the host is given a duplicate. A null handle stores a BLOB of size 0.
// If the write fails, the duplicate still belongs to this method and is disposed.
short CFourDBlobVar::SetBlobValue(char** handle) {
    ValueBlock value;
    if (!Read(&value, kKindBLOB)) return noErr;
    Handle copy = handle;
    if (copy && HandToHand(&copy) != noErr) return memFullErr;
    value.u.fPict.fHandle = copy;
    value.u.fPict.fSize = copy ? GetHandleSize(copy) : 0;
    short error = SetValue(&value, 0);
    if (error != noErr && copy) DisposeHandle(copy);
    return error;
}

// Arrays

CFourDBaseArrayVar::CFourDBaseArrayVar(const char* name, short elementKind)
    : CFourDBaseVar(name, ElementTypeToVarType(elementKind)), fElementKind(elementKind) {}
CFourDBaseArrayVar::CFourDBaseArrayVar(const char* name, short elementKind, unsigned char ip)
    : CFourDBaseVar(name, ElementTypeToVarType(elementKind), ip), fElementKind(elementKind) {}

// Gives the kind of the whole variable from the kind of its elements. A kind without an array form
// gives kKindUndefined.
short CFourDBaseArrayVar::ElementTypeToVarType(short elementKind) {
    switch (elementKind) {
    case kKindReal:
        return kKindRealArray;
    case kKindText:
        return kKindTextArray;
    case kKindDate:
        return kKindDateArray;
    case kKindBoolean:
        return kKindBooleanArray;
    case kKindLongint:
        return kKindLongintArray;
    case kKindPicture:
        return kKindPictureArray;
    case kKindString:
        return kKindStringArray;
    default:
        return kKindUndefined;
    }
}

// Goes straight to RunDeclaration, leaving out the compiled-mode test of the base version.
void CFourDBaseArrayVar::Declare() {
    RunDeclaration();
}

// The command depends on fElementKind, not fKind, because all two-dimensional arrays share one
// fKind. DeclarationFormat supplies the dimensions: (values;0) for one, (values;0;0) for two.
void CFourDBaseArrayVar::GetDeclaration(char* statement) {
    FormatDeclaration(statement, ArrayCommand(fElementKind), DeclarationFormat(), *this);
}

// The block is a copy of the descriptor, but its element handle is the host's. A count or current
// index changed by `use` therefore exists just in the copy until SetValue hands it back, so any
// change must pass `write` as true. Being defined here, the template can be instantiated in this
// source file alone.
template <class Use> short CFourDBaseArrayVar::WithArray(short kind, bool write, Use use) {
    ValueBlock value;
    if (!Read(&value, kind)) return paramErr;
    HostArray array(value);
    short error = use(array.Array());
    // When `use` reports an error the write is skipped, and the changed descriptor is dropped with
    // HostArray.
    if (error == noErr && write) error = SetValue(&array.Value(), 0);
    return error;
}

// The error of WithArray is ignored, so a variable that cannot be read as this array counts 0
// elements.
long CFourDBaseArrayVar::GetNumElements() {
    long count = 0;
    WithArray(fKind, false, [&](CArray& a) {
        count = a.GetArraySize();
        return short(noErr);
    });
    return count;
}

// A negative count fails with -50 inside SetArraySize, so the descriptor is not written back.
short CFourDBaseArrayVar::SetNumElements(long count) {
    return WithArray(fKind, true, [&](CArray& a) { return short(a.SetArraySize(count)); });
}

long CFourDBaseArrayVar::GetCurrentIndex() {
    long index = 0;
    WithArray(fKind, false, [&](CArray& a) {
        index = a.GetCurrentIndex();
        return short(noErr);
    });
    return index;
}

// CArray keeps the current index in 16 bits, so `index` must not exceed 32767.
short CFourDBaseArrayVar::SetCurrentIndex(long index) {
    return WithArray(fKind, true, [&](CArray& a) {
        a.SetCurrentIndex(index);
        return short(noErr);
    });
}

CFourDRealArrayVar::CFourDRealArrayVar(const char* name) : CFourDBaseArrayVar(name, kKindReal) {}
CFourDRealArrayVar::CFourDRealArrayVar(const char* name, unsigned char ip)
    : CFourDBaseArrayVar(name, kKindReal, ip) {}

// Answers 0 both for an unreadable array and for an index outside it, since At clears its output
// in that case.
double CFourDRealArrayVar::GetRealElementValue(long index) {
    double value = 0;
    WithArray(kKindRealArray, false, [&](CArray& a) {
        a.At(index, value);
        return short(noErr);
    });
    return value;
}

// An index outside the array changes nothing, yet the array is still written back, so noErr does
// not show that an element was set.
short CFourDRealArrayVar::SetRealElementValue(long index, double value) {
    return WithArray(kKindRealArray, true, [&](CArray& a) {
        a.AtPut(index, value);
        return short(noErr);
    });
}

CFourDLongArrayVar::CFourDLongArrayVar(const char* name) : CFourDBaseArrayVar(name, kKindLongint) {}
CFourDLongArrayVar::CFourDLongArrayVar(const char* name, unsigned char ip)
    : CFourDBaseArrayVar(name, kKindLongint, ip) {}

long CFourDLongArrayVar::GetLongElementValue(long index) {
    long value = 0;
    WithArray(kKindLongintArray, false, [&](CArray& a) {
        a.At(index, value);
        return short(noErr);
    });
    return value;
}

// Follows the same rules as the real setter; the type of `value` selects the longint overload of
// AtPut.
short CFourDLongArrayVar::SetLongElementValue(long index, long value) {
    return WithArray(kKindLongintArray, true, [&](CArray& a) {
        a.AtPut(index, value);
        return short(noErr);
    });
}

namespace {

// At leaves a null element for an index outside the array. This helper and the four below turn
// that into a length of 0, an untouched output or noErr, so their callers need no test of their
// own.
long ElementLength(CTextBlock* element) {
    return element ? element->GetLength() : 0;
}

void ElementToHandle(CTextBlock* element, char*** handle) {
    if (element) element->CopyTo(handle);
}

void ElementToText(CTextBlock* element, char* text) {
    if (element) element->CopyTo(text);
}

short HandleToElement(CTextBlock* element, char** handle) {
    return element ? short(element->SetTo(handle)) : short(noErr);
}

short TextToElement(CTextBlock* element, const char* text) {
    return element ? short(element->SetTo(text)) : short(noErr);
}

} // namespace

CFourDTextArrayVar::CFourDTextArrayVar(const char* name) : CFourDBaseArrayVar(name, kKindText) {}
CFourDTextArrayVar::CFourDTextArrayVar(const char* name, unsigned char ip)
    : CFourDBaseArrayVar(name, kKindText, ip) {}

long CFourDTextArrayVar::GetTextElementLength(long index) {
    long length = 0;
    WithArray(kKindTextArray, false, [&](CArray& a) {
        // `element` points into the array's element handle, so the array stays locked until the
        // lambda has finished with it.
        SArrayLocker lock(&a);
        CTextBlock* element = nullptr;
        a.At(index, &element);
        length = ElementLength(element);
        return short(noErr);
    });
    return length;
}

// Preset to null because ElementToHandle writes nothing for an absent element, and the lambda does
// not run when the array cannot be read.
void CFourDTextArrayVar::GetTextElementValue(long index, char*** handle) {
    *handle = nullptr;
    WithArray(kKindTextArray, false, [&](CArray& a) {
        SArrayLocker lock(&a);
        CTextBlock* element = nullptr;
        a.At(index, &element);
        ElementToHandle(element, handle);
        return short(noErr);
    });
}

void CFourDTextArrayVar::GetTextElementValue(long index, char* text) {
    text[0] = 0;
    WithArray(kKindTextArray, false, [&](CArray& a) {
        SArrayLocker lock(&a);
        CTextBlock* element = nullptr;
        a.At(index, &element);
        ElementToText(element, text);
        return short(noErr);
    });
}

short CFourDTextArrayVar::SetTextElementValue(long index, char** handle) {
    return WithArray(kKindTextArray, true, [&](CArray& a) {
        // The locker ends with the lambda, so the array has its earlier lock state again before
        // WithArray writes it back.
        SArrayLocker lock(&a);
        CTextBlock* element = nullptr;
        a.At(index, &element);
        // An error from setting the text goes back through WithArray, which then leaves out the
        // write.
        return HandleToElement(element, handle);
    });
}

short CFourDTextArrayVar::SetTextElementValue(long index, char* text) {
    return WithArray(kKindTextArray, true, [&](CArray& a) {
        SArrayLocker lock(&a);
        CTextBlock* element = nullptr;
        a.At(index, &element);
        return TextToElement(element, text);
    });
}

// Two-dimensional arrays

CFourDBase2DArrayVar::CFourDBase2DArrayVar(const char* name, short elementKind)
    : CFourDBaseArrayVar(name, elementKind) {
    // The base constructor has stored the one-dimensional kind of these elements. It is replaced
    // here, while fElementKind goes on naming the elements. RunDeclaration thus compares just the
    // two-dimensional kind, and the element type has to be checked by the cell methods.
    fKind = kKind2DArray;
}
CFourDBase2DArrayVar::CFourDBase2DArrayVar(const char* name, short elementKind, unsigned char ip)
    : CFourDBaseArrayVar(name, elementKind, ip) {
    fKind = kKind2DArray;
}

// The elements of a two-dimensional array are its rows, so the one-dimensional count and resize
// serve for them.
long CFourDBase2DArrayVar::GetNumRows() {
    return GetNumElements();
}

short CFourDBase2DArrayVar::SetNumRows(long count) {
    return SetNumElements(count);
}

long CFourDBase2DArrayVar::GetNumColumns(long row) {
    long count = 0;
    WithArray(kKind2DArray, false, [&](CArray& a) {
        count = a.GetRowSize(row);
        return short(noErr);
    });
    return count;
}

// Resizes a single row; the others keep their own counts, so rows may differ in length.
short CFourDBase2DArrayVar::SetNumColumns(long row, long count) {
    return WithArray(kKind2DArray, true, [&](CArray& a) { return short(a.SetRowSize(row, count)); });
}

CFourDLong2DArrayVar::CFourDLong2DArrayVar(const char* name) : CFourDBase2DArrayVar(name, kKindLongint) {}
CFourDLong2DArrayVar::CFourDLong2DArrayVar(const char* name, unsigned char ip)
    : CFourDBase2DArrayVar(name, kKindLongint, ip) {}

long CFourDLong2DArrayVar::GetLongElementValue(long row, long column) {
    long value = 0;
    WithArray(kKind2DArray, false, [&](CArray& a) {
        // An array of another element type passes the kind check in WithArray, so it is tested
        // here and reads as 0.
        if (a.Is2DArrayLongint()) a.At(row, column, value);
        return short(noErr);
    });
    return value;
}

short CFourDLong2DArrayVar::SetLongElementValue(long row, long column, long value) {
    return WithArray(kKind2DArray, true, [&](CArray& a) {
        // The error makes WithArray skip the write. The casts give both returns one type, which
        // the lambda's deduced return type requires.
        if (!a.Is2DArrayLongint()) return short(paramErr);
        a.AtPut(row, column, value);
        return short(noErr);
    });
}

CFourDText2DArrayVar::CFourDText2DArrayVar(const char* name) : CFourDBase2DArrayVar(name, kKindText) {}
CFourDText2DArrayVar::CFourDText2DArrayVar(const char* name, unsigned char ip)
    : CFourDBase2DArrayVar(name, kKindText, ip) {}

namespace {

// The text element at (row, column) of a 2-D text array, with the array and the row locked.
template <class Use> short WithTextCell(CArray& a, long row, long column, Use use) {
    // Tested before any locking; in the setters this error also stops WithArray from writing back.
    if (!a.Is2DArrayText()) return paramErr;
    // The array is locked first because the row's record lies in its elements. The lockers are
    // destroyed in reverse order, so the row is released while the array is still locked.
    SArrayLocker lock(&a);
    SArrayRowLocker rowLock(&a, row);
    CTextBlock* element = nullptr;
    a.At(row, column, &element);
    return use(element);
}

} // namespace

// An absent cell, another element type and an unreadable variable all answer 0.
long CFourDText2DArrayVar::GetTextElementLength(long row, long column) {
    long length = 0;
    WithArray(kKind2DArray, false, [&](CArray& a) {
        return WithTextCell(a, row, column, [&](CTextBlock* e) {
            length = ElementLength(e);
            return short(noErr);
        });
    });
    return length;
}

void CFourDText2DArrayVar::GetTextElementValue(long row, long column, char*** handle) {
    *handle = nullptr;
    WithArray(kKind2DArray, false, [&](CArray& a) {
        return WithTextCell(a, row, column, [&](CTextBlock* e) {
            ElementToHandle(e, handle);
            return short(noErr);
        });
    });
}

void CFourDText2DArrayVar::GetTextElementValue(long row, long column, char* text) {
    text[0] = 0;
    WithArray(kKind2DArray, false, [&](CArray& a) {
        return WithTextCell(a, row, column, [&](CTextBlock* e) {
            ElementToText(e, text);
            return short(noErr);
        });
    });
}

// An error from setting the cell's text passes through WithTextCell to WithArray, which then does
// not write the array back.
short CFourDText2DArrayVar::SetTextElementValue(long row, long column, char** handle) {
    return WithArray(kKind2DArray, true, [&](CArray& a) {
        return WithTextCell(a, row, column, [&](CTextBlock* e) { return HandleToElement(e, handle); });
    });
}

short CFourDText2DArrayVar::SetTextElementValue(long row, long column, char* text) {
    return WithArray(kKind2DArray, true, [&](CArray& a) {
        return WithTextCell(a, row, column, [&](CTextBlock* e) { return TextToElement(e, text); });
    });
}
