// `kvhost path FILE`: the full path a script passes to the movie commands to name a real file.
#include <cstdio>

#include "MovieTests.h"

#if defined(KV_TARGET_MAC)
namespace {

// kvhost itself, in the bin folder of the installation the plug-in was loaded from.
std::string KvhostPath(const std::string& file, int& status) {
    std::filesystem::path bundle =
        std::filesystem::path(kvh::HostSim::DefaultPluginPath()).parent_path().parent_path().parent_path();
    std::string bin = (bundle.parent_path().parent_path() / "bin" / "kvhost").string();
    std::string out;
    FILE* pipe = popen((bin + " path '" + file + "' 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    status = pclose(pipe);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class MoviePathTest : public MovieTest {};

TEST_F(MoviePathTest, KvhostPathNamesFilesAsTheCommandsTakeThem) {
    int status = -1;
    EXPECT_EQ("Macintosh HD:tmp:clip.mov", KvhostPath("/tmp/clip.mov", status));
    EXPECT_EQ(0, status);
    EXPECT_EQ("Macintosh HD:tmp:", KvhostPath("/tmp", status)) << "a folder ends with ':'";
    EXPECT_EQ("Macintosh HD:tmp:clip.mov", KvhostPath("/tmp/x/../clip.mov", status));

    fixtures::MovieBuilder m;
    m.TimeScale(600);
    m.AddVideoTrack(8, 8).Frame(0, 600);
    Write("named.mov", m);
    std::string path = KvhostPath(Posix("named.mov"), status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(FullPath("named.mov"), path);
    SInt32 movie = OpenOrFail(path);
    EXPECT_EQ(0, Free(movie));
}

} // namespace
#endif
