// Movies from data references: aliases of files, handles that hold the movie's data, file: URLs, and
// references that cannot be used; each failure leaves no movie.
#include "tests/unit/toolbox/MovieTestSupport.h"

using namespace movietest;

// Opens movies through alias, handle and URL data references and checks the result code, the movie
// pointer and the counts of live movies or handles. Sample() gives the bytes of one small movie,
// which a test writes to a file or puts in a handle before pointing a reference at it. A reference
// and the movie opened from it are released separately, and several tests release the reference
// first to learn whether the movie still depends on it.
class MovieDataRefTest : public MovieTest {
protected:
    // One 2 by 2 frame lasting 600 time units; the tests that check a duration of 600 depend on
    // it.
    fixtures::Bytes Sample() {
        MovieBuilder b;
        b.AddVideoTrack(2, 2).Frame(0x00FF00, 600);
        return b.Build();
    }
};

TEST_F(MovieDataRefTest, AnAliasResolvesToItsFile) {
    const FSSpec spec = WriteBytes("alias.mov", Sample());
    AliasHandle alias = nullptr;
    ASSERT_EQ(noErr, QTNewAlias(&spec, &alias, true));
    FSSpec back = {};
    // Starts as true so that the check for false shows the call wrote it.
    Boolean changed = true;
    ASSERT_EQ(noErr, ResolveAlias(nullptr, alias, &back, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(int(spec.vRefNum), int(back.vRefNum)); // copies: the record's fields are packed
    EXPECT_EQ(long(spec.parID), long(back.parID));
    // The name is a Pascal string with its length in byte 0, so length + 1 bytes cover the count
    // and the text: 9 + 1 = 10 for "alias.mov".
    EXPECT_EQ(0, std::memcmp(spec.name, back.name, spec.name[0] + 1));
    // Once the file is gone, neither the alias nor a movie from it resolves.
    std::filesystem::remove(PathOf("alias.mov"));
    EXPECT_EQ(fnfErr, ResolveAlias(nullptr, alias, &back, &changed));
    Movie m = nullptr;
    short id = 0;
    // The same missing file is fnfErr from ResolveAlias, but couldNotResolveDataRef once it is
    // reached through a movie call.
    EXPECT_EQ(couldNotResolveDataRef,
              NewMovieFromDataRef(&m, 0, &id, reinterpret_cast<Handle>(alias), AliasDataHandlerSubType));
    EXPECT_EQ(nullptr, m);
    EXPECT_EQ(0, TBQT_LiveMovies());
    QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    // A file not made yet still gets its alias, with fnfErr (an export names its output so); a missing
    // folder gets none.
    AliasHandle missing = nullptr;
    EXPECT_EQ(fnfErr, QTNewAlias(&spec, &missing, true));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(fnfErr, ResolveAlias(nullptr, missing, &back, &changed));
    EXPECT_EQ(0, std::memcmp(spec.name, back.name, spec.name[0] + 1));
    QTMLDisposeHandle(reinterpret_cast<Handle>(missing));
    // A copy that differs only in its directory ID, so the folder is what makes the call fail.
    FSSpec inMissingFolder = spec;
    inMissingFolder.parID = 0x7FFFFFF0;
    // A non-null start value, so that the null check below shows a failed call clears its output.
    AliasHandle none = reinterpret_cast<AliasHandle>(1);
    EXPECT_NE(noErr, QTNewAlias(&inMissingFolder, &none, true));
    EXPECT_EQ(nullptr, none);
}

TEST_F(MovieDataRefTest, AMovieFromAnAliasReportsItsResourceIdAndKeepsTheReference) {
    Movie m = nullptr;
    ASSERT_EQ(noErr, OpenAlias(WriteBytes("alias.mov", Sample()), m));
    Handle ref = nullptr;
    OSType type = 0;
    ASSERT_EQ(noErr, GetMovieDefaultDataRef(m, &ref, &type));
    EXPECT_EQ(AliasDataHandlerSubType, type);
    EXPECT_GT(QTMLGetHandleSize(ref), 80);
    QTMLDisposeHandle(ref);
    // The default reference can be changed; the copy is the movie's own.
    Handle empty = QTMLNewHandle(0);
    // A handle reference holds another handle's value, not the movie bytes: its content is
    // sizeof(Handle) bytes, copied in from `empty`.
    Handle hndl = QTMLNewHandle(sizeof(Handle));
    std::memcpy(*hndl, &empty, sizeof(Handle));
    EXPECT_EQ(noErr, SetMovieDefaultDataRef(m, hndl, HandleDataHandlerSubType));
    // Disposed before the reference is read back, so the answer below can only come from the
    // movie's copy.
    QTMLDisposeHandle(hndl);
    ASSERT_EQ(noErr, GetMovieDefaultDataRef(m, &ref, &type));
    EXPECT_EQ(HandleDataHandlerSubType, type);
    EXPECT_EQ(Size(sizeof(Handle)), QTMLGetHandleSize(ref));
    QTMLDisposeHandle(ref);
    // Disposing a reference handle does not dispose the handle whose value it holds, so this one
    // is released by itself.
    QTMLDisposeHandle(empty);
    DisposeMovie(m);
}

TEST_F(MovieDataRefTest, AHandleReferenceReadsTheMovieFromTheHandle) {
    Handle data = HandleOf(Sample());
    Movie m = nullptr;
    ASSERT_EQ(noErr, OpenHandle(data, m));
    EXPECT_EQ(600, GetMovieDuration(m));
    PicHandle pict = GetMoviePict(m, 0);
    EXPECT_NE(nullptr, pict);
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    // Samples come from the handle as it is when they are read: once it is gone, an error.
    QTMLDisposeHandle(data);
    EXPECT_EQ(nullptr, GetMoviePict(m, 0));
    EXPECT_EQ(endOfDataReached, GetMoviesError());
    DisposeMovie(m);
}

TEST_F(MovieDataRefTest, AFileURLOpensTheFile) {
    WriteBytes("url movie.mov", Sample());
    // A URL's path starts with '/': on Windows before the drive ("file:///C:/a/b").
    auto URLPath = [this](const std::string& name) {
        std::string path = PathOf(name);
        return path[0] == '/' ? path : "/" + path;
    };
    // The accepted rows cover an escaped space, a localhost host, and an upper-case scheme without
    // slashes but with a raw space. A missing local file is fnfErr; another host, another scheme,
    // no scheme or no text at all is couldNotResolveDataRef.
    const struct {
        std::string url;
        OSErr expected;
    } cases[] = {
        {"file://" + URLPath("url%20movie.mov"), noErr},
        {"file://localhost" + URLPath("url%20movie.mov"), noErr},
        {"FILE:" + URLPath("url movie.mov"), noErr},
        {"file://" + URLPath("missing.mov"), fnfErr},
        {"file://elsewhere" + URLPath("url movie.mov"), couldNotResolveDataRef},
        {"ftp://example.invalid/a.mov", couldNotResolveDataRef},
        {"no scheme", couldNotResolveDataRef},
        {"", couldNotResolveDataRef},
    };
    for (const auto& c : cases) {
        Handle url = URLHandle(c.url);
        Movie m = nullptr;
        short id = 0;
        EXPECT_EQ(c.expected, NewMovieFromDataRef(&m, 0, &id, url, URLDataHandlerSubType)) << c.url;
        // Holds in both directions: a movie exists exactly when the call succeeded.
        EXPECT_EQ(c.expected == noErr, m != nullptr) << c.url;
        if (m) {
            EXPECT_EQ(600, GetMovieDuration(m));
            DisposeMovie(m);
        }
        QTMLDisposeHandle(url);
    }
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(MovieDataRefTest, UnusableReferencesAreRefused) {
    Handle empty = QTMLNewHandle(0);
    Handle disposed = QTMLNewHandle(4);
    // Has the right size for a handle reference, so only the dead handle inside it can be the
    // reason for refusal.
    Handle hndlOfDisposed = QTMLNewHandle(sizeof(Handle));
    Handle garbageAlias =
        URLHandle("not an alias at all, just some bytes that are long enough to look like one....");
    // Disposed after the others are made, so that none of them takes the disposed handle's place.
    QTMLDisposeHandle(disposed);
    // Copies the handle's value, which the variable still holds after the disposal; nothing is
    // read through it.
    std::memcpy(*hndlOfDisposed, &disposed, sizeof(Handle));
    // `empty` serves two rows: with an unknown type the answer is cantFindHandler, and with the
    // handle type its 0 bytes are too few to hold a handle, so invalidDataRef.
    const struct {
        const char* what;
        Handle ref;
        OSType type;
        OSErr expected;
    } cases[] = {
        {"no handle", nullptr, AliasDataHandlerSubType, paramErr},
        {"a disposed handle", disposed, AliasDataHandlerSubType, paramErr},
        {"an unknown type", empty, FOUR_CHAR_CODE("ftp "), cantFindHandler},
        {"a short handle reference", empty, HandleDataHandlerSubType, invalidDataRef},
        {"a handle reference to a disposed handle", hndlOfDisposed, HandleDataHandlerSubType, invalidDataRef},
        {"an alias that is not one", garbageAlias, AliasDataHandlerSubType, invalidDataRef},
    };
    for (const auto& c : cases) {
        // Reset to a non-null value for each row, so every refusal has to clear it.
        Movie m = reinterpret_cast<Movie>(1);
        short id = 0;
        EXPECT_EQ(c.expected, NewMovieFromDataRef(&m, 0, &id, c.ref, c.type)) << c.what;
        // The error is both returned and left for GetMoviesError, and the two must agree.
        EXPECT_EQ(c.expected, GetMoviesError()) << c.what;
        EXPECT_EQ(nullptr, m) << c.what;
    }
    EXPECT_EQ(0, TBQT_LiveMovies());
    QTMLDisposeHandle(empty);
    QTMLDisposeHandle(hndlOfDisposed);
    QTMLDisposeHandle(garbageAlias);
}

// The opposite of a handle data reference, where disposing the data makes later reads fail: here
// the data goes first and the frame still draws.
TEST_F(MovieDataRefTest, NewMovieFromHandleKeepsItsOwnCopy) {
    Handle data = HandleOf(Sample());
    Movie m = nullptr;
    Boolean changed = true;
    ASSERT_EQ(noErr, NewMovieFromHandle(&m, data, newMovieActive, &changed));
    EXPECT_FALSE(changed);
    QTMLDisposeHandle(data);
    PicHandle pict = GetMoviePict(m, 0); // the samples are the movie's own
    EXPECT_NE(nullptr, pict);
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    DisposeMovie(m);
}

TEST_F(MovieDataRefTest, MoviesGiveBackEveryHandleTheyTake) {
    const FSSpec spec = WriteBytes("handles.mov", Sample());
    // Counted before the first movie, so whatever OpenAlias, the movie and the picture allocate
    // must be gone again by the end.
    const long before = TBQTML_LiveHandles();
    for (int i = 0; i < 3; ++i) {
        Movie m = nullptr;
        ASSERT_EQ(noErr, OpenAlias(spec, m));
        // Drawing a frame brings any handles taken for reading samples into the count, not just
        // those of the open.
        PicHandle pict = GetMoviePict(m, 0);
        QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
        DisposeMovie(m);
    }
    EXPECT_EQ(before, TBQTML_LiveHandles());
}
