// The host simulator with the real plug-in build: loading it from the installation, the command list
// read from its resources, what the host is asked at start-up on each host version, and a command
// called through the host's parameter storage.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "HostSim.h"

namespace {

// The real plug-in is loaded for each test and given a scratch folder for its structure and
// preferences; most of the checks then read what the host logged or counted. Where start-up
// matters, the host version is set first, Init runs the plug-in's start-up, the call log or
// counters are read, and Deinit ends the session. The tests at the end run the kvhost program as a
// separate process instead and compare its printed output and exit status.
constexpr SInt32 kTagFAST = SInt32(FOUR_CHAR_CODE("FAST"));

class HostPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a plug-in that did not load.
        ASSERT_TRUE(host.Load()) << host.LoadError();
        folder = std::filesystem::temp_directory_path() / "kvh-plugin-host";
        // Creates both levels at once and accepts folders that already exist, such as those left
        // by an interrupted run.
        std::filesystem::create_directories(folder / "Preferences");
        host.State().structureFolder = folder.string();
        host.State().PreferencesFolder() = (folder / "Preferences").string();
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    kvh::HostSim host;
    std::filesystem::path folder;
};

TEST_F(HostPluginTest, LoadsFromThePluginsFolderOfTheInstallation) {
    EXPECT_EQ(kvh::HostSim::DefaultPluginPath(), host.PluginPath());
#if defined(KV_TARGET_WIN32)
    // The search below compares plain text, so the mix of backslash and slashes has to match the
    // path exactly as the host builds it.
    const char* module = "KavimoLight.bundle\\Contents/Windows/KavimoLight.4DX";
#elif defined(KV_TARGET_WIN64)
    const char* module = "KavimoLight.bundle\\Contents/Windows64/KavimoLight.4DX";
#else
    const char* module = "/Plugins/KavimoLight.bundle/Contents/MacOS/";
#endif
    EXPECT_NE(std::string::npos, host.PluginPath().find(module)) << host.PluginPath();
    EXPECT_GT(host.PluginResFile(), 0);
}

TEST_F(HostPluginTest, CommandListHoldsTheFiftyFiveCommandsInNumberOrder) {
    const std::vector<kvh::CommandInfo>& list = host.Commands();
    ASSERT_EQ(55u, list.size());
    // Strictly less, so a duplicate number fails as well as a wrong order. The loop starts at 1
    // because each entry is compared with the one before it.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list[i - 1].number, list[i].number);

    const kvh::CommandInfo& area = list[0];
    EXPECT_EQ(1, area.number);
    EXPECT_EQ("KMovie_Area", area.name);
    EXPECT_TRUE(area.IsArea());
    EXPECT_EQ(0, area.resultKind);
    EXPECT_TRUE(area.kinds.empty());

    // The cast selects the lookup by number; the lookups further down pass a name.
    const kvh::CommandInfo* version = host.FindCommand(SInt16(7));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ("KV_GetVersion", version->name);
    EXPECT_EQ((std::vector<UInt8>{0x58, 0x58}), version->kinds);

    // Entry 0 is the area, which has no result and a different name prefix, so it is left out.
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_FALSE(list[i].IsArea()) << list[i].name;
        EXPECT_EQ(0x49, list[i].resultKind) << list[i].name;
        EXPECT_EQ(0, list[i].name.compare(0, 3, "KV_")) << list[i].name;
    }
    EXPECT_EQ((std::vector<UInt8>{0x82, 0xC2, 0x89, 0x89}),
              host.FindCommand("KV_ConvertFileToMovieFile")->kinds);
    EXPECT_EQ(208, host.FindCommand("KV_GetMovieAnnotation")->number);
}

TEST_F(HostPluginTest, Version12StartUpTagsOnlyTheFirstProgramInformationCall) {
    // Set before Init, because the plug-in chooses its calls during start-up from the version it
    // finds.
    host.State().version = 0x00001200;
    host.Init(-1);
    std::vector<kvh::HostCall> info;
    for (const kvh::HostCall& c : host.Calls()) {
#if defined(KV_TARGET_WIN)
        if (c.selector == 159) continue; // the Windows builds' classic call for the low-memory block
#endif
        EXPECT_TRUE(c.v11) << "classic call " << c.selector << " on a version-12 host";
        // Kept in call order, since the first such call must carry the tag and the second must
        // not.
        if (c.selector == -56) info.push_back(c);
    }
    // Stops the test before info[0] and info[1] are read from a shorter list.
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(kTagFAST, info[0].param3);
    EXPECT_NE(kTagFAST, info[1].param3);
    EXPECT_EQ(0x00001200, host.InitBlock().versionEcho);
    host.Deinit(-2);
}

