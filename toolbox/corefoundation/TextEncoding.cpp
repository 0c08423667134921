// Encoding tables and UTF-8 / UTF-16 transcoding.
#include "corefoundation/TextEncoding.h"

#include <algorithm>

namespace tb::text {
namespace {

// Mac Roman 0x80-0xFF (the modern table, with the euro sign at 0xDB).
const char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Windows Latin-1 0x80-0x9F; the five unassigned bytes stand for the C1 controls of the same value, so
// every byte decodes and round-trips.
const char16_t kWindowsLatin1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t DecodeByte(UInt8 b, CFStringEncoding encoding) {
    if (b < 0x80) return b;
    if (encoding == kCFStringEncodingMacRoman) return kMacRoman[b - 0x80];
    if (b < 0xA0) return kWindowsLatin1[b - 0x80];
    return b;
}

// The byte of a character in a single-byte encoding, or -1.
int EncodeByte(char16_t c, CFStringEncoding encoding) {
    if (c < 0x80) return c;
    if (encoding == kCFStringEncodingASCII) return -1;
    if (encoding == kCFStringEncodingMacRoman) {
        for (int i = 0; i < 128; ++i)
            if (kMacRoman[i] == c) return 0x80 + i;
        return -1;
    }
    if (c >= 0xA0 && c <= 0xFF) return c;
    for (int i = 0; i < 32; ++i)
        if (kWindowsLatin1[i] == c) return 0x80 + i;
    return -1;
}

void AppendUTF16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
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
        if (extra > 0 && i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            UInt8 c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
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
    if (count > 0 && p == nullptr) return false;
    if (encoding == kCFStringEncodingUTF8) return DecodeUTF8(p, count, out);
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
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
        if (b < 0) return 0;
        out.push_back(char(b));
        return 1;
    }
    char32_t cp = c;
    size_t used = 1;
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (index + 1 >= count || units[index + 1] < 0xDC00 || units[index + 1] > 0xDFFF) return 0;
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
        i += used;
    }
    return true;
}

size_t MaximumBytes(size_t length, CFStringEncoding encoding) {
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

bool Convert(const std::string& text, CFStringEncoding from, CFStringEncoding to, std::string& out) {
    std::u16string units;
    if (!Decode(text.data(), text.size(), from, units)) return false;
    return Encode(units, to, out);
}

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals with the next unit, except in 0x139-0x148 and 0x179-0x17E where
        // the capital is the odd one.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        bool capital = oddCapitals ? (c & 1) == 1 : (c & 1) == 0;
        return capital ? char16_t(c + 1) : c;
    }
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
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualUTF8NoCase(const std::string& a, const std::string& b) {
    std::u16string x, y;
    if (!Decode(a.data(), a.size(), kCFStringEncodingUTF8, x)) return false;
    if (!Decode(b.data(), b.size(), kCFStringEncodingUTF8, y)) return false;
    return Compare(x, y, true) == 0;
}

} // namespace tb::text
