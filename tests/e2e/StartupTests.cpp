// Host start-up: the road each host version takes through the initialisation, and what the plug-in
// records and releases on the way.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PluginFixture.h"

namespace fs = std::filesystem;

namespace {

struct StartupCase {
    SInt32 version;
    bool echo;
    bool v11;
    bool fast;
};

class StartupRoad : public PluginTest, public ::testing::WithParamInterface<StartupCase> {};

} // namespace

TEST_P(StartupRoad, TakesItsEntryAndTagsAndReleasesEveryHostString) {
    const StartupCase c = GetParam();
    State().version = c.version;
    TBCF_SetMainBundleValue("ThreadingModel", "longjmp");
    Host().Init();

    EXPECT_EQ(c.echo ? c.version : 0, Host().InitBlock().versionEcho);
    long classic = 0, v11 = 0;
    for (const kvh::HostCall& call : Host().Calls()) {
#if defined(KV_TARGET_WIN)
        if (call.selector == 159) continue; // the Windows builds' classic call for the low-memory block
#endif
        (call.v11 ? v11 : classic) += 1;
    }
    if (c.v11) {
        EXPECT_GT(v11, 0);
        EXPECT_EQ(0, classic) << "from version 11 every start-up call goes through the version-11 entry";
        EXPECT_EQ(-23, Host().Calls().front().selector) << "the first call already uses the negated selector";
    } else {
        EXPECT_EQ(0, v11);
        EXPECT_EQ(23, Host().Calls().front().selector);
    }

    // The first program-information call carries 'FAST' from 12.0 on; the file-name call never does.
    std::vector<kvh::HostCall> info;
    for (const kvh::HostCall& call : Host().Calls())
        if (call.selector == (c.v11 ? -56 : 56)) info.push_back(call);
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(c.fast ? SInt32(Tag("FAST")) : 0, info[0].param3);
    EXPECT_EQ(0, info[1].param3);

    EXPECT_EQ(0, Host().LiveStrings()) << "every host string given at start-up is released";
    Host().Deinit();
    EXPECT_EQ(0, Host().LiveStrings());
}

#if defined(KV_TARGET_WIN64)
// The 64-bit start-up makes the Part's calls only (with the releases of the host strings it got), and
// records no start-up process.
TEST_F(PluginTest, The64BitStartUpMakesItsCallsAndNoOther) {
    State().version = 0x1200;
    Host().Init();
    std::vector<std::string> calls;
    for (const kvh::HostCall& call : Host().Calls())
        calls.push_back((call.v11 ? "v11 " : "classic ") + std::to_string(call.selector));
    EXPECT_EQ((std::vector<std::string>{"v11 -23", "v11 -56", "v11 -411", "v11 -614", "v11 -56", "v11 -427",
                                        "v11 -614", "classic 159"}),
              calls);
}

// The 64-bit build talks to version-11 hosts only: it has no classic road.
INSTANTIATE_TEST_SUITE_P(HostVersions, StartupRoad,
                         ::testing::Values(StartupCase{0x1100, true, true, false},
                                           StartupCase{0x1200, true, true, true}));
#else
INSTANTIATE_TEST_SUITE_P(HostVersions, StartupRoad,
                         ::testing::Values(StartupCase{0x05FF, false, false, false},
                                           StartupCase{0x0600, true, false, false},
                                           StartupCase{0x10FF, true, false, false},
                                           StartupCase{0x1100, true, true, false},
                                           StartupCase{0x1200, true, true, true}));
#endif

#if defined(KV_TARGET_MAC)
// The temporary folder of this host process: removed at shut-down with all it holds, without ever
// following a link out of it. (The Windows builds name it after the host's window: WinTempFolderTests.)
class TempFolderTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        char pattern[] = "/tmp/kv-temp-XXXXXX";
        fRoot = mkdtemp(pattern);
        fs::create_directories(fRoot / "Chewable");
        fs::create_directories(fRoot / "Outside");
        TBFiles_SetSpecialFolder(Tag("flnt"), (fRoot / "Chewable").c_str());
        TBProcess_SetCurrent(0, 0xA00F);
    }
    void TearDown() override {
        PluginTest::TearDown();
        fs::remove_all(fRoot);
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << "data"; }
    fs::path fRoot;
};

TEST_F(TempFolderTest, ShutDownDeletesTheProcessFolderButNotWhatItsLinksPointTo) {
    fs::path temp = fRoot / "Chewable" / "KavimoLight_0000A00F";
    fs::create_directories(temp / "nested" / "deeper");
    Touch(temp / "a.mov");
    Touch(temp / "nested" / "deeper" / "b.mov");
    Touch(fRoot / "Outside" / "keep.txt");
    fs::create_directory_symlink(fRoot / "Outside", temp / "link-to-outside");
    fs::create_symlink(fRoot / "Outside" / "keep.txt", temp / "nested" / "file-link");
    fs::path other = fRoot / "Chewable" / "KavimoLight_0000A010";
    fs::create_directories(other);

    Host().Init();
    Host().Deinit();

    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_TRUE(fs::exists(fRoot / "Outside" / "keep.txt"));
    EXPECT_TRUE(fs::exists(other)) << "another process's folder is left alone";
}

TEST_F(TempFolderTest, TheFolderNameCarriesBothHalvesOfTheSerialNumber) {
    TBProcess_SetCurrent(1, 0xA00F);
    fs::path temp = fRoot / "Chewable" / "KavimoLight_000000010000A00F";
    fs::create_directories(temp);
    Touch(temp / "x");
    Host().Init();
    Host().Deinit();
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(TempFolderTest, ShutDownWithoutAFolderDeletesNothing) {
    Touch(fRoot / "Chewable" / "unrelated");
    Host().Init();
    Host().Deinit();
    EXPECT_TRUE(fs::exists(fRoot / "Chewable" / "unrelated"));
}

TEST_F(TempFolderTest, ALinkInPlaceOfTheFolderIsNotFollowed) {
    Touch(fRoot / "Outside" / "keep.txt");
    fs::create_directory_symlink(fRoot / "Outside", fRoot / "Chewable" / "KavimoLight_0000A00F");
    Host().Init();
    Host().Deinit();
    EXPECT_TRUE(fs::exists(fRoot / "Outside" / "keep.txt"));
}
#endif
