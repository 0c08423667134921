// KV_NewMovieFromURL through FourDPack: file: URLs, and http: URLs served by a server on the loopback
// address that each test starts and stops itself (a whole movie, a 404, a server that closes early),
// and a download cancelled from the progress window. The Mac build's platform fetches URLs itself.
#if defined(KV_TARGET_MAC)
#include "MovieTests.h"
#include "tests/fixtures/MovieServer.h"

using fixtures::Bytes;
using kvh::Value;

namespace {

using fixtures::LoopbackServer;
using fixtures::Route;

// Built from a range and not from a C string, so zero bytes inside the movie are kept.
std::string Body(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// 20 frames of 60 units give the duration of 1200 checked below. The remainder by 16 keeps the
// grey at 0xF0 or less per byte, so frames 16 to 19 repeat the first four.
Bytes SampleMovie() {
    fixtures::MovieBuilder m;
    m.TimeScale(600).Annotation(fixtures::TextCode("nam"), "served");
    fixtures::TrackBuilder& video = m.AddVideoTrack(64, 48);
    for (uint32_t i = 0; i < 20; ++i)
        video.Frame(0x101010 * (i % 16), 60);
    return m.Build();
}

class MovieURLTest : public MovieTest {
protected:
    kvh::CallResult OpenURL(const std::string& url) {
        return Host().Call("KV_NewMovieFromURL", {Value::Longint(0), Value::Text(url)});
    }
};

TEST_F(MovieURLTest, AServedMovieOpensAndItsURLIsWrittenBack) {
    LoopbackServer server({{"/clip.mov", {200, Body(SampleMovie())}}});
    std::string url = server.URL("/clip.mov");
    kvh::CallResult r = OpenURL(url);
    EXPECT_EQ(0, Result(r));
    SInt32 movie = r.values[0].longint;
    ASSERT_NE(0, movie);
    EXPECT_EQ(url, r.values[1].text);
    EXPECT_EQ(1200, On("KV_GetDuration", movie).values[1].longint);
    // The annotation is asked for by its full four-byte code, and its text comes back as the third
    // value, after the movie and the code.
    kvh::CallResult name = On("KV_GetMovieAnnotation", movie, {Value::String("\xA9nam"), Value::Text("")});
    EXPECT_EQ("served", name.values[2].text);
    EXPECT_EQ(1, server.Requests());
    EXPECT_EQ(0, Free(movie));
}

TEST_F(MovieURLTest, FailedDownloadsGiveTheirErrorAndLeaveNoMovie) {
    const std::string body = Body(SampleMovie());
    // Each case pairs what the server does with the error it must become. In the second, the route
    // gives half the body's length as the point where the server closes, so the download starts
    // well and then breaks off.
    struct Case {
        const char* name;
        Route route;
        SInt32 result;
    } cases[] = {
        {"not found", {404, "not found"}, couldNotResolveDataRef},
        {"closed early", {200, body, body.size() / 2}, endOfDataReached},
    };
    for (const Case& c : cases) {
        LoopbackServer server({{"/clip.mov", c.route}});
        std::string url = server.URL("/clip.mov");
        // As the total must not change, a failed download may not even make a movie and dispose of
        // it again.
        long disposed = TBQT_DisposedMovies();
        kvh::CallResult r = OpenURL(url);
        EXPECT_EQ(c.result, Result(r)) << c.name;
        EXPECT_EQ(0, r.values[0].longint) << c.name;
        EXPECT_EQ(url, r.values[1].text);
        EXPECT_EQ(0, TBQT_LiveMovies()) << c.name;
        EXPECT_EQ(disposed, TBQT_DisposedMovies()) << c.name;
    }
}

TEST_F(MovieURLTest, NoServerAtTheAddress) {
    std::string url;
    {
        // The server lives only inside this block. Its URL is kept, so by the time of the call the
        // address is well formed but nobody answers there.
        LoopbackServer gone({});
        url = gone.URL("/clip.mov");
    }
    kvh::CallResult r = OpenURL(url);
    EXPECT_EQ(couldNotResolveDataRef, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MovieURLTest, EscapeInTheProgressWindowCancelsTheDownload) {
    LoopbackServer server({{"/clip.mov", {200, Body(SampleMovie())}}});
    EventRecord escape{};
    escape.what = 3; // key down
    escape.message = 27;
    // The key presses are queued before the call, since the download runs inside it and the test
    // has no turn until it returns.
    for (int i = 0; i < 8; ++i)
        Host().PostEvent(escape);
    kvh::CallResult r = OpenURL(server.URL("/clip.mov"));
    // The same answer as cancelling one of the dialogs, so a script can treat both alike.
    EXPECT_EQ(-128, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MovieURLTest, FileURLsOpenTheFile) {
    fixtures::WriteBytes(Posix("local.mov"), SampleMovie());
    // The path starts with a slash, so the URL has three in a row and an empty host part.
    kvh::CallResult r = OpenURL("file://" + Posix("local.mov"));
    EXPECT_EQ(0, Result(r));
    EXPECT_NE(0, r.values[0].longint);
    EXPECT_EQ(0, Free(r.values[0].longint));
    kvh::CallResult missing = OpenURL("file://" + Posix("missing.mov"));
    // Only a failure is required here, not a particular error; the reference must still be 0.
    EXPECT_NE(0, Result(missing));
    EXPECT_EQ(0, missing.values[0].longint);
}

} // namespace
#endif
