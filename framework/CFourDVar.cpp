// A named host variable with conversions, and its declaration statement.
#include "framework/CFourDVar.h"

#include <cstring>

#include "MacMemory.h"
#include "framework/CArray.h"
#include "framework/FourD.h"
#include "framework/FourDEvaluate.h"
#include "framework/ValueBlock.h"

// Ties a host variable's name, kind and scope together and carries values between C++ types and
// that variable. Construction fixes the length-prefixed fName and the fInterprocess flag, which
// later choose between the process and interprocess host calls. Init assembles a declaration
// statement from a command name chosen by fKind and has the host run it, setting fDeclared on
// success. Typed setters convert into a temporary ValueBlock and then store it, and typed getters
// fetch one first and then convert it. The first error met ends either path and is returned.
CFourDVar::CFourDVar(const char* name, short kind) : fKind(kind), fInterprocess(0), fDeclared(0) {
    // Room for a prefix beyond the 31 characters kept: the prefix is stripped before the cut.
    unsigned char full[256];
    size_t n = std::strlen(name);
    if (n > 255) n = 255;
    full[0] = UInt8(n);
    std::memcpy(full + 1, name, n);
    // The call shortens full in place, so the length must be read back from full[0] below and not
    // taken from n.
    fInterprocess = FourD::StripIPVarName(full) ? 1 : 0;
    size_t kept = full[0] > 31 ? 31 : full[0];
    // Clearing first leaves zeros behind a short name. A 31-character name fills all 32 bytes and
    // has no terminator, so readers must go by fName[0].
    std::memset(fName, 0, sizeof fName);
    fName[0] = UInt8(kept);
    std::memcpy(fName + 1, full + 1, kept);
}

// The scope comes from the caller and no prefix is stripped here. Pass the bare name, since Init
// writes the interprocess marks itself.
CFourDVar::CFourDVar(const char* name, short kind, unsigned char interprocess)
    : fKind(kind), fInterprocess(interprocess), fDeclared(0) {
    SetName(name);
}

void CFourDVar::SetName(const char* name) {
    size_t n = std::strlen(name);
    if (n > 31) n = 31;
    std::memset(fName, 0, sizeof fName);
    fName[0] = UInt8(n);
    std::memcpy(fName + 1, name, n);
}

void CFourDVar::Init() {
    if (fDeclared || FourD::IsCompiled()) return;
    short command;
    switch (fKind) {
    case kKindReal:
        command = 285;
        break;
    case kKindText:
        command = 284;
        break;
    case kKindBoolean:
        command = 305;
        break;
    case kKindLongint:
        command = 283;
        break;
    default:
        // A kind without a declaration command leaves fDeclared at 0.
        return;
    }
    unsigned char name[256];
    FourD::GetCommandName(command, name);
    if (!name[0]) return;
    // The longest assembly fits: 255 for the command name, 1 for the parenthesis, 2 for the marks,
    // 31 for the variable and 1 to close make 290 of 296 bytes.
    char statement[256 + 40];
    size_t n = 0;
    std::memcpy(statement, name + 1, name[0]);
    n += name[0];
    statement[n++] = '(';
    if (fInterprocess) {
        statement[n++] = '<';
        statement[n++] = '>';
    }
    std::memcpy(statement + n, fName + 1, fName[0]);
    n += fName[0];
    statement[n++] = ')';
    // A length-prefixed statement holds at most 255 characters.
    if (n > 255) return;
    // A failed run leaves fDeclared at 0, so a later Init tries again.
    if (TokenizeAndRun(statement, long(n), nullptr) == noErr) fDeclared = 1;
}

short CFourDVar::SetValue(ValueBlock* value) {
    return fInterprocess ? FourD::SetVariableIP(fName, value, 0) : FourD::SetVariable(fName, value, 0);
}

short CFourDVar::GetValue(ValueBlock* value) {
    return fInterprocess ? FourD::GetVariableIP(fName, value) : FourD::GetVariable(fName, value);
}

template <class Convert> short CFourDVar::SetConverted(Convert convert) {
    ValueBlock value;
    std::memset(&value, 0, sizeof value);
    // The kind is set before the converter runs, so the converter can see which kind the variable
    // expects.
    value.fKind = SInt8(fKind);
    short error = convert(&value);
    if (error != noErr) return error;
    return SetValue(&value);
}

// Mirrors SetConverted with the order reversed. The caller's output pointer is known only to the
// converter, so a failed read leaves the output untouched.
template <class Convert> short CFourDVar::GetConverted(Convert convert) {
    ValueBlock value;
    std::memset(&value, 0, sizeof value);
    value.fKind = SInt8(fKind);
    short error = GetValue(&value);
    if (error != noErr) return error;
    return convert(&value);
}

short CFourDVar::SetValue(double value) {
    return SetConverted([&](ValueBlock* b) { return NativeReal2ValueBlock(value, b); });
}

short CFourDVar::SetValue(unsigned char value) {
    return SetConverted([&](ValueBlock* b) { return Boolean2ValueBlock(value, b); });
}

short CFourDVar::SetValue(TextBlock* value) {
    return SetConverted([&](ValueBlock* b) { return Text2ValueBlock(value, b); });
}

short CFourDVar::SetValue(long value) {
    return SetConverted([&](ValueBlock* b) { return Long2ValueBlock(value, b); });
}

short CFourDVar::GetValue(double* value) {
    return GetConverted([&](ValueBlock* b) { return Value2NativeReal(b, value); });
}

short CFourDVar::GetValue(unsigned char* value) {
    return GetConverted([&](ValueBlock* b) { return Value2Boolean(b, value); });
}

short CFourDVar::GetValue(TextBlock* value) {
    return GetConverted([&](ValueBlock* b) { return Value2Text(b, value, nullptr); });
}

short CFourDVar::GetValue(long* value) {
    return GetConverted([&](ValueBlock* b) { return Value2Long(b, value); });
}

// Fetches the raw value without conversion. A value that is not an array leaves the target as it
// was and still answers noErr.
short CFourDVar::GetOriginalArray(CArray* array) {
    ValueBlock value;
    std::memset(&value, 0, sizeof value);
    short error = GetValue(&value);
    if (error != noErr) return error;
    switch (value.fKind) {
    case kKind2DArray:
    case kKindRealArray:
    case kKindIntegerArray:
    case kKindLongintArray:
    case kKindDateArray:
    case kKindTextArray:
    case kKindPictureArray:
    case kKindStringArray:
    case kKindBooleanArray: {
        // The host keeps its element handle; the array gets a copy of its own to dispose.
        Handle elements = value.u.fArray.fElements;
        // HandToHand replaces the local handle with one to a duplicate. Doing this before the old
        // elements are disposed keeps the caller's array whole when memory runs out.
        if (elements && HandToHand(&elements) != noErr) return memFullErr;
        if (array->u.fArray.fElements) DisposeHandle(array->u.fArray.fElements);
        // Assigning through the base reference copies just the ValueBlock record. That copy brings
        // in the host's element handle, which the next assignment must replace with the duplicate.
        ValueBlock& target = *array;
        target = value;
        target.u.fArray.fElements = elements;
        break;
    }
    default:
        break;
    }
    return noErr;
}
