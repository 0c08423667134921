// Audio metering sessions and the sound-track description commands, on movies made in process with
// sound descriptions written as a movie file holds them (big-endian, version 0 or 2, with or without a
// FOUR_CHAR_CODE("chan") channel layout).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/commands/AudioMeteringCommands.h"
#include "movie/commands/MovieCommands.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Just the low 16 bits are written, which lets BE32 pass its high half simply shifted down.
void BE16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void BE32(Bytes& b, uint32_t v) {
    BE16(b, v >> 16);
    BE16(b, v & 0xFFFF);
}
void BE64(Bytes& b, uint64_t v) {
    BE32(b, uint32_t(v >> 32));
    BE32(b, uint32_t(v));
}

// The defaults describe 8-bit mono at 22050 in version 0. The tests fill the fields by position in
// braces, so their order is part of how the struct is used.
struct Sound {
    uint32_t format = FOUR_CHAR_CODE("raw ");
    int version = 0;
    uint32_t channels = 1;
    uint32_t bits = 8;
    // Version 0 stores this as a 16.16 fixed-point number, so it must stay below 65536 there;
    // version 2 stores the whole double.
    double rate = 22050;
    // Written in version 2 descriptions only.
    uint32_t flags = 0;
    std::vector<uint32_t>
        layout; // tag, bitmap, then one label per description; empty: no FOUR_CHAR_CODE("chan")
};

// Builds the description front to back: 36 bytes for version 0, another 36 for version 2, then the
// optional layout extension. DamagedDescriptionsAreRefused patches bytes at fixed offsets in the
// result, so a change in field sizes or order must be carried over there.
Bytes Describe(const Sound& s) {
    Bytes d;
    // Holds the place of the total length, which is known only at the end.
    BE32(d, 0);
    BE32(d, s.format);
    d.resize(d.size() + 6, 0);
    BE16(d, 1);
    BE16(d, uint32_t(s.version));
    BE16(d, 0);
    BE32(d, 0);
    // In version 2 the old fields get constants and the real values follow further on. A reader
    // that took the old fields by mistake would report 3 channels of 16 bits at a rate of 1.
    BE16(d, s.version == 2 ? 3 : s.channels);
    BE16(d, s.version == 2 ? 16 : s.bits);
    BE16(d, s.version == 2 ? 0xFFFE : 0);
    BE16(d, 0);
    BE32(d, s.version == 2 ? 0x00010000 : uint32_t(s.rate * 65536));
    if (s.version == 2) {
        BE32(d, 72);
        uint64_t rateBits;
        // The double's bits are copied into an integer so that BE64 can write them high byte first
        // whatever the host's byte order.
        std::memcpy(&rateBits, &s.rate, 8);
        BE64(d, rateBits);
        BE32(d, s.channels);
        BE32(d, 0x7F000000);
        BE32(d, s.bits);
        BE32(d, s.flags);
        BE32(d, 0);
        BE32(d, 4096);
    }
    if (!s.layout.empty()) {
        // A layout that is not empty must have both its tag and its bitmap; with fewer than two
        // entries this subtraction would wrap around.
        const uint32_t descriptions = uint32_t(s.layout.size() - 2);
        // The extension counts its own 8-byte header, 4 bytes of version and flags, 12 for tag,
        // bitmap and count, and 20 for each description. Two descriptions make 24 + 40 = 64.
        BE32(d, 8 + 4 + 12 + 20 * descriptions);
        BE32(d, FOUR_CHAR_CODE("chan"));
        BE32(d, 0);
        BE32(d, s.layout[0]);
        BE32(d, s.layout[1]);
        BE32(d, descriptions);
        for (uint32_t i = 0; i < descriptions; ++i) {
            BE32(d, s.layout[2 + i]);
            // The label is followed by 16 zero bytes, which completes the 20 counted for a
            // description above.
            d.resize(d.size() + 16, 0);
        }
    }
    // The final length goes in high byte first. A version 0 description without a layout gets 0,
    // 0, 0, 36.
    d[0] = uint8_t(d.size() >> 24), d[1] = uint8_t(d.size() >> 16), d[2] = uint8_t(d.size() >> 8),
    d[3] = uint8_t(d.size());
    return d;
}

