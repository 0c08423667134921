// Host dialog calls over the classic entry: each operation zeroes a parameter block, puts the dialog in
// param1 and the object name in `string`, calls its selector and reads the answer back.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "framework/FourD.h"
#include "framework/ValueBlock.h"
#include "framework/dialogs/FourDDialog.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"

namespace {

// Wraps the host's numbered dialog selectors as methods that work on one stack parameter block per
// operation, so no state is kept here between calls. Requests pass through Block or Named, pick up
// their extra fields, and go to the host through Call; answers are then read from the same block.
// The `string` field carries an object name as a C string on the way in, while text values travel
// as length-prefixed strings in `name`. Array searches and boolean access are built on the simpler
// getters and setters.
const SInt32 kTagMACH = SInt32(FOUR_CHAR_CODE("MACH"));
const SInt32 kTag6565 = 0x36353635;
const SInt32 kTagSTRList = SInt32(FOUR_CHAR_CODE("STR#"));
const SInt32 kListFlag = 911;
const SInt32 kAreaHandlerTag = 6642;

// Pointers travel in the block's 32-bit integer fields; readers reverse this by casting the field
// through intptr_t.
SInt32 Addr(const void* p) {
    return SInt32(intptr_t(p));
}

// Value-initialising the block matters: a selector sees zero in each field the caller leaves
// alone, and an output field the host does not write reads back as zero or null.
ParameterBlock Block(const FourDDialog* dialog) {
    ParameterBlock b{};
    b.param1 = Addr(dialog);
    return b;
}

// The name in `string`, NUL-terminated and cut to what the field holds.
void PutName(ParameterBlock& b, const char* name) {
    // A null name leaves the zeroed field as an empty string.
    if (!name) return;
    size_t n = std::strlen(name);
    if (n > size_t(kDialogObjectNameMax)) n = size_t(kDialogObjectNameMax);
    std::memcpy(b.string, name, n);
    b.string[n] = 0;
}

ParameterBlock Named(const FourDDialog* dialog, const char* name) {
    ParameterBlock b = Block(dialog);
    PutName(b, name);
    return b;
}

// A length-prefixed string of a field of `capacity` bytes, out as a NUL-terminated one.
void OutCString(const UInt8* field, size_t capacity, char* out) {
    // The length byte is clamped so the copy stays inside the field. The output needs room for
    // `capacity` bytes: in a 256-byte field, length 255 gives 255 characters plus the NUL.
    size_t n = field[0];
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(out, field + 1, n);
    out[n] = 0;
}

void PutDouble(REAL_U& real, double value) {
    // A double fills only part of the union, so the rest is cleared first and no bytes of an
    // earlier value reach the host.
    std::memset(&real, 0, sizeof real);
    std::memcpy(real.bytes, &value, sizeof value);
}

// Copies bytes instead of casting the pointer, which avoids alignment and aliasing trouble. The
// field must already hold a 64-bit double.
double GetDouble(const REAL_U& real) {
    double value;
    std::memcpy(&value, real.bytes, sizeof value);
    return value;
}

void Call(short selector, ParameterBlock& b) {
    FourD::CallFourD(selector, b);
}

} // namespace

// Life cycle, pages and context.

FourDDialog* FourDDialog::CreateFourDDialogContext() {
    // There is no dialog yet, so param1 goes in as zero and comes back holding the new context,
    // which is later passed to CreateFourDDialog.
    ParameterBlock b{};
    Call(200, b);
    return reinterpret_cast<FourDDialog*>(intptr_t(b.param1));
}

