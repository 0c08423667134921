// A movie area's event method end to end: what the user does in the area reaches the method for
// exactly the codes of its mask, with the event variables filled; its answer makes the controller skip
// the action; the plug-in's own controller calls never reach it; QuickTime VR fills the VR variables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MovieAreaFormTest.h"
#include "ToolboxControl.h"
#include "tests/fixtures/MovieVRFixtures.h"

namespace {

using namespace areatest;

// The bar of a 160 by 120 movie centred in the area: the movie at (72, 90)-(192, 250), the bar below.
constexpr short kBarV = 200;
// The bar starts at 90, so its first 16 pixels are 90 to 105 and 98 is their middle.
constexpr short kPlayH = 98;      // the play button, the bar's first 16 pixels (no sound track)
// The last 32 pixels run from 218 to 249, split into step back and step forward; 226 is the middle
// of the first half.
constexpr short kStepBackH = 226; // the step buttons, its last 32
// With the play button ending at 106 and the step buttons starting at 218, 162 is the exact middle
// of the slider.
constexpr short kSliderH = 162;   // the slider between them
constexpr short kMovieV = 130, kMovieH = 170;

// Ties an area and its movie to the fixture, so that a test can name both after one call to Shown.
// The base class keeps its event senders public, which lets lambdas outside the class drive the
// area.
class EventMethodTest : public MovieAreaFormTest {
protected:
    // Opens an area whose method is called for the codes set in the mask, then attaches a movie of
    // three 600-unit frames, 1800 in all. Calls made during this setup stay in fCalls, so a test
    // that expects an empty list covers the setup too.
    SInt32 Shown(SInt32 mask, std::vector<fixtures::AtomNode> more = {}) {
        fArea = AddArea(WithMethod(mask, std::move(more)));
        fMovie = Attach(fArea, VideoMovie());
        return fArea;
    }
    // The real 0 only holds the place of the output; the rate is read back from the last value.
    double Rate() { return On("KV_GetRate", fMovie, {Value::Real(0)}).values.back().real; }
    SInt32 Time() { return Get("KV_GetCurrentTime", fMovie).second; }

    SInt32 fArea = 0, fMovie = 0;
};

// One row of the table. The code is a bit number, not a mask: Run shifts 1 by it, so code 3 gives
// the mask 8.
struct EventCase {
    const char* what;
    SInt32 code;
    std::vector<fixtures::AtomNode> props;
    std::function<void(EventMethodTest&)> act;
    std::function<void(const MethodCall&)> check;
};

class EventMethodCaseTest : public EventMethodTest {
protected:
    // Gives each case a fresh area with a single code in its mask. A failed ASSERT leaves only
    // this function, so the remaining cases still run, on areas with names of their own.
    void Run(const EventCase& c) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so calls of the previous case would otherwise be checked
        // against this one's code.
        fCalls.clear();
        Shown(SInt32(1) << c.code, c.props);
        c.act(*this);
        // Must stop here on an empty list, because back() below needs at least one call.
        ASSERT_FALSE(fCalls.empty()) << "the method was not called";
        for (const MethodCall& call : fCalls) {
            EXPECT_EQ(c.code, call.code) << "only the masked code";
            EXPECT_EQ(fArea, call.area);
            EXPECT_EQ(fMovie, call.movie);
        }
        // An action may call the method more than once with its code; the variables are checked on
        // the last call.
        c.check(fCalls.back());
        CloseArea();
    }
};

