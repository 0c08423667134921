// Host value conversions: tables by kind in both directions, reals, dates, the named formats of
// Value2String, texts and strings, coercion and FreeValueBlock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/CTextBlock.h"
#include "framework/ValueBlock.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// The first byte of a Pascal string is its length, so the text begins at s + 1 and is taken by
// count; zero bytes inside it survive and no terminator is needed.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The length must fit the single leading byte, so s may hold at most 255 characters, and dst needs
// room for one byte more than s. Nothing is cut here.
void SetP(unsigned char* dst, const std::string& s) {
    dst[0] = UInt8(s.size());
    std::memcpy(dst + 1, s.data(), s.size());
}

REAL_U Real(double d) {
    return DoubleToREAL(d);
}

double GetReal(const ValueBlock& v) {
    return REALToDouble(v.u.fREAL);
}

// The whole block starts zeroed, so handles and pointers are null and lengths are 0 until a helper
// or conversion fills the member that belongs to the kind. Conversions into a value look at this
// kind, which is why tests set it first.
ValueBlock Block(SInt8 kind) {
    ValueBlock v{};
    v.fKind = kind;
    return v;
}

ValueBlock RealBlock(double d) {
    ValueBlock v = Block(kKindReal);
    v.u.fREAL = Real(d);
    return v;
}

// Time values use the same fLongint member as longints, so one helper serves both kinds.
ValueBlock LongBlock(long value, SInt8 kind = kKindLongint) {
    ValueBlock v = Block(kind);
    v.u.fLongint = value;
    return v;
}

ValueBlock BooleanBlock(UInt8 value) {
    ValueBlock v = Block(kKindBoolean);
    v.u.fBoolean = value;
    return v;
}

// Arguments come in the order day, month, year, the order of the DateBlock members: (5, 6, 2007)
// is 5 June 2007.
ValueBlock DateBlockValue(short day, short month, short year) {
    ValueBlock v = Block(kKindDate);
    v.u.fDate = DateBlock{day, month, year};
    return v;
}

// max is the capacity that later conversions into this value cut to; s itself is copied whole,
// whatever max says. An empty s with a small max makes a target for the cutting tests.
ValueBlock StringBlockValue(const std::string& s, short max = 255) {
    ValueBlock v = Block(kKindString);
    v.u.fStringVar.fMaxLength = max;
    SetP(v.u.fStringVar.fString, s);
    return v;
}

// A text value owning a copy of s (released with FreeValueBlock).
ValueBlock TextBlockValue(const std::string& s) {
    ValueBlock v = Block(kKindText);
    // The text is filled in place through the CTextBlock methods, with an explicit length.
    // Returning the block by value carries the handle along, so however many copies of the block
    // exist, just one may be freed.
    static_cast<CTextBlock*>(&v.u.fText)->SetTo(s.c_str(), short(s.size()));
    return v;
}

// A null handle or a length of zero or less reads as empty. The characters are taken by fLength,
// since the handle's data need not end in a zero.
std::string TextOf(const TextBlock& t) {
    if (t.fLength <= 0 || !t.fHandle) return "";
    return std::string(*t.fHandle, size_t(t.fLength));
}

// Each test runs against a fake host whose answers spell out the request it received, and between
// two counts of live handles. A test must therefore free its text values and empty its CTextBlocks
// with SetLength(0) before it ends, or TearDown fails it.
class ValueBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        // Counted after the reset, so the comparison in TearDown covers just what the test itself
        // allocated.
        fLive = TBMem_LiveHandles();
        // The host formats as "<what>:<value>/<format>" so a test sees what was sent.
        fHost.onClassic = [](SInt32 selector, ParameterBlock& b) -> SInt32 {
            // Only the formatting call is answered; other selectors return 0 and leave the
            // parameter block as it was.
            if (selector != 47) return 0;
            // b.string brings the format in and takes the result out, so the format is copied
            // before the answer overwrites it.
            std::string format = P(b.string);
            std::string out;
            // param1 carries the kind of the value to format, and 0 stands for a string, whose
            // characters arrive in b.name. Dates and times do not show the format text but the
            // format number in param2, written after the '#'.
            switch (b.param1) {
            case kKindLongint:
                out = "L:" + std::to_string(b.longValue) + "/" + format;
                break;
            case kKindBoolean:
                out = "B:" + std::to_string(b.shortValue) + "/" + format;
                break;
            case kKindReal:
                // The int cast drops the fraction, so 3.0 appears as "R:3" rather than with the
                // six decimals std::to_string gives a double.
                out = "R:" + std::to_string(int(REALToDouble(b.real))) + "/" + format;
                break;
            case kKindDate:
                out = "D:" + std::to_string(b.date.fDay) + "#" + std::to_string(b.param2);
                break;
            case kKindTime:
                out = "T:" + std::to_string(b.longValue) + "#" + std::to_string(b.param2);
                break;
            case 0:
                out = "S:" + P(b.name) + "/" + format;
                break;
            }
            // The answer must stay within 255 characters, as SetP stores its length in one byte.
            SetP(b.string, out);
            return 0;
        };
    }
    void TearDown() override { EXPECT_EQ(TBMem_LiveHandles(), fLive); }
    // This host counts as older than version 11, which matters for how pictures are released. The
    // test that needs host-owned pictures creates a second host of its own.
    FakeHost fHost{0x0680};
    long fLive = 0;
};

