// The movie area in a host form: creation through the area command, a movie attached and played
// through its controller, options set and read, stale references and closing.
#include <gtest/gtest.h>

#include <memory>

#include "HostForms.h"
#include "MovieTests.h"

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