// Makes a Pascal string, a length byte and four characters, in one static buffer. The next call
// overwrites it, so two results cannot be used together, and the code needs four characters, hence
// the space in "dev ".
const unsigned char* Mix(const char* code) {
    static unsigned char p[5];
    p[0] = 4;
    std::memcpy(p + 1, code, 4);
    return p;
}

std::vector<double> Reals(const CArray& a) {
    std::vector<double> v;
    // Elements are numbered from 1 up to and including the array's size.
    for (long i = 1; i <= a.GetArraySize(); ++i) {
        double x = 0;
        a.At(i, x);
        v.push_back(x);
    }
    return v;
}
std::vector<long> Longs(const CArray& a) {
    std::vector<long> v;
    for (long i = 1; i <= a.GetArraySize(); ++i) {
        long x = 0;
        a.At(i, x);
        v.push_back(x);
    }
    return v;
}

// The 32-bit Windows build binds the metering switches late, from QuickTime 7's client library, which
// QuickTime for Windows here does not carry: every session start answers -2094 there.
#if defined(KV_TARGET_WIN32)
constexpr bool kLateMeteringAbsent = true;
#else
// As a constant instead of a conditional around the tests, it keeps them compiled on every
// platform, even where they are skipped.
constexpr bool kLateMeteringAbsent = false;
#endif
// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would not leave the test.
#define NEEDS_METERING()                                                                                     \
    if (kLateMeteringAbsent) GTEST_SKIP() << "no QuickTime 7 client library to bind the metering calls from"

// Each test gets one empty movie, known to the commands by its number and to the test also as an
// object. TearDown undoes SetUp in reverse, ending the metering before the movies and the movies
// before QuickTime.
class AudioMeteringTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
        CMovie::InitCMovie();
        InitAudioMetering();
        ASSERT_EQ(0, KV_NewMovie(&fMovie));
        fObject = CMovieFactory::LiveMovie(fMovie);
    }
    void TearDown() override {
        DeinitAudioMetering();
        CMovie::DeinitCMovie();
        ExitMovies();
        TBControl_Reset();
    }
    // A track of the media type whose one sample carries the description; answers its ID.
    long AddTrack(OSType mediaType, const Bytes& description) {
        // The track has no width or height and full volume, 0x100 being 1.0 in 8.8 fixed point.
        Track track = NewMovieTrack(fObject->fMovie, 0, 0, 0x100);
        Media media = NewTrackMedia(track, mediaType, 22050, nullptr, 0);
        Handle desc = QTMLNewHandle(Size(description.size()));
        std::memcpy(*desc, description.data(), description.size());
        Handle data = QTMLNewHandleClear(64);
        // Samples can be added to the media only between BeginMediaEdits and EndMediaEdits.
        BeginMediaEdits(media);
        // The 64 zero bytes go in as one sample lasting 64 units of the media's time scale, enough
        // to give the track a description to read.
        AddMediaSample(media, data, 0, 64, 64, reinterpret_cast<SampleDescriptionHandle>(desc), 1, 0,
                       nullptr);
        EndMediaEdits(media);
        // The media is placed in the track from its start at its natural rate, 0x10000 being 1.0.
        InsertMediaIntoTrack(track, 0, 0, GetMediaDuration(media), 0x10000);
        QTMLDisposeHandle(data);
        QTMLDisposeHandle(desc);
        return GetTrackID(track);
    }
    long AddSound(const Sound& s) { return AddTrack(SoundMediaType, Describe(s)); }

    long fMovie = 0;
    // Points to the same movie as fMovie and must not be used once a test has freed that movie.
    CMovie* fObject = nullptr;
};

