// Core Foundation strings: the four encodings in and out, failures that leave nothing half-written,
// byte conversion with a loss byte, comparison with and without case, CFSTR constants, and reference
// counting seen through the live-object count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CoreFoundation.h"
#include "ToolboxControl.h"

namespace {

// Compares the number of live objects before and after each test, so every string a test creates
// has to be released in it, including those made inside loops.
class CFStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = TBCF_LiveObjects();
    }
    void TearDown() override { EXPECT_EQ(fLive, TBCF_LiveObjects()) << "a test leaked objects"; }

    // Reads the string as raw UTF-16 units, so the tests can check the stored text without going
    // through any of the encodings under test.
    static std::u16string Units(CFStringRef s) {
        std::u16string out(size_t(CFStringGetLength(s)), u'\0');
        CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)),
                              reinterpret_cast<UniChar*>(out.data()));
        return out;
    }
    long fLive = 0;
};

// One text as it is spelled in one encoding; the label appears in failure messages.
struct EncodingCase {
    const char* label;
    CFStringEncoding encoding;
    std::string bytes;
};

// "café €": the same text in each encoding that can hold it.
const std::u16string kCafe = u"caf\u00E9";
// The last letter differs in each: 8E in Mac Roman, E9 in Windows Latin-1 and the two bytes C3 A9
// in UTF-8. A mix-up of two encodings therefore cannot go unnoticed.
const EncodingCase kCafeCases[] = {
    {"MacRoman", kCFStringEncodingMacRoman, "caf\x8E"},
    {"UTF8", kCFStringEncodingUTF8, "caf\xC3\xA9"},
    {"WindowsLatin1", kCFStringEncodingWindowsLatin1, "caf\xE9"},
};

TEST_F(CFStringTest, EveryEncodingRoundTripsThroughUTF16) {
    for (const EncodingCase& from : kCafeCases) {
        CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, from.bytes.c_str(), from.encoding);
        ASSERT_NE(nullptr, s) << from.label;
        EXPECT_EQ(kCafe, Units(s)) << from.label;
        // Three sources times three targets make nine conversions. Checking the UTF-16 units first
        // tells a decoding fault from an encoding one.
        for (const EncodingCase& to : kCafeCases) {
            char buffer[32];
            ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, to.encoding))
                << from.label << "->" << to.label;
            EXPECT_EQ(to.bytes, buffer) << from.label << "->" << to.label;
        }
        CFRelease(s);
    }
}

TEST_F(CFStringTest, EveryMacRomanByteRoundTrips) {
    std::string all;
    // Starts at 1 because a zero byte would end the C string, which leaves 255 characters.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    CFStringRef s = CFStringCreateWithCString(nullptr, all.c_str(), kCFStringEncodingMacRoman);
    ASSERT_NE(nullptr, s);
    // The string lacks byte 0, so byte 0xA0 is found at index 0xA0 - 1.
    EXPECT_EQ(u'\u2020', Units(s)[0xA0 - 1]); // †
    EXPECT_EQ(u'\u20AC', Units(s)[0xDB - 1]); // €
    EXPECT_EQ(u'\uF8FF', Units(s)[0xF0 - 1]); // the Apple logo
    // Each of the 255 characters takes at most three bytes in UTF-8, 765 in all plus the
    // terminator, and one byte each on the way back to Mac Roman.
    char utf8[1024], back[300];
    ASSERT_TRUE(CFStringGetCString(s, utf8, sizeof utf8, kCFStringEncodingUTF8));
    CFStringRef again = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
    ASSERT_TRUE(CFStringGetCString(again, back, sizeof back, kCFStringEncodingMacRoman));
    EXPECT_EQ(all, back);
    CFRelease(s);
    CFRelease(again);
}

TEST_F(CFStringTest, BytesThatAreNotValidInTheEncodingMakeNoString) {
    EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "caf\xE9", kCFStringEncodingASCII));
    // In UTF-8 the byte E9 announces a sequence of three, but the string ends after it. In ASCII
    // the same byte fails for being above 0x7F.
    EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "caf\xE9", kCFStringEncodingUTF8));
    EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "\xC0\xAF", kCFStringEncodingUTF8)); // overlong
    EXPECT_EQ(nullptr,
              CFStringCreateWithCString(nullptr, "\xED\xA0\x80", kCFStringEncodingUTF8));      // surrogate
    EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "\xE2\x82", kCFStringEncodingUTF8)); // cut short
    EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "x", 0x1234));                       // unknown
    EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8));
}