TEST_F(EventMethodCaseTest, EachControllerEventReachesTheMethodWithItsVariables) {
    const EventCase cases[] = {
        {"mouse down in the controller",
         1,
         {},
         [](EventMethodTest& t) { t.Click(kBarV, kSliderH, shiftKey); },
         [](const MethodCall& c) {
             EXPECT_EQ(mouseDown, c.Long("gKVEventWhat"));
             // The point is relative to the area's top left, not to the port: 162 - 10 = 152
             // across and, below, 200 - 20 = 180 down.
             EXPECT_EQ(kSliderH - kArea.left, c.Long("gKVEventWhereH"));
             EXPECT_EQ(kBarV - kArea.top, c.Long("gKVEventWhereV"));
             EXPECT_EQ(shiftKey, c.Long("gKVEventModifiers"));
         }},
        {"key",
         2,
         {Prop("KEYS", 1)},
         [](EventMethodTest& t) { t.Key('x', optionKey); },
         [](const MethodCall& c) {
             EXPECT_EQ(keyDown, c.Long("gKVEventWhat"));
             // The KEYS property has to be 1 for this case: with keys disabled the area leaves a
             // key to the host.
             EXPECT_EQ('x', c.Long("gKVEventChar"));
             EXPECT_EQ(optionKey, c.Long("gKVEventModifiers"));
         }},
        {"play button",
         3,
         {},
         [](EventMethodTest& t) { t.Click(kBarV, kPlayH); },
         [](const MethodCall& c) { EXPECT_DOUBLE_EQ(1.0, c.Real("gKVRate")); }},
        {"slider",
         4,
         {},
         [](EventMethodTest& t) { t.Click(kBarV, kSliderH); },
         [](const MethodCall& c) {
             // A click in the middle of the slider must give a time strictly inside the movie,
             // whatever the exact step from pixels to time.
             EXPECT_GT(c.Long("gKVTime"), 0);
             EXPECT_LT(c.Long("gKVTime"), 1800);
         }},
        {"volume key",
         5,
         {Prop("KEYS", 1)},
         [](EventMethodTest& t) { t.Key(0x1F); },
         [](const MethodCall& c) { EXPECT_EQ(0x100 - 0x20, c.Long("gKVVolume")); }},
        {"step back button",
         6,
         {},
         [](EventMethodTest& t) { t.Click(kBarV, kStepBackH); },
         [](const MethodCall& c) { EXPECT_EQ(-1, c.Long("gKVSteps")); }},
        {"badge",
         7,
         {Prop("CVIS", 0), Prop("BADG", 1)},
         // Without the bar the movie takes the whole height: (80, 90)-(200, 250), the badge at its foot.
         [](EventMethodTest& t) { t.Click(195, 95); },
         [](const MethodCall&) {}},
        {"click in the movie",
         8,
         {},
         [](EventMethodTest& t) { t.Click(kMovieV, kMovieH, cmdKey); },
         [](const MethodCall& c) {
             // Area coordinates again: 170 - 10 = 160 across and 130 - 20 = 110 down.
             EXPECT_EQ(kMovieH - kArea.left, c.Long("gKVEventWhereH"));
             EXPECT_EQ(kMovieV - kArea.top, c.Long("gKVEventWhereV"));
             EXPECT_EQ(cmdKey, c.Long("gKVEventModifiers"));
         }},
        {"custom button",
         9,
         {Prop("PART", 1, 4)},
         [](EventMethodTest& t) { t.Click(kBarV, 245); },
         [](const MethodCall& c) { EXPECT_EQ(mouseDown, c.Long("gKVEventWhat")); }},
        {"select all: the start",
         10,
         {},
         [](EventMethodTest& t) { t.EditMenu(35); },
         [](const MethodCall& c) { EXPECT_EQ(0, c.Long("gKVTime")); }},
        {"select all: the duration",
         11,
         {},
         [](EventMethodTest& t) { t.EditMenu(35); },
         [](const MethodCall& c) { EXPECT_EQ(1800, c.Long("gKVTime")); }},
        {"the badge shows the controller again",
         14,
         {Prop("CVIS", 0), Prop("BADG", 1)},
         [](EventMethodTest& t) { t.Click(195, 95); },
         [](const MethodCall&) {}},
        {"an edit",
         0,
         {Prop("EDIT", 1)},
         [](EventMethodTest& t) {
             // Select all comes first to give the clear, event 34, the whole movie to remove. Its
             // own codes, 10 and 11, are outside this case's mask.
             t.EditMenu(35);
             t.EditMenu(34);
         },
         [](const MethodCall&) {}},
    };
    for (const EventCase& c : cases)
        Run(c);
}