TEST_F(AudioMeteringTest, VolumeSessionsReadTheLevelsOfTheirMixAndEndOnce) {
    NEEDS_METERING();
    // The mix has two channels: the first two numbers come back as their averages and the last two
    // as their peaks. All four are exact in binary, so they can be compared for equality.
    const float levels[] = {0.5f, 0.25f, 0.75f, 1.0f};
    TBQT_SetMeterLevels(levels, 4);
    // Starts out nonzero so that the clearing can be seen.
    long session = 7;
    EXPECT_EQ(-2010, KV_StartVolumeMeteringSession(&session, 0, Mix("stmx")));
    EXPECT_EQ(0, session) << "cleared first";
    EXPECT_EQ(-50, KV_StartVolumeMeteringSession(&session, fMovie, Mix("dev ")));
    ASSERT_EQ(0, KV_StartVolumeMeteringSession(&session, fMovie, Mix("stmx")));
    ASSERT_NE(0, session);
    EXPECT_TRUE(VolumeMeteringSessionForMovieExists(fObject));

    CArray average(kKindRealArray), peaks(kKindRealArray), undefined, longints(kKindLongintArray);
    // Stands for a variable that has no type yet, which the command must accept and not treat as
    // an array of the wrong kind.
    undefined.fKind = kKindUndefined;
    ASSERT_EQ(0, KV_GetVolumeLevels(session, &average, &peaks));
    EXPECT_EQ((std::vector<double>{0.5, 0.25}), Reals(average));
    EXPECT_EQ((std::vector<double>{0.75, 1.0}), Reals(peaks));
    ASSERT_EQ(0, KV_GetVolumeLevels(session, &average, &undefined)) << "peaks may be an undefined variable";
    EXPECT_EQ(2, average.GetArraySize());
    // A longint array is refused for the peaks. The averages have been emptied by then, so callers
    // cannot count on the old levels after an error.
    EXPECT_EQ(-50, KV_GetVolumeLevels(session, &average, &longints));
    EXPECT_EQ(0, average.GetArraySize()) << "emptied before the refusal";
    // A number that is merely close to a session's must be recognized as none.
    EXPECT_EQ(-50, KV_GetVolumeLevels(session + 4, &average, nullptr));

    // Ending the session clears the caller's variable, so a copy is kept to show that the old
    // number is refused from then on.
    long copy = session;
    ASSERT_EQ(0, KV_EndVolumeMeteringSession(&session));
    EXPECT_EQ(0, session);
    // Set to true beforehand, so the check fails if the call does not write it.
    Boolean enabled = true;
    GetMovieAudioVolumeMeteringEnabled(fObject->fMovie, FOUR_CHAR_CODE("stmx"), &enabled);
    EXPECT_FALSE(enabled) << "metering is switched off";
    EXPECT_EQ(-50, KV_EndVolumeMeteringSession(&copy));
    EXPECT_EQ(-50, KV_GetVolumeLevels(copy, &average, nullptr));
}

TEST_F(AudioMeteringTest, TheDeviceMixHasTheDevicesChannels) {
    NEEDS_METERING();
    // Six channels, so the result cannot be mistaken for the two of the stereo mix or the one of
    // the mono mix.
    TBQT_SetAudioDeviceChannels(6);
    long session = 0;
    ASSERT_EQ(0, KV_StartVolumeMeteringSession(&session, fMovie, Mix("dcly")));
    CArray average(kKindRealArray);
    ASSERT_EQ(0, KV_GetVolumeLevels(session, &average, nullptr));
    EXPECT_EQ(6, average.GetArraySize());
    long mono = 0;
    ASSERT_EQ(0, KV_StartVolumeMeteringSession(&mono, fMovie, Mix("momx")));
    // The same array shrinks from six elements to one, so the command sets the size as well as the
    // values.
    ASSERT_EQ(0, KV_GetVolumeLevels(mono, &average, nullptr));
    EXPECT_EQ(1, average.GetArraySize());
}

