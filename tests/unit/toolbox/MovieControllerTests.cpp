// The standard movie controller: layout, the actions and the filter that hears them, clicks, keys,
// idle time and the movie clock, drawing.
#include "Components.h"
#include "tests/unit/toolbox/ControllerTestSupport.h"
#include "tests/unit/toolbox/QTWorld.h"

namespace movietest {

namespace {

// Drives a movie controller through the public MC calls and checks the result on the movie, the
// controller's bounds, a log of filtered actions or drawn pixels. Tests open a clip, make a
// controller over it, act, then dispose the controller before the movie. The numbers rest on one
// clip: 160 wide and 48 high, 1800 units long at 600 units a second, with frames 600 units apart.
// Rectangles read top, left, bottom, right and points read v then h, while pixel lookups take h
// first. Time moves only when a test advances the manual clock and then idles the controller.
class MovieControllerTest : public ControllerTest {};

TEST_F(MovieControllerTest, TopLeftMoviePutsTheMovieAtTheCornerWithTheBarUnderIt) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    Rect box;
    GetMovieBox(m, &box);
    EXPECT_TRUE(SameRect(box, 10, 20, 58, 180));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 10, 20, 74, 180)) << "attached: the movie and the 16-pixel bar";
    EXPECT_EQ(1, MCIsControllerAttached(mc));
    EXPECT_EQ(noErr, MCSetControllerAttached(mc, false));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 58, 20, 74, 180)) << "detached: the bar alone";
    // Hiding comes before attaching again, so the next bounds can only be the movie's: the bottom
    // falls from 74 to 58 because a hidden bar adds nothing.
    EXPECT_EQ(noErr, MCSetVisible(mc, false));
    EXPECT_EQ(noErr, MCSetControllerAttached(mc, true));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 10, 20, 58, 180)) << "hidden: the movie alone";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, WithoutFlagsTheMovieIsCentredAboveTheBar) {
    Movie m = OpenClip();
    // The bar takes 16 of the 116 rows, leaving 100 by 164 for the movie. Centring 48 by 160 in
    // that gives (100 - 48) / 2 = 26 for the top and (164 - 160) / 2 = 2 for the left.
    MovieController mc = Make(m, 0, Rect{0, 0, 116, 164});
    Rect box;
    GetMovieBox(m, &box);
    EXPECT_TRUE(SameRect(box, 26, 2, 74, 162));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, BoundsSetWhileAttachedSizeTheMovieAndDetachedPlaceTheBar) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // Attached bounds cover movie and bar together, so 116 rows less the bar's 16 leave a movie
    // 100 high. It is stretched to the full 200 width, with no regard for the clip's own
    // proportions.
    const Rect whole = {0, 0, 116, 200};
    EXPECT_EQ(noErr, MCSetControllerBoundsRect(mc, &whole));
    Rect box;
    GetMovieBox(m, &box);
    EXPECT_TRUE(SameRect(box, 0, 0, 100, 200));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 0, 0, 116, 200));
    MCSetControllerAttached(mc, false);
    // Asks for a bar 40 high on purpose: top, left and width are taken, but the bottom comes back
    // as 300 + 16 = 316.
    const Rect bar = {300, 5, 340, 105};
    EXPECT_EQ(noErr, MCSetControllerBoundsRect(mc, &bar));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 300, 5, 316, 105)) << "the bar keeps its own height";
    // With separate rectangles the movie and the bar need not touch: here the movie ends at 41 and
    // the bar starts at 50.
    const Rect movieRect = {1, 2, 41, 82}, barRect = {50, 2, 66, 82};
    EXPECT_EQ(noErr, MCPositionController(mc, &movieRect, &barRect, 0));
    GetMovieBox(m, &box);
    EXPECT_TRUE(SameRect(box, 1, 2, 41, 82));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 50, 2, 66, 82));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, ValueActionsAreReadBackByTheirGetters) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    struct Case {
        short set, get;
    };
    const Case cases[] = {
        {mcActionSetKeysEnabled, mcActionGetKeysEnabled},
        {mcActionSetUseBadge, mcActionGetUseBadge},
        {mcActionSetDragEnabled, mcActionGetDragEnabled},
        {mcActionSetPlaySelection, mcActionGetPlaySelection},
        {mcActionSetPlayEveryFrame, mcActionGetPlayEveryFrame},
        {mcActionSetLooping, mcActionGetLooping},
        {mcActionSetLoopIsPalindrome, mcActionGetLoopIsPalindrome},
    };
    for (const Case& c : cases) {
        // Going on, off and on again catches a setter that only works once. Ending on 1 also
        // matters: the hint check after the loop needs looping and palindrome both left on.
        for (Boolean v : {Boolean(1), Boolean(0), Boolean(1)}) {
            EXPECT_EQ(noErr, MCDoAction(mc, c.set, Value(v))) << c.set;
            // 2 is neither answer, so a getter that returns noErr without writing its result fails
            // the comparison.
            Boolean got = 2;
            EXPECT_EQ(noErr, MCDoAction(mc, c.get, &got)) << c.get;
            EXPECT_EQ(v, got) << c.get;
        }
    }
    EXPECT_EQ(long(hintsLoop | hintsPalindrome), TBQT_MoviePlayHints(m) & (hintsLoop | hintsPalindrome));
    // Only looping is switched off; the palindrome setting is still on, yet both hints must leave
    // the movie, since palindrome means nothing without looping.
    MCDoAction(mc, mcActionSetLooping, Value(false));
    EXPECT_EQ(0, TBQT_MoviePlayHints(m) & (hintsLoop | hintsPalindrome));
    EXPECT_EQ(long(badComponentSelector), long(MCDoAction(mc, 500, nullptr)));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, FlagsAndExplicitFlagsAreKeptApart) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // The top bit of the value picks the set that is written: with it, 0x4 goes to the explicit
    // flags; without it, the next call's 0x22 goes to the plain ones. Neither call may disturb the
    // other set.
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionSetFlags, Value(long(0x80000000u | 0x4))));
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionSetFlags, Value(0x22)));
    UInt32 flags = 0;
    MCDoAction(mc, mcActionGetFlags, &flags);
    EXPECT_EQ(0x22u, flags);
    // The getter's variable is an input too: holding the explicit bit, it asks for the explicit
    // set, and holding 0, as above, for the plain one. The selector bit itself is not part of the
    // answer.
    flags = kQTVRExplicitFlagSet;
    MCDoAction(mc, mcActionGetFlags, &flags);
    EXPECT_EQ(0x4u, flags);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, PlayVolumeTimeAndSelectionActionsReachTheMovie) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // Rates are 16.16 fixed point, so 0x20000 is double speed, and the negative rate below is
    // normal speed backwards.
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionPlay, Value(0x20000)));
    Fixed rate = 0;
    MCDoAction(mc, mcActionGetPlayRate, &rate);
    EXPECT_EQ(0x20000, rate);
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionPlay, Value(0)));
    EXPECT_EQ(0, GetMovieRate(m));
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionPrerollAndPlay, Value(-0x10000)));
    EXPECT_EQ(-0x10000, GetMovieRate(m)) << "backwards from the start begins at the end";
    MCDoAction(mc, mcActionPlay, Value(0));

    // The record carries its own scale: 1 at scale 2 must be converted to the movie's 600, giving
    // 600 / 2 = 300.
    TimeRecord at = Record(1, 2); // half a second
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionGoToTime, &at));
    TimeScale scale = 0;
    EXPECT_EQ(300, MCGetCurrentTime(mc, &scale));
    EXPECT_EQ(600, scale);

    // Volume is 8.8 fixed point, where 0x100 is full, so 0x80 is half.
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionSetVolume, Value(0x80)));
    short volume = 0;
    MCDoAction(mc, mcActionGetVolume, &volume);
    EXPECT_EQ(0x80, volume);

    TimeRecord begin = Record(600), duration = Record(900);
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionSetSelectionBegin, &begin));
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionSetSelectionDuration, &duration));
    TimeValue s = 0, d = 0;
    GetMovieSelection(m, &s, &d);
    EXPECT_EQ(600, s);
    EXPECT_EQ(900, d);
    // Starts with a zero scale, so the 600 checked below must have been filled in by the action
    // along with the value.
    TimeRecord got = {};
    MCDoAction(mc, mcActionGetSelectionDuration, &got);
    EXPECT_EQ(900u, got.value.lo);
    EXPECT_EQ(600, got.scale);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, StepsGoFrameByFrameAndStopAtTheEnds) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    struct Case {
        long steps;
        TimeValue expected;
    };
    // The rows run in order on one movie, each starting where the last one stopped. From 1800 a
    // further step stays at 1800, -2 from 1200 reaches 0, and -1 from there stays at 0. Changing
    // or moving a row changes what the later ones should expect.
    const Case cases[] = {{1, 600}, {1, 1200}, {1, 1800}, {1, 1800}, {-1, 1200}, {-2, 0}, {-1, 0}, {3, 1800}};
    for (const Case& c : cases) {
        EXPECT_EQ(noErr, MCDoAction(mc, mcActionStep, Value(c.steps)));
        EXPECT_EQ(c.expected, GetMovieTime(m, nullptr)) << c.steps;
    }
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, TheFilterHearsEveryActionAndCanRefuseIt) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    FilterLog log;
    log.refuse = {mcActionPlay};
    EXPECT_EQ(noErr, MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log)));
    // A refusal is not an error to the caller: the action still answers noErr and only its effect
    // is missing.
    EXPECT_EQ(noErr, MCDoAction(mc, mcActionPlay, Value(0x10000)));
    EXPECT_EQ(0, GetMovieRate(m)) << "refused";
    MCDoAction(mc, mcActionSetVolume, Value(0x40));
    EXPECT_EQ(0x40, GetMovieVolume(m));
    // The refused play is in the log as well, because the filter is asked before the action is
    // carried out.
    EXPECT_EQ((std::vector<short>{mcActionPlay, mcActionSetVolume}), log.actions);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, AFilterThatDisposesTheControllerEndsTheCall) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    FilterLog log;
    log.disposeOn = mc;
    MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log));
    const Point play = {60, 40}; // v, h: the play button
    // The controller goes away while this call is still running, so the click must end there
    // without touching it again. The rate of 0 below shows that the click never went on to play.
    EXPECT_EQ(noErr, MCClick(mc, nullptr, play, 0, 0));
    EXPECT_EQ(long(badComponentInstance), long(MCIdle(mc)));
    EXPECT_EQ(0, GetMovieRate(m));
    // Only the movie is left to dispose: the filter has already disposed the controller, and doing
    // so does not take the movie with it.
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, ClicksOnTheBarsPartsActThroughTheFilter) {
    Movie m = OpenClip();
    MovieController mc = Make(m); // movie 20..180 x 10..58, bar 58..74
    FilterLog log;
    MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log));
    // The speaker is the first button (the movie has sound), then play; the step buttons end the bar.
    MCClick(mc, nullptr, Point{60, 40}, 0, 0);
    EXPECT_EQ((std::vector<short>{mcActionMouseDown, mcActionPlay}), log.actions);
    EXPECT_NE(0, GetMovieRate(m));
    // The same button toggles: the first click started the movie and this one stops it. The clock
    // has not moved, so the time is still 0 for the step clicks below.
    MCClick(mc, nullptr, Point{60, 40}, 0, 0);
    EXPECT_EQ(0, GetMovieRate(m));
    // Muting negates the volume instead of zeroing it, so 0x100 becomes -0x100 and the level can
    // be restored later.
    MCClick(mc, nullptr, Point{60, 24}, 0, 0);
    EXPECT_EQ(-0x100, GetMovieVolume(m)) << "the speaker mutes";
    MCClick(mc, nullptr, Point{60, 170}, 0, 0);
    EXPECT_EQ(600, GetMovieTime(m, nullptr)) << "step forward";
    MCClick(mc, nullptr, Point{60, 156}, 0, 0);
    EXPECT_EQ(0, GetMovieTime(m, nullptr)) << "step back";
    // Emptied so that the next comparison sees this click's actions alone.
    log.actions.clear();
    MCClick(mc, nullptr, Point{62, 146}, 0, 0); // the right end of the slider
    EXPECT_EQ((std::vector<short>{mcActionMouseDown, mcActionGoToTime}), log.actions);
    EXPECT_EQ(1800, GetMovieTime(m, nullptr));
    log.actions.clear();
    // Inside the movie, not the bar. The press is heard as a mouse down, then as a movie click,
    // and only then turned into play, so a filter can step in at any of the three stages.
    MCClick(mc, nullptr, Point{30, 50}, 0, 0);
    EXPECT_EQ((std::vector<short>{mcActionMouseDown, mcActionMovieClick, mcActionPlay}), log.actions);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, WithoutSoundTheSpeakerGoesUnlessSetExplicitly) {
    // Opened without sound, so the bar drops the speaker and the buttons move left: h 24, the
    // speaker's place in the test above, now hits play.
    Movie m = OpenClip(false);
    MovieController mc = Make(m);
    MCClick(mc, nullptr, Point{60, 24}, 0, 0); // the first button is play now
    EXPECT_NE(0, GetMovieRate(m));
    MCDoAction(mc, mcActionPlay, Value(0));
    // Marks the speaker flag as explicit but leaves it clear in the plain set. That tells the
    // controller to take the clear flag at its word and show the speaker even though there is no
    // sound, so the same click at h 24 now mutes and no longer plays.
    MCDoAction(mc, mcActionSetFlags, Value(long(kQTVRExplicitFlagSet | mcFlagSuppressSpeakerButton)));
    MCClick(mc, nullptr, Point{60, 24}, 0, 0);
    EXPECT_EQ(0, GetMovieRate(m));
    EXPECT_EQ(-0x100, GetMovieVolume(m));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, TheCustomButtonAndSuppressedStepButtonsChangeTheBar) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    FilterLog log;
    MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log));
    MCDoAction(mc, mcActionSetFlags, Value(mcFlagSuppressStepButtons | mcFlagsUseCustomButton));
    // Setting the flags is an action too and has been heard by the filter, so the log is emptied
    // before the click.
    log.actions.clear();
    // At h 170 an ordinary bar has its step forward button. The time staying at 0 shows that the
    // custom button has taken the place and that no step happens underneath it.
    MCClick(mc, nullptr, Point{60, 170}, 0, 0);
    EXPECT_EQ((std::vector<short>{mcActionMouseDown, mcActionCustomButtonClick}), log.actions);
    EXPECT_EQ(0, GetMovieTime(m, nullptr));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, TheBadgeOfAHiddenControllerShowsItAndTheSizeChangeIsHeard) {
    Movie m = OpenClip();
    MovieController mc = Make(m, mcTopLeftMovie | mcNotVisible | mcWithBadge);
    EXPECT_EQ(0, MCGetVisible(mc));
    FilterLog log;
    MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log));
    // The click lies 8 rows above the movie's bottom edge at 58 and 5 columns right of its left
    // edge at 20.
    MCClick(mc, nullptr, Point{50, 25}, 0, 0); // the badge: the movie's bottom-left corner
    EXPECT_EQ(1, MCGetVisible(mc));
    EXPECT_TRUE(log.Heard(mcActionBadgeClick));
    EXPECT_TRUE(log.Heard(mcActionControllerSizeChanged));
    log.actions.clear();
    MCSetVisible(mc, true);
    EXPECT_TRUE(log.actions.empty()) << "no change, no notice";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, KeysActOnlyWhenEnabled) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // Keys start switched off: the space is answered with 0, not handled, and must not start the
    // movie.
    EXPECT_EQ(0, MCKey(mc, ' ', 0));
    EXPECT_EQ(0, GetMovieRate(m));
    MCDoAction(mc, mcActionSetKeysEnabled, Value(true));
    struct Case {
        char key;
        long handled;
        TimeValue time;
    };
    // The rows build on each other: 0x1D goes forward one frame of 600 and 0x1C goes back one. The
    // unknown 'x' answers 0, so the caller may use the key, and leaves the time alone.
    const Case cases[] = {{0x1D, 1, 600}, {0x1D, 1, 1200}, {0x1C, 1, 600}, {'x', 0, 600}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.handled, long(MCKey(mc, SInt8(c.key), 0))) << int(c.key);
        EXPECT_EQ(c.time, GetMovieTime(m, nullptr)) << int(c.key);
    }
    // Fixes the starting level, so the key's step can be read off: 0x100 - 0x20 = 0xE0.
    MCDoAction(mc, mcActionSetVolume, Value(0x100));
    EXPECT_EQ(1, MCKey(mc, 0x1F, 0));
    EXPECT_EQ(0xE0, GetMovieVolume(m));
    EXPECT_EQ(1, MCKey(mc, ' ', 0));
    EXPECT_NE(0, GetMovieRate(m));
    FilterLog log;
    log.refuse = {mcActionKey};
    MCSetActionFilterWithRefCon(mc, &FilterLog::Filter, RefOf(&log));
    // The movie is playing and a space would stop it. With the filter refusing the key the rate
    // stays nonzero, yet the answer is 1, so the caller does not handle the key a second time.
    EXPECT_EQ(1, MCKey(mc, ' ', 0)) << "the filter took it";
    EXPECT_NE(0, GetMovieRate(m));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, IdleTimeLetsTheManualClockMoveTheMovie) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    MCDoAction(mc, mcActionPlay, Value(0x10000));
    // The clock counts milliseconds: 500 at 600 units a second is 300 units.
    TBQT_AdvanceClock(500);
    EXPECT_EQ(noErr, MCIdle(mc));
    EXPECT_EQ(300, MCGetCurrentTime(mc, nullptr));
    // Another 3000 units would reach 3300, so the time is held at the clip's end, 1800, and the
    // rate drops to 0.
    TBQT_AdvanceClock(5000);
    MCIdle(mc);
    EXPECT_EQ(1800, MCGetCurrentTime(mc, nullptr));
    EXPECT_EQ(0, GetMovieRate(m)) << "stopped at the end";
    MCDoAction(mc, mcActionSetLooping, Value(true));
    // Play is needed again because the movie stopped, and playing from the end starts over at 0.
    // Then 3500 ms is 2100 units, and 2100 - 1800 = 300.
    MCDoAction(mc, mcActionPlay, Value(0x10000));
    TBQT_AdvanceClock(3500);
    MCIdle(mc);
    EXPECT_EQ(300, MCGetCurrentTime(mc, nullptr)) << "looped round";
    MCDoAction(mc, mcActionSetLoopIsPalindrome, Value(true));
    // 2000 ms is 1200 units, and 300 + 1200 = 1500 holds only if the movie is moving forward at
    // this point.
    TBQT_AdvanceClock(2000);
    MCIdle(mc);
    EXPECT_EQ(1500, MCGetCurrentTime(mc, nullptr)) << "back and forth: a third pass runs forward again";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, PlayingTheSelectionStaysInsideIt) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // The selection runs from 600 to 1200. Playing from 600 for 3000 ms would cover 1800 units and
    // reach 2400, past even the movie's end, so stopping at 1200 shows the selection's limit at
    // work.
    TimeRecord begin = Record(600), duration = Record(600);
    MCDoAction(mc, mcActionSetSelectionBegin, &begin);
    MCDoAction(mc, mcActionSetSelectionDuration, &duration);
    MCDoAction(mc, mcActionSetPlaySelection, Value(true));
    TimeRecord start = Record(600);
    MCDoAction(mc, mcActionGoToTime, &start);
    MCDoAction(mc, mcActionPlay, Value(0x10000));
    TBQT_AdvanceClock(3000);
    MCIdle(mc);
    EXPECT_EQ(1200, MCGetCurrentTime(mc, nullptr));
    // Playing the selection works through the movie's active segment, so switching it off must
    // remove that segment; a start of -1 stands for no segment.
    MCDoAction(mc, mcActionSetPlaySelection, Value(false));
    TimeValue segment = 0, length = 0;
    GetMovieActiveSegment(m, &segment, &length);
    EXPECT_EQ(-1, segment) << "the whole movie again";
    // Set straight on the movie, behind the controller's back. With selection play off, a change
    // of the selection must not overwrite or clear it.
    SetMovieActiveSegment(m, 300, 300);
    MCDoAction(mc, mcActionSetSelectionBegin, &begin);
    GetMovieActiveSegment(m, &segment, &length);
    EXPECT_EQ(300, segment) << "the client's own segment stays";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, ControllerInfoTellsWhatTheControllerCanDo) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    long flags = 0;
    EXPECT_EQ(noErr, MCGetControllerInfo(mc, &flags));
    EXPECT_EQ(long(mcInfoHasSound), flags);
    MCDoAction(mc, mcActionSetLooping, Value(true));
    MCDoAction(mc, mcActionPlay, Value(0x10000));
    MCEnableEditing(mc, true);
    // A selection that is not empty makes cut, copy and clear available, and editing must be
    // enabled as well. The whole word is compared, so a stray paste or undo bit would fail too.
    SetMovieSelection(m, 0, 600);
    MCGetControllerInfo(mc, &flags);
    EXPECT_EQ(long(mcInfoHasSound | mcInfoIsPlaying | mcInfoIsLooping | mcInfoEditingEnabled |
                   mcInfoCutAvailable | mcInfoCopyAvailable | mcInfoClearAvailable),
              flags);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, AnythingButALiveControllerIsRefused) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // From here mc is kept as a stale value on purpose. Calls that return a result code must
    // answer badComponentInstance for it, just as for null, and those that return a movie have
    // only null to give.
    DisposeMovieController(mc);
    Rect r = {};
    EXPECT_EQ(long(badComponentInstance), long(MCGetControllerBoundsRect(mc, &r)));
    EXPECT_EQ(long(badComponentInstance), long(MCDoAction(mc, mcActionPlay, nullptr)));
    EXPECT_EQ(long(badComponentInstance), long(MCDoAction(nullptr, mcActionPlay, nullptr)));
    EXPECT_EQ(nullptr, MCGetIndMovie(mc, 0));
    EXPECT_EQ(nullptr, MCCopy(mc));
    DisposeMovieController(mc); // a second dispose does nothing
    const Rect area = {0, 0, 100, 100};
    // With no controller to carry an error code, the reason for the null has to be fetched through
    // GetMoviesError.
    EXPECT_EQ(nullptr, NewMovieController(nullptr, &area, 0));
    EXPECT_EQ(invalidMovie, GetMoviesError());
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, TheControllerComponentFollowsTheMoviesControllerType) {
    struct Case {
        OSType ctyp;
        OSType subtype;
    };
    // A movie that names no controller type, 0, falls back to the standard controller; one that
    // names the QTVR type gets that subtype.
    const Case cases[] = {{0, kStandardControllerSubType}, {kQTVRQTVRType, kQTVRQTVRType}};
    for (const Case& c : cases) {
        Movie m = OpenClip(true, c.ctyp);
        MovieController mc = Make(m);
        ComponentDescription d = {};
        // The Component Manager accepts an open instance where it expects a component, which is
        // what makes this cast work.
        EXPECT_EQ(noErr, GetComponentInfo(reinterpret_cast<Component>(mc), &d, nullptr, nullptr, nullptr));
        EXPECT_EQ(OSType(MovieControllerComponentType), d.componentType);
        EXPECT_EQ(c.subtype, d.componentSubType);
        EXPECT_EQ(m, MCGetIndMovie(mc, 0));
        DisposeMovieController(mc);
        DisposeMovie(m);
    }
}