TEST_F(EventMethodTest, OnlyTheCodesOfTheMaskReachTheMethod) {
    Shown(0);
    Click(kBarV, kPlayH);
    EXPECT_TRUE(fCalls.empty()) << "mask 0";
    CloseArea();

    // The method is asked for two codes that one click on the play button raises: the press in the
    // controller comes first, then the change of rate.
    Shown((1 << 1) | (1 << 3));
    Click(kBarV, kPlayH);
    EXPECT_EQ((std::vector<SInt32>{1, 3}), Codes());
    // The method answered 0 to both calls, so the controller carried on and started the movie.
    EXPECT_GT(Rate(), 0.0);
}

// Answers stay in fAnswers once set, so the steps build on each other: first the rate change is
// refused, then the step, then the press itself.
TEST_F(EventMethodTest, AnAnswerOfOneMakesTheControllerSkipTheAction) {
    Shown((1 << 1) | (1 << 3) | (1 << 6), {Prop("KEYS", 1)});
    fAnswers[3] = 1;
    Click(kBarV, kPlayH);
    EXPECT_EQ(0.0, Rate()) << "the movie does not start";
    fAnswers[6] = 1;
    Key(0x1D);
    EXPECT_EQ(0, Time()) << "the step is skipped";
    // With the press refused, code 3 is not even raised, though it is in the mask and was raised
    // by the same click above.
    fAnswers[1] = 1;
    fCalls.clear();
    Click(kBarV, kPlayH);
    EXPECT_EQ((std::vector<SInt32>{1}), Codes()) << "a skipped press goes no further";
    // KV_Play starts it anyway, without the method.
    fCalls.clear();
    // fAnswers[3] is still 1 here, so a call to the method would have kept the movie from
    // starting.
    EXPECT_EQ(0, Call("KV_Play", {Value::Longint(fArea), Value::Real(1)}));
    EXPECT_GT(Rate(), 0.0);
    EXPECT_TRUE(fCalls.empty());
}

TEST_F(EventMethodTest, CallScriptTrueAnswersTheClickWith301) {
    Shown(1 << 1);
    EXPECT_NE(301u, UInt32(Click(kBarV, kSliderH).event.message));
    ASSERT_EQ(1u, fCalls.size());
    // Record copies the variables before it sets this one, so the value is what the method found
    // on entry. A variable that could not be read would give -999, not 0.
    EXPECT_EQ(0, fCalls[0].Long("gKVCallScript")) << "false before every call";
    // From now on Record sets gKVCallScript to true while it handles code 1, and the same click is
    // answered with 301.
    fCallScript.insert(1);
    EXPECT_EQ(301u, UInt32(Click(kBarV, kSliderH).event.message));
}

TEST_F(EventMethodTest, ThePluginsOwnControllerCallsNeverReachTheMethod) {
    // The mask has bits 0 to 24 set. The list of calls is not cleared after this line, so creating
    // the area and attaching the movie must not call the method either.
    Shown(0x01FFFFFF, {Prop("KEYS", 1)});
    const std::vector<std::pair<std::string, std::vector<Value>>> area = {
        {"KV_Play", {Value::Real(1)}},
        {"KV_Stop", {}},
        {"KV_Step", {Value::Longint(1)}},
        {"KV_SetLooping", {Value::Longint(2)}},
        {"KV_SetKeysEnabled", {Value::Longint(1)}},
        {"KV_SetPlaySelection", {Value::Longint(1)}},
        {"KV_SetBadgeUsage", {Value::Longint(1)}},
        {"KV_SetDragEnabled", {Value::Longint(1)}},
        {"KV_SetControllerVisible", {Value::Longint(0)}},
        {"KV_SetControllerVisible", {Value::Longint(1)}},
        {"KV_SetControllerPartVisible", {Value::Longint(2), Value::Longint(0)}},
        {"KV_SetMoviePlacement", {Value::Longint(2)}}};
    for (const auto& c : area) {
        std::vector<Value> args = c.second;
        // Area commands take the area's reference first; the table leaves it out because it is
        // known only after Shown.
        args.insert(args.begin(), Value::Longint(fArea));
        EXPECT_EQ(0, Call(c.first, args)) << c.first;
    }
    // These commands name the movie instead of the area, and still must not reach the method of
    // the area that shows it.
    const std::vector<std::pair<std::string, std::vector<Value>>> movie = {
        {"KV_SetSoundVolume", {Value::Longint(100)}},
        {"KV_SetSelection", {Value::Longint(600), Value::Longint(600)}},
        {"KV_SetCurrentTime", {Value::Longint(1200)}}};
    for (const auto& c : movie)
        EXPECT_EQ(0, Result(On(c.first, fMovie, c.second))) << c.first;
    // The message is built only when the check fails, so fCalls[0] is read only if there is a
    // call.
    EXPECT_TRUE(fCalls.empty()) << fCalls.size() << " calls, the first with code " << fCalls[0].code;
}