// Returns null when param1 comes back zero. Form name, title, rectangle and context are all packed
// into one block, and the two strings use different layouts.
FourDDialog* FourDDialog::CreateFourDDialog(const unsigned char* formName, const unsigned char* title,
                                            short kind, long option, unsigned char flag, Rect* rect,
                                            FourDDialog* context) {
    // Declared before the call so that the plug-in's resource file setting covers the whole of it.
    SResFileSetter plugin(FourD::fPackageResFile);
    ParameterBlock b{};
    // The Pascal form name becomes a C string: for length 5, bytes 1 to 5 land in name[0] to
    // name[4] and the NUL in name[5].
    if (formName) {
        std::memcpy(b.name, formName + 1, formName[0]);
        b.name[formName[0] < 255 ? formName[0] : 255] = 0;
    }
    // The title stays length-prefixed, unlike object names in this field. A title of 100
    // characters is cut to 81, and the length byte is written from the clamped value so both
    // agree.
    if (title) {
        UInt8 n = title[0] > 81 ? 81 : title[0];
        b.string[0] = n;
        std::memcpy(b.string + 1, title + 1, n);
    }
    // Gives the host an address to read even when the caller has no rectangle; it has to stay
    // alive until the call returns.
    Rect none = {0, 0, 0, 0};
    b.shortValue = kind;
    b.param3 = SInt32(option);
    b.flag = flag;
    b.param2 = Addr(rect ? rect : &none);
    b.param4 = Addr(context);
    b.longValue = kTag6565;
    Call(201, b);
    return reinterpret_cast<FourDDialog*>(intptr_t(b.param1));
}

void FourDDialog::Close() {
    ParameterBlock b = Block(this);
    Call(202, b);
}

// Runs one modal pass and reports the object hit; the caller repeats it until `done` is set. A
// null output pointer is skipped. A buffer for `lastObject` must be as large as the block's
// `string` field, because the name is unpacked from there.
void FourDDialog::ModalDialog(FourDDialogFilterProc filter, char* lastObject, unsigned char* done,
                              unsigned char* cancelled) {
    ParameterBlock b = Block(this);
    b.param2 = SInt32(intptr_t(filter));
    b.param3 = kTagMACH;
    Call(203, b);
    if (lastObject) OutCString(b.string, sizeof b.string, lastObject);
    // The two answers sit in different flags: completion in flag2, cancellation in flag.
    if (done) *done = b.flag2;
    if (cancelled) *cancelled = b.flag;
}

// Cancel and Validate share one selector and differ only in param2, 1 here and 0 there. The dialog
// goes in `handle` for this selector, not in param1, so Block is not used.
void FourDDialog::Cancel() {
    ParameterBlock b{};
    b.handle = this;
    b.param2 = 1;
    Call(-425, b);
}

void FourDDialog::Validate() {
    ParameterBlock b{};
    b.handle = this;
    b.param2 = 0;
    Call(-425, b);
}

long FourDDialog::SwitchTo4DContext() {
    ParameterBlock b = Block(this);
    Call(215, b);
    return b.param2;
}

void FourDDialog::SwitchToDlogContext(void* context) {
    ParameterBlock b = Block(this);
    b.param2 = Addr(context);
    Call(-216, b);
}

void FourDDialog::BeginUpdateVars() {
    ParameterBlock b = Block(this);
    Call(226, b);
}

void FourDDialog::EndUpdateVars() {
    ParameterBlock b = Block(this);
    Call(227, b);
}

long FourDDialog::CurrentPage() {
    ParameterBlock b = Block(this);
    Call(234, b);
    return b.param2;
}

void FourDDialog::GotoPage(long page) {
    ParameterBlock b = Block(this);
    b.param2 = SInt32(page);
    Call(233, b);
}

// The answer is length-prefixed even though names are sent as C strings, hence the conversion. The
// buffer needs the full size of the `string` field.
void FourDDialog::GetLastObject(char* buffer) {
    ParameterBlock b = Block(this);
    Call(-405, b);
    OutCString(b.string, sizeof b.string, buffer);
}

void FourDDialog::GotoVariable(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(-416, b);
}

void FourDDialog::Redraw(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(244, b);
}

// Associates one pointer with the host dialog. SXDialog stores its own object here so that its
// static filter can find it again from the dialog alone.
void FourDDialog_SetUserData(FourDDialog* dialog, void* data) {
    ParameterBlock b = Block(dialog);
    b.param2 = Addr(data);
    Call(258, b);
}

void* FourDDialog_GetUserData(FourDDialog* dialog) {
    ParameterBlock b = Block(dialog);
    Call(259, b);
    return reinterpret_cast<void*>(intptr_t(b.param2));
}

// Variables.

short FourDDialog::GetVar(const char* name, ValueBlock* value) {
    ParameterBlock b = Named(this, name);
    b.handle = value;
    Call(205, b);
    return b.error;
}

