// Damaged movie files through KV_NewMovieFromFile: each answers a QuickTime error, leaves no movie
// behind and is never written to.
#include <sys/stat.h>

#include <functional>

#include "MovieTests.h"

using fixtures::Bytes;
using fixtures::Code;
using kvh::Value;

namespace {

// Live handles of the host's heap and QuickTime's (one heap on the Mac, two on 32-bit Windows).
long LiveHandles() {
    // Comparing the two heap ids keeps a shared heap from being counted twice: QuickTime's count
    // is added only when its heap is a separate one.
    return TBMem_LiveHandles() + (TBQTML_HeapID() != TBMem_HeapID() ? TBQTML_LiveHandles() : 0);
}

// Two frames of 600 units at a time scale of 600 make a duration of 1200, which
// TheUndamagedFileOpens checks. That test is the control for the damage table: it shows that the
// errors come from the damage and not from this movie.
Bytes GoodMovie() {
    fixtures::MovieBuilder m;
    m.TimeScale(600).Annotation(fixtures::TextCode("nam"), "damaged");
    m.AddVideoTrack(16, 16).Frame(0x336699, 600).Frame(0x993366, 600);
    return m.Build();
}

// One row of the damage table: `what` labels the failure messages, and `apply` edits a freshly
// built movie in place, so it may shorten or replace the bytes as it likes.
struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
};

class MovieFileDamageTest : public MovieTest {};

TEST_F(MovieFileDamageTest, EveryDamageAnswersAnErrorLeavesNoMovieAndNeverWritesTheFile) {
    // Each edit finds its atom in the intact bytes by type. An atom starts with a four-byte
    // big-endian size and a four-byte type, so the fields patched below are counted from the
    // atom's start with those 8 bytes included.
    const Damage damages[] = {
        {"cut in the middle of the movie atom",
         [](Bytes& b) {
             fixtures::AtomSpan moov = fixtures::FindAtom(b, Code("moov"));
             // Keeps all that precedes the movie atom and the first half of the atom itself, whose
             // size field still claims the whole.
             b.resize(size_t(moov.offset + moov.size / 2));
         }},
        {"cut inside the movie header",
         [](Bytes& b) {
             fixtures::AtomSpan mvhd = fixtures::FindAtom(b, Code("mvhd"));
             // 20 bytes hold the size, the type, the version with flags and the two dates, so the
             // file ends just before the time scale.
             b.resize(size_t(mvhd.offset + 20));
         }},
        {"a movie atom whose size runs past the end",
         [](Bytes& b) {
             fixtures::AtomSpan moov = fixtures::FindAtom(b, Code("moov"));
             // Twice the file's length overruns the end wherever the atom starts.
             fixtures::PutBE32(b, size_t(moov.offset), uint32_t(b.size() * 2));
         }},
        {"a track atom larger than its movie atom",
         [](Bytes& b) {
             fixtures::AtomSpan trak = fixtures::FindAtom(b, Code("trak"));
             // Only the track's size grows; the size of the movie atom around it stays as it was,
             // so the two disagree.
             fixtures::PutBE32(b, size_t(trak.offset), uint32_t(trak.size + 4096));
         }},
        {"a chunk offset past the end of the file",
         [](Bytes& b) {
             fixtures::AtomSpan stco = fixtures::FindAtom(b, Code("stco"));
             // Offset 16 is the first table entry, after size, type, version with flags and entry
             // count. The value still fits a signed 32-bit number, so it is a large offset and not
             // a negative one.
             fixtures::PutBE32(b, size_t(stco.offset + 16), 0x7FFFFFF0);
         }},
        {"a sample count the time table does not cover",
         [](Bytes& b) {
             fixtures::AtomSpan stsz = fixtures::FindAtom(b, Code("stsz"));
             // In this atom the common sample size comes at 12 and the count at 16. The time table
             // goes on describing two frames.
             fixtures::PutBE32(b, size_t(stsz.offset + 16), 1000000);
         }},
        {"a sample-to-chunk table that claims a million entries",
         [](Bytes& b) {
             fixtures::AtomSpan stsc = fixtures::FindAtom(b, Code("stsc"));
             // The entry count of this atom is at 12; the entries themselves are left as they are,
             // far fewer than claimed.
             fixtures::PutBE32(b, size_t(stsc.offset + 12), 1000000);
         }},
        {"not a movie at all", [](Bytes& b) { b.assign(64, 'x'); }},
        {"an empty file", [](Bytes& b) { b.clear(); }},
    };
    // Numbers the files, damaged0.mov, damaged1.mov and so on, so that no damage reuses the file
    // of another.
    int n = 0;
    for (const Damage& d : damages) {
        Bytes bytes = GoodMovie();
        d.apply(bytes);
        std::string name = "damaged" + std::to_string(n++) + ".mov";
        std::string path = WriteBytes(name, bytes);
        struct stat before;
        ASSERT_EQ(0, stat(Posix(name).c_str(), &before));
        // A count of live movies cannot tell "never made" from "made and disposed". Comparing this
        // running total before and after the call does.
        long disposed = TBQT_DisposedMovies();

        SInt32 error = 0;
        SInt32 movie = Open(path, &error);
        EXPECT_NE(0, error) << d.what;
        EXPECT_LT(error, 0) << d.what << ": a QuickTime or File Manager error";
        EXPECT_EQ(0, movie) << d.what;
        EXPECT_EQ(0, TBQT_LiveMovies()) << d.what;
        EXPECT_EQ(disposed, TBQT_DisposedMovies()) << d.what << ": no movie was made, none disposed";

        struct stat after;
        ASSERT_EQ(0, stat(Posix(name).c_str(), &after));
        EXPECT_EQ(before.st_size, after.st_size) << d.what;
        EXPECT_EQ(before.st_mtime, after.st_mtime) << d.what;
        // st_mtime counts whole seconds, so a rewrite within the same second would pass the checks
        // above; comparing the content catches a changed byte.
        EXPECT_EQ(bytes, fixtures::ReadBytes(Posix(name))) << d.what << ": the file is never written";
    }
}

