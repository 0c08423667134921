// The movie commands through FourDPack on fixture movies: what each getter reports, the setters, the
// movie references, the path rules of KV_NewMovieFromFile, VR movies, damaged files and the one
// disposal of every movie.
#include "MovieTests.h"

#include <cstring>

#include "Resources.h"

using fixtures::Code;
using fixtures::kFixed1;
using fixtures::TextCode;
using kvh::Value;

namespace {

// Seconds from 1 January 1904 to 1 January 2000.
constexpr uint64_t k2000 = 35064ull * 86400ull;
// The base k2000 counts 35064 days: 96 years of 365 days are 35040, and the leap years 1904 to
// 1996 add 24. The time of day adds 43200 + 2040 + 56 = 45296 seconds.
constexpr uint64_t kCreated = k2000 + 12 * 3600 + 34 * 60 + 56; // 1 January 2000, 12:34:56
// The 31 days of January lead to 1 February, and the one extra second makes the time part differ
// from zero.
constexpr uint64_t kModified = k2000 + 31 * 86400 + 1;          // 1 February 2000, 00:00:01

// Ten seconds at 600 units a second; a 320 x 240 video track turned by 90 degrees, a disabled
// larger one that does not count, and a sound track.
fixtures::MovieBuilder& Sample(fixtures::MovieBuilder& m) {
    // Selection and preview hold the same two numbers in opposite order, so a getter that swaps
    // start and length, or reads the wrong pair, is noticed. The rate is one and a half in fixed
    // point, and 0xFF00 as a signed 16-bit volume is -256. The builder passed in is changed and
    // returned, so the call can stand inside Write, but the caller must keep the builder alive.
    m.TimeScale(600)
        .Duration(6000)
        .Dates(kCreated, kModified)
        .PreferredRate(kFixed1 + kFixed1 / 2)
        .PreferredVolume(int16_t(0xFF00))
        .Selection(1200, 600)
        .Preview(600, 1200)
        .Poster(3000)
        .CurrentTime(300);
    // The quarter turn exchanges the sides, so the movie must report 240 x 320. The shift by 240
    // brings the turned picture back to the origin.
    m.AddVideoTrack(320, 240).TrackMatrix(fixtures::Rotated90(240 * kFixed1)).Frame(0xFF0000, 6000);
    // If this track counted, the movie's box would be at least 1000 x 1000, so the expected 240 x
    // 320 also proves that it is left out.
    m.AddVideoTrack(1000, 1000).Enabled(false).Frame(0x00FF00, 6000);
    m.AddSoundTrack(22050).Samples(22050, 1, 1);
    return m;
}

// The tests share one convention: On calls a command with the movie as its first argument, and the
// result's values hold the parameters after the call. Index 0 is therefore the movie reference,
// and the outputs begin at index 1.
class MovieCommandTest : public MovieTest {};

// All getters are asked about one open movie, and each row lists only the outputs after the movie.
// The current rate is 0 although the preferred rate is 1.5, because an opened movie stands still
// until it is played.
TEST_F(MovieCommandTest, EachGetterAnswersWhatTheFileHolds) {
    fixtures::MovieBuilder m;
    SInt32 movie = OpenOrFail(Write("sample.mov", Sample(m)));
    struct Case {
        const char* command;
        std::vector<Value> expected; // the outputs after the movie
    } cases[] = {
        {"KV_GetTimeScale", {Value::Longint(600)}},
        {"KV_GetDuration", {Value::Longint(6000)}},
        {"KV_GetCurrentTime", {Value::Longint(300)}},
        {"KV_GetRate", {Value::Real(0.0)}},
        {"KV_GetPreferredRate", {Value::Real(1.5)}},
        {"KV_GetPreferredVolume", {Value::Longint(-256)}},
        {"KV_GetSelection", {Value::Longint(1200), Value::Longint(600)}},
        {"KV_GetPreviewTime", {Value::Longint(600), Value::Longint(1200)}},
        {"KV_GetPosterTime", {Value::Longint(3000)}},
        {"KV_GetMovieDimensions", {Value::Real(240.0), Value::Real(320.0)}},
        {"KV_GetMovieCreationTime", {Value::Date(1, 1, 2000), Value::Time(12 * 3600 + 34 * 60 + 56)}},
        {"KV_GetMovieModificationTime", {Value::Date(1, 2, 2000), Value::Time(1)}},
        {"KV_IsVRMovie", {Value::Longint(0)}},
    };
    for (const Case& c : cases) {
        kvh::CallResult r = On(c.command, movie);
        EXPECT_EQ(0, r.result) << c.command;
        // One value more than expected, for the movie reference at index 0. The check is an ASSERT
        // because the loop below indexes the values.
        ASSERT_EQ(c.expected.size() + 1, r.values.size()) << c.command;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(kvh::FormatValue(c.expected[i]), kvh::FormatValue(r.values[i + 1]))
                << c.command << " " << i;
    }
    EXPECT_EQ(0, Free(movie));
}

// The rows run in order on the same movie, so each starts from the state the earlier ones left.
// For the volumes, 0x10100 keeps only its low 16 bits and becomes 0x100, and 0xFF00 read as a
// signed 16-bit number is -256.
TEST_F(MovieCommandTest, SettersChangeWhatTheGettersReport) {
    fixtures::MovieBuilder m;
    SInt32 movie = OpenOrFail(Write("sample.mov", Sample(m)));
    struct Case {
        const char* setter;
        std::vector<Value> in;
        const char* getter;
        std::vector<Value> out;
    } cases[] = {
        {"KV_SetCurrentTime", {Value::Longint(4500)}, "KV_GetCurrentTime", {Value::Longint(4500)}},
        {"KV_SetSoundVolume", {Value::Longint(0x80)}, "KV_GetSoundVolume", {Value::Longint(0x80)}},
        // Only the low 16 bits are a volume; a muted volume is negative.
        {"KV_SetSoundVolume", {Value::Longint(0x10100)}, "KV_GetSoundVolume", {Value::Longint(0x100)}},
        {"KV_SetSoundVolume", {Value::Longint(0xFF00)}, "KV_GetSoundVolume", {Value::Longint(-256)}},
        {"KV_SetSelection",
         {Value::Longint(100), Value::Longint(50)},
         "KV_GetSelection",
         {Value::Longint(100), Value::Longint(50)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, On(c.setter, movie, c.in).result) << c.setter;
        kvh::CallResult r = On(c.getter, movie);
        EXPECT_EQ(0, r.result) << c.getter;
        // Only the expected outputs are compared; they lie one place further on in the values,
        // behind the movie reference.
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(c.out[i], r.values[i + 1]) << c.setter << " then " << c.getter;
    }
    EXPECT_EQ(0, Free(movie));
}

// Three kinds of dead reference are tried on each command: zero, one that was live and has been
// freed, and a number that no open returned. Each must give -2010 and leave its outputs empty
// instead of holding what the caller passed in.
TEST_F(MovieCommandTest, ReferencesThatAreNotLiveMoviesAnswer2010AndClearTheOutputs) {
    fixtures::MovieBuilder m;
    SInt32 freed = OpenOrFail(Write("sample.mov", Sample(m)));
    ASSERT_EQ(0, Free(freed));
    const char* commands[] = {"KV_IsVRMovie",
                              "KV_GetMovieDimensions",
                              "KV_SetSoundVolume",
                              "KV_GetSoundVolume",
                              "KV_GetRate",
                              "KV_SetSelection",
                              "KV_GetSelection",
                              "KV_GetMovieCreationTime",
                              "KV_GetMovieModificationTime",
                              "KV_GetTimeScale",
                              "KV_GetDuration",
                              "KV_SetCurrentTime",
                              "KV_GetCurrentTime",
                              "KV_GetPreferredVolume",
                              "KV_GetPreferredRate",
                              "KV_GetPreviewTime",
                              "KV_GetPosterTime",
                              "KV_GetMovieAnnTypes",
                              "KV_GetMovieAnnotation"};
    for (SInt32 reference : {SInt32(0), freed, SInt32(0x12345678)}) {
        for (const char* command : commands) {
            const kvh::CommandInfo* info = Host().FindCommand(command);
            ASSERT_NE(nullptr, info) << command;
            // Outputs start out non-empty, so clearing shows.
            std::vector<Value> args{Value::Longint(reference)};
            // The arguments are built from the command's own description, so one loop serves every
            // signature. Index 0 is the movie, already in place, and each further parameter gets a
            // non-empty value of its kind.
            for (size_t i = 1; i < info->kinds.size(); ++i) {
                // The mask takes off flags such as kKindOut, so an input and an output of the same
                // kind reach the same case.
                switch (info->kinds[i] & kKindMask) {
                case kKindReal:
                    args.push_back(Value::Real(9.5));
                    break;
                case kKindDate:
                    args.push_back(Value::Date(3, 4, 2005));
                    break;
                case kKindTime:
                    args.push_back(Value::Time(77));
                    break;
                case kKindText:
                    args.push_back(Value::Text("before"));
                    break;
                case kKindString:
                    args.push_back(Value::String("\xA9nam"));
                    break;
                case kKindStringArray:
                    args.push_back(Value::StringArray({"a", "b"}));
                    break;
                default:
                    args.push_back(Value::Longint(77));
                    break;
                }
            }
            kvh::CallResult r = Host().Call(*info, args);
            EXPECT_EQ(-2010, Result(r)) << command << " " << std::hex << reference;
            for (size_t i = 1; i < info->kinds.size(); ++i) {
                // Inputs keep the value that was passed, so only parameters marked as outputs can
                // be expected to be empty.
                if (!(info->kinds[i] & kKindOut)) continue;
                const Value& v = r.values[i];
                // All the fields of a Value are tested together, which spares a second switch over
                // the kinds: the fields a kind does not use must be empty as well.
                bool cleared = v.longint == 0 && v.real == 0 && v.text.empty() && v.strings.empty() &&
                               v.date.fDay == 0 && v.date.fMonth == 0 && v.date.fYear == 0;
                EXPECT_TRUE(cleared) << command << " output " << i << " = " << kvh::FormatValue(v);
            }
        }
        // KV_FreeMovie is tried outside the list because its rule is the opposite one: when it
        // refuses a reference, the variable is not cleared.
        kvh::CallResult r = Host().Call("KV_FreeMovie", {Value::Longint(reference)});
        EXPECT_EQ(-2010, Result(r));
        EXPECT_EQ(reference, r.values[0].longint) << "a refused free leaves the variable as it was";
    }
}

TEST_F(MovieCommandTest, FreeMovieClearsTheVariableAndTheMovieIsDisposedOnce) {
    fixtures::MovieBuilder m;
    std::string path = Write("sample.mov", Sample(m));
    // The counter of disposed movies is compared with its value at the start, so movies of earlier
    // tests do not matter.
    long disposed = TBQT_DisposedMovies();
    SInt32 movie = OpenOrFail(path);
    EXPECT_EQ(1, TBQT_LiveMovies());
    kvh::CallResult r = Host().Call("KV_FreeMovie", {Value::Longint(movie)});
    EXPECT_EQ(0, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(disposed + 1, TBQT_DisposedMovies());
    // After the free, the old number is refused by a getter and by a second free, and the disposal
    // count stays at one more than at the start.
    EXPECT_EQ(-2010, On("KV_GetDuration", movie).result);
    EXPECT_EQ(-2010, Free(movie));
    EXPECT_EQ(disposed + 1, TBQT_DisposedMovies());
}

// None of the three movies is freed by the test: two come from the same file and one is the empty
// movie made by the text "\x01". Deinit must bring the live count to 0 and raise the disposal
// count by exactly 3, so each movie is disposed once.
TEST_F(MovieCommandTest, ShutDownDisposesEveryMovieLeftOpen) {
    fixtures::MovieBuilder m;
    std::string path = Write("sample.mov", Sample(m));
    long disposed = TBQT_DisposedMovies();
    OpenOrFail(path);
    OpenOrFail(path);
    kvh::CallResult empty = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text("\x01")});
    EXPECT_EQ(0, Result(empty));
    EXPECT_EQ(3, TBQT_LiveMovies());
    Host().Deinit();
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(disposed + 3, TBQT_DisposedMovies());
}

#if defined(KV_TARGET_MAC)
// The Mac build's rules for HFS full paths.
TEST_F(MovieCommandTest, PathRulesOfNewMovieFromFile) {
    // The codes are the Mac's file errors: -43 for a file that is not there, -120 for a missing
    // folder, -37 for a name of 32 characters where HFS allows 31, and -128 for a dialog the user
    // cancelled.
    fixtures::MovieBuilder m;
    std::string existing = Write("sample.mov", Sample(m));
    std::string folder = FullPath("");
    struct Case {
        std::string text;
        SInt32 result;
    } cases[] = {
        {FullPath("missing.mov"), -43},
        {folder + "NoFolder:sample.mov", -120},
        {FullPath(std::string(32, 'n')), -37},
        {"", -128}, // the open dialog, cancelled
    };
    for (const Case& c : cases) {
        // The reference starts as 55, so the 0 expected after a failed open shows that the command
        // cleared it.
        kvh::CallResult r = Host().Call("KV_NewMovieFromFile", {Value::Longint(55), Value::Text(c.text)});
        EXPECT_EQ(c.result, Result(r)) << c.text;
        EXPECT_EQ(0, r.values[0].longint) << c.text;
        EXPECT_EQ(c.text, r.values[1].text) << "a failed open leaves the text as it was";
    }
    // Checked before the successful open below, so a movie left behind by one of the failed opens
    // would show here.
    EXPECT_EQ(0, TBQT_LiveMovies());

    kvh::CallResult r = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text(existing)});
    EXPECT_EQ(0, Result(r));
    EXPECT_NE(0, r.values[0].longint);
    EXPECT_EQ(existing, r.values[1].text) << "the file's full path is written back";
    EXPECT_EQ(0, Free(r.values[0].longint));
}

