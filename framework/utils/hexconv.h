// Hex text: bytes, 16-bit and 32-bit values as upper-case hex digits, most significant first, and back.
#pragma once

#include "MacTypes.h"

void CharToHex(unsigned char value, char* dst);   // 2 digits and a NUL
void ShortToHex(unsigned short value, char* dst); // 4 digits and a NUL
void LongToHex(unsigned long value, char* dst);   // 8 digits and a NUL

// Characters that are not hex digits count as 0.
unsigned char HexToNibble(const char* s); // the first character
unsigned char HexToChar(const char* s);   // 2 characters
unsigned short HexToShort(const char* s); // 4 characters
unsigned long HexToLong(const char* s);   // 8 characters
