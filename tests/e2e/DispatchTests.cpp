// Selector dispatch through FourDPack: what each selector does, the lazy start and the QuickTime gate.
#include "PluginFixture.h"

using kvh::Value;

// Checks which calls reach a command and which of them start QuickTime, with the count of
// EnterMovies calls as the witness. Raw sends a bare selector with a result slot that holds a
// sentinel, so an unchanged slot shows that nothing answered; Call runs a command by name. Each
// test initialises the host first, which does not start QuickTime by itself. Tests that need
// another fresh start call TearDown and SetUp themselves.
TEST_F(PluginTest, SelectorsOutsideTheInterfaceDoNothingAndWriteNoResult) {
    Host().Init();
    Host().ClearCalls();
    for (SInt32 selector : {0, -5, -203, -204, 361, 1000, -100000}) {
        SInt32 slot = kvh::kResultSentinel;
        Host().Raw(selector, nullptr, nullptr, &slot);
        EXPECT_EQ(kvh::kResultSentinel, slot) << selector;
    }
    EXPECT_TRUE(Host().Calls().empty());
    EXPECT_EQ(0, TBQT_EnterMoviesCount());
}

TEST_F(PluginTest, EmptySlotDoesNothingAndDoesNotStartQuickTime) {
    Host().Init();
    for (SInt32 selector : {2, 10, 55, 360}) {
        SInt32 slot = kvh::kResultSentinel;
        Host().Raw(selector, nullptr, nullptr, &slot);
        EXPECT_EQ(kvh::kResultSentinel, slot) << selector;
    }
    EXPECT_EQ(0, TBQT_EnterMoviesCount());
}

TEST_F(PluginTest, VersionCommandFirstAnswersWithoutStartingQuickTime) {
    Host().Init();
    kvh::CallResult r = Host().Call("KV_GetVersion");
    EXPECT_EQ(0, Result(r));
    ASSERT_EQ(2u, r.values.size());
    EXPECT_EQ("F0000162", r.values[0].text);
    EXPECT_EQ("KavimoLight v.1.6.2", r.values[1].text);
    EXPECT_EQ(0, TBQT_EnterMoviesCount());
}

#if !defined(KV_TARGET_WIN64) // the 64-bit build starts no QuickTime: Win64CommandTests
// The version command runs first to show that it does not use up the start; the three QuickTime
// commands after it then share one.
TEST_F(PluginTest, FirstQuickTimeCommandStartsQuickTimeOnce) {
    Host().Init();
    Host().Call("KV_GetVersion");
    EXPECT_EQ(0, Result(Host().Call("KV_GetQuickTimeVersion")));
    EXPECT_EQ(0, Result(Host().Call("KV_GetQuickTimeVRVersion")));
    EXPECT_EQ(0, Result(Host().Call("KV_GetQuickTimeVersion")));
    EXPECT_EQ(1, TBQT_EnterMoviesCount());
}
#endif

#if !defined(KV_TARGET_WIN64) // the 64-bit build starts no QuickTime: Win64CommandTests
TEST_F(PluginTest, ShutDownAndInitialiseAgainRunsTheLazyStartAgain) {
    Host().Init();
    Host().Call("KV_GetQuickTimeVersion");
    Host().Deinit();
    Host().Init();
    // Still 1: the counter runs on across Deinit, and Init alone starts nothing. The next command
    // brings it to 2.
    EXPECT_EQ(1, TBQT_EnterMoviesCount());
    Host().Call("KV_GetQuickTimeVersion");
    EXPECT_EQ(2, TBQT_EnterMoviesCount());
}
#endif

#if !defined(KV_TARGET_WIN64) // the 64-bit build starts no QuickTime: Win64CommandTests
// Two checks can refuse a command: the Gestalt answer, by its error or by a version below 0x0400
// in its upper 16 bits, and the error of EnterMovies. An error comes back as the result unchanged;
// a version that is too old gives 0x10005.
TEST_F(PluginTest, QuickTimeVersionGate) {
    struct Case {
        SInt32 qtim;
        OSErr gestaltError;
        OSErr enterError;
        SInt32 expected;
    } cases[] = {
        {0x03028000, 0, 0, 0x10005},   // 3.0.2: too old
        {0x03FF8000, 0, 0, 0x10005},   // still below 4.0
        {0x04008000, 0, 0, 0},         // exactly 4.0 is accepted
        {0x07648000, 0, 0, 0},         // 7.6.4
        {0x07648000, -5551, 0, -5551}, // no QuickTime at all
        {0x07648000, 0, -2093, -2093}, // the Movie Toolbox refuses to start
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, since QuickTime already started by one case would hide
        // the settings of the next.
        TearDown();
        SetUp();
        TBGestalt_Set(Tag("qtim"), c.qtim, c.gestaltError);
        TBQT_SetEnterMoviesError(c.enterError);
        Host().Init();
        kvh::CallResult r = Host().Call("KV_GetQuickTimeVersion", {Value::String("untouched")});
        EXPECT_EQ(c.expected, Result(r)) << std::hex << c.qtim;
        if (c.expected != 0) {
            EXPECT_EQ("untouched", r.values[0].text) << "a refused command does not run its glue";
            // A second command gets the same refusal, so a failed start does not count as done.
            r = Host().Call("KV_GetQuickTimeVRVersion", {Value::String("untouched")});
            EXPECT_EQ(c.expected, Result(r));
            EXPECT_EQ("untouched", r.values[0].text);
        } else {
            char expected[9];
            // The upper 16 bits become the last four digits: 0x07648000 gives F0000764. Eight
            // characters and the terminator fill the 9 bytes.
            std::snprintf(expected, sizeof expected, "F000%04X", unsigned(c.qtim >> 16));
            EXPECT_EQ(expected, r.values[0].text);
        }
        EXPECT_EQ(0, Result(Host().Call("KV_GetVersion"))) << "the version command always runs";
    }
}
#endif

#if !defined(KV_TARGET_WIN64) // the 64-bit build starts no QuickTime: Win64CommandTests
TEST_F(PluginTest, QuickTimeVRVersionTexts) {
    TBGestalt_Set(Tag("qtvv"), 0x02104003, 0);
    Host().Init();
    kvh::CallResult r = Host().Call("KV_GetQuickTimeVRVersion");
    EXPECT_EQ(0, Result(r));
    // The last four digits are the upper 16 bits of the Gestalt value, 0x0210.
    EXPECT_EQ("A0030210", r.values[0].text);

    TearDown();
    SetUp();
    TBGestalt_Remove(Tag("qtvv"));
    Host().Init();
    r = Host().Call("KV_GetQuickTimeVRVersion");
    EXPECT_EQ(0, Result(r));
    EXPECT_EQ("00000000", r.values[0].text) << "no QuickTime VR";
}
#endif