#endif

// File names longer than the host's 31 characters: QuickTime's specifications on Windows hold them, so
// the movie opens and is tested there; the Mac build's HFS specifications do not (-37).
TEST_F(MovieCommandTest, AMovieFileWithALongNameOpensWhereQuickTimeTakesItsName) {
    // 32 is the first length past the limit of 31; 40 and 200 lie well beyond it.
    for (size_t length : {32, 40, 200}) {
        // The four characters of ".mov" are part of the length, so the name has exactly the number
        // of characters asked for.
        const std::string name = std::string(length - 4, 'L') + ".mov";
        fixtures::MovieBuilder m;
        // The unusual duration of 4321 serves as a mark: reading it back later shows that the file
        // with the long name is the one that was opened.
        m.TimeScale(600).Duration(4321);
        m.AddVideoTrack(16, 16).Frame(0x0000FF, 4321);
        const std::string path = Write(name, m);
        kvh::CallResult opened = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text(path)});
        kvh::CallResult tested =
            Host().Call("KV_TestMovieFile", {Value::Text(path), Value::String(""), Value::Longint(-1)});
#if defined(KV_TARGET_MAC)
        EXPECT_EQ(-37, Result(opened)) << length;
        EXPECT_EQ(0, opened.values[0].longint) << length;
        EXPECT_EQ(-37, Result(tested)) << length;