// Reals lose their fraction toward zero, so -2.9 gives -2 and not -3.
TEST_F(ValueBlockTest, RealTruncation) {
    EXPECT_EQ(REALToLong(Real(2.9)), 2);
    EXPECT_EQ(REALToLong(Real(-2.9)), -2);
    // A value too large for a short keeps its low 16 bits instead of stopping at 32767: 70000 -
    // 65536 = 4464.
    EXPECT_EQ(REALToShort(Real(70000.0)), 4464);
    EXPECT_EQ(REALToShort(Real(-1.5)), -1);
    // Values beyond the long range and NaN both give INT32_MIN, even for a large positive number
    // such as 1e20.
    EXPECT_EQ(REALToLong(Real(1e20)), long(INT32_MIN));
    EXPECT_EQ(REALToLong(Real(std::nan(""))), long(INT32_MIN));
    EXPECT_EQ(REALToDouble(LongToREAL(-7)), -7.0);
    EXPECT_EQ(REALToDouble(ShortToREAL(12)), 12.0);
}

// Seconds count from 1 January 1904 and go negative before it. 1 March 1904 is 31 + 29 = 60 days
// on. 1 January 2001 is 97 * 365 + 25 leap days = 35430 days, or 3061152000 seconds, already past
// the range of a signed 32-bit number.
TEST_F(ValueBlockTest, DatesAndLongDateTimes) {
    struct Case {
        DateBlock date;
        long long seconds;
    } cases[] = {{{1, 1, 1904}, 0},
                 {{2, 1, 1904}, 86400},
                 {{1, 3, 1904}, 60LL * 86400}, // 1904 is a leap year
                 {{1, 1, 2001}, 3061152000LL},
                 {{31, 12, 1903}, -86400}};
    for (const Case& c : cases) {
        DateBlock date = c.date;
        long long seconds = 0;
        Date4D2LongDateTime(&date, &seconds);
        EXPECT_EQ(seconds, c.seconds) << c.date.fDay << "/" << c.date.fMonth << "/" << c.date.fYear;
        DateBlock back{};
        // The way back starts from the expected seconds, not the computed ones, so an error in one
        // direction does not hide or cause one in the other.
        LongDateTime2Date4D(c.seconds, &back);
        EXPECT_EQ(back.fDay, c.date.fDay);
        EXPECT_EQ(back.fMonth, c.date.fMonth);
        EXPECT_EQ(back.fYear, c.date.fYear);
    }
}

