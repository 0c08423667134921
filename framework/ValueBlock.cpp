// Host value conversions. A value's kind is the caller's: conversions into a block fill the kind the
// block already has, conversions out of it clear their output first.
#include "framework/ValueBlock.h"

#include <cstdlib>
#include <cstring>

#include "MacMemory.h"
#include "TextUtils.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"

namespace {

// Moves data between the host's tagged value blocks and plain C values, with the block's kind
// selecting the union member to read or write. Reals outside a block become longints through
// Truncate, while texts pass through CTextBlock and, where a string is needed, a 255-character
// buffer. CoerseValueBlock dispatches on the source's kind to the function that fills the target,
// and Value2Text falls back on Value2String for kinds without a text route of their own. Text and
// Unicode kinds own memory, which FreeValueBlock releases.
CTextBlock* AsCTextBlock(TextBlock* text) {
    return static_cast<CTextBlock*>(text);
}

// The processor's truncating conversion: NaN and values out of range give 0x80000000.
long Truncate(double value) {
    // The negated test also catches NaN, for which both comparisons are false. The bounds leave
    // room for fractions that truncate into range: -2147483648.5 gives -2147483648 and
    // 2147483647.9 gives 2147483647.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return long(INT32_MIN);
    return long(value);
}

// The real is held as raw bytes, so it is moved with memcpy rather than through a double pointer,
// which could break alignment or aliasing rules.
void SetReal(ValueBlock* block, double value) {
    std::memcpy(block->u.fREAL.bytes, &value, sizeof value);
}

double GetReal(const ValueBlock* block) {
    double value;
    std::memcpy(&value, block->u.fREAL.bytes, sizeof value);
    return value;
}

// The first 255 characters of a text, zero-terminated, for atol and atof.
void NumberSource(TextBlock* text, char* out) {
    AsCTextBlock(text)->CopyTo(out, 255);
}

// A length byte reaches 255 at most, so out needs 256 bytes to take the terminator as well.
void StringSource(const UInt8* pstring, char* out) {
    std::memcpy(out, pstring + 1, pstring[0]);
    out[pstring[0]] = 0;
}

// A null pointer and a zero length byte both count as no format.
bool HasFormat(const unsigned char* format) {
    return format && format[0] > 0;
}

// An empty length-prefixed string that Value2String passes on when its caller gave no format, so
// the formatters never receive null from it.
const unsigned char kNoFormat[1] = {0};

// The maximum length of a string variable, within its 255-character buffer.
int StringCapacity(const ValueBlock* block) {
    // A limit of -5 becomes 0, 20 stays 20 and 300 becomes 255.
    int max = block->u.fStringVar.fMaxLength;
    return max < 0 ? 0 : max > 255 ? 255 : max;
}

void StoreString(ValueBlock* block, const UInt8* chars, int length) {
    // Longer input is cut without an error: 14 characters into a variable of maximum 10 store 10
    // and set the length byte to 10. The copy is a memmove because source and target can be the
    // same block.
    int n = length < StringCapacity(block) ? length : StringCapacity(block);
    std::memmove(block->u.fStringVar.fString + 1, chars, size_t(n));
    block->u.fStringVar.fString[0] = UInt8(n);
}

// Converts a host Unicode string into a zero-terminated byte string of the platform's encoding in a
// new pointer block (null when none can be had or the conversion cannot be set up).
Ptr UnicodeToNewBytes(const FDStringBlock& string, long* length) {
    *length = 0;
    // A null character pointer means an empty string whatever the count says, and a negative count
    // is treated as zero.
    long count = string.fChars ? string.fCount : 0;
    if (count < 0) count = 0;
    // The extra byte is for the terminator.
    long size = FourD::MaxBytesForUniChars(count) + 1;
    Ptr bytes = NewPtr(size);
    if (!bytes) return nullptr;
    bytes[0] = 0;
    // A failed conversion gives an empty string, not null, so callers see null only when the
    // allocation failed.
    if (count > 0 && FourD::UniCharsToBytes(string.fChars, count, bytes, size) != noErr) bytes[0] = 0;
#if defined(KV_TARGET_WIN)
    // The platform's encoding is the ANSI code page; host texts are in the Mac character set.
    if (bytes[0]) FourD::AnsiToMacCString(bytes, bytes);
#endif
    *length = long(std::strlen(bytes));
    // The caller owns the block and must release it with DisposePtr.
    return bytes;
}

} // namespace

// Reals.

