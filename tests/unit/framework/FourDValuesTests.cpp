// FourD's variables, value formatting, reals, string comparison and plug-in strings, against a fake
// host that records the selectors and fields sent and answers through handlers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files.h"
#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/ValueBlock.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Writes the length byte, then the text with no terminator. The text must be at most 255
// characters and dst must have room for one byte more: a longer text would be copied whole behind
// a length that has wrapped round.
void SetP(unsigned char* dst, const std::string& s) {
    dst[0] = UInt8(s.size());
    std::memcpy(dst + 1, s.data(), s.size());
}

// Lets a C++ string be passed where a Pascal string is wanted. A temporary such as PStr("n") lives
// until the end of the full expression, long enough for the call it is passed to, but its pointer
// must not be kept. Named objects are used where the callee edits the text in place.
struct PStr {
    explicit PStr(const std::string& s) { SetP(bytes, s); }
    unsigned char bytes[256];
    operator unsigned char*() { return bytes; }
};

// In the variable calls the block's handle field carries the address of a ValueBlock. Handlers
// read the sent value and write their answer through this pointer.
ValueBlock* Sent(ParameterBlock& b) {
    return static_cast<ValueBlock*>(b.handle);
}

class FourDValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
    }
    // The number of live handles must be the same as at the end of SetUp. A test therefore has to
    // dispose of each handle it makes or is given, and a handle leaked inside FourD makes the test
    // fail.
    void TearDown() override { EXPECT_EQ(TBMem_LiveHandles(), fLive); }
    FakeHost fHost{0x1130}; // version 11: these calls stay on the classic entry
    long fLive = 0;
};

TEST_F(FourDValuesTest, GenericVariableCallsPassNameValueAndFlag) {
    // Lambdas without captures convert to plain function pointers, which gives four methods with
    // different parameters one shape. The two setters pass different flags, 1 and 0, so that a
    // fixed flag would be noticed.
    struct Case {
        SInt32 selector;
        short (*call)(const unsigned char*, ValueBlock*);
        bool isSet;
    } cases[] = {
        {-19, [](const unsigned char* n, ValueBlock* v) { return FourD::GetVariable(n, v); }, false},
        {-20, [](const unsigned char* n, ValueBlock* v) { return FourD::SetVariable(n, v, 1); }, true},
        {-125, [](const unsigned char* n, ValueBlock* v) { return FourD::GetVariableIP(n, v); }, false},
        {-126, [](const unsigned char* n, ValueBlock* v) { return FourD::SetVariableIP(n, v, 0); }, true},
    };
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        // The host changes the value and also reports an error. These general calls must hand back
        // both, unlike the typed ones below, which hold back the value on an error.
        Sent(b)->u.fLongint = 77;
        b.error = -3;
        return 0;
    };
    for (const Case& c : cases) {
        ValueBlock value{};
        EXPECT_EQ(c.call(PStr("vName"), &value), -3);
        const FakeHostCall& call = fHost.Last();
        EXPECT_EQ(call.selector, c.selector);
        EXPECT_FALSE(call.v11);
        EXPECT_EQ(P(call.classic.name), "vName");
        EXPECT_EQ(Field(call.classic.handle), &value);
        EXPECT_EQ(Field(value.u.fLongint), 77); // the host's answer stays in the caller's value
    }
    // Calls 1 and 3 are the two setters, counting from 0 in table order.
    EXPECT_EQ(fHost.At(1).classic.setFlag, 1);
    EXPECT_EQ(fHost.At(3).classic.setFlag, 0);
}

TEST_F(FourDValuesTest, GetProcessVarSendsAnEmptyStringScratch) {
    SInt8 kindSent = 0;
    // Starts at -1 so that the 0 expected below can only come from the handler.
    SInt16 maxSent = -1;
    fHost.onClassic = [&](SInt32, ParameterBlock& b) -> SInt32 {
        kindSent = Sent(b)->fKind;
        maxSent = Sent(b)->u.fStringVar.fMaxLength;
        SetP(Sent(b)->u.fStringVar.fString, "answer");
        return 0;
    };
    Str255 text;
    EXPECT_EQ(FourD::GetProcessVar(PStr("s"), text), 0);
    EXPECT_EQ(fHost.Last().selector, 19);
    EXPECT_EQ(kindSent, kKindString);
    EXPECT_EQ(maxSent, 0);
    EXPECT_EQ(P(text), "answer");

    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        SetP(Sent(b)->u.fStringVar.fString, "ignored");
        b.error = -41;
        return 0;
    };
    EXPECT_EQ(FourD::GetProcessVar(PStr("s"), text), -41);
    // The buffer still held "answer" from the first call, so a length of 0 shows that an error
    // clears it.
    EXPECT_EQ(text[0], 0);
}