TEST_F(EventMethodTest, AStopTheMethodMakesDoesNotCallItAgain) {
    Shown(1 << 3);
    // Runs inside Record, after the call has been stored. If the stop called the method again, a
    // second 3 would appear in the list.
    fInside = [this](const MethodCall& c) {
        if (c.code == 3) {
            EXPECT_EQ(0, Call("KV_Stop", {Value::Longint(fArea)}));
        }
    };
    Click(kBarV, kPlayH);
    EXPECT_EQ((std::vector<SInt32>{3}), Codes());
}

TEST_F(EventMethodTest, PlayAndGoToTimeReachOnlyTheAreasOwnProcess) {
    Shown((1 << 1) | (1 << 3) | (1 << 4));
    State().processes.push_back({2, "Other", 0});
    // The switch comes after Shown, so the area belongs to the process that was current before it.
    State().currentProcess = 2;
    Click(kBarV, kPlayH);
    Click(kBarV, kSliderH);
    // One press for each click. Codes 3 and 4 are in the mask too, but are held back while another
    // process is current.
    EXPECT_EQ((std::vector<SInt32>{1, 1}), Codes());
    EXPECT_GT(Time(), 0) << "the controller still went to the time";
}

TEST_F(EventMethodTest, IdleTicksRunThePlayingMovieAndKeysDriveTheController) {
    TBQT_UseManualClock(true);
    Shown(0, {Prop("KEYS", 1)});
    Click(kBarV, kPlayH);
    ASSERT_GT(Rate(), 0.0);
    // Ten steps of 50 milliseconds make 500, and 500 * 600 / 1000 = 300 units. With the manual
    // clock the result does not depend on how fast the test runs.
    for (int i = 0; i < 10; ++i) {
        TBQT_AdvanceClock(50);
        Idle();
    }
    EXPECT_EQ(300, Time()) << "half a second at the 600 time scale";
    Key(' ');
    EXPECT_EQ(0.0, Rate()) << "space stops it";
    // Back to the start, so that one step over a 600-unit frame ends at exactly 600.
    EXPECT_EQ(0, Call("KV_SetCurrentTime", {Value::Longint(fMovie), Value::Longint(0)}));
    Key(0x1D);
    EXPECT_EQ(600, Time()) << "the right arrow steps one frame";
    EXPECT_EQ(0, Call("KV_SetKeysEnabled", {Value::Longint(fArea), Value::Longint(0)}));
    EXPECT_EQ(112u, UInt32(Key(0x1D).event.message)) << "keys disabled: the host's own";
    // A key that still worked would have moved the movie on to 1200.
    EXPECT_EQ(600, Time());
}

