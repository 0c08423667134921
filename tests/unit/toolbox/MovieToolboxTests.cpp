// The Movie Toolbox over fixture movies: what each getter answers, the setters, tracks by index, type,
// characteristic and ID, the registry's refusal of stale and random values, the dispose counts, the
// error state after every call, and the movie clock.
#include "tests/unit/toolbox/MovieTestSupport.h"

#include <functional>

using namespace movietest;

namespace {

// Builds movies in memory or on disk and checks what the Movie Toolbox calls report about them.
// Most getter tests open one full fixture with three tracks and compare it with tables of expected
// values, while the registry and setter tests start from NewMovie. Clock tests step time by hand,
// so positions are exact numbers. The error of the last call is shared toolbox state, so a check
// of GetMoviesError belongs right after the call it is about.
constexpr uint64_t kCreated = 3000000000u;  // 1999-01-24
constexpr uint64_t kModified = 3100000000u; // 2002-03-26

// Video (90 degrees turned), sound, text, annotations and every movie-header field set.
void BuildFull(MovieBuilder& b) {
    // The header values differ from one another, so a getter that reads a neighbouring field is
    // caught. The rate 0x18000 is 1.5 in 16.16 fixed point; the volume 0xFF00 is -256 as a signed
    // 16-bit number, which is -1.0 in 8.8 fixed point.
    b.TimeScale(600)
        .Dates(kCreated, kModified)
        .PreferredRate(0x18000)
        .PreferredVolume(int16_t(0xFF00))
        .Preview(60, 120)
        .Poster(300)
        .Selection(30, 90)
        .CurrentTime(12)
        .Annotation(TextCode("nam"), "Fixture")
        .Annotation(TextCode("cpy"), "(c) Kavimo")
        .RawItem(Code("Kvxy"), {1, 2, 3});
    // Two frames of 600 units at a scale of 600 last two seconds, the length shared by all three
    // tracks.
    b.AddVideoTrack(64, 48, 600)
        .TrackMatrix(fixtures::Rotated90(48 * fixtures::kFixed1))
        .Frame(0xFF0000, 600)
        .Frame(0x00FF00, 600);
    // 16000 samples at 8000 per second are also two seconds, but counted in another media time
    // scale than the movie's 600.
    b.AddSoundTrack(8000).Samples(16000, 1, 1);
    // This is the one disabled track, which the tests of enabled state rely on.
    b.AddTextTrack(600).Text("hello", 1200).Enabled(false);
}

// One row of the getter table. Answers of different types are widened to long so that a single
// loop can compare them.
struct Getter {
    const char* name;
    std::function<long(Movie)> get;
    long expected;
};

} // namespace

class MovieGettersTest : public MovieTest {};

