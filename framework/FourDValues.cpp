// FourD's host variables, value formatting, real-number services and plug-in strings. All go through
// the classic entry on every host version: zero a block, fill it, call, read back.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"
#include "TextUtils.h"
#include "framework/FourD.h"
#include "framework/SPluginResFile.h"

namespace {

// Exchanges variables with the 4D host by name, has it turn values into display text, and resolves
// strings held in resources. The variable methods hand the host the address of a ValueBlock and
// differ mainly in selector and in the value kind they accept. The formatters place a value and
// its format in a fresh block and share one step that calls the host and copies the text out. The
// resource string methods build on one lookup, and text of the form ":list,index" can take its two
// numbers from host variables read through the same accessors. No state is kept here between
// calls.
const SInt32 kTagReal = SInt32(FOUR_CHAR_CODE("real"));
const int kShortStringMax = 81; // the block's `string` field

// A null name leaves the block's name empty, because callers pass a zeroed block. The longest
// name, 255 characters plus its length byte, exactly fills the 256-byte field.
void PutName(ParameterBlock& block, const unsigned char* name) {
    if (name) std::memcpy(block.name, name, size_t(name[0]) + 1);
}

// A length-prefixed string into the 82-byte `string` field, cut to 81 characters.
void PutShortString(ParameterBlock& block, const unsigned char* string) {
    // Null counts as an empty string. A 100-character format is stored with length 81, filling
    // bytes 1 to 81 of the field.
    size_t n = string ? string[0] : 0;
    if (n > size_t(kShortStringMax)) n = kShortStringMax;
    block.string[0] = UInt8(n);
    if (n) std::memcpy(block.string + 1, string + 1, n);
}

// The length byte comes back from the host, so it is limited again before the copy to keep the
// read inside the field. The caller's buffer needs at most 82 bytes.
void GetShortString(const ParameterBlock& block, unsigned char* out) {
    size_t n = block.string[0];
    if (n > size_t(kShortStringMax)) n = kShortStringMax;
    out[0] = UInt8(n);
    std::memcpy(out + 1, block.string + 1, n);
}

// Selector 47: the host formats the value already in the block; the result is emptied before the call.
short Format(ParameterBlock& block, unsigned char* text) {
    // Callers have already copied their inputs into the block, so `text` may be the same buffer as
    // the value or the format. On an error it stays empty.
    text[0] = 0;
    FourD::CallFourD(47, block);
    if (block.error == noErr) GetShortString(block, text);
    return block.error;
}

// The host receives the address of the caller's ValueBlock, not a copy, so whatever the caller
// preset in it is visible to the host. The block itself lives only for this call.
short GetScratch(short selector, const unsigned char* name, ValueBlock* value) {
    ParameterBlock block{};
    PutName(block, name);
    block.handle = value;
    FourD::CallFourD(selector, block);
    return block.error;
}

// Same exchange as GetScratch, with `flag` passed on in the block's `setFlag`.
short SetValue(short selector, const unsigned char* name, ValueBlock* value, unsigned char flag) {
    ParameterBlock block{};
    PutName(block, name);
    block.handle = value;
    block.setFlag = flag;
    FourD::CallFourD(selector, block);
    return block.error;
}

// Shared by the two longint readers, which differ in selector. `*value` is written only on
// success, so a caller can preset a default.
short GetLongFrom(short selector, const unsigned char* name, long* value) {
    ValueBlock scratch{};
    short err = GetScratch(selector, name, &scratch);
    if (err != noErr) return err;
    // The scratch value starts with kind 0, so a host that reports no error but fills nothing in
    // also ends here.
    if (scratch.fKind != kKindLongint) return paramErr;
    *value = scratch.u.fLongint;
    return noErr;
}

} // namespace

// Variables.

short FourD::GetVariable(const unsigned char* name, ValueBlock* value) {
    return GetScratch(-19, name, value);
}

short FourD::SetVariable(const unsigned char* name, ValueBlock* value, unsigned char flag) {
    return SetValue(-20, name, value, flag);
}

short FourD::GetVariableIP(const unsigned char* name, ValueBlock* value) {
    return GetScratch(-125, name, value);
}

short FourD::SetVariableIP(const unsigned char* name, ValueBlock* value, unsigned char flag) {
    return SetValue(-126, name, value, flag);
}

short FourD::GetProcessVar(unsigned char* name, unsigned char* text) {
    ValueBlock scratch{};
    // The request is preset as a string before the call, unlike in the longint and text readers,
    // which send a zeroed value and check the kind that comes back.
    scratch.fKind = kKindString;
    scratch.u.fStringVar.fMaxLength = 0;
    short err = GetScratch(19, name, &scratch);
    // The length byte travels with the characters, so `text` may need the full 256 bytes. On an
    // error the caller gets an empty string.
    if (err == noErr)
        std::memcpy(text, scratch.u.fStringVar.fString, size_t(scratch.u.fStringVar.fString[0]) + 1);
    else
        text[0] = 0;
    return err;
}

