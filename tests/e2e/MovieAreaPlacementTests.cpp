// Where a movie area puts its movie and controller bar, found by clicking: a click in the movie reaches
// the event method as a click in the movie, one in the bar only as a press in the controller, and one
// elsewhere is left to the host. Also what the area draws into its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MovieAreaFormTest.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"

namespace {

using namespace areatest;

class PlacementTest : public MovieAreaFormTest {
protected:
    // 'M' for the movie, 'C' for the controller, '-' for neither.
    char At(short v, short h) {
        fCalls.clear();
        kvh::AreaEventResult r = Click(v, h);
        if (UInt32(r.event.message) == 112) return '-';
        for (const MethodCall& c : fCalls)
            if (c.code == 8) return 'M';
        return 'C';
    }
    // The corners inside the rectangle answer `inside`; the points just outside it do not.
    void ExpectRect(const Rect& r, char inside, const std::string& what) {
        SCOPED_TRACE(what + (inside == 'M' ? ": the movie" : ": the bar"));
        EXPECT_EQ(inside, At(r.top, r.left));
        EXPECT_EQ(inside, At(short(r.bottom - 1), short(r.right - 1)));
        EXPECT_NE(inside, At(short(r.top - 1), r.left));
        EXPECT_NE(inside, At(r.top, short(r.left - 1)));
        EXPECT_NE(inside, At(short(r.bottom - 1), r.right));
        EXPECT_NE(inside, At(r.bottom, short(r.right - 1)));
    }
    SInt32 Show(int width, int height, std::vector<fixtures::AtomNode> props) {
        SInt32 area = AddArea(WithMethod((1 << 1) | (1 << 8), std::move(props)));
        Attach(area, VideoMovie(width, height, "clip" + std::to_string(fAreas) + ".mov"));
        return area;
    }
};

struct PlacementCase {
    const char* what;
    int width, height;
    std::vector<fixtures::AtomNode> props;
    Rect movie, controller; // an empty controller: none
};

TEST_F(PlacementTest, ScalingCentringStretchingTheFrameAndAHiddenBarGiveTheirRectangles) {
    // The area is (20, 10)-(260, 330): 320 by 240, the bar 16 high.
    const PlacementCase cases[] = {
        {"centred at its natural size", 160, 120, {}, {72, 90, 192, 250}, {192, 90, 208, 250}},
        {"scaled down to fit, centred", 640, 448, {}, {20, 10, 244, 330}, {244, 10, 260, 330}},
        {"top left", 160, 120, {Prop("PLAC", 1)}, {20, 10, 140, 170}, {140, 10, 156, 170}},
        {"stretched", 160, 120, {Prop("PLAC", 2)}, {20, 10, 244, 330}, {244, 10, 260, 330}},
        {"the frame insets the movie",
         160,
         120,
         {Prop("PART", 1, 1)},
         {73, 91, 191, 249},
         {192, 90, 208, 250}},
        {"a hidden bar gives the movie the whole height",
         160,
         120,
         {Prop("CVIS", 0)},
         {80, 90, 200, 250},
         {}},
        {"stretched without the bar", 160, 120, {Prop("PLAC", 2), Prop("CVIS", 0)}, {20, 10, 260, 330}, {}},
    };
    for (const PlacementCase& c : cases) {
        Show(c.width, c.height, c.props);
        ExpectRect(c.movie, 'M', c.what);
        if (c.controller.bottom > c.controller.top) ExpectRect(c.controller, 'C', c.what);
        CloseArea();
    }
}

TEST_F(PlacementTest, FreeModeStoredWithTheFormPlacesNothingUntilTold) {
    Show(160, 120, {Prop("PLAC", -1)});
    EXPECT_EQ(std::make_pair(0, -1), Get("KV_GetMoviePlacement", fForm->Area(fName)->reference));
    EXPECT_EQ('-', At(130, 170));
    EXPECT_EQ('-', At(200, 98));
    EXPECT_EQ(
        0, Call("KV_SetMoviePlacement", {Value::Longint(fForm->Area(fName)->reference), Value::Longint(0)}));
    EXPECT_EQ('M', At(130, 170));
}

TEST_F(PlacementTest, HidingAndShowingTheAreaPutsEverythingBack) {
    SInt32 area = Show(160, 120, {});
    EXPECT_EQ(0, Call("KV_SetAreaVisible", {Value::Longint(area), Value::Longint(0)}));
    EXPECT_EQ(std::make_pair(0, 0), Get("KV_GetAreaVisible", area));
    EXPECT_NE('M', At(130, 170)) << "no movie while hidden";
    EXPECT_EQ(0, Call("KV_SetAreaVisible", {Value::Longint(area), Value::Longint(1)}));
    EXPECT_EQ(std::make_pair(0, 1), Get("KV_GetAreaVisible", area));
    ExpectRect({72, 90, 192, 250}, 'M', "shown again");
    ExpectRect({192, 90, 208, 250}, 'C', "shown again");
}

TEST_F(PlacementTest, TheBadgeShowingTheBarLaysTheAreaOutAgain) {
    // No method takes the size change: the area re-lays itself out all the same.
    SInt32 area = AddArea({Prop("CVIS", 0), Prop("BADG", 1), Prop("EVTS", 1 << 8), Method("OnMovie")});
    Attach(area, VideoMovie());
    EXPECT_EQ('M', At(199, 170)) << "the movie takes the whole height";
    Click(195, 95); // the badge
    EXPECT_EQ(std::make_pair(0, 1), Get("KV_GetControllerVisible", area));
    ExpectRect({72, 90, 192, 250}, 'M', "after the badge");
}

TEST_F(PlacementTest, StoredPropertiesReachTheAreaAndItsController) {
    SInt32 area = AddArea({Prop("LOOP", 2), Prop("KEYS", 1), Prop("BADG", 1), Prop("PSEL", 1),
                           Prop("DRAG", 1), Prop("PLAC", 1), Prop("CVIS", 0)});
    const std::pair<const char*, SInt32> getters[] = {
        {"KV_GetLooping", 2},          {"KV_GetKeysEnabled", 1}, {"KV_GetBadgeUsage", 1},
        {"KV_GetPlaySelection", 1},    {"KV_GetDragEnabled", 1}, {"KV_GetMoviePlacement", 1},
        {"KV_GetControllerVisible", 0}};
    for (int withMovie = 0; withMovie < 2; ++withMovie) {
        if (withMovie) Attach(area, VideoMovie());
        for (const auto& g : getters)
            EXPECT_EQ(std::make_pair(0, g.second), Get(g.first, area))
                << g.first << (withMovie ? " with" : " without") << " a movie";
    }
}

#if defined(KV_TARGET_WIN32)
// QuickTime for Windows draws in its own port for the area's native window, made when the area gets
// its port and released with the area.
TEST_F(PlacementTest, TheAreaDrawsThroughQuickTimesPortForItsWindow) {
    Show(160, 120, {});
    EXPECT_EQ(1, TBQTML_LivePortAssociations());
    Event(updateEvt);
    CloseArea();
    EXPECT_EQ(0, TBQTML_LivePortAssociations());
}
#endif

// The window's pixel at a point of its port.
UInt32 PixelAt(WindowRef window, short v, short h) {
    PixMapHandle pm = GetPortPixMap(GetWindowPort(window));
    if (!pm || !*pm || (*pm)->pixelSize != 32) return 0xDEADBEEF;
    const Rect& b = (*pm)->bounds;
    const long rowBytes = (*pm)->rowBytes & 0x3FFF;
    const UInt8* p =
        reinterpret_cast<const UInt8*>((*pm)->baseAddr) + (v - b.top) * rowBytes + (h - b.left) * 4;
    return UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}

TEST_F(PlacementTest, TheDrawnWindowHoldsTheFrameInTheMovieAndTheBarBelowIt) {
    Show(160, 120, {});
    Event(updateEvt);
    EXPECT_EQ(0xFF0000u, PixelAt(fForm->Window(), 130, 170)) << "the first frame is red";
    EXPECT_EQ(0xFF0000u, PixelAt(fForm->Window(), 72, 90));
    EXPECT_EQ(0xFF0000u, PixelAt(fForm->Window(), 191, 249));
    const UInt32 bar = PixelAt(fForm->Window(), 194, 92); // the play button's face
    EXPECT_NE(0xFF0000u, bar);
    EXPECT_NE(0xFFFFFFu, bar) << "the bar is drawn";
    EXPECT_NE(0xFF0000u, PixelAt(fForm->Window(), 130, 80)) << "nothing beside the movie";
}

} // namespace
