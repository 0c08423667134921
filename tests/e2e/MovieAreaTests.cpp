// The movie area in a host form: creation through the area command, a movie attached and played
// through its controller, options set and read, stale references and closing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostForms.h"
#include "MovieTests.h"
#include "QuickDraw.h"

namespace {

using kvh::Value;

class MovieAreaTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        fForm = std::make_unique<kvh::HostForm>(Host());
    }
    void TearDown() override {
        fForm.reset();
        MovieTest::TearDown();
    }

    SInt32 AddArea(const std::string& name = "vMovie", Rect rect = Rect{20, 10, 260, 330}) {
        kvh::FormArea a;
        a.name = name;
        a.rect = rect;
        fForm->AddArea(a);
        // The first event binds the area to the form's port.
        EventRecord idle{};
        idle.what = 0;
        fForm->Send(name, idle);
        return fForm->Area(name)->reference;
    }
    SInt32 Movie(int width = 160, int height = 120) {
        fixtures::MovieBuilder m;
        m.AddVideoTrack(width, height).Frame(0xFF0000, 600).Frame(0x00FF00, 600).Frame(0x0000FF, 600);
        return OpenOrFail(Write("clip.mov", m));
    }
    SInt32 Call(const std::string& command, std::vector<Value> args) {
        return Result(Host().Call(command, args));
    }
    // A getter's result and its output.
    std::pair<SInt32, SInt32> Get(const std::string& command, SInt32 area, std::vector<Value> more = {}) {
        more.insert(more.begin(), Value::Longint(area));
        more.push_back(Value::Longint(-7));
        kvh::CallResult r = Host().Call(command, more);
        EXPECT_TRUE(r.called) << r.error;
        return {r.result, r.values.empty() ? -999 : r.values.back().longint};
    }

    std::unique_ptr<kvh::HostForm> fForm;
};

TEST_F(MovieAreaTest, AnAreaCreatedInAFormShowsTheMovieAttachedToIt) {
    SInt32 area = AddArea();
    ASSERT_NE(0, area);
    SInt32 movie = Movie();
    EXPECT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(area), Value::Longint(movie)}));
    EXPECT_EQ(std::make_pair(0, movie), Get("KV_GetAreaMovie", area));
}

TEST_F(MovieAreaTest, ClosingTheFormDestroysTheAreasMovie) {
    SInt32 area = AddArea();
    SInt32 movie = Movie();
    ASSERT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(area), Value::Longint(movie)}));
    fForm->Close("vMovie");
    EXPECT_EQ(-2010, Get("KV_GetDuration", movie).first);
    EXPECT_EQ(-50, Get("KV_GetAreaMovie", area).first);
}

} // namespace

namespace {

class MovieAreaCommandTest : public MovieAreaTest {};

TEST_F(MovieAreaCommandTest, PlayStopAndStepGoThroughTheController) {
    SInt32 area = AddArea();
    SInt32 movie = Movie();
    ASSERT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(area), Value::Longint(movie)}));
    EXPECT_EQ(0, Call("KV_Play", {Value::Longint(area), Value::Real(0.5)}));
    kvh::CallResult rate = Host().Call("KV_GetRate", {Value::Longint(movie), Value::Real(0)});
    EXPECT_DOUBLE_EQ(0.5, rate.values.back().real);
    EXPECT_EQ(0, Call("KV_Stop", {Value::Longint(area)}));
    rate = Host().Call("KV_GetRate", {Value::Longint(movie), Value::Real(0)});
    EXPECT_DOUBLE_EQ(0.0, rate.values.back().real);
    EXPECT_EQ(0, Call("KV_SetCurrentTime", {Value::Longint(movie), Value::Longint(0)}));
    // 65537 keeps its low 16 bits: one frame forward.
    EXPECT_EQ(0, Call("KV_Step", {Value::Longint(area), Value::Longint(65537)}));
    EXPECT_EQ(std::make_pair(0, 600), Get("KV_GetCurrentTime", movie));
}

TEST_F(MovieAreaCommandTest, OptionsSetOnAnAreaWithoutAMovieReachItsController) {
    SInt32 area = AddArea();
    EXPECT_EQ(0, Call("KV_SetLooping", {Value::Longint(area), Value::Longint(2)}));
    EXPECT_EQ(0, Call("KV_SetKeysEnabled", {Value::Longint(area), Value::Longint(1)}));
    EXPECT_EQ(-50, Call("KV_Play", {Value::Longint(area), Value::Real(1)}));
    EXPECT_EQ(-50, Get("KV_GetPlayAllFrames", area).first);
    ASSERT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(area), Value::Longint(Movie())}));
    EXPECT_EQ(std::make_pair(0, 2), Get("KV_GetLooping", area));
    EXPECT_EQ(std::make_pair(0, 1), Get("KV_GetKeysEnabled", area));
}