short FourD::GetLongVar(unsigned char* name, long* value) {
    return GetLongFrom(19, name, value);
}

short FourD::SetLongVar(unsigned char* name, long value) {
    ValueBlock longint{};
    longint.fKind = kKindLongint;
    longint.u.fLongint = value;
    return SetValue(20, name, &longint, 1);
}

// With `copy` set the caller receives its own duplicate and must dispose of it; otherwise it gets
// the very handle the host supplied. `*text` is written only on success.
short FourD::GetTextVar(unsigned char* name, char*** text, unsigned char copy) {
    ValueBlock scratch{};
    short err = GetScratch(19, name, &scratch);
    if (err != noErr) return err;
    if (scratch.fKind != kKindText) return paramErr;
    Handle h = scratch.u.fText.fHandle;
    // HandToHand replaces `h` with the duplicate. A null handle skips this step and is returned as
    // null with noErr.
    if (copy && h) {
        if (OSErr copyErr = HandToHand(&h)) return copyErr;
    }
    *text = h;
    return noErr;
}

// With `copy` set the host is sent a duplicate and the caller's handle stays its own; without it
// the caller's handle itself is sent.
short FourD::SetTextVar(unsigned char* name, char** text, unsigned char copy) {
    Handle sent = text;
    if (copy && text) {
        if (OSErr copyErr = HandToHand(&sent)) return copyErr;
    }
    // The limit also keeps the length within the signed 16-bit `fLength`: a 40000-byte handle is
    // announced as 32000, though the handle keeps its size.
    long size = text ? GetHandleSize(text) : 0;
    if (size > 32000) size = 32000; // a host text holds at most 32000 characters
    ValueBlock value{};
    value.fKind = kKindText;
    value.u.fText.fLength = SInt16(size);
    value.u.fText.fHandle = sent;
    short err = SetValue(20, name, &value, 1);
    // The duplicate is released here only when the host refused the value. After success it must
    // not be disposed of, since it was handed over with the value.
    if (copy && sent && err != noErr) DisposeHandle(sent);
    return err;
}

short FourD::GetArrayVar(unsigned char* name, CArray* array) {
    ParameterBlock block{};
    PutName(block, name);
    block.handle = static_cast<void*>(array); // the array is a ValueBlock-layout descriptor
    CallFourD(19, block);
    return block.error;
}

// The prefix is removed in a local copy, so the caller's name is unchanged. A name without a
// prefix works too.
short FourD::GetLongIPVar(unsigned char* name, long* value) {
    Str255 stripped;
    std::memcpy(stripped, name, size_t(name[0]) + 1);
    StripIPVarName(stripped);
    return GetLongFrom(125, stripped, value);
}

short FourD::UpdateVariables() {
    ParameterBlock block{};
    CallFourD(65, block);
    return block.error;
}

// Removes a leading 0xD7 byte or "<>" in place and tells whether it found one. A name that is
// nothing but the prefix is left as it is and gives false.
bool FourD::StripIPVarName(unsigned char* name) {
    int prefix = 0;
    if (name[0] > 1 && name[1] == 0xD7)
        prefix = 1;
    else if (name[0] >= 3 && name[1] == '<' && name[2] == '>')
        prefix = 2;
    if (!prefix) return false;
    // The regions overlap, hence memmove. For "<>abc" the length is 5 and the prefix 2: three
    // characters move to the front and the length becomes 3.
    std::memmove(name + 1, name + 1 + prefix, size_t(name[0] - prefix));
    name[0] = UInt8(name[0] - prefix);
    return true;
}

// Value formatting (selector 47, `param1` = the value's kind).

short FourD::Long2String(long value, const unsigned char* format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = kKindLongint;
    block.longValue = value;
    PutShortString(block, format);
    return Format(block, text);
}

short FourD::Boolean2String(unsigned char value, const unsigned char* format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = kKindBoolean;
    block.shortValue = value;
    PutShortString(block, format);
    return Format(block, text);
}

short FourD::REAL2String(REAL_U value, const unsigned char* format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = kKindReal;
    block.real = value;
    PutShortString(block, format);
    return Format(block, text);
}

short FourD::Double2String(double value, const unsigned char* format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = kKindReal;
    // The double takes the first 8 of the 10 bytes; the last two keep the zeros from the block's
    // initialisation.
    std::memcpy(block.real.bytes, &value, sizeof value);
    PutShortString(block, format);
    return Format(block, text);
}

