// Host dialog calls of the 64-bit build: the version-11 block only, each call's selector made negative,
// object names, string values and window titles in UTF-16, texts as host strings.
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/dialogs/FourDDialog.h"
#include "framework/utils/StringUtils.h"

namespace {

const SInt32 kTag6565 = 0x36353635;
const SInt32 kTagSTRList = SInt32(FOUR_CHAR_CODE("STR#"));
const SInt32 kListFlag = 911;
const size_t kUnits = 256; // the block's UTF-16 fields, with their terminating zero

// Taken from the block's own declaration, so the casts below follow the width of its parameters.
typedef decltype(FDEngineClassic::param1) Param;

Param Addr(const void* p) {
    return Param(intptr_t(p));
}

// A NUL-terminated text into a UTF-16 field, cut to what the field holds.
void PutUnits(const char* text, UniChar* units) {
    // The conversion is given no size, so the text is cut first: of 300 characters 255 go on,
    // which leaves one of the 256 units for the zero.
    char cut[kUnits];
    CopyCStrN(text ? text : "", cut, long(kUnits - 1));
    cut[kUnits - 1] = 0;
    FourD::CopyCharsToUniChars(cut, units);
}

// A null text leaves the field as it was, which is empty in a fresh block. A Pascal string has at
// most 255 characters, so it needs no cut.
void PutUnits(const unsigned char* text, UniChar* units) {
    if (text) FourD::CopyPStrToUniChars(text, units);
}

// A UTF-16 field out as a NUL-terminated text of at most 255 characters.
void GetUnits(UniChar* units, char* out) {
    // The last unit is zeroed so that the conversion stops inside the field whatever the host
    // wrote. The text passes through a Pascal string, so out needs room for 256 bytes.
    units[kUnits - 1] = 0;
    unsigned char p[256];
    FourD::CopyUniCharsToPStr(units, p);
    CopyP2CStr(p, out);
}

// The dialog goes in param1 and the rest is zero, so a method sets only the fields its call uses.
FDEngineBlock Block(const FourDDialog* dialog) {
    FDEngineBlock b{};
    b.classic.param1 = Addr(dialog);
    return b;
}

// The object's name always goes in uniString; that leaves uniName free to carry a string value in
// the same call.
FDEngineBlock Named(const FourDDialog* dialog, const char* name) {
    FDEngineBlock b = Block(dialog);
    PutUnits(name, b.uniString);
    return b;
}

// The real field is cleared first, so no bytes of an earlier value remain beside the double.
void PutDouble(REAL_U& real, double value) {
    std::memset(&real, 0, sizeof real);
    std::memcpy(real.bytes, &value, sizeof value);
}

double GetDouble(const REAL_U& real) {
    double value;
    std::memcpy(&value, real.bytes, sizeof value);
    return value;
}

// Positive selectors are negated and negative ones pass unchanged: 200 is sent as -200, and -425
// stays -425. Both spellings in this file therefore reach the host as negative selectors.
void Call(short selector, FDEngineBlock& b) {
    FourD::CallFourD11(selector > 0 ? short(-selector) : selector, b);
}

} // namespace

// Life cycle, pages and context.

FourDDialog* FourDDialog::CreateFourDDialogContext() {
    // There is no dialog to name yet, so the block goes out empty and the new context comes back
    // in param1.
    FDEngineBlock b{};
    Call(200, b);
    return reinterpret_cast<FourDDialog*>(intptr_t(b.classic.param1));
}

FourDDialog* FourDDialog::CreateFourDDialog(const unsigned char* formName, const unsigned char* title,
                                            short kind, long option, unsigned char flag, Rect* rect,
                                            FourDDialog* context) {
    FDEngineBlock b{};
    PutUnits(formName, b.uniName);
    PutUnits(title, b.uniString);
    // Stands in for a null rect, so that the host gets a valid address; it has to live until the
    // call returns.
    Rect none = {0, 0, 0, 0};
    b.classic.shortValue = kind;
    b.classic.param3 = Param(option);
    b.classic.flag = flag;
    b.classic.param2 = Addr(rect ? rect : &none);
    b.classic.param4 = Addr(context);
    b.classic.longValue = kTag6565;
    Call(201, b);
    // The host answers in param1, the field that carries the dialog into the later calls.
    return reinterpret_cast<FourDDialog*>(intptr_t(b.classic.param1));
}