TEST_F(MovieGettersTest, EachGetterAnswersWhatTheFixtureHolds) {
    MovieBuilder b;
    BuildFull(b);
    Write("full.mov", b);
    Movie m = OpenFile("full.mov");
    ASSERT_NE(nullptr, m);
    // The volume row expects the preferred volume, since opening a movie copies it into the
    // current one. The rate row expects 0 because newMovieActive makes the movie active without
    // playing it.
    const Getter getters[] = {
        {"time scale", [](Movie m) { return long(GetMovieTimeScale(m)); }, 600},
        {"duration", [](Movie m) { return long(GetMovieDuration(m)); }, 1200},
        {"current time", [](Movie m) { return long(GetMovieTime(m, nullptr)); }, 12},
        {"rate", [](Movie m) { return long(GetMovieRate(m)); }, 0},
        {"preferred rate", [](Movie m) { return long(GetMoviePreferredRate(m)); }, 0x18000},
        {"preferred volume", [](Movie m) { return long(GetMoviePreferredVolume(m)); }, -256},
        {"volume (starts at the preferred)", [](Movie m) { return long(GetMovieVolume(m)); }, -256},
        {"poster", [](Movie m) { return long(GetMoviePosterTime(m)); }, 300},
        {"preview start",
         [](Movie m) {
             TimeValue t, d;
             GetMoviePreviewTime(m, &t, &d);
             return long(t);
         },
         60},
        {"preview duration",
         [](Movie m) {
             TimeValue t, d;
             GetMoviePreviewTime(m, &t, &d);
             return long(d);
         },
         120},
        {"selection start",
         [](Movie m) {
             TimeValue t, d;
             GetMovieSelection(m, &t, &d);
             return long(t);
         },
         30},
        {"selection duration",
         [](Movie m) {
             TimeValue t, d;
             GetMovieSelection(m, &t, &d);
             return long(d);
         },
         90},
        {"created", [](Movie m) { return long(GetMovieCreationTime(m)); }, long(uint32_t(kCreated))},
        {"modified", [](Movie m) { return long(GetMovieModificationTime(m)); }, long(uint32_t(kModified))},
        {"tracks", [](Movie m) { return GetMovieTrackCount(m); }, 3},
        {"active", [](Movie m) { return long(GetMovieActive(m)); }, 1},
    };
    for (const auto& g : getters) {
        EXPECT_EQ(g.expected, g.get(m)) << g.name;
        // Read right after the getter, so that a value that happens to match cannot hide a failed
        // call.
        EXPECT_EQ(noErr, GetMoviesError()) << g.name;
    }
    DisposeMovie(m);
}

TEST_F(MovieGettersTest, TracksAnswerTheirHeaderAndMedia) {
    MovieBuilder b;
    BuildFull(b);
    Write("full.mov", b);
    Movie m = OpenFile("full.mov");
    ASSERT_NE(nullptr, m);
    // Sample counts, scales and durations here are in media units. The sound media lasts 16000
    // units at 8000 per second, yet its track lasts 16000 / 8000 * 600 = 1200 in the movie's
    // scale, as the other two do.
    struct Row {
        long index;
        OSType type;
        long samples;
        TimeScale scale;
        TimeValue duration;
        Boolean enabled;
    } rows[] = {{1, VideoMediaType, 2, 600, 1200, true},
                {2, SoundMediaType, 16000, 8000, 16000, true},
                {3, TextMediaType, 1, 600, 1200, false}};
    for (const auto& r : rows) {
        Track t = GetMovieIndTrack(m, r.index);
        ASSERT_NE(nullptr, t) << r.index;
        // IDs follow the order in which the tracks were added, so in this fixture an ID equals its
        // index and both lookups must give the same track.
        EXPECT_EQ(r.index, GetTrackID(t));
        EXPECT_EQ(t, GetMovieTrack(m, r.index));
        EXPECT_EQ(r.enabled, GetTrackEnabled(t));
        Media md = GetTrackMedia(t);
        ASSERT_NE(nullptr, md);
        EXPECT_EQ(t, GetMediaTrack(md));
        OSType type = 0;
        Str255 name = {};
        OSType maker = 0;
        GetMediaHandlerDescription(md, &type, name, &maker);
        EXPECT_EQ(r.type, type) << r.index;
        // The handler name is a Pascal string, so its first byte is the length and must be above
        // zero.
        EXPECT_GT(name[0], 0);
        EXPECT_EQ(r.samples, GetMediaSampleCount(md)) << r.index;
        EXPECT_EQ(r.scale, GetMediaTimeScale(md)) << r.index;
        EXPECT_EQ(r.duration, GetMediaDuration(md)) << r.index;
        EXPECT_EQ(1200, GetTrackDuration(t)) << r.index;
        EXPECT_EQ(long(trackUsageInMovie | trackUsageInPreview | trackUsageInPoster), GetTrackUsage(t));
    }
    DisposeMovie(m);
}

