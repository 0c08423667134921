// Movies from http: URLs, served by a small HTTP server on the loopback address that each test starts
// and stops: a movie (with the progress procedure hearing the download), a 404, a server that closes
// before the end of the body, a cancel from the progress procedure, and nobody listening.
// The native build fetches URLs with libcurl; the Windows builds leave URLs to their own QuickTime.
#if !defined(_WIN32)

#include "tests/unit/toolbox/MovieTestSupport.h"

#include "tests/fixtures/MovieServer.h"

using namespace movietest;

namespace {

using fixtures::LoopbackServer;
using fixtures::Route;

// Loads movies over HTTP from a local server and records what the progress procedure is told
// meanwhile. Each test sets up its routes, calls Load with a URL, then checks the error, the movie
// and the list of messages heard. That list and the cancel switch are globals, because the toolbox
// calls a plain function; the fixture's SetUp clears both and installs the procedure before a load
// starts.
struct Heard {
    short message;
    short operation;
    Fixed fraction;
};
std::vector<Heard> gHeard;
bool gCancel = false;

// Cancels only on a percent message, so the open message has already been answered with noErr when
// the load is stopped.
OSErr Listen(Movie movie, short message, short operation, Fixed fraction, long refcon) {
    EXPECT_EQ(nullptr, movie); // no movie exists yet while it loads
    EXPECT_EQ(77, refcon);
    gHeard.push_back({message, operation, fraction});
    return gCancel && message == movieProgressUpdatePercent ? userCanceledErr : noErr;
}

// Two frames of 600 units make the duration of 1200 that the fetch test expects. The string is
// built from iterators, so zero bytes in the movie data are kept.
std::string MovieBody() {
    MovieBuilder b;
    b.Annotation(TextCode("nam"), "From the web");
    b.AddVideoTrack(8, 8).Frame(0xFF8000, 600).Frame(0x0080FF, 600);
    const auto bytes = b.Build();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

class MovieURLTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        gHeard.clear();
        gCancel = false;
        // The procedure is set for a null movie because the load makes the movie later. The 77
        // must match the refcon checked in Listen.
        SetMovieProgressProc(nullptr, Listen, 77);
    }
    OSErr Load(const std::string& url, Movie& m) {
        Handle h = URLHandle(url);
        short id = 0;
        const OSErr err = NewMovieFromDataRef(&m, newMovieActive, &id, h, URLDataHandlerSubType);
        // The URL handle is disposed of whether the load worked or not.
        QTMLDisposeHandle(h);
        return err;
    }
};

TEST_F(MovieURLTest, AMovieIsFetchedWhileTheProgressProcedureHearsIt) {
    const std::string body = MovieBody();
    LoopbackServer server({{"/clip.mov", {200, body}}});
    Movie m = nullptr;
    ASSERT_EQ(noErr, Load(server.URL("/clip.mov"), m));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(1200, GetMovieDuration(m));
    // Time 700 lies in the second frame, which runs from 600 to 1200.
    PicHandle pict = GetMoviePict(m, 700);
    EXPECT_NE(nullptr, pict);
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    Handle ref = nullptr;
    OSType type = 0;
    ASSERT_EQ(noErr, GetMovieDefaultDataRef(m, &ref, &type));
    EXPECT_EQ(URLDataHandlerSubType, type);
    // The reference is read as a C string, so its terminating zero marks the end.
    EXPECT_EQ(server.URL("/clip.mov"), std::string(*ref));
    QTMLDisposeHandle(ref);
    DisposeMovie(m);

    // At least an open, one percent and a close message. The loop below skips the first and last
    // entries and checks that the percentages between them do not fall.
    ASSERT_GE(gHeard.size(), 3u);
    EXPECT_EQ(movieProgressOpen, gHeard.front().message);
    EXPECT_EQ(movieProgressClose, gHeard.back().message);
    Fixed last = 0;
    for (size_t i = 1; i + 1 < gHeard.size(); ++i) {
        EXPECT_EQ(movieProgressUpdatePercent, gHeard[i].message);
        EXPECT_GE(gHeard[i].fraction, last);
        last = gHeard[i].fraction;
    }
    // The last percentage must be the whole, 1.0 in 16.16 fixed point.
    EXPECT_EQ(0x10000, last);
    for (const auto& h : gHeard)
        EXPECT_EQ(progressOpLoadMovieIntoRam, h.operation);
}

TEST_F(MovieURLTest, EachFailureGivesItsErrorAndNoMovie) {
    const std::string body = MovieBody();
    // The cut route names the full body but passes half its size as a third value, the point where
    // the server stops sending. The path /missing.mov has no route here.
    LoopbackServer server({{"/cut.mov", {200, body, body.size() / 2}},
                           {"/forbidden.mov", {403, "no"}},
                           {"/text.mov", {200, "plain words, not a movie"}}});
    const struct {
        std::string path;
        OSErr expected;
    } cases[] = {
        {"/missing.mov", couldNotResolveDataRef},
        {"/forbidden.mov", couldNotResolveDataRef},
        {"/cut.mov", endOfDataReached},
        {"/text.mov", invalidMovie},
    };
    for (const auto& c : cases) {
        gHeard.clear();
        // Starts as a non-null value, so the null found afterwards shows that the failed load
        // itself cleared it.
        Movie m = reinterpret_cast<Movie>(1);
        EXPECT_EQ(c.expected, Load(server.URL(c.path), m)) << c.path;
        EXPECT_EQ(nullptr, m) << c.path;
        EXPECT_EQ(0, TBQT_LiveMovies()) << c.path;
        // The progress window opened is closed again.
        ASSERT_FALSE(gHeard.empty()) << c.path;
        EXPECT_EQ(movieProgressClose, gHeard.back().message) << c.path;
    }
    // Four cases and four requests: a failed load is not tried again.
    EXPECT_EQ(4, server.Requests());
}

TEST_F(MovieURLTest, ACancelFromTheProgressProcedureStopsTheLoad) {
    LoopbackServer server({{"/clip.mov", {200, MovieBody()}}});
    gCancel = true;
    Movie m = nullptr;
    // The caller gets progressProcAborted, not the userCanceledErr that the procedure returned.
    EXPECT_EQ(progressProcAborted, Load(server.URL("/clip.mov"), m));
    EXPECT_EQ(nullptr, m);
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(movieProgressClose, gHeard.back().message);
}

TEST_F(MovieURLTest, NobodyListeningIsAnUnresolvedReference) {
    std::string url;
    {
        // The server lives only in this block, so the URL names a port that was just in use and is
        // now closed.
        LoopbackServer server({});
        url = server.URL("/clip.mov");
    } // the port is closed again
    Movie m = nullptr;
    EXPECT_EQ(couldNotResolveDataRef, Load(url, m));
    EXPECT_EQ(nullptr, m);
}

TEST_F(MovieURLTest, WithoutAProgressProcedureTheLoadIsSilent) {
    // Takes out the procedure that SetUp installed; this must come before the load.
    SetMovieProgressProc(nullptr, nullptr, 0);
    LoopbackServer server({{"/clip.mov", {200, MovieBody()}}});
    Movie m = nullptr;
    ASSERT_EQ(noErr, Load(server.URL("/clip.mov"), m));
    EXPECT_TRUE(gHeard.empty());
    DisposeMovie(m);
}

#endif
