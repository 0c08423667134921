// The host's character sets: its texts are Mac Roman, its version-11 strings UTF-16, its Windows side
// the ANSI code page 1252; scripts and the console are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"

namespace kvh {

// Unicode of a Mac Roman byte, and the Mac Roman byte of a code point ('?' when it has none).
UniChar MacRomanToUnicode(UInt8 c);
UInt8 UnicodeToMacRoman(UInt32 codePoint);

// The same for Windows code page 1252; its five unassigned bytes map to themselves as C1 controls.
UniChar AnsiToUnicode(UInt8 c);
UInt8 UnicodeToAnsi(UInt32 codePoint);

// Mac Roman <-> ANSI, byte by byte through Unicode ('?' for a character the other side lacks).
UInt8 MacToAnsi(UInt8 c);
UInt8 AnsiToMac(UInt8 c);

std::vector<UniChar> MacRomanToUTF16(const std::string& text);
std::string UTF16ToMacRoman(const UniChar* units, size_t count);
// Units up to their terminating zero.
size_t UTF16Length(const UniChar* units);

std::string MacRomanToUTF8(const std::string& text);
std::string UTF8ToMacRoman(const std::string& text);

// Mac Roman text folded for comparison: lower case, accents dropped (so "Été" matches "ete").
std::string FoldMacRoman(const std::string& text);

} // namespace kvh