#else
        // An ASSERT, because the steps below use the movie reference, which has no meaning after a
        // failed open.
        ASSERT_EQ(0, Result(opened)) << length;
        const SInt32 movie = opened.values[0].longint;
        ASSERT_NE(0, movie) << length;
        EXPECT_EQ(path, opened.values[1].text) << "the path comes back whole";
        kvh::CallResult duration = On("KV_GetDuration", movie);
        EXPECT_EQ(0, duration.result) << length;
        EXPECT_EQ(4321, duration.values[1].longint) << length;
        EXPECT_EQ(0, Free(movie));
        EXPECT_EQ(0, Result(tested)) << length;
        // The second parameter went in as an empty string and comes back as "MooV", the type code
        // of QuickTime movie files.
        EXPECT_EQ("MooV", tested.values[1].text) << length;
#endif
    }
    EXPECT_EQ(0, TBQT_LiveMovies());
}

// A text of just the character with code 1 asks for a new movie without a file. The result is a
// live reference with a duration of 0, which has to be freed like any other.
TEST_F(MovieCommandTest, TheOneCharacterTextOfCodeOneMakesAnEmptyMovie) {
    kvh::CallResult r = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text("\x01")});
    EXPECT_EQ(0, Result(r));
    SInt32 movie = r.values[0].longint;
    ASSERT_NE(0, movie);
    EXPECT_EQ("\x01", r.values[1].text) << "the text is not changed";
    kvh::CallResult d = On("KV_GetDuration", movie);
    EXPECT_EQ(0, d.result);
    EXPECT_EQ(0, d.values[1].longint);
    EXPECT_EQ(0, Free(movie));

    // One character alone is not what makes the text special: "a" and the neighbouring code 2 are
    // both taken as paths, fail, and leave the reference at 0.
    for (const char* other : {"a", "\x02"}) {
        kvh::CallResult o = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text(other)});
        EXPECT_NE(0, Result(o)) << "any other single character is a path";
        EXPECT_EQ(0, o.values[0].longint);
    }
    EXPECT_EQ(0, TBQT_LiveMovies());
}

