// Text Utilities: Munger and ReplaceText in handles, comparisons in the Mac character set, numbers as
// text and the calendar of seconds since 1904.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MacMemory.h"
#include "TextUtils.h"
#include "ToolboxControl.h"

namespace {

// Sizes the block to exactly the string's bytes, with no length byte or terminator, so that Munger
// and GetHandleSize see just the text. The caller owns the handle and must dispose of it.
Handle HandleOf(const std::string& s) {
    Handle h = NewHandle(Size(s.size()));
    if (!s.empty()) std::memcpy(*h, s.data(), s.size());
    return h;
}

// Takes the length from the handle's size, so growth and shrinkage show up in the comparison. The
// handle is dereferenced afresh in each call because resizing can move its block.
std::string Contents(Handle h) {
    return std::string(*h, size_t(GetHandleSize(h)));
}

// A Pascal string for use as an argument: a length byte, then the characters, without a
// terminator. As a temporary it lives until the end of the full expression, so its pointer must
// not be kept. The text may have at most 255 bytes, the most that the length byte and the array
// can hold.
struct PStr {
    explicit PStr(const std::string& s) {
        bytes[0] = UInt8(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    unsigned char bytes[256];
    operator const unsigned char*() const { return bytes; }
};

class TextUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
};

TEST_F(TextUtilsTest, MungerSearchesReplacesInsertsAndDeletes) {
    Handle h = HandleOf("one two one");
    // After a replacement the result is the offset just past the new bytes, here 0 + 1.
    EXPECT_EQ(Munger(h, 0, "one", 3, "1", 1), 1);
    EXPECT_EQ(Contents(h), "1 two one");
    // The search starts at 1 and finds the match at 6; four new bytes end at 10.
    EXPECT_EQ(Munger(h, 1, "one", 3, "ONE!", 4), 10);
    EXPECT_EQ(Contents(h), "1 two ONE!");
    EXPECT_EQ(Munger(h, 0, "zzz", 3, "x", 1), -1);
    // A null replacement pointer leaves the text alone and returns where the match begins, while a
    // non-null pointer with length 0, as further down, deletes.
    EXPECT_EQ(Munger(h, 0, "two", 3, nullptr, 0), 2); // find only
    EXPECT_EQ(Contents(h), "1 two ONE!");
    // A target of length 0 matches at the offset itself, so the colon goes in at 1 and the result
    // is 1 + 1.
    EXPECT_EQ(Munger(h, 1, "", 0, ":", 1), 2); // insert
    EXPECT_EQ(Contents(h), "1: two ONE!");
    EXPECT_EQ(Munger(h, 0, nullptr, 3, "", 0), 0); // delete 3 bytes at the offset
    EXPECT_EQ(Contents(h), "two ONE!");
    EXPECT_EQ(Munger(h, 3, nullptr, -1, "", 0), 3); // delete to the end
    EXPECT_EQ(Contents(h), "two");
    // Offset 9 lies past the three bytes left, which counts as not found.
    EXPECT_EQ(Munger(h, 9, "t", 1, "", 0), -1);
    EXPECT_EQ(Munger(nullptr, 0, "t", 1, "", 0), nilHandleErr);
    DisposeHandle(h);
}

TEST_F(TextUtilsTest, ReplaceTextReplacesEveryOccurrenceOnce) {
    Handle base = HandleOf("^0 and ^0 and ^1");
    Handle sub = HandleOf("^0^0");
    EXPECT_EQ(ReplaceText(base, sub, PStr("^0")), 2);
    EXPECT_EQ(Contents(base), "^0^0 and ^0^0 and ^1"); // the replacement is not searched again
    EXPECT_EQ(ReplaceText(base, sub, PStr("none")), 0);
    EXPECT_EQ(ReplaceText(base, sub, PStr("")), paramErr);
    // The key is a Str15, so 16 bytes are one too many.
    EXPECT_EQ(ReplaceText(base, sub, PStr(std::string(16, 'k'))), paramErr);
    EXPECT_EQ(ReplaceText(nullptr, sub, PStr("a")), nilHandleErr);
    // The inserted copy is the text as it stood before the call: 18 bytes stay in front, 20 are
    // put in for the key, and the "^1" inside the copy is not replaced in turn.
    EXPECT_EQ(ReplaceText(base, base, PStr("^1")), 1); // the text itself as replacement
    EXPECT_EQ(Contents(base), "^0^0 and ^0^0 and ^0^0 and ^0^0 and ^1");
    DisposeHandle(base);
    DisposeHandle(sub);
}

TEST_F(TextUtilsTest, ReplaceTextLeavesTheTextWhenMemoryRunsOut) {
    Handle base = HandleOf("a-b");
    Handle sub = HandleOf(std::string(1000, 'x'));
    // Failures start only once both handles exist, so they hit the growth from 3 to 1002 bytes
    // inside ReplaceText.
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(ReplaceText(base, sub, PStr("-")), memFullErr);
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(Contents(base), "a-b");
    DisposeHandle(base);
    DisposeHandle(sub);
}

TEST_F(TextUtilsTest, EqualStringWithAndWithoutCaseAndMarks) {
    // The strings are Mac Roman bytes: 0x8E and 0x83 are the small and capital e acute, 0x9A is o
    // with diaeresis, 0xBE and 0xAE the small and capital ae ligature. Ignoring case must
    // therefore work beyond ASCII, and ignoring marks reduces an accented letter to its base.
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        bool diacSensitive;
        bool equal;
    } cases[] = {
        {"Short", "short", false, true, true},
        {"Short", "short", true, true, false},
        {"\x8E", "e", false, false, true},
        {"\x8E", "e", false, true, false},
        {"\x8E", "\x83", false, true, true},
        {"\x8E", "\x83", true, true, false},
        {"\x9A", "O", false, false, true},
        {"abc", "abcd", false, false, false},
        {"", "", true, true, true},
        {"\xBE", "\xAE", false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bool(EqualString(PStr(c.a), PStr(c.b), c.caseSensitive, c.diacSensitive)), c.equal)
            << c.a << " / " << c.b;
    }
    // The sign gives the order: c sorts before D once case is ignored, and a string sorts after
    // its own prefix.
    EXPECT_EQ(RelString(PStr("abc"), PStr("ABD"), false, false), -1);
    EXPECT_EQ(RelString(PStr("abc"), PStr("ABC"), false, false), 0);
    EXPECT_EQ(RelString(PStr("abcd"), PStr("abc"), true, true), 1);
    // The escape \x8E ends before the x, which is no hex digit, so four characters follow the
    // length byte. Passing false drops the marks as well as the case.
    unsigned char up[] = "\x04\x8Ex\x9A!";
    UpperString(up, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(up + 1), 4), "EXO!");
}

