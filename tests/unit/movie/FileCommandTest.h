// The fixture of the tests that call the file commands directly: a movie made in process (see
// InProcessMovieTest), a temporary folder with the full paths of its files as the commands take them,
// movie and text files written there, and the exporters by subtype.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Files.h"
#include "QuickTimeComponents.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "tests/fixtures/MovieFixtures.h"
#include "tests/unit/movie/InProcessMovieTest.h"

namespace filecommandtest {

inline OSType Code(const char* s) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}

inline long Reference(Component c) {
    return long(reinterpret_cast<intptr_t>(c));
}

class FileCommandUnitTest : public movietest::InProcessMovieTest {
protected:
    void SetUp() override {
        movietest::InProcessMovieTest::SetUp();
        char pattern[] = "/tmp/kv-filecmd-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        fFolder = std::filesystem::canonical(pattern).string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
        movietest::InProcessMovieTest::TearDown();
    }
    std::string Posix(const std::string& name) const { return fFolder + "/" + name; }
    // The full path of a file in the folder, as the commands take it.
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
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(Posix(name));
    }
    std::string WriteMovie(const std::string& name, uint32_t duration = 600) const {
        fixtures::MovieBuilder m;
        m.TimeScale(600);
        m.AddVideoTrack(16, 16).Frame(0x00FF00, duration);
        EXPECT_TRUE(m.WriteFile(Posix(name)));
        return FullPath(name);
    }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Posix(name), std::ios::binary) << text;
    }
    // A movie of the command layer opened from the file (0 when it fails).
    long OpenMovie(const std::string& path) {
        CTextBlock text(path.c_str());
        long movie = 0;
        EXPECT_EQ(0, KV_NewMovieFromFile(&movie, &text)) << path;
        text.SetLength(0);
        return movie;
    }
    long DurationOf(long movie) {
        long duration = -1;
        EXPECT_EQ(0, KV_GetDuration(movie, &duration));
        return duration;
    }
    FInfo InfoOf(const std::string& name) {
        FInfo info = {};
        CTextBlock text(FullPath(name).c_str());
        FSSpec spec;
        if (CTextBlockToFSSpec(&text, &spec) == noErr) FSpGetFInfo(&spec, &info);
        text.SetLength(0);
        return info;
    }
    Component Exporter(const char* subtype) {
        ComponentDescription d = {MovieExportType, Code(subtype), 0, 0, 0};
        return FindNextComponent(nullptr, &d);
    }

    std::string fFolder;
};

} // namespace filecommandtest
