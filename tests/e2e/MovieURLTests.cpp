// KV_NewMovieFromURL through FourDPack: file: URLs, and http: URLs served by a server on the loopback
// address that each test starts and stops itself (a whole movie, a 404, a server that closes early),
// and a download cancelled from the progress window. The Mac build's platform fetches URLs itself.
#if defined(KV_TARGET_MAC)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "MovieTests.h"

using fixtures::Bytes;
using kvh::Value;

namespace {

// One-connection-at-a-time HTTP server on 127.0.0.1: answers every request the same way.
class LoopbackServer {
public:
    enum Mode { kServe, kNotFound, kCloseEarly };

    LoopbackServer(Mode mode, Bytes body) : fMode(mode), fBody(std::move(body)) {
        fListener = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
        listen(fListener, 4);
        fThread = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        fStop = true;
        shutdown(fListener, SHUT_RDWR);
        close(fListener);
        fThread.join();
    }
    std::string URL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(fPort) + path;
    }
    int Requests() const { return fRequests; }

private:
    void Run() {
        while (!fStop) {
            int client = accept(fListener, nullptr, nullptr);
            if (client < 0) return;
            ++fRequests;
            char request[4096];
            recv(client, request, sizeof request, 0);
            Answer(client);
            close(client);
        }
    }
    void Send(int client, const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = send(client, p, size, MSG_NOSIGNAL);
            if (n <= 0) return;
            p += n;
            size -= size_t(n);
        }
    }
    void Answer(int client) {
        std::string head;
        if (fMode == kNotFound) {
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
            Send(client, head.data(), head.size());
            return;
        }
        head = "HTTP/1.1 200 OK\r\nContent-Type: video/quicktime\r\nContent-Length: " +
               std::to_string(fBody.size()) + "\r\nConnection: close\r\n\r\n";
        Send(client, head.data(), head.size());
        // Closing early sends half the body it announced.
        size_t size = fMode == kCloseEarly ? fBody.size() / 2 : fBody.size();
        Send(client, fBody.data(), size);
    }

    Mode fMode;
    Bytes fBody;
    int fListener = -1;
    int fPort = 0;
    std::atomic<bool> fStop{false};
    std::atomic<int> fRequests{0};
    std::thread fThread;
};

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
    LoopbackServer server(LoopbackServer::kServe, SampleMovie());
    std::string url = server.URL("/clip.mov");
    kvh::CallResult r = OpenURL(url);
    EXPECT_EQ(0, Result(r));
    SInt32 movie = r.values[0].longint;
    ASSERT_NE(0, movie);
    EXPECT_EQ(url, r.values[1].text);
    EXPECT_EQ(1200, On("KV_GetDuration", movie).values[1].longint);
    kvh::CallResult name = On("KV_GetMovieAnnotation", movie, {Value::String("\xA9nam"), Value::Text("")});
    EXPECT_EQ("served", name.values[2].text);
    EXPECT_EQ(1, server.Requests());
    EXPECT_EQ(0, Free(movie));
}

TEST_F(MovieURLTest, FailedDownloadsGiveTheirErrorAndLeaveNoMovie) {
    struct Case {
        LoopbackServer::Mode mode;
        SInt32 result;
    } cases[] = {
        {LoopbackServer::kNotFound, couldNotResolveDataRef},
        {LoopbackServer::kCloseEarly, endOfDataReached},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.mode, SampleMovie());
        std::string url = server.URL("/clip.mov");
        long disposed = TBQT_DisposedMovies();
        kvh::CallResult r = OpenURL(url);
        EXPECT_EQ(c.result, Result(r)) << c.mode;
        EXPECT_EQ(0, r.values[0].longint) << c.mode;
        EXPECT_EQ(url, r.values[1].text);
        EXPECT_EQ(0, TBQT_LiveMovies()) << c.mode;
        EXPECT_EQ(disposed, TBQT_DisposedMovies()) << c.mode;
    }
}

TEST_F(MovieURLTest, NoServerAtTheAddress) {
    std::string url;
    {
        LoopbackServer gone(LoopbackServer::kServe, {});
        url = gone.URL("/clip.mov");
    }
    kvh::CallResult r = OpenURL(url);
    EXPECT_EQ(couldNotResolveDataRef, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MovieURLTest, EscapeInTheProgressWindowCancelsTheDownload) {
    LoopbackServer server(LoopbackServer::kServe, SampleMovie());
    EventRecord escape{};
    escape.what = 3; // key down
    escape.message = 27;
    for (int i = 0; i < 8; ++i)
        Host().PostEvent(escape);
    kvh::CallResult r = OpenURL(server.URL("/clip.mov"));
    EXPECT_EQ(-128, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MovieURLTest, FileURLsOpenTheFile) {
    fixtures::WriteBytes(Posix("local.mov"), SampleMovie());
    kvh::CallResult r = OpenURL("file://" + Posix("local.mov"));
    EXPECT_EQ(0, Result(r));
    EXPECT_NE(0, r.values[0].longint);
    EXPECT_EQ(0, Free(r.values[0].longint));
    kvh::CallResult missing = OpenURL("file://" + Posix("missing.mov"));
    EXPECT_NE(0, Result(missing));
    EXPECT_EQ(0, missing.values[0].longint);
}

TEST_F(MovieURLTest, AnEmptyURLAnswersAsACancelledURLDialog) {
    kvh::CallResult r = OpenURL("");
    EXPECT_EQ(-128, Result(r));
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ("", r.values[1].text);
}

} // namespace
#endif
