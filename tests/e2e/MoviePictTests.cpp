// The frame and poster picture commands: host pictures of the movie's natural size whose pixels are
// the frame's, and the errors and empty answers around them.
#include <gtest/gtest.h>

#include <cstring>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "HostPictures.h"
#include "MovieTests.h"

namespace {

using Decoded = HostPicturePixels;

Decoded Decode(const kvh::Value& picture) {
    return DecodeHostPicture(picture);
}

class MoviePictTest : public MovieTest {};

// The first frame covers 0 to 599 and the second 600 to 1199, so time 900 must give green. A
// command that ignored the time would answer red twice.
TEST_F(MoviePictTest, FramePictureIsTheFrameAtTheGivenTimeAtNaturalSize) {
    fixtures::MovieBuilder m;
    m.AddVideoTrack(24, 16).Frame(0xFF0000, 600).Frame(0x00FF00, 600);
    const SInt32 movie = OpenOrFail(Write("two.mov", m));
    struct Case {
        SInt32 time;
        uint32_t colour;
    } cases[] = {{0, 0xFF0000}, {900, 0x00FF00}};
    for (const Case& c : cases) {
        kvh::CallResult r = On("KV_GetMoviePict", movie, {kvh::Value::Longint(c.time), kvh::Value()});
        ASSERT_EQ(0, r.result) << c.time;
        // The values come back in the order of the parameters: movie, time, picture. The picture
        // is therefore values[2] here, but values[1] for the poster command, which takes no time.
        ASSERT_EQ(3u, r.values.size());
        ASSERT_TRUE(r.values[2].hasPicture);
        Decoded d = Decode(r.values[2]);
        EXPECT_EQ(24, d.width);
        EXPECT_EQ(16, d.height);
        // Checked before the loop, which would pass without comparing anything if no pixels were
        // decoded.
        ASSERT_EQ(24u * 16u, d.rgb.size());
        for (uint32_t px : d.rgb)
            ASSERT_EQ(c.colour, px) << c.time;
    }
    EXPECT_EQ(0, Free(movie));
}

TEST_F(MoviePictTest, FramePictureKeepsTheFramesPixels) {
    fixtures::MovieBuilder m;
    std::vector<uint32_t> pixels;
    // Gives twelve different greys, from 0 up to 0xE7E7E7 (11 times 0x15 is 0xE7 in each byte). A
    // swapped row, a shifted column or a mirrored image would therefore show.
    for (int i = 0; i < 4 * 3; ++i)
        pixels.push_back(uint32_t(i * 0x151515) & 0xFFFFFF);
    m.AddVideoTrack(4, 3).FramePixels(pixels, 600);
    const SInt32 movie = OpenOrFail(Write("pixels.mov", m));
    kvh::CallResult r = On("KV_GetMoviePict", movie, {kvh::Value::Longint(0), kvh::Value()});
    ASSERT_EQ(0, r.result);
    EXPECT_EQ(pixels, Decode(r.values[2]).rgb);
    EXPECT_EQ(0, Free(movie));
}

TEST_F(MoviePictTest, PosterPictureIsTheFrameAtThePosterTime) {
    fixtures::MovieBuilder m;
    m.AddVideoTrack(10, 8).Frame(0x0000FF, 600).Frame(0xFFFF00, 600);
    // 700 lies in the second frame, which starts at 600. Yellow proves that the poster time was
    // used, as the frame at time 0 is blue.
    m.Poster(700);
    const SInt32 movie = OpenOrFail(Write("poster.mov", m));
    kvh::CallResult r = On("KV_GetPosterPict", movie, {kvh::Value()});
    ASSERT_EQ(0, r.result);
    ASSERT_TRUE(r.values[1].hasPicture);
    Decoded d = Decode(r.values[1]);
    EXPECT_EQ(10, d.width);
    EXPECT_EQ(8, d.height);
    ASSERT_FALSE(d.rgb.empty());
    for (uint32_t px : d.rgb)
        ASSERT_EQ(0xFFFF00u, px);
    EXPECT_EQ(0, Free(movie));
}

TEST_F(MoviePictTest, BadMovieReferenceAnswersMinus2010WithAnEmptyPicture) {
    // A picture with content goes in, so finding none afterwards shows that the command emptied
    // the parameter and did not merely leave it alone.
    kvh::CallResult poster = On("KV_GetPosterPict", 12345, {kvh::Value::Picture({1, 2, 3})});
    EXPECT_EQ(-2010, poster.result);
    EXPECT_FALSE(poster.values[1].hasPicture);
    // A reference of 0 must be refused just like a number that belongs to no movie.
    kvh::CallResult frame = On("KV_GetMoviePict", 0, {kvh::Value::Longint(0), kvh::Value()});
    EXPECT_EQ(-2010, frame.result);
    EXPECT_FALSE(frame.values[2].hasPicture);
}

TEST_F(MoviePictTest, TimeWithNothingToDrawGivesNoPictureAndNoError) {
    fixtures::MovieBuilder m;
    m.AddVideoTrack(8, 8).Frame(0xFF0000, 600);
    const SInt32 movie = OpenOrFail(Write("short.mov", m));
    // The only frame ends at 600, so 5000 is far past the end. An empty picture is a valid answer
    // here, and callers must look at the picture as well as the result.
    kvh::CallResult r = On("KV_GetMoviePict", movie, {kvh::Value::Longint(5000), kvh::Value()});
    EXPECT_EQ(0, r.result);
    EXPECT_FALSE(r.values[2].hasPicture);
    EXPECT_EQ(0, Free(movie));
}

} // namespace