TEST_F(AudioMeteringTest, FrequencySessionsFillOneRowPerChannel) {
    NEEDS_METERING();
    std::vector<float> levels;
    // The levels run through all bands of channel 1 and then those of channel 2: 1 to 8 and 9 to
    // 16. Band b of the second channel is therefore 8 + b, and exchanged rows or bands would show.
    for (int i = 1; i <= 16; ++i)
        levels.push_back(float(i));
    TBQT_SetMeterLevels(levels.data(), long(levels.size()));
    long session = 0;
    ASSERT_EQ(0, KV_StartFreqMeteringSession(&session, fMovie, Mix("stmx"), 8));
    CArray bands(kKindRealArray);
    ASSERT_EQ(0, KV_GetFreqMeteringBands(session, &bands));
    ASSERT_EQ(8, bands.GetArraySize());
    std::vector<double> frequencies = Reals(bands);
    for (size_t i = 1; i < frequencies.size(); ++i)
        EXPECT_LT(frequencies[i - 1], frequencies[i]);

    CArray rows(kKind2DArray);
    rows.RowRecord(0)->fKind = kKindRealArray;
    ASSERT_EQ(0, KV_GetFrequencyLevels(session, &rows));
    ASSERT_EQ(2, rows.GetArraySize());
    ASSERT_EQ(8, rows.GetRowSize(2));
    for (long b = 1; b <= 8; ++b) {
        double v = 0;
        rows.At(2, b, v);
        EXPECT_EQ(double(8 + b), v) << "band " << b << " of channel 2";
    }
    CArray flat(kKindRealArray);
    // The levels need a two-dimensional array and the band frequencies a plain real one, so each
    // command refuses the array made for the other.
    EXPECT_EQ(-50, KV_GetFrequencyLevels(session, &flat));
    EXPECT_EQ(-50, KV_GetFreqMeteringBands(session, &rows));

    TBQT_SetMaxFrequencyBands(4);
    long fewer = 0;
    // Sixteen bands are asked for and four are granted. The session must keep the granted number,
    // since that is how many values it can deliver.
    ASSERT_EQ(0, KV_StartFreqMeteringSession(&fewer, fMovie, Mix("momx"), 16));
    ASSERT_EQ(0, KV_GetFreqMeteringBands(fewer, &bands));
    EXPECT_EQ(4, bands.GetArraySize()) << "the bands QuickTime granted";
    // The two kinds of session are told apart, and a refused end leaves the caller's number alone:
    // the next line ends the session with it.
    EXPECT_EQ(-50, KV_EndVolumeMeteringSession(&fewer)) << "not a volume session";
    EXPECT_EQ(0, KV_EndFreqMeteringSession(&fewer));
    rows.SetArraySize(0);
}

TEST_F(AudioMeteringTest, DestroyingAMovieEndsItsSessions) {
    NEEDS_METERING();
    long volume = 0, freq = 0;
    ASSERT_EQ(0, KV_StartVolumeMeteringSession(&volume, fMovie, Mix("stmx")));
    ASSERT_EQ(0, KV_StartFreqMeteringSession(&freq, fMovie, Mix("stmx"), 4));
    // A second movie with its own session shows that freeing the first movie ends only the
    // sessions belonging to it.
    long other = 0, otherSession = 0;
    ASSERT_EQ(0, KV_NewMovie(&other));
    ASSERT_EQ(0, KV_StartVolumeMeteringSession(&otherSession, other, Mix("momx")));
    ASSERT_EQ(0, KV_FreeMovie(&fMovie));
    // Freeing the movie does not reach these local variables, so they still hold the old numbers,
    // which must no longer be found as sessions.
    EXPECT_FALSE(IsAVolumeMeteringSession(reinterpret_cast<void*>(intptr_t(volume))));
    EXPECT_FALSE(IsAFreqMeteringSession(reinterpret_cast<void*>(intptr_t(freq))));
    EXPECT_EQ(-50, KV_EndVolumeMeteringSession(&volume));
    EXPECT_TRUE(IsAVolumeMeteringSession(reinterpret_cast<void*>(intptr_t(otherSession))))
        << "another movie's session stays";
}

TEST_F(AudioMeteringTest, SessionsNeedTheListsOfTheStartUp) {
    DeinitAudioMetering();
    long session = 0;
    EXPECT_EQ(-50, KV_StartVolumeMeteringSession(&session, fMovie, Mix("stmx")));
    EXPECT_EQ(0, KV_FreeMovie(&fMovie)) << "ending the sessions of a movie finds none";
    // The lists are made again so that the DeinitAudioMetering in TearDown has something to match.
    InitAudioMetering();
}