double REALToDouble(const REAL_U& value) {
    double d;
    std::memcpy(&d, value.bytes, sizeof d);
    return d;
}

REAL_U DoubleToREAL(double value) {
    // The zero initialisation gives every byte a defined value before the double is copied in.
    REAL_U real{};
    std::memcpy(real.bytes, &value, sizeof value);
    return real;
}

long REALToLong(REAL_U value) {
    return Truncate(REALToDouble(value));
}
short REALToShort(REAL_U value) {
    // Only the low 16 bits survive, reread as signed: 40000.0 is 0x9C40 and gives -25536. An
    // out-of-range real truncates to 0x80000000 and so gives 0.
    return static_cast<short>(static_cast<UInt16>(REALToLong(value) & 0xFFFF));
}
REAL_U LongToREAL(long value) {
    return DoubleToREAL(double(value));
}
REAL_U ShortToREAL(short value) {
    return DoubleToREAL(double(value));
}

// Dates.

void Date4D2LongDateTime(DateBlock* date, long long* seconds) {
    LongDateRec rec;
    // Clearing the record leaves hour, minute and second at 0, so the result is midnight at the
    // start of the date.
    std::memset(&rec, 0, sizeof rec);
    rec.ld.year = date->fYear;
    rec.ld.month = date->fMonth;
    rec.ld.day = date->fDay;
    LongDateTime result = 0;
    LongDateToSeconds(&rec, &result);
    *seconds = result;
}

void LongDateTime2Date4D(long long seconds, DateBlock* date) {
    LongDateTime value = seconds;
    LongDateRec rec;
    // Only day, month and year are taken from the record, so the time of day in the seconds is
    // lost.
    LongSecondsToDate(&value, &rec);
    date->fDay = rec.ld.day;
    date->fMonth = rec.ld.month;
    date->fYear = rec.ld.year;
}

// Into a value.

short Long2ValueBlock(long value, ValueBlock* block) {
    // Texts, strings and dates are not accepted as targets; they get kValueKindErr and the block
    // stays unchanged.
    switch (block->fKind) {
    case kKindReal:
        SetReal(block, double(value));
        return noErr;
    case kKindBoolean:
        // Any non-zero number is stored as 1.
        block->u.fBoolean = value != 0;
        return noErr;
    case kKindLongint:
    case kKindTime:
        block->u.fLongint = value;
        return noErr;
    default:
        return kValueKindErr;
    }
}

short Time2ValueBlock(long seconds, ValueBlock* block) {
    // A time is a count of seconds, so it follows the longint rules: one hour stored in a real
    // becomes 3600.0.
    return Long2ValueBlock(seconds, block);
}

short Boolean2ValueBlock(unsigned char value, ValueBlock* block) {
    switch (block->fKind) {
    case kKindReal:
        SetReal(block, double(value));
        return noErr;
    case kKindBoolean:
        // The byte is stored as given, without being reduced to 0 or 1 as Long2ValueBlock does.
        block->u.fBoolean = value;
        return noErr;
    case kKindLongint:
    case kKindTime:
        block->u.fLongint = value;
        return noErr;
    default:
        return kValueKindErr;
    }
}

short NativeReal2ValueBlock(double value, ValueBlock* block) {
    switch (block->fKind) {
    case kKindReal:
        SetReal(block, value);
        return noErr;
    case kKindBoolean:
        // The fraction is dropped before the test, so 0.9 is false and -1.5 is true. NaN becomes
        // 0x80000000 and counts as true.
        block->u.fBoolean = Truncate(value) != 0;
        return noErr;
    case kKindLongint:
    case kKindTime:
        block->u.fLongint = Truncate(value);
        return noErr;
    default:
        return kValueKindErr;
    }
}

short REAL2ValueBlock(REAL_U value, ValueBlock* block) {
    // Real to real copies the host's bytes directly; other kinds take the detour through a double.
    if (block->fKind == kKindReal) {
        block->u.fREAL = value;
        return noErr;
    }
    return NativeReal2ValueBlock(REALToDouble(value), block);
}

short Text2ValueBlock(TextBlock* text, ValueBlock* block) {
    switch (block->fKind) {
    case kKindText:
        return AsCTextBlock(&block->u.fText)->SetTo(AsCTextBlock(text));
    case kKindString: {
        // The text passes through a Str255, so at most 255 characters get this far, and
        // StoreString may cut again at the variable's own maximum.
        Str255 chars;
        AsCTextBlock(text)->CopyTo(chars);
        StoreString(block, chars + 1, chars[0]);
        return noErr;
    }
    default:
        return kValueKindErr;
    }
}

