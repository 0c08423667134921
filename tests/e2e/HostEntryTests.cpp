// The host simulator's entry functions, called directly with hand-made blocks (no plug-in): each
// selector's answer, the wrong-entry and unknown selectors, the call log and the string counts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "HostSim.h"
#include "MacMemory.h"
#include "ToolboxControl.h"

namespace {

// Packs a four-character literal into the 32-bit form used in the parameter fields. The array type
// of 5 is four characters plus the terminator, so a literal of another length does not compile.
constexpr SInt32 kTag(const char (&s)[5]) {
    return SInt32(FOUR_CHAR_CODE(s));
}
// Put into the four parameters before each test, so that a field the host did not write can be
// told from one answered with 0.
constexpr SInt32 kUntouched = 0x5A5A5A5A;

std::string PString(const UInt8* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length must fit the one-byte count, 255 at most, and the field at p must have room for it
// plus one byte. No terminator is written.
void SetPString(UInt8* p, const std::string& s) {
    p[0] = UInt8(s.size());
    std::memcpy(p + 1, s.data(), s.size());
}

// Reads up to the zero unit, for names stored as zero-terminated UTF-16.
std::u16string Units(const UniChar* u) {
    std::u16string s;
    while (*u)
        s += char16_t(*u++);
    return s;
}

// Here fCount alone sets the length; no terminator is looked for.
std::u16string Units(const FDStringBlock& b) {
    return std::u16string(reinterpret_cast<const char16_t*>(b.fChars), size_t(b.fCount));
}

// A folder as the host names it: an HFS path ending with ':' (on Windows its Windows path, long form,
// ending with '\\').
#if defined(_WIN32)
const char kFolderEnd = '\\';
// Builds the expected answer independently of the simulator: absolute, normalised, with
// backslashes and exactly one added at the end if it is missing.
std::string HFSFolder(const std::string& path) {
    std::error_code ignored;
    std::string s = std::filesystem::absolute(path, ignored).lexically_normal().string();
    for (char& c : s)
        if (c == '/') c = '\\';
    if (s.empty() || s.back() != '\\') s += '\\';
    return s;
}
#else
const char kFolderEnd = ':';
// The conversion may or may not leave a final colon, so one is added only when missing; the folder
// answers always end with it.
std::string HFSFolder(const std::string& posix) {
    char hfs[1025];
    EXPECT_EQ(noErr, TBFiles_PosixToHFSPath(posix.c_str(), hfs, sizeof hfs));
    std::string s = hfs;
    if (s.empty() || s.back() != ':') s += ':';
    return s;
}
#endif

// Calls the two entry functions directly, without a plug-in. They find the simulator by
// themselves, through the live host member, so merely having it in the fixture is enough.
class HostEntryTest : public ::testing::Test {
protected:
    // The parameters get the sentinel while everything else is zero. Tests lean on those zeros,
    // for example on an empty fdString or an empty name.
    void SetUp() override {
        std::memset(&pb, 0, sizeof pb);
        std::memset(&eb, 0, sizeof eb);
        pb.param1 = pb.param2 = pb.param3 = pb.param4 = kUntouched;
        eb.classic.param1 = eb.classic.param2 = eb.classic.param3 = eb.classic.param4 = kUntouched;
        // A real folder with a "Prefs" subfolder is created on disk for the tests that configure
        // host folders; TearDown removes the whole tree.
        folder = std::filesystem::temp_directory_path() /
                 ("kvh-entry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(folder / "Prefs");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Both helpers reuse the same block from call to call, so what one call answers is still there
    // as input to the next. Some tests use this on purpose, others must set the fields again.
    SInt32 Classic(SInt32 selector) { return kvh_HostEntry(selector, &pb); }
    SInt32 V11(SInt32 selector) { return kvh_HostEntry11(selector, &eb); }

    kvh::HostSim host;
    // Aligned as the host's own blocks are, so the 32-bit fields can be compared in place.
    alignas(8) ParameterBlock pb;
    alignas(8) FDEngineBlock eb;
    std::filesystem::path folder;
};

// Classic selector 23 has the negative form -23 on the version 11 entry. Not all selectors follow
// this pattern: -411 and -427 are accepted unchanged by both.
TEST_F(HostEntryTest, ResourceIDBaseComesOnBothEntries) {
    host.State().resIDBase = 15123;
    EXPECT_EQ(0, Classic(23));
    EXPECT_EQ(15123, pb.param1);
    EXPECT_EQ(0, V11(-23));
    EXPECT_EQ(15123, eb.classic.param1);
    EXPECT_EQ(0, eb.classic.error);
}

struct WrongEntry {
    bool v11;
    SInt32 selector;
};

class HostWrongEntryTest : public HostEntryTest, public ::testing::WithParamInterface<WrongEntry> {};

// An unknown selector answers -1 both as the return value and in the error field, and touches
// neither param1 nor the string block. It is still logged, with known false, and counted.
TEST_P(HostWrongEntryTest, SelectorOfTheOtherEntryIsUnknownAndFillsNothing) {
    WrongEntry w = GetParam();
    SInt32 answer = w.v11 ? V11(w.selector) : Classic(w.selector);
    EXPECT_EQ(-1, answer);
    EXPECT_EQ(-1, w.v11 ? eb.classic.error : pb.error);
    EXPECT_EQ(kUntouched, w.v11 ? eb.classic.param1 : pb.param1);
    EXPECT_EQ(0, eb.fdString.fCount);
    ASSERT_EQ(1u, host.Calls().size());
    EXPECT_FALSE(host.Calls()[0].known);
    EXPECT_EQ(w.selector, host.Calls()[0].selector);
    EXPECT_EQ(1, host.Counters().unknownCalls);
}

// -23, -56 and -91 are right on the version 11 entry and wrong on the classic one; 23 and 56 are
// the reverse. -612 creates a host string, which only works through the engine block.
INSTANTIATE_TEST_SUITE_P(Selectors, HostWrongEntryTest,
                         ::testing::Values(WrongEntry{false, -23}, WrongEntry{false, -56},
                                           WrongEntry{false, -91}, WrongEntry{false, -612},
                                           WrongEntry{false, 999}, WrongEntry{true, 23}, WrongEntry{true, 56},
                                           WrongEntry{true, 47}, WrongEntry{true, 19}, WrongEntry{true, 0}));

// The name is configured in Mac Roman. The classic block returns it as it is; the version 11 block
// returns it twice, as Mac Roman in the classic part and as UTF-16 in uniName, where byte 0x8E
// becomes U+00E9.
TEST_F(HostEntryTest, ProgramInformationCarriesVersionAndStructureFileName) {
    host.State().programInfo = kvh::kProgramServer | kvh::kProgramCompiled;
    host.State().version = 0x00001130;
    host.State().structureFileName = "Base \x8E.4DB"; // Mac Roman e acute
    EXPECT_EQ(0, Classic(56));
    EXPECT_EQ(kvh::kProgramServer | kvh::kProgramCompiled, pb.param1);
    EXPECT_EQ(0x1130, pb.param2);
    EXPECT_EQ("Base \x8E.4DB", PString(pb.name));

    EXPECT_EQ(0, V11(-56));
    EXPECT_EQ(0x1130, eb.classic.param2);
    EXPECT_EQ(u"Base \u00E9.4DB", Units(eb.uniName));
    EXPECT_EQ("Base \x8E.4DB", PString(eb.classic.name));
}

// A param1 of 1 sets the bit and 0 clears it. Comparing the whole of programInfo shows that no
// other bit changes.
TEST_F(HostEntryTest, SetMessagesSwitchesBit28) {
    pb.param1 = 1;
    Classic(57);
    EXPECT_EQ(kvh::kProgramMessages, host.State().programInfo);
    pb.param1 = 0;
    Classic(57);
    EXPECT_EQ(0, host.State().programInfo);
}

TEST_F(HostEntryTest, StructureFolderIsAnHFSFolderPathOnBothEntries) {
    host.State().structureFolder = folder.string();
    std::string expected = HFSFolder(folder.string());
    ASSERT_EQ(kFolderEnd, expected.back());

    // The same selector answers differently on each entry: the classic one fills the Pascal string
    // in the block, the version 11 one hands out a host string that the caller has to release with
    // -614.
    EXPECT_EQ(0, Classic(-411));
    EXPECT_EQ(expected, PString(pb.name));

    EXPECT_EQ(0, V11(-411));
    // Widening char by char gives correct UTF-16 for ASCII alone, so the comparison assumes a
    // temporary folder with an ASCII path.
    std::u16string units(expected.begin(), expected.end());
    EXPECT_EQ(units, Units(eb.fdString));
    EXPECT_EQ(1, host.LiveStrings());
    EXPECT_EQ(0, V11(-614));
    EXPECT_EQ(0, host.LiveStrings());
    EXPECT_EQ(1, host.Counters().stringsReleased);
}

// With no structure folder configured both entries answer -43. The version 11 entry must not
// create a string on this path, since a caller that sees an error would not release one.
TEST_F(HostEntryTest, MissingStructureFolderAnswersFileNotFound) {
    EXPECT_EQ(-43, Classic(-411));
    EXPECT_EQ(0, pb.name[0]);
    EXPECT_EQ(-43, V11(-411));
    EXPECT_EQ(0, host.LiveStrings());
}

TEST_F(HostEntryTest, PreferencesPathIsCopiedWithItsWholeLength) {
    host.State().PreferencesFolder() = (folder / "Prefs").string();
    std::string expected = HFSFolder((folder / "Prefs").string());
    char buffer[1025];
    std::memset(buffer, '#', sizeof buffer);
    // The tag goes in param2, the buffer's address in param3 and its capacity in param4. On return
    // param4 holds the length of the whole path, so the same field is both input and answer.
    pb.param2 = kTag("PATH");
    pb.param3 = SInt32(reinterpret_cast<intptr_t>(buffer));
    pb.param4 = 1025;
    EXPECT_EQ(0, Classic(115));
    ASSERT_EQ(SInt32(expected.size()), pb.param4);
    EXPECT_EQ(expected, std::string(buffer, expected.size()));

    // A buffer too small gets only its capacity, and the whole length is still answered.
    std::memset(buffer, '#', sizeof buffer);
    // Setting the capacity again is necessary because the previous call replaced it with the
    // length. With 5, just the first five characters are copied and buffer[5] keeps its '#': no
    // terminator is added. A caller detects truncation by comparing the answer with its capacity.
    pb.param4 = 5;
    EXPECT_EQ(0, Classic(115));
    EXPECT_EQ(SInt32(expected.size()), pb.param4);
    EXPECT_EQ(expected.substr(0, 5), std::string(buffer, 5));
    EXPECT_EQ('#', buffer[5]);
}

// A wrong tag makes the call fail with -1 and leaves the capacity in param4 as it was.
TEST_F(HostEntryTest, PreferencesPathNeedsItsTag) {
    host.State().PreferencesFolder() = folder.string();
    char buffer[64];
    pb.param2 = kTag("PATX");
    pb.param3 = SInt32(reinterpret_cast<intptr_t>(buffer));
    pb.param4 = 64;
    EXPECT_EQ(-1, Classic(115));
    EXPECT_EQ(64, pb.param4);
}

TEST_F(HostEntryTest, FolderByKindOnBothEntries) {
    host.State().PreferencesFolder() = (folder / "Prefs").string();
    host.State().folders[3] = folder.string();

    // param1 picks the folder: 0 is the preferences folder and 3 the entry set in folders[3].
    // Unlike selector 115, this one expects its tag in param3.
    pb.param1 = 0;
    pb.param3 = kTag("G4DF");
    EXPECT_EQ(0, Classic(-427));
    EXPECT_EQ(HFSFolder((folder / "Prefs").string()), PString(pb.name));

    eb.classic.param1 = 3;
    eb.classic.param3 = kTag("G4DF");
    EXPECT_EQ(0, V11(-427));
    std::string expected = HFSFolder(folder.string());
    EXPECT_EQ(std::u16string(expected.begin(), expected.end()), Units(eb.fdString));
    // Released here so that the final check of zero live strings speaks for the failing call
    // alone.
    V11(-614);

    eb.classic.param1 = 7; // a kind the host has no folder for
    EXPECT_EQ(-43, V11(-427));
    EXPECT_EQ(0, host.LiveStrings());
}

TEST_F(HostEntryTest, CurrentProcessOnBothEntries) {
    host.State().currentProcess = 6;
    Classic(91);
    EXPECT_EQ(6, pb.param1);
    V11(-91);
    EXPECT_EQ(6, eb.classic.param1);
}

// The room comes from the host's state and is not measured. A configured error comes back both as
// the return value and in pb.error, so a test can simulate a full stack.
TEST_F(HostEntryTest, FreeStackAnswersTheConfiguredRoomAndError) {
    host.State().freeStack = 40000;
    pb.param1 = 1000;
    EXPECT_EQ(0, Classic(255));
    EXPECT_EQ(40000, pb.param2);
    host.State().freeStackError = -1;
    EXPECT_EQ(-1, Classic(255));
    EXPECT_EQ(-1, pb.error);
}

// The request is just noted in the state; nothing ends, and the test goes on.
TEST_F(HostEntryTest, QuitIsRecorded) {
    EXPECT_FALSE(host.State().quitRequested);
    EXPECT_EQ(0, Classic(136));
    EXPECT_TRUE(host.State().quitRequested);
}

// Variables.

TEST_F(HostEntryTest, GetVariableHandsOutTheHostsValue) {
    host.SetProcessVariable("vLong", kvh::Value::Longint(-5));
    host.SetProcessVariable("vText", kvh::Value::Text("hello"));
    ValueBlock v{};
    SetPString(pb.name, "vLong");
    // The handle field carries the address of the caller's ValueBlock, and the host fills that
    // block in. The selector is accepted as -19 and as 19.
    pb.handle = &v;
    EXPECT_EQ(0, Classic(-19));
    EXPECT_EQ(kKindLongint, v.fKind);
    EXPECT_EQ(-5, SInt32(v.u.fLongint));

    std::memset(&v, 0, sizeof v);
    SetPString(pb.name, "vText");
    EXPECT_EQ(0, Classic(19));
    ASSERT_EQ(kKindText, v.fKind);
    ASSERT_EQ(5, v.u.fText.fLength);
    EXPECT_EQ("hello", std::string(*v.u.fText.fHandle, 5));

    // Asked as a string (the scratch value of kind 24), a text comes as its string.
    std::memset(&v, 0, sizeof v);
    // The kind already in the block acts as a request. A zeroed block gets the text as a text;
    // with the string kind set beforehand, the same variable is converted. This is why the block
    // is cleared between reads.
    v.fKind = kKindString;
    EXPECT_EQ(0, Classic(19));
    EXPECT_EQ(kKindString, v.fKind);
    EXPECT_EQ("hello", PString(v.u.fStringVar.fString));
}

TEST_F(HostEntryTest, UndefinedVariableReadsAsUndefined) {
    ValueBlock v;
    // Filled with a non-zero pattern so that both the kind and the value must really be written.
    // An undefined variable is not an error: the call answers 0 and the kind tells.
    std::memset(&v, 0x33, sizeof v);
    SetPString(pb.name, "nothing");
    pb.handle = &v;
    EXPECT_EQ(0, Classic(-19));
    EXPECT_EQ(kKindUndefined, v.fKind);
    EXPECT_EQ(0, SInt32(v.u.fLongint));
}

TEST_F(HostEntryTest, SetVariableAdoptsTheTextHandleAndReleasesTheOldOne) {
    host.SetProcessVariable("t", kvh::Value::Text("old"));
    // Taken while the old text is live. NewHandle adds one and the set releases the old handle, so
    // the count ends where it began. The host now owns the new handle, and the caller must not
    // dispose it.
    long before = TBMem_LiveHandles();
    ValueBlock v{};
    v.fKind = kKindText;
    v.u.fText.fLength = 3;
    v.u.fText.fHandle = NewHandle(3);
    std::memcpy(*v.u.fText.fHandle, "new", 3);
    SetPString(pb.name, "t");
    pb.handle = &v;
    pb.setFlag = 1;
    EXPECT_EQ(0, Classic(20));
    EXPECT_EQ(before, TBMem_LiveHandles()); // the old text went, the new one is the host's now
    EXPECT_EQ(kvh::Value::Text("new"), *host.ProcessVariable("t"));
    EXPECT_EQ(1, host.Calls().back().setFlag);
}

// The same name holds 1 in process 1 and 2 in process 2; reading follows State().currentProcess.
// Process 3 never set it, so the read must overwrite the longint left in the block with the
// undefined kind.
TEST_F(HostEntryTest, ProcessVariablesBelongToTheirProcess) {
    host.SetProcessVariable("x", kvh::Value::Longint(1), 1);
    host.SetProcessVariable("x", kvh::Value::Longint(2), 2);
    ValueBlock v{};
    SetPString(pb.name, "x");
    pb.handle = &v;
    host.State().currentProcess = 2;
    Classic(-19);
    EXPECT_EQ(2, SInt32(v.u.fLongint));
    host.State().currentProcess = 3;
    Classic(-19);
    EXPECT_EQ(kKindUndefined, v.fKind);
}

// The prefix is stripped, whether written "<>" or as the Mac Roman byte 0xD7, and the bare name is
// the key. A value set as "<>shared" is therefore found under all three spellings. These variables
// live apart from the process ones, as the last check shows.
TEST_F(HostEntryTest, InterprocessVariablesIgnoreTheirPrefix) {
    ValueBlock v{};
    v.fKind = kKindLongint;
    v.u.fLongint = 77;
    SetPString(pb.name, "<>shared");
    pb.handle = &v;
    EXPECT_EQ(0, Classic(-126));
    EXPECT_EQ(kvh::Value::Longint(77), *host.InterprocessVariable("shared"));

    ValueBlock out{};
    pb.handle = &out;
    SetPString(pb.name, "\xD7shared");
    EXPECT_EQ(0, Classic(-125));
    EXPECT_EQ(77, SInt32(out.u.fLongint));
    std::memset(&out, 0, sizeof out);
    SetPString(pb.name, "shared");
    EXPECT_EQ(0, Classic(125));
    EXPECT_EQ(77, SInt32(out.u.fLongint));
    EXPECT_FALSE(host.ProcessVariable("shared").has_value());
}

TEST_F(HostEntryTest, UpdateVariablesIsCounted) {
    Classic(65);
    Classic(65);
    EXPECT_EQ(2, host.Counters().variableUpdates);
}

// Formatting.

struct FormatCase {
    // Names the case in the failure output. Fields that do not concern a case's kind are left at
    // zero.
    const char* what;
    SInt32 kind;
    SInt32 longValue;
    SInt16 shortValue;
    double real;
    DateBlock date;
    SInt32 formatNumber;
    const char* format; // format string, or for kind 0 the text to format
    const char* expected;
};

class HostFormatTest : public HostEntryTest, public ::testing::WithParamInterface<FormatCase> {};

// All value fields are filled whatever the kind, and param1 decides which one the host reads.
TEST_P(HostFormatTest, FormatsValue) {
    const FormatCase& c = GetParam();
    pb.param1 = c.kind;
    pb.param2 = c.formatNumber;
    pb.longValue = c.longValue;
    pb.shortValue = c.shortValue;
    // The real is stored as raw bytes in the block, so it is copied in rather than assigned.
    std::memcpy(pb.real.bytes, &c.real, sizeof c.real);
    pb.date = c.date;
    // pb.string carries the format in and the formatted text out, so the format is lost after the
    // call. For kind 0 the text to format goes into pb.name instead.
    if (c.kind == 0)
        SetPString(pb.name, c.format);
    else
        SetPString(pb.string, c.format);
    EXPECT_EQ(0, Classic(47));
    EXPECT_EQ(c.expected, PString(pb.string)) << c.what;
}

// Times are seconds: 3723 = 3600 + 2 * 60 + 3 gives 01:02:03, and 13 * 3600 + 5 * 60 gives 1:05
// PM. formatNumber selects the form of a date or time. "Yes;No" supplies the words for true and
// false in that order, while "###" leaves a longint's digits unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, HostFormatTest,
    ::testing::Values(FormatCase{"longint", 9, 42, 0, 0, {}, 0, "", "42"},
                      FormatCase{"negative", 9, -1234567, 0, 0, {}, 0, "###", "-1234567"},
                      FormatCase{"true", 6, 0, 1, 0, {}, 0, "", "True"},
                      FormatCase{"false", 6, 0, 0, 0, {}, 0, "", "False"},
                      FormatCase{"named boolean", 6, 0, 1, 0, {}, 0, "Yes;No", "Yes"},
                      FormatCase{"real", 1, 0, 0, 0.5, {}, 0, "", "0.5"},
                      FormatCase{"big real", 1, 0, 0, 1e20, {}, 0, "", "1e+20"},
                      FormatCase{"short date", 4, 0, 0, 0, {18, 12, 2026}, 1, "", "12/18/26"},
                      FormatCase{"long year", 4, 0, 0, 0, {18, 12, 2026}, 4, "", "12/18/2026"},
                      FormatCase{"long date", 4, 0, 0, 0, {18, 12, 2026}, 3, "", "Friday, December 18, 2026"},
                      FormatCase{"abbreviated", 4, 0, 0, 0, {1, 1, 2000}, 2, "", "Sat, Jan 1, 2000"},
                      FormatCase{"empty date", 4, 0, 0, 0, {0, 0, 0}, 4, "", "00/00/0000"},
                      FormatCase{"time", 11, 3723, 0, 0, {}, 1, "", "01:02:03"},
                      FormatCase{"hours minutes", 11, 3723, 0, 0, {}, 2, "", "01:02"},
                      FormatCase{"am pm", 11, 13 * 3600 + 5 * 60, 0, 0, {}, 5, "", "1:05 PM"},
                      FormatCase{"spelled", 11, 3661, 0, 0, {}, 3, "", "1 hour 1 minute 1 second"},
                      FormatCase{"string", 0, 0, 0, 0, {}, 0, "as it is", "as it is"}));

TEST_F(HostEntryTest, FormatOfAnUnknownKindFails) {
    pb.param1 = 99;
    EXPECT_EQ(-1, Classic(47));
}

// Selector 153 answers the size of a real, 8. As that is the size of a double, running 155 and
// then 154 must return the value unchanged.
TEST_F(HostEntryTest, RealsAreEightBytes) {
    pb.longValue = kTag("real");
    EXPECT_EQ(0, Classic(153));
    EXPECT_EQ(8, pb.shortValue);
    double d = 2.75;
    std::memcpy(pb.real.bytes, &d, sizeof d);
    EXPECT_EQ(0, Classic(155));
    EXPECT_EQ(0, Classic(154));
    std::memcpy(&d, pb.real.bytes, sizeof d);
    EXPECT_EQ(2.75, d);
}

struct CompareCase {
    const char* a;
    const char* b;
    UInt8 equal;
};

class HostCompareTest : public HostEntryTest, public ::testing::WithParamInterface<CompareCase> {};

// The flag starts at 7, which is neither answer, so the host has to write it for equal and unequal
// strings alike.
TEST_P(HostCompareTest, ComparesIgnoringCaseAndAccents) {
    SetPString(pb.string, GetParam().a);
    SetPString(pb.name, GetParam().b);
    pb.flag = 7;
    EXPECT_EQ(0, Classic(214));
    EXPECT_EQ(GetParam().equal, pb.flag);
}

// In Mac Roman 0x83 is a capital E acute and 0x8E a small e acute, so the second case differs from
// "ete" in both case and accents. "ab" against "abc" makes sure a common beginning does not pass
// as equal.
INSTANTIATE_TEST_SUITE_P(Strings, HostCompareTest,
                         ::testing::Values(CompareCase{"abc", "ABC", 1}, CompareCase{"\x83t\x8E", "ete", 1},
                                           CompareCase{"abc", "abd", 0}, CompareCase{"", "", 1},
                                           CompareCase{"ab", "abc", 0}));

// Host strings.

TEST_F(HostEntryTest, HostStringsAreCreatedSetAndReleased) {
    // Even an empty host string has a non-null fChars and counts as live, so it has to be released
    // like any other.
    UniChar empty[1] = {0};
    eb.classic.handle = empty;
    EXPECT_EQ(0, V11(-612));
    EXPECT_EQ(0, eb.fdString.fCount);
    ASSERT_NE(nullptr, eb.fdString.fChars);
    EXPECT_EQ(1, host.LiveStrings());

    UniChar text[] = {'h', 0x00E9, 'l', 'l', 'o', 0};
    eb.classic.handle = text;
    // Setting replaces the content of the string already in the block. The live count stays at 1,
    // and later just one string has been given out in total.
    EXPECT_EQ(0, V11(-613));
    EXPECT_EQ(u"h\u00E9llo", Units(eb.fdString));
    EXPECT_EQ(std::vector<UniChar>(text, text + 5), *host.HostString(eb.fdString));
    EXPECT_EQ(1, host.LiveStrings());

    // Release clears the block, so a copy is kept to imitate a caller that holds on to an old
    // string.
    FDStringBlock copy = eb.fdString;
    EXPECT_EQ(0, V11(-614));
    EXPECT_EQ(nullptr, eb.fdString.fChars);
    EXPECT_EQ(0, host.LiveStrings());
    EXPECT_EQ(1, host.Counters().stringsGivenOut);
    EXPECT_EQ(1, host.Counters().stringsReleased);

    // A second release of the same string is caught; an empty block is no release at all.
    eb.fdString = copy;
    EXPECT_EQ(-50, V11(-614));
    EXPECT_EQ(1, host.Counters().badStringReleases);
    // The refused release has left the block empty, so this call has nothing to release: it
    // answers 0 and moves neither counter.
    EXPECT_EQ(0, V11(-614));
    EXPECT_EQ(1, host.Counters().stringsReleased);
    EXPECT_EQ(1, host.Counters().badStringReleases);
}

// With no string in the block, -613 makes one itself, so a prior -612 is not required. The caller
// then owes a release just the same.
TEST_F(HostEntryTest, SettingAnEmptyBlockCreatesTheString) {
    UniChar text[] = {'a', 'b', 0};
    eb.classic.handle = text;
    EXPECT_EQ(0, V11(-613));
    EXPECT_EQ(u"ab", Units(eb.fdString));
    EXPECT_EQ(1, host.LiveStrings());
    V11(-614);
}

// Mac Roman and ANSI. The classic block carries the texts' addresses in 32-bit parameters, so a 64-bit
// host has no such call (the 64-bit plug-in never makes it).
#if !defined(KV_TARGET_WIN64)

struct CharsetCase {
    SInt32 direction; // 2 Mac to ANSI, 3 ANSI to Mac
    const char* in;
    const char* out;
};

class HostCharsetTest : public HostEntryTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(HostCharsetTest, ConvertsZeroTerminatedText) {
    char out[64];
    // The fill makes a missing terminator visible: the comparison would run on into the '#'
    // characters.
    std::memset(out, '#', sizeof out);
    pb.param1 = GetParam().direction;
    pb.param2 = 4;
    pb.param3 = SInt32(reinterpret_cast<intptr_t>(GetParam().in));
    pb.param4 = SInt32(reinterpret_cast<intptr_t>(out));
    EXPECT_EQ(0, Classic(-424));
    EXPECT_STREQ(GetParam().out, out);
}

// The two encodings place the same letters differently, so each direction needs its own table:
// 0x8E becomes 0xE9 one way and 0xE9 becomes 0x8E the other. A character without a counterpart
// becomes '?', and an empty text must still be terminated.
INSTANTIATE_TEST_SUITE_P(Texts, HostCharsetTest,
                         ::testing::Values(CharsetCase{2, "plain", "plain"},
                                           CharsetCase{2, "\x8E\x87", "\xE9\xE1"},           // é á
                                           CharsetCase{2, "\xD2quote\xD3", "\x93quote\x94"}, // curly quotes
                                           CharsetCase{2, "\xDB", "\x80"},                   // euro
                                           CharsetCase{2, "\xB0", "?"}, // infinity: none in ANSI
                                           CharsetCase{3, "\xE9\xE1", "\x8E\x87"},
                                           CharsetCase{3, "\x80", "\xDB"},
                                           CharsetCase{3, "\x8A", "?"}, // S caron: none in Mac Roman
                                           CharsetCase{3, "", ""}));

TEST_F(HostEntryTest, EveryCharacterBothSidesHaveSurvivesARoundTrip) {
    // Starts at 1 because byte 0 would end the text.
    for (int c = 1; c < 256; ++c) {
        char mac[2] = {char(c), 0}, ansi[2], back[2];
        pb.param1 = 2;
        pb.param3 = SInt32(reinterpret_cast<intptr_t>(mac));
        pb.param4 = SInt32(reinterpret_cast<intptr_t>(ansi));
        Classic(-424);
        // A '?' that did not come from '?' stands for a character ANSI lacks; it cannot be
        // converted back, so it is skipped.
        if (ansi[0] == '?' && c != '?') continue;
        pb.param1 = 3;
        pb.param3 = SInt32(reinterpret_cast<intptr_t>(ansi));
        pb.param4 = SInt32(reinterpret_cast<intptr_t>(back));
        Classic(-424);
        EXPECT_EQ(mac[0], back[0]) << "Mac Roman byte " << c;
    }
}
#endif

// Host handles.

TEST_F(HostEntryTest, HostHandlesAreCountedOutAndBack) {
    // param1 selects the operation: 1 creates a handle of param2 bytes, 3 resizes it, 4 answers
    // its size in param2 and 2 disposes it. The handle stays in eb.classic.handle between the
    // calls, so the steps depend on their order and on the shared block.
    eb.classic.param1 = 1;
    eb.classic.param2 = 10;
    EXPECT_EQ(0, V11(-434));
    Handle h = static_cast<Handle>(eb.classic.handle);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(1, host.LiveHandles());

    eb.classic.param1 = 3;
    eb.classic.param2 = 100;
    EXPECT_EQ(0, V11(-434));
    eb.classic.param1 = 4;
    EXPECT_EQ(0, V11(-434));
    EXPECT_EQ(100, eb.classic.param2);

    eb.classic.param1 = 2;
    EXPECT_EQ(0, V11(-434));
    EXPECT_EQ(0, host.LiveHandles());
    EXPECT_EQ(1, host.Counters().handlesGivenOut);
    EXPECT_EQ(1, host.Counters().handlesGivenBack);
}

// The log.

TEST_F(HostEntryTest, LogKeepsTheFieldsAsTheyArrived) {
    // Selector 56 overwrites param1 and param2 with its answers. The log must show 11 and 22, so
    // the entry has to record the fields before it answers.
    pb.param1 = 11;
    pb.param2 = 22;
    pb.param3 = kTag("FAST");
    pb.param4 = 44;
    SetPString(pb.name, "given");
    Classic(56);
    eb.classic.param3 = kTag("FAST");
    V11(-56);
    ASSERT_EQ(2u, host.Calls().size());
    const kvh::HostCall& c = host.Calls()[0];
    EXPECT_FALSE(c.v11);
    EXPECT_EQ(56, c.selector);
    EXPECT_EQ(11, c.param1); // not the answer
    EXPECT_EQ(22, c.param2);
    EXPECT_EQ(kTag("FAST"), c.param3);
    EXPECT_EQ(44, c.param4);
    EXPECT_EQ("given", c.name);
    EXPECT_TRUE(c.known);
    EXPECT_TRUE(host.Calls()[1].v11);
    EXPECT_EQ(-56, host.Calls()[1].selector);
    // Calls are counted per selector and entry together, so -56 on the version 11 entry does not
    // show up under the classic one.
    EXPECT_EQ(1, host.CountCalls(-56, true));
    EXPECT_EQ(0, host.CountCalls(-56, false));
}

// One simulator is created and destroyed first, so the test covers the state after a host has gone
// and not merely one that never existed. The blocks must stay as they were.
TEST(HostEntryWithoutHost, EntriesAnswerMinusOneWhenNoSimulatorIsLive) {
    ParameterBlock pb{};
    FDEngineBlock eb{};
    { kvh::HostSim gone; }
    ASSERT_EQ(nullptr, kvh::HostSim::Current()) << "no simulator outlives its test";
    EXPECT_EQ(-1, kvh_HostEntry(23, &pb));
    EXPECT_EQ(-1, kvh_HostEntry11(-23, &eb));
    EXPECT_EQ(0, pb.param1);
}

// Live simulators nest: the inner one answers 2 while it exists, and its destruction must hand the
// entries back to the outer one, which answers 1. A test may therefore create a second host
// without disturbing the first for good.
TEST(HostEntryWithoutHost, TheNewestLiveSimulatorAnswers) {
    kvh::HostSim outer;
    outer.State().resIDBase = 1;
    ParameterBlock pb{};
    {
        kvh::HostSim inner;
        inner.State().resIDBase = 2;
        kvh_HostEntry(23, &pb);
        EXPECT_EQ(2, pb.param1);
    }
    kvh_HostEntry(23, &pb);
    EXPECT_EQ(1, pb.param1);
}

} // namespace
