// Opening and inspecting a one-hour movie as whole processes: `kvhost run` of a script that opens the
// movie, reads its duration, time scale, dimensions, annotation types and name and frees it, next to
// `ffprobe -show_format -show_streams` on the same file. Each program runs several times, alternating;
// prints the medians of wall time and peak memory (resident set) side by side.
// Usage: bench_movie_open [--runs N] [--folder DIR]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "tests/fixtures/MovieFixtures.h"

namespace {

using fixtures::TextCode;

// One hour at 30 frames a second (8 x 6 'raw ' frames, one size per frame as compressed video has),
// 8 kHz sound and one caption a second, with four annotations.
bool Generate(const std::string& path) {
    const uint32_t seconds = 3600;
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

struct Run {
    double milliseconds = 0;
    double mebibytes = 0; // peak resident set
    int status = -1;
};

// Runs the program with its output to `output` (or nowhere); the child's own peak memory from wait4.
// A forked child starts from its parent's resident set, which is why this process stays small: it
// links no platform layer and writes the movie in a child of its own.
Run Spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    Run r;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = bench::Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_WRONLY);
        if (out < 0 || none < 0 || dup2(out, 1) < 0 || dup2(none, 2) < 0) _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.milliseconds = bench::Milliseconds(bench::Clock::now() - start);
    r.mebibytes = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

// Writes the movie in a child process, so this one never holds it.
bool GenerateApart(const std::string& path) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(Generate(path) ? 0 : 1);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Side {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> ms, mib;
    int failed = 0;
};

} // namespace

int main(int argc, char** argv) {
    int runs = 10;
    std::string folder = bench::BuildFolder(argv[0]) + "/bench-data";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--folder DIR]\n", argv[0]);
            return 2;
        }
    }
    std::filesystem::create_directories(folder);
    folder = std::filesystem::canonical(folder).string();
    const std::string movie = folder + "/movie-60min.mov";
    struct stat st;
    if (stat(movie.c_str(), &st) != 0) {
        std::printf("writing %s ...\n", movie.c_str());
        if (!GenerateApart(movie) || stat(movie.c_str(), &st) != 0) {
            std::fprintf(stderr, "cannot write %s\n", movie.c_str());
            return 1;
        }
    }

    // The script names the movie by the full path the plug-in takes.
    const std::string kvhost = bench::BinFolder(argv[0]) + "/kvhost";
    const std::string pathFile = folder + "/open-60min.path";
    if (Spawn({kvhost, "path", movie}, pathFile).status != 0) {
        std::fprintf(stderr, "no full path for %s\n", movie.c_str());
        return 1;
    }
    std::string hfs = ReadText(pathFile);
    while (!hfs.empty() && (hfs.back() == '\n' || hfs.back() == '\r'))
        hfs.pop_back();
    const std::string script = folder + "/open-60min.4d";
    {
        std::ofstream out(script);
        out << "$err:=KV_NewMovieFromFile($movie;\"" << hfs << "\")\n"
            << "$err:=KV_GetDuration($movie;$duration)\n"
            << "$err:=KV_GetTimeScale($movie;$scale)\n"
            << "$err:=KV_GetMovieDimensions($movie;$width;$height)\n"
            << "$err:=KV_GetMovieAnnTypes($movie;$types)\n"
            << "$err:=KV_GetMovieAnnotation($movie;\"\xC2\xA9nam\";$name)\n"
            << "$err:=KV_FreeMovie($movie)\n";
    }

    Side sides[] = {
        {"kvhost run (ours)", {kvhost, "run", script}, {}, {}, 0},
        {"ffprobe", {"ffprobe", "-v", "error", "-show_format", "-show_streams", movie}, {}, {}, 0}};

    // Once with the output kept: what each side found, and that ours found it without an error.
    const std::string answer = folder + "/open-60min.out";
    if (Spawn(sides[0].argv, answer).status != 0) {
        std::fprintf(stderr, "kvhost run failed:\n%s", ReadText(answer).c_str());
        return 1;
    }
    const std::string found = ReadText(answer);
    if (found.find("$err = -") != std::string::npos) {
        std::fprintf(stderr, "a command of the script failed:\n%s", found.c_str());
        return 1;
    }
    if (Spawn(sides[1].argv).status != 0) {
        std::fprintf(stderr, "ffprobe cannot read %s\n", movie.c_str());
        return 1;
    }

    for (int i = 0; i < runs; ++i)
        for (Side& s : sides) {
            const Run r = Spawn(s.argv);
            if (r.status != 0) {
                ++s.failed;
                continue;
            }
            s.ms.push_back(r.milliseconds);
            s.mib.push_back(r.mebibytes);
        }

    std::printf("one-hour movie, video, sound and text tracks: %s (%lld bytes)\n", movie.c_str(),
                (long long)st.st_size);
    for (const char* key :
         {"$duration = ", "$scale = ", "$width = ", "$height = ", "$types = ", "$name = "}) {
        const size_t at = found.find(key);
        if (at != std::string::npos)
            std::printf("  %s\n", found.substr(at, found.find('\n', at) - at).c_str());
    }
    std::printf("\n  %-20s %16s %18s   (medians of %d runs each, whole process)\n", "", "wall time",
                "peak memory", runs);
    for (const Side& s : sides) {
        std::printf("  %-20s %13.1f ms %14.1f MiB", s.name, bench::Median(s.ms), bench::Median(s.mib));
        if (s.failed) std::printf("   (%d runs failed)", s.failed);
        std::printf("\n");
    }
    const double time = bench::Median(sides[0].ms) / bench::Median(sides[1].ms);
    const double memory = bench::Median(sides[0].mib) / bench::Median(sides[1].mib);
    std::printf("  %-20s %16.2f %18.2f   goal: at most 0.25 of each: %s\n", "ours / ffprobe", time, memory,
                time <= 0.25 && memory <= 0.25 ? "met" : "MISSED");
    return sides[0].failed || sides[1].failed ? 1 : 0;
}
