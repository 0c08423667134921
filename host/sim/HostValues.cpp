// Values as tests see them and as the host keeps them in value blocks, and their printed form.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

// Converts between three forms of a value: the tagged `Value`, the host's `ValueBlock` with its
// Mac handles, and printable text. The factories set the kind and the field belonging to it, and
// comparison and formatting then look only at the field the kind selects. `ToValueBlock` allocates
// new handles that belong to the block, `FromValueBlock` copies out of them without releasing
// them, and `FreeValueBlockStorage` disposes of them. Strings stay Mac Roman throughout and become
// UTF-8 only when printed.
Value Value::Longint(SInt32 v) {
    Value r;
    r.kind = ValueKind::Longint;
    r.longint = v;
    return r;
}

Value Value::Real(double v) {
    Value r;
    r.kind = ValueKind::Real;
    r.real = v;
    return r;
}

Value Value::Boolean(bool v) {
    Value r;
    r.kind = ValueKind::Boolean;
    r.longint = v ? 1 : 0;
    return r;
}

Value Value::Text(const std::string& v) {
    Value r;
    r.kind = ValueKind::Text;
    r.text = v;
    return r;
}

// The text is cut to what a one-byte length can describe: 300 bytes keep the first 255.
Value Value::String(const std::string& v) {
    Value r;
    r.kind = ValueKind::String;
    r.text = v.substr(0, 255);
    return r;
}

Value Value::Date(SInt16 day, SInt16 month, SInt16 year) {
    Value r;
    r.kind = ValueKind::Date;
    r.date = DateBlock{day, month, year};
    return r;
}

Value Value::Time(SInt32 seconds) {
    Value r;
    r.kind = ValueKind::Time;
    r.longint = seconds;
    return r;
}

// Empty bytes still count as a picture, because `hasPicture` and not the size tells a picture from
// none.
Value Value::Picture(const std::vector<UInt8>& bytes) {
    Value r;
    r.kind = ValueKind::Picture;
    r.picture = bytes;
    r.hasPicture = true;
    return r;
}

Value Value::StringArray(const std::vector<std::string>& elements) {
    Value r;
    r.kind = ValueKind::StringArray;
    r.strings = elements;
    return r;
}

// Values of different kinds are unequal even with the same content, so Text "a" differs from
// String "a".
bool Value::operator==(const Value& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case ValueKind::Undefined:
        return true;
    case ValueKind::Longint:
    case ValueKind::Boolean:
    case ValueKind::Time:
        return longint == o.longint;
    case ValueKind::Real:
        // NaN compares unequal to itself, so two NaN results need this extra test to match.
        return real == o.real || (std::isnan(real) && std::isnan(o.real));
    case ValueKind::Text:
    case ValueKind::String:
        return text == o.text;
    case ValueKind::Date:
        return date.fDay == o.date.fDay && date.fMonth == o.date.fMonth && date.fYear == o.date.fYear;
    case ValueKind::Picture:
        return hasPicture == o.hasPicture && picture == o.picture;
    case ValueKind::StringArray:
        return strings == o.strings;
    }
    return false;
}