// The kind already set in the target chooses the conversion. Numbers bound for a boolean are
// truncated first and then tested against zero, so 0.5 gives 0 while -1.9 becomes -1 and gives 1.
// A boolean source keeps its byte, so 2 stays 2 in a boolean target.
TEST_F(ValueBlockTest, IntoAValueByTargetKind) {
    struct Case {
        const char* what;
        SInt8 kind;
        // Lambdas without captures convert to plain function pointers, which lets each row call a
        // different conversion with its own argument.
        short (*convert)(ValueBlock*);
        short error;
        double real; // kind 1
        long value;  // kinds 6, 9 and 11
    } cases[] = {
        {"Long 5 -> real", kKindReal, [](ValueBlock* v) { return Long2ValueBlock(5, v); }, 0, 5.0, 0},
        {"Long 5 -> boolean", kKindBoolean, [](ValueBlock* v) { return Long2ValueBlock(5, v); }, 0, 0, 1},
        {"Long 0 -> boolean", kKindBoolean, [](ValueBlock* v) { return Long2ValueBlock(0, v); }, 0, 0, 0},
        {"Long -3 -> longint", kKindLongint, [](ValueBlock* v) { return Long2ValueBlock(-3, v); }, 0, 0, -3},
        {"Long 7 -> time", kKindTime, [](ValueBlock* v) { return Long2ValueBlock(7, v); }, 0, 0, 7},
        {"Long -> text", kKindText, [](ValueBlock* v) { return Long2ValueBlock(7, v); }, -1999, 0, 0},
        {"Time -> real", kKindReal, [](ValueBlock* v) { return Time2ValueBlock(3600, v); }, 0, 3600.0, 0},
        {"Time -> date", kKindDate, [](ValueBlock* v) { return Time2ValueBlock(1, v); }, -1999, 0, 0},
        {"Boolean 2 -> real", kKindReal, [](ValueBlock* v) { return Boolean2ValueBlock(2, v); }, 0, 2.0, 0},
        {"Boolean 2 -> boolean", kKindBoolean, [](ValueBlock* v) { return Boolean2ValueBlock(2, v); }, 0, 0,
         2},
        {"Boolean 1 -> longint", kKindLongint, [](ValueBlock* v) { return Boolean2ValueBlock(1, v); }, 0, 0,
         1},
        {"Boolean -> string", kKindString, [](ValueBlock* v) { return Boolean2ValueBlock(1, v); }, -1999, 0,
         0},
        {"Real 2.5 -> real", kKindReal, [](ValueBlock* v) { return NativeReal2ValueBlock(2.5, v); }, 0, 2.5,
         0},
        {"Real 0.5 -> boolean", kKindBoolean, [](ValueBlock* v) { return NativeReal2ValueBlock(0.5, v); }, 0,
         0, 0},
        {"Real -1.9 -> boolean", kKindBoolean, [](ValueBlock* v) { return NativeReal2ValueBlock(-1.9, v); },
         0, 0, 1},
        {"Real -2.9 -> longint", kKindLongint, [](ValueBlock* v) { return NativeReal2ValueBlock(-2.9, v); },
         0, 0, -2},
        {"Real -> picture", kKindPicture, [](ValueBlock* v) { return NativeReal2ValueBlock(1, v); }, -1999, 0,
         0},
        {"REAL -> real", kKindReal, [](ValueBlock* v) { return REAL2ValueBlock(Real(9.75), v); }, 0, 9.75, 0},
        {"REAL -> time", kKindTime, [](ValueBlock* v) { return REAL2ValueBlock(Real(59.9), v); }, 0, 0, 59},
        {"REAL -> boolean", kKindBoolean, [](ValueBlock* v) { return REAL2ValueBlock(Real(0.9), v); }, 0, 0,
         0},
        {"REAL -> undefined", kKindUndefined, [](ValueBlock* v) { return REAL2ValueBlock(Real(1), v); },
         -1999, 0, 0},
    };
    for (const auto& c : cases) {
        ValueBlock v = Block(c.kind);
        EXPECT_EQ(c.convert(&v), c.error) << c.what;
        // The kind must survive both success and failure: a conversion fills the value but does
        // not retype it.
        EXPECT_EQ(v.fKind, c.kind) << c.what;
        // After an error the row's real and value columns are fillers, so the contents are not
        // compared.
        if (c.error) continue;
        // The target kind tells which union member was written; longint and time both land in
        // fLongint.
        if (c.kind == kKindReal)
            EXPECT_EQ(GetReal(v), c.real) << c.what;
        else if (c.kind == kKindBoolean)
            EXPECT_EQ(v.u.fBoolean, c.value) << c.what;
        else
            EXPECT_EQ(Field(v.u.fLongint), c.value) << c.what;
    }
}

// The last two bytes get marks of their own. The target starts zeroed, so a copy that stopped
// after eight bytes would leave zeros there and fail the comparison.
TEST_F(ValueBlockTest, REAL2ValueBlockCopiesAllTenBytes) {
    REAL_U real = Real(1.25);
    real.bytes[8] = 0xAB;
    real.bytes[9] = 0xCD;
    ValueBlock v = Block(kKindReal);
    EXPECT_EQ(REAL2ValueBlock(real, &v), 0);
    EXPECT_EQ(std::memcmp(v.u.fREAL.bytes, real.bytes, 10), 0);
}