TEST_F(TextUtilsTest, NumbersAsText) {
    // The values reach both ends of the signed 32-bit range. The lowest is written as a
    // subtraction because its magnitude does not fit a 32-bit long.
    struct Case {
        long value;
        const char* text;
    } cases[] = {{0, "0"},
                 {42, "42"},
                 {-7, "-7"},
                 {2147483647L, "2147483647"},
                 {long(-2147483647L - 1), "-2147483648"}};
    for (const Case& c : cases) {
        Str255 s;
        NumToString(c.value, s);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.text);
        // Starts at 1, which is not in the table, so a conversion that stores nothing is noticed.
        long back = 1;
        StringToNum(s, &back);
        EXPECT_EQ(back, c.value);
    }
    long n = 0;
    StringToNum(PStr("+15"), &n);
    EXPECT_EQ(n, 15);
}

TEST_F(TextUtilsTest, CalendarOfSecondsSince1904) {
    // Covers the epoch, leap years, the last second an unsigned 32-bit count can hold and a
    // negative count before 1904. 1 March 1904 is 31 + 29 = 60 days in, and 60 * 86400 = 5184000.
    // Days of the week count from Sunday as 1, so Friday, 1 January 1904, is 6.
    struct Case {
        short year, month, day, hour, minute, second;
        LongDateTime seconds;
        short dayOfWeek;
    } cases[] = {
        {1904, 1, 1, 0, 0, 0, 0, 6},
        {1904, 1, 1, 0, 0, 1, 1, 6},
        {1904, 3, 1, 0, 0, 0, 5184000, 3},
        {2001, 1, 1, 0, 0, 0, 3061152000LL, 2},
        {2040, 2, 6, 6, 28, 15, 4294967295LL, 2},
        {1903, 12, 31, 23, 59, 59, -1, 5},
    };
    for (const Case& c : cases) {
        LongDateRec rec;
        // The record has fields besides the six set below, such as dayOfWeek; zeroing gives them a
        // known value.
        std::memset(&rec, 0, sizeof rec);
        rec.ld.year = c.year;
        rec.ld.month = c.month;
        rec.ld.day = c.day;
        rec.ld.hour = c.hour;
        rec.ld.minute = c.minute;
        rec.ld.second = c.second;
        LongDateTime seconds = 0;
        LongDateToSeconds(&rec, &seconds);
        EXPECT_EQ(seconds, c.seconds) << c.year << "-" << c.month << "-" << c.day;
        LongDateRec back;
        // Converts the table's count, not the one just computed, so an error in one direction
        // cannot cancel out in the other.
        LongSecondsToDate(&c.seconds, &back);
        EXPECT_EQ(back.ld.year, c.year);
        EXPECT_EQ(back.ld.month, c.month);
        EXPECT_EQ(back.ld.day, c.day);
        EXPECT_EQ(back.ld.hour, c.hour);
        EXPECT_EQ(back.ld.minute, c.minute);
        EXPECT_EQ(back.ld.second, c.second);
        EXPECT_EQ(back.ld.dayOfWeek, c.dayOfWeek) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(TextUtilsTest, MonthsAndDaysOutOfRangeCarry) {
    LongDateRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ld.year = 2000;
    // Month 13 of 2000 has to equal January 2001, which is converted next for comparison.
    rec.ld.month = 13;
    rec.ld.day = 1;
    LongDateTime a = 0, b = 0;
    LongDateToSeconds(&rec, &a);
    rec.ld.year = 2001;
    rec.ld.month = 1;
    LongDateToSeconds(&rec, &b);
    EXPECT_EQ(a, b);
    rec.ld.month = 3;
    rec.ld.day = 0; // the day before 1 March 2001
    LongDateToSeconds(&rec, &a);
    LongDateRec back;
    LongSecondsToDate(&a, &back);
    // 2001 is not a leap year, so day 0 of March falls on 28 February.
    EXPECT_EQ(back.ld.month, 2);
    EXPECT_EQ(back.ld.day, 28);
}

TEST_F(TextUtilsTest, ShortDateRecordsAndTheClock) {
    // The weekday is passed as 0, yet 7 is expected back, since it is worked out from the seconds.
    DateTimeRec d{2020, 2, 29, 12, 30, 45, 0};
    unsigned long secs = 0;
    DateToSeconds(&d, &secs);
    DateTimeRec back{};
    SecondsToDate(secs, &back);
    EXPECT_EQ(back.year, 2020);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.second, 45);
    EXPECT_EQ(back.dayOfWeek, 7); // a Saturday
    unsigned long now = 0;
    GetDateTime(&now);
    EXPECT_GT(now, 3786825600ul); // after 2024-01-01
}

} // namespace
