// Media files converted into movie files through FourDPack on the native build, whose importers read
// media over FFmpeg: sound, video and still images become tracks of the right kind, duration and size,
// with their samples kept where a movie holds their codec; the source is never changed; a file that
// no importer reads, or that its importer cannot read, leaves no movie file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../HostPictures.h"
#include "../MovieTests.h"
#include "Events.h"
#include "tests/fixtures/posix/MediaFileFixtures.h"

using kvh::Value;

namespace {

// Reads in binary so two snapshots compare byte for byte. A file that cannot be opened reads as
// empty bytes and reports nothing here.
fixtures::Bytes Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return fixtures::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

class MediaConversionTest : public MovieTest {
protected:
    // Expects only that the command was reached and hands its result back, because some tests want
    // 0 and others an error. The check is an EXPECT since gtest's ASSERT macros cannot return from
    // a function that has a value to give.
    kvh::CallResult Convert(const std::string& source, const std::string& destination) {
        kvh::CallResult r =
            Host().Call("KV_ConvertFileToMovieFile", {Value::Text(source), Value::Text(destination),
                                                      Value::Longint(0), Value::Longint(0)});
        EXPECT_TRUE(r.called) << r.error;
        return r;
    }
    // Writes the file through its POSIX path but returns the full path, the form the plug-in's
    // commands take. If ffmpeg fails, the test is marked failed and still runs on.
    std::string Make(const std::string& name, const std::string& arguments) {
        EXPECT_TRUE(fixtures::MakeWithFfmpeg(arguments, Posix(name))) << name;
        return FullPath(name);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Posix(name)); }
};