TEST_F(FourDValuesTest, GetLongVarAcceptsOnlyLongints) {
    // The handler captures this by reference, so the test can change the kind the host answers
    // with and keep the same handler.
    SInt8 answerKind = kKindLongint;
    fHost.onClassic = [&](SInt32, ParameterBlock& b) -> SInt32 {
        EXPECT_EQ(Sent(b)->fKind, 0); // a zeroed scratch value
        Sent(b)->fKind = answerKind;
        Sent(b)->u.fLongint = 1234;
        return 0;
    };
    long value = -1;
    EXPECT_EQ(FourD::GetLongVar(PStr("n"), &value), 0);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(fHost.Last().selector, 19);
    answerKind = kKindReal;
    // Set again so that the check below can show a wrong kind leaves the caller's variable
    // untouched.
    value = -1;
    EXPECT_EQ(FourD::GetLongVar(PStr("n"), &value), paramErr);
    EXPECT_EQ(value, -1);
}

TEST_F(FourDValuesTest, SetLongVarSendsALongintWithTheSetFlag) {
    ValueBlock seen{};
    fHost.onClassic = [&](SInt32, ParameterBlock& b) -> SInt32 {
        // Copies the value while the call is running, because the block behind the pointer may be
        // gone once SetLongVar returns.
        seen = *Sent(b);
        return 0;
    };
    EXPECT_EQ(FourD::SetLongVar(PStr("n"), -99), 0);
    EXPECT_EQ(fHost.Last().selector, 20);
    EXPECT_EQ(fHost.Last().classic.setFlag, 1);
    EXPECT_EQ(seen.fKind, kKindLongint);
    EXPECT_EQ(Field(seen.u.fLongint), -99);
}

TEST_F(FourDValuesTest, GetTextVarGivesTheHostHandleOrACopy) {
    Handle hostText = NewHandle(3);
    std::memcpy(*hostText, "abc", 3);
    SInt8 answerKind = kKindText;
    fHost.onClassic = [&](SInt32, ParameterBlock& b) -> SInt32 {
        Sent(b)->fKind = answerKind;
        Sent(b)->u.fText = TextBlock{3, hostText};
        return 0;
    };
    char** text = nullptr;
    EXPECT_EQ(FourD::GetTextVar(PStr("t"), &text, false), 0);
    EXPECT_EQ(text, hostText);
    // With true the caller gets a handle of its own and has to dispose of it. With false it gets
    // the host's handle and must leave it alone.
    EXPECT_EQ(FourD::GetTextVar(PStr("t"), &text, true), 0);
    // Has to stop the test, not just report: if the two handles were the same, the code below
    // would dispose of one handle twice.
    ASSERT_NE(text, hostText);
    EXPECT_EQ(std::string(*text, 3), "abc");
    DisposeHandle(text);
    answerKind = kKindLongint;
    EXPECT_EQ(FourD::GetTextVar(PStr("t"), &text, false), paramErr);
    DisposeHandle(hostText);
}