void FourDDialog::Close() {
    FDEngineBlock b = Block(this);
    Call(202, b);
}

void FourDDialog::ModalDialog(FourDDialogFilterProc, char* lastObject, unsigned char* done,
                              unsigned char* cancelled) {
    // The host runs the pass without the plug-in's filter.
    FDEngineBlock b = Block(this);
    Call(203, b);
    // The last object's name comes back in uniString, so lastObject needs room for 256 bytes. The
    // three outputs are optional, and a null one is skipped.
    if (lastObject) GetUnits(b.uniString, lastObject);
    if (done) *done = b.classic.flag2;
    if (cancelled) *cancelled = b.classic.flag;
}

// Shares its selector with Validate; param2 tells them apart, 1 here and 0 there. In both, the
// dialog travels in handle instead of param1.
void FourDDialog::Cancel() {
    FDEngineBlock b{};
    b.classic.handle = this;
    b.classic.param2 = 1;
    Call(-425, b);
}

void FourDDialog::Validate() {
    FDEngineBlock b{};
    b.classic.handle = this;
    Call(-425, b);
}

long FourDDialog::SwitchTo4DContext() {
    FDEngineBlock b = Block(this);
    Call(215, b);
    return long(b.classic.param2);
}

void FourDDialog::SwitchToDlogContext(void* context) {
    FDEngineBlock b = Block(this);
    b.classic.param2 = Addr(context);
    Call(-216, b);
}

void FourDDialog::BeginUpdateVars() {
    FDEngineBlock b = Block(this);
    Call(226, b);
}

void FourDDialog::EndUpdateVars() {
    FDEngineBlock b = Block(this);
    Call(227, b);
}

long FourDDialog::CurrentPage() {
    FDEngineBlock b = Block(this);
    Call(234, b);
    return long(b.classic.param2);
}

// The page goes out in param2, the field in which CurrentPage reads it back.
void FourDDialog::GotoPage(long page) {
    FDEngineBlock b = Block(this);
    b.classic.param2 = page;
    Call(233, b);
}

void FourDDialog::Redraw(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(244, b);
}

// Only the address crosses to the host, in param2; no size goes with it, so the data must stay
// valid for as long as it may be fetched.
void FourDDialog_SetUserData(FourDDialog* dialog, void* data) {
    FDEngineBlock b = Block(dialog);
    b.classic.param2 = Addr(data);
    Call(258, b);
}

void* FourDDialog_GetUserData(FourDDialog* dialog) {
    FDEngineBlock b = Block(dialog);
    Call(259, b);
    return reinterpret_cast<void*>(intptr_t(b.classic.param2));
}

// Variables.

short FourDDialog::GetVar(const char* name, ValueBlock* value) {
    // The caller's ValueBlock goes by address in handle, so it must stay valid during the call;
    // the host's verdict is the block's error field.
    FDEngineBlock b = Named(this, name);
    b.classic.handle = value;
    Call(205, b);
    return b.classic.error;
}

short FourDDialog::SetVar(const char* name, ValueBlock* value) {
    FDEngineBlock b = Named(this, name);
    b.classic.handle = value;
    Call(206, b);
    return b.classic.error;
}

long FourDDialog::GetLongVar(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(-207, b);
    return b.classic.longValue;
}

void FourDDialog::SetLongVar(const char* name, long value) {
    FDEngineBlock b = Named(this, name);
    b.classic.longValue = SInt32(value);
    Call(208, b);
}

double FourDDialog::GetNativeRealVar(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(209, b);
    return GetDouble(b.classic.real);
}

void FourDDialog::SetNativeRealVar(const char* name, double value) {
    FDEngineBlock b = Named(this, name);
    PutDouble(b.classic.real, value);
    Call(210, b);
}

// The name goes out in uniString and the value comes back in uniName. The string needs room for
// 256 bytes, the length byte included.
void FourDDialog::GetStringVar(const char* name, unsigned char* string) {
    FDEngineBlock b = Named(this, name);
    Call(211, b);
    b.uniName[kUnits - 1] = 0;
    FourD::CopyUniCharsToPStr(b.uniName, string);
}