TEST_F(MovieGettersTest, TracksAreFoundByTypeCharacteristicAndEnabledState) {
    MovieBuilder b;
    BuildFull(b);
    Write("full.mov", b);
    Movie m = OpenFile("full.mov");
    ASSERT_NE(nullptr, m);
    // The index counts only the tracks that match, not all tracks. Text is visual as well, so the
    // second visual track is ID 3; with movieTrackEnabledOnly the disabled text track drops out
    // and the same index finds nothing.
    struct Row {
        OSType what;
        long flags;
        long index;
        long expectedID; // 0: no track
    } rows[] = {
        {VideoMediaType, movieTrackMediaType, 1, 1},
        {SoundMediaType, movieTrackMediaType, 1, 2},
        {VideoMediaType, movieTrackMediaType, 2, 0},
        {VisualMediaCharacteristic, movieTrackCharacteristic, 1, 1},
        {VisualMediaCharacteristic, movieTrackCharacteristic, 2, 3},
        {VisualMediaCharacteristic, movieTrackCharacteristic | movieTrackEnabledOnly, 2, 0},
        {AudioMediaCharacteristic, movieTrackCharacteristic, 1, 2},
        {kCharacteristicHasVideoFrameRate, movieTrackCharacteristic, 1, 1},
        {TextMediaType, movieTrackMediaType | movieTrackEnabledOnly, 1, 0},
    };
    for (const auto& r : rows) {
        Track t = GetMovieIndTrackType(m, r.index, r.what, r.flags);
        EXPECT_EQ(r.expectedID, t ? GetTrackID(t) : 0) << std::hex << r.what << " flags " << r.flags;
    }
    Boolean has = false;
    EXPECT_EQ(noErr, MediaHasCharacteristic(GetMediaHandler(GetTrackMedia(GetMovieIndTrack(m, 2))),
                                            AudioMediaCharacteristic, &has));
    EXPECT_TRUE(has);
    // The two lookups fail with different errors: an index past the three tracks is badTrackIndex,
    // an unknown ID is trackIDNotFound.
    EXPECT_EQ(nullptr, GetMovieIndTrack(m, 4));
    EXPECT_EQ(badTrackIndex, GetMoviesError());
    EXPECT_EQ(nullptr, GetMovieTrack(m, 99));
    EXPECT_EQ(trackIDNotFound, GetMoviesError());
    DisposeMovie(m);
}

// The values are set together before the first is read, and differ from one another, so a setter
// that writes into another one's field shows up.
TEST_F(MovieGettersTest, SettersAreReadBack) {
    Movie m = NewMovie(newMovieActive);
    ASSERT_NE(nullptr, m);
    SetMovieVolume(m, 0x80);
    SetMoviePreferredVolume(m, 0x40);
    SetMoviePreferredRate(m, 0x20000);
    SetMovieSelection(m, 5, 10);
    SetMoviePreviewTime(m, 1, 2);
    SetMoviePosterTime(m, 7);
    SetMovieActiveSegment(m, 3, 4);
    EXPECT_EQ(0x80, GetMovieVolume(m));
    EXPECT_EQ(0x40, GetMoviePreferredVolume(m));
    EXPECT_EQ(0x20000, GetMoviePreferredRate(m));
    TimeValue a = 0, d = 0;
    GetMovieSelection(m, &a, &d);
    EXPECT_EQ(5, a);
    EXPECT_EQ(10, d);
    GetMoviePreviewTime(m, &a, &d);
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, d);
    EXPECT_EQ(7, GetMoviePosterTime(m));
    GetMovieActiveSegment(m, &a, &d);
    EXPECT_EQ(3, a);
    EXPECT_EQ(4, d);
    // A negative start is refused with invalidTime.
    SetMovieSelection(m, -1, 0);
    EXPECT_EQ(invalidTime, GetMoviesError());
    // The second argument gives the hint bits and the third the mask of bits to change, so a hint
    // is turned on by passing it in both.
    SetMoviePlayHints(m, hintsAllowDynamicResize, hintsAllowDynamicResize);
    EXPECT_EQ(hintsAllowDynamicResize, TBQT_MoviePlayHints(m));
    DisposeMovie(m);
}

