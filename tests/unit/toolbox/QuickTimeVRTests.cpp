// QuickTime VR over our VR movies: instances, nodes and the node procedures, the view and its
// intercept procedures, hot spots (by point, triggered, under the mouse), and the VR controller's bar.
#include <cmath>

#include "QuickTimeVR.h"
#include "tests/fixtures/MovieVRFixtures.h"
#include "tests/unit/toolbox/ControllerTestSupport.h"
#include "tests/unit/toolbox/QTWorld.h"

namespace movietest {

namespace {

using fixtures::VRHotSpotSpec;
using fixtures::VRNodeSpec;

// What the procedures heard, and what they answer.
struct VRLog {
    std::vector<UInt32> entered;
    std::vector<std::pair<UInt32, UInt32>> left;
    std::vector<std::pair<UInt32, UInt32>> overHotSpot; // id, flags
    std::vector<std::pair<SInt32, float>> intercepted;  // selector, the float handed (radians)
    std::vector<UInt32> triggered;
    // Both start false, so the procedures only record until a test sets one. They are read at each
    // call, so a test can change the answer between two calls on the same log.
    bool cancelLeaving = false;
    bool cancelIntercept = false;

    static OSErr Enter(QTVRInstance, UInt32 node, SInt32 refCon) {
        FromRef<VRLog>(refCon)->entered.push_back(node);
        return noErr;
    }
    // The pair is recorded before the answer is given, so a refused departure stands in `left`
    // just like one that goes through.
    static OSErr Leave(QTVRInstance, UInt32 from, UInt32 to, Boolean* cancel, SInt32 refCon) {
        auto* log = FromRef<VRLog>(refCon);
        log->left.push_back({from, to});
        *cancel = log->cancelLeaving;
        return noErr;
    }
    static OSErr Over(QTVRInstance, UInt32 id, UInt32 flags, SInt32 refCon) {
        FromRef<VRLog>(refCon)->overHotSpot.push_back({id, flags});
        return noErr;
    }
    static void Intercept(QTVRInstance, QTVRInterceptPtr msg, SInt32 refCon, Boolean* cancel) {
        auto* log = FromRef<VRLog>(refCon);
        // What parameter[0] holds depends on the selector: for a triggered hot spot it is the id
        // itself, carried in the pointer; for the view selectors it points to a float. The
        // selector must be tested before the dereference, since id 5 read as an address would
        // crash.
        if (msg->selector == SInt32(kQTVRTriggerHotSpotSelector))
            log->triggered.push_back(UInt32(uintptr_t(msg->parameter[0])));
        else
            log->intercepted.push_back({msg->selector, *static_cast<float*>(msg->parameter[0])});
        *cancel = log->cancelIntercept;
    }
};

class QuickTimeVRTest : public ControllerTest {
protected:
    // Two panoramas: node 10 with a link (to 20) at the movie's top-left 20 x 20 and a URL hot spot
    // beside it; node 20 with nothing. The movie is 100 x 50 with a video track first.
    void SetUp() override {
        ControllerTest::SetUp();
        MovieBuilder b;
        b.AddVideoTrack(100, 50).Frame(0x808080, 600);
        VRHotSpotSpec link;
        link.id = 5;
        link.right = 20;
        link.bottom = 20;
        link.destination = 20;
        VRHotSpotSpec url;
        url.id = 6;
        url.type = Code("url ");
        url.left = 30;
        url.right = 50;
        url.bottom = 20;
        url.url = "http://example.com/";
        // Node 10 comes first and is the node a new instance starts on. Node 20 has the other
        // type, so the type lookup has two answers to tell apart, and no hot spots, so a test that
        // has gone there must return to 10 before it clicks one.
        AddVRTrack(b, {VRNodeSpec{10, Code("pano"), "hall", "", {link, url}},
                       VRNodeSpec{20, Code("obje"), "", "", {}}});
        Write("vr.mov", b);
        fMovie = OpenFile("vr.mov");
        ASSERT_NE(nullptr, fMovie);
        // The box is larger than the 100 x 50 movie, and mcTopLeftMovie sets the movie in its
        // corner unscaled. Points in the tests are therefore movie coordinates, and the bar begins
        // at 50.
        fController = Make(fMovie, mcTopLeftMovie, Rect{0, 0, 200, 200});
        // The index counts VR tracks only: 1 is the node track, although the video track was added
        // before it.
        ASSERT_EQ(noErr, QTVRGetQTVRInstance(&fVR, QTVRGetQTVRTrack(fMovie, 1), fController));
        ASSERT_NE(nullptr, fVR);
    }
    void TearDown() override {
        // The controller goes before the movie it is attached to. The instance was obtained
        // through the controller and gets no dispose call of its own.
        DisposeMovieController(fController);
        DisposeMovie(fMovie);
        ControllerTest::TearDown();
    }
    Movie fMovie = nullptr;
    MovieController fController = nullptr;
    QTVRInstance fVR = nullptr;
};

TEST_F(QuickTimeVRTest, TheInstanceStartsOnTheFirstNodeAndKnowsEachNodesType) {
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR));
    EXPECT_EQ(OSType(QTVRPanoramaType), QTVRGetNodeType(fVR, 10));
    EXPECT_EQ(OSType(QTVRObjectType), QTVRGetNodeType(fVR, 20));
    // There is no error result here, so an unknown node shows only as type 0.
    EXPECT_EQ(0u, QTVRGetNodeType(fVR, 99));
    QTVRInstance again = nullptr;
    EXPECT_EQ(noErr, QTVRGetQTVRInstance(&again, QTVRGetQTVRTrack(fMovie, 1), fController));
    EXPECT_EQ(fVR, again) << "one instance per controller and track";
}

