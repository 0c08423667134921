// Core Foundation strings: creation from bytes in the supported encodings, access, conversion back and
// comparison. CFSTR constants are interned by their bytes and immortal.
#include "corefoundation/CFString.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "corefoundation/TextEncoding.h"

namespace tb::cf {

// Holds strings as UTF-16 units and converts at the edges. Creators decode their bytes and end in
// NewString, which enters the object into the registry with one reference owned by the caller.
// Getters look the reference up first, so something that is no live string yields a failure or an
// empty result, and then encode the units back. Constants take the same path but are kept in a
// table and made immortal.
CFStringRef NewString(std::u16string chars) {
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(Register(new String(std::move(chars)))));
}

// Answers null when the bytes do not decode, so callers must check before storing the result.
CFStringRef NewStringUTF8(const std::string& utf8) {
    std::u16string chars;
    if (!text::Decode(utf8.data(), utf8.size(), kCFStringEncodingUTF8, chars)) return nullptr;
    return NewString(std::move(chars));
}

bool StringToUTF8(CFStringRef ref, std::string& utf8) {
    const String* s = AsString(ref);
    return s != nullptr && text::Encode(s->fChars, kCFStringEncodingUTF8, utf8);
}

} // namespace tb::cf

using namespace tb;
using namespace tb::cf;

namespace {

// Shared by the C, Pascal and byte creators, which differ just in how they find the start and
// length of the text.
CFStringRef CreateFromBytes(const void* bytes, size_t count, CFStringEncoding encoding) {
    std::u16string chars;
    if (!text::Decode(bytes, count, encoding, chars)) return nullptr;
    return NewString(std::move(chars));
}

// Characters above U+FFFF take two units, a high surrogate and then a low one: U+1F600 is D83D
// DE00.
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Encodes a whole string for the C and Pascal getters: false when a character has no form.
bool EncodeAll(CFStringRef theString, CFStringEncoding encoding, std::string& out) {
    const String* s = AsString(theString);
    return s != nullptr && text::Encode(s->fChars, encoding, out);
}

} // namespace

// Equal bytes give the same reference each time, so a constant is created once and its pointer can
// be kept.
TB_API CFStringRef __CFStringMakeConstantString(const char* cStr) {
    if (cStr == nullptr) return nullptr;
    // Never destroyed: constants outlive every caller.
    static auto* sConstants = new std::map<std::string, CFStringRef>;
    auto found = sConstants->find(cStr);
    if (found != sConstants->end()) return found->second;
    std::u16string chars;
    size_t n = std::strlen(cStr);
    // Bytes that are not valid UTF-8 are read as Mac Roman: a lone 0x8E becomes an accented e.
    if (!text::Decode(cStr, n, kCFStringEncodingUTF8, chars))
        text::Decode(cStr, n, kCFStringEncodingMacRoman, chars);
    CFStringRef s = NewString(std::move(chars));
    // The table goes on handing out this pointer, so a caller's CFRelease must not free it.
    MakeImmortal(Lookup(s));
    (*sConstants)[cStr] = s;
    return s;
}

// The length ends at the first zero byte, so this does not suit encodings whose characters contain
// zero bytes.
TB_API CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (cStr == nullptr) return nullptr;
    return CreateFromBytes(cStr, std::strlen(cStr), encoding);
}

TB_API CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr,
                                                  CFStringEncoding encoding) {
    if (pStr == nullptr) return nullptr;
    // The first byte is the length, so 3, 'a', 'b', 'c' gives "abc" and a length of 0 an empty
    // string.
    return CreateFromBytes(pStr + 1, pStr[0], encoding);
}

TB_API CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                           CFStringEncoding encoding, Boolean isExternalRepresentation) {
    if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) return nullptr;
    size_t n = size_t(numBytes);
    // The byte order mark is dropped just for external UTF-8 data: EF BB BF 68 69 leaves 2 bytes,
    // "hi". Otherwise the mark is passed on to the decoder.
    if (isExternalRepresentation && encoding == kCFStringEncodingUTF8 && n >= 3 && bytes[0] == 0xEF &&
        bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        n -= 3;
    }
    return CreateFromBytes(bytes, n, encoding);
}

// Units are copied without decoding, so unpaired surrogates are kept as they are.
TB_API CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
    if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
    std::u16string s(size_t(numChars), u'\0');
    for (CFIndex i = 0; i < numChars; ++i)
        s[size_t(i)] = chars[i];
    return NewString(std::move(s));
}

