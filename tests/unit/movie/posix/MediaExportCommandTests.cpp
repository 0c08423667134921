// Media files imported into movies and movies exported through the MPEG-4 and sound exporters of the
// native build, called directly: other players read what the exporters write, samples of a codec
// MPEG-4 holds are kept, and uncompressed video and sound are coded.
#include <gtest/gtest.h>

#include <string>

#include "QuickTime.h"
#include "movie/commands/FileCommands.h"
#include "tests/fixtures/posix/MediaFileFixtures.h"
#include "tests/unit/movie/FileCommandTest.h"

namespace {

using filecommandtest::Code;
using filecommandtest::FileCommandUnitTest;
using filecommandtest::Reference;
using movietest::Text;

// Source media are written by hand or made with ffmpeg, imported into fMovie and exported again.
// The results are then probed from outside, by stream codec and duration, so an exporter isn't
// judged by its return code alone. Import and Export take bare file names; Posix gives the path of
// the same file for the tools and streams.
class MediaExportTest : public FileCommandUnitTest {
protected:
    // Imports the file into the test's movie; the duration it added.
    long Import(const std::string& name) {
        CTextBlock path(FullPath(name).c_str());
        long time = 0, added = 0;
        EXPECT_EQ(0, KV_ImportMovieFromFile(fMovie, 0, &time, &path, 0, 0, nullptr, &added)) << name;
        path.SetLength(0);
        return added;
    }
    // A movie of 0 selects the fixture's fMovie. The result is returned unchecked, because one
    // test expects the export to fail.
    long Export(const char* exporter, const std::string& name, long movie = 0) {
        CTextBlock path(FullPath(name).c_str());
        const long result =
            KV_ExportMovieToFile(movie ? movie : fMovie, 0, &path, 0, Reference(Exporter(exporter)), nullptr);
        path.SetLength(0);
        return result;
    }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper;
    // the calling test goes on.
    void Make(const std::string& name, const std::string& arguments) {
        ASSERT_TRUE(fixtures::MakeWithFfmpeg(arguments, Posix(name))) << name;
    }
};

TEST_F(MediaExportTest, SoundExportersWriteSoundFilesOfTheMoviesSound) {
    // 8000 samples of 2 bytes and a 44-byte header make the 16044 bytes. Both temporaries live to
    // the end of the statement: the bytes stay valid during the write, and the stream is closed
    // before the import opens the file.
    std::ofstream(Posix("tone.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(fixtures::WaveBytes(1, 8000, 8000).data()), 16044);
    EXPECT_EQ(600, Import("tone.wav")) << "one second";
    struct Case {
        const char* exporter;
        const char* file;
        const char* streams;
    } cases[] = {{"WAVE", "out.wav", "pcm_s16le,audio"},
                 {"AIFF", "out.aif", "pcm_s16be,audio"},
                 {"MPG4", "out.mp4", "aac,audio"}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, Export(c.exporter, c.file)) << c.exporter;
        EXPECT_EQ(c.streams, fixtures::ProbeStreams(Posix(c.file))) << c.exporter;
        FInfo info = InfoOf(c.file);
        EXPECT_EQ(Code(c.exporter), info.fdType);
        EXPECT_EQ(Code("TVOD"), info.fdCreator) << "WAVE and AIFF from the table, MPG4 by default";
    }
}

TEST_F(MediaExportTest, CompressedSoundIsDecodedForTheSoundFile) {
    Make("tone.mp3", "-f lavfi -i sine=frequency=440:duration=1");
    // MP3 sound comes in whole frames, so its duration needn't be exactly 600 units. The bound
    // asks for about 0.92 seconds.
    EXPECT_GT(Import("tone.mp3"), 550);
    EXPECT_EQ(0, Export("WAVE", "out.wav"));
    EXPECT_EQ("pcm_s16le,audio", fixtures::ProbeStreams(Posix("out.wav")));
    // The same imported sound is exported twice: the WAVE file needs it decoded, while MPEG-4 can
    // hold MP3 and takes it without coding it again.
    EXPECT_EQ(0, Export("MPG4", "out.mp4"));
    EXPECT_EQ("mp3,audio", fixtures::ProbeStreams(Posix("out.mp4"))) << "MP3 sound is kept";
}

TEST_F(MediaExportTest, MpegFourExportKeepsVideoItHoldsAndCodesUncompressedFrames) {
    Make("clip.mp4", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libx264 -pix_fmt yuv420p");
    EXPECT_GT(Import("clip.mp4"), 500);
    EXPECT_EQ(0, Export("MPG4", "h264.mp4"));
    EXPECT_EQ("h264,video", fixtures::ProbeStreams(Posix("h264.mp4")));
    tb::qtf::MovieData movie;
    ASSERT_TRUE(fixtures::ReadMovieFile(Posix("h264.mp4"), movie)) << "our reader reads it too";
    // 'avc1' is the sample format under which H.264 is stored, so this agrees with the codec name
    // probed above.
    EXPECT_EQ("avc1", fixtures::FirstFormat(movie.tracks.at(0)));
}

TEST_F(MediaExportTest, UncompressedFramesAreCodedAsMpegFourVisual) {
    long movie = OpenMovie(WriteMovie("raw.mov", 1200)); // one uncompressed 16 by 16 frame
    // This movie was opened beside the fixture's own, so it is passed explicitly and freed at the
    // end of the test.
    EXPECT_EQ(0, Export("MPG4", "raw.mp4", movie));
    EXPECT_EQ("mpeg4,video", fixtures::ProbeStreams(Posix("raw.mp4")));
    EXPECT_EQ(0, KV_FreeMovie(&movie));
}

TEST_F(MediaExportTest, ExportersWriteOnlyTheMoviesSegment) {
    std::ofstream(Posix("tone.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(fixtures::WaveBytes(1, 8000, 8000).data()), 16044);
    Make("clip.avi", "-f lavfi -i testsrc=size=32x32:rate=10:duration=1 -c:v mjpeg");
    // Sound and video are both present, so the MPEG-4 export has to cut two kinds of track to the
    // same segment.
    Import("tone.wav");
    Import("clip.avi");
    struct Case {
        const char* exporter;
        const char* file;
    } cases[] = {{"WAVE", "half.wav"}, {"MPG4", "half.mp4"}};
    for (const Case& c : cases) {
        ComponentInstance exporter = nullptr;
        ASSERT_EQ(noErr, OpenAComponent(Exporter(c.exporter), &exporter));
        CTextBlock path(FullPath(c.file).c_str());
        FSSpec spec;
        // The file doesn't exist yet, so fnfErr is the expected answer. The spec is still filled
        // in and names the file to be created.
        EXPECT_EQ(fnfErr, CTextBlockToFSSpec(&path, &spec));
        path.SetLength(0);
        // The exporter component is called directly to pass a segment: start 150, duration 300.
        EXPECT_EQ(noErr, MovieExportToFile(exporter, &spec, fObject->fMovie, nullptr, 150, 300))
            << c.exporter;
        CloseComponent(exporter);
        // 300 of 600 units are half a second. The tolerance accepts 0.38 to 0.62 seconds, which
        // leaves room for whole coded frames but rejects both the full second and the 0.75 seconds
        // from the start point to the end.
        EXPECT_NEAR(0.5, fixtures::ProbeDuration(Posix(c.file)), 0.12) << c.exporter << ": 300 of 600 units";
    }
}

TEST_F(MediaExportTest, AMovieWithoutSoundExportsNoSoundFile) {
    // The video track keeps the movie from being empty, so the failure comes from the missing
    // sound.
    AddMediaTrack(VideoMediaType, 2, 300);
    EXPECT_NE(0, Export("WAVE", "out.wav"));
    EXPECT_FALSE(Exists("out.wav")) << "a failed export deletes its file";
}

} // namespace