short Date2ValueBlock(DateBlock* date, ValueBlock* block) {
    // A date has no numeric or text form here; Value2String is the way to turn one into
    // characters.
    if (block->fKind != kKindDate) return kValueKindErr;
    block->u.fDate = *date;
    return noErr;
}

short String2ValueBlock(StringBlock* string, ValueBlock* block) {
    switch (block->fKind) {
    case kKindText:
        return AsCTextBlock(&block->u.fText)->SetTo(string->fString);
    case kKindString:
        // The length is passed separately from the characters, so the target's own limit applies,
        // not the source's.
        StoreString(block, string->fString + 1, string->fString[0]);
        return noErr;
    default:
        return kValueKindErr;
    }
}

// Out of a value.

short Value2Long(ValueBlock* block, long* value) {
    *value = 0;
    // Room for 255 characters and the terminator.
    char source[256];
    switch (block->fKind) {
    case kKindReal:
        *value = Truncate(GetReal(block));
        return noErr;
    // Texts and strings leave the switch with their characters in source, and strtol then reads
    // the leading number: "12abc" gives 12, "1.9" gives 1 and "abc" gives 0, all with noErr.
    case kKindText:
        NumberSource(&block->u.fText, source);
        break;
    // A date has no number: the answer is the cleared 0 with noErr, not an error.
    case kKindDate:
        return noErr;
    case kKindBoolean:
        *value = block->u.fBoolean;
        return noErr;
    case kKindLongint:
    case kKindTime:
        *value = block->u.fLongint;
        return noErr;
    case kKindString:
        StringSource(block->u.fStringVar.fString, source);
        break;
    default:
        return kValueKindErr;
    }
    *value = std::strtol(source, nullptr, 10);
    return noErr;
}

short Value2NativeReal(ValueBlock* block, double* value) {
    *value = 0.0;
    char source[256];
    switch (block->fKind) {
    case kKindReal:
        *value = GetReal(block);
        return noErr;
    // Characters are parsed by atof after the switch, so "12.5kg" gives 12.5 and text without a
    // leading number gives 0.0.
    case kKindText:
        NumberSource(&block->u.fText, source);
        break;
    case kKindDate:
        return noErr;
    case kKindBoolean:
        *value = block->u.fBoolean;
        return noErr;
    case kKindLongint:
    case kKindTime:
        *value = block->u.fLongint;
        return noErr;
    case kKindString:
        StringSource(block->u.fStringVar.fString, source);
        break;
    default:
        return kValueKindErr;
    }
    *value = std::atof(source);
    return noErr;
}

short Value2REAL(ValueBlock* block, REAL_U* value) {
    std::memset(value, 0, sizeof *value);
    if (block->fKind == kKindReal) {
        *value = block->u.fREAL;
        return noErr;
    }
    double real = 0.0;
    short err = Value2NativeReal(block, &real);
    // On an error the output keeps the zero bytes set at the start.
    if (err == noErr) *value = DoubleToREAL(real);
    return err;
}

short Value2Boolean(ValueBlock* block, unsigned char* value) {
    *value = 0;
    switch (block->fKind) {
    // Reals are truncated first, so 0.5 is false, matching NativeReal2ValueBlock.
    case kKindReal:
        *value = Truncate(GetReal(block)) != 0;
        return noErr;
    // Texts and strings are true when not empty, whatever they contain: "0" is true here although
    // Value2Long reads it as 0.
    case kKindText:
        *value = block->u.fText.fLength != 0;
        return noErr;
    // A date is true only when day, month and year are all non-zero, so a partly filled date is
    // false.
    case kKindDate: {
        const DateBlock& d = block->u.fDate;
        *value = d.fDay != 0 && d.fMonth != 0 && d.fYear != 0;
        return noErr;
    }
    case kKindBoolean:
        *value = block->u.fBoolean;
        return noErr;
    case kKindLongint:
    case kKindTime:
        *value = block->u.fLongint != 0;
        return noErr;
    case kKindString:
        *value = block->u.fStringVar.fString[0] != 0;
        return noErr;
    default:
        return kValueKindErr;
    }
}

