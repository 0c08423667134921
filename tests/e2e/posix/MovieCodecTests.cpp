// Frame and poster pictures of movies in the codecs people have, end to end: each movie written by our
// writer with samples libavcodec encoded from known images; the pictures hold those images within the
// codec's loss, frames between sync samples included, in any order of asking; damaged samples answer
// an error and leave the movie usable.
#include <gtest/gtest.h>

#include "tests/e2e/HostPictures.h"
#include "tests/e2e/MovieTests.h"
#include "tests/fixtures/posix/CodecFixtures.h"

namespace {

using fixtures::EncodedVideo;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 8;
constexpr int kGop = 4;
constexpr uint32_t kFrameDuration = 60; // at 600 per second
constexpr double kMinPsnr = 30.0;

struct CodecCase {
    const char* codec;
    bool predicts; // frames between sync samples depend on the ones before
};

std::string Name(const ::testing::TestParamInfo<CodecCase>& info) {
    std::string n = info.param.codec;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

class MovieCodecTest : public MovieTest, public ::testing::WithParamInterface<CodecCase> {
protected:
    SInt32 OpenEncoded(const std::string& name, const EncodedVideo& video, uint32_t posterTime = 0) {
        fixtures::MovieBuilder m;
        fixtures::AddEncodedVideoTrack(m, video, kFrameDuration);
        m.Poster(posterTime);
        return OpenOrFail(Write(name, m));
    }
    // The frame picture at a time, as pixels; the command's result too.
    HostPicturePixels FrameAt(SInt32 movie, SInt32 time, SInt32* result = nullptr) {
        kvh::CallResult r = On("KV_GetMoviePict", movie, {kvh::Value::Longint(time), kvh::Value()});
        if (result) *result = r.result;
        if (r.values.size() < 3 || !r.values[2].hasPicture) return {};
        return DecodeHostPicture(r.values[2]);
    }
};

TEST_P(MovieCodecTest, FrameAtEachTimeIsThatFramesImageInAnyOrder) {
    EncodedVideo video;
    ASSERT_TRUE(
        fixtures::EncodeTestVideo(fixtures::CodeOf(GetParam().codec), kWidth, kHeight, kFrames, kGop, video));
    if (GetParam().predicts) {
        ASSERT_LT(video.sync.size(), video.samples.size()) << "the movie has frames between sync samples";
    }
    const SInt32 movie = OpenEncoded("codec.mov", video);
    // Forward, backward, jumps into the middle of a group and back to its sync sample.
    for (const int frame : {0, 1, 2, 3, 4, 5, 6, 7, 6, 2, 5, 0, 7, 3}) {
        SInt32 result = -1;
        HostPicturePixels d = FrameAt(movie, SInt32(frame * kFrameDuration + 10), &result);
        ASSERT_EQ(0, result) << frame;
        ASSERT_EQ(kWidth, d.width) << frame;
        ASSERT_EQ(kHeight, d.height) << frame;
        const double own = fixtures::Psnr(d.rgb, fixtures::TestImage(kWidth, kHeight, frame));
        EXPECT_GT(own, kMinPsnr) << "frame " << frame;
        for (const int other : {frame - 1, frame + 1})
            if (other >= 0 && other < kFrames) {
                EXPECT_LT(fixtures::Psnr(d.rgb, fixtures::TestImage(kWidth, kHeight, other)), own - 3)
                    << "frame " << frame << " looks like frame " << other;
            }
    }
    EXPECT_EQ(0, Free(movie));
}

TEST_P(MovieCodecTest, PosterIsTheFrameAtThePosterTime) {
    EncodedVideo video;
    ASSERT_TRUE(
        fixtures::EncodeTestVideo(fixtures::CodeOf(GetParam().codec), kWidth, kHeight, kFrames, kGop, video));
    const int posterFrame = 6; // between sync samples for the codecs that predict
    const SInt32 movie = OpenEncoded("poster.mov", video, posterFrame * kFrameDuration);
    kvh::CallResult r = On("KV_GetPosterPict", movie, {kvh::Value()});
    ASSERT_EQ(0, r.result);
    ASSERT_TRUE(r.values[1].hasPicture);
    HostPicturePixels d = DecodeHostPicture(r.values[1]);
    ASSERT_EQ(kWidth, d.width);
    EXPECT_GT(fixtures::Psnr(d.rgb, fixtures::TestImage(kWidth, kHeight, posterFrame)), kMinPsnr);
    EXPECT_EQ(0, Free(movie));
}

TEST_P(MovieCodecTest, TruncatedSampleAnswersAnErrorAndTheOtherFramesStillDraw) {
    EncodedVideo video;
    ASSERT_TRUE(
        fixtures::EncodeTestVideo(fixtures::CodeOf(GetParam().codec), kWidth, kHeight, kFrames, kGop, video));
    const size_t damaged = 4; // a sync sample: every codec needs all of it
    video.samples[damaged].resize(video.samples[damaged].size() / 3);
    const SInt32 movie = OpenEncoded("truncated.mov", video);
    SInt32 result = 0;
    HostPicturePixels d = FrameAt(movie, SInt32(damaged * kFrameDuration), &result);
    EXPECT_NE(0, result);
    EXPECT_TRUE(d.rgb.empty()) << "no picture for a damaged frame";
    for (const int frame : {1, 0}) {
        d = FrameAt(movie, SInt32(frame * kFrameDuration), &result);
        ASSERT_EQ(0, result) << frame;
        EXPECT_GT(fixtures::Psnr(d.rgb, fixtures::TestImage(kWidth, kHeight, frame)), kMinPsnr) << frame;
    }
    EXPECT_EQ(0, Free(movie));
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieCodecTest,
                         ::testing::Values(CodecCase{"jpeg", false}, CodecCase{"mjpa", false},
                                           CodecCase{"mjpb", false}, CodecCase{"avc1", true},
                                           CodecCase{"mp4v", true}, CodecCase{"png ", false},
                                           CodecCase{"2vuy", false}, CodecCase{"yuv2", false},
                                           CodecCase{"yuvs", false}),
                         Name);

// Garbage over a compressed sample: the codecs that can tell answer an error, never a crash.
class MovieDamageTest : public MovieTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MovieDamageTest, GarbageInACompressedSampleAnswersAnError) {
    EncodedVideo video;
    ASSERT_TRUE(
        fixtures::EncodeTestVideo(fixtures::CodeOf(GetParam()), kWidth, kHeight, kFrames, kGop, video));
    fixtures::Bytes& sample = video.samples[0];
    uint32_t seed = 12345;
    for (size_t i = sample.size() / 4; i < sample.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        sample[i] = uint8_t(seed >> 16);
    }
    fixtures::MovieBuilder m;
    fixtures::AddEncodedVideoTrack(m, video, kFrameDuration);
    const SInt32 movie = OpenOrFail(Write("garbage.mov", m));
    kvh::CallResult r = On("KV_GetMoviePict", movie, {kvh::Value::Longint(0), kvh::Value()});
    EXPECT_NE(0, r.result);
    EXPECT_FALSE(r.values[2].hasPicture);
    EXPECT_EQ(0, Free(movie));
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieDamageTest, ::testing::Values("jpeg", "avc1", "mp4v", "png "),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             return n.substr(0, 4) == "png " ? std::string("png") : n;
                         });

} // namespace