// Each value is read as long, real and boolean. Text and strings give their leading number, "-12x"
// being -12, but count as true when not empty, so "apples" is 0 and yet true. A date has no
// numeric value and gives 0 without an error; as a boolean, 1/1/0 is false although its day and
// month are set.
TEST_F(ValueBlockTest, OutOfAValueByKind) {
    // The rows below copy these blocks together with their handles, so the originals are freed
    // once at the end and the rows never.
    ValueBlock text = TextBlockValue("42.75 apples");
    ValueBlock words = TextBlockValue("apples");
    struct Case {
        const char* what;
        ValueBlock value;
        short error;
        long asLong;
        double asReal;
        UInt8 asBoolean;
    } cases[] = {
        {"real 2.9", RealBlock(2.9), 0, 2, 2.9, 1},
        {"real -2.9", RealBlock(-2.9), 0, -2, -2.9, 1},
        {"real 0.5", RealBlock(0.5), 0, 0, 0.5, 0},
        {"text number", text, 0, 42, 42.75, 1},
        {"text words", words, 0, 0, 0.0, 1},
        {"date 1/1/2000", DateBlockValue(1, 1, 2000), 0, 0, 0.0, 1},
        {"date 0/0/0", DateBlockValue(0, 0, 0), 0, 0, 0.0, 0},
        {"date 1/1/0", DateBlockValue(1, 1, 0), 0, 0, 0.0, 0},
        {"boolean 3", BooleanBlock(3), 0, 3, 3.0, 3},
        {"boolean 0", BooleanBlock(0), 0, 0, 0.0, 0},
        {"longint -9", LongBlock(-9), 0, -9, -9.0, 1},
        {"time 0", LongBlock(0, kKindTime), 0, 0, 0.0, 0},
        {"string -12x", StringBlockValue("-12x"), 0, -12, -12.0, 1},
        {"string empty", StringBlockValue(""), 0, 0, 0.0, 0},
        {"picture", Block(kKindPicture), -1999, 0, 0.0, 0},
        {"undefined", Block(kKindUndefined), -1999, 0, 0.0, 0},
        {"unicode", Block(kKindUnicodeText), -1999, 0, 0.0, 0},
        {"BLOB", Block(kKindBLOB), -1999, 0, 0.0, 0},
    };
    for (auto& c : cases) {
        // The outputs start at 99 so that the zeros expected with error -1999 prove that a failed
        // conversion clears its output.
        long l = 99;
        double d = 99;
        UInt8 b = 99;
        REAL_U r = Real(99);
        EXPECT_EQ(Value2Long(&c.value, &l), c.error) << c.what;
        EXPECT_EQ(l, c.asLong) << c.what;
        EXPECT_EQ(Value2NativeReal(&c.value, &d), c.error) << c.what;
        EXPECT_EQ(d, c.asReal) << c.what;
        EXPECT_EQ(Value2REAL(&c.value, &r), c.error) << c.what;
        EXPECT_EQ(REALToDouble(r), c.asReal) << c.what;
        EXPECT_EQ(Value2Boolean(&c.value, &b), c.error) << c.what;
        EXPECT_EQ(b, c.asBoolean) << c.what;
    }
    FreeValueBlock(&text);
    FreeValueBlock(&words);
}

TEST_F(ValueBlockTest, NumbersFromTextReadOnlyThe255FirstCharacters) {
    // The digits begin at character 256, just past what is read, so the number is 0 and not 77,
    // and no error is reported.
    ValueBlock v = TextBlockValue(std::string(255, ' ') + "77");
    long l = -1;
    EXPECT_EQ(Value2Long(&v, &l), 0);
    EXPECT_EQ(l, 0);
    FreeValueBlock(&v);
}

// Only a date source yields a date. Numbers and strings give 0/0/0 with no error, while pictures
// and Unicode text give 0/0/0 with -1999.
TEST_F(ValueBlockTest, Value2DateByKind) {
    struct Case {
        ValueBlock value;
        short error;
        DateBlock date;
    } cases[] = {
        {DateBlockValue(3, 4, 2005), 0, {3, 4, 2005}},
        {LongBlock(5), 0, {0, 0, 0}},
        {RealBlock(1), 0, {0, 0, 0}},
        {StringBlockValue("x"), 0, {0, 0, 0}},
        {Block(kKindPicture), -1999, {0, 0, 0}},
        {Block(kKindUnicodeText), -1999, {0, 0, 0}},
    };
    for (auto& c : cases) {
        // Starting from 9/9/9 shows that the output is overwritten in the failing cases too.
        DateBlock d{9, 9, 9};
        EXPECT_EQ(Value2Date(&c.value, &d), c.error) << int(c.value.fKind);
        EXPECT_EQ(std::memcmp(&d, &c.date, sizeof d), 0) << int(c.value.fKind);
    }
}

TEST_F(ValueBlockTest, Text2ValueBlockCopiesOrCutsToTheStringCapacity) {
    CTextBlock source("Hello, world");
    ValueBlock text = Block(kKindText);
    EXPECT_EQ(Text2ValueBlock(&source, &text), 0);
    EXPECT_EQ(TextOf(text.u.fText), "Hello, world");
    // The value must get a handle of its own, because source and value are released separately.
    EXPECT_NE(Field(text.u.fText.fHandle), Field(source.fHandle));

    // With a capacity of 5, "Hello, world" is cut to "Hello" and the call still reports success.
    ValueBlock string = StringBlockValue("", 5);
    EXPECT_EQ(Text2ValueBlock(&source, &string), 0);
    EXPECT_EQ(P(string.u.fStringVar.fString), "Hello");

    ValueBlock longint = Block(kKindLongint);
    EXPECT_EQ(Text2ValueBlock(&source, &longint), -1999);
    FreeValueBlock(&text);
    source.SetLength(0);
}

