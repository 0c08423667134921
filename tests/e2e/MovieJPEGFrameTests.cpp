// Frame pictures of Photo - JPEG and Motion JPEG A movies on every build with movies: each sample a
// JPEG image of a known pattern, each frame picture that frame's pattern within the codec's loss, and a
// damaged sample an error.
#include <gtest/gtest.h>

#include <cstring>

#include "internal/ByteOrder.h"
#include "tests/e2e/HostPictures.h"
#include "tests/e2e/MovieTests.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// The size is small, but each quarter of the image is still 16 by 8 pixels, which leaves room
// around the points that the test samples.
constexpr int kWidth = 32, kHeight = 16, kFrames = 3;
// Frames start at 0, 60 and 120, and the movie ends at 180.
constexpr uint32_t kFrameDuration = 60;

// Builds the sample description by hand so that the codec type can be chosen. The fields add up to
// 86 bytes, and their order and widths must stay as they are, since a reader finds each by its
// position.
fixtures::Bytes Description(OSType codec) {
    fixtures::Bytes d;
    tb::AppendBE32(d, 0);
    tb::AppendBE32(d, codec);
    d.resize(d.size() + 6, 0);
    tb::AppendBE16(d, 1); // data reference 1
    d.resize(d.size() + 16, 0);
    tb::AppendBE16(d, kWidth);
    tb::AppendBE16(d, kHeight);
    tb::AppendBE32(d, 0x00480000);
    tb::AppendBE32(d, 0x00480000);
    tb::AppendBE32(d, 0);
    tb::AppendBE16(d, 1);
    d.resize(d.size() + 32, 0);
    tb::AppendBE16(d, 24);
    tb::AppendBE16(d, 0xFFFF);
    // The size in the first four bytes is known only once all the fields are appended, so it
    // replaces the zero written at the top.
    tb::WriteBE32(d.data(), uint32_t(d.size()));
    return d;
}

// The parameter is the codec type. It changes only the sample description; the samples are the
// same JPEG stills for both codecs.
class MovieJPEGFrameTest : public MovieTest, public ::testing::WithParamInterface<OSType> {
protected:
    // A movie of kFrames samples, frame k showing the pattern of image k; `damaged` zeroes one sample's
    // image data.
    SInt32 OpenJPEGMovie(const std::string& name, int damaged = -1) {
        fixtures::MovieBuilder m;
        fixtures::TrackBuilder& t = m.AddVideoTrack(kWidth, kHeight);
        t.Description(Description(GetParam()));
        for (int k = 0; k < kFrames; ++k) {
            fixtures::StillOptions o;
            // The pattern number follows the frame number, so a picture taken from the wrong frame
            // shows the wrong colours.
            o.width = kWidth, o.height = kHeight, o.pattern = k;
            fixtures::Bytes sample = fixtures::MakeJPEGStill(o);
            // The first two bytes, the JPEG start marker, stay, and so does the length, so the
            // movie's tables still fit and only decoding can fail. The default of -1 matches no
            // frame.
            if (k == damaged) std::memset(sample.data() + 2, 0, sample.size() - 2);
            t.Samples(1, uint32_t(sample.size()), kFrameDuration, sample);
        }
        return OpenOrFail(Write(name, m));
    }
    // Asks 10 units into the frame, clear of its edges: frame 2 is asked for at 130, within 120 to
    // 180. The command's result goes out through `result`, and without a picture the returned
    // pixels are empty.
    HostPicturePixels FrameAt(SInt32 movie, int frame, SInt32* result) {
        kvh::CallResult r = On("KV_GetMoviePict", movie,
                               {kvh::Value::Longint(SInt32(frame * kFrameDuration + 10)), kvh::Value()});
        *result = r.result;
        if (r.values.size() < 3 || !r.values[2].hasPicture) return {};
        return DecodeHostPicture(r.values[2]);
    }
};

} // namespace

TEST_P(MovieJPEGFrameTest, EachFramePictureShowsThatFramesImage) {
    const SInt32 movie = OpenJPEGMovie("jpeg.mov");
    // The order goes forwards and then back, so a frame cannot pass just because the movie was
    // stepped through in sequence.
    for (int frame : {0, 2, 1}) {
        SInt32 result = -1;
        HostPicturePixels d = FrameAt(movie, frame, &result);
        ASSERT_EQ(0, result) << frame;
        ASSERT_EQ(kWidth, d.width);
        ASSERT_EQ(kHeight, d.height);
        // Samples the middle of each quarter, (8,4), (24,4), (8,12) and (24,12), away from the
        // image's edges.
        for (int y : {kHeight / 4, 3 * kHeight / 4})
            for (int x : {kWidth / 4, 3 * kWidth / 4}) {
                const fixtures::RGB want = fixtures::StillPatternAt(x, y, kWidth, kHeight, frame);
                const uint32_t got = d.rgb[size_t(y) * kWidth + size_t(x)];
                // Pixels hold red, green and blue from the high byte down. Each may be off by 40
                // of 255, the room given to JPEG loss.
                EXPECT_NEAR(want.r, int(got >> 16 & 0xFF), 40) << frame << " at " << x << "," << y;
                EXPECT_NEAR(want.g, int(got >> 8 & 0xFF), 40) << frame << " at " << x << "," << y;
                EXPECT_NEAR(want.b, int(got & 0xFF), 40) << frame << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(0, Free(movie));
}

TEST_P(MovieJPEGFrameTest, ADamagedSampleAnswersAnErrorAndTheOthersStillDraw) {
    // Opening must succeed with the bad sample inside: the error is due only when that frame is
    // drawn.
    const SInt32 movie = OpenJPEGMovie("damaged.mov", 1);
    SInt32 result = 0;
    FrameAt(movie, 1, &result);
    EXPECT_NE(0, result);
    // Asked after the failure on the same open movie, to show that the error does not spoil later
    // frames.
    HostPicturePixels d = FrameAt(movie, 2, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(kWidth, d.width);
    EXPECT_EQ(0, Free(movie));
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieJPEGFrameTest,
                         ::testing::Values(OSType(0x6A706567), OSType(0x6D6A7061)), // 'jpeg', 'mjpa'
                         [](const ::testing::TestParamInfo<OSType>& info) {
                             return info.param == 0x6A706567 ? std::string("jpeg") : std::string("mjpa");
                         });