TEST_F(MovieControllerTest, ClipAndWindowRegionsFollowTheMovieAndTheBar) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    RgnHandle rgn = MCGetWindowRgn(mc, nullptr);
    Rect r;
    r = (**rgn).rgnBBox; // QuickTime's region, read in place
    EXPECT_TRUE(SameRect(r, 10, 20, 74, 180));
    // The region was made for this call and belongs to the caller, so each one fetched here is
    // disposed here.
    QTMLDisposeRgn(rgn);
    RgnHandle clip = QTMLNewRgn();
    const Rect clipBox = {0, 0, 50, 50};
    QTMLRectRgn(clip, &clipBox);
    EXPECT_EQ(noErr, MCSetClip(mc, clip, nullptr));
    // Disposed before the clip is put to use, so the controller must hold its own copy and not
    // this handle.
    QTMLDisposeRgn(clip);
    rgn = MCGetWindowRgn(mc, nullptr);
    r = (**rgn).rgnBBox; // QuickTime's region, read in place
    // The window region is the union of movie and bar cut by the clip: bottom 74 and right 180
    // both come down to 50, while top 10 and left 20 already lie inside.
    EXPECT_TRUE(SameRect(r, 10, 20, 50, 50));
    QTMLDisposeRgn(rgn);
    // The two start values differ so that both results prove something: got must turn from null to
    // a region, and movieClip from a non-null marker to null, as no movie clip was set.
    RgnHandle got = nullptr, movieClip = reinterpret_cast<RgnHandle>(1);
    MCGetClip(mc, &got, &movieClip);
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(nullptr, movieClip);
    QTMLDisposeRgn(got);
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, DrawingPaintsTheFrameAndTheBarOrTheBadge) {
    Movie m = OpenClip();
    QTWorld world(32, 240, 240);
    MovieController mc = Make(m);
    // The controller must be pointed at the off-screen world before it draws, or the pixels read
    // below would not be its work.
    MCSetControllerPort(mc, world.get());
    EXPECT_EQ(world.get(), MCGetControllerPort(mc));
    MCActivate(mc, nullptr, true);
    EXPECT_EQ(noErr, MCDraw(mc, nullptr));
    EXPECT_EQ(kRed, world.Pixel(50, 30)) << "the first frame";
    const RGBColor face = {0xDDDD, 0xDDDD, 0xDDDD};
    EXPECT_EQ(face, world.Pixel(36, 60)) << "the bar's face beside the play button";
    EXPECT_EQ(kWhite, world.Pixel(100, 100)) << "nothing outside";
    EXPECT_EQ(kBlack, world.Pixel(54, 65)) << "the thumb at the start of the slider";
    TimeRecord end = Record(1800);
    MCDoAction(mc, mcActionGoToTime, &end);
    MCDraw(mc, nullptr);
    EXPECT_FALSE(kBlack == world.Pixel(54, 65)) << "the thumb moved";
    EXPECT_EQ(kBlack, world.Pixel(146, 65)) << "to the end of the slider";

    MCDoAction(mc, mcActionSetUseBadge, Value(true));
    MCSetVisible(mc, false);
    // Wiped to white, so that a white pixel afterwards means this draw left it alone; otherwise
    // the bar from the earlier draws would still be there.
    world.Paint(Rect{0, 0, 240, 240}, kWhite);
    MCDraw(mc, nullptr);
    const RGBColor badge = {0xFFFF, 0xCCCC, 0x0000};
    EXPECT_EQ(badge, world.Pixel(25, 50));
    EXPECT_EQ(kWhite, world.Pixel(36, 60)) << "no bar";
    // h 19 is one column left of the movie's edge at 20, where a frame would run.
    EXPECT_EQ(kWhite, world.Pixel(19, 30)) << "no frame unless asked for";
    DisposeMovieController(mc);

    // A second controller on the same movie, made only after the first is gone, this time with the
    // frame asked for at creation.
    mc = Make(m, mcTopLeftMovie | mcWithFrame);
    MCSetControllerPort(mc, world.get());
    MCDraw(mc, nullptr);
    const RGBColor edge = {0x5555, 0x5555, 0x5555};
    EXPECT_EQ(edge, world.Pixel(19, 30)) << "the frame just outside the movie";
    // The suppress flag wins over the frame requested at creation, and takes effect at the next
    // draw without making a new controller.
    MCDoAction(mc, mcActionSetFlags, Value(mcFlagSuppressMovieFrame));
    world.Paint(Rect{0, 0, 240, 240}, kWhite);
    MCDraw(mc, nullptr);
    EXPECT_EQ(kWhite, world.Pixel(19, 30)) << "suppressed";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, PlayerEventsReachTheControllerThatTheyConcern) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // Enabled first, so that the key refused further down can only be refused because the
    // controller is inactive.
    MCDoAction(mc, mcActionSetKeysEnabled, Value(true));
    EventRecord e = {};
    e.what = mouseDown;
    e.where = Point{150, 150}; // outside
    EXPECT_EQ(0, MCIsPlayerEvent(mc, &e));
    e.where = Point{60, 40}; // the play button
    EXPECT_EQ(1, MCIsPlayerEvent(mc, &e));
    EXPECT_NE(0, GetMovieRate(m));
    e = {};
    e.what = keyDown;
    e.message = ' ';
    EXPECT_EQ(0, MCIsPlayerEvent(mc, &e)) << "an inactive controller takes no keys";
    MCActivate(mc, nullptr, true);
    EXPECT_EQ(1, MCIsPlayerEvent(mc, &e));
    // The click on the play button left the movie running, so the accepted space stops it.
    EXPECT_EQ(0, GetMovieRate(m));
    e = {};
    e.what = nullEvent;
    EXPECT_EQ(0, MCIsPlayerEvent(mc, &e));
    EXPECT_EQ(0, MCIsPlayerEvent(mc, nullptr));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

TEST_F(MovieControllerTest, SetMovieMovesTheMovieToThePointAndTheBarFollows) {
    Movie m = OpenClip();
    MovieController mc = Make(m);
    // The point is v 100, h 5. The movie keeps its size, so it spans 100 to 148 and 5 to 165, and
    // the attached bar adds 16 rows down to 164.
    EXPECT_EQ(noErr, MCSetMovie(mc, m, nullptr, Point{100, 5}));
    EXPECT_TRUE(SameRect(BoundsOf(mc), 100, 5, 164, 165));
    EXPECT_EQ(noErr, MCMovieChanged(mc, m));
    EXPECT_EQ(paramErr, MCMovieChanged(mc, nullptr));
    // Taking the movie away leaves the controller alive but empty. It does not dispose the movie,
    // which this test still has to do at the end.
    EXPECT_EQ(noErr, MCSetMovie(mc, nullptr, nullptr, Point{0, 0}));
    EXPECT_EQ(nullptr, MCGetIndMovie(mc, 0));
    EXPECT_EQ(paramErr, MCDoAction(mc, mcActionPlay, Value(0x10000))) << "no movie to play";
    DisposeMovieController(mc);
    DisposeMovie(m);
}

} // namespace

} // namespace movietest