TEST_F(MediaConversionTest, MediaFilesBecomeMoviesOfTheirTracksWithTheSourceUnchanged) {
    // 44100 frames at 22050 per second give the 2.0 seconds expected in the table.
    WriteBytes("tone.wav", fixtures::WaveBytes(2, 22050, 22050 * 2));
    Make("tone.aif", "-f lavfi -i sine=frequency=300:sample_rate=8000:duration=1.5 -c:a pcm_s16be");
    Make("tone.mp3", "-f lavfi -i sine=frequency=440:duration=2");
    Make("adpcm.wav", "-f lavfi -i sine=frequency=440:sample_rate=11025:duration=1 -c:a adpcm_ima_wav");
    Make("clip.m4v", "-f lavfi -i testsrc=size=96x64:rate=10:duration=2 -c:v mpeg4 -f m4v");
    Make("clip.avi", "-f lavfi -i testsrc=size=80x48:rate=5:duration=2 -f lavfi -i sine=duration=2 "
                     "-c:v mjpeg -c:a pcm_s16le -shortest");
    // The testsrc source has no end of its own, so a still needs the limit of one frame.
    Make("still.png", "-f lavfi -i testsrc=size=64x40 -frames:v 1");
    Make("still.jpg", "-f lavfi -i testsrc=size=48x32 -frames:v 1");
    Make("still.gif", "-f lavfi -i testsrc=size=32x24 -frames:v 1");
    Make("still.bmp", "-f lavfi -i testsrc=size=30x20 -frames:v 1");
    Make("still.tif", "-f lavfi -i testsrc=size=40x30 -frames:v 1");
    struct Case {
        const char* source;
        const char* importer; // what KV_TestMovieFile names
        double seconds;
        double width, height;            // of the movie
        std::vector<std::string> tracks; // "media type/sample format" per track
    } cases[] = {
        {"tone.wav", "WAVE", 2.0, 0, 0, {"soun/sowt"}},
        {"tone.aif", "AIFF", 1.5, 0, 0, {"soun/twos"}},
        {"tone.mp3", "MP3 ", 2.0, 0, 0, {"soun/.mp3"}},
        // Decoded (a movie has no IMA ADPCM of WAVE); the encoder pads its last block to 1.11 s.
        {"adpcm.wav", "WAVE", 1.11, 0, 0, {"soun/sowt"}},
        {"clip.m4v", "mpg4", 2.0, 96, 64, {"vide/mp4v"}},
        {"clip.avi", "VfW ", 2.0, 80, 48, {"vide/jpeg", "soun/sowt"}},
        {"still.png", "grip", 1.0, 64, 40, {"vide/png "}},
        {"still.jpg", "grip", 1.0, 48, 32, {"vide/jpeg"}},
        {"still.gif", "grip", 1.0, 32, 24, {"vide/png "}},
        {"still.bmp", "grip", 1.0, 30, 20, {"vide/png "}},
        {"still.tif", "grip", 1.0, 40, 30, {"vide/png "}},
    };
    // Each case goes through four steps: ask which importer takes the file, convert it, measure
    // the opened movie, then read its tracks from disk. A failed ASSERT ends the whole test, so
    // later cases are not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Taken before the importer query as well as the conversion, so a write by either would
        // show in the comparison below.
        const fixtures::Bytes before = Contents(Posix(c.source));
        // The 9 is only a start value other than 0: the 0 expected in values[2] must then have
        // been set by the command.
        kvh::CallResult t = Host().Call(
            "KV_TestMovieFile", {Value::Text(FullPath(c.source)), Value::String(""), Value::Longint(9)});
        EXPECT_EQ(0, t.result);
        EXPECT_EQ(c.importer, t.values[1].text);
        EXPECT_EQ(0, t.values[2].longint) << "these importers import in place";

        // The suffix is added to the whole name, not put in place of the extension. Otherwise
        // still.png and still.jpg would both become still.mov.
        const std::string name = std::string(c.source) + ".mov";
        kvh::CallResult r = Convert(FullPath(c.source), FullPath(name));
        ASSERT_EQ(0, r.result);
        EXPECT_EQ(before, Contents(Posix(c.source))) << "the source is only read";

        SInt32 movie = OpenOrFail(FullPath(name));
        kvh::CallResult scale = On("KV_GetTimeScale", movie, {Value::Longint(0)});
        kvh::CallResult duration = On("KV_GetDuration", movie, {Value::Longint(0)});
        // The duration counts units of the movie's time scale: 900 units at 600 per second are 1.5
        // seconds. Dividing as integers would drop the fraction.
        const double seconds = double(duration.values[1].longint) / double(scale.values[1].longint);
        // The margin leaves room for codecs that work in whole blocks, yet still tells the padded
        // 1.11 seconds of adpcm.wav from 1.0, which lies 0.11 away.
        EXPECT_NEAR(c.seconds, seconds, 0.1);
        // Movies with sound alone are expected to measure 0 by 0.
        kvh::CallResult size = On("KV_GetMovieDimensions", movie, {Value::Real(0), Value::Real(0)});
        EXPECT_EQ(c.width, size.values[1].real);
        EXPECT_EQ(c.height, size.values[2].real);
        EXPECT_EQ(0, Free(movie));

        // The tracks are taken from the written file, not asked of the plug-in, so this checks
        // what was really stored.
        tb::qtf::MovieData written;
        ASSERT_TRUE(fixtures::ReadMovieFile(Posix(name), written));
        std::vector<std::string> tracks;
        for (const auto& track : written.tracks) {
            const uint32_t type = track.media.mediaType;
            // Unpacks the media type from its high byte down: 0x736F756E gives 's', 'o', 'u', 'n'.
            // The closing 0 makes it a C string.
            const char kind[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
            tracks.push_back(std::string(kind) + "/" + fixtures::FirstFormat(track));
        }
        // Compares number and order too: clip.avi must give its video track first and its sound
        // second.
        EXPECT_EQ(c.tracks, tracks);
    }
    // Counts the movies the conversions opened for themselves as well as those freed above.
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MediaConversionTest, OtherPlayersReadTheConvertedMovies) {
    WriteBytes("tone.wav", fixtures::WaveBytes(1, 8000, 8000));
    Make("clip.avi", "-f lavfi -i testsrc=size=64x48:rate=5:duration=1 -c:v mjpeg");
    ASSERT_EQ(0, Convert(FullPath("tone.wav"), FullPath("tone.mov")).result);
    ASSERT_EQ(0, Convert(FullPath("clip.avi"), FullPath("clip.mov")).result);
    // These are FFmpeg's names for the formats: sowt is pcm_s16le, and jpeg is mjpeg.
    EXPECT_EQ("pcm_s16le,audio", fixtures::ProbeStreams(Posix("tone.mov")));
    EXPECT_EQ("mjpeg,video", fixtures::ProbeStreams(Posix("clip.mov")));
}