TEST_F(CFStringTest, GetCStringFailsCleanly) {
    struct Case {
        const char* label;
        std::u16string text;
        CFStringEncoding encoding;
        // The size passed to the call counts the terminator: "abc" needs 4, and with 3 the call
        // fails without handing out a shortened string. The single CJK character likewise needs 3
        // + 1 bytes in UTF-8.
        CFIndex size;
        bool ok;
    };
    const Case cases[] = {
        {"fits exactly", u"abc", kCFStringEncodingASCII, 4, true},
        {"one byte short", u"abc", kCFStringEncodingASCII, 3, false},
        {"euro in ASCII", u"\u20AC", kCFStringEncodingASCII, 8, false},
        {"euro in Latin-1", u"\u20AC", kCFStringEncodingWindowsLatin1, 8, true},
        {"CJK in Mac Roman", u"a\u4E2D", kCFStringEncodingMacRoman, 8, false},
        {"CJK in UTF-8", u"a\u4E2D", kCFStringEncodingUTF8, 8, true},
        {"UTF-8 needs three bytes", u"\u4E2D", kCFStringEncodingUTF8, 3, false},
        {"lone surrogate", u"a\xD800", kCFStringEncodingUTF8, 8, false},
        {"emoji pair", u"\U0001F600", kCFStringEncodingUTF8, 8, true},
    };
    for (const Case& c : cases) {
        // Built from UTF-16 units, because a lone surrogate could not be brought in through any of
        // the byte encodings.
        CFStringRef s = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(c.text.data()),
                                                     CFIndex(c.text.size()));
        char buffer[8];
        // Filled with Z, so the zero found in the first byte after a failure must have been
        // written by the call. In the Mac Roman case it also shows that the "a" before the
        // unconvertible character does not remain.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(c.ok, bool(CFStringGetCString(s, buffer, c.size, c.encoding))) << c.label;
        if (!c.ok) {
            EXPECT_EQ('\0', buffer[0]) << c.label;
        }
        CFRelease(s);
    }
    EXPECT_FALSE(CFStringGetCString(nullptr, nullptr, 0, kCFStringEncodingUTF8));
}

TEST_F(CFStringTest, PascalStringsHoldAtMost255Bytes) {
    // One more than the length byte of a Pascal string can express.
    std::string longText(256, 'x');
    CFStringRef s = CFStringCreateWithCString(nullptr, longText.c_str(), kCFStringEncodingASCII);
    Str255 p;
    // A stale length of 9 shows that the failing call sets the length to 0.
    p[0] = 9;
    EXPECT_FALSE(CFStringGetPascalString(s, p, sizeof p, kCFStringEncodingMacRoman));
    EXPECT_EQ(0, p[0]);
    CFRelease(s);

    // The first byte is the length, 4. The literal is split because the hexadecimal escape would
    // otherwise swallow the letters c, a and f as further digits.
    const unsigned char in[] = "\x04"
                               "caf\x8E";
    s = CFStringCreateWithPascalString(nullptr, in, kCFStringEncodingMacRoman);
    ASSERT_TRUE(CFStringGetPascalString(s, p, sizeof p, kCFStringEncodingUTF8));
    // In UTF-8 the accented letter takes two bytes, so the length byte rises from 4 to 5.
    EXPECT_EQ(std::string("\x05"
                          "caf\xC3\xA9"),
              std::string(reinterpret_cast<char*>(p), p[0] + 1));
    // The buffer size includes the length byte, so five bytes of text need 6 and a size of 5 is
    // refused.
    EXPECT_FALSE(CFStringGetPascalString(s, p, 5, kCFStringEncodingUTF8));
    CFRelease(s);
}

TEST_F(CFStringTest, GetBytesCountsCharactersAndUsesTheLossByte) {
    CFStringRef s = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(u"ab\u4E2Dcd"), 5);
    UInt8 buffer[16];
    CFIndex used = -1;
    // The return value counts characters and used counts bytes. Mac Roman has no such CJK
    // character, and with a loss byte of 0 the conversion stops in front of it, after "ab".
    EXPECT_EQ(2,
              CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingMacRoman, 0, false, buffer, 16, &used));
    EXPECT_EQ(2, used);
    // With a loss byte the character is replaced and the conversion goes on to the end.
    EXPECT_EQ(
        5, CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingMacRoman, '?', false, buffer, 16, &used));
    EXPECT_EQ("ab?cd", std::string(reinterpret_cast<char*>(buffer), size_t(used)));
    // Four letters of one byte and one character of three make 7 bytes, although only five
    // characters are counted.
    EXPECT_EQ(5, CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used));
    EXPECT_EQ(7, used); // the length to allocate, asked with no buffer
    EXPECT_EQ(2, CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, 0, false, buffer, 4, &used));
    EXPECT_EQ(2, used); // the three bytes of the CJK character do not fit
    // The range asks for nine characters from index 3 and is cut to the two that exist. It starts
    // behind the CJK character, so ASCII can hold the rest.
    EXPECT_EQ(2, CFStringGetBytes(s, CFRangeMake(3, 9), kCFStringEncodingASCII, 0, false, buffer, 16, &used));
    EXPECT_EQ("cd", std::string(reinterpret_cast<char*>(buffer), size_t(used)));
    CFRelease(s);
    // An upper bound that does not look at any text: three bytes per UTF-16 unit in UTF-8, one in
    // Mac Roman.
    EXPECT_EQ(15, CFStringGetMaximumSizeForEncoding(5, kCFStringEncodingUTF8));
    EXPECT_EQ(5, CFStringGetMaximumSizeForEncoding(5, kCFStringEncodingMacRoman));
}

