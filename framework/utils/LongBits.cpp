// Bit sets over 32-bit words.
#include "framework/utils/LongBits.h"

namespace {
// Each function below applies this one-bit mask to word n / 32: bit 33 is 0x40000000 in word 1. n
// must not be negative.
UInt32 Mask(long n) {
    return UInt32(1) << (31 - n % 32);
}
} // namespace

Boolean LongBitTst(const UInt32* words, long n) {
    return (words[n / 32] & Mask(n)) != 0;
}

void LongBitSet(UInt32* words, long n) {
    words[n / 32] |= Mask(n);
}

void LongBitClear(UInt32* words, long n) {
    words[n / 32] &= ~Mask(n);
}

void LongBitChange(UInt32* words, long n) {
    words[n / 32] ^= Mask(n);
}