short FourDDialog::SetVar(const char* name, ValueBlock* value) {
    ParameterBlock b = Named(this, name);
    b.handle = value;
    Call(206, b);
    return b.error;
}

long FourDDialog::GetLongVar(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(-207, b);
    return b.longValue;
}

// The value is narrowed to 32 bits before it is sent.
void FourDDialog::SetLongVar(const char* name, long value) {
    ParameterBlock b = Named(this, name);
    b.longValue = SInt32(value);
    Call(208, b);
}

double FourDDialog::GetNativeRealVar(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(209, b);
    // The host's real is in the 80-bit form. It is converted in a local copy, and only afterwards
    // do the leading eight bytes form a double; reading them before the swap would give a
    // meaningless number.
    REAL_U real = b.real;
    FourD::SwapReal80To64(&real);
    return GetDouble(real);
}

void FourDDialog::SetNativeRealVar(const char* name, double value) {
    ParameterBlock b = Named(this, name);
    // The reverse order of the getter: the double is stored first, then widened in place, since
    // the swap works on what the field already holds.
    PutDouble(b.real, value);
    FourD::SwapReal64To80(&b.real);
    Call(210, b);
}

// The variable's name goes out in `string` and its value comes back in `name`. The value can be
// 255 characters long, so the destination needs 256 bytes.
void FourDDialog::GetStringVar(const char* name, unsigned char* string) {
    ParameterBlock b = Named(this, name);
    Call(211, b);
    CopyPStr(b.name, string);
}

void FourDDialog::SetStringVar(const char* name, const unsigned char* string) {
    ParameterBlock b = Named(this, name);
    // A null string leaves `name` zeroed, which is a Pascal string of length zero, so the variable
    // is set to empty text.
    if (string) CopyPStr(string, b.name);
    Call(212, b);
}

Handle FourDDialog::GetTextVar(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(309, b);
    return static_cast<Handle>(b.handle);
}

void FourDDialog::SetTextVar(const char* name, Handle text) {
    // The host copies the text; a handle made here for a missing text is released afterwards.
    Handle empty = text ? nullptr : NewHandle(0);
    ParameterBlock b = Named(this, name);
    b.handle = text ? text : empty;
    Call(308, b);
    if (empty) DisposeHandle(empty);
}

PicHandle FourDDialog::GetPictureVar(const char*) {
    return nullptr;
}

// A null picture clears the variable by sending a minimal picture built here. That temporary
// handle is disposed after the call, while a picture supplied by the caller remains the caller's.
void FourDDialog::SetPictureVar(const char* name, PicHandle picture) {
    Handle empty = nullptr;
    if (!picture) {
        // An empty picture, then six zero bytes.
        Rect none = {0, 0, 0, 0};
        PicHandle made = OpenPicture(&none);
        if (made) {
            ClosePicture();
            empty = reinterpret_cast<Handle>(made);
            // The old size is kept because it marks where the added bytes begin: with a size of 10
            // the handle grows to 16 and bytes 10 to 15 are cleared.
            long size = GetHandleSize(empty);
            SetHandleSize(empty, size + 6);
            // The bytes are cleared only if the resize worked, and the handle is dereferenced
            // again because growing it may have moved the block.
            if (MemError() == noErr) std::memset(*empty + size, 0, 6);
        }
    }
    ParameterBlock b = Named(this, name);
    b.handle = picture ? reinterpret_cast<Handle>(picture) : empty;
    Call(213, b);
    if (empty) DisposeHandle(empty);
}

void FourDDialog::GetDateVar(const char* name, DateBlock* date) {
    ParameterBlock b = Named(this, name);
    Call(231, b);
    *date = b.date;
}

void FourDDialog::SetDateVar(const char* name, DateBlock* date) {
    ParameterBlock b = Named(this, name);
    b.date = *date;
    Call(230, b);
}

long FourDDialog::GetTimeVar(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(339, b);
    return b.longValue;
}

// Time values use the same 32-bit longValue field as integers but have their own pair of
// selectors.
void FourDDialog::SetTimeVar(const char* name, long seconds) {
    ParameterBlock b = Named(this, name);
    b.longValue = SInt32(seconds);
    Call(338, b);
}

