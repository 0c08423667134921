// Row bytes for each depth, colour conversions both ways, and byte swapping and inversion.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/ColorAndBytes.h"

namespace {

struct RowBytesCase {
    short width, depth, rowBytes;
};

TEST(ColorAndBytesTest, RowBytesFollowTheDepthAndStayEven) {
    // Rows round up to whole 16-bit words: 17 pixels of 1 bit need 3 bytes and get 4. Depth 24 is
    // stored in four bytes a pixel, so 5 pixels take 20. The unsupported depths 3 and 0 give 0.
    const RowBytesCase cases[] = {
        {13, 1, 2}, {16, 1, 2},  {17, 1, 4},  {5, 2, 2}, {3, 4, 2},  {3, 8, 4},  {4, 8, 4},
        {3, 16, 6}, {5, 24, 20}, {5, 32, 20}, {0, 8, 0}, {10, 3, 0}, {10, 0, 0},
    };
    for (const RowBytesCase& k : cases) {
        EXPECT_EQ(k.rowBytes, CalcRowBytes(k.width, k.depth)) << k.width << "x" << k.depth;
        // A pixmap's row bytes carry the top bit as a marker, so 20 (0x0014) becomes 0x8014, which
        // is negative as a short.
        EXPECT_EQ(short(UInt16(k.rowBytes) | 0x8000), CalcPixmapRowBytes(k.width, k.depth))
            << k.width << "x" << k.depth;
    }
    EXPECT_EQ(short(0x8014), CalcPixmapRowBytes(5, 24));
}

TEST(ColorAndBytesTest, ColoursConvertBothWays) {
    // Widening repeats the byte, 0x80 to 0x8080; narrowing keeps the high byte, so 0x12FF becomes
    // 0x12 and its low half is lost.
    const RGBColor rgb = Color32ToRGB(0x00FF8000);
    EXPECT_EQ(0xFFFF, rgb.red);
    EXPECT_EQ(0x8080, rgb.green);
    EXPECT_EQ(0x0000, rgb.blue);
    EXPECT_EQ(0x00FF8000u, RGBToColor32(&rgb));
    const RGBColor fine = {0x12FF, 0x3400, 0x56AB};
    EXPECT_EQ(0x00123456u, RGBToColor32(&fine));
    const RGBColor same = rgb;
    EXPECT_TRUE(EqualRGB(&rgb, &same));
    EXPECT_FALSE(EqualRGB(&rgb, &fine));
    // The top byte takes no part in the comparison.
    EXPECT_TRUE(EqualColor32(0x01ABCDEF, 0xFFABCDEF));
    EXPECT_FALSE(EqualColor32(0x00ABCDEF, 0x00ABCDEE));
}

TEST(ColorAndBytesTest, BytesSwapAndInvertInPlace) {
    UInt8 buffer[7] = {0x00, 0xFF, 0x0F, 0xF0, 0x55, 0xAA, 0x01};
    // Seven bytes also cover the remainder left after whole four-byte groups.
    invertBuffer(buffer, 7);
    const UInt8 inverted[7] = {0xFF, 0x00, 0xF0, 0x0F, 0xAA, 0x55, 0xFE};
    EXPECT_EQ(0, std::memcmp(buffer, inverted, 7));
    UInt8 s[2] = {1, 2};
    SwappeShort(s);
    EXPECT_EQ(2, s[0]);
    EXPECT_EQ(1, s[1]);
    UInt8 l[4] = {1, 2, 3, 4};
    SwappeLong(l);
    const UInt8 reversed[4] = {4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(l, reversed, 4));
}

} // namespace