#if !defined(KV_TARGET_WIN64) // the 64-bit build talks to version-11 hosts only
TEST_F(HostPluginTest, Version10StartUpUsesOnlyTheClassicEntry) {
    host.State().version = 0x000010FF;
    host.Init(-1);
    // A version-10 host offers no version-11 entry, so the plug-in finds a null pointer there and
    // has to stay on the classic one.
    EXPECT_EQ(nullptr, host.InitBlock().callBack11);
    ASSERT_FALSE(host.Calls().empty());
    for (const kvh::HostCall& c : host.Calls()) {
        EXPECT_FALSE(c.v11) << "version-11 call " << c.selector;
        // The classic entry uses 56 where the version-11 entry uses -56 for the same request.
        if (c.selector == 56) {
            EXPECT_NE(kTagFAST, c.param3);
        }
    }
    EXPECT_EQ(1, host.CountCalls(23, false));
    host.Deinit(-2);
}
#endif

TEST_F(HostPluginTest, StartUpAsksOnlyWhatTheHostAnswersAndReturnsItsStrings) {
    host.State().version = 0x00001200;
    host.Init(-1);
    EXPECT_EQ(0, host.Counters().unknownCalls);
    // Needed beside the next check: with no strings given out, zero live strings would prove
    // nothing.
    EXPECT_GE(host.Counters().stringsGivenOut, 2); // the structure folder and the preferences folder
    EXPECT_EQ(0, host.LiveStrings());
    EXPECT_EQ(0, host.Counters().badStringReleases);
    host.Deinit(-2);
}

TEST_F(HostPluginTest, VersionCommandWritesBothStringsThroughTheHostsStorage) {
    host.Init(-1);
    // The first argument starts as other text, so finding the version there proves that it was
    // overwritten.
    kvh::CallResult r = host.Call("KV_GetVersion", {kvh::Value::String("before"), kvh::Value::String("")});
    ASSERT_TRUE(r.called) << r.error;
    EXPECT_TRUE(r.resultWritten);
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(kvh::Value::String("F0000162"), r.values[0]);
    EXPECT_EQ(kvh::Value::String("KavimoLight v.1.6.2"), r.values[1]);
    host.Deinit(-2);
}

#if !defined(_WIN32)
// kvhost itself, in the bin folder of the installation the plug-in was loaded from.
std::string RunKvhost(const std::string& arguments, int& status) {
    // <installation>/Plugins/KavimoLight.bundle/Contents/MacOS/KavimoLight.so
    std::filesystem::path bundle =
        std::filesystem::path(kvh::HostSim::DefaultPluginPath()).parent_path().parent_path().parent_path();
    // Three parents up from the module is the bundle, and two more pass the Plugins folder to the
    // installation, which also holds bin.
    std::string bin = (bundle.parent_path().parent_path() / "bin" / "kvhost").string();
    std::string out;
    // Standard error is folded into the output, so fault messages reach the caller together with
    // normal printing.
    FILE* pipe = popen((bin + " " + arguments + " 2>&1").c_str(), "r");
    // Leaves status as the caller set it. Callers start it at the value that fails their check: -1
    // where success is expected, 0 where a fault is.
    if (!pipe) return out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // pclose waits for the program to end and returns its wait status, which is zero after a
    // normal exit with code 0.
    status = pclose(pipe);
    return out;
}

TEST_F(HostPluginTest, KvhostCallPrintsTheResultAndEachOutput) {
    int status = -1;
    std::string out = RunKvhost("call KV_GetVersion", status);
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("KV_GetVersion -> 0\n  $1 = \"F0000162\"\n  $2 = \"KavimoLight v.1.6.2\"\n", out);
}

TEST_F(HostPluginTest, KvhostRunReportsScriptFaultsWithTheirLine) {
    std::string script = (folder / "faulty.4d").string();
    // The unknown command stands on the third line, after a comment, so the reported number shows
    // that comment lines are counted.
    std::ofstream(script) << "$err:=KV_GetVersion($a;$b)\n// fine so far\nKV_NoSuchCommand(1)\n";
    int status = 0;
    std::string out = RunKvhost("run " + script, status);
    EXPECT_NE(0, status);
    EXPECT_EQ(script + ":3: unknown command KV_NoSuchCommand\n", out);
}

TEST_F(HostPluginTest, KvhostRunCallsTheMethodsOfTheScriptsProject) {
    std::filesystem::create_directories(folder / "Methods");
    // The file name gives the method its name, and the Methods folder lies beside the script that
    // calls it.
    std::ofstream((folder / "Methods" / "Greet.4dm").string()) << "ALERT(\"hello \"+$1)\n$0:=$1+\"!\"\n";
    std::string script = (folder / "greet.4d").string();
    std::ofstream(script) << "$g:=Greet(\"you\")\nALERT($g)\n";
    int status = -1;
    std::string out = RunKvhost("run " + script, status);
    EXPECT_EQ(0, status) << out;
    // Each statement is echoed before its effects, and deeper indents mark what happens inside the
    // method. With $1 = "you" the method alerts "hello you" and returns "you!", which the script
    // stores in $g and alerts in turn.
    EXPECT_EQ("$g:=Greet(\"you\")\n"
              "    Greet(\"you\")\n"
              "      ALERT: hello you\n"
              "      $0 = \"you!\"\n"
              "  $g = \"you!\"\n"
              "ALERT($g)\n"
              "  ALERT: you!\n",
              out);
}
#endif

} // namespace