// Sends two requests from one block: the name and param2 stay in place for the second, and only
// the real is replaced. Both bounds are passed as 64-bit doubles, without the widening used by
// SetNativeRealVar.
void FourDDialog::SetNumVarMinMax(const char* name, double min, double max) {
    ParameterBlock b = Named(this, name);
    b.param2 = 1;
    PutDouble(b.real, min);
    Call(252, b);
    PutDouble(b.real, max);
    Call(253, b);
}

// A failed read and a failed conversion both give false, so a caller that must tell an error from
// a false value should use GetVar.
bool FourDDialog::GetBooleanVar(const char* name) {
    ValueBlock v{};
    if (GetVar(name, &v) != noErr) return false;
    unsigned char flag = 0;
    if (Value2Boolean(&v, &flag) != noErr) return false;
    return flag != 0;
}

// Booleans have no selector of their own here; they go through SetVar as a typed value block, and
// the error it returns is not passed on.
void FourDDialog::SetBooleanVar(const char* name, bool value) {
    ValueBlock v{};
    v.fKind = kKindBoolean;
    v.u.fBoolean = value ? 1 : 0;
    SetVar(name, &v);
}

// Arrays.

namespace {

// The element type is chosen purely by the selector, and no size is sent.
void Declare(const FourDDialog* d, const char* name, short selector) {
    ParameterBlock b = Named(d, name);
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

void FourDDialog::SetArrayElement(const char* name, long index, long value) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    b.param3 = SInt32(value);
    Call(240, b);
}

// Array reals are placed in the block as plain 64-bit doubles, and the matching getter reads them
// the same way; neither uses the 80-bit conversion.
void FourDDialog::SetArrayElement(const char* name, long index, double value) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    PutDouble(b.real, value);
    Call(328, b);
}

void FourDDialog::SetArrayElement(const char* name, long index, const unsigned char* string) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    if (string) CopyPStr(string, b.name);
    Call(229, b);
}

// Chooses the transport by length: up to 255 bytes fit a Pascal string and use the string
// selector, while 256 or more need a text handle and the text selector. A null string counts as
// length zero and stores an empty one.
void FourDDialog::SetArrayElement(const char* name, long index, const char* string) {
    size_t n = string ? std::strlen(string) : 0;
    if (n <= 255) {
        unsigned char p[256];
        CopyC2PStrN(string ? string : "", p, 255);
        SetArrayElement(name, index, static_cast<const unsigned char*>(p));
        return;
    }
    Handle text = NewHandle(Size(n));
    // If the handle cannot be allocated, the element is left as it was.
    if (!text) return;
    std::memcpy(*text, string, n);
    SetArrayElement(name, index, text);
    // The handle is only a carrier for this one call, so it is released here.
    DisposeHandle(text);
}

void FourDDialog::SetArrayElement(const char* name, long index, Handle text) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    b.handle = text;
    Call(332, b);
}

void FourDDialog::SetArrayElement(const char* name, long index, PicHandle picture) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    b.handle = picture;
    Call(246, b);
}

void FourDDialog::GetArrayElement(const char* name, long index, long* value) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    Call(219, b);
    *value = b.param3;
}

void FourDDialog::GetArrayElement(const char* name, long index, double* value) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    Call(217, b);
    *value = GetDouble(b.real);
}

void FourDDialog::GetArrayElement(const char* name, long index, unsigned char* string) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    Call(218, b);
    CopyPStr(b.name, string);
}

// Fetches into a Pascal buffer and converts. The caller's buffer must hold 256 bytes, for 255
// characters and the NUL.
void FourDDialog::GetArrayElement(const char* name, long index, char* string) {
    unsigned char p[256];
    GetArrayElement(name, index, p);
    CopyP2CStr(p, string);
}

// The returned handle is the caller's to dispose of, as FindInArray does after each comparison; it
// can be null.
void FourDDialog::GetArrayElement(const char* name, long index, Handle* text) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(index);
    Call(333, b);
    *text = static_cast<Handle>(b.handle);
}

void FourDDialog::GetArrayElement(const char*, long, PicHandle*) {}

long FourDDialog::GetArraySize(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(242, b);
    return b.param2;
}