TEST_F(MovieAreaCommandTest, BooleanOptionsTakeOnlyOneAsTrue) {
    SInt32 area = AddArea();
    ASSERT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(area), Value::Longint(Movie())}));
    struct Case {
        const char* setter;
        const char* getter;
    } cases[] = {{"KV_SetControllerVisible", "KV_GetControllerVisible"},
                 {"KV_SetKeysEnabled", "KV_GetKeysEnabled"},
                 {"KV_SetDragEnabled", "KV_GetDragEnabled"},
                 {"KV_SetPlaySelection", "KV_GetPlaySelection"},
                 {"KV_SetPlayAllFrames", "KV_GetPlayAllFrames"},
                 {"KV_SetBadgeUsage", "KV_GetBadgeUsage"}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, Call(c.setter, {Value::Longint(area), Value::Longint(1)})) << c.setter;
        EXPECT_EQ(std::make_pair(0, 1), Get(c.getter, area)) << c.getter;
        EXPECT_EQ(0, Call(c.setter, {Value::Longint(area), Value::Longint(2)})) << c.setter;
        EXPECT_EQ(std::make_pair(0, 0), Get(c.getter, area)) << c.getter;
    }
}

TEST_F(MovieAreaCommandTest, PlacementAndLoopingRefuseValuesOutsideTheirRange) {
    SInt32 area = AddArea();
    EXPECT_EQ(-50, Call("KV_SetMoviePlacement", {Value::Longint(area), Value::Longint(-1)}));
    EXPECT_EQ(-50, Call("KV_SetLooping", {Value::Longint(area), Value::Longint(3)}));
    EXPECT_EQ(0, Call("KV_SetMoviePlacement", {Value::Longint(area), Value::Longint(2)}));
    EXPECT_EQ(std::make_pair(0, 2), Get("KV_GetMoviePlacement", area));
    EXPECT_EQ(-50, Get("KV_GetControllerPartVisible", area, {Value::Longint(5)}).first);
    EXPECT_EQ(std::make_pair(0, 0), Get("KV_GetControllerPartVisible", area, {Value::Longint(17)}));
}

TEST_F(MovieAreaCommandTest, AStaleAreaReferenceAnswersMinus50AndClearsOutputs) {
    SInt32 area = AddArea();
    fForm->Close("vMovie");
    for (SInt32 reference : {area, SInt32(0)}) {
        EXPECT_EQ(std::make_pair(-50, 0), Get("KV_GetAreaMovie", reference));
        EXPECT_EQ(std::make_pair(-50, 0), Get("KV_GetLooping", reference));
        EXPECT_EQ(std::make_pair(-50, 0), Get("KV_GetAreaVisible", reference));
        // The placement getter leaves the variable as it was.
        EXPECT_EQ(std::make_pair(-50, -7), Get("KV_GetMoviePlacement", reference));
        EXPECT_EQ(-50, Call("KV_Stop", {Value::Longint(reference)}));
        EXPECT_EQ(-50, Call("KV_SetAreaMovie", {Value::Longint(reference), Value::Longint(0)}));
    }
}

TEST_F(MovieAreaCommandTest, AMovieShownByAnotherAreaIsRefused) {
    SInt32 first = AddArea("vOne", Rect{0, 0, 100, 100});
    SInt32 second = AddArea("vTwo", Rect{0, 120, 100, 220});
    SInt32 movie = Movie();
    ASSERT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(first), Value::Longint(movie)}));
    EXPECT_EQ(-29100, Call("KV_SetAreaMovie", {Value::Longint(second), Value::Longint(movie)}));
    EXPECT_EQ(-50, Call("KV_SetAreaMovie", {Value::Longint(second), Value::Longint(12345)}));
    // Attaching the movie the area already shows keeps it.
    EXPECT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(first), Value::Longint(movie)}));
    EXPECT_EQ(std::make_pair(0, movie), Get("KV_GetAreaMovie", first));
    EXPECT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(first), Value::Longint(0)}));
    EXPECT_EQ(-2010, Get("KV_GetDuration", movie).first);
}

} // namespace

namespace {

std::vector<std::string> gDrawnText;

void CaptureText(short byteCount, const void* text, Point, Point) {
    gDrawnText.emplace_back(static_cast<const char*>(text), size_t(byteCount));
}

TEST_F(MovieAreaTest, DesignModeDrawsThePlaceholderWithTheAreasNameAndSize) {
    gDrawnText.clear();
    CGrafPtr port = GetWindowPort(fForm->Window());
    CQDProcs procs;
    SetStdCProcs(&procs);
    procs.textProc = CaptureText;
    SetPortGrafProcs(port, &procs);
    kvh::FormArea a;
    a.name = "vMovie";
    a.rect = Rect{10, 10, 160, 210};
    fForm->AddArea(a);
    EventRecord draw{};
    draw.what = 26;
    kvh::AreaEventResult r = fForm->Send("vMovie", draw);
    SetPortGrafProcs(port, nullptr);
    EXPECT_EQ(102u, UInt32(r.event.message));
    ASSERT_EQ(4u, gDrawnText.size());
    EXPECT_EQ("KavimoLight v.1.6.2", gDrawnText[0]);
    EXPECT_EQ("KMovie plug-in area", gDrawnText[1]);
    EXPECT_EQ("Variable: vMovie", gDrawnText[2]);
    EXPECT_EQ("Width x Height = 200 x 150", gDrawnText[3]);
}

} // namespace