#if defined(KV_TARGET_WIN32)
// Only the 32-bit Windows build binds the metering calls late.
TEST_F(AudioMeteringTest, WithoutLateBoundMeteringSessionsDoNotStart) {
    long session = 7;
    EXPECT_EQ(-2094, KV_StartVolumeMeteringSession(&session, fMovie, Mix("stmx")));
    EXPECT_EQ(0, session);
    EXPECT_EQ(-2094, KV_StartFreqMeteringSession(&session, fMovie, Mix("stmx"), 8));
    EXPECT_EQ(0, session);
    EXPECT_EQ(0, KV_FreeMovie(&fMovie)) << "no session was left behind";
}
#endif

TEST_F(AudioMeteringTest, SampleInfoComesFromTheStreamDescription) {
    struct Case {
        const char* what;
        // The braces below give format, version, channels, bits, rate, flags and layout. The two
        // lossless cases have 0 bits, so their depth can come only from the flags: 3 stands for 24
        // bits, and 9 leaves the depth at 0.
        Sound sound;
        double rate;
        long channels, bits;
    } cases[] = {
        {"version 0, 8-bit mono", Sound{}, 22050, 1, 8},
        {"version 2, 24-bit 5.1", Sound{FOUR_CHAR_CODE("lpcm"), 2, 6, 24, 48000, 0, {}}, 48000, 6, 24},
        {"lossless with its bit depth in the flags", Sound{FOUR_CHAR_CODE("alac"), 2, 2, 0, 44100, 3, {}},
         44100, 2, 24},
        {"lossless with unknown flags", Sound{FOUR_CHAR_CODE("alac"), 2, 2, 0, 44100, 9, {}}, 44100, 2, 0},
    };
    for (const Case& c : cases) {
        const long track = AddSound(c.sound);
        // The -1 values cannot be taken for a result, so an output that was not written shows.
        double rate = -1;
        long channels = -1, bits = -1;
        ASSERT_EQ(0, KV_GetAudioSampleInfo(fMovie, track, &rate, &channels, &bits)) << c.what;
        // Exact comparison works because 22050 survives the 16.16 form and the others are stored
        // as whole doubles.
        EXPECT_EQ(c.rate, rate) << c.what;
        EXPECT_EQ(c.channels, channels) << c.what;
        EXPECT_EQ(c.bits, bits) << c.what;
    }
    // The description is a good sound description placed in a video track, so the refusal comes
    // from the track's media type and not from the contents.
    Bytes video = Describe(Sound{});
    const long videoTrack = AddTrack(VideoMediaType, video);
    double rate = -1;
    long channels = -1, bits = -1;
    EXPECT_EQ(-2018, KV_GetAudioSampleInfo(fMovie, videoTrack, &rate, &channels, &bits));
    EXPECT_EQ(0, rate) << "outputs are cleared first";
    // Track 99 does not exist. A missing track, a track without sound and a missing movie have
    // separate error codes.
    EXPECT_EQ(-2009, KV_GetAudioSampleInfo(fMovie, 99, &rate, &channels, &bits));
    EXPECT_EQ(-2010, KV_GetAudioSampleInfo(0, 1, &rate, &channels, &bits));
}