// Both conditions are needed. With a VR track, the controller types qtvr, STpn and stna give 1,
// while MooV or no type gives 0. A qtvr controller without a VR track gives 0 as well.
TEST_F(MovieCommandTest, AVRMovieNeedsAVRTrackAndAVRControllerType) {
    struct Case {
        bool vrTrack;
        fixtures::FourCC controller;
        SInt32 expected;
    } cases[] = {
        {true, Code("qtvr"), 1},  {true, Code("STpn"), 1}, {true, Code("stna"), 1}, {true, 0, 0},
        {false, Code("qtvr"), 0}, {true, Code("MooV"), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        fixtures::MovieBuilder m;
        m.TimeScale(600);
        m.AddVideoTrack(64, 64).Frame(0x0000FF, 600);
        if (c.vrTrack) m.AddTrack(Code("qtvr")).Samples(1, 16, 600);
        // A controller of 0 in the table means that the movie is written without any controller
        // type.
        if (c.controller) m.ControllerType(c.controller);
        SInt32 movie = OpenOrFail(Write("vr" + std::to_string(n++) + ".mov", m));
        // The output starts as 9, which is neither answer, so a 0 read back was really written by
        // the command.
        kvh::CallResult r = On("KV_IsVRMovie", movie, {Value::Longint(9)});
        EXPECT_EQ(0, r.result);
        // n was already raised when the file was written, so the number in a failure message
        // counts the rows from 1.
        EXPECT_EQ(c.expected, r.values[1].longint) << n;
        Free(movie);
    }
}

// The second track is 100 x 50 and is moved to (320, 240), the lower right corner of the first.
// Enabled, it widens the box to 320 + 100 = 420 by 240 + 50 = 290; disabled, the box stays 320 x
// 240.
TEST_F(MovieCommandTest, NaturalDimensionsUniteEnabledVisualTracksOnly) {
    struct Case {
        bool secondEnabled;
        double width, height;
    } cases[] = {{false, 320, 240}, {true, 420, 290}};
    int n = 0;
    for (const Case& c : cases) {
        fixtures::MovieBuilder m;
        m.TimeScale(600);
        m.AddVideoTrack(320, 240).Frame(0xFF0000, 600);
        m.AddVideoTrack(100, 50)
            .TrackMatrix(fixtures::Translated(320 * kFixed1, 240 * kFixed1))
            .Enabled(c.secondEnabled)
            .Frame(0x00FF00, 600);
        SInt32 movie = OpenOrFail(Write("dims" + std::to_string(n++) + ".mov", m));
        kvh::CallResult r = On("KV_GetMovieDimensions", movie);
        EXPECT_EQ(0, r.result);
        EXPECT_EQ(c.width, r.values[1].real);
        EXPECT_EQ(c.height, r.values[2].real);
        Free(movie);
    }
    // With only a sound track there is no box to unite. The command then answers 0 for both sides.
    fixtures::MovieBuilder sound;
    sound.TimeScale(22050);
    sound.AddSoundTrack().Samples(100, 1, 1);
    SInt32 movie = OpenOrFail(Write("sound.mov", sound));
    kvh::CallResult r = On("KV_GetMovieDimensions", movie);
    EXPECT_EQ(0.0, r.values[1].real) << "no visual track: 0 x 0";
    EXPECT_EQ(0.0, r.values[2].real);
    Free(movie);
}

// Movie dates count seconds from the start of 1904, so a stored 0 is a valid date and not a sign
// that none is set. It must come back as 1 January 1904 with a time of 0 and a result of 0.
TEST_F(MovieCommandTest, ACreationTimeOfZeroIsTheFirstOf1904) {
    fixtures::MovieBuilder m;
    m.TimeScale(600).Dates(0, 0);
    m.AddVideoTrack(8, 8).Frame(0, 600);
    SInt32 movie = OpenOrFail(Write("epoch.mov", m));
    kvh::CallResult r = On("KV_GetMovieCreationTime", movie);
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(Value::Date(1, 1, 1904), r.values[1]);
    EXPECT_EQ(0, r.values[2].longint);
    Free(movie);
}

} // namespace