TEST_F(EventMethodTest, TheEditMenuChangesTheMovieAsTheControllerDoes) {
    Shown(1 << 0, {Prop("EDIT", 1)});
    auto duration = [this] { return Get("KV_GetDuration", fMovie).second; };
    // Takes a start and a length, not an end: 600, 600 is the second frame, and a length of 0 is
    // an insertion point.
    auto select = [this](SInt32 start, SInt32 length) {
        EXPECT_EQ(0, Result(On("KV_SetSelection", fMovie, {Value::Longint(start), Value::Longint(length)})));
    };
    select(600, 600);
    EditMenu(31); // cut
    EXPECT_EQ(1200, duration());
    EditMenu(30); // undo
    EXPECT_EQ(1800, duration());
    select(0, 600);
    EditMenu(32); // copy
    EXPECT_EQ(1800, duration());
    // The clipboard holds 600 units and replaces a selection of 600, so the duration stays at
    // 1800.
    EditMenu(33); // paste over the selection
    EXPECT_EQ(1800, duration());
    select(1800, 0);
    // Nothing is selected, so the 600 units are added: 1800 + 600 = 2400.
    EditMenu(33); // paste at the end
    EXPECT_EQ(2400, duration());
    select(0, 1200);
    EditMenu(34); // clear
    EXPECT_EQ(1200, duration());
    EditMenu(35); // select all
    // The first value is the movie's reference, so the start and the length come back as the
    // second and third.
    kvh::CallResult s = On("KV_GetSelection", fMovie, {Value::Longint(-1), Value::Longint(-1)});
    EXPECT_EQ(0, s.values[1].longint);
    EXPECT_EQ(1200, s.values[2].longint);
    // Cut, undo, two pastes and clear make five. Copy and select all leave the movie as it is and
    // are not counted.
    EXPECT_EQ(5u, fCalls.size()) << "each edit is code 0";
}

TEST_F(EventMethodTest, AMovieShownByAnAreaIsFreedOnlyByTheArea) {
    Shown(0);
    // The refusal must change nothing: the checks below find the movie still attached and still
    // readable.
    EXPECT_EQ(-29100, Free(fMovie));
    EXPECT_EQ(std::make_pair(0, fMovie), Get("KV_GetAreaMovie", fArea));
    EXPECT_EQ(std::make_pair(0, 1800), Get("KV_GetDuration", fMovie));
}

TEST_F(EventMethodTest, MovieCommandsOnAnAreasMovieGoThroughItsController) {
    TBQT_UseManualClock(true);
    Shown(0, {Prop("PSEL", 1)});
    // Playing the selection only: the controller makes the selection the part that plays.
    EXPECT_EQ(0, Result(On("KV_SetSelection", fMovie, {Value::Longint(600), Value::Longint(300)})));
    EXPECT_EQ(0, Call("KV_SetCurrentTime", {Value::Longint(fMovie), Value::Longint(600)}));
    EXPECT_EQ(0, Call("KV_Play", {Value::Longint(fArea), Value::Real(1)}));
    // Twenty steps of 100 milliseconds are 1200 units, enough to reach 1800 from 600. Stopping at
    // 600 + 300 = 900 shows that the selection set the limit.
    for (int i = 0; i < 20; ++i) {
        TBQT_AdvanceClock(100);
        Idle();
    }
    EXPECT_EQ(900, Time()) << "the end of the selection";
    EXPECT_EQ(0, Result(On("KV_SetSoundVolume", fMovie, {Value::Longint(0x80)})));
    EXPECT_EQ(std::make_pair(0, 0x80), Get("KV_GetSoundVolume", fMovie));
    EXPECT_EQ(std::make_pair(0, 0), Get("KV_IsVRMovie", fMovie));
}

} // namespace

