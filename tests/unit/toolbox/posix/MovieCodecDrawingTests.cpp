// The movie controller draws frames of compressed movies: an H.264 movie's frame at the controller's
// time, a sync sample and a frame after it.
#include "Components.h"
#include "tests/fixtures/posix/CodecFixtures.h"
#include "tests/unit/toolbox/ControllerTestSupport.h"
#include "tests/unit/toolbox/QDTests.h"

namespace movietest {

namespace {

// Encodes a short test video, wraps it in a movie file and has a movie controller draw it into an
// offscreen world. The pixels read back from the movie's rectangle are then compared with the test
// image of the same frame.
class MovieCodecDrawingTest : public ControllerTest {};

std::vector<uint32_t> Read(const World& world, const Rect& r) {
    std::vector<uint32_t> out;
    for (short v = r.top; v < r.bottom; ++v)
        for (short h = r.left; h < r.right; ++h) {
            const RGBColor c = world.Pixel(h, v);
            // RGBColor components are 16 bits wide, so the high byte of each is packed as
            // 0xRRGGBB: red 0xFFFF alone gives 0xFF0000.
            out.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8));
        }
    return out;
}

TEST_F(MovieCodecDrawingTest, TheControllerDrawsTheFrameAtItsTime) {
    const int w = 64, h = 48;
    fixtures::EncodedVideo video;
    ASSERT_TRUE(fixtures::EncodeTestVideo(fixtures::Code("avc1"), w, h, 8, 4, video));
    MovieBuilder b;
    fixtures::AddEncodedVideoTrack(b, video, 60);
    Write("h264.mov", b);
    Movie m = OpenFile("h264.mov");
    ASSERT_NE(nullptr, m);
    World world(32, 240, 240);
    MovieController mc = Make(m);
    MCSetControllerPort(mc, world.get());
    const Rect movie = {10, 20, short(10 + h), short(20 + w)};
    for (const int frame : {0, 5}) {
        // The track was built with the same 60, so frame 5 is asked for at time 300.
        TimeRecord at = Record(frame * 60);
        MCDoAction(mc, mcActionGoToTime, &at);
        ASSERT_EQ(noErr, MCDraw(mc, nullptr));
        // The codec is lossy, so closeness is measured instead of equality.
        EXPECT_GT(fixtures::Psnr(Read(world, movie), fixtures::TestImage(w, h, frame)), 30.0) << frame;
    }
    DisposeMovieController(mc);
    DisposeMovie(m);
}

} // namespace

} // namespace movietest