TEST_F(CFStringTest, CompareWithAndWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        CFOptionFlags options;
        CFComparisonResult result;
    };
    // With case counted, "LongJmp" comes first because L (0x4C) is below l (0x6C). The accented
    // pair shows that ignoring case reaches beyond ASCII, and a string that is a prefix of another
    // sorts before it.
    const Case cases[] = {
        {"longjmp", "longjmp", 0, kCFCompareEqualTo},
        {"LongJmp", "longjmp", 0, kCFCompareLessThan},
        {"LongJmp", "longjmp", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", kCFCompareCaseInsensitive, kCFCompareEqualTo}, // Été
        {"abc", "abd", kCFCompareCaseInsensitive, kCFCompareLessThan},
        {"abc", "ab", 0, kCFCompareGreaterThan},
        {"", "a", 0, kCFCompareLessThan},
    };
    for (const Case& c : cases) {
        CFStringRef a = CFStringCreateWithCString(nullptr, c.a, kCFStringEncodingUTF8);
        CFStringRef b = CFStringCreateWithCString(nullptr, c.b, kCFStringEncodingUTF8);
        EXPECT_EQ(c.result, CFStringCompare(a, b, c.options)) << c.a << " " << c.b;
        CFRelease(a);
        CFRelease(b);
    }
    // A null first string sorts before any text and is not followed.
    EXPECT_EQ(kCFCompareLessThan, CFStringCompare(nullptr, CFSTR("x"), 0));
}

TEST_F(CFStringTest, ConstantsAreInternedImmortalAndNotCounted) {
    long live = TBCF_LiveObjects();
    CFStringRef a = CFSTR("ThreadingModel");
    CFStringRef b = CFSTR("ThreadingModel");
    // Equal constants give the same pointer, so the two names below refer to one object.
    EXPECT_EQ(a, b);
    EXPECT_EQ(live, TBCF_LiveObjects());
    // Two releases without a retain would free an ordinary string; the length read through b
    // afterwards shows that the constant is still there.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(14, CFStringGetLength(b));
    EXPECT_EQ(CFStringGetTypeID(), CFGetTypeID(b));
}

TEST_F(CFStringTest, ReleaseFreesAtZeroAndIgnoresWhatIsNoObject) {
    long live = TBCF_LiveObjects();
    CFStringRef s = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingASCII);
    EXPECT_EQ(live + 1, TBCF_LiveObjects());
    // CFRetain hands back its argument. The live count is of objects, not references, so it stays
    // at one more until the second release.
    EXPECT_EQ(s, CFRetain(s));
    CFRelease(s);
    EXPECT_EQ(live + 1, TBCF_LiveObjects());
    CFRelease(s);
    EXPECT_EQ(live, TBCF_LiveObjects());
    // A freed object, a foreign pointer and null are not followed.
    CFRelease(s);
    int notAnObject = 0;
    CFRelease(&notAnObject);
    CFRelease(nullptr);
    // For a pointer that is no object, the calls with a result answer null or 0, and the live
    // count at the end is unchanged.
    EXPECT_EQ(nullptr, CFRetain(&notAnObject));
    EXPECT_EQ(0u, CFGetTypeID(&notAnObject));
    EXPECT_EQ(0, CFStringGetLength(reinterpret_cast<CFStringRef>(&notAnObject)));
    EXPECT_EQ(live, TBCF_LiveObjects());
}

TEST_F(CFStringTest, BytesCharactersAndTheSystemEncoding) {
    EXPECT_EQ(kCFStringEncodingMacRoman, CFStringGetSystemEncoding());
    const UInt8 bom[] = {0xEF, 0xBB, 0xBF, 'h', 'i'};
    // The final argument true lets the bytes start with a byte order mark, which is dropped, so
    // five bytes give two characters.
    CFStringRef s = CFStringCreateWithBytes(nullptr, bom, 5, kCFStringEncodingUTF8, true);
    EXPECT_EQ(u"hi", Units(s));
    CFRelease(s);
    // The same text from behind the three-byte mark, read without that option, gives an equal
    // string.
    s = CFStringCreateWithBytes(nullptr, bom + 3, 2, kCFStringEncodingUTF8, false);
    EXPECT_EQ(u"hi", Units(s));
    CFRelease(s);
    EXPECT_EQ(nullptr, CFStringCreateWithBytes(nullptr, bom, -1, kCFStringEncodingUTF8, false));
    // The dashes mark the units the call must not touch. Range 1 to 6 is cut to "bc", so the third
    // unit keeps its dash.
    UniChar partial[4] = {'-', '-', '-', '-'};
    s = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(u"abc"), 3);
    CFStringGetCharacters(s, CFRangeMake(1, 5), partial); // only the part inside the string
    EXPECT_EQ('b', partial[0]);
    EXPECT_EQ('c', partial[1]);
    EXPECT_EQ('-', partial[2]);
    CFRelease(s);
}

} // namespace
