// Character-set tables of the host simulator.
#include "host/sim/HostCharSets.h"

#include <cctype>

#include "toolbox/internal/CharacterTables.h"

namespace kvh {

namespace {

// The base letter of the accented Latin-1 letters from 0xC0 to 0xFF (0: no base letter).
const char kLatin1Base[64 + 1] = "aaaaaaaceeeeiiii"
                                 "dnooooo\0ouuuuy\0s"
                                 "aaaaaaaceeeeiiii"
                                 "dnooooo\0ouuuuy\0y";

// Writes one to four bytes, a lead byte followed by continuation bytes of six bits each. For
// example 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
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
    // The index must be below the size on entry. It moves past one byte at once, so every return
    // makes progress and the loop in UTF8ToMacRoman ends.
    UInt8 c = UInt8(s[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A stray continuation byte has no extra bytes and is returned as it is, and so is a lead byte
    // whose sequence would run past the end of the text.
    if (c < 0x80 || extra == 0 || i + size_t(extra) > s.size()) return c;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes.
    UInt32 cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        UInt8 n = UInt8(s[i + size_t(k)]);
        // The index still stands just after the lead byte here, so the bytes that follow are read
        // again on their own.
        if ((n & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (n & 0x3F);
    }
    i += size_t(extra);
    return cp;
}

} // namespace

UniChar MacRomanToUnicode(UInt8 c) {
    return tb::charsets::MacRomanToUnicode(c);
}

UInt8 UnicodeToMacRoman(UInt32 cp) {
    UInt8 byte = '?';
    return tb::charsets::UnicodeToMacRoman(cp, byte) ? byte : UInt8('?');
}

UniChar AnsiToUnicode(UInt8 c) {
    return tb::charsets::Windows1252ToUnicode(c);
}

UInt8 UnicodeToAnsi(UInt32 cp) {
    UInt8 byte = '?';
    return tb::charsets::UnicodeToWindows1252(cp, byte) ? byte : UInt8('?');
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
        // A surrogate pair is one character and gives one byte: 0xD83D 0xDE00 becomes 0x1F600. The
        // test on i + 1 keeps a high surrogate in last place from reading past the units.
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

// The result can be longer than the input, because the ligatures become two letters.
std::string FoldMacRoman(const std::string& text) {
    std::string out;
    for (char ch : text) {
        UniChar u = MacRomanToUnicode(UInt8(ch));
        if (u < 0x80) {
            out += char(std::tolower(u));
        } else if (u == 0x00C6 || u == 0x00E6) {
            // The ligatures must be tested before the table, which would turn them into a single
            // letter.
            out += "ae";
        } else if (u == 0x0152 || u == 0x0153) {
            out += "oe";
        } else if (u >= 0xC0 && u <= 0xFF && kLatin1Base[u - 0xC0]) {
            // A zero in the table, as for 0xD7, fails this test and the original byte is kept. É
            // is 0xC9, index 9, which gives 'e'.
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