TEST_F(QuickTimeVRTest, NodeInformationAndTheWorldComeAsAtomContainers) {
    Handle info = nullptr;
    ASSERT_EQ(noErr, QTVRGetNodeInfo(fVR, 10, &info));
    const fixtures::Bytes expected =
        fixtures::VRNodeInfo(VRNodeSpec{10, Code("pano"), "hall", "", {}}); // the head of the same container
    ASSERT_GE(size_t(QTMLGetHandleSize(info)), expected.size() - 20);
    // Only these 28 bytes are compared, because the expected container was built without hot spots
    // and the two differ elsewhere. The offset is a 12-byte container header plus two 20-byte atom
    // headers, the root's and the first child's: 12 + 20 + 20 = 52.
    EXPECT_EQ(0, std::memcmp(*info + 52, expected.data() + 52, 28)) << "the node header";
    QTMLDisposeHandle(info);
    // `info` still holds the address of the disposed handle, so the null check after this shows
    // that the failing call cleared it.
    EXPECT_EQ(invalidNodeIDErr, QTVRGetNodeInfo(fVR, 99, &info));
    EXPECT_EQ(nullptr, info);

    Handle world = nullptr;
    ASSERT_EQ(noErr, QTVRGetVRWorld(fVR, &world));
    const fixtures::Bytes bytes(*world, *world + QTMLGetHandleSize(world));
    // An atom's type follows its 4-byte size. The root atom starts at 12, so its type is at 16;
    // its first child starts at 32, with its type at 36 and its data at 52. The id follows the
    // type, which puts the first node's id at 104, and the second's 24 bytes on.
    EXPECT_EQ(Code("sean"), fixtures::GetBE32(bytes, 16));
    EXPECT_EQ(Code("vrsc"), fixtures::GetBE32(bytes, 36));
    EXPECT_EQ(10u, fixtures::GetBE32(bytes, 52 + 8)) << "the default node";
    EXPECT_EQ(Code("vrnp"), fixtures::GetBE32(bytes, 80));
    EXPECT_EQ(Code("vrni"), fixtures::GetBE32(bytes, 100));
    EXPECT_EQ(10u, fixtures::GetBE32(bytes, 104));
    EXPECT_EQ(20u, fixtures::GetBE32(bytes, 128));
    QTMLDisposeHandle(world);
}