void FourDDialog::SetStringVar(const char* name, const unsigned char* string) {
    FDEngineBlock b = Named(this, name);
    PutUnits(string, b.uniName);
    Call(212, b);
}

Handle FourDDialog::GetTextVar(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(309, b);
    // A negative count is taken as 0, so the handle has at least the byte for the terminator.
    long count = b.fdString.fCount > 0 ? b.fdString.fCount : 0;
    Handle text = NewHandle(Size(count + 1));
    if (text) {
        HLock(text);
        FourD::CopyFDStringToCString(&b.fdString, *text, count + 1);
        long length = long(std::strlen(*text));
        HUnlock(text);
        // Drops the terminator: a count of 5 allocates 6 bytes and leaves 5. The size comes from
        // strlen, so the text ends at its first zero byte. The caller owns the handle.
        SetHandleSize(text, Size(length < count ? length : count));
    }
    // The host's string is given back even when the handle could not be allocated; the method then
    // returns null.
    if (b.fdString.fChars || b.fdString.fCount) FourD::DisposeFDStringBlock(&b.fdString);
    return text;
}

void FourDDialog::SetTextVar(const char* name, Handle text) {
    FDStringBlock string{};
    // A null text still gets a created string, so the variable is set to an empty text.
    FourD::CreateFDString(&string);
    if (text) {
        // The handle is locked because its block could move while the copy reads it through a
        // plain pointer. It stays the caller's.
        HLock(text);
        FourD::CopyStringBufferToFDString(*text, GetHandleSize(text), &string);
        HUnlock(text);
    }
    FDEngineBlock b = Named(this, name);
    // Copies the structure, not the characters: both blocks refer to the same text. It is
    // therefore disposed once, through the local one, and only after the call.
    b.fdString = string;
    Call(308, b);
    FourD::DisposeFDStringBlock(&string);
}

void FourDDialog::GetDateVar(const char* name, DateBlock* date) {
    FDEngineBlock b = Named(this, name);
    Call(231, b);
    *date = b.classic.date;
}

void FourDDialog::SetDateVar(const char* name, DateBlock* date) {
    FDEngineBlock b = Named(this, name);
    b.classic.date = *date;
    Call(230, b);
}

long FourDDialog::GetTimeVar(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(339, b);
    return b.classic.longValue;
}

void FourDDialog::SetTimeVar(const char* name, long seconds) {
    FDEngineBlock b = Named(this, name);
    b.classic.longValue = SInt32(seconds);
    Call(338, b);
}

// Two calls on one block: for the range 0 to 100, selector 252 carries 0 and 253 carries 100.
// PutDouble clears the field in between.
void FourDDialog::SetNumVarMinMax(const char* name, double min, double max) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = 1;
    PutDouble(b.classic.real, min);
    Call(252, b);
    PutDouble(b.classic.real, max);
    Call(253, b);
}

// Arrays.

namespace {

// The selector alone tells the host the element type; neither a size nor a first value is sent.
void Declare(const FourDDialog* d, const char* name, short selector) {
    FDEngineBlock b = Named(d, name);
    Call(selector, b);
}

} // namespace

void FourDDialog::NewArrayLong(const char* name) {
    Declare(this, name, 239);
}
void FourDDialog::NewArrayReal(const char* name) {
    Declare(this, name, 327);
}
void FourDDialog::NewArrayString(const char* name) {
    Declare(this, name, 228);
}
void FourDDialog::NewArrayText(const char* name) {
    Declare(this, name, 331);
}
void FourDDialog::NewArrayPicture(const char* name) {
    Declare(this, name, 245);
}

// The SetArrayElement forms put the index in param2; the value's field and the selector depend on
// its type: param3 for a long, real for a double, uniName for a string.
void FourDDialog::SetArrayElement(const char* name, long index, long value) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = index;
    b.classic.param3 = value;
    Call(240, b);
}

void FourDDialog::SetArrayElement(const char* name, long index, double value) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = index;
    PutDouble(b.classic.real, value);
    Call(328, b);
}

// A null string leaves uniName empty, so the element is set to an empty string.
void FourDDialog::SetArrayElement(const char* name, long index, const unsigned char* string) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = index;
    PutUnits(string, b.uniName);
    Call(229, b);
}

