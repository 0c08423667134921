// Fixed-point arithmetic: results rounded to the nearest representable value (halves away from zero),
// overflow pinned to the largest value of the sign, division by zero answering the pinned value.
#include <cmath>

#include "FixMath.h"

namespace {

constexpr SInt32 kMax = 0x7FFFFFFF;
constexpr SInt32 kMin = SInt32(0x80000000);

SInt32 Pin(long long v) {
    return v > kMax ? kMax : v < kMin ? kMin : SInt32(v);
}

// n / d rounded to the nearest integer, halves away from zero (d non-zero).
long long RoundDiv(long long n, long long d) {
    bool negative = (n < 0) != (d < 0);
    unsigned long long un = (unsigned long long)(n < 0 ? -n : n), ud = (unsigned long long)(d < 0 ? -d : d);
    unsigned long long q = (un + ud / 2) / ud;
    return negative ? -(long long)q : (long long)q;
}

long long RoundShift(long long v, int bits) {
    long long half = 1LL << (bits - 1);
    return v >= 0 ? (v + half) >> bits : -((-v + half) >> bits);
}

} // namespace

Fixed Long2Fix(long x) {
    return Pin((long long)x * 65536);
}

long Fix2Long(Fixed x) {
    return long(RoundShift(x, 16));
}

Fixed FixRatio(short numer, short denom) {
    if (denom == 0) return numer >= 0 ? kMax : kMin;
    return Pin(RoundDiv((long long)numer * 65536, denom));
}

Fixed FixMul(Fixed a, Fixed b) {
    return Pin(RoundShift((long long)a * b, 16));
}

Fixed FixDiv(Fixed x, Fixed y) {
    if (y == 0) return x >= 0 ? kMax : kMin;
    return Pin(RoundDiv((long long)x * 65536, y));
}

short FixRound(Fixed x) {
    return short(RoundShift(x, 16));
}

double Fix2X(Fixed x) {
    return x / 65536.0;
}

Fixed X2Fix(double x) {
    double v = std::round(x * 65536.0);
    if (v >= 2147483647.0) return kMax;
    if (v <= -2147483648.0) return kMin;
    return SInt32(v);
}

Fract Fix2Frac(Fixed x) {
    return Pin((long long)x * 16384);
}

Fixed Frac2Fix(Fract x) {
    return Pin(RoundShift(x, 14));
}

Fract FracMul(Fract x, Fract y) {
    return Pin(RoundShift((long long)x * y, 30));
}

Fract FracDiv(Fract x, Fract y) {
    if (y == 0) return x >= 0 ? kMax : kMin;
    return Pin(RoundDiv((long long)x * 1073741824LL, y));
}

double Frac2X(Fract x) {
    return x / 1073741824.0;
}

Fract X2Frac(double x) {
    double v = std::round(x * 1073741824.0);
    if (v >= 2147483647.0) return kMax;
    if (v <= -2147483648.0) return kMin;
    return SInt32(v);
}