TEST_F(MovieGettersTest, AnEmptyMovieHasNoDurationTracksOrBox) {
    Movie m = NewMovie(newMovieActive);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0, GetMovieDuration(m));
    EXPECT_EQ(0, GetMovieTrackCount(m));
    // Defaults of a movie made from nothing: 600 units a second, and a rate and volume of 1.0,
    // written 0x10000 in 16.16 and 0x100 in 8.8 fixed point.
    EXPECT_EQ(600, GetMovieTimeScale(m));
    EXPECT_EQ(0x10000, GetMoviePreferredRate(m));
    EXPECT_EQ(0x100, GetMoviePreferredVolume(m));
    Rect box = {1, 1, 1, 1};
    GetMovieBox(m, &box);
    EXPECT_EQ(0, box.right - box.left);
    EXPECT_EQ(nullptr, GetMoviePict(m, 0));
    EXPECT_EQ(noErr, GetMoviesError());
    // The product is 3153600000, which fits 32 bits only when unsigned, hence the u suffix.
    // Counted from 1904 it falls in December 2003.
    EXPECT_GT(GetMovieCreationTime(m), 3600u * 24 * 365 * 100); // dated now, seconds since 1904
    DisposeMovie(m);
}

// ---- the registry

class MovieRegistryTest : public MovieTest {};

// A movie is known by its value in the registry. The first dispose takes it out, so a second one,
// a made-up pointer and null are each refused with invalidMovie and change neither count.
TEST_F(MovieRegistryTest, EveryMovieIsCountedAndDisposedOnce) {
    EXPECT_EQ(0, TBQT_LiveMovies());
    Movie a = NewMovie(0), b = NewMovie(0);
    EXPECT_EQ(2, TBQT_LiveMovies());
    DisposeMovie(a);
    EXPECT_EQ(noErr, GetMoviesError());
    DisposeMovie(a);
    EXPECT_EQ(invalidMovie, GetMoviesError());
    DisposeMovie(reinterpret_cast<Movie>(0x12345678));
    EXPECT_EQ(invalidMovie, GetMoviesError());
    DisposeMovie(nullptr);
    EXPECT_EQ(invalidMovie, GetMoviesError());
    EXPECT_EQ(1, TBQT_LiveMovies());
    EXPECT_EQ(1, TBQT_DisposedMovies());
    DisposeMovie(b);
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(2, TBQT_DisposedMovies());
}

// The track, media and user data values end with the movie that owned them. Each kind has its own
// error: invalidMovie, invalidTrack, invalidMedia, and paramErr for user data.
TEST_F(MovieRegistryTest, AStaleOrRandomValueIsRefusedByEveryKindOfCall) {
    Movie m = NewMovie(0);
    Track t = NewMovieTrack(m, 0, 0, 0);
    ASSERT_NE(nullptr, t);
    Media md = NewTrackMedia(t, VideoMediaType, 600, nullptr, 0);
    UserData ud = GetTrackUserData(t);
    DisposeMovie(m);
    // A new movie does not bring the old values back to life.
    Movie other = NewMovie(0);
    const struct {
        const char* name;
        std::function<void()> call;
        OSErr expected;
    } calls[] = {
        {"duration", [&] { GetMovieDuration(m); }, invalidMovie},
        {"random movie", [&] { GetMovieTimeScale(reinterpret_cast<Movie>(0xDEAD0)); }, invalidMovie},
        {"rate", [&] { SetMovieRate(m, 0x10000); }, invalidMovie},
        {"track", [&] { GetTrackID(t); }, invalidTrack},
        {"random track", [&] { GetTrackEnabled(reinterpret_cast<Track>(4)); }, invalidTrack},
        {"media", [&] { GetMediaSampleCount(md); }, invalidMedia},
        {"user data", [&] { CountUserDataType(ud, Code("name")); }, paramErr},
    };
    for (const auto& c : calls) {
        ClearMoviesStickyError();
        // The calls return nothing through the table, so the refusal is read from GetMoviesError
        // alone.
        c.call();
        EXPECT_EQ(c.expected, GetMoviesError()) << c.name;
    }
    EXPECT_EQ(1, TBQT_LiveMovies());
    DisposeMovie(other);
}