void FourDDialog::DeleteArrayElements(const char* name, long start, long count) {
    ParameterBlock b = Named(this, name);
    b.param2 = SInt32(start);
    b.param3 = SInt32(count);
    Call(243, b);
}

// The resource file setter must stay in scope until the host has looked up the list by type and
// id.
void FourDDialog::LoadTextArrayFromResource(const char* name, short id) {
    SResFileSetter plugin(FourD::fPackageResFile);
    ParameterBlock b = Named(this, name);
    b.param2 = kTagSTRList;
    b.param3 = id;
    Call(223, b);
}

void FourDDialog::LoadTextArrayFromTableNames(const char* name, bool flag) {
    ParameterBlock b = Named(this, name);
    b.param4 = flag ? kListFlag : 0;
    Call(224, b);
}

void FourDDialog::LoadTextArrayFromFieldNames(const char* name, short table, bool flag) {
    ParameterBlock b = Named(this, name);
    b.table = table;
    b.param4 = flag ? kListFlag : 0;
    Call(225, b);
}

void FourDDialog::LoadTextArrayFromTTR(const char* name, Handle handle, short value) {
    ParameterBlock b = Named(this, name);
    b.handle = handle;
    b.param2 = value;
    Call(241, b);
}

// Compares bytes, so case matters, and returns the first matching index or -1. A null string is
// never found.
long FourDDialog::FindInArray(const char* name, const unsigned char* string) {
    if (!string) return -1;
    long size = GetArraySize(name);
    // The bounds are inclusive because element 0 is searched as well: a size of 3 checks 0, 1, 2
    // and 3. A result of 0 is therefore a match, and callers must test against -1.
    for (long i = 0; i <= size; ++i) {
        unsigned char element[256];
        GetArrayElement(name, i, element);
        if (element[0] == string[0] && std::memcmp(element + 1, string + 1, string[0]) == 0) return i;
    }
    return -1;
}

// Works like the string search but for texts of any length. A null text is treated as empty and
// matches the first element of length zero.
long FourDDialog::FindInArray(const char* name, Handle text) {
    long size = GetArraySize(name);
    long wanted = text ? GetHandleSize(text) : 0;
    for (long i = 0; i <= size; ++i) {
        Handle element = nullptr;
        GetArrayElement(name, i, &element);
        long n = element ? GetHandleSize(element) : 0;
        // Lengths are compared first, so memcmp never reads past the shorter text, and for two
        // empty texts neither handle is dereferenced.
        bool equal = n == wanted && (n == 0 || std::memcmp(*element, *text, size_t(n)) == 0);
        // Released before the possible return so that a match does not leak the element.
        if (element) DisposeHandle(element);
        if (equal) return i;
    }
    return -1;
}

// Form objects.

void FourDDialog::SetVarEnabled(const char* name, bool on) {
    ParameterBlock b = Named(this, name);
    b.flag = on;
    Call(204, b);
}

void FourDDialog::SetEditable(const char* name, bool on) {
    ParameterBlock b = Named(this, name);
    b.flag = on;
    Call(251, b);
}

// Visibility is sent in param2, whereas the enabled and editable switches use `flag`; the fields
// are not interchangeable between selectors.
void FourDDialog::SetVarVisible(const char* name, bool on) {
    ParameterBlock b = Named(this, name);
    b.param2 = on;
    Call(232, b);
}

void FourDDialog::SetObjVisible(const char* name, bool on) {
    ParameterBlock b = Named(this, name);
    b.param2 = on;
    Call(337, b);
}

void FourDDialog::SetThreeStateCheckBox(const char* name, bool on) {
    ParameterBlock b = Named(this, name);
    b.param2 = on;
    Call(260, b);
}

void FourDDialog::SetEntryFilter(const char* name, const unsigned char* filter) {
    ParameterBlock b = Named(this, name);
    CopyPStr(filter, b.name);
    Call(329, b);
}

void FourDDialog::SetEntryFormat(const char* name, const unsigned char* format) {
    ParameterBlock b = Named(this, name);
    CopyPStr(format, b.name);
    Call(330, b);
}