void FourDDialog::SetArrayElement(const char* name, long index, const char* string) {
    // This build has no text elements: a longer string is not set.
    size_t n = string ? std::strlen(string) : 0;
    // A Pascal length byte ends at 255: a text of 255 bytes is set, one of 256 makes no host call
    // and leaves the element unchanged.
    if (n > 255) return;
    unsigned char p[256];
    CopyC2PStrN(string ? string : "", p, 255);
    // The cast picks the Pascal-string form; the const char* form is this method itself.
    SetArrayElement(name, index, static_cast<const unsigned char*>(p));
}

void FourDDialog::GetArrayElement(const char* name, long index, long* value) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = index;
    Call(219, b);
    *value = long(b.classic.param3);
}

void FourDDialog::GetArrayElement(const char* name, long index, double* value) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = index;
    Call(217, b);
    *value = GetDouble(b.classic.real);
}

void FourDDialog::GetArrayElement(const char* name, long index, unsigned char* string) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = index;
    Call(218, b);
    // Ends the field before the conversion, as GetUnits does. The string needs room for 256 bytes.
    b.uniName[kUnits - 1] = 0;
    FourD::CopyUniCharsToPStr(b.uniName, string);
}

// Fetched through the Pascal form, so the result has at most 255 characters and its terminator.
void FourDDialog::GetArrayElement(const char* name, long index, char* string) {
    unsigned char p[256];
    GetArrayElement(name, index, p);
    CopyP2CStr(p, string);
}

long FourDDialog::GetArraySize(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(242, b);
    return long(b.classic.param2);
}

// The first element goes in param2, the place of the index in the element calls, and the count in
// param3.
void FourDDialog::DeleteArrayElements(const char* name, long start, long count) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = start;
    b.classic.param3 = count;
    Call(243, b);
}

// Param2 names the resource type, param3 the resource's id.
void FourDDialog::LoadTextArrayFromResource(const char* name, short id) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = kTagSTRList;
    b.classic.param3 = id;
    Call(223, b);
}

void FourDDialog::LoadTextArrayFromTableNames(const char* name, bool flag) {
    FDEngineBlock b = Named(this, name);
    b.classic.param4 = flag ? kListFlag : 0;
    Call(224, b);
}

// The table number has a field of its own; param4 carries the flag as in the table-name call,
// either kListFlag or 0.
void FourDDialog::LoadTextArrayFromFieldNames(const char* name, short table, bool flag) {
    FDEngineBlock b = Named(this, name);
    b.classic.table = table;
    b.classic.param4 = flag ? kListFlag : 0;
    Call(225, b);
}

// Form objects.

void FourDDialog::SetVarEnabled(const char* name, bool on) {
    FDEngineBlock b = Named(this, name);
    b.classic.flag = on;
    Call(204, b);
}

void FourDDialog::SetEditable(const char* name, bool on) {
    FDEngineBlock b = Named(this, name);
    b.classic.flag = on;
    Call(251, b);
}

// The switch goes in param2 here and in the next two methods, but in flag for SetVarEnabled and
// SetEditable.
void FourDDialog::SetVarVisible(const char* name, bool on) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = on;
    Call(232, b);
}

void FourDDialog::SetObjVisible(const char* name, bool on) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = on;
    Call(337, b);
}

void FourDDialog::SetThreeStateCheckBox(const char* name, bool on) {
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = on;
    Call(260, b);
}

// The title goes in uniName because uniString already holds the object's name; a null title is
// sent as an empty one.
void FourDDialog::SetVarTitle(const char* name, const unsigned char* title) {
    FDEngineBlock b = Named(this, name);
    b.classic.flag = 1;
    PutUnits(title, b.uniName);
    Call(340, b);
}

void FourDDialog::GetRect(const char* name, Rect* rect) {
    Rect buffer = {0, 0, 0, 0};
    FDEngineBlock b = Named(this, name);
    b.classic.param2 = Addr(&buffer);
    Call(222, b);
    // The host may fill the buffer or leave another address in param2, so the rectangle is read
    // from wherever param2 points. If param2 comes back null, the local buffer is used, all zeros
    // unless the host wrote to it.
    const Rect* answer = reinterpret_cast<const Rect*>(intptr_t(b.classic.param2));
    *rect = answer ? *answer : buffer;
}

void FourDDialog::ClearHList(const char* name) {
    FDEngineBlock b = Named(this, name);
    Call(-236, b);
}
