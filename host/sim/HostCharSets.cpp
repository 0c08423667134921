// Character-set tables of the host simulator.
#include "host/sim/HostCharSets.h"

#include <cctype>

namespace kvh {

namespace {

const UniChar kMacRomanHigh[128] = {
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

// Code page 1252 from 0x80 to 0x9F; 0xA0 to 0xFF are Latin-1.
const UniChar kAnsiC1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The base letter of the accented Latin-1 letters from 0xC0 to 0xFF (0: no base letter).
const char kLatin1Base[64 + 1] = "aaaaaaaceeeeiiii"
                                 "dnooooo\0ouuuuy\0s"
                                 "aaaaaaaceeeeiiii"
                                 "dnooooo\0ouuuuy\0y";

void AppendUTF8(std::string& out, UInt32 cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The next code point of UTF-8 text; a malformed byte reads as itself so nothing is lost silently.
UInt32 NextUTF8(const std::string& s, size_t& i) {
    UInt8 c = UInt8(s[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80 || extra == 0 || i + size_t(extra) > s.size()) return c;
    UInt32 cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        UInt8 n = UInt8(s[i + size_t(k)]);
        if ((n & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (n & 0x3F);
    }
    i += size_t(extra);
    return cp;
}

} // namespace

UniChar MacRomanToUnicode(UInt8 c) {
    return c < 0x80 ? UniChar(c) : kMacRomanHigh[c - 0x80];
}

UInt8 UnicodeToMacRoman(UInt32 cp) {
    if (cp < 0x80) return UInt8(cp);
    for (int i = 0; i < 128; ++i)
        if (kMacRomanHigh[i] == cp) return UInt8(0x80 + i);
    return '?';
}

UniChar AnsiToUnicode(UInt8 c) {
    if (c >= 0x80 && c < 0xA0) return kAnsiC1[c - 0x80];
    return UniChar(c);
}

UInt8 UnicodeToAnsi(UInt32 cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return UInt8(cp);
    for (int i = 0; i < 32; ++i)
        if (kAnsiC1[i] == cp) return UInt8(0x80 + i);
    return '?';
}

UInt8 MacToAnsi(UInt8 c) {
    return UnicodeToAnsi(MacRomanToUnicode(c));
}
UInt8 AnsiToMac(UInt8 c) {
    return UnicodeToMacRoman(AnsiToUnicode(c));
}

std::vector<UniChar> MacRomanToUTF16(const std::string& text) {
    std::vector<UniChar> out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(MacRomanToUnicode(UInt8(c)));
    return out;
}

std::string UTF16ToMacRoman(const UniChar* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        UInt32 cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        out += char(UnicodeToMacRoman(cp));
    }
    return out;
}

size_t UTF16Length(const UniChar* units) {
    size_t n = 0;
    if (units)
        while (units[n])
            ++n;
    return n;
}

std::string MacRomanToUTF8(const std::string& text) {
    std::string out;
    for (char c : text)
        AppendUTF8(out, MacRomanToUnicode(UInt8(c)));
    return out;
}

std::string UTF8ToMacRoman(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();)
        out += char(UnicodeToMacRoman(NextUTF8(text, i)));
    return out;
}

std::string FoldMacRoman(const std::string& text) {
    std::string out;
    for (char ch : text) {
        UniChar u = MacRomanToUnicode(UInt8(ch));
        if (u < 0x80) {
            out += char(std::tolower(u));
        } else if (u == 0x00C6 || u == 0x00E6) {
            out += "ae";
        } else if (u == 0x0152 || u == 0x0153) {
            out += "oe";
        } else if (u >= 0xC0 && u <= 0xFF && kLatin1Base[u - 0xC0]) {
            out += kLatin1Base[u - 0xC0];
        } else if (u == 0x0178) {
            out += 'y';
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace kvh