short Value2Date(ValueBlock* block, DateBlock* date) {
    *date = DateBlock{0, 0, 0};
    switch (block->fKind) {
    case kKindDate:
        *date = block->u.fDate;
        return noErr;
    // These kinds are known but hold no date, so they succeed with 0/0/0. The error code alone
    // does not tell them from an empty date.
    case kKindReal:
    case kKindText:
    case kKindBoolean:
    case kKindLongint:
    case kKindTime:
    case kKindString:
        return noErr;
    default:
        return kValueKindErr;
    }
}

// Strings and texts.

short TextToString(TextBlock* text, unsigned char* out, unsigned char* format) {
    out[0] = 0;
    if (text->fLength <= 0 || !text->fHandle) return text->fLength;
    Str255 chars;
    AsCTextBlock(text)->CopyTo(chars);
    if (!HasFormat(format)) {
        // The extra byte is the length prefix, which is copied along with the characters.
        std::memcpy(out, chars, size_t(chars[0]) + 1);
        return chars[0];
    }
    return FourD::String2String(chars, format, out);
}

void StringToText(unsigned char* string, TextBlock* text, unsigned char* format) {
    Str255 formatted;
    if (HasFormat(format)) {
        // Formatting goes into a local buffer, leaving the caller's string untouched.
        FourD::String2String(string, format, formatted);
    } else {
        std::memcpy(formatted, string, size_t(string[0]) + 1);
    }
    AsCTextBlock(text)->SetTo(formatted); // a failed resize leaves the text as it was
}

short IUEqualStringPC(const unsigned char* pstring, const char* cstring) {
    Str255 other;
    size_t n = std::strlen(cstring);
    // The length must fit in one byte, so only the first 255 characters of a longer C string are
    // compared.
    if (n > 255) n = 255;
    other[0] = UInt8(n);
    std::memcpy(other + 1, cstring, n);
    return EqualString(pstring, other, false, false) ? 0 : 1;
}

namespace {

// A format naming format number n: the single digit n, or the name (case and marks ignored).
short FormatNumber(const unsigned char* format, const char* const* names, short count) {
    // For the time formats, both "2" and "hh:mm" give 2. The one-digit test is enough because the
    // tables hold 7 and 5 names; an 8 matches nothing and gives 0.
    if (!HasFormat(format)) return 0;
    for (short n = 1; n <= count; n++) {
        if (format[0] == 1 && format[1] == '0' + n) return n;
        if (IUEqualStringPC(format, names[n - 1]) == 0) return n;
    }
    return 0;
}

// A name's position is its number, counted from 1, so "Long" is 3. Reordering changes the numbers
// passed to Date2String, and the count in DateFormatNumber must match the table's length.
const char* const kDateFormats[] = {"Short",
                                    "Abbreviated",
                                    "Long",
                                    "mm/dd/yyyy",
                                    "Month Date, Year",
                                    "Abbr: Month Date, Year",
                                    "mm/dd/yyyy Forced"};
// Numbered the same way for Time2String: "HH:MM AM/PM" is 5. Its length is repeated in
// TimeFormatNumber.
const char* const kTimeFormats[] = {"HH:MM:SS", "HH:MM", "Hour Min Sec", "Hour Min", "HH:MM AM/PM"};

} // namespace

short DateFormatNumber(const unsigned char* format) {
    return FormatNumber(format, kDateFormats, 7);
}
short TimeFormatNumber(const unsigned char* format) {
    return FormatNumber(format, kTimeFormats, 5);
}

short Value2String(ValueBlock* block, unsigned char* out, unsigned char* format) {
    out[0] = 0;
    const unsigned char* givenFormat = HasFormat(format) ? format : kNoFormat;
    switch (block->fKind) {
    case kKindString:
        if (HasFormat(format))
            FourD::String2String(block->u.fStringVar.fString, format, out);
        else
            std::memcpy(out, block->u.fStringVar.fString, size_t(block->u.fStringVar.fString[0]) + 1);
        return noErr;
    case kKindUnicodeText: {
        long length = 0;
        Ptr bytes = UnicodeToNewBytes(block->u.fUniText, &length);
        // Without memory the result is an empty string and noErr, whereas Value2Text reports
        // memFullErr for the same case.
        if (!bytes) return noErr;
        // The length byte holds no more than 255, so longer texts are cut.
        if (length > 255) length = 255;
        out[0] = UInt8(length);
        std::memcpy(out + 1, bytes, size_t(length));
        DisposePtr(bytes);
        return noErr;
    }
    case kKindText:
        // Without a format TextToString answers a character count, so its result must not be
        // passed on as an error code.
        TextToString(&block->u.fText, out, format);
        return noErr;
    case kKindReal: {
        short err = FourD::REAL2String(block->u.fREAL, givenFormat, out);
        return HasFormat(format) ? short(noErr) : err;
    }
    case kKindDate:
        // An unknown format name is not an error; it becomes number 0, as if no format had been
        // given.
        return FourD::Date2String(&block->u.fDate, DateFormatNumber(format), out);
    case kKindBoolean:
        return FourD::Boolean2String(block->u.fBoolean, givenFormat, out);
    case kKindLongint:
        return FourD::Long2String(block->u.fLongint, givenFormat, out);
    case kKindTime:
        return FourD::Time2String(block->u.fTime, TimeFormatNumber(format), out);
    default:
        return kValueKindErr;
    }
}