TEST_F(AudioMeteringTest, ChannelLayoutsGiveCoreAudioLabels) {
    // A tag carries its number in the upper 16 bits and a channel count in the lower. This one is
    // number 1 with no count: the channels are the set bits of the bitmap, bit n giving label n +
    // 1, so 0x24 (bits 2 and 5) gives 3 and 6.
    const uint32_t kBitmap = 1 << 16;
    struct Case {
        const char* what;
        Sound sound;
        // One label per channel. Where a tag is not known, or its count does not fit as with 121
        // and 3 channels, each channel gets -1 and the call still succeeds.
        std::vector<long> labels;
        // Without a layout the error is returned, yet the labels are still filled with defaults,
        // 42 for mono and 1, 2 for stereo. Callers may use the array despite the error.
        long result;
    } cases[] = {
        {"5.1 by tag 121",
         Sound{FOUR_CHAR_CODE("lpcm"), 2, 6, 16, 48000, 0, {121u << 16 | 6, 0}},
         {1, 2, 3, 4, 5, 6},
         0},
        {"bitmap 0x3F",
         Sound{FOUR_CHAR_CODE("lpcm"), 2, 6, 16, 48000, 0, {kBitmap, 0x3F}},
         {1, 2, 3, 4, 5, 6},
         0},
        {"bitmap with gaps", Sound{FOUR_CHAR_CODE("lpcm"), 2, 2, 16, 48000, 0, {kBitmap, 0x24}}, {3, 6}, 0},
        {"descriptions", Sound{FOUR_CHAR_CODE("lpcm"), 2, 2, 16, 48000, 0, {0, 0, 3, 42}}, {3, 42}, 0},
        {"discrete in order",
         Sound{FOUR_CHAR_CODE("lpcm"), 2, 3, 16, 48000, 0, {147u << 16 | 3, 0}},
         {0x10000, 0x10001, 0x10002},
         0},
        {"a tag without labels",
         Sound{FOUR_CHAR_CODE("lpcm"), 2, 2, 16, 48000, 0, {150u << 16 | 2, 0}},
         {-1, -1},
         0},
        {"a tag whose count differs from the table",
         Sound{FOUR_CHAR_CODE("lpcm"), 2, 3, 16, 48000, 0, {121u << 16 | 3, 0}},
         {-1, -1, -1},
         0},
        {"quadraphonic by tag 108",
         Sound{FOUR_CHAR_CODE("lpcm"), 2, 4, 16, 48000, 0, {108u << 16 | 4, 0}},
         {1, 2, 5, 6},
         0},
        {"mono without a layout", Sound{}, {42}, kQTPropertyNotSupportedErr},
        {"stereo without a layout",
         Sound{FOUR_CHAR_CODE("twos"), 0, 2, 16, 44100, 0, {}},
         {1, 2},
         kQTPropertyNotSupportedErr},
    };
    for (const Case& c : cases) {
        const long track = AddSound(c.sound);
        CArray labels(kKindLongintArray);
        // EXPECT instead of ASSERT lets the remaining cases run after a failure, and the case's
        // text tells which one failed.
        EXPECT_EQ(c.result, KV_GetAudioChannelLayout(fMovie, track, &labels)) << c.what;
        EXPECT_EQ(c.labels, Longs(labels)) << c.what;
    }
    CArray reals(kKindRealArray);
    EXPECT_EQ(-50, KV_GetAudioChannelLayout(fMovie, 1, &reals));
    CArray labels(kKindLongintArray);
    EXPECT_EQ(-2010, KV_GetAudioChannelLayout(0, 1, &labels));
}

TEST_F(AudioMeteringTest, DamagedDescriptionsAreRefused) {
    Bytes shortDescription = Describe(Sound{});
    // The cut comes after the version and revision fields, before the channels, bits and rate.
    shortDescription.resize(20);
    // The stated length is lowered to match, so the description agrees with itself and is simply
    // too short to hold its fields. The other length bytes are already 0.
    shortDescription[3] = 20;
    const long track = AddTrack(SoundMediaType, shortDescription);
    double rate = 0;
    long channels = 0, bits = 0;
    // Any error will do here; the point is that the fields beyond the end are not reported as a
    // result.
    EXPECT_NE(0, KV_GetAudioSampleInfo(fMovie, track, &rate, &channels, &bits));
    // A FOUR_CHAR_CODE("chan") extension that claims more descriptions than it holds gives only those it
    // holds.
    Sound lying{FOUR_CHAR_CODE("lpcm"), 2, 2, 16, 48000, 0, {0, 0, 1, 2}};
    Bytes d = Describe(lying);
    // Past the 72 bytes of the version 2 description come the 8-byte header, 4 bytes of version
    // and flags, and the tag and bitmap; + 3 is the low byte of the count. The extension still
    // gives its size as 64, so there is room for (64 - 24) / 20 = 2 descriptions, not 200.
    d[72 + 8 + 4 + 8 + 3] = 200; // the description count
    const long liar = AddTrack(SoundMediaType, d);
    CArray labels(kKindLongintArray);
    EXPECT_EQ(0, KV_GetAudioChannelLayout(fMovie, liar, &labels));
    EXPECT_EQ((std::vector<long>{1, 2}), Longs(labels));
}

} // namespace
