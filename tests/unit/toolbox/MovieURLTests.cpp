// Movies from http: URLs, served by a small HTTP server on the loopback address that each test starts
// and stops: a movie (with the progress procedure hearing the download), a 404, a server that closes
// before the end of the body, a cancel from the progress procedure, and nobody listening.
// The native build fetches URLs with libcurl; the Windows builds leave URLs to their own QuickTime.
#if !defined(_WIN32)

#include "tests/unit/toolbox/MovieTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

using namespace movietest;

namespace {

struct Route {
    int status = 200;
    std::string body;
    size_t sent = std::string::npos; // body bytes sent before the connection is closed
};

class LoopbackServer {
public:
    explicit LoopbackServer(std::map<std::string, Route> routes) : fRoutes(std::move(routes)) {
        fListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fListen, 8) != 0)
            return;
        socklen_t len = sizeof(addr);
        getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len);
        fPort = ntohs(addr.sin_port);
        fThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        fStopping = true;
        shutdown(fListen, SHUT_RDWR); // wakes the accept
        if (fThread.joinable()) fThread.join();
        close(fListen);
    }
    std::string URL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(fPort) + path;
    }
    int Requests() const { return fRequests; }

private:
    void Serve() {
        while (!fStopping) {
            const int c = accept(fListen, nullptr, nullptr);
            if (c < 0) break;
            Answer(c);
            close(c);
        }
    }
    static void Send(int c, const char* p, size_t n) {
        while (n > 0) {
            const ssize_t put = send(c, p, n, MSG_NOSIGNAL);
            if (put <= 0) return;
            p += put;
            n -= size_t(put);
        }
    }
    void Answer(int c) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(c, buffer, sizeof(buffer), 0);
            if (got <= 0) return;
            request.append(buffer, size_t(got));
        }
        ++fRequests;
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const auto it = fRoutes.find(path);
        const Route route = it != fRoutes.end() ? it->second : Route{404, "not here"};
        const std::string head =
            "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Error") +
            "\r\nContent-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n\r\n";
        Send(c, head.data(), head.size());
        const size_t n = std::min(route.sent, route.body.size());
        // In a few pieces, so that the progress procedure hears the body arrive.
        for (size_t at = 0; at < n;) {
            const size_t piece = std::min<size_t>(n - at, 1 + route.body.size() / 4);
            Send(c, route.body.data() + at, piece);
            at += piece;
        }
    }

    std::map<std::string, Route> fRoutes;
    int fListen = -1;
    int fPort = 0;
    std::thread fThread;
    std::atomic<bool> fStopping{false};
    std::atomic<int> fRequests{0};
};

struct Heard {
    short message;
    short operation;
    Fixed fraction;
};
std::vector<Heard> gHeard;
bool gCancel = false;

OSErr Listen(Movie movie, short message, short operation, Fixed fraction, long refcon) {
    EXPECT_EQ(nullptr, movie); // no movie exists yet while it loads
    EXPECT_EQ(77, refcon);
    gHeard.push_back({message, operation, fraction});
    return gCancel && message == movieProgressUpdatePercent ? userCanceledErr : noErr;
}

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
        SetMovieProgressProc(nullptr, Listen, 77);
    }
    OSErr Load(const std::string& url, Movie& m) {
        Handle h = URLHandle(url);
        short id = 0;
        const OSErr err = NewMovieFromDataRef(&m, newMovieActive, &id, h, URLDataHandlerSubType);
        DisposeHandle(h);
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
    PicHandle pict = GetMoviePict(m, 700);
    EXPECT_NE(nullptr, pict);
    DisposeHandle(reinterpret_cast<Handle>(pict));
    Handle ref = nullptr;
    OSType type = 0;
    ASSERT_EQ(noErr, GetMovieDefaultDataRef(m, &ref, &type));
    EXPECT_EQ(URLDataHandlerSubType, type);
    EXPECT_EQ(server.URL("/clip.mov"), std::string(*ref));
    DisposeHandle(ref);
    DisposeMovie(m);

    ASSERT_GE(gHeard.size(), 3u);
    EXPECT_EQ(movieProgressOpen, gHeard.front().message);
    EXPECT_EQ(movieProgressClose, gHeard.back().message);
    Fixed last = 0;
    for (size_t i = 1; i + 1 < gHeard.size(); ++i) {
        EXPECT_EQ(movieProgressUpdatePercent, gHeard[i].message);
        EXPECT_GE(gHeard[i].fraction, last);
        last = gHeard[i].fraction;
    }
    EXPECT_EQ(0x10000, last);
    for (const auto& h : gHeard)
        EXPECT_EQ(progressOpLoadMovieIntoRam, h.operation);
}

TEST_F(MovieURLTest, EachFailureGivesItsErrorAndNoMovie) {
    const std::string body = MovieBody();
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
        Movie m = reinterpret_cast<Movie>(1);
        EXPECT_EQ(c.expected, Load(server.URL(c.path), m)) << c.path;
        EXPECT_EQ(nullptr, m) << c.path;
        EXPECT_EQ(0, TBQT_LiveMovies()) << c.path;
        // The progress window opened is closed again.
        ASSERT_FALSE(gHeard.empty()) << c.path;
        EXPECT_EQ(movieProgressClose, gHeard.back().message) << c.path;
    }
    EXPECT_EQ(4, server.Requests());
}

TEST_F(MovieURLTest, ACancelFromTheProgressProcedureStopsTheLoad) {
    LoopbackServer server({{"/clip.mov", {200, MovieBody()}}});
    gCancel = true;
    Movie m = nullptr;
    EXPECT_EQ(progressProcAborted, Load(server.URL("/clip.mov"), m));
    EXPECT_EQ(nullptr, m);
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(movieProgressClose, gHeard.back().message);
}

TEST_F(MovieURLTest, NobodyListeningIsAnUnresolvedReference) {
    std::string url;
    {
        LoopbackServer server({});
        url = server.URL("/clip.mov");
    } // the port is closed again
    Movie m = nullptr;
    EXPECT_EQ(couldNotResolveDataRef, Load(url, m));
    EXPECT_EQ(nullptr, m);
}

TEST_F(MovieURLTest, WithoutAProgressProcedureTheLoadIsSilent) {
    SetMovieProgressProc(nullptr, nullptr, 0);
    LoopbackServer server({{"/clip.mov", {200, MovieBody()}}});
    Movie m = nullptr;
    ASSERT_EQ(noErr, Load(server.URL("/clip.mov"), m));
    EXPECT_TRUE(gHeard.empty());
    DisposeMovie(m);
}

#endif