TEST_F(QuickTimeVRTest, LeavingANodeCanBeRefusedAndEnteringIsHeard) {
    VRLog log;
    QTVRSetEnteringNodeProc(fVR, &VRLog::Enter, SInt32(RefOf(&log)), 0);
    QTVRSetLeavingNodeProc(fVR, &VRLog::Leave, SInt32(RefOf(&log)), 0);
    log.cancelLeaving = true;
    // A refused move still answers noErr; only the current node's id tells the caller that nothing
    // happened.
    EXPECT_EQ(noErr, QTVRGoToNodeID(fVR, 20));
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR));
    EXPECT_TRUE(log.entered.empty());
    log.cancelLeaving = false;
    EXPECT_EQ(noErr, QTVRGoToNodeID(fVR, 20));
    EXPECT_EQ(20u, QTVRGetCurrentNodeID(fVR));
    EXPECT_EQ((std::vector<UInt32>{20}), log.entered);
    // Both attempts are listed, the refused one too, while `entered` holds only the move that took
    // place.
    EXPECT_EQ((std::vector<std::pair<UInt32, UInt32>>{{10, 20}, {10, 20}}), log.left);
    EXPECT_EQ(noErr, QTVRGoToNodeID(fVR, kQTVRPreviousNode));
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR));
    EXPECT_EQ(invalidNodeIDErr, QTVRGoToNodeID(fVR, 99));
}

TEST_F(QuickTimeVRTest, ViewChangesPassTheInterceptProcedureInRadians) {
    VRLog log;
    for (QTVRProcSelector s : {kQTVRSetPanAngleSelector, kQTVRSetTiltAngleSelector,
                               kQTVRSetFieldOfViewSelector, kQTVRSetViewCenterSelector})
        EXPECT_EQ(noErr, QTVRInstallInterceptProc(fVR, s, &VRLog::Intercept, SInt32(RefOf(&log)), 0));
    // The unit governs what the caller passes and reads, not what the procedure hears: 90 degrees
    // reaches it as 1.5707963 and is read back as 90.
    EXPECT_EQ(noErr, QTVRSetAngularUnits(fVR, kQTVRDegrees));
    EXPECT_EQ(noErr, QTVRSetPanAngle(fVR, 90));
    ASSERT_EQ(1u, log.intercepted.size());
    EXPECT_EQ(SInt32(kQTVRSetPanAngleSelector), log.intercepted[0].first);
    EXPECT_NEAR(1.5707963, log.intercepted[0].second, 1e-5);
    EXPECT_NEAR(90.0, QTVRGetPanAngle(fVR), 1e-3);
    // From here the three setters are heard but have no effect, so the values stay at 0, 60 and 0
    // while the log grows from one entry to 1 + 3 = 4.
    log.cancelIntercept = true;
    QTVRSetTiltAngle(fVR, 20);
    QTVRSetFieldOfView(fVR, 30);
    const QTVRFloatPoint centre = {3, 4};
    QTVRSetViewCenter(fVR, &centre);
    EXPECT_NEAR(0.0, QTVRGetTiltAngle(fVR), 1e-6) << "cancelled";
    EXPECT_NEAR(60.0, QTVRGetFieldOfView(fVR), 1e-3) << "cancelled";
    QTVRFloatPoint now = {};
    QTVRGetViewCenter(fVR, &now);
    EXPECT_EQ(0.0f, now.x);
    EXPECT_EQ(4u, log.intercepted.size());
    log.cancelIntercept = false;
    // A negative angle is stored within one turn: -90 + 360 = 270. Changing to radians afterwards
    // only changes how the same angle is reported, as 3/2 pi.
    QTVRSetPanAngle(fVR, -90);
    EXPECT_NEAR(270.0, QTVRGetPanAngle(fVR), 1e-3) << "pan wraps round";
    EXPECT_EQ(noErr, QTVRSetAngularUnits(fVR, kQTVRRadians));
    EXPECT_NEAR(3 * 1.5707963, QTVRGetPanAngle(fVR), 1e-5);
}

TEST_F(QuickTimeVRTest, HotSpotsAreFoundByPointAndTriggeredThroughTheInterceptProcedure) {
    // The starting value is no hot spot's id, so each answer is seen to be written, including the
    // 0 for a point outside them all.
    UInt32 id = 99;
    EXPECT_EQ(noErr, QTVRPtToHotSpotID(fVR, Point{5, 5}, &id));
    EXPECT_EQ(5u, id);
    // A Point is written vertical first: {5, 35} is 5 down and 35 across, inside the URL hot
    // spot's 30 to 50.
    QTVRPtToHotSpotID(fVR, Point{5, 35}, &id);
    EXPECT_EQ(6u, id);
    QTVRPtToHotSpotID(fVR, Point{40, 40}, &id);
    EXPECT_EQ(0u, id);
    OSType type = 0;
    EXPECT_EQ(noErr, QTVRGetHotSpotType(fVR, 6, &type));
    EXPECT_EQ(OSType(kQTVRHotSpotURLType), type);
    EXPECT_EQ(invalidHotSpotIDErr, QTVRGetHotSpotType(fVR, 7, &type));

    VRLog log;
    QTVRInstallInterceptProc(fVR, kQTVRTriggerHotSpotSelector, &VRLog::Intercept, SInt32(RefOf(&log)), 0);
    log.cancelIntercept = true;
    EXPECT_EQ(noErr, QTVRTriggerHotSpot(fVR, 5, nullptr, 0));
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR)) << "cancelled";
    log.cancelIntercept = false;
    EXPECT_EQ(noErr, QTVRTriggerHotSpot(fVR, 5, nullptr, 0));
    EXPECT_EQ(20u, QTVRGetCurrentNodeID(fVR)) << "the link took the viewer to its node";
    // The procedure hears the cancelled trigger as well, so id 5 is listed twice although the node
    // changed once.
    EXPECT_EQ((std::vector<UInt32>{5, 5}), log.triggered);
}

