// Opening a long movie: generates (once, into the build folder) movies of ten minutes and one hour at
// 30 frames a second with video, sound and text tracks and annotations, then opens each repeatedly
// through the Movie Toolbox ('alis' data references) and, when the plug-in registers it, through
// KV_NewMovieFromFile, reading the duration, the dimensions and the annotations each time. Prints the
// time per open, the bytes each open read (sample bytes: none), and ffprobe's time on the same file.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "tests/fixtures/MovieFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using fixtures::Code;
using fixtures::TextCode;

struct Options {
    std::string folder;
    int opens = 200;
    int probes = 20;
};

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// `minutes` of 30 fps video (8 x 6 'raw ' frames, one size per frame as compressed video has), 8 kHz
// sound and one caption a second, with four annotations.
bool Generate(const std::string& path, int minutes) {
    const uint32_t seconds = uint32_t(minutes) * 60;
    fixtures::MovieBuilder b;
    b.TimeScale(600)
        .Dates(3800000000u, 3800000000u)
        .Annotation(TextCode("nam"), "Benchmark movie")
        .Annotation(TextCode("cpy"), "(c) Kavimo")
        .Annotation(TextCode("cmt"), "Video, sound and text")
        .Annotation(TextCode("aut"), "bench_movie_open");
    b.AddVideoTrack(8, 6, 30).Samples(seconds * 30, 8 * 6 * 4, 1).ExplicitSizes().SamplesPerChunk(30);
    b.AddSoundTrack(8000).Samples(seconds * 8000, 1, 1).SamplesPerChunk(8000);
    auto& text = b.AddTextTrack(600);
    for (uint32_t s = 0; s < seconds; ++s)
        text.Text("Second " + std::to_string(s), 600);
    text.SamplesPerChunk(1);
    return b.WriteFile(path);
}

std::string Annotation(UserData ud, OSType type) {
    Handle h = NewHandle(0);
    std::string s;
    if (GetUserDataText(ud, h, type, 1, langEnglish) == noErr) s.assign(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return s;
}

// One open through the Movie Toolbox with what the commands read: false when it failed.
bool OpenOnce(const FSSpec& spec, TimeValue& duration, Rect& box, std::string& name) {
    AliasHandle alias = nullptr;
    if (QTNewAlias(&spec, &alias, true) != noErr) return false;
    Movie m = nullptr;
    short id = 0;
    const OSErr err = NewMovieFromDataRef(&m, newMovieActive, &id, reinterpret_cast<Handle>(alias),
                                          AliasDataHandlerSubType);
    DisposeHandle(reinterpret_cast<Handle>(alias));
    if (err != noErr) return false;
    duration = GetMovieDuration(m);
    GetMovieBox(m, &box);
    for (long i = 1; Track t = GetMovieIndTrackType(m, i, VisualMediaCharacteristic,
                                                    movieTrackCharacteristic | movieTrackEnabledOnly);
         ++i) {
        Fixed w = 0, h = 0;
        GetTrackDimensions(t, &w, &h);
    }
    UserData ud = GetMovieUserData(m);
    for (OSType t = OSType(GetNextUserDataType(ud, 0)); t; t = OSType(GetNextUserDataType(ud, t)))
        if (t == TextCode("nam")) name = Annotation(ud, t);
    DisposeMovie(m);
    return true;
}

void BenchToolbox(const std::string& path, const Options& options) {
    FSSpec spec = {};
    if (TBFiles_PathToFSSpec(path.c_str(), &spec) != noErr) {
        std::printf("  toolbox: cannot name %s\n", path.c_str());
        return;
    }
    TimeValue duration = 0;
    Rect box = {};
    std::string name;
    TBQT_ResetIOCounters();
    if (!OpenOnce(spec, duration, box, name)) {
        std::printf("  toolbox: the movie does not open (error %d)\n", GetMoviesError());
        return;
    }
    const long bytesPerOpen = TBQT_BytesRead(), sampleBytes = TBQT_SampleBytesRead();
    const auto start = Clock::now();
    for (int i = 0; i < options.opens; ++i)
        OpenOnce(spec, duration, box, name);
    const double perOpen = Microseconds(Clock::now() - start) / options.opens;
    std::printf(
        "  Movie Toolbox ('alis'):  %9.1f us per open  (%d opens; duration %ld/600 s, box %dx%d, \"%s\")\n",
        perOpen, options.opens, long(duration), box.right - box.left, box.bottom - box.top, name.c_str());
    std::printf("                           %ld bytes read per open, %ld of them sample data\n", bytesPerOpen,
                sampleBytes);
}

// Through the plug-in, when its build registers the command.
void BenchPlugin(const std::string& path, const Options& options) {
    kvh::HostSim host;
    if (!host.Load()) {
        std::printf("  plug-in: not loaded (%s); skipped\n", host.LoadError().c_str());
        return;
    }
    if (!host.FindCommand("KV_NewMovieFromFile")) {
        std::printf("  plug-in: KV_NewMovieFromFile is not registered; skipped\n");
        host.Unload();
        return;
    }
    host.Init();
    char hfs[2048];
    if (TBFiles_PosixToHFSPath(path.c_str(), hfs, sizeof hfs) != noErr) {
        std::printf("  plug-in: no full path for %s\n", path.c_str());
        host.Unload();
        return;
    }
    using kvh::Value;
    double width = 0, height = 0;
    SInt32 duration = 0, failures = 0;
    std::string name;
    auto once = [&] {
        kvh::CallResult open = host.Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text(hfs)});
        const SInt32 movie = open.values.empty() ? 0 : open.values[0].longint;
        if (open.result != 0 || movie == 0) return ++failures, void();
        kvh::CallResult d = host.Call("KV_GetDuration", {Value::Longint(movie), Value::Longint(0)});
        if (d.values.size() > 1) duration = d.values[1].longint;
        kvh::CallResult dims =
            host.Call("KV_GetMovieDimensions", {Value::Longint(movie), Value::Real(0), Value::Real(0)});
        if (dims.values.size() > 2) width = dims.values[1].real, height = dims.values[2].real;
        kvh::CallResult ann = host.Call("KV_GetMovieAnnotation",
                                        {Value::Longint(movie), Value::String("\xA9nam"), Value::Text("")});
        if (ann.values.size() > 2) name = ann.values[2].text;
        host.Call("KV_FreeMovie", {Value::Longint(movie)});
    };
    once();
    const auto start = Clock::now();
    for (int i = 0; i < options.opens; ++i)
        once();
    const double perOpen = Microseconds(Clock::now() - start) / options.opens;
    std::printf(
        "  KV_NewMovieFromFile:     %9.1f us per open  (%d opens; duration %ld, %gx%g, \"%s\", %ld failed)\n",
        perOpen, options.opens, long(duration), width, height, name.c_str(), long(failures));
    host.Deinit();
    host.Unload();
}

