// UTF-16 and the ANSI code page: the Windows bodies of FourD's conversions, through
// MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>

#include "framework/FourD.h"

long FourD::MaxBytesForUniChars(long count) {
    // A unit gives at most two bytes in the double-byte code pages; a surrogate pair four.
    return count < 0 ? 0 : count * 2;
}

short FourD::UniCharsToBytes(const UniChar* units, long count, char* bytes, long size) {
    if (!bytes || size < 1) return paramErr;
    bytes[0] = 0;
    if (count <= 0 || !units) return noErr;
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
    BOOL lossy = FALSE;
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, int(count), nullptr, 0, nullptr, &lossy);
    // A text that does not convert (a character the code page lacks) or does not fit gives an empty
    // string rather than a cut or altered one, and -50.
    if (needed <= 0 || needed > size - 1 || lossy) return paramErr;
    int n = WideCharToMultiByte(CP_ACP, 0, wide, int(count), bytes, int(size - 1), nullptr, nullptr);
    if (n <= 0) return paramErr;
    bytes[n] = 0;
    return noErr;
}

short FourD::BytesToUniChars(const char* bytes, long length, UniChar* units, long* count) {
    if (count) *count = 0;
    if (!units) return paramErr;
    units[0] = 0;
    if (length <= 0 || !bytes) return noErr;
    wchar_t* wide = reinterpret_cast<wchar_t*>(units);
    // The caller's room is length + 1 units; an ANSI byte never makes more than one unit.
    int n = MultiByteToWideChar(CP_ACP, 0, bytes, int(length), wide, int(length));
    if (n < 0) n = 0;
    units[n] = 0;
    if (count) *count = n;
    return noErr;
}
