// Bit sets over words, and the debug trace's filters, indentation and banners.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/utils/DbgTrace.h"
#include "framework/utils/LongBits.h"

namespace {

// Record is a plain function without state of its own, so the text it receives is gathered in this
// global.
std::string gWritten;
void Record(const char* text) {
    gWritten += text;
}

// Starts the trace on the console, then listens to what it writes.
class DbgTraceTest : public ::testing::Test {
protected:
    // The threshold is 5. DbgInit runs before Record is hooked in, so the opening banner does not
    // reach gWritten; on the Mac it is captured from stderr into fBanner instead.
    void SetUp() override {
#if defined(KV_TARGET_MAC)
        ::testing::internal::CaptureStderr();
#endif
        DbgInit(5, kDbgOutputConsole, nullptr);
#if defined(KV_TARGET_MAC)
        fBanner = ::testing::internal::GetCapturedStderr();
#endif
        gDbgOutput = Record;
        gWritten.clear();
    }
    void TearDown() override {
        DbgDeinit();
        gWritten.clear();
    }
    std::string fBanner;
};

// Bit n lives in word n / 32 under the mask 0x80000000 >> (n % 32). Bit 33 is therefore the second
// highest bit of words[1], 0x40000000.
TEST(LongBits, BitsCountFromTheTopOfTheFirstWord) {
    UInt32 words[2] = {0, 0};
    LongBitSet(words, 0);
    EXPECT_EQ(0x80000000u, words[0]);
    LongBitSet(words, 33);
    EXPECT_EQ(0x40000000u, words[1]);
    EXPECT_TRUE(LongBitTst(words, 33));
    EXPECT_FALSE(LongBitTst(words, 32));
    // Bit 31 is the lowest bit of the first word, so 0x80000000 becomes 0x80000001.
    LongBitChange(words, 31);
    EXPECT_EQ(0x80000001u, words[0]);
    LongBitClear(words, 0);
    LongBitChange(words, 33);
    EXPECT_EQ(1u, words[0]);
    EXPECT_EQ(0u, words[1]);
}

TEST_F(DbgTraceTest, OnlyDomainZeroIsOnAtTheStart) {
    EXPECT_TRUE(LongBitTst(gDbgContext.domains, 0));
    for (long d = 1; d < kDbgDomainCount; ++d)
        ASSERT_FALSE(LongBitTst(gDbgContext.domains, d)) << d;
    // Two of the four messages are dropped: domain 7 is off, and level 9 exceeds the threshold of
    // 5. Level 5 equals the threshold and passes.
    DbgDomainTraceV(0, "zero ");
    DbgDomainTraceV(7, "seven ");
    DbgDomainTraceVL(0, 9, "deep ");
    DbgDomainTraceVL(0, 5, "level five");
    EXPECT_EQ("zero level five", gWritten);
}

TEST_F(DbgTraceTest, LevelsAboveTheThresholdAreDropped) {
    DbgTraceVL(6, "six");
    DbgTraceVL(5, "five %d", 5);
    DbgTraceV("any");
    EXPECT_EQ("five 5any", gWritten);
}

TEST_F(DbgTraceTest, EveryLineIsIndentedByTheNesting) {
    // Each nesting level indents by three spaces, so 2 gives six in front of both lines.
    gDbgContext.nesting = 2;
    DbgTraceV("a\nb");
    EXPECT_EQ("      a\n      b", gWritten);
    gWritten.clear();
    // The text before ended in "b" without a newline, so this message continues that line although
    // gWritten was cleared.
    DbgTraceV("c\n");
    EXPECT_EQ("c\n", gWritten) << "a message that goes on a line is not indented again";
}

TEST_F(DbgTraceTest, TextIsWrittenAsItIsNeverAsAFormat) {
    // The argument holds percent signs itself; formatting the finished text a second time would
    // look for arguments that do not exist.
    DbgTraceV("%s", "100% %d");
    EXPECT_EQ("100% %d", gWritten);
    gWritten.clear();
    DbgTraceOut("50%s");
    EXPECT_EQ("50%s", gWritten);
}

TEST_F(DbgTraceTest, BannersFrameTheTraceAndNothingIsWrittenWhileOff) {
#if defined(KV_TARGET_MAC)
    EXPECT_NE(std::string::npos, fBanner.find(std::string(60, '=') + "\nStarted debug trace on "));
#endif
    // TearDown calls DbgDeinit again after this test, so a second call has to be harmless.
    DbgDeinit();
    EXPECT_NE(std::string::npos, gWritten.find("Stopped debug trace on "));
    gWritten.clear();
    DbgTraceV("late");
    DbgTraceOut("late");
    EXPECT_EQ("", gWritten);
}

#if defined(KV_TARGET_MAC)
TEST(DbgTraceFile, MessagesAreAppendedToTheLogBetweenBanners) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / "kv-dbgtrace";
    fs::create_directories(folder);
    fs::path log = folder / "trace.log";
    // The trace appends to its log, so a file left by an earlier run would spoil the search for
    // the messages.
    fs::remove(log);
    // DbgInit takes a colon-separated path that starts with the volume name: /tmp/x becomes
    // Macintosh HD:tmp:x.
    std::string hfs = "Macintosh HD" + log.string();
    for (char& c : hfs)
        if (c == '/') c = ':';
    for (int run = 0; run < 2; ++run) {
        DbgInit(0, kDbgOutputFile, hfs.c_str());
        DbgTraceV("message %d\n", run);
        DbgDeinit();
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    EXPECT_NE(std::string::npos, s.find("Started debug trace on "));
    size_t first = s.find("message 0\n"), second = s.find("message 1\n");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    EXPECT_LT(first, second);
    // find returns the first closing banner, the one of run 0, which has to stand before the
    // message of run 1.
    EXPECT_LT(s.find("Stopped debug trace on "), second);
    fs::remove_all(folder);
}
#endif

} // namespace