// Dates go only into date values here, and strings into string or text values. The longint target
// is refused by both conversions.
TEST_F(ValueBlockTest, DateAndStringIntoAValue) {
    DateBlock date{24, 12, 1999};
    ValueBlock d = Block(kKindDate);
    EXPECT_EQ(Date2ValueBlock(&date, &d), 0);
    EXPECT_EQ(d.u.fDate.fYear, 1999);
    ValueBlock wrong = Block(kKindLongint);
    EXPECT_EQ(Date2ValueBlock(&date, &wrong), -1999);

    StringBlock s{};
    SetP(s.fString, "abcdef");
    // The capacity of the target does the cutting: 3 leaves "abc", while the text target below
    // takes all six characters.
    ValueBlock str = StringBlockValue("", 3);
    EXPECT_EQ(String2ValueBlock(&s, &str), 0);
    EXPECT_EQ(P(str.u.fStringVar.fString), "abc");
    ValueBlock text = Block(kKindText);
    EXPECT_EQ(String2ValueBlock(&s, &text), 0);
    EXPECT_EQ(TextOf(text.u.fText), "abcdef");
    EXPECT_EQ(String2ValueBlock(&s, &wrong), -1999);
    FreeValueBlock(&text);
}

// Each format is looked up both as a date and as a time format, and a name known to one lookup
// gives 0 in the other. Names match regardless of case and accents. Digits are accepted up to 7
// for dates and 5 for times, so "6" gives 6 and 0; "12" is not read as its first digit but gives
// 0, as do null and empty formats.
TEST_F(ValueBlockTest, NamedFormatNumbers) {
    struct Case {
        const char* format;
        short date;
        short time;
    } cases[] = {
        {nullptr, 0, 0},
        {"", 0, 0},
        {"1", 1, 1},
        {"short", 1, 0},
        {"SHORT", 1, 0},
        {"Abbreviated", 2, 0},
        {"3", 3, 3},
        {"l\x97ng", 3, 0}, // Mac Roman o with an acute accent
        {"MM/DD/YYYY", 4, 0},
        {"Month Date, Year", 5, 0},
        {"abbr: month date, year", 6, 0},
        {"mm/dd/yyyy Forced", 7, 0},
        {"7", 7, 0},
        {"8", 0, 0},
        {"HH:MM:SS", 0, 1},
        {"hh:mm", 0, 2},
        {"Hour Min Sec", 0, 3},
        {"hour min", 0, 4},
        {"HH:MM AM/PM", 0, 5},
        {"5", 5, 5},
        {"6", 6, 0},
        {"12", 0, 0},
    };
    for (const Case& c : cases) {
        Str255 format;
        if (c.format) SetP(format, c.format);
        // For the null row the buffer stays unfilled, so the null pointer is passed in its place
        // and the buffer is not read.
        const unsigned char* f = c.format ? format : nullptr;
        EXPECT_EQ(DateFormatNumber(f), c.date) << (c.format ? c.format : "null");
        EXPECT_EQ(TimeFormatNumber(f), c.time) << (c.format ? c.format : "null");
    }
}

// Strings and texts without a format are copied without asking the host, as the missing "S:"
// shows; with a format they go through it. Reals, booleans and longints go to the host either way.
// Dates and times send a format number, so "short" arrives as 1, "HH:MM" as 2 and the unknown date
// format "8" as 0.
TEST_F(ValueBlockTest, Value2StringByKind) {
    ValueBlock text = TextBlockValue("some text");
    struct Case {
        const char* what;
        ValueBlock value;
        const char* format; // null: none
        short error;
        const char* out;
    } cases[] = {
        {"string", StringBlockValue("abc"), nullptr, 0, "abc"},
        {"string formatted", StringBlockValue("abc"), "##", 0, "S:abc/##"},
        {"text", text, nullptr, 0, "some text"},
        {"text formatted", text, "@", 0, "S:some text/@"},
        {"real", RealBlock(3.0), nullptr, 0, "R:3/"},
        {"real formatted", RealBlock(3.0), "#.0", 0, "R:3/#.0"},
        {"date short", DateBlockValue(5, 6, 2007), "short", 0, "D:5#1"},
        {"date 8", DateBlockValue(5, 6, 2007), "8", 0, "D:5#0"},
        {"boolean", BooleanBlock(1), nullptr, 0, "B:1/"},
        {"boolean formatted", BooleanBlock(1), "Yes;No", 0, "B:1/Yes;No"},
        {"longint", LongBlock(-4), "###", 0, "L:-4/###"},
        {"time", LongBlock(61, kKindTime), "HH:MM", 0, "T:61#2"},
        {"picture", Block(kKindPicture), nullptr, -1999, ""},
        {"undefined", Block(kKindUndefined), nullptr, -1999, ""},
    };
    for (auto& c : cases) {
        Str255 format, out;
        if (c.format) SetP(format, c.format);
        // The old contents show that an unsupported kind empties the output as well as returning
        // -1999.
        SetP(out, "garbage");
        EXPECT_EQ(Value2String(&c.value, out, c.format ? format : nullptr), c.error) << c.what;
        EXPECT_EQ(P(out), c.out) << c.what;
    }
    FreeValueBlock(&text);
}