short FourD::Date2String(const DateBlock* date, short format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = kKindDate;
    block.date = *date;
    // Dates and times name their format by number in `param2`, not by a string in the block.
    block.param2 = format;
    return Format(block, text);
}

short FourD::Date2CString(const DateBlock* date, short format, char* text) {
    Str255 string;
    short err = Date2String(date, format, string);
    // Date2String leaves an empty string on an error, so `text` then becomes an empty C string.
    std::memcpy(text, string + 1, string[0]);
    text[string[0]] = 0;
    return err;
}

short FourD::Time2String(long seconds, short format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = kKindTime;
    block.longValue = seconds;
    block.param2 = format;
    return Format(block, text);
}

short FourD::String2String(const unsigned char* value, const unsigned char* format, unsigned char* text) {
    ParameterBlock block{};
    block.param1 = 0;
    // The value travels in `name` because the `string` field carries the format.
    PutName(block, value);
    PutShortString(block, format);
    return Format(block, text);
}

// Reals and string comparison.

bool FourD::Reals64() {
    ParameterBlock block{};
    block.longValue = kTagReal;
    CallFourD(153, block);
    // The block starts zeroed, so a host that does not answer with a size of 8 gives false even
    // without an error.
    return block.error == noErr && block.shortValue == 8;
}

short FourD::SwapReal80To64(REAL_U* value) {
    ParameterBlock block{};
    block.real = *value;
    CallFourD(155, block);
    *value = block.real;
    return block.error;
}

short FourD::SwapReal64To80(REAL_U* value) {
    ParameterBlock block{};
    block.real = *value;
    CallFourD(154, block);
    *value = block.real;
    return block.error;
}

bool FourD::StringsEqual(unsigned char* a, unsigned char* b) {
    ParameterBlock block{};
    PutShortString(block, a);
    PutName(block, b);
    CallFourD(214, block);
    // `flag` starts at zero, so the answer is false unless the host sets it.
    return block.flag != 0;
}

// Plug-in strings.

void FourD::GetPluginIndString(unsigned char* text, short listID, short index) {
    SPluginResFile pluginFile;
    text[0] = 0;
    GetIndString(text, listID, index);
}

void FourD::GetPluginIndCString(char* text, short listID, short index) {
    Str255 item;
    GetPluginIndString(item, listID, index);
    std::memcpy(text, item + 1, item[0]);
    text[item[0]] = 0;
}

// The arguments must match the conversions in the resource string. `index` has to stay an int:
// va_start is undefined on a parameter whose type default promotion changes, such as short.
void FourD::GetPluginSprIndString(unsigned char* text, short listID, int index, ...) {
    Str255 item;
    GetPluginIndString(item, listID, short(index));
    char format[256];
    std::memcpy(format, item + 1, item[0]);
    format[item[0]] = 0;
    // Bounded: a longer result is cut at 255 characters.
    char work[256];
    // Gives strlen a terminated string even if vsnprintf fails without writing.
    work[0] = 0;
    va_list args;
    va_start(args, index);
    std::vsnprintf(work, sizeof work, format, args);
    va_end(args);
    size_t n = std::strlen(work);
    text[0] = UInt8(n);
    std::memcpy(text + 1, work, n);
}

namespace {

// A list or index part of a plug-in string reference: a number, or the name of a longint variable.
long ReferencePart(const char* part, size_t length) {
    // The part is not terminated at its own end, so it is copied by length. The caller rules out
    // empty parts, which would otherwise count as digits.
    Str255 text;
    text[0] = UInt8(length);
    std::memcpy(text + 1, part, length);
    bool digits = true;
    for (size_t i = 0; i < length; i++)
        digits = digits && part[i] >= '0' && part[i] <= '9';
    // Stays 0 when the named variable cannot be read as a longint.
    long value = 0;
    if (digits) {
        StringToNum(text, &value);
    } else if (FourD::StripIPVarName(text)) {
        FourD::GetLongIPVar(text, &value);
    } else {
        FourD::GetLongVar(text, &value);
    }
    return value;
}

} // namespace

// Replaces `text` in place when it is a reference and leaves it alone otherwise. For ":128,3" the
// parts are "128" and "3", so `text` becomes string 3 of list 128.
void FourD::EvalPluginStringWithResRefs(unsigned char* text) {
    char reference[256];
    std::memcpy(reference, text + 1, text[0]);
    reference[text[0]] = 0;
    if (reference[0] != ':') return;
    const char* comma = std::strchr(reference + 1, ',');
    if (!comma) return;
    size_t listLength = size_t(comma - (reference + 1));
    size_t indexLength = std::strlen(comma + 1);
    if (listLength == 0 || indexLength == 0) return;
    long list = ReferencePart(reference + 1, listLength);
    long index = ReferencePart(comma + 1, indexLength);
    GetPluginIndString(text, short(list), short(index));
}
