// The movie progress window through FourDPack: a download by KV_NewMovieFromURL opens the plug-in's
// dialog 11567, centred at the alert position, and takes the host's events while the data arrives; a
// click in its Cancel button, Esc and command-period cancel with -128, other events do not, and the
// window is gone when the command returns.
#if defined(KV_TARGET_MAC)
#include "Events.h"
#include "MovieTests.h"
#include "tests/fixtures/MovieServer.h"

using kvh::Value;

namespace {

fixtures::Bytes Clip() {
    fixtures::MovieBuilder m;
    m.TimeScale(600);
    fixtures::TrackBuilder& video = m.AddVideoTrack(32, 24);
    for (uint32_t i = 0; i < 10; ++i)
        video.Frame(0x202020 * (i % 8), 60);
    return m.Build();
}

std::string ClipBody() {
    fixtures::Bytes bytes = Clip();
    return std::string(bytes.begin(), bytes.end());
}

// Where the progress window's Cancel button is on the 1024 x 768 screen: the 360 x 100 window is
// centred at the alert position (left 332, top 22 + 129), the button at (270, 66)-(346, 86) in it.
const Point kInCancel = {151 + 76, 332 + 300};
const Point kBesideCancel = {151 + 76, 332 + 200};

struct Event {
    UInt16 what;
    Point where;
    UInt32 message;
    UInt16 modifiers;
};

class ProgressDialogTest : public MovieTest, public ::testing::WithParamInterface<SInt32> {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        Host().Deinit();
        State().version = GetParam();
        Host().Init();
    }
    kvh::CallResult Download(const std::vector<Event>& events) {
        for (const Event& e : events) {
            EventRecord r{};
            r.what = e.what;
            r.where = e.where;
            r.message = e.message;
            r.modifiers = e.modifiers;
            Host().PostEvent(r);
        }
        return Host().Call("KV_NewMovieFromURL", {Value::Longint(0), Value::Text(fServer.URL("/clip.mov"))});
    }
    fixtures::LoopbackServer fServer{{{"/clip.mov", {200, ClipBody()}}}};
};

TEST_P(ProgressDialogTest, CancelFromTheWindowStopsTheDownloadWithUserCanceled) {
    struct Case {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"a click in Cancel", {{mouseDown, kInCancel, 0, 0}, {mouseUp, kInCancel, 0, 0}}},
        {"Esc", {{keyDown, {0, 0}, kEscapeCharCode, 0}}},
        {"command-period", {{keyDown, {0, 0}, '.', cmdKey}}},
    };
    for (const Case& c : cases) {
        FlushEvents(everyEvent, 0);
        const long calls = Host().CountCalls(-361, GetParam() >= 0x1100);
        kvh::CallResult r = Download(c.events);
        EXPECT_EQ(userCanceledErr, Result(r)) << c.name;
        EXPECT_EQ(0, r.values[0].longint) << c.name << ": no movie";
        EXPECT_EQ(0, TBQT_LiveMovies()) << c.name;
        EXPECT_GT(Host().CountCalls(-361, GetParam() >= 0x1100), calls)
            << c.name << ": events came from the host";
        EXPECT_EQ(0, TBWindows_Count()) << c.name << ": the progress window is closed";
        EXPECT_EQ(0, TBDialogs_LiveDialogs()) << c.name;
    }
}

TEST_P(ProgressDialogTest, OtherEventsLetTheDownloadFinish) {
    kvh::CallResult r = Download({{mouseDown, kBesideCancel, 0, 0},
                                  {mouseUp, kBesideCancel, 0, 0},
                                  {mouseDown, kInCancel, 0, 0},
                                  {mouseUp, kBesideCancel, 0, 0},
                                  {keyDown, {0, 0}, '.', 0}});
    EXPECT_EQ(0, Result(r));
    ASSERT_NE(0, r.values[0].longint);
    EXPECT_EQ(0, TBWindows_Count()) << "the progress window closed when the download ended";
    EXPECT_EQ(0, Free(r.values[0].longint));
}

INSTANTIATE_TEST_SUITE_P(Hosts, ProgressDialogTest, ::testing::Values(SInt32(0x0680), SInt32(0x1200)),
                         [](const ::testing::TestParamInfo<SInt32>& i) {
                             return i.param >= 0x1100 ? std::string("Version11") : std::string("Classic");
                         });

} // namespace
#endif
