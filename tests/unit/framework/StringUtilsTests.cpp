// StringUtils: string copies and bounds, four-character codes, file names, sizes, comma lists and
// line endings in handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/utils/StringUtils.h"

namespace {

// String helpers are checked here against tables of inputs and exact results, for both
// length-prefixed and zero-terminated strings. P and SetP convert between the length-prefixed form
// and std::string, and HandleOf and Contents do the same for text in handles. Two limits come up
// again and again: 255 characters, the most a length byte can count, and the buffer size the
// caller passes. The line-ending tests at the end work on handles and reset the Toolbox state
// before each test.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The text must be at most 255 characters, as the length is reduced to one byte while all
// characters are copied. No terminating zero is written.
void SetP(unsigned char* dst, const std::string& s) {
    dst[0] = UInt8(s.size());
    std::memcpy(dst + 1, s.data(), s.size());
}

// The caller owns the new handle and has to dispose it.
Handle HandleOf(const std::string& s) {
    Handle h = NewHandle(Size(s.size()));
    std::memcpy(*h, s.data(), s.size());
    return h;
}

std::string Contents(Handle h) {
    return std::string(*h, size_t(GetHandleSize(h)));
}

// The result is the number of characters added, not the new length: 100 are there, so 155 of the
// 200 fit.
TEST(StringUtilsTest, CatPStrAppendsOnlyWhatFitsUnder255) {
    Str255 dst, src;
    SetP(dst, std::string(100, 'a'));
    SetP(src, std::string(200, 'b'));
    EXPECT_EQ(CatPStr(src, dst), 155);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(P(dst), std::string(100, 'a') + std::string(155, 'b'));
}

TEST(StringUtilsTest, ComparePStringsOrdersBytesThenLength) {
    struct Case {
        const char* a;
        const char* b;
        // When one string begins the other, the shorter comes first. Bytes compare as unsigned
        // values, so 0xE9 sorts after 'z', and case counts, so 'B' sorts before 'a'.
        short expected;
    } cases[] = {{"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1},
                 {"abc", "ab", 1},  {"", "", 0},        {"B", "a", -1},    {"\xE9", "z", 1}};
    for (const Case& c : cases) {
        Str255 a, b;
        SetP(a, c.a);
        SetP(b, c.b);
        EXPECT_EQ(ComparePStrings(a, b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(PStringsEqual(a, b), c.expected == 0);
    }
}

TEST(StringUtilsTest, CopyCStrNWritesAtMostNBytes) {
    char dst[8];
    std::memset(dst, 'x', sizeof dst);
    // The limit includes the terminating zero: 5 allows four characters and the zero, so the byte
    // at index 5 keeps its 'x'.
    CopyCStrN("abcdefghij", dst, 5);
    EXPECT_STREQ(dst, "abcd");
    EXPECT_EQ(dst[5], 'x');
    CopyCStrN("ab", dst, 5);
    EXPECT_STREQ(dst, "ab");
    dst[0] = 'q';
    // A limit of 0 leaves no room even for the terminator, so the buffer must stay as it was.
    CopyCStrN("ab", dst, 0);
    EXPECT_EQ(dst[0], 'q');
}

TEST(StringUtilsTest, CAndPConversionsCutAt255) {
    std::string longText(300, 'z');
    Str255 p;
    EXPECT_EQ(CopyC2PStr(longText.c_str(), p), 255);
    EXPECT_EQ(P(p), std::string(255, 'z'));
    // The count is an upper bound. With 3 the text is cut to "abc", and with 10 the copy still
    // stops at the zero after "ab".
    EXPECT_EQ(CopyC2PStrN("abcdef", p, 3), 3);
    EXPECT_EQ(P(p), "abc");
    EXPECT_EQ(CopyC2PStrN("ab", p, 10), 2);

    SetP(p, std::string(250, 'a'));
    // As with CatPStr, the result counts what was added: five characters fill the string from 250
    // to 255.
    EXPECT_EQ(CatC2PStr("bcdefghij", p), 5);
    EXPECT_EQ(P(p), std::string(250, 'a') + "bcdef");

    char c[300] = "x:";
    SetP(p, "yz");
    CatP2CStr(p, c);
    EXPECT_STREQ(c, "x:yz");
    CopyP2CStr(p, c);
    EXPECT_STREQ(c, "yz");
}

// Source and destination are the same buffer and the text shifts by one byte, so 'h' has to go
// where 'e' stands. A plain forward copy would overwrite characters before reading them.
TEST(StringUtilsTest, InPlaceConversionBetweenCAndP) {
    char buffer[256] = "hello";
    CopyC2PStr(buffer, reinterpret_cast<unsigned char*>(buffer));
    EXPECT_EQ(P(reinterpret_cast<unsigned char*>(buffer)), "hello");
    CopyP2CStr(reinterpret_cast<unsigned char*>(buffer), buffer);
    EXPECT_STREQ(buffer, "hello");
}

TEST(StringUtilsTest, CaseFunctionsAndMatch) {
    char c[] = "MiXeD 1";
    UpperCStr(c);
    EXPECT_STREQ(c, "MIXED 1");
    LowerCStr(c);
    EXPECT_STREQ(c, "mixed 1");
    UpperCStr(nullptr);
    Str255 p;
    SetP(p, "aBc");
    UpperPStr(p);
    EXPECT_EQ(P(p), "ABC");
    LowerPStr(p);
    EXPECT_EQ(P(p), "abc");
    EXPECT_TRUE(CaseInsensitiveStrMatch("Movie", "mOVIE"));
    // Both orders are tried, so a match that stops at the end of the shorter text would be caught
    // whichever argument is shorter.
    EXPECT_FALSE(CaseInsensitiveStrMatch("Movie", "Movies"));
    EXPECT_FALSE(CaseInsensitiveStrMatch("Movies", "Movie"));
    EXPECT_FALSE(CaseInsensitiveStrMatch(nullptr, "x"));
}

TEST(StringUtilsTest, FormatPWithCStrCutsAt255AndNeverOverrunsItsBuffer) {
    Str255 p;
    // The result is the new length: 2 for "KV", 1 for the underscore and 8 for the padded
    // hexadecimal number.
    EXPECT_EQ(FormatPWithCStr(p, "%s_%08X", "KV", 0x1234u), 11);
    EXPECT_EQ(P(p), "KV_00001234");
    std::string huge(2000, 'h');
    EXPECT_EQ(FormatPWithCStr(p, "%s", huge.c_str()), 255);
    EXPECT_EQ(P(p), std::string(255, 'h'));
    Str255 format;
    // SetP adds no zero and the rest of the format buffer is uninitialised, so the length byte
    // alone tells where the format ends.
    SetP(format, "%d-%d");
    EXPECT_EQ(FormatPWithPStr(p, format, 4, 5), 3);
    EXPECT_EQ(P(p), "4-5");
}

TEST(StringUtilsTest, AppendFormatedTextStaysInsideTheBuffer) {
    char buffer[12] = "ab";
    EXPECT_EQ(AppendFormatedText(buffer, sizeof buffer, "%d,", 12), 3);
    EXPECT_STREQ(buffer, "ab12,");
    // Twelve bytes hold eleven characters and the zero. With "ab12," in place six of the ten
    // digits fit, and the result counts those six, not the length the full text would have had.
    EXPECT_EQ(AppendFormatedText(buffer, sizeof buffer, "%s", "0123456789"), 6);
    EXPECT_STREQ(buffer, "ab12,012345");
    EXPECT_EQ(AppendFormatedText(buffer, sizeof buffer, "x"), 0); // already full
    EXPECT_EQ(AppendFormatedText(buffer, 0, "x"), 0);
    EXPECT_EQ(AppendFormatedText(nullptr, 10, "x"), 0);
}

TEST(StringUtilsTest, FourCharacterCodes) {
    Str255 p;
    char c[32];
    OSTypeToString(FOUR_CHAR_CODE("moov"), p);
    EXPECT_EQ(P(p), "moov");
    EXPECT_EQ(StringToOSType(p), FOUR_CHAR_CODE("moov"));
    // The zero code and the empty string stand for each other. A text of fewer than four
    // characters also gives 0, while a longer one uses its first four.
    OSTypeToString(0, p);
    EXPECT_EQ(p[0], 0);
    SetP(p, "abc");
    EXPECT_EQ(StringToOSType(p), 0u);
    EXPECT_EQ(CStringToOSType("PICTURE"), FOUR_CHAR_CODE("PICT"));
    EXPECT_EQ(CStringToOSType("PIC"), 0u);
    OSTypeToCString(FOUR_CHAR_CODE("JPEG"), c);
    EXPECT_STREQ(c, "JPEG");
    OSTypeToCString(0, c);
    EXPECT_STREQ(c, "");
    EXPECT_EQ(OSType2CStr(FOUR_CHAR_CODE("TEXT"), c), noErr);
    EXPECT_STREQ(c, "TEXT");
    EXPECT_EQ(OSType2CStr(FOUR_CHAR_CODE("TEXT"), nullptr), paramErr);
}

TEST(StringUtilsTest, DisplayFormEscapesUnprintableBytes) {
    Str255 p;
    char c[32];
    OSType code = (OSType('A') << 24) | (OSType('B') << 16) | (0x0A << 8) | 'C';
    OSTypeToDisplayString(code, p);
    EXPECT_EQ(P(p), "AB\\x0AC");
    // Byte by byte, 0xFF and 0x00 become four-character escapes, while 0x20 and 0x7E are printable
    // and stay a space and a tilde. A zero byte is escaped inside a code, but a code that is all
    // zero gives an empty text.
    OSTypeToDisplayCString(0xFF00207Eu, c);
    EXPECT_STREQ(c, "\\xFF\\x00 ~");
    OSTypeToDisplayCString(0, c);
    EXPECT_STREQ(c, "");
}

TEST(StringUtilsTest, ExtensionsFromCodes) {
    char c[8];
    Str255 p;
    GetOSTypeExtention(FOUR_CHAR_CODE("jpg "), c);
    EXPECT_STREQ(c, "jpg");
    GetOSTypeExtention(FOUR_CHAR_CODE("    "), c);
    EXPECT_STREQ(c, "");
    OSTypeExtentionToPStr(FOUR_CHAR_CODE("gif "), p);
    EXPECT_EQ(P(p), "gif");
    // The last argument chooses the case: -1 lower, 1 upper, 0 unchanged. Spaces are dropped
    // wherever they stand, so "M p4" becomes "Mp4".
    EXPECT_EQ(GetExtentionCStringFromOSType(FOUR_CHAR_CODE("JPEG"), c, -1), noErr);
    EXPECT_STREQ(c, "jpeg");
    EXPECT_EQ(GetExtentionCStringFromOSType(FOUR_CHAR_CODE("gif "), c, 1), noErr);
    EXPECT_STREQ(c, "GIF");
    EXPECT_EQ(GetExtentionCStringFromOSType(FOUR_CHAR_CODE("M p4"), c, 0), noErr);
    EXPECT_STREQ(c, "Mp4");
    EXPECT_EQ(GetExtentionCStringFromOSType(0, c, 0), paramErr);
    EXPECT_EQ(GetExtentionCStringFromOSType(FOUR_CHAR_CODE("JPEG"), nullptr, 0), paramErr);
}

TEST(StringUtilsTest, FileNameExtensionPointer) {
    struct Case {
        const char* name;
        // The extension follows the last dot. A name that starts with its only dot or ends with
        // one has no extension, which is reported as null and not as an empty string.
        const char* extension; // null: none
    } cases[] = {{"movie.mov", "mov"},   {"a.b.z", "z"},     {".hidden", nullptr},
                 {"trailing.", nullptr}, {"plain", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        char name[32];
        std::strcpy(name, c.name);
        const char* extension = GetFileNameExtPtr(name);
        if (c.extension)
            EXPECT_STREQ(extension, c.extension) << c.name;
        else
            EXPECT_EQ(extension, nullptr) << c.name;
    }
    char name[] = "clip.final.mov";
    // The name is cut in place at its last dot and the extension is returned. Without an extension
    // the result is null and the name is left whole.
    EXPECT_STREQ(StripFileNameExtension(name), "mov");
    EXPECT_STREQ(name, "clip.final");
    char none[] = ".mov";
    EXPECT_EQ(StripFileNameExtension(none), nullptr);
    EXPECT_STREQ(none, ".mov");
}

TEST(StringUtilsTest, ExtensionAndBaseOfLengthPrefixedNames) {
    struct Case {
        const char* name;
        const char* cExtension;
        const char* pExtension;
        // The two extension functions differ on ".mov": the zero-terminated form gives "mov", the
        // length-prefixed one nothing, and the base name keeps the whole text. For "x." the base
        // loses its dot although there is no extension.
        const char* base;
    } cases[] = {
        {"a.b.z", "z", "z", "a.b"},  {"movie.mov", "mov", "mov", "movie"},
        {".mov", "mov", "", ".mov"}, {"plain", "", "", "plain"},
        {"x.", "", "", "x"},         {"", "", "", ""},
    };
    for (const Case& c : cases) {
        Str255 name, out;
        SetP(name, c.name);
        char extension[16];
        GetFileNameExtension(name, extension, sizeof extension);
        EXPECT_STREQ(extension, c.cExtension) << c.name;
        GetFileNameExtensionPStr(name, out);
        EXPECT_EQ(P(out), c.pExtension) << c.name;
        GetBaseFileNamePStr(name, out);
        EXPECT_EQ(P(out), c.base) << c.name;
    }
    Str255 name;
    SetP(name, "file.jpeg");
    // The size includes the terminating zero, so 3 leaves room for "jp". A size of 0 writes
    // nothing, which is why the earlier text is still there.
    char small[3] = "zz";
    GetFileNameExtension(name, small, sizeof small);
    EXPECT_STREQ(small, "jp");
    GetFileNameExtension(name, small, 0);
    EXPECT_STREQ(small, "jp");
}

TEST(StringUtilsTest, ByteSizeStrings) {
    struct Case {
        SInt64 bytes;
        // Units step by 1024, and a decimal appears only if it is not zero: 1536 / 1024 gives 1.5.
        // Megabytes are the largest unit used here, so 5368709120 / 1048576 reads 5120 MB.
        const char* text;
    } cases[] = {{0, "0 B"},        {1023, "1023 B"},    {1024, "1 KB"},      {1536, "1.5 KB"},
                 {1048576, "1 MB"}, {1572864, "1.5 MB"}, {10485760, "10 MB"}, {5368709120LL, "5120 MB"}};
    for (const Case& c : cases) {
        char text[32];
        GetByteSizeString(text, c.bytes);
        EXPECT_STREQ(text, c.text) << c.bytes;
    }
}

TEST(StringUtilsTest, TrimDoubleStringOnlyTouchesDecimals) {
    struct Case {
        const char* in;
        // Zeros go only after a decimal point, and the point goes with them if nothing is left
        // behind it. "100" has no point and stays, and "10.00" stops at "10" without losing its
        // own zero.
        const char* out;
    } cases[] = {{"2.0", "2"},   {"1.5", "1.5"},  {"1.50", "1.5"},
                 {"100", "100"}, {"10.00", "10"}, {"0.0", "0"}};
    for (const Case& c : cases) {
        char s[16];
        std::strcpy(s, c.in);
        TrimDoubleString(s);
        EXPECT_STREQ(s, c.out) << c.in;
    }
}

TEST(StringUtilsTest, CommaSeparatedListsSkipEmptyItems) {
    Str255 list, item;
    SetP(list, ",jpg,,gif,png,");
    EXPECT_EQ(CountItemsInCommaSeparatedList(list), 3);
    // Indexes start at 0 and count only items with text, so 1 is "gif" despite the empty item
    // before it. An index below 0 or past the last item gives an empty string.
    GetCommaSeparatedListItem(list, 1, item);
    EXPECT_EQ(P(item), "gif");
    GetCommaSeparatedListItem(list, 3, item);
    EXPECT_EQ(item[0], 0);
    GetCommaSeparatedListItem(list, -1, item);
    EXPECT_EQ(item[0], 0);
    char c[16];
    GetCommaSeparatedListCItem(list, 2, c);
    EXPECT_STREQ(c, "png");
    SetP(list, "");
    EXPECT_EQ(CountItemsInCommaSeparatedList(list), 0);
}

TEST(StringUtilsTest, AppendToCommaSeparatedListAddsOnlyNewItems) {
    Str255 list, items;
    SetP(list, "jpg,gif");
    SetP(items, "gif,png,,jpg");
    AppendToCommaSeparatedListIfNotAlreadyIn(list, items);
    EXPECT_EQ(P(list), "jpg,gif,png");
    // Items are compared with their case, so "PNG" is new although "png" is in the list, while the
    // second "png" is skipped.
    SetP(items, "PNG,png,tif");
    AppendToCommaSeparatedListIfNotAlreadyIn(list, items);
    EXPECT_EQ(P(list), "jpg,gif,png,PNG,tif");
}

TEST(StringUtilsTest, AppendToCommaSeparatedListCutsAt255) {
    Str255 list, items;
    SetP(list, std::string(250, 'a'));
    SetP(items, "bbbbbbbb");
    AppendToCommaSeparatedListIfNotAlreadyIn(list, items);
    // The 250 characters and a comma make 251, so four more fit. An item that is too long is cut,
    // not left out.
    EXPECT_EQ(P(list), std::string(250, 'a') + ",bbbb");
}

class LineEndingsTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
};

TEST_F(LineEndingsTest, AnalysisFindsEachKind) {
    struct Case {
        std::string text;
        short modes;
        // The modes are bits: 1 for a lone carriage return, 2 for the pair, 4 for a lone line
        // feed. Mixed texts add them, so all three give 7. A reversed pair is not a pair but two
        // endings, giving 5.
        long count;
    } cases[] = {{"abc", 0, 0},         {"a\rb", 1, 1},  {"a\r\nb\r\n", 2, 2}, {"a\nb\n", 4, 2},
                 {"a\r\nb\rc\n", 7, 3}, {"end\r", 1, 1}, {"\n\r", 5, 2},       {"", 0, 0}};
    for (const Case& c : cases) {
        Handle h = HandleOf(c.text);
        // Starts at -1 so that a count of zero is seen to have been written.
        long count = -1;
        EXPECT_EQ(GetHandleLineEndings(h, &count), c.modes);
        EXPECT_EQ(count, c.count);
        DisposeHandle(h);
    }
    EXPECT_EQ(GetHandleLineEndings(nullptr, nullptr), 0);
}

TEST_F(LineEndingsTest, ConversionsToEachMode) {
    struct Case {
        std::string in;
        short mode;
        // The target uses the same values as the analysis, and 0 removes the endings altogether. A
        // pair counts as one ending, so converting "a\r\nb" to pairs must not double it. The text
        // can grow or shrink, and the handle's size has to follow.
        std::string out;
    } cases[] = {
        {"a\r\nb\rz", 4, "a\nb\nz"}, {"a\rb", 2, "a\r\nb"},     {"a\nb\n", 1, "a\rb\r"},
        {"a\rb\r", 4, "a\nb\n"},     {"a\r\nb\n", 1, "a\rb\r"}, {"a\r\nb\nc\r", 0, "abc"},
        {"a\r\nb", 2, "a\r\nb"},     {"abc", 2, "abc"},         {"a\nb\r\n", 2, "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        Handle h = HandleOf(c.in);
        EXPECT_EQ(SetHandleLineEndings(h, c.mode), noErr);
        EXPECT_EQ(Contents(h), c.out) << "mode " << c.mode;
        DisposeHandle(h);
    }
    EXPECT_EQ(SetHandleLineEndings(nullptr, 1), paramErr);
}

TEST_F(LineEndingsTest, FailedWorkAllocationLeavesTheTextAndReportsIt) {
    Handle h = HandleOf("a\rb");
    // Failures are switched on after the text's own handle exists, so they hit the conversion
    // alone. Turning "a\rb" into pairs needs one byte more than the text has.
    TBMem_FailAllocations(0, 1);
    EXPECT_EQ(SetHandleLineEndings(h, 2), memFullErr);
    EXPECT_EQ(Contents(h), "a\rb");
    DisposeHandle(h);
}

} // namespace