TEST_F(MovieFileDamageTest, TheUndamagedFileOpens) {
    std::string path = WriteBytes("good.mov", GoodMovie());
    SInt32 movie = OpenOrFail(path);
    // values[0] is the movie reference that On puts first, so the duration is values[1]: 2 frames
    // of 600.
    EXPECT_EQ(1200, On("KV_GetDuration", movie).values[1].longint);
    EXPECT_EQ(0, Free(movie));
}

// Opens the same good file over and over with the failure moved one allocation further each time,
// until the open gets through. Every failed open must give back the handles it took and leave the
// count of live movies unchanged.
TEST_F(MovieFileDamageTest, AFailureAtAnyAllocationLeavesNothingBehind) {
    std::string path = WriteBytes("good.mov", GoodMovie());
    // The first movie makes the shared window-manager port, kept for the whole load: count from there.
    EXPECT_EQ(0, Free(OpenOrFail(path)));
    long handles = LiveHandles();
    long failures = 0;
    // Each allocation fails in turn, in the host's heap and in QuickTime's (one heap on the Mac).
    for (auto fail : {TBMem_FailAllocations, TBQTML_FailAllocations}) {
        bool opened = false;
        // The limit of 400 only stops a search that never succeeds; the check of `opened` after
        // the loop tells the two endings apart.
        for (long after = 0; after < 400 && !opened; ++after) {
            long disposed = TBQT_DisposedMovies();
            long made = TBQT_LiveMovies();
            fail(after, 1);
            SInt32 error = 0;
            SInt32 movie = Open(path, &error);
            // Switched off before anything else runs, so that neither Free nor the next pass meets
            // a failure meant for Open.
            fail(0, 0);
            if (error == 0) {
                opened = true;
                EXPECT_NE(0, movie);
                EXPECT_EQ(0, Free(movie));
                break;
            }
            ++failures;
            EXPECT_EQ(0, movie) << after;
            EXPECT_EQ(made, TBQT_LiveMovies()) << "allocation " << after;
            // The failure can strike before the movie exists, with nothing to dispose, or after
            // it, with one disposal; two would mean a double dispose.
            EXPECT_LE(TBQT_DisposedMovies() - disposed, 1) << "a movie made is disposed once";
            EXPECT_EQ(handles, LiveHandles()) << "allocation " << after << " left a block behind";
        }
        EXPECT_TRUE(opened);
    }
    EXPECT_GE(failures, 3) << "the host's text, the alias and the movie's copy of it";
    EXPECT_EQ(handles, LiveHandles());
}

} // namespace