TEST_F(ValueBlockTest, Value2StringPassesHostErrorsOnWithoutAFormat) {
    // This replaces the answer installed by SetUp for this test alone, since each test gets a
    // fresh fixture. Each call now fails with -9 and writes no string.
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        b.error = -9;
        return 0;
    };
    Str255 out, format;
    ValueBlock real = RealBlock(1);
    EXPECT_EQ(Value2String(&real, out, nullptr), -9);
    SetP(format, "#");
    EXPECT_EQ(Value2String(&real, out, format), 0); // with a format the real's answer is 0
    EXPECT_EQ(out[0], 0);
    ValueBlock longint = LongBlock(1);
    EXPECT_EQ(Value2String(&longint, out, nullptr), -9);
    ValueBlock date = DateBlockValue(1, 1, 2000);
    EXPECT_EQ(Value2String(&date, out, nullptr), -9);
}

TEST_F(ValueBlockTest, TextToStringWithoutHandleOrFormat) {
    // The block claims seven characters but has no data. The return value is the claimed length,
    // while the string written is empty.
    TextBlock noHandle{7, nullptr};
    Str255 out;
    SetP(out, "x");
    EXPECT_EQ(TextToString(&noHandle, out, nullptr), 7);
    EXPECT_EQ(out[0], 0);
    // A Pascal string holds at most 255 characters, so of these 300 the first 255 are kept, and
    // the returned length is the cut one.
    CTextBlock longText(std::string(300, 'k').c_str());
    EXPECT_EQ(TextToString(&longText, out, nullptr), 255);
    EXPECT_EQ(out[0], 255);
    // An empty format behaves like a null one: the text is copied and not sent to the host.
    Str255 empty = {0};
    EXPECT_EQ(TextToString(&longText, out, empty), 255);
    longText.SetLength(0);
}

TEST_F(ValueBlockTest, StringToTextFormatsOrCopies) {
    CTextBlock text("old");
    Str255 s, format;
    SetP(s, "value");
    StringToText(s, &text, nullptr);
    EXPECT_EQ(TextOf(text), "value");
    SetP(format, "fmt");
    StringToText(s, &text, format);
    EXPECT_EQ(TextOf(text), "S:value/fmt");
    // Failure is switched on around a single call and off again afterwards. The 200 characters are
    // far longer than the 11 already held, so the text has to grow and runs into the failure.
    TBMem_FailAllocations(0, -1);
    SetP(s, std::string(200, 'n'));
    StringToText(s, &text, nullptr);
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(TextOf(text), "S:value/fmt"); // a memory error leaves the text as it was
    text.SetLength(0);
}

// One output text is reused throughout, so each conversion must replace what the one before left
// there, starting with "previous".
TEST_F(ValueBlockTest, Value2TextByKind) {
    ValueBlock source = TextBlockValue("source");
    CTextBlock out("previous");
    EXPECT_EQ(Value2Text(&source, &out, nullptr), 0);
    EXPECT_EQ(TextOf(out), "source");
    EXPECT_NE(Field(out.fHandle), Field(source.u.fText.fHandle));

    ValueBlock string = StringBlockValue("str");
    EXPECT_EQ(Value2Text(&string, &out, nullptr), 0);
    EXPECT_EQ(TextOf(out), "str");

    ValueBlock longint = LongBlock(12);
    Str255 format;
    SetP(format, "###");
    // A number reaches the text by way of the host's formatting, so the answer carries the "L:"
    // mark.
    EXPECT_EQ(Value2Text(&longint, &out, format), 0);
    EXPECT_EQ(TextOf(out), "L:12/###");

    ValueBlock picture = Block(kKindPicture);
    EXPECT_EQ(Value2Text(&picture, &out, nullptr), -1999);
    // An unsupported kind also empties the output; the "L:12/###" from the step before must not
    // remain.
    EXPECT_EQ(out.GetLength(), 0);

    // Source and output are the same block here, so the conversion must not release or empty the
    // output before it has read the source.
    EXPECT_EQ(Value2Text(&source, &source.u.fText, nullptr), 0); // into its own text
    EXPECT_EQ(TextOf(source.u.fText), "source");
    FreeValueBlock(&source);
    out.SetLength(0);
}