namespace {

using namespace areatest;

// Two nodes: node 1 with a link to node 2 and a URL hot spot, node 2 without hot spots.
class VREventTest : public EventMethodTest {
protected:
    SInt32 ShowVR(SInt32 mask) {
        fixtures::MovieBuilder m;
        m.AddVideoTrack(160, 120).Frame(0x808080, 600);
        fixtures::VRHotSpotSpec link;
        link.id = 5;
        link.type = fixtures::Code("link");
        // Hot spots are in the movie's own coordinates. The test points fall at (30, 30), inside
        // this one, and at (80, 100), inside the URL one.
        link.top = 10, link.left = 10, link.bottom = 50, link.right = 60;
        link.destination = 2;
        fixtures::VRHotSpotSpec url;
        url.id = 6;
        url.type = fixtures::Code("url ");
        url.top = 60, url.left = 80, url.bottom = 100, url.right = 140;
        url.url = "http://example.com/";
        fixtures::VRNodeSpec one;
        one.id = 1;
        one.hotSpots = {link, url};
        fixtures::VRNodeSpec two;
        two.id = 2;
        fixtures::AddVRTrack(m, {one, two});
        fArea = AddArea(WithMethod(mask));
        fMovie = Attach(fArea, OpenOrFail(Write("vr.mov", m)));
        return fArea;
    }
    // The mouse at a point of the form's window.
    void MouseAt(short v, short h) {
        // LocalToGlobal converts from the current port, so the form's port is made current for it
        // and the caller's port is put back afterwards.
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPort(GetWindowPort(fForm->Window()));
        Point p = {v, h};
        LocalToGlobal(&p);
        SetPort(saved);
        TBEvents_SetMouse(p);
    }
    kvh::AreaEventResult PressAt(short v, short h) {
        // The mouse is moved as well, so that its position agrees with the point in the event.
        MouseAt(v, h);
        return Click(v, h);
    }
    // Movie (top, left) is the port's (72, 90).
    static constexpr short kLinkV = 72 + 30, kLinkH = 90 + 30, kURLV = 72 + 80, kURLH = 90 + 100;
};

TEST_F(VREventTest, FollowingALinkTriggersLeavesAndEnters) {
    ShowVR((1 << 16) | (1 << 17) | (1 << 20));
    EXPECT_EQ(std::make_pair(0, 1), Get("KV_IsVRMovie", fMovie)) << "through the area's VR instance";
    PressAt(kLinkV, kLinkH);
    // The list starts with 20, so showing the first node did not count as entering it. The ASSERT
    // also protects the indexes below.
    ASSERT_EQ((std::vector<SInt32>{20, 17, 16}), Codes());
    EXPECT_EQ(5, fCalls[0].Long("gKVHotSpot"));
    // On leaving, gKVNode is still the old node and gKVTargetNode the one to come; on entering,
    // gKVNode is already the new one.
    EXPECT_EQ(1, fCalls[1].Long("gKVNode"));
    EXPECT_EQ(2, fCalls[1].Long("gKVTargetNode"));
    EXPECT_EQ(2, fCalls[2].Long("gKVNode"));
}

TEST_F(VREventTest, AnAnswerOfOneKeepsTheViewerOnTheNodeOrTheHotSpotUntriggered) {
    ShowVR((1 << 16) | (1 << 17) | (1 << 20));
    fAnswers[17] = 1;
    PressAt(kLinkV, kLinkH);
    PressAt(kLinkV, kLinkH);
    // The second press finds the link again, which only node 1 has, so the refused leave really
    // kept the viewer there.
    EXPECT_EQ((std::vector<SInt32>{20, 17, 20, 17}), Codes()) << "still on node 1, never entering 2";
    fCalls.clear();
    fAnswers[20] = 1;
    PressAt(kLinkV, kLinkH);
    // Refusing the trigger stops the chain one step earlier: code 17 no longer follows.
    EXPECT_EQ((std::vector<SInt32>{20}), Codes());
}

TEST_F(VREventTest, AURLHotSpotGivesTheLinkToURL) {
    ShowVR(1 << 12);
    PressAt(kURLV, kURLH);
    ASSERT_EQ((std::vector<SInt32>{12}), Codes());
    EXPECT_EQ("http://example.com/", fCalls[0].vars["gKVURL"].text);
}

TEST_F(VREventTest, TheMouseOverHotSpotsEntersAndLeavesThem) {
    ShowVR((1 << 18) | (1 << 19));
    MouseAt(kLinkV, kLinkH);
    Idle();
    MouseAt(kURLV, kURLH);
    Idle();
    // The point (22, 12) is inside the area but outside the movie, so the last hot spot is left
    // and no other entered.
    MouseAt(kArea.top + 2, kArea.left + 2);
    Idle();
    ASSERT_EQ((std::vector<SInt32>{18, 19, 18, 19}), Codes());
    // Going straight from one hot spot to the other leaves 5 before it enters 6.
    const SInt32 spots[] = {5, 5, 6, 6};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(spots[i], fCalls[i].Long("gKVHotSpot")) << i;
}

TEST_F(VREventTest, ThePressPansAndTheZoomButtonChangesTheFieldOfViewInDegrees) {
    ShowVR((1 << 21) | (1 << 22) | (1 << 23));
    // A press away from the hot spots, held for one poll of the button, pans from where it began: the
    // view stays at 0 degrees.
    MouseAt(180, 100);
    // The two scripted states are what the poll sees: held once, then released. The press goes out
    // through Event, because Click would also queue a release.
    TBEvents_ScriptButton(true);
    TBEvents_ScriptButton(false);
    Event(mouseDown, 0, Point{180, 100});
    // Last returns null when the code was never recorded, so this must hold before the next line
    // uses it.
    ASSERT_NE(nullptr, Last(21));
    EXPECT_NEAR(0.0, Last(21)->Real("gKVPanAngle"), 1e-6);
    ASSERT_NE(nullptr, Last(22));
    EXPECT_NEAR(0.0, Last(22)->Real("gKVTiltAngle"), 1e-6);
    // The VR bar: back, zoom out, zoom in; zooming in takes the 60-degree view to four fifths.
    fCalls.clear();
    // 40 pixels into the bar is the middle of the third 16-pixel button, zoom in; 60 * 4 / 5 gives
    // the 48 degrees.
    Click(kBarV, 90 + 40);
    ASSERT_EQ((std::vector<SInt32>{23}), Codes());
    EXPECT_NEAR(48.0, fCalls[0].Real("gKVFieldOfView"), 1e-3);
}

} // namespace