TEST_F(FourDValuesTest, SetTextVarSendsTheHandleOrADuplicate) {
    ValueBlock seen{};
    short hostError = 0;
    fHost.onClassic = [&](SInt32, ParameterBlock& b) -> SInt32 {
        seen = *Sent(b);
        b.error = hostError;
        return 0;
    };
    Handle text = NewHandle(5);
    std::memcpy(*text, "hello", 5);
    // With false the caller's own handle goes to the host. The length of 5 is not a parameter, so
    // it has to come from the handle.
    EXPECT_EQ(FourD::SetTextVar(PStr("t"), text, false), 0);
    EXPECT_EQ(fHost.Last().selector, 20);
    EXPECT_EQ(fHost.Last().classic.setFlag, 1);
    EXPECT_EQ(seen.fKind, kKindText);
    EXPECT_EQ(seen.u.fText.fLength, 5);
    EXPECT_EQ(Field(seen.u.fText.fHandle), text);

    // A null text is valid and is sent as an empty one. The copy flag is set here too, but there
    // is nothing to duplicate.
    EXPECT_EQ(FourD::SetTextVar(PStr("t"), nullptr, true), 0);
    EXPECT_EQ(seen.u.fText.fLength, 0);
    EXPECT_EQ(Field(seen.u.fText.fHandle), nullptr);

    long before = TBMem_LiveHandles();
    hostError = -9;
    EXPECT_EQ(FourD::SetTextVar(PStr("t"), text, true), -9);
    // Compares addresses only. The duplicate has already been disposed of, so the pointer must not
    // be followed.
    EXPECT_NE(Field(seen.u.fText.fHandle), text);
    EXPECT_EQ(TBMem_LiveHandles(), before); // the refused duplicate was disposed

    size_t calls = fHost.Count();
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(FourD::SetTextVar(PStr("t"), text, true), memFullErr);
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(fHost.Count(), calls); // no host call after a failed duplicate
    DisposeHandle(text);
}

TEST_F(FourDValuesTest, GetArrayVarPassesTheArrayAddress) {
    ValueBlock array{};
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        Sent(b)->fKind = kKindLongintArray;
        Sent(b)->u.fArray.fCount = 3;
        return 0;
    };
    // The caller's array itself must reach the host, with no scratch value in between, because the
    // host writes its answer straight into it.
    EXPECT_EQ(FourD::GetArrayVar(PStr("arr"), reinterpret_cast<CArray*>(&array)), 0);
    EXPECT_EQ(fHost.Last().selector, 19);
    EXPECT_EQ(Field(fHost.Last().classic.handle), &array);
    EXPECT_EQ(Field(array.u.fArray.fCount), 3);
}

TEST_F(FourDValuesTest, GetLongIPVarStripsTheInterprocessPrefix) {
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        Sent(b)->fKind = kKindLongint;
        Sent(b)->u.fLongint = 5;
        return 0;
    };
    for (const char* name : {"<>count",
                             "\xD7"
                             "count",
                             "count"}) {
        long value = 0;
        PStr n(name);
        // All three spellings must lead to the same call: selector 125 with the bare name.
        EXPECT_EQ(FourD::GetLongIPVar(n, &value), 0);
        EXPECT_EQ(fHost.Last().selector, 125);
        EXPECT_EQ(P(fHost.Last().classic.name), "count");
        EXPECT_EQ(P(n), name); // the caller's name is left alone
        EXPECT_EQ(value, 5);
    }
}

TEST_F(FourDValuesTest, UpdateVariablesIsSelector65) {
    EXPECT_EQ(FourD::UpdateVariables(), 0);
    EXPECT_EQ(fHost.Last().selector, 65);
}

TEST_F(FourDValuesTest, StripIPVarNameCases) {
    // The name is edited in place, and the result tells whether a prefix was removed. A prefix is
    // removed only if a character follows it, so a lone "<>" stays and the name never becomes
    // empty. Half a prefix, as in "<a", is part of the name.
    struct Case {
        const char* name;
        bool stripped;
        const char* result;
    } cases[] = {{"\xD7", false, "\xD7"}, {"\xD7x", true, "x"}, {"<>", false, "<>"},      {"<>a", true, "a"},
                 {"<a", false, "<a"},     {"", false, ""},      {"plain", false, "plain"}};
    for (const Case& c : cases) {
        PStr n(c.name);
        EXPECT_EQ(FourD::StripIPVarName(n), c.stripped) << c.name;
        EXPECT_EQ(P(n), c.result) << c.name;
    }
}

