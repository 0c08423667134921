// What the benchmarks share: the clock, medians, and the folders of the build they run from.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The folder of the running program (the build's bin/), and the build folder above it.
inline std::string BinFolder(const char* argv0) {
    std::error_code ignored;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ignored);
    if (exe.empty()) exe = std::filesystem::absolute(argv0);
    return exe.parent_path().string();
}

inline std::string BuildFolder(const char* argv0) {
    return std::filesystem::path(BinFolder(argv0)).parent_path().string();
}

} // namespace bench
