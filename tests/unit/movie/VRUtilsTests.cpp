// The QuickTime VR and controller helpers on movies made in process: the first VR track, the
// controller bar's height, and the controller buttons by their flags.
#include <gtest/gtest.h>

#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "movie/VRUtils.h"

namespace {

// Each test starts with an empty active movie, adds the tracks it needs and then makes a
// controller over them. The helpers under test work on that movie or controller, and the tests
// read the result back through the movie controller calls. fController may stay null, since not
// every test makes one, so TearDown checks it and disposes it before the movie.
class VRUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
        fMovie = NewMovie(newMovieActive);
        ASSERT_NE(nullptr, fMovie);
    }
    void TearDown() override {
        if (fController) DisposeMovieController(fController);
        DisposeMovie(fMovie);
        ExitMovies();
        TBControl_Reset();
    }
    // The media get no samples, as only the track's type and size matter here. The volume 0x100 is
    // 1.0 in 8.8 fixed point.
    Track AddTrack(OSType mediaType, Fixed width = 0, Fixed height = 0) {
        Track t = NewMovieTrack(fMovie, width, height, 0x100);
        EXPECT_NE(nullptr, NewTrackMedia(t, mediaType, 600, nullptr, 0));
        return t;
    }
    // Overwrites fController without disposing the old one, so a test that wants a second
    // controller must dispose the first itself.
    MovieController MakeController(long flags = mcTopLeftMovie) {
        const Rect r = {0, 0, 100, 100};
        fController = NewMovieController(fMovie, &r, flags);
        EXPECT_NE(nullptr, fController);
        return fController;
    }
    Movie fMovie = nullptr;
    MovieController fController = nullptr;
};

TEST_F(VRUtilsTest, TheFirstVRTrackIsFoundPastOtherTracks) {
    EXPECT_EQ(nullptr, VRUtils_GetFirstVRTrack(fMovie));
    AddTrack(VideoMediaType, 0x100000, 0x100000);
    AddTrack(SoundMediaType);
    Track vr = AddTrack(kQTVRQTVRType);
    // The second VR track makes sure that the earliest match is returned, not the last.
    AddTrack(kQTVRQTVRType);
    EXPECT_EQ(vr, VRUtils_GetFirstVRTrack(fMovie));
}

TEST_F(VRUtilsTest, TheBarIsMeasuredVisibleAndDetachedAndBothStatesComeBack) {
    // Track sizes are 16.16 fixed point: 0x400000 is 64 and 0x300000 is 48.
    AddTrack(VideoMediaType, 0x400000, 0x300000);
    MovieController mc = MakeController(mcTopLeftMovie | mcNotVisible);
    // The bar starts out both hidden and detached, so measuring it must not leave either state
    // changed. The second half repeats this from the opposite states.
    MCSetControllerAttached(mc, false);
    EXPECT_EQ(kMCBarHeight, VRUtils_GetControllerBarHeight(mc));
    EXPECT_EQ(0, MCGetVisible(mc));
    EXPECT_EQ(0, MCIsControllerAttached(mc));
    MCSetVisible(mc, true);
    MCSetControllerAttached(mc, true);
    EXPECT_EQ(kMCBarHeight, VRUtils_GetControllerBarHeight(mc));
    EXPECT_EQ(1, MCGetVisible(mc));
    EXPECT_EQ(1, MCIsControllerAttached(mc));
}

TEST_F(VRUtilsTest, ShowAndHideMarkTheFlagExplicitAndSetTheControllersFlags) {
    AddTrack(VideoMediaType, 0x400000, 0x300000);
    MovieController mc = MakeController();
    const long flags[] = {mcFlagSuppressStepButtons, long(mcFlagQTVRSuppressBackBtn),
                          long(mcFlagQTVRSuppressHotSpotNames)};
    for (long flag : flags) {
        // These are suppress flags: a set flag means a hidden button, so visible is the cleared
        // state.
        EXPECT_TRUE(VRUtils_IsControllerButtonVisible(mc, flag)) << flag;
        VRUtils_HideControllerButton(mc, flag);
        EXPECT_FALSE(VRUtils_IsControllerButtonVisible(mc, flag)) << flag;
        VRUtils_ToggleControllerButton(mc, flag);
        EXPECT_TRUE(VRUtils_IsControllerButtonVisible(mc, flag)) << flag;
        // The value passed in selects what mcActionGetFlags returns: seeded with
        // kQTVRExplicitFlagSet it gives the explicitly set flags, seeded with 0 the controller's
        // current ones.
        long explicitFlags = long(kQTVRExplicitFlagSet);
        MCDoAction(mc, mcActionGetFlags, &explicitFlags);
        EXPECT_TRUE(explicitFlags & flag) << flag;
    }
    long plain = 0;
    MCDoAction(mc, mcActionGetFlags, &plain);
    EXPECT_EQ(0, plain & long(kQTVRExplicitFlagSet)) << "the explicit bit never lands in the flags";
}

TEST_F(VRUtilsTest, TheSpeakerShowsWithSoundOrWhenSetExplicitly) {
    AddTrack(VideoMediaType, 0x400000, 0x300000);
    MovieController mc = MakeController();
    EXPECT_FALSE(VRUtils_IsControllerButtonVisible(mc, mcFlagSuppressSpeakerButton)) << "no sound track";
    VRUtils_ShowControllerButton(mc, mcFlagSuppressSpeakerButton);
    EXPECT_TRUE(VRUtils_IsControllerButtonVisible(mc, mcFlagSuppressSpeakerButton)) << "set explicitly";

    // The new controller starts without the explicit mark set above, so the speaker can only show
    // because of the sound track.
    DisposeMovieController(fController);
    AddTrack(SoundMediaType);
    mc = MakeController();
    EXPECT_TRUE(VRUtils_IsControllerButtonVisible(mc, mcFlagSuppressSpeakerButton)) << "a sound track";
    EXPECT_TRUE(QTUtils_MovieHasSoundTrack(fMovie));
}

TEST_F(VRUtilsTest, ResettingAButtonSetsTheFlagsFromTheExplicitOnes) {
    AddTrack(VideoMediaType, 0x400000, 0x300000);
    MovieController mc = MakeController();
    VRUtils_ShowControllerButton(mc, mcFlagSuppressStepButtons);
    VRUtils_ResetControllerButton(mc, long(mcFlagQTVRSuppressZoomBtns));
    long plain = 0;
    MCDoAction(mc, mcActionGetFlags, &plain);
    // Showing the step buttons made their flag explicit but left it clear, and the reset adds the
    // zoom flag to the explicit ones. Copying that set into the current flags sets both, so the
    // step buttons just shown become suppressed too.
    EXPECT_EQ(long(mcFlagSuppressStepButtons | mcFlagQTVRSuppressZoomBtns), plain);
}

} // namespace