TEST_F(FourDValuesTest, FormattersFillTheirFieldsAndReadTheString) {
    // The host answers in the same field that carried the format. The checks below can still find
    // "##0" there, because the recorded call keeps the fields as they were sent.
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        SetP(b.string, "formatted");
        return 0;
    };
    Str255 out;
    PStr format("##0");
    DateBlock date{3, 4, 2010};
    REAL_U real = DoubleToREAL(2.5);
    // Marks the last of the ten bytes. REAL2String must pass the bytes on as they are: going
    // through a double on the way could lose the mark.
    real.bytes[9] = 0x5A;

    EXPECT_EQ(FourD::Long2String(-7, format, out), 0);
    // param1 names the kind of value, and the value goes into the field that suits it: longValue
    // for longints and times, shortValue for Booleans, and real and date for their own kinds.
    EXPECT_EQ(fHost.Last().classic.param1, kKindLongint);
    EXPECT_EQ(fHost.Last().classic.longValue, -7);
    EXPECT_EQ(P(fHost.Last().classic.string), "##0");
    EXPECT_EQ(P(out), "formatted");

    EXPECT_EQ(FourD::Boolean2String(1, format, out), 0);
    EXPECT_EQ(fHost.Last().classic.param1, kKindBoolean);
    EXPECT_EQ(fHost.Last().classic.shortValue, 1);

    EXPECT_EQ(FourD::REAL2String(real, format, out), 0);
    EXPECT_EQ(fHost.Last().classic.param1, kKindReal);
    EXPECT_EQ(std::memcmp(fHost.Last().classic.real.bytes, real.bytes, 10), 0);

    EXPECT_EQ(FourD::Double2String(0.25, format, out), 0);
    EXPECT_EQ(REALToDouble(fHost.Last().classic.real), 0.25);

    EXPECT_EQ(FourD::Date2String(&date, 5, out), 0);
    EXPECT_EQ(fHost.Last().classic.param1, kKindDate);
    // Dates and times take a numbered format, sent in param2, where the other formatters send a
    // format string.
    EXPECT_EQ(fHost.Last().classic.param2, 5);
    EXPECT_EQ(fHost.Last().classic.date.fYear, 2010);

    char cout[100];
    EXPECT_EQ(FourD::Date2CString(&date, 2, cout), 0);
    EXPECT_STREQ(cout, "formatted");

    EXPECT_EQ(FourD::Time2String(3661, 3, out), 0);
    EXPECT_EQ(fHost.Last().classic.param1, kKindTime);
    EXPECT_EQ(fHost.Last().classic.longValue, 3661);
    EXPECT_EQ(fHost.Last().classic.param2, 3);

    EXPECT_EQ(FourD::String2String(PStr("raw"), format, out), 0);
    // For a string the kind is 0. The text travels in the name field because the string field is
    // already taken by the format.
    EXPECT_EQ(fHost.Last().classic.param1, 0);
    EXPECT_EQ(P(fHost.Last().classic.name), "raw");
    EXPECT_EQ(P(fHost.Last().classic.string), "##0");

    for (size_t i = 0; i < fHost.Count(); i++)
        EXPECT_EQ(fHost.At(i).selector, 47);
}

TEST_F(FourDValuesTest, FormatterErrorsGiveAnEmptyString) {
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        SetP(b.string, "partial");
        b.error = -20;
        return 0;
    };
    Str255 out;
    SetP(out, "old");
    // A null format is accepted. The host's partial text must not reach the caller once there is
    // an error.
    EXPECT_EQ(FourD::Long2String(1, nullptr, out), -20);
    EXPECT_EQ(out[0], 0);
    char cout[8] = "old";
    DateBlock date{};
    EXPECT_EQ(FourD::Date2CString(&date, 1, cout), -20);
    EXPECT_STREQ(cout, "");
}

TEST_F(FourDValuesTest, LongFormatsAndResultsAreCutTo81) {
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        b.string[0] = 200; // a host that claims more than its field holds
        return 0;
    };
    Str255 out;
    // Both directions are limited: the format of 120 characters goes out with length 81, and the
    // length of 200 that the host claims comes back as 81.
    EXPECT_EQ(FourD::Long2String(1, PStr(std::string(120, 'f')), out), 0);
    EXPECT_EQ(fHost.Last().classic.string[0], 81);
    EXPECT_EQ(out[0], 81);
}

