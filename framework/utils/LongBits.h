// Bit operations on an array of 32-bit words, bits numbered from the most significant bit of the first
// word (bit n is bit 31 - n % 32 of word n / 32).
#pragma once

#include "MacTypes.h"

Boolean LongBitTst(const UInt32* words, long n);
void LongBitSet(UInt32* words, long n);
void LongBitClear(UInt32* words, long n);
void LongBitChange(UInt32* words, long n);
