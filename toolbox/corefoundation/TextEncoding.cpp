// Encoding tables and UTF-8 / UTF-16 transcoding.
#include "corefoundation/TextEncoding.h"

#include <algorithm>

#include "internal/CharacterTables.h"

namespace tb::text {
namespace {

// Translates text between byte encodings with UTF-16 as the middle form, and compares it with or
// without case. Decode checks the encoding and the input, then uses either the UTF-8 decoder or
// one table lookup per byte. EncodeCharacter is the reverse step for one character, and Encode
// repeats it until the text is used up. Convert chains Decode and Encode, while EqualUTF8NoCase
// decodes both sides and compares them folded. No state is kept between calls.
char16_t DecodeByte(UInt8 b, CFStringEncoding encoding) {
    if (b < 0x80) return b;
    if (encoding == kCFStringEncodingMacRoman) return charsets::MacRomanToUnicode(b);
    return charsets::Windows1252ToUnicode(b);
}

// The byte of a character in a single-byte encoding, or -1.
int EncodeByte(char16_t c, CFStringEncoding encoding) {
    if (c < 0x80) return c;
    // ASCII has nothing above 0x7F, so it must leave before the table choice, which would
    // otherwise use the Windows table.
    if (encoding == kCFStringEncodingASCII) return -1;
    uint8_t byte = 0;
    bool known = encoding == kCFStringEncodingMacRoman ? charsets::UnicodeToMacRoman(c, byte)
                                                       : charsets::UnicodeToWindows1252(c, byte);
    return known ? byte : -1;
}

void AppendUTF16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        // Subtracting 0x10000 leaves 20 bits, ten for each half. U+1F600 leaves 0xF600, which
        // gives 0xD83D and 0xDE00.
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

bool DecodeUTF8(const UInt8* p, size_t n, std::u16string& out) {
    size_t i = 0;
    while (i < n) {
        UInt8 b = p[i];
        char32_t cp;
        size_t extra;
        // The lead byte tells how many continuation bytes follow and which of its own bits belong
        // to the character.
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Tests that the last continuation byte lies within the input before the loop reads it.
        if (extra > 0 && i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            UInt8 c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC grows from 0x02 to 0x82 to 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        static const char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        // The minimum for each length rejects overlong forms such as C0 80, which would decode to
        // 0. Surrogates and values past 0x10FFFF are refused as well.
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        AppendUTF16(cp, out);
        i += extra + 1;
    }
    return true;
}

} // namespace

bool IsSupported(CFStringEncoding encoding) {
    return encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingUTF8 ||
           encoding == kCFStringEncodingASCII || encoding == kCFStringEncodingWindowsLatin1;
}

bool Decode(const void* bytes, size_t count, CFStringEncoding encoding, std::u16string& out) {
    out.clear();
    if (!IsSupported(encoding)) return false;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    // A null pointer is accepted only with a zero count, which decodes to an empty string.
    if (count > 0 && p == nullptr) return false;
    if (encoding == kCFStringEncodingUTF8) return DecodeUTF8(p, count, out);
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // DecodeByte would look a high byte up in the Windows table, so ASCII input has to be
        // refused here.
        if (encoding == kCFStringEncodingASCII && p[i] >= 0x80) return false;
        out.push_back(DecodeByte(p[i], encoding));
    }
    return true;
}

size_t EncodeCharacter(const char16_t* units, size_t count, size_t index, CFStringEncoding encoding,
                       std::string& out) {
    if (index >= count || !IsSupported(encoding)) return 0;
    char16_t c = units[index];
    if (encoding != kCFStringEncodingUTF8) {
        int b = EncodeByte(c, encoding);
        // Each return of 0 comes before anything is appended, so out is unchanged when a character
        // cannot be encoded.
        if (b < 0) return 0;
        out.push_back(char(b));
        return 1;
    }
    char32_t cp = c;
    size_t used = 1;
    if (c >= 0xD800 && c <= 0xDBFF) {
        // A high surrogate counts only with a low one right after it, and the bound is tested
        // before that unit is read.
        if (index + 1 >= count || units[index + 1] < 0xDC00 || units[index + 1] > 0xDFFF) return 0;
        // Undoes the split in AppendUTF16: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is
        // 0x1F600.
        cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (units[index + 1] - 0xDC00);
        used = 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
        return 0; // a lone low surrogate
    }
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    return used;
}

bool Encode(const std::u16string& text, CFStringEncoding encoding, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t used = EncodeCharacter(text.data(), text.size(), i, encoding, out);
        if (used == 0) return false;
        // A step of two jumps over the low half of a pair, which would fail if it were read by
        // itself.
        i += used;
    }
    return true;
}

size_t MaximumBytes(size_t length, CFStringEncoding encoding) {
    // Three bytes per unit is enough for UTF-8: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

bool Convert(const std::string& text, CFStringEncoding from, CFStringEncoding to, std::string& out) {
    std::u16string units;
    if (!Decode(text.data(), text.size(), from, units)) return false;
    return Encode(units, to, out);
}

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals with the next unit, except in 0x139-0x148 and 0x179-0x17E where
        // the capital is the odd one.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These letters have no partner in the next unit, so the pairing rule would fold them to
        // an unrelated letter.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        // 0x100 is even and folds to 0x101; 0x139 is odd and folds to 0x13A.
        bool capital = oddCapitals ? (c & 1) == 1 : (c & 1) == 0;
        return capital ? char16_t(c + 1) : c;
    }
    // 0x3A2 is an unassigned gap in the Greek capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return char16_t(c + 32);
    if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
    return c;
}

int Compare(const std::u16string& a, const std::u16string& b, bool caseInsensitive) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = caseInsensitive ? FoldCase(a[i]) : a[i];
        char16_t y = caseInsensitive ? FoldCase(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    // When the common part is equal, the shorter string sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualUTF8NoCase(const std::string& a, const std::string& b) {
    std::u16string x, y;
    // Invalid UTF-8 makes the answer false even if both strings hold the same bytes.
    if (!Decode(a.data(), a.size(), kCFStringEncodingUTF8, x)) return false;
    if (!Decode(b.data(), b.size(), kCFStringEncodingUTF8, y)) return false;
    return Compare(x, y, true) == 0;
}

} // namespace tb::text