namespace {

using namespace areatest;

class AreaLifeTest : public EventMethodTest {};

TEST_F(AreaLifeTest, ShuttingDownWithALiveAreaFreesItsMovieAndController) {
    Shown(0x01FFFFFF);
    Click(kBarV, kPlayH);
    // Makes the zero after Deinit mean something: a movie was alive, and playing, when the
    // shutdown began.
    ASSERT_GT(TBQT_LiveMovies(), 0);
    Host().Deinit();
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(0, TBQTML_LivePortAssociations());
    EXPECT_EQ(0, Host().LiveHandles()) << "every host handle given back";
}

TEST_F(AreaLifeTest, StaleAreaAndMovieReferencesAnswerTheirErrors) {
    Shown(0x01FFFFFF);
    const SInt32 area = fArea, movie = fMovie;
    CloseArea();
    // Drops whatever was recorded up to the closing, so the check below covers only the stale
    // events.
    fCalls.clear();
    // Every event the host could still send with the old reference is ignored.
    for (int what : {0, 1, 3, 6, 18, 25, 30, 31, 32, 33, 34, 35, 43, 71}) {
        EventRecord e{};
        e.what = EventKind(what);
        e.where = Point{kBarV, kPlayH};
        // Sent through the host directly, with the old reference, since the form has already
        // closed this area.
        Host().SendAreaEvent(e, kArea, fName, area);
    }
    EXPECT_TRUE(fCalls.empty());
    // A dead area reference is answered with -50 and, further down, a dead movie reference with
    // -2010.
    EXPECT_EQ(-50, Call("KV_Play", {Value::Longint(area), Value::Real(1)}));
    EXPECT_EQ(-50, Get("KV_GetControllerVisible", area).first);
    EXPECT_EQ(-2010, Get("KV_GetDuration", movie).first) << "the area destroyed its movie";
    EXPECT_EQ(-2010, Free(movie));
    EXPECT_EQ(-2010, Result(On("KV_SetSoundVolume", movie, {Value::Longint(10)})));
    SInt32 other = AddArea();
    // A live area given a dead movie answers -50, unlike the movie commands above, and stays
    // without a movie.
    EXPECT_EQ(-50, Call("KV_SetAreaMovie", {Value::Longint(other), Value::Longint(movie)}));
    EXPECT_EQ(std::make_pair(0, 0), Get("KV_GetAreaMovie", other));
}

} // namespace