short Value2Text(ValueBlock* block, TextBlock* text, unsigned char* format) {
    // The value's own text is already its copy.
    if (block->fKind == kKindText && text == &block->u.fText) return noErr;
    // This has to follow the own-text test above, because clearing first would empty the source.
    AsCTextBlock(text)->SetLength(0);
    switch (block->fKind) {
    case kKindString:
        StringToText(block->u.fStringVar.fString, text, format);
        return noErr;
    case kKindUnicodeText: {
        long length = 0;
        Ptr bytes = UnicodeToNewBytes(block->u.fUniText, &length);
        if (!bytes) return memFullErr;
        // This route is not held to the 255 characters of Value2String. The temporary bytes are
        // released whether or not SetTo succeeds.
        OSErr err = AsCTextBlock(text)->SetTo(bytes);
        DisposePtr(bytes);
        return err;
    }
    case kKindText:
        return AsCTextBlock(text)->SetTo(AsCTextBlock(&block->u.fText));
    default: {
        Str255 string;
        short err = Value2String(block, string, format);
        // Value2String has already applied the format, so null is passed to keep it from being
        // applied twice.
        if (err == noErr) StringToText(string, text, nullptr);
        return err;
    }
    }
}

short CoerseValueBlock(ValueBlock* source, ValueBlock* target) {
    // The target must already carry its kind. A longint can fill a real, boolean, longint or time,
    // but a string target gets kValueKindErr because no number is formatted here.
    switch (source->fKind) {
    case kKindReal:
        return REAL2ValueBlock(source->u.fREAL, target);
    case kKindBoolean:
        return Boolean2ValueBlock(source->u.fBoolean, target);
    case kKindLongint:
        return Long2ValueBlock(source->u.fLongint, target);
    // Texts, dates, times and strings go into the kinds that take them.
    case kKindText:
        return Text2ValueBlock(&source->u.fText, target);
    case kKindDate:
        return Date2ValueBlock(&source->u.fDate, target);
    case kKindTime:
        return Time2ValueBlock(source->u.fTime, target);
    case kKindString:
        // The cast relies on the block's string member having StringBlock's layout: the maximum
        // length, then the length-prefixed characters.
        return String2ValueBlock(reinterpret_cast<StringBlock*>(&source->u.fStringVar), target);
    default:
        return kValueKindErr;
    }
}

// Pointers and sizes are reset after release, so a second call finds nothing to free. The kind is
// kept, and the block itself still belongs to the caller.
void FreeValueBlock(ValueBlock* block) {
    if (!block) return;
    switch (block->fKind) {
    case kKindText:
        if (block->u.fText.fHandle) DisposeHandle(block->u.fText.fHandle);
        block->u.fText.fLength = 0;
        block->u.fText.fHandle = nullptr;
        break;
    case kKindPicture:
        // From version 11 a picture is a reference with its own release call. Earlier it is a
        // handle with a size, laid out like a BLOB, hence the fall-through.
        if (FourD::IsVersion11OrLater()) {
            if (block->u.fPictRef) FourD::DisposePictureV11(block->u.fPictRef);
            block->u.fPictRef = nullptr;
            break;
        }
        [[fallthrough]];
    case kKindBLOB:
        if (block->u.fPict.fHandle) DisposeHandle(block->u.fPict.fHandle);
        block->u.fPict.fSize = 0;
        block->u.fPict.fHandle = nullptr;
        break;
    case kKindUnicodeText:
        if (block->u.fUniText.fChars) FourD::DisposeFDStringBlock(&block->u.fUniText);
        block->u.fUniText = FDStringBlock{0, nullptr, 0, 0};
        break;
    default:
        break;
    }
}