TEST_F(FourDValuesTest, Reals64AndSwaps) {
    fHost.onClassic = [](SInt32 selector, ParameterBlock& b) -> SInt32 {
        if (selector == 153) b.shortValue = 8;
        // Flipping the bits of byte 0 gives a visible change that undoes itself: 0x0F becomes 0xF0
        // after the first swap and 0x0F again after the second.
        if (selector == 154 || selector == 155) b.real.bytes[0] ^= 0xFF;
        return 0;
    };
    EXPECT_TRUE(FourD::Reals64());
    EXPECT_EQ(fHost.Last().selector, 153);
    EXPECT_EQ(fHost.Last().classic.longValue, SInt32(FOUR_CHAR_CODE("real")));
    REAL_U real{};
    real.bytes[0] = 0x0F;
    real.bytes[9] = 0x33;
    EXPECT_EQ(FourD::SwapReal80To64(&real), 0);
    EXPECT_EQ(fHost.Last().selector, 155);
    // The last byte must be sent as well, so the swap passes on all ten bytes and not just the
    // first eight.
    EXPECT_EQ(fHost.Last().classic.real.bytes[9], 0x33);
    EXPECT_EQ(real.bytes[0], 0xF0);
    EXPECT_EQ(FourD::SwapReal64To80(&real), 0);
    EXPECT_EQ(fHost.Last().selector, 154);
    EXPECT_EQ(real.bytes[0], 0x0F);

    // A size of 8 does not count when the host also reports an error, and a size of 10 is not a
    // 64-bit real. Both must give false.
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        b.shortValue = 8;
        b.error = -1;
        return 0;
    };
    EXPECT_FALSE(FourD::Reals64());
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        b.shortValue = 10;
        return 0;
    };
    EXPECT_FALSE(FourD::Reals64());
}

TEST_F(FourDValuesTest, StringsEqualAsksTheHost) {
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        // The two texts travel in the string and name fields, and the answer comes back in flag.
        // How strings compare is up to the host; this fake one wants an exact match.
        b.flag = P(b.string) == P(b.name);
        return 0;
    };
    EXPECT_TRUE(FourD::StringsEqual(PStr("same"), PStr("same")));
    EXPECT_EQ(fHost.Last().selector, 214);
    EXPECT_EQ(P(fHost.Last().classic.string), "same");
    EXPECT_FALSE(FourD::StringsEqual(PStr("one"), PStr("two")));
}