TEST_F(ValueBlockTest, UnicodeTextToStringAndText) {
    UniChar units[] = {'C', 'a', 'f', 0x00E9};
    ValueBlock uni = Block(kKindUnicodeText);
    // The characters belong to the local array and not to the value, so this block must not be
    // passed to FreeValueBlock.
    uni.u.fUniText = FDStringBlock{4, units, 0, 0};
    Str255 out;
    EXPECT_EQ(Value2String(&uni, out, nullptr), 0);
#if defined(KV_TARGET_WIN)
    // Through the ANSI code page, then the host's ANSI-to-Mac conversion, which this host leaves alone.
    const char* expected = "Caf\xE9";
#else
    const char* expected = "Caf\x8E"; // the system encoding: Mac Roman
#endif
    EXPECT_EQ(P(out), expected);
    CTextBlock text;
    EXPECT_EQ(Value2Text(&uni, &text, nullptr), 0);
    EXPECT_EQ(TextOf(text), expected);
    text.SetLength(0);

    // This character has no counterpart in the single-byte system encoding. The call still returns
    // 0, so an empty string is a valid result and not an error.
    UniChar cjk[] = {0x4E2D};
    uni.u.fUniText = FDStringBlock{1, cjk, 0, 0};
    SetP(out, "x");
    EXPECT_EQ(Value2String(&uni, out, nullptr), 0);
    EXPECT_EQ(out[0], 0); // not in the system encoding: empty
}

// Coercion is stricter than the single readers: a date into a longint is refused with -1999,
// though Value2Long reads a date as 0 without an error, and numbers are not formatted into strings
// or texts. A source kind it does not handle, such as 40, is refused in the same way.
TEST_F(ValueBlockTest, CoerseValueBlockTable) {
    struct Case {
        const char* what;
        ValueBlock source;
        SInt8 target;
        short error;
        double real;
        long value;
    } cases[] = {
        {"real -> longint", RealBlock(4.5), kKindLongint, 0, 0, 4},
        {"real -> text", RealBlock(4.5), kKindText, -1999, 0, 0},
        {"boolean -> real", BooleanBlock(1), kKindReal, 0, 1.0, 0},
        {"boolean -> time", BooleanBlock(1), kKindTime, 0, 0, 1},
        {"boolean -> date", BooleanBlock(1), kKindDate, -1999, 0, 0},
        {"longint -> boolean", LongBlock(-5), kKindBoolean, 0, 0, 1},
        {"longint -> real", LongBlock(-5), kKindReal, 0, -5.0, 0},
        {"longint -> string", LongBlock(-5), kKindString, -1999, 0, 0},
        {"time -> longint", LongBlock(90, kKindTime), kKindLongint, 0, 0, 90},
        {"date -> longint", DateBlockValue(1, 1, 2000), kKindLongint, -1999, 0, 0},
        {"picture -> longint", Block(kKindPicture), kKindLongint, -1999, 0, 0},
        {"unicode -> longint", Block(kKindUnicodeText), kKindLongint, -1999, 0, 0},
        {"kind 40", Block(40), kKindLongint, -1999, 0, 0},
    };
    for (auto& c : cases) {
        // The target needs its kind before the call, as the pair of source and target kinds
        // decides whether and how to convert.
        ValueBlock target = Block(c.target);
        EXPECT_EQ(CoerseValueBlock(&c.source, &target), c.error) << c.what;
        if (c.error) continue;
        if (c.target == kKindReal)
            EXPECT_EQ(GetReal(target), c.real) << c.what;
        else if (c.target == kKindBoolean)
            EXPECT_EQ(target.u.fBoolean, c.value) << c.what;
        else
            EXPECT_EQ(Field(target.u.fLongint), c.value) << c.what;
    }
}

TEST_F(ValueBlockTest, CoerseValueBlockCopiesTextsDatesAndStrings) {
    ValueBlock text = TextBlockValue("coerced");
    // A string target must also have its capacity set beforehand; 4 cuts "coerced" to "coer", and
    // that cut string is the source of the next step.
    ValueBlock string = StringBlockValue("", 4);
    EXPECT_EQ(CoerseValueBlock(&text, &string), 0);
    EXPECT_EQ(P(string.u.fStringVar.fString), "coer");
    ValueBlock textCopy = Block(kKindText);
    EXPECT_EQ(CoerseValueBlock(&string, &textCopy), 0);
    EXPECT_EQ(TextOf(textCopy.u.fText), "coer");
    ValueBlock date = DateBlockValue(2, 3, 2004);
    ValueBlock dateCopy = Block(kKindDate);
    EXPECT_EQ(CoerseValueBlock(&date, &dateCopy), 0);
    EXPECT_EQ(dateCopy.u.fDate.fMonth, 3);
    FreeValueBlock(&text);
    // The coerced text has a handle of its own, so both texts are freed. The string and the dates
    // hold their data inside the block and need no release.
    FreeValueBlock(&textCopy);
}