// Shares its selector with SetObjTitle. The flag makes the difference: 1 addresses a variable, 0 a
// form object, so it must be set explicitly in both.
void FourDDialog::SetVarTitle(const char* name, const unsigned char* title) {
    ParameterBlock b = Named(this, name);
    b.flag = 1;
    CopyPStr(title, b.name);
    Call(340, b);
}

void FourDDialog::SetObjTitle(const char* name, const unsigned char* title) {
    ParameterBlock b = Named(this, name);
    b.flag = 0;
    CopyPStr(title, b.name);
    Call(340, b);
}

void FourDDialog::SetObjTitle(const char* name, const char* title) {
    unsigned char p[256];
    CopyC2PStrN(title, p, 255);
    SetObjTitle(name, static_cast<const unsigned char*>(p));
}

void FourDDialog::SetObjTitle(const char* name, short id, short index) {
    unsigned char p[256];
    FourD::GetPluginIndString(p, id, index);
    SetObjTitle(name, static_cast<const unsigned char*>(p));
}

void FourDDialog::UpdateObjTitle(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(341, b);
}

// Gives the host a local rectangle, then follows whatever address param2 holds afterwards, which
// may be that same local or another rectangle. The result is copied out before the local goes
// away; if the address comes back zero, the local is used instead.
void FourDDialog::GetRect(const char* name, Rect* rect) {
    Rect buffer = {0, 0, 0, 0};
    ParameterBlock b = Named(this, name);
    b.param2 = Addr(&buffer);
    Call(222, b);
    const Rect* answer = reinterpret_cast<const Rect*>(intptr_t(b.param2));
    *rect = answer ? *answer : buffer;
}

// Registers a callback and its data pointer. The data has to outlive this call:
// FourDDialogAreaHandler receives it with later events and frees it itself on the close event.
void FourDDialog::SetAreaHandler(const char* name, void* handler, void* data) {
    ParameterBlock b = Named(this, name);
    b.handle = data;
    b.param2 = kAreaHandlerTag;
    b.param3 = kTagMACH;
    b.param4 = Addr(handler);
    b.longValue = Addr(handler);
    Call(221, b);
}

// The parameters map to block fields as follows: b1 to the field number, b2 and b4 to the two
// flags, b5 to param3, and b3 only selects whether kListFlag is sent.
void FourDDialog::NewTableFieldHList(const char* name, short table, short b1, unsigned char b2,
                                     unsigned char b3, unsigned char b4, long b5) {
    ParameterBlock b = Named(this, name);
    b.table = table;
    b.field = b1;
    b.flag = b2;
    b.param4 = b3 ? kListFlag : 0;
    b.flag2 = b4;
    b.param3 = SInt32(b5);
    b.param2 = 0;
    Call(-235, b);
}

void FourDDialog::SetTableFieldInHList(const char* name, short table, short field, bool flag) {
    ParameterBlock b = Named(this, name);
    b.table = table;
    b.field = field;
    b.param4 = flag ? kListFlag : 0;
    Call(-263, b);
}

// Either output may be null when the caller wants only one of the numbers.
void FourDDialog::GetTableFieldFromHList(const char* name, short* table, short* field, bool flag) {
    ParameterBlock b = Named(this, name);
    b.param4 = flag ? kListFlag : 0;
    Call(-238, b);
    if (table) *table = b.table;
    if (field) *field = b.field;
}

void FourDDialog::ClearHList(const char* name) {
    ParameterBlock b = Named(this, name);
    Call(-236, b);
}

// The source comes back in `string` and param2, the target in `name` and param4. The points are
// copied as raw bytes from the 32-bit fields, keeping the host's layout without any arithmetic.
// Null outputs are skipped, and each name buffer must be as large as the field it is read from.
void FourDDialog::GetDragInfo(char* sourceName, Point* sourcePoint, char* targetName, Point* targetPoint) {
    ParameterBlock b = Block(this);
    Call(-237, b);
    if (sourceName) OutCString(b.string, sizeof b.string, sourceName);
    if (sourcePoint) std::memcpy(sourcePoint, &b.param2, sizeof *sourcePoint);
    if (targetName) OutCString(b.name, sizeof b.name, targetName);
    if (targetPoint) std::memcpy(targetPoint, &b.param4, sizeof *targetPoint);
}