void BenchFFprobe(const std::string& path, const Options& options) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) {
        std::printf("  ffprobe:                 ffprobe not installed\n");
        return;
    }
    const std::string command =
        "ffprobe -v error -show_entries format=duration:stream=width,height -of csv=p=0 '" + path +
        "' >/dev/null 2>&1";
    const auto start = Clock::now();
    int failed = 0;
    for (int i = 0; i < options.probes; ++i)
        failed += std::system(command.c_str()) != 0;
    const double perProbe = Microseconds(Clock::now() - start) / options.probes;
    std::printf("  ffprobe:                 %9.1f us per run   (%d runs%s)\n", perProbe, options.probes,
                failed ? ", some failed" : "");
}

std::string DefaultFolder(const char* argv0) {
    // bench data lives in the build folder: <build>/bench-data, beside <build>/bin.
    std::error_code ignored;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ignored);
    if (exe.empty()) exe = std::filesystem::absolute(argv0);
    return (exe.parent_path().parent_path() / "bench-data").string();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    options.folder = DefaultFolder(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--opens" && i + 1 < argc) {
            options.opens = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--probes" && i + 1 < argc) {
            options.probes = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--folder" && i + 1 < argc) {
            options.folder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--opens N] [--probes N] [--folder DIR]\n", argv[0]);
            return 2;
        }
    }
    std::filesystem::create_directories(options.folder);
    TBControl_Reset();
    EnterMovies();

    for (const int minutes : {10, 60}) {
        const std::string path = options.folder + "/movie-" + std::to_string(minutes) + "min.mov";
        if (!Exists(path)) {
            std::printf("generating %s ...\n", path.c_str());
            if (!Generate(path, minutes)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        struct stat st;
        stat(path.c_str(), &st);
        const auto bytes = fixtures::ReadBytes(path);
        const auto moov = fixtures::FindAtom(bytes, Code("moov"));
        std::printf("%d minutes, 3 tracks: %s (%lld bytes, movie atom %llu bytes)\n", minutes, path.c_str(),
                    (long long)st.st_size, (unsigned long long)moov.size);
        BenchToolbox(path, options);
        BenchPlugin(path, options);
        BenchFFprobe(path, options);
    }
    ExitMovies();
    return 0;
}