// The result is 0 for equal strings, as with strcmp. The Pascal string is compared with a C string
// by base letters, so E acute equals both "E" and "e", while another letter or an extra one still
// makes a difference.
TEST_F(ValueBlockTest, IUEqualStringPCIgnoresCaseAndMarks) {
    Str255 p;
    SetP(p, "\x83t\x8E"); // Mac Roman: E acute, t, e acute
    EXPECT_EQ(IUEqualStringPC(p, "ETE"), 0);
    EXPECT_EQ(IUEqualStringPC(p, "ete"), 0);
    EXPECT_NE(IUEqualStringPC(p, "etes"), 0);
    EXPECT_NE(IUEqualStringPC(p, "ata"), 0);
}

// Released values must also be reset, so that no stale handle stays behind. That the memory itself
// is given back is checked by the handle count in TearDown.
TEST_F(ValueBlockTest, FreeValueBlockReleasesWhatEachKindOwns) {
    ValueBlock text = TextBlockValue("owned");
    FreeValueBlock(&text);
    EXPECT_EQ(Field(text.u.fText.fHandle), nullptr);
    EXPECT_EQ(text.u.fText.fLength, 0);

    // A BLOB keeps its size and handle in the same fPict member as an old-style picture.
    ValueBlock blob = Block(kKindBLOB);
    blob.u.fPict.fSize = 10;
    blob.u.fPict.fHandle = NewHandle(10);
    FreeValueBlock(&blob);
    EXPECT_EQ(Field(blob.u.fPict.fHandle), nullptr);
    EXPECT_EQ(Field(blob.u.fPict.fSize), 0);

#if !defined(KV_TARGET_WIN64) // the 64-bit build knows only version-11 pictures
    ValueBlock oldPicture = Block(kKindPicture);
    oldPicture.u.fPict.fSize = 4;
    oldPicture.u.fPict.fHandle = NewHandle(4);
    FreeValueBlock(&oldPicture); // a host before version 11: a handle
    EXPECT_EQ(Field(oldPicture.u.fPict.fHandle), nullptr);
    EXPECT_EQ(fHost.Count(), 0u);
#endif

    // The elements must be left alone, so the handle is still in place after the call and the test
    // disposes of it itself.
    ValueBlock array = Block(kKindLongintArray);
    Handle elements = NewHandle(8);
    array.u.fArray.fCount = 2;
    array.u.fArray.fElements = elements;
    FreeValueBlock(&array); // arrays belong to CArray
    EXPECT_EQ(Field(array.u.fArray.fElements), elements);
    DisposeHandle(elements);

    // A value without data and a null pointer are both accepted and do nothing.
    ValueBlock empty = Block(kKindText);
    FreeValueBlock(&empty);
    FreeValueBlock(nullptr);
}

TEST_F(ValueBlockTest, FreeValueBlockGivesHostObjectsBack) {
    // While this second host exists it receives the calls, in place of the fixture's older one,
    // and so picture and Unicode data go back to the host.
    FakeHost host(0x1130);
    // Only the address of this variable is used, as a recognisable picture reference; the picture
    // is never read through it.
    int pictureStandIn = 0;
    UniChar units[1] = {'a'};
    ValueBlock picture = Block(kKindPicture);
    picture.u.fPictRef = reinterpret_cast<FDPictureBlock*>(&pictureStandIn);
    FreeValueBlock(&picture);
    // An assertion that stops the test, because Last() below needs a recorded call.
    ASSERT_EQ(host.Count(), 1u);
    EXPECT_EQ(host.Last().selector, -620);
    EXPECT_EQ(host.Last().engine.pictureRef, reinterpret_cast<FDPictureBlock*>(&pictureStandIn));
    EXPECT_EQ(Field(picture.u.fPictRef), nullptr);

    ValueBlock uni = Block(kKindUnicodeText);
    // The host fields get the distinct values 7 and 8, so the checks can tell that the block
    // reached the host as it was and that the value was zeroed afterwards. The characters sit on
    // the stack, so FreeValueBlock must hand them over and not free them itself.
    uni.u.fUniText = FDStringBlock{1, units, 7, 8};
    FreeValueBlock(&uni);
    ASSERT_EQ(host.Count(), 2u);
    EXPECT_EQ(host.Last().selector, -614);
    EXPECT_EQ(Field(host.Last().engine.fdString.fChars), units);
    EXPECT_EQ(Field(host.Last().engine.fdString.fHost1), 7u);
    EXPECT_EQ(Field(uni.u.fUniText.fChars), nullptr);
    EXPECT_EQ(Field(uni.u.fUniText.fCount), 0);
    EXPECT_EQ(Field(uni.u.fUniText.fHost2), 0u);

    // Null references hold nothing to give back, so the host must not be called and the count
    // stays at 2.
    ValueBlock noPicture = Block(kKindPicture);
    FreeValueBlock(&noPicture);
    ValueBlock noString = Block(kKindUnicodeText);
    FreeValueBlock(&noString);
    EXPECT_EQ(host.Count(), 2u);
}

} // namespace