// An action filter that copies the URL out of the handle while the call lasts. The action is
// tested before the cast because `params` means something else for other actions, and the answer
// false lets the controller go on with the action.
struct URLFilter {
    std::string url;
    static Boolean Filter(MovieController, short action, void* params, long refCon) {
        if (action == mcActionLinkToURL) {
            Handle h = static_cast<Handle>(params);
            FromRef<URLFilter>(refCon)->url.assign(*h, size_t(QTMLGetHandleSize(h)));
        }
        return false;
    }
};

TEST_F(QuickTimeVRTest, AURLHotSpotSendsItsURLToTheController) {
    URLFilter filter;
    MCSetActionFilterWithRefCon(fController, &URLFilter::Filter, RefOf(&filter));
    EXPECT_EQ(noErr, QTVRTriggerHotSpot(fVR, 6, nullptr, 0));
    // The comparison also covers the handle's size: a terminating zero counted in it would make
    // the string one character longer and fail.
    EXPECT_EQ("http://example.com/", filter.url);
}

TEST_F(QuickTimeVRTest, AClickOnALinkGoesThroughAndADragPans) {
    MCClick(fController, nullptr, Point{5, 5}, 0, 0);
    EXPECT_EQ(20u, QTVRGetCurrentNodeID(fVR));
    // The click has led to node 20, which has no hot spots, so the viewer must be back on 10 for
    // the same click to mean anything.
    QTVRGoToNodeID(fVR, 10);
    QTVRSetMouseDownTracking(fVR, false);
    MCClick(fController, nullptr, Point{5, 5}, 0, 0);
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR)) << "tracking off: the click does nothing";
    QTVRSetMouseDownTracking(fVR, true);
    // Pressed away from the hot spots and dragged left by half the movie's width: half the field of view.
    QTVRSetAngularUnits(fVR, kQTVRDegrees);
    EXPECT_EQ(noErr, QTVRMouseDown(fVR, Point{40, 80}, 0, 0, nullptr, nullptr));
    EXPECT_EQ(noErr, QTVRMouseStillDownExtended(fVR, Point{40, 30}, nullptr, nullptr, 0, 0));
    // The drag goes from 80 to 30 across, 50 of the movie's 100 pixels, so the pan is 50 / 100 of
    // the 60-degree field. Dragging left increases the angle.
    EXPECT_NEAR(30.0, QTVRGetPanAngle(fVR), 1e-3);
    // The button is released 40 down, below both hot spots, so the release must not follow a link.
    EXPECT_EQ(noErr, QTVRMouseUpExtended(fVR, Point{40, 30}, nullptr, nullptr, 0, 0));
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR));
}

TEST_F(QuickTimeVRTest, IdleTellsTheHotSpotProcedureWhereTheMouseGoes) {
    VRLog log;
    QTVRSetMouseOverHotSpotProc(fVR, &VRLog::Over, SInt32(RefOf(&log)), 0);
    // The path visits no hot spot, the link twice, the URL, then none again. The first idle
    // reports nothing. The step from the link straight to the URL reports twice, leaving 5 before
    // entering 6, so five idles give 0 + 1 + 1 + 2 + 1 calls.
    const Point path[] = {{40, 40}, {5, 5}, {6, 6}, {5, 35}, {40, 40}};
    for (Point p : path) {
        TBEvents_SetMouse(p);
        MCIdle(fController);
    }
    const std::vector<std::pair<UInt32, UInt32>> expected = {{5, kQTVRHotSpotEnter},
                                                             {5, kQTVRHotSpotWithin},
                                                             {5, kQTVRHotSpotLeave},
                                                             {6, kQTVRHotSpotEnter},
                                                             {6, kQTVRHotSpotLeave}};
    EXPECT_EQ(expected, log.overHotSpot);
}

