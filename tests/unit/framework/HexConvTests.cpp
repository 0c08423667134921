// hexconv: upper-case digits out, any case in, non-digits as 0.
#include <gtest/gtest.h>

#include "framework/utils/hexconv.h"

namespace {

// Checks the hex converters both ways: values become text of fixed width, 2, 4 or 8 digits with
// leading zeros, and text becomes values again, one digit at a time. The nine-byte buffer holds
// the longest result, eight digits and the terminator.
TEST(HexConvTest, ValuesToDigits) {
    char text[9];
    CharToHex(0x0A, text);
    EXPECT_STREQ(text, "0A");
    CharToHex(0xFF, text);
    EXPECT_STREQ(text, "FF");
    ShortToHex(0xBEEF, text);
    EXPECT_STREQ(text, "BEEF");
    ShortToHex(0x0012, text);
    EXPECT_STREQ(text, "0012");
    LongToHex(0x00C0FFEEul, text);
    EXPECT_STREQ(text, "00C0FFEE");
    LongToHex(0xFFFFFFFFul, text);
    EXPECT_STREQ(text, "FFFFFFFF");
}

TEST(HexConvTest, NibblesOfEveryCharacterClass) {
    struct Case {
        char c;
        // '/' comes just before '0' and 'g' just after 'f', so a range test that is off by one
        // shows up here.
        unsigned char value;
    } cases[] = {{'0', 0},  {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10},
                 {'F', 15}, {'g', 0}, {'G', 0},  {' ', 0},  {'/', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HexToNibble(&c.c), c.value) << c.c;
}

TEST(HexConvTest, DigitsToValues) {
    EXPECT_EQ(HexToChar("7f"), 0x7F);
    EXPECT_EQ(HexToChar("zz"), 0);
    EXPECT_EQ(HexToShort("bEeF"), 0xBEEF);
    // A non-digit counts as 0 but keeps its place: 1, 0, 2, 0 gives 0x1020.
    EXPECT_EQ(HexToShort("1x2y"), 0x1020);
    EXPECT_EQ(HexToLong("DEADBEEF"), 0xDEADBEEFul);
    EXPECT_EQ(HexToLong("0000002a"), 42ul);
    // A string that ends early reads as if padded with zeros, never past its end.
    EXPECT_EQ(HexToShort("A"), 0xA000);
}

TEST(HexConvTest, RoundTrip) {
    // The last two values have bit 31 set, which a signed step on the way back would spoil where
    // long has 64 bits.
    for (unsigned long v : {0ul, 1ul, 0x12345678ul, 0x80000000ul, 0xFFFFFFFFul}) {
        char text[9];
        LongToHex(v, text);
        EXPECT_EQ(HexToLong(text), v);
    }
}

} // namespace
