// The small managers: the current process, Movie Toolbox start-up, the StackSpace patch of the patching
// kit, and standard alerts with scripted answers.
#include <gtest/gtest.h>

#include <string>

#include "APELite.h"
#include "Dialogs.h"
#include "MacMemory.h"
#include "Processes.h"
#include "QuickTime.h"
#include "ToolboxControl.h"

namespace {

// Resetting afterwards matters as much as before: tests here install a StackSpace patch and queue
// alert answers, which would otherwise reach whatever runs next.
class MiscManagerTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

TEST_F(MiscManagerTest, CurrentProcessIsSettable) {
    // Starts with values that differ from the expected ones, so both fields are seen to be
    // written.
    ProcessSerialNumber psn = {1, 1};
    EXPECT_EQ(noErr, GetCurrentProcess(&psn));
    EXPECT_EQ(0u, psn.highLongOfPSN);
    EXPECT_EQ(0x0000A00Fu, psn.lowLongOfPSN);
    TBProcess_SetCurrent(3, 4);
    EXPECT_EQ(noErr, GetCurrentProcess(&psn));
    EXPECT_EQ(3u, psn.highLongOfPSN);
    EXPECT_EQ(4u, psn.lowLongOfPSN);
}

TEST_F(MiscManagerTest, EnterMoviesCountsCallsAndAnswersTheSetError) {
    EXPECT_EQ(noErr, EnterMovies());
    EXPECT_EQ(noErr, GetMoviesError());
    // The set error comes back twice, as the result of EnterMovies and from GetMoviesError
    // afterwards.
    TBQT_SetEnterMoviesError(-2093);
    EXPECT_EQ(-2093, EnterMovies());
    EXPECT_EQ(-2093, GetMoviesError());
    // The failed call counts as well: one success and one failure make 2.
    EXPECT_EQ(2, TBQT_EnterMoviesCount());
    ExitMovies();
    // Clears the set error together with the count, which is why the next EnterMovies succeeds.
    TBControl_Reset();
    EXPECT_EQ(0, TBQT_EnterMoviesCount());
    EXPECT_EQ(noErr, EnterMovies());
}

// A patch in the plug-in's manner: it calls the system's routine through the address the kit answered.
long (*gOriginal)() = nullptr;
// Global because the patch is a plain function with no context argument. It keeps its value
// between tests, so a test that reads it sets it to 0 first.
int gPatchCalls = 0;
// Adds 1 to the original's answer so that a patched result can be recognised. gOriginal must be
// set before StackSpace is called with this patch in place, or the call goes through a null
// pointer.
long AddingPatch() {
    ++gPatchCalls;
    return gOriginal() + 1;
}

TEST_F(MiscManagerTest, PatchedStackSpaceRunsThePatchWhichReachesTheOriginal) {
    gPatchCalls = 0;
    TBMem_SetStackSpace(1000);
    // The kit answers an address that does two jobs: it can be called to reach the unpatched
    // routine, and it names the patch when it is to be removed.
    void* original = APEPatchCreate(reinterpret_cast<const void*>(&StackSpace),
                                    reinterpret_cast<const void*>(&AddingPatch));
    ASSERT_NE(nullptr, original);
    EXPECT_TRUE(TBAPE_StackSpacePatched());
    gOriginal = reinterpret_cast<long (*)()>(original);

    // The original answers 1000 and the patch adds 1.
    EXPECT_EQ(1001, StackSpace());
    EXPECT_EQ(1, gPatchCalls); // the original did not run the patch again
    EXPECT_EQ(1000, gOriginal());
    EXPECT_EQ(1, gPatchCalls);

    // A null replacement removes the patch, identified by the address that creating it returned.
    APEPatchSetAddress(original, nullptr);
    EXPECT_FALSE(TBAPE_StackSpacePatched());
    EXPECT_EQ(1000, StackSpace());
    EXPECT_EQ(1, gPatchCalls);
}

TEST_F(MiscManagerTest, OnlyStackSpaceCanBePatched) {
    // Both refusals, of another routine and of a null patch, answer null and leave StackSpace
    // unpatched.
    EXPECT_EQ(nullptr, APEPatchCreate(reinterpret_cast<const void*>(&MemError),
                                      reinterpret_cast<const void*>(&AddingPatch)));
    EXPECT_EQ(nullptr, APEPatchCreate(reinterpret_cast<const void*>(&StackSpace), nullptr));
    EXPECT_FALSE(TBAPE_StackSpacePatched());
    // Removing through an address the kit never answered changes nothing.
    void* original = APEPatchCreate(reinterpret_cast<const void*>(&StackSpace),
                                    reinterpret_cast<const void*>(&AddingPatch));
    int unrelated = 0;
    APEPatchSetAddress(&unrelated, nullptr);
    EXPECT_TRUE(TBAPE_StackSpacePatched());
    APEPatchSetAddress(original, nullptr);
    EXPECT_FALSE(TBAPE_StackSpacePatched());
}

TEST_F(MiscManagerTest, ResetRemovesThePatch) {
    // The returned address is dropped, so the reset is the one way left to remove this patch.
    // StackSpace is not called meanwhile, since gOriginal was not set for it.
    APEPatchCreate(reinterpret_cast<const void*>(&StackSpace), reinterpret_cast<const void*>(&AddingPatch));
    TBControl_Reset();
    EXPECT_FALSE(TBAPE_StackSpacePatched());
}

struct AlertTexts {
    SInt16 type = 0;
    char error[256] = {};
    char explanation[256] = {};
};

AlertTexts LastAlert() {
    AlertTexts t;
    // One capacity serves both texts, so the two arrays must stay the same size.
    TBDialogs_LastAlert(&t.type, t.error, t.explanation, sizeof t.error);
    return t;
}

std::string Button(SInt16 which) {
    char text[64];
    return TBDialogs_LastAlertButton(which, text, sizeof text) ? text : "<none>";
}

TEST_F(MiscManagerTest, StandardAlertRecordsItsTextsAndButtons) {
    AlertStdAlertParamRec params = {};
    params.movable = true;
    // A Pascal string: the first byte is the length, so it must be kept in step with the text.
    params.defaultText = reinterpret_cast<ConstStringPtr>("\x04Quit");
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would run on and swallow it. "Error" below is split for the same reason.
    params.cancelText = reinterpret_cast<ConstStringPtr>("\x08"
                                                         "Continue");
    params.defaultButton = kAlertStdAlertOKButton;
    params.cancelButton = kAlertStdAlertCancelButton;
    SInt16 hit = 0;
    EXPECT_EQ(noErr, StandardAlert(kAlertCautionAlert,
                                   reinterpret_cast<ConstStr255Param>("\x05"
                                                                      "Error"),
                                   reinterpret_cast<ConstStr255Param>("\x0BWhat to do."), &params, &hit));
    // With no scripted answer waiting, the alert is answered by its default button, here the OK
    // button, number 1.
    EXPECT_EQ(1, hit);
    EXPECT_EQ(1, TBDialogs_AlertCount());
    const AlertTexts t = LastAlert();
    EXPECT_EQ(kAlertCautionAlert, t.type);
    EXPECT_STREQ("Error", t.error);
    EXPECT_STREQ("What to do.", t.explanation);
    EXPECT_EQ("Quit", Button(1));
    EXPECT_EQ("Continue", Button(2));
    EXPECT_EQ("<none>", Button(3));
}

TEST_F(MiscManagerTest, StandardAlertAnswersScriptedHitsInOrderThenTheDefault) {
    AlertStdAlertParamRec params = {};
    // The value -1 stands for the standard label and is not an address, so it must be checked
    // before the pointer is read. The label turns out as "OK".
    params.defaultText = reinterpret_cast<ConstStringPtr>(-1); // the standard text
    params.defaultButton = 2;
    // Answers are used up in the order pushed: 3, then 1. The third alert finds none left and
    // falls back to the default button, 2.
    TBDialogs_PushAlertAnswer(3);
    TBDialogs_PushAlertAnswer(1);
    SInt16 hits[3] = {};
    for (SInt16& hit : hits)
        StandardAlert(kAlertNoteAlert, nullptr, nullptr, &params, &hit);
    EXPECT_EQ(3, hits[0]);
    EXPECT_EQ(1, hits[1]);
    EXPECT_EQ(2, hits[2]);
    EXPECT_EQ("OK", Button(1));
    SInt16 hit = 0;
    // Without parameters the default is button 1, and null texts are recorded as empty strings.
    StandardAlert(kAlertStopAlert, nullptr, nullptr, nullptr, &hit);
    EXPECT_EQ(1, hit);
    EXPECT_EQ(4, TBDialogs_AlertCount());
    EXPECT_STREQ("", LastAlert().error);
}

TEST_F(MiscManagerTest, LastAlertTextsAreCutToTheCapacity) {
    StandardAlert(kAlertNoteAlert,
                  reinterpret_cast<ConstStr255Param>("\x0A"
                                                     "0123456789"),
                  nullptr, nullptr, nullptr);
    // The capacity includes the terminating zero, so five bytes hold four characters: "0123" of
    // the ten.
    char error[5];
    char explanation[5];
    TBDialogs_LastAlert(nullptr, error, explanation, sizeof error);
    EXPECT_STREQ("0123", error);
    EXPECT_STREQ("", explanation);
}

TEST_F(MiscManagerTest, SysBeepCountsAndResetClearsTheDialogs) {
    SysBeep(50);
    SysBeep(50);
    EXPECT_EQ(2, TBDialogs_BeepCount());
    // The result pointer may be null when the caller does not need the button.
    StandardAlert(kAlertNoteAlert, nullptr, nullptr, nullptr, nullptr);
    // Pushed after the alert, so it is still waiting when the reset comes.
    TBDialogs_PushAlertAnswer(2);
    TBControl_Reset();
    EXPECT_EQ(0, TBDialogs_BeepCount());
    EXPECT_EQ(0, TBDialogs_AlertCount());
    SInt16 hit = 0;
    StandardAlert(kAlertNoteAlert, nullptr, nullptr, nullptr, &hit);
    EXPECT_EQ(1, hit); // the scripted answer went with the reset
}

} // namespace