TEST_F(MediaConversionTest, MpegFourMoviesOpenAsMoviesAndAreNotConverted) {
    Make("clip.mp4", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v mpeg4");
    EXPECT_EQ(cantFindHandler, Convert(FullPath("clip.mp4"), FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
    // Opening the same file shows that the refusal above does not come from a damaged source.
    SInt32 movie = OpenOrFail(FullPath("clip.mp4"));
    EXPECT_EQ(0, Free(movie));
}

TEST_F(MediaConversionTest, AFileItsImporterCannotReadLeavesNoMovieFile) {
    // An MPEG audio frame starts with eleven set bits. 0x55 alternates set and clear bits, so no
    // frame can start anywhere in the file.
    WriteBytes("broken.mp3", fixtures::Bytes(300, 0x55));
    // Only the first four of the eight signature bytes of a PNG are right, and the file ends after
    // seven.
    WriteBytes("broken.png", fixtures::Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    for (const char* source : {"broken.mp3", "broken.png"}) {
        EXPECT_NE(0, Convert(FullPath(source), FullPath("out.mov")).result) << source;
        EXPECT_FALSE(Exists("out.mov")) << source;
    }
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MediaConversionTest, CancelInTheProgressWindowStopsAMediaImportAndLeavesNoFile) {
    // The progress window's Cancel button on the 1024 x 768 screen (the window at the alert position).
    const Point inCancel = {151 + 76, 332 + 300};
    // Both halves of the click are queued beforehand, since Convert returns only when the import
    // is over and nothing could be posted during it.
    for (UInt16 what : {UInt16(mouseDown), UInt16(mouseUp)}) {
        EventRecord e{};
        e.what = what;
        // A Point holds the vertical part first, so the click is 227 down and 632 across.
        e.where = inCancel;
        Host().PostEvent(e);
    }
    WriteBytes("tone.wav", fixtures::WaveBytes(1, 8000, 8000 * 4));
    // The exact code matters: any other error would mean the import failed by itself and was not
    // cancelled.
    EXPECT_EQ(userCanceledErr, Convert(FullPath("tone.wav"), FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MediaConversionTest, TheFramesOfConvertedMoviesDraw) {
    Make("red.png", "-f lavfi -i color=c=0xFF0000:size=16x8 -frames:v 1");
    // The low quantiser of -q:v 2 keeps the MPEG-4 loss small enough for the tolerance of 24.
    Make("blue.m4v", "-f lavfi -i color=c=0x0000FF:size=32x16:rate=10:duration=1 -c:v mpeg4 -q:v 2 -f m4v");
    struct Case {
        const char* source;
        short width, height;
        uint32_t rgb;
        int tolerance; // per channel: ffmpeg's colour source rounds through YUV, and MPEG-4 is lossy
    } cases[] = {{"red.png", 16, 8, 0xFF0000, 4}, {"blue.m4v", 32, 16, 0x0000FF, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string name = std::string(c.source) + ".mov";
        ASSERT_EQ(0, Convert(FullPath(c.source), FullPath(name)).result);
        SInt32 movie = OpenOrFail(FullPath(name));
        // The empty Value is the slot the picture comes back in, read below as values[2] because
        // the movie reference is values[0].
        kvh::CallResult r = On("KV_GetMoviePict", movie, {Value::Longint(0), Value()});
        ASSERT_EQ(0, r.result);
        ASSERT_TRUE(r.values[2].hasPicture);
        HostPicturePixels d = DecodeHostPicture(r.values[2]);
        EXPECT_EQ(c.width, d.width);
        EXPECT_EQ(c.height, d.height);
        // Holds the largest difference of any channel in any pixel, so one bad pixel is enough to
        // fail. For red, a pixel 0xFD0102 differs by 2, 1 and 2, which makes 2 and passes the
        // limit of 4.
        int worst = 0;
        for (uint32_t px : d.rgb)
            for (int shift : {16, 8, 0})
                worst = std::max(worst, std::abs(int((px >> shift) & 0xFF) - int((c.rgb >> shift) & 0xFF)));
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(0, Free(movie));
    }
}
