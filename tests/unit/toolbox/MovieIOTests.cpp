// What opening a movie reads: its movie atom and the top-level headers, never its sample data, so the
// cost of an open follows the size of the sample tables and not the size of the media.
#include "tests/unit/toolbox/MovieTestSupport.h"

using namespace movietest;

namespace {

// A movie of `frames` video frames of `frameBytes` bytes each (one size per sample in the table).
MovieBuilder& Frames(MovieBuilder& b, uint32_t frames, int side, bool movieFirst = true) {
    b.MovieFirst(movieFirst).Annotation(TextCode("nam"), "io");
    b.AddVideoTrack(side, side, 30)
        .Samples(frames, uint32_t(side * side * 4), 1)
        .ExplicitSizes()
        .SamplesPerChunk(30);
    return b;
}

} // namespace

class MovieIOTest : public MovieTest {
protected:
    // Opens the file and answers the bytes read, checking that none were sample data.
    long BytesToOpen(const std::string& name) {
        TBQT_ResetIOCounters();
        Movie m = OpenFile(name);
        EXPECT_NE(nullptr, m);
        const long read = TBQT_BytesRead();
        EXPECT_EQ(0, TBQT_SampleBytesRead()) << name;
        if (m) DisposeMovie(m);
        return read;
    }
    uint64_t MovieAtomSize(const std::string& name) {
        return fixtures::FindAtom(fixtures::ReadBytes(PathOf(name)), Code("moov")).size;
    }
};

TEST_F(MovieIOTest, OpeningReadsTheMovieAtomAndHeadersOnly) {
    for (const bool first : {true, false}) {
        MovieBuilder b;
        Write("big.mov", Frames(b, 300, 64, first)); // 4.9 MB of frames
        const long read = BytesToOpen("big.mov");
        // The movie atom's payload and three top-level headers.
        EXPECT_EQ(long(MovieAtomSize("big.mov") - 8 + 3 * 8), read) << (first ? "movie first" : "movie last");
    }
}

TEST_F(MovieIOTest, TheCostOfAnOpenFollowsTheSampleTablesNotTheMedia) {
    MovieBuilder small, bigFrames, manyFrames;
    Write("small.mov", Frames(small, 300, 4));
    Write("bigframes.mov", Frames(bigFrames, 300, 128));   // the same tables over 256 times the data
    Write("manyframes.mov", Frames(manyFrames, 30000, 4)); // 100 times the samples
    const long a = BytesToOpen("small.mov"), b = BytesToOpen("bigframes.mov"),
               c = BytesToOpen("manyframes.mov");
    EXPECT_EQ(a, b);
    EXPECT_EQ(long(MovieAtomSize("manyframes.mov") - 8 + 3 * 8), c);
    // Each added sample costs its size entry and its share of a chunk offset: about 4.13 bytes.
    const double perSample = double(c - a) / (30000 - 300);
    EXPECT_GT(perSample, 4.0);
    EXPECT_LT(perSample, 4.3);
}

TEST_F(MovieIOTest, ReadingAFrameReadsItsSampleOnly) {
    MovieBuilder b;
    Write("frames.mov", Frames(b, 300, 16));
    Movie m = OpenFile("frames.mov");
    ASSERT_NE(nullptr, m);
    TBQT_ResetIOCounters();
    PicHandle pict = GetMoviePict(m, 100); // 100 / 600 s at 30 frames a second: frame 5
    ASSERT_EQ(noErr, GetMoviesError());
    // A frame of samples is blank and draws; only its bytes are read.
    EXPECT_EQ(16 * 16 * 4, TBQT_SampleBytesRead());
    EXPECT_EQ(TBQT_SampleBytesRead(), TBQT_BytesRead());
    if (pict) QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    DisposeMovie(m);
}