// The plug-in's own string lists, in a resource file of its own.
class PluginStringsTest : public FourDValuesTest {
protected:
    void SetUp() override {
        FourDValuesTest::SetUp();
        char folder[] = "/tmp/kv_fourdvalues_XXXXXX";
        // mkdtemp writes the final name over the X characters, so the folder has to be a writable
        // array and not a pointer to a literal.
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        fPluginFile = MakeResFile("plugin.rsrc", 11570, {"first", "second %d-%s", ":11570,1"});
        // Uses the same list number as the plug-in's file and is made the current file below. A
        // read that did not switch to the plug-in's file would find "wrong list".
        fOtherFile = MakeResFile("other.rsrc", 11570, {"wrong list"});
        fSavedPackage = FourD::fPackageResFile;
        FourD::fPackageResFile = fPluginFile;
        UseResFile(fOtherFile);
        // Takes the count again, because the open resource files now hold handles that the base
        // class did not see.
        fLive = TBMem_LiveHandles();
    }
    void TearDown() override {
        EXPECT_EQ(CurResFile(), fOtherFile); // the current file is restored after every read
        // This member is static and outlives the test, so it must not keep the number of a file
        // about to be closed.
        FourD::fPackageResFile = fSavedPackage;
        // Has to come before the files are closed, as closing them changes the count.
        EXPECT_EQ(TBMem_LiveHandles(), fLive);
        CloseResFile(fOtherFile);
        CloseResFile(fPluginFile);
        fLive = TBMem_LiveHandles(); // closing the files released their resources
        std::system(("rm -rf " + fFolder).c_str());
        FourDValuesTest::TearDown();
    }
    // Builds a string list resource: a two-byte count, high byte first, then the items as Pascal
    // strings. {"wrong list"} gives 00 01, then 0A and ten characters. An item must fit a length
    // byte, so 255 characters at most.
    short MakeResFile(const std::string& name, short id, std::initializer_list<std::string> items) {
        FSSpec spec;
        TBFiles_PathToFSSpec((fFolder + "/" + name).c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVLT"), FOUR_CHAR_CODE("rsrc"), 0);
        short ref = FSpOpenResFile(&spec, 3);
        EXPECT_GT(ref, 0);
        std::string data;
        data += char(items.size() >> 8);
        data += char(items.size());
        for (const std::string& item : items)
            data += char(item.size()) + item;
        Handle h = NewHandle(Size(data.size()));
        std::memcpy(*h, data.data(), data.size());
        unsigned char noName[1] = {0};
        // AddResource adds to the current resource file, which is the one just opened. The handle
        // then belongs to that file, so it is not disposed of here.
        AddResource(h, FOUR_CHAR_CODE("STR#"), id, noName);
        EXPECT_EQ(ResError(), noErr);
        UpdateResFile(ref);
        return ref;
    }
    std::string fFolder;
    short fPluginFile = 0;
    short fOtherFile = 0;
    SInt16 fSavedPackage = 0;
};

TEST_F(PluginStringsTest, ReadsThePluginsOwnList) {
    Str255 text;
    FourD::GetPluginIndString(text, 11570, 1);
    EXPECT_EQ(P(text), "first");
    // The list has three items, so 9 is past its end. This and the missing list 999 below both
    // give an empty string, not the text left over from the read before.
    FourD::GetPluginIndString(text, 11570, 9);
    EXPECT_EQ(text[0], 0);
    FourD::GetPluginIndString(text, 999, 1);
    EXPECT_EQ(text[0], 0);
    char c[64];
    FourD::GetPluginIndCString(c, 11570, 1);
    EXPECT_STREQ(c, "first");
    EXPECT_EQ(fHost.Count(), 0u);
}

TEST_F(PluginStringsTest, SprIndStringFormatsAndCutsAt255) {
    Str255 text;
    // The second item is itself the format, "second %d-%s", so the arguments must match its order
    // and types: a number, then a C string.
    FourD::GetPluginSprIndString(text, 11570, 2, 42, "x");
    EXPECT_EQ(P(text), "second 42-x");
    // "second 1-" and 400 letters make 409 characters, which are cut to the 255 a Pascal string
    // can hold.
    std::string huge(400, 'h');
    FourD::GetPluginSprIndString(text, 11570, 2, 1, huge.c_str());
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(P(text).substr(0, 9), "second 1-");
}

TEST_F(PluginStringsTest, ResourceReferencesByNumber) {
    // A reference has the form :list,item and is replaced in place, so the buffer must have room
    // for the longer result. The text found is not formatted: its %d and %s stay.
    PStr text(":11570,2");
    FourD::EvalPluginStringWithResRefs(text);
    EXPECT_EQ(P(text), "second %d-%s");
}

TEST_F(PluginStringsTest, MalformedReferencesAreLeftUnchanged) {
    // In turn these lack the comma, the list, the leading colon and the item, and the last two are
    // not references at all. None may be changed or lead to a host call.
    for (const char* s : {":12", ":,3", "12,3", ":11570,", "", "plain text"}) {
        PStr text(s);
        FourD::EvalPluginStringWithResRefs(text);
        EXPECT_EQ(P(text), s);
    }
    EXPECT_EQ(fHost.Count(), 0u);
}

TEST_F(PluginStringsTest, ReferencesThroughLongintVariables) {
    // This host knows two variables: listVar holds 11570 and idx holds 1. Other names get an
    // error.
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        std::string name = P(b.name);
        if (name == "listVar") {
            Sent(b)->fKind = kKindLongint;
            Sent(b)->u.fLongint = 11570;
        } else if (name == "idx") {
            Sent(b)->fKind = kKindLongint;
            Sent(b)->u.fLongint = 1;
        } else {
            b.error = -51;
        }
        return 0;
    };
    PStr text("::11570,idx"); // list part ":11570" is not all digits: a variable that does not exist
    FourD::EvalPluginStringWithResRefs(text);
    EXPECT_EQ(text[0], 0); // list 0 has no items

    // Both parts are variables and the list is looked up first. "<>listVar" is an interprocess
    // name, so it goes out without its prefix on selector 125, while "idx" uses selector 19. The
    // answers 11570 and 1 lead to "first".
    PStr ip(":<>listVar,idx");
    FourD::EvalPluginStringWithResRefs(ip);
    EXPECT_EQ(P(ip), "first");
    EXPECT_EQ(fHost.At(fHost.Count() - 2).selector, 125);
    EXPECT_EQ(P(fHost.At(fHost.Count() - 2).classic.name), "listVar");
    EXPECT_EQ(fHost.Last().selector, 19);

    // A leading digit is not enough to make a number. "3x" is looked up as a variable, and the
    // host does not know it.
    PStr badIndex(":11570,3x");
    FourD::EvalPluginStringWithResRefs(badIndex);
    EXPECT_EQ(P(fHost.Last().classic.name), "3x");
    EXPECT_EQ(badIndex[0], 0); // index 0: empty
}

} // namespace
