// Text encodings of the platform layer: UTF-16 (what strings hold) to and from Mac Roman (the system
// encoding), UTF-8, ASCII and Windows Latin-1, and a simple case folding for comparisons. Shared by Core
// Foundation strings and the File Manager's names.
#pragma once

#include <cstddef>
#include <string>

#include "CoreFoundation.h"

namespace tb::text {

bool IsSupported(CFStringEncoding encoding);

// Decodes bytes into UTF-16; false when the bytes are not valid in the encoding (or it is unknown).
bool Decode(const void* bytes, size_t count, CFStringEncoding encoding, std::u16string& out);

// Encodes the character that starts at units[index] (two units for a surrogate pair) and appends it to
// out; answers how many units it took, 0 when the character has no form in the encoding.
size_t EncodeCharacter(const char16_t* units, size_t count, size_t index, CFStringEncoding encoding,
                       std::string& out);

// Encodes a whole string; false (out unspecified) when a character cannot be encoded.
bool Encode(const std::u16string& text, CFStringEncoding encoding, std::string& out);

// The longest encoded form of `length` UTF-16 units.
size_t MaximumBytes(size_t length, CFStringEncoding encoding);

// Conversions between byte encodings through UTF-16 (false when a character has no form in `to`).
bool Convert(const std::string& text, CFStringEncoding from, CFStringEncoding to, std::string& out);
inline bool MacRomanToUTF8(const std::string& mac, std::string& utf8) {
    return Convert(mac, kCFStringEncodingMacRoman, kCFStringEncodingUTF8, utf8);
}
inline bool UTF8ToMacRoman(const std::string& utf8, std::string& mac) {
    return Convert(utf8, kCFStringEncodingUTF8, kCFStringEncodingMacRoman, mac);
}

// Simple (one unit to one unit) case folding: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
char16_t FoldCase(char16_t c);
// Compares two UTF-16 strings unit by unit, folded when caseInsensitive; answers -1, 0 or 1.
int Compare(const std::u16string& a, const std::u16string& b, bool caseInsensitive);
// Case-insensitive equality of two UTF-8 strings (false when either is not valid UTF-8).
bool EqualUTF8NoCase(const std::string& a, const std::string& b);

} // namespace tb::text