// The two movies are left undisposed on purpose. Reset clears the live count and sets the disposed
// count back to zero too, so what it removes is not counted as disposed by the test.
TEST_F(MovieRegistryTest, ResetDisposesWhatIsLeft) {
    NewMovie(0);
    NewMovie(0);
    TBControl_Reset();
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(0, TBQT_DisposedMovies());
}

// ---- errors

namespace {
// The error procedure is a plain function pointer with no object behind it, so what it hears goes
// into a global that the test clears first.
std::vector<OSErr> gHeard;
void Hear(OSErr err, long refcon) {
    gHeard.push_back(OSErr(err + refcon * 0));
}
} // namespace

TEST_F(MovieRegistryTest, TheErrorIsTheLastCallsTheStickyErrorTheFirstFailure) {
    gHeard.clear();
    SetMoviesErrorProc(Hear, 7);
    MoviesErrorUPP proc = nullptr;
    long refcon = 0;
    EXPECT_TRUE(TBQT_MoviesErrorProc(&proc, &refcon));
    EXPECT_EQ(7, refcon);
    Movie m = NewMovie(0);
    // The failures come in a chosen order: invalidMovie first, then badTrackIndex. The next good
    // call sets the last error back to noErr, while the sticky error keeps the first failure until
    // it is cleared.
    GetMovieDuration(nullptr);
    EXPECT_EQ(invalidMovie, GetMoviesError());
    GetMovieIndTrack(m, 1);
    EXPECT_EQ(badTrackIndex, GetMoviesError());
    GetMovieDuration(m);
    EXPECT_EQ(noErr, GetMoviesError());
    EXPECT_EQ(invalidMovie, GetMoviesStickyError());
    ClearMoviesStickyError();
    EXPECT_EQ(noErr, GetMoviesStickyError());
    // Two failed calls give two entries: good calls and reads of the error do not reach the
    // procedure.
    EXPECT_EQ((std::vector<OSErr>{invalidMovie, badTrackIndex}), gHeard);
    SetMoviesErrorProc(nullptr, 0);
    EXPECT_FALSE(TBQT_MoviesErrorProc(nullptr, nullptr));
    DisposeMovie(m);
}

// ---- the clock

class MovieClockTest : public MovieTest {
protected:
    // A single frame of 1200 units at a scale of 600 gives two seconds. The clock tests count on
    // both numbers.
    Movie TwoSeconds() {
        MovieBuilder b;
        b.TimeScale(600);
        b.AddVideoTrack(4, 4, 600).Frame(0, 1200);
        Write("clock.mov", b);
        return OpenFile("clock.mov");
    }
};

TEST_F(MovieClockTest, TheManualClockMovesAPlayingMovieAtItsRate) {
    Movie m = TwoSeconds();
    ASSERT_NE(nullptr, m);
    // At rate 1.0, 500 ms are 0.5 * 600 = 300 units. At 0x8000, half speed, the next 1000 ms add
    // another 300 and reach 600. At rate 0 the time stands still. A change of rate keeps the
    // position reached so far.
    SetMovieRate(m, 0x10000);
    TBQT_AdvanceClock(500);
    EXPECT_EQ(300, GetMovieTime(m, nullptr));
    SetMovieRate(m, 0x8000);
    TBQT_AdvanceClock(1000);
    EXPECT_EQ(600, GetMovieTime(m, nullptr));
    SetMovieRate(m, 0);
    TBQT_AdvanceClock(1000);
    EXPECT_EQ(600, GetMovieTime(m, nullptr));
    DisposeMovie(m);
}

