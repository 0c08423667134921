// Dispatch: nanoseconds per KV_GetTimeScale through FourDPack, in process, on a movie the plug-in
// opened, next to the entry's floor (a selector the plug-in ignores, through the same call). The
// parameter block is built once, as the host would for a loop of calls. Counts this thread's processor
// time, which a busy machine disturbs less than the wall clock.
// Usage: bench_dispatch [--calls N] [--runs N]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "HostSim.h"
#include "ToolboxControl.h"
#include "tests/fixtures/MovieFixtures.h"

namespace {

// This thread's processor time, so that a loaded machine's other work does not count.
double ThreadNanoseconds() {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The time per call of `selector` with these parameters: the median of `runs` loops of `calls`.
double NanosecondsPerCall(kvh::HostSim& host, SInt32 selector, void* params, long calls, int runs,
                          SInt32* check) {
    std::vector<double> perCall;
    for (int r = 0; r < runs; ++r) {
        intptr_t slot = 0;
        const double start = ThreadNanoseconds();
        for (long i = 0; i < calls; ++i)
            host.Raw(selector, params, nullptr, &slot);
        perCall.push_back((ThreadNanoseconds() - start) / double(calls));
        if (check) *check = SInt32(slot);
    }
    return bench::Median(perCall);
}

} // namespace

int main(int argc, char** argv) {
    long calls = 500000;
    int runs = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--calls" && i + 1 < argc) {
            calls = std::max(1L, std::atol(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--calls N] [--runs N]\n", argv[0]);
            return 2;
        }
    }
    const std::string folder = bench::BuildFolder(argv[0]) + "/bench-data";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/dispatch.mov";
    fixtures::MovieBuilder m;
    m.TimeScale(600);
    m.AddVideoTrack(160, 120).Frame(0x3366CC, 600);
    if (!m.WriteFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }

    TBControl_Reset();
    kvh::HostSim host;
    if (!host.Load()) {
        std::fprintf(stderr, "%s\n", host.LoadError().c_str());
        return 1;
    }
    host.Init();
    char hfs[2048];
    if (TBFiles_PosixToHFSPath(path.c_str(), hfs, sizeof hfs) != noErr) return 1;
    using kvh::Value;
    kvh::CallResult open = host.Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text(hfs)});
    const kvh::CommandInfo* command = host.FindCommand("KV_GetTimeScale");
    if (open.result != 0 || open.values.empty() || !command) {
        std::fprintf(stderr, "the movie does not open (%d)\n", int(open.result));
        return 1;
    }
    SInt32 movie = open.values[0].longint, scale = 0;
    void* params[2] = {&movie, &scale};

    SInt32 result = -1;
    const double timeScale = NanosecondsPerCall(host, command->number, params, calls, runs, &result);
    if (result != 0 || scale != 600) {
        std::fprintf(stderr, "KV_GetTimeScale answered %d with the scale %d\n", int(result), int(scale));
        return 1;
    }
    const double floor = NanosecondsPerCall(host, 0, nullptr, calls, runs, nullptr);

    std::printf("dispatch through FourDPack (processor time, medians of %d loops of %ld calls, in process)\n",
                runs, calls);
    std::printf("  %-36s %8.1f ns per call\n", "KV_GetTimeScale (ours)", timeScale);
    std::printf("  %-36s %8.1f ns per call\n", "the entry's floor (ignored selector)", floor);
    std::printf("  goal: KV_GetTimeScale at most 100 ns: %s\n", timeScale <= 100 ? "met" : "MISSED");
    host.Call("KV_FreeMovie", {Value::Longint(movie)});
    host.Deinit();
    host.Unload();
    return 0;
}