namespace {

// Escaping works on the bytes after conversion to UTF-8. Bytes of multi-byte characters are all
// 0x80 or higher, so none is mistaken for a quote, backslash or control character.
std::string Quoted(const std::string& macRoman) {
    std::string out = "\"";
    for (char c : MacRomanToUTF8(macRoman)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::string FormatValue(const Value& v) {
    char buffer[64];
    switch (v.kind) {
    case ValueKind::Undefined:
        return "<undefined>";
    case ValueKind::Longint:
        return std::to_string(v.longint);
    case ValueKind::Boolean:
        return v.longint ? "True" : "False";
    case ValueKind::Real:
        std::snprintf(buffer, sizeof buffer, "%.15g", v.real);
        return buffer;
    case ValueKind::Text:
    case ValueKind::String:
        return Quoted(v.text);
    case ValueKind::Date:
        // The month is printed first, although `Value::Date` takes the day first: day 5, month 3,
        // 2024 gives !03/05/2024!.
        std::snprintf(buffer, sizeof buffer, "!%02d/%02d/%04d!", v.date.fMonth, v.date.fDay, v.date.fYear);
        return buffer;
    case ValueKind::Time: {
        SInt32 s = v.longint;
        const char* sign = s < 0 ? "-" : "";
        // The sign is taken off first, since division would otherwise put a minus in each part:
        // -3661 seconds prints as ?-01:01:01?.
        long a = std::labs(long(s));
        std::snprintf(buffer, sizeof buffer, "?%s%02ld:%02ld:%02ld?", sign, a / 3600, (a / 60) % 60, a % 60);
        return buffer;
    }
    case ValueKind::Picture:
        if (!v.hasPicture) return "<no picture>";
        return "<picture " + std::to_string(v.picture.size()) + " bytes>";
    case ValueKind::StringArray: {
        std::string out = "[";
        for (size_t i = 0; i < v.strings.size(); ++i)
            out += (i ? "; " : "") + Quoted(v.strings[i]);
        return out + "]";
    }
    }
    return "?";
}

std::string FromPString(const UInt8* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// `capacity` counts the length byte and must be at least 1. A capacity of 256 leaves room for 255
// characters, and longer text is cut without an error. Bytes after the text are left as they were.
void ToPString(const std::string& s, UInt8* p, size_t capacity) {
    size_t n = s.size();
    if (n > capacity - 1) n = capacity - 1;
    if (n > 255) n = 255;
    p[0] = UInt8(n);
    std::memcpy(p + 1, s.data(), n);
}

// Copies the bytes, so the result outlives the handle. A null, purged or empty handle gives an
// empty vector.
std::vector<UInt8> HandleBytes(Handle h) {
    if (!h || !*h) return {};
    Size n = GetHandleSize(h);
    if (n <= 0) return {};
    return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + n);
}

// The caller owns the handle, which is null when memory runs out. A size of 0 still makes a
// handle, with nothing copied.
Handle NewHandleOf(const void* data, size_t size) {
    Handle h = NewHandle(Size(size));
    if (h && size) std::memcpy(*h, data, size);
    return h;
}

// The layout is a 2-byte element size, then count + 1 slots of that size holding Pascal strings.
// Slot 0 stays zeroed and the elements start at slot 1, so `elements[0]` lies at 2 +
// kStringElementSize. `ReadStringArray` relies on the same layout.
Handle NewStringArrayHandle(const std::vector<std::string>& elements) {
    size_t count = elements.size();
    Handle h = NewHandleClear(Size(2 + (count + 1) * kStringElementSize));
    if (!h) return nullptr;
    SInt16 size = kStringElementSize;
    std::memcpy(*h, &size, 2);
    for (size_t i = 0; i < count; ++i)
        ToPString(elements[i], reinterpret_cast<UInt8*>(*h) + 2 + (i + 1) * kStringElementSize,
                  kStringElementSize);
    return h;
}

std::vector<std::string> ReadStringArray(Handle elements, SInt32 count) {
    std::vector<std::string> out;
    if (!elements || !*elements || count <= 0) return out;
    Size size = GetHandleSize(elements);
    if (size < 2) return out;
    // The slot size comes from the handle itself, so arrays with another element size can be read
    // too.
    SInt16 elementSize;
    std::memcpy(&elementSize, *elements, 2);
    if (elementSize <= 0) return out;
    for (SInt32 i = 1; i <= count; ++i) {
        long offset = 2 + long(i) * elementSize;
        // With 21-byte slots and a count of 3, element 3 spans bytes 65 to 86; an 80-byte handle
        // therefore yields two elements.
        if (offset + elementSize > size) break; // a handle shorter than its count: read what is there
        const UInt8* p = reinterpret_cast<const UInt8*>(*elements) + offset;
        size_t n = p[0];
        // A length byte larger than the slot would run into the next element, so it is cut to the
        // slot.
        if (n > size_t(elementSize - 1)) n = size_t(elementSize - 1);
        out.emplace_back(reinterpret_cast<const char*>(p + 1), n);
    }
    return out;
}

// Overwrites `b` without disposing of handles it already holds, so a block in use must go through
// `FreeValueBlockStorage` first. The new handles belong to whoever keeps the block.
void ToValueBlock(const Value& value, ValueBlock& b) {
    std::memset(&b, 0, sizeof b);
    switch (value.kind) {
    case ValueKind::Undefined:
        b.fKind = kKindUndefined;
        break;
    case ValueKind::Longint:
        b.fKind = kKindLongint;
        b.u.fLongint = value.longint;
        break;
    case ValueKind::Time:
        b.fKind = kKindTime;
        b.u.fTime = value.longint;
        break;
    case ValueKind::Boolean:
        b.fKind = kKindBoolean;
        b.u.fBoolean = value.longint ? 1 : 0;
        break;
    case ValueKind::Real:
        b.fKind = kKindReal;
        b.u.fReal = value.real;
        break;
    case ValueKind::Date:
        b.fKind = kKindDate;
        b.u.fDate = value.date;
        break;
    case ValueKind::Text: {
        b.fKind = kKindText;
        // The length field is a signed 16-bit number, so the text is cut to 32000 bytes to keep it
        // positive.
        size_t n = value.text.size() > 32000 ? 32000 : value.text.size();
        b.u.fText.fLength = SInt16(n);
        // Empty text has no handle at all, and `FromValueBlock` reads that back as empty text.
        b.u.fText.fHandle = n ? NewHandleOf(value.text.data(), n) : nullptr;
        break;
    }
    case ValueKind::String:
        b.fKind = kKindString;
        b.u.fStringVar.fMaxLength = 255;
        ToPString(value.text, b.u.fStringVar.fString, 256);
        break;
    case ValueKind::Picture:
        b.fKind = kKindPicture;
        // Without a picture the handle stays null from the clearing above, which is how
        // `FromValueBlock` tells no picture from an empty one.
        if (value.hasPicture) {
            b.u.fPict.fHandle = NewHandleOf(value.picture.data(), value.picture.size());
            b.u.fPict.fSize = SInt32(value.picture.size());
        }
        break;
    case ValueKind::StringArray:
        b.fKind = kKindStringArray;
        b.u.fArray.fCount = SInt32(value.strings.size());
        b.u.fArray.fElements = NewStringArrayHandle(value.strings);
        break;
    }
}

// The result holds copies, so it stays valid after the block is freed. Kinds without a case here,
// such as BLOBs and the non-string arrays, come back as a default `Value`.
Value FromValueBlock(const ValueBlock& b) {
    switch (b.fKind) {
    case kKindLongint:
        return Value::Longint(b.u.fLongint);
    case kKindTime:
        return Value::Time(b.u.fTime);
    case kKindBoolean:
        return Value::Boolean(b.u.fBoolean != 0);
    case kKindReal:
        return Value::Real(b.u.fReal);
    case kKindDate:
        return Value::Date(b.u.fDate.fDay, b.u.fDate.fMonth, b.u.fDate.fYear);
    case kKindText: {
        std::vector<UInt8> bytes = HandleBytes(b.u.fText.fHandle);
        size_t n = b.u.fText.fLength < 0 ? 0 : size_t(b.u.fText.fLength);
        // The stored length may be negative or exceed the handle, so it is held between 0 and the
        // bytes really there. A length of 10 over a 4-byte handle reads 4.
        if (n > bytes.size()) n = bytes.size();
        return Value::Text(std::string(bytes.begin(), bytes.begin() + long(n)));
    }
    case kKindString:
        return Value::String(FromPString(b.u.fStringVar.fString));
    case kKindPicture: {
        if (!b.u.fPict.fHandle) {
            Value v;
            v.kind = ValueKind::Picture;
            return v;
        }
        return Value::Picture(HandleBytes(b.u.fPict.fHandle));
    }
    case kKindStringArray:
        return Value::StringArray(ReadStringArray(b.u.fArray.fElements, b.u.fArray.fCount));
    default:
        return Value();
    }
}

// The kind decides which union member holds the handle, so it must still be the one the block was
// filled with.
void FreeValueBlockStorage(ValueBlock& b) {
    switch (b.fKind) {
    case kKindText:
        if (b.u.fText.fHandle) DisposeHandle(b.u.fText.fHandle);
        break;
    case kKindPicture:
    case kKindBLOB:
        if (b.u.fPict.fHandle) DisposeHandle(b.u.fPict.fHandle);
        break;
    case kKindStringArray:
    case kKindRealArray:
    case kKindIntegerArray:
    case kKindLongintArray:
    case kKindDateArray:
    case kKindBooleanArray:
        if (b.u.fArray.fElements) DisposeHandle(b.u.fArray.fElements);
        break;
    default:
        break;
    }
    // Clearing leaves no stale handle behind, so a second call on the same block disposes of
    // nothing.
    std::memset(&b, 0, sizeof b);
}

#if !defined(_WIN32) // the Windows host names folders by their Windows paths: sim/win
bool FolderToHFSPath(const std::string& posixFolder, std::string& hfs) {
    if (posixFolder.empty()) return false;
    char buffer[4096]; // a host path may be longer than what the plug-in keeps of it
    if (TBFiles_PosixToHFSPath(posixFolder.c_str(), buffer, sizeof buffer) != noErr) return false;
    hfs = buffer;
    if (hfs.empty()) return false;
    // The closing colon marks the path as a folder, so a file name can be appended directly:
    // "Disk:Data" becomes "Disk:Data:".
    if (hfs.back() != ':') hfs += ':';
    return true;
}
#endif

} // namespace kvh
