// The toolbox's codecs and still formats sit in a library of their own beside libmactoolbox.so, and its
// media-file importers and exporters in another, each loaded on the first call that needs it: kvhost
// opening a movie loads neither, a frame of an H.264 movie loads the codecs only, converting a media
// file loads the media-file library, and a toolbox without them beside answers the conversion with an
// error and leaves no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../MovieTests.h"
#include "tests/fixtures/posix/CodecFixtures.h"
#include "tests/fixtures/posix/MediaFileFixtures.h"

namespace {

namespace fs = std::filesystem;

const char kMediaLibrary[] = "libmactoolbox-media.so";
const char kMediaFilesLibrary[] = "libmactoolbox-mediafiles.so";

class MediaLibraryLoadTest : public MovieTest {
protected:
    // The bin folder of the installation the plug-in was loaded from.
    static fs::path Bin() {
        // <installation>/Plugins/KavimoLight.bundle/Contents/MacOS/KavimoLight.so
        fs::path macos = fs::path(kvh::HostSim::DefaultPluginPath()).parent_path();
        return macos.parent_path().parent_path().parent_path().parent_path() / "bin";
    }
    // kvhost with its output and errors, after the environment settings given (NAME=value ...).
    static std::string Kvhost(const std::string& environment, const std::string& arguments, int& status) {
        const std::string command =
            "env " + environment + " " + (Bin() / "kvhost").string() + " " + arguments + " 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        status = pclose(pipe);
        return out;
    }
    // The full path kvhost's plug-in takes for a file of the folder.
    std::string HostPath(const std::string& name) {
        int status = -1;
        std::string path = Kvhost("", "path " + Posix(name), status);
        EXPECT_EQ(0, status) << path;
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        return path;
    }
    std::string Script(const std::string& name, const std::string& text) {
        std::ofstream(Posix(name)) << text;
        return Posix(name);
    }
    std::string ConvertScript() {
        WriteBytes("tone.wav", fixtures::WaveBytes(1, 8000, 8000));
        return Script("convert.4d", "$err:=KV_ConvertFileToMovieFile(\"" + HostPath("tone.wav") + "\";\"" +
                                        HostPath("tone.mov") + "\";0;0)\n");
    }
};

TEST_F(MediaLibraryLoadTest, OpeningAMovieLeavesItUnloadedAndConvertingAMediaFileLoadsIt) {
    fixtures::MovieBuilder b;
    b.AddVideoTrack(8, 6, 30).Samples(30, 8 * 6 * 4, 1);
    ASSERT_TRUE(b.WriteFile(Posix("clip.mov")));
    const std::string open = Script("open.4d", "$err:=KV_NewMovieFromFile($movie;\"" + HostPath("clip.mov") +
                                                   "\")\n$err2:=KV_GetDuration($movie;$duration)\n"
                                                   "$err3:=KV_FreeMovie($movie)\n");
    int status = -1;
    std::string out = Kvhost("LD_DEBUG=files", "run " + open, status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("$err = 0\n")) << out;
    EXPECT_NE(std::string::npos, out.find("$err2 = 0\n")) << out;
    EXPECT_EQ(std::string::npos, out.find(kMediaLibrary)) << out;
    EXPECT_EQ(std::string::npos, out.find(kMediaFilesLibrary)) << out;

    out = Kvhost("LD_DEBUG=files", "run " + ConvertScript(), status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("$err = 0\n")) << out;
    EXPECT_NE(std::string::npos, out.find(kMediaFilesLibrary)) << out;
    EXPECT_TRUE(fs::exists(Posix("tone.mov")));
}

TEST_F(MediaLibraryLoadTest, AFrameOfAnH264MovieLoadsTheCodecsButNotTheMediaFiles) {
    fixtures::EncodedVideo video;
    ASSERT_TRUE(fixtures::EncodeTestVideo(fixtures::CodeOf("avc1"), 32, 16, 4, 2, video));
    fixtures::MovieBuilder b;
    fixtures::AddEncodedVideoTrack(b, video, 20);
    ASSERT_TRUE(b.WriteFile(Posix("h264.mov")));
    const std::string frame = Script(
        "frame.4d", "$err:=KV_NewMovieFromFile($movie;\"" + HostPath("h264.mov") +
                        "\")\n$err2:=KV_GetMoviePict($movie;30;$frame)\n$err3:=KV_FreeMovie($movie)\n");
    int status = -1;
    const std::string out = Kvhost("LD_DEBUG=files", "run " + frame, status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("$err2 = 0\n")) << out;
    EXPECT_NE(std::string::npos, out.find(kMediaLibrary)) << out;
    EXPECT_EQ(std::string::npos, out.find(kMediaFilesLibrary)) << out;
    EXPECT_EQ(std::string::npos, out.find("libavformat")) << "the container formats are not loaded";
}

TEST_F(MediaLibraryLoadTest, WithoutTheLibraryAConversionFailsAndLeavesNoFile) {
    // A folder with the toolbox's library alone, found before the installation's.
    const fs::path alone = Posix("toolbox");
    fs::create_directories(alone);
    fs::copy_file(Bin() / "libmactoolbox.so", alone / "libmactoolbox.so"); // neither media library beside
    const std::string convert = ConvertScript();
    int status = -1;
    const std::string out = Kvhost("LD_LIBRARY_PATH=" + alone.string(), "run " + convert, status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("$err = ")) << out;
    EXPECT_EQ(std::string::npos, out.find("$err = 0\n")) << out;
    EXPECT_FALSE(fs::exists(Posix("tone.mov")));
}

} // namespace
