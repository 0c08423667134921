// The host's threading model on the Mac: the warning on 4D 11.0 to 11.2, and the stack-space patch.
#include "PluginFixture.h"

namespace {
// The table takes host versions, program kinds and model keys through start-up, the first
// QuickTime command and shut-down. The alert belongs to Init, the stack-space patch to the first
// QuickTime command, and Deinit takes the patch away again. No row expects both alert and patch.
// The two later tests look closer at one side each: the alert's text with its Quit answer, and
// what StackSpace returns once patched.
struct ThreadingCase {
    const char* name;
    SInt32 version;
    SInt32 programInfo;
    const char* model; // the host's "ThreadingModel", or null when the key is missing
    bool alert;
    bool patched;
};

class ThreadingModel : public PluginTest, public ::testing::WithParamInterface<ThreadingCase> {};
} // namespace

TEST_P(ThreadingModel, WarnsAndPatchesOnlyWhereTheHostNeedsIt) {
    const ThreadingCase c = GetParam();
    State().version = c.version;
    State().programInfo = c.programInfo;
    TBCF_SetMainBundleValue("ThreadingModel", c.model);
    // Queued before Init, because the alert comes up during the start-up and takes its answer from
    // here.
    TBDialogs_PushAlertAnswer(2); // Continue

    Host().Init();
    EXPECT_EQ(c.alert ? 1 : 0, TBDialogs_AlertCount());
    EXPECT_FALSE(TBAPE_StackSpacePatched()) << "nothing is patched before the first QuickTime command";
    EXPECT_FALSE(State().quitRequested);

    Host().Call("KV_GetQuickTimeVersion");
    EXPECT_EQ(c.patched, bool(TBAPE_StackSpacePatched()));
    Host().Deinit();
    EXPECT_FALSE(TBAPE_StackSpacePatched()) << "the patch is removed at shut-down";
}

// Before version 11 the key does not matter: 0x10FF with NewThread is patched without a warning.
// From 0x1100 to 0x112F a missing key warns just as NewThread does, but a server stays silent. At
// 0x1130 NewThread brings neither warning nor patch.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ThreadingModel,
    ::testing::Values(ThreadingCase{"v6_8", 0x0680, 0, nullptr, false, true},
                      ThreadingCase{"v10_9", 0x10FF, 0, "NewThread", false, true},
                      ThreadingCase{"v11_0_NewThread", 0x1100, 0, "NewThread", true, false},
                      ThreadingCase{"v11_1_longjmp", 0x1110, 0, "longjmp", false, true},
                      ThreadingCase{"v11_2_missing", 0x112F, 0, nullptr, true, false},
                      ThreadingCase{"v11_0_server", 0x1100, kvh::kProgramServer, "NewThread", false, false},
                      ThreadingCase{"v11_3_NewThread", 0x1130, 0, "NewThread", false, false},
                      ThreadingCase{"v12_longjmp", 0x1200, 0, "longjmp", false, true}),
    [](const ::testing::TestParamInfo<ThreadingCase>& info) { return std::string(info.param.name); });

TEST_F(PluginTest, ThreadingAlertSaysWhatToChangeAndQuitAsksTheHostToQuit) {
    State().version = 0x1100;
    TBCF_SetMainBundleValue("ThreadingModel", "NewThread");
    TBDialogs_PushAlertAnswer(1); // Quit
    Host().Init();
    ASSERT_EQ(1, TBDialogs_AlertCount());
    SInt16 type = -1;
    char error[512], explanation[512];
    // The one size serves both text buffers, so they must stay equally long.
    TBDialogs_LastAlert(&type, error, explanation, sizeof error);
    EXPECT_EQ(2, type) << "a caution alert";
    EXPECT_STREQ("4D is currently set to use the \"NewThread\" threading model, which is not compatible with "
                 "Kavimo and QuickTime.",
                 error);
    EXPECT_STREQ(
        "You must change 4D's threading model to \"longjmp\" by editing the \"ThreadingModel\" key in "
        "4D's Info.plist file.",
        explanation);
    // Only the answer 1 leads here; the table test answers 2 and finds no quit request.
    EXPECT_TRUE(State().quitRequested);
}

TEST_F(PluginTest, PatchedStackSpaceFallsBackToTheHostsFreeStack) {
    State().version = 0x0680;
    State().freeStack = 123456;
    Host().Init();
    // The patch goes in with this first QuickTime command; without it StackSpace would not ask the
    // host.
    Host().Call("KV_GetQuickTimeVersion");
    ASSERT_TRUE(TBAPE_StackSpacePatched());
    TBMem_SetStackSpace(4096);
    EXPECT_EQ(4096, StackSpace()) << "the system's answer while it is positive";
    // Zero already counts as no answer, so the result changes from 4096 to the host's 123456.
    TBMem_SetStackSpace(0);
    EXPECT_EQ(123456, StackSpace()) << "the host's answer when the system has none";
}