TEST_F(MovieClockTest, AMovieStopsAtItsEndAndLoopsWhenAsked) {
    Movie m = TwoSeconds();
    ASSERT_NE(nullptr, m);
    StartMovie(m);
    // 5000 ms would be 3000 units, past the end at 1200, so the time is held there and the rate
    // falls to 0.
    TBQT_AdvanceClock(5000);
    MoviesTask(m, 0);
    EXPECT_EQ(1200, GetMovieTime(m, nullptr));
    EXPECT_EQ(0, GetMovieRate(m));
    EXPECT_TRUE(IsMovieDone(m));
    GoToBeginningOfMovie(m);
    SetMoviePlayHints(m, hintsLoop, hintsLoop);
    SetMovieRate(m, 0x10000);
    // With looping on, 2500 ms are 1500 units; one full pass of 1200 is taken off and 300 remain.
    TBQT_AdvanceClock(2500);
    EXPECT_EQ(300, GetMovieTime(m, nullptr));
    DisposeMovie(m);
}

TEST_F(MovieClockTest, TimeRecordsAreConvertedFromTheirScale) {
    Movie m = TwoSeconds();
    ASSERT_NE(nullptr, m);
    TimeRecord r = {};
    // A value of 1 at a scale of 2 becomes 1 * 600 / 2 = 300 in the movie's scale. The record read
    // back is in that scale, not in the one passed in.
    r.value.lo = 1;
    r.scale = 2; // half a second
    SetMovieTime(m, &r);
    EXPECT_EQ(300, GetMovieTime(m, nullptr));
    TimeRecord out = {};
    EXPECT_EQ(300, GetMovieTime(m, &out));
    EXPECT_EQ(300u, out.value.lo);
    EXPECT_EQ(0, out.value.hi);
    EXPECT_EQ(600, out.scale);
    SetMovieTimeValue(m, 99999);
    EXPECT_EQ(1200, GetMovieTime(m, nullptr)); // pinned to the duration
    DisposeMovie(m);
}

TEST_F(MovieGettersTest, InterestingTimesFindTheSampleThatHoldsATime) {
    MovieBuilder b;
    // The samples cover 0 to 100, 100 to 300 and 300 to 600; the rows below are worked out from
    // these edges.
    b.AddVideoTrack(2, 2, 600).Frame(1, 100).Frame(2, 200).Frame(3, 300);
    Write("samples.mov", b);
    Movie m = OpenFile("samples.mov");
    ASSERT_NE(nullptr, m);
    Track t = GetMovieIndTrack(m, 1);
    // nextTimeEdgeOK lets a sample that starts exactly at the given time count as found. Without
    // it the search moves on: backwards from 100 it gives the sample at 0, not the one at 100.
    const short sample = nextTimeMediaSample | nextTimeEdgeOK;
    const struct {
        short flags;
        TimeValue from;
        Fixed rate;
        TimeValue at;
        TimeValue duration;
    } cases[] = {
        {sample, 150, -0x10000, 100, 200}, // the start of the sample that holds the time
        {sample, 100, -0x10000, 100, 200}, // from that start: the same sample, with its duration
        {nextTimeMediaSample, 100, -0x10000, 0, 100},
        {nextTimeMediaSample, 150, 0x10000, 300, 300},
        {sample, 300, 0x10000, 300, 300},
        {sample, 600, 0x10000, -1, 0}, // past the end
    };
    for (const auto& c : cases) {
        TimeValue at = 0, duration = 0;
        // The sign of the rate is the direction of the search. From 150 backwards it finds the
        // start at 100 with that sample's duration of 200; from 150 forwards the start at 300.
        // When nothing is found the time is -1 and the duration 0.
        GetTrackNextInterestingTime(t, c.flags, c.from, c.rate, &at, &duration);
        EXPECT_EQ(c.at, at) << c.from << " rate " << c.rate;
        EXPECT_EQ(c.duration, duration) << c.from << " rate " << c.rate;
    }
    DisposeMovie(m);
}