TEST_F(QuickTimeVRTest, TheVRBarHasItsOwnButtonsAndTheirFlagsHideThem) {
    // The bar lies at 50..66 under the movie: back, zoom out, zoom in, hot spots, translate.
    QTVRGoToNodeID(fVR, 20);
    // 58 is the middle of the bar's height. Having gone to node 20 first gives the back button a
    // node to return to.
    MCClick(fController, nullptr, Point{58, 5}, 0, 0);
    EXPECT_EQ(10u, QTVRGetCurrentNodeID(fVR)) << "back";
    QTVRSetAngularUnits(fVR, kQTVRDegrees);
    MCClick(fController, nullptr, Point{58, 40}, 0, 0);
    // One zoom step in multiplies the field of view by 0.8, 60 to 48, and one step out divides by
    // it, 48 to 60 and later 60 to 75.
    EXPECT_NEAR(48.0, QTVRGetFieldOfView(fVR), 1e-3) << "zoom in";
    MCClick(fController, nullptr, Point{58, 20}, 0, 0);
    EXPECT_NEAR(60.0, QTVRGetFieldOfView(fVR), 1e-3) << "zoom out";
    MCDoAction(fController, mcActionSetFlags, Value(long(mcFlagQTVRSuppressBackBtn)));
    // This is the point that meant back before. With that button hidden the others move left, so
    // it now zooms out.
    MCClick(fController, nullptr, Point{58, 5}, 0, 0);
    EXPECT_NEAR(75.0, QTVRGetFieldOfView(fVR), 1e-3) << "without back, zoom out comes first";
}

TEST_F(QuickTimeVRTest, TheHotSpotButtonOutlinesTheHotSpots) {
    QTWorld world(32, 200, 200);
    MCSetControllerPort(fController, world.get());
    MCDraw(fController, nullptr);
    // Pixel takes the horizontal coordinate first, the reverse of Point. This check before the
    // click shows that the blue found later comes from the button.
    EXPECT_FALSE(kBlue == world.Pixel(0, 10));
    MCClick(fController, nullptr, Point{58, 55}, 0, 0); // the fourth button
    MCDraw(fController, nullptr);
    EXPECT_EQ(kBlue, world.Pixel(0, 10)) << "the link's left edge";
    EXPECT_EQ(kBlue, world.Pixel(30, 10)) << "the URL's left edge";
}

// Uses the plain controller fixture, since the VR fixture would already have made a working
// instance.
TEST_F(ControllerTest, OnlyATrackOfNodesMakesAnInstance) {
    MovieBuilder b;
    b.AddVideoTrack(8, 8).Frame(0x000000, 600);
    // The track has the VR type, but its one sample is four bytes that hold no node, so the
    // refusal must come from reading the data and not from the track's type.
    b.AddTrack(Code("qtvr")).Samples(1, 4, 600, {1, 2, 3, 4});
    b.ControllerType(Code("qtvr"));
    Write("bad.mov", b);
    Movie m = OpenFile("bad.mov");
    MovieController mc = Make(m);
    // Starts as a non-null value so that the null check shows the failing call cleared it.
    QTVRInstance vr = reinterpret_cast<QTVRInstance>(1);
    EXPECT_EQ(notAQTVRMovieErr, QTVRGetQTVRInstance(&vr, QTVRGetQTVRTrack(m, 1), mc)) << "damaged nodes";
    EXPECT_EQ(nullptr, vr);
    EXPECT_EQ(notAQTVRMovieErr, QTVRGetQTVRInstance(&vr, GetMovieIndTrack(m, 1), mc)) << "a video track";
    EXPECT_EQ(paramErr, QTVRGetQTVRInstance(&vr, QTVRGetQTVRTrack(m, 1), nullptr));
    EXPECT_EQ(0u, QTVRGetCurrentNodeID(nullptr));
    EXPECT_EQ(paramErr, QTVRGoToNodeID(nullptr, 1));
    DisposeMovieController(mc);
    DisposeMovie(m);
}

} // namespace

} // namespace movietest
