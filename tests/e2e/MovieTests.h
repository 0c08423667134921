// End-to-end movie tests: a fresh plug-in with a temporary folder for fixture movies, their full paths
// as the plug-in takes them, and small helpers to open and free movies through FourDPack.
#pragma once

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <string>

#include "PluginFixture.h"
#include "tests/fixtures/MovieFixtures.h"

class MovieTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        char pattern[] = "/tmp/kv-movies-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        char real[PATH_MAX];
        ASSERT_NE(nullptr, realpath(pattern, real));
        fFolder = real;
        Host().Init();
    }
    void TearDown() override {
        PluginTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }

    std::string Posix(const std::string& name) const { return fFolder + "/" + name; }
    // The full path of a file in the folder (it need not exist), as the host hands it over: an HFS
    // path over the file layer's volumes on the Mac build, a Windows path on the Windows builds.
    std::string FullPath(const std::string& name) const {
#if defined(KV_TARGET_WIN)
        std::string path = Posix(name);
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
#else
        char hfs[2048];
        EXPECT_EQ(noErr, TBFiles_PosixToHFSPath(Posix(name).c_str(), hfs, sizeof hfs)) << name;
        return hfs;
#endif
    }
    std::string Write(const std::string& name, const fixtures::MovieBuilder& movie) const {
        EXPECT_TRUE(movie.WriteFile(Posix(name))) << name;
        return FullPath(name);
    }
    std::string WriteBytes(const std::string& name, const fixtures::Bytes& bytes) const {
        EXPECT_TRUE(fixtures::WriteBytes(Posix(name), bytes)) << name;
        return FullPath(name);
    }

    // Opens a movie from a full path; the reference (0 when it failed) and the result.
    SInt32 Open(const std::string& path, SInt32* error = nullptr) {
        kvh::CallResult r =
            Host().Call("KV_NewMovieFromFile", {kvh::Value::Longint(0), kvh::Value::Text(path)});
        EXPECT_TRUE(r.called) << r.error;
        if (error) *error = r.result;
        return r.values.empty() ? 0 : r.values[0].longint;
    }
    SInt32 OpenOrFail(const std::string& path) {
        SInt32 error = 0;
        SInt32 movie = Open(path, &error);
        EXPECT_EQ(0, error) << path;
        EXPECT_NE(0, movie) << path;
        return movie;
    }
    SInt32 Free(SInt32 movie) {
        return Result(Host().Call("KV_FreeMovie", {kvh::Value::Longint(movie)}));
    }

    // Calls a command whose first parameter is the movie and answers its result.
    kvh::CallResult On(const std::string& command, SInt32 movie, std::vector<kvh::Value> rest = {}) {
        rest.insert(rest.begin(), kvh::Value::Longint(movie));
        kvh::CallResult r = Host().Call(command, rest);
        EXPECT_TRUE(r.called) << command << ": " << r.error;
        return r;
    }

    std::string fFolder;
};