// Counts UTF-16 units, so a character above U+FFFF counts as 2.
TB_API CFIndex CFStringGetLength(CFStringRef theString) {
    const String* s = AsString(theString);
    return s != nullptr ? CFIndex(s->fChars.size()) : 0;
}

TB_API void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
    const String* s = AsString(theString);
    if (s == nullptr || buffer == nullptr || range.location < 0 || range.length <= 0) return;
    CFIndex size = CFIndex(s->fChars.size());
    // Only the part of the range inside the string is copied.
    for (CFIndex i = 0; i < range.length && range.location + i < size; ++i)
        buffer[i] = s->fChars[size_t(range.location + i)];
}

TB_API Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                                  CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0) return false;
    std::string out;
    // The terminating zero needs room too: 5 bytes of text require a buffer of 6. Text that does
    // not fit is not cut; the buffer becomes an empty string.
    if (!EncodeAll(theString, encoding, out) || CFIndex(out.size()) + 1 > bufferSize) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return true;
}

TB_API Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                       CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0) return false;
    std::string out;
    // The length must fit in one byte, and the buffer size includes that byte, so 255 characters
    // of one byte need 256. No zero is added at the end.
    if (!EncodeAll(theString, encoding, out) || out.size() > 255 || CFIndex(out.size()) + 1 > bufferSize) {
        buffer[0] = 0;
        return false;
    }
    buffer[0] = UInt8(out.size());
    std::memcpy(buffer + 1, out.data(), out.size());
    return true;
}

// Answers the number of UTF-16 units converted, while usedBufLen receives the bytes. Without a
// buffer it just measures, and maxBufLen is ignored.
TB_API CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                                UInt8 lossByte, Boolean, UInt8* buffer, CFIndex maxBufLen,
                                CFIndex* usedBufLen) {
    if (usedBufLen != nullptr) *usedBufLen = 0;
    const String* s = AsString(theString);
    if (s == nullptr || !text::IsSupported(encoding) || range.location < 0 || range.length < 0) return 0;
    const char16_t* units = s->fChars.data();
    // The range is cut at the end of the string; a start beyond it converts nothing.
    size_t end = std::min(s->fChars.size(), size_t(range.location) + size_t(range.length));
    size_t i = size_t(range.location);
    CFIndex written = 0;
    CFIndex converted = 0;
    while (i < end) {
        std::string piece;
        size_t used = text::EncodeCharacter(units, end, i, encoding, piece);
        if (used == 0) {
            // Without a loss byte, conversion stops at the first character the encoding cannot
            // express, and the counts cover what came before it.
            if (lossByte == 0) break;
            piece.assign(1, char(lossByte));
            // A surrogate pair is one character, so it is replaced by a single loss byte and both
            // units are skipped; stepping by one would replace its second half again.
            used = (IsHighSurrogate(units[i]) && i + 1 < end && IsLowSurrogate(units[i + 1])) ? 2 : 1;
        }
        if (buffer != nullptr) {
            // Characters are written whole or not at all. An "a" followed by a two-byte UTF-8
            // character, with room for 2 bytes, stops after the "a": 1 unit, 1 byte.
            if (written + CFIndex(piece.size()) > maxBufLen) break;
            std::memcpy(buffer + written, piece.data(), piece.size());
        }
        written += CFIndex(piece.size());
        converted += CFIndex(used);
        i += used;
    }
    if (usedBufLen != nullptr) *usedBufLen = written;
    return converted;
}

TB_API CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    // The -1 marks a negative length or an unsupported encoding, apart from a real size.
    if (length < 0 || !text::IsSupported(encoding)) return -1;
    return CFIndex(text::MaximumBytes(size_t(length), encoding));
}

TB_API CFStringEncoding CFStringGetSystemEncoding(void) {
    return kCFStringEncodingMacRoman;
}

TB_API CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                          CFOptionFlags compareOptions) {
    const String* a = AsString(theString1);
    const String* b = AsString(theString2);
    // Something that is no string sorts before every string.
    if (a == nullptr || b == nullptr) {
        // Equal here means both are null, as at least one is.
        if (a == b) return kCFCompareEqualTo;
        return a == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    // The case flag is the one option looked at; other bits have no effect.
    int r = text::Compare(a->fChars, b->fChars, (compareOptions & kCFCompareCaseInsensitive) != 0);
    return r < 0 ? kCFCompareLessThan : (r > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}
