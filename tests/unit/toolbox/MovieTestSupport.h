// Shared ground of the Movie Toolbox tests: a fresh toolbox and a temporary folder mounted as a volume,
// fixture movies written there, and movies opened from them through each kind of data reference.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "tests/fixtures/MovieFixtures.h"

namespace movietest {

using fixtures::Code;
using fixtures::MovieBuilder;
using fixtures::TextCode;

// Gives the movie tests a reset toolbox, a manual clock and a temporary folder mounted as a
// volume. A test writes fixture bytes into that folder, gets an FSSpec for the file, and opens a
// movie through an alias or through a handle that holds the data. The path in fRoot is shared by
// the file helpers and is set in SetUp, so a derived fixture with its own SetUp must run this one
// first. Movies and handles handed back are the caller's to dispose.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        char pattern[] = "/tmp/kvqt-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        char real[PATH_MAX];
        // Symbolic links are resolved first, since /tmp is one on some systems and the volume
        // should be mounted under its real path.
        ASSERT_NE(nullptr, realpath(pattern, real));
        fRoot = real;
        ASSERT_LT(TBFiles_AddVolume("MovieVol", fRoot.c_str()), -100);
        TBQT_UseManualClock(true);
    }
    void TearDown() override {
        // The toolbox lets go of its movies and volumes before the folder under them is deleted.
        TBControl_Reset();
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }

    std::string PathOf(const std::string& name) const { return fRoot + "/" + name; }
    // fnfErr is accepted because a spec may name a file that does not exist yet; another error
    // fails the test.
    FSSpec Spec(const std::string& name) const {
        FSSpec spec = {};
        const OSErr err = TBFiles_PathToFSSpec(PathOf(name).c_str(), &spec);
        EXPECT_TRUE(err == noErr || err == fnfErr) << name << ": " << err;
        return spec;
    }
    FSSpec Write(const std::string& name, const MovieBuilder& builder) const {
        EXPECT_TRUE(builder.WriteFile(PathOf(name)));
        return Spec(name);
    }
    FSSpec WriteBytes(const std::string& name, const fixtures::Bytes& bytes) const {
        EXPECT_TRUE(fixtures::WriteBytes(PathOf(name), bytes));
        return Spec(name);
    }

    // A movie through an alias data reference: the error, and the movie in `movie`.
    OSErr OpenAlias(const FSSpec& spec, Movie& movie) const {
        movie = nullptr;
        AliasHandle alias = nullptr;
        OSErr err = QTNewAlias(&spec, &alias, true);
        if (err != noErr) return err;
        short id = 0;
        err = NewMovieFromDataRef(&movie, newMovieActive, &id, reinterpret_cast<Handle>(alias),
                                  AliasDataHandlerSubType);
        QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
        return err;
    }
    Movie OpenFile(const std::string& name) const {
        Movie m = nullptr;
        EXPECT_EQ(noErr, OpenAlias(Spec(name), m));
        return m;
    }
    // A movie whose data lies in `data` (a 'hndl' data reference holding it).
    OSErr OpenHandle(Handle data, Movie& movie) const {
        // The reference holds the handle value itself, not the movie bytes, so disposing of it
        // leaves `data` with the caller.
        Handle ref = QTMLNewHandle(sizeof(Handle));
        std::memcpy(*ref, &data, sizeof(Handle));
        short id = 0;
        const OSErr err = NewMovieFromDataRef(&movie, 0, &id, ref, HandleDataHandlerSubType);
        QTMLDisposeHandle(ref);
        return err;
    }
    static Handle HandleOf(const fixtures::Bytes& bytes) {
        Handle h = QTMLNewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        return h;
    }
    static Handle URLHandle(const std::string& url) {
        // The extra byte carries the terminating zero of the URL string.
        Handle h = QTMLNewHandle(Size(url.size() + 1));
        std::memcpy(*h, url.c_str(), url.size() + 1);
        return h;
    }
    static std::string HandleText(Handle h) { return std::string(*h, size_t(QTMLGetHandleSize(h))); }

    std::string fRoot;
};

} // namespace movietest
