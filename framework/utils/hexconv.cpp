// Hex digits to and from values.
#include "framework/utils/hexconv.h"

namespace {

const char kDigits[] = "0123456789ABCDEF";

// Fills dst from the last digit back, since the lowest nibble comes off first: 0x1F with 2 digits
// stores 'F', then '1'. Small values get leading zeros, and bits above the requested digits are
// dropped.
void ToHex(unsigned long value, int digits, char* dst) {
    for (int i = digits - 1; i >= 0; i--) {
        dst[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    dst[digits] = 0;
}

// Reads `digits` characters, stopping early at a NUL (the missing digits count as 0).
unsigned long FromHex(const char* s, int digits) {
    unsigned long value = 0;
    bool ended = false;
    for (int i = 0; i < digits; i++) {
        // Once set, ended short-circuits this test and the read below, so nothing past the NUL is
        // touched.
        if (!ended && s[i] == 0) ended = true;
        // Shifting continues after the end, so missing digits are low zeros: "A" read as 2 digits
        // gives 0xA0, not 0x0A.
        value = (value << 4) | (ended ? 0 : HexToNibble(s + i));
    }
    return value;
}

} // namespace

void CharToHex(unsigned char value, char* dst) {
    ToHex(value, 2, dst);
}
void ShortToHex(unsigned short value, char* dst) {
    ToHex(value, 4, dst);
}
void LongToHex(unsigned long value, char* dst) {
    ToHex(value, 8, dst);
}

unsigned char HexToNibble(const char* s) {
    char c = *s;
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}

unsigned char HexToChar(const char* s) {
    return static_cast<unsigned char>(FromHex(s, 2));
}
unsigned short HexToShort(const char* s) {
    return static_cast<unsigned short>(FromHex(s, 4));
}
unsigned long HexToLong(const char* s) {
    return FromHex(s, 8);
}
