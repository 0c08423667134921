// Truncated and damaged movie files: a cut at every atom boundary and inside every atom, an atom size
// past its parent or the file, sample tables whose counts and indexes lie, and random damage. Each gives
// a QuickTime error and no movie, never a crash, and opening a file never writes to it.
#include "tests/unit/toolbox/MovieTestSupport.h"

#include <sys/stat.h>

#include <random>
#include <set>

#include "QuickDraw.h"

using namespace movietest;
using fixtures::AtomSpan;
using fixtures::Bytes;

namespace {

const std::set<OSErr> kQuickTimeErrors = {invalidMovie, noMovieFound,       invalidTrack,
                                          invalidMedia, invalidSampleTable, invalidSampleDescription,
                                          badEditList,  invalidDataRef,     badDataRefIndex};

Bytes Sample(bool movieFirst) {
    MovieBuilder b;
    b.MovieFirst(movieFirst).Annotation(TextCode("nam"), "damaged").ControllerType(Code("qtvr"));
    b.AddVideoTrack(4, 2).Frame(0xFF0000, 300).Frame(0x00FF00, 300).Edit(600, 0).SyncSamples({1});
    b.AddSoundTrack(1000).Samples(1000, 1, 1).SamplesPerChunk(250);
    b.AddTextTrack().Text("caption", 600);
    return b.Build();
}

std::string Name(uint32_t type) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(type >> (24 - 8 * i));
    return s;
}

} // namespace

class MovieDamageTest : public MovieTest {
protected:
    // Opens the bytes as a file through an alias; the error (0 when a movie was made, then disposed).
    OSErr Open(const Bytes& bytes) {
        const FSSpec spec = WriteBytes("damaged.mov", bytes);
        Movie m = nullptr;
        const OSErr err = OpenAlias(spec, m);
        if (m) DisposeMovie(m);
        return err;
    }
    void ExpectRefused(const Bytes& bytes, const std::string& what) {
        const OSErr err = Open(bytes);
        EXPECT_TRUE(kQuickTimeErrors.count(err)) << what << ": " << err;
        EXPECT_EQ(err, GetMoviesError()) << what;
        EXPECT_EQ(0, TBQT_LiveMovies()) << what;
    }
};

TEST_F(MovieDamageTest, TheSampleOpensWhole) {
    for (const bool first : {true, false}) {
        Movie m = nullptr;
        ASSERT_EQ(noErr, OpenAlias(WriteBytes("whole.mov", Sample(first)), m));
        EXPECT_EQ(3, GetMovieTrackCount(m));
        DisposeMovie(m);
    }
}

TEST_F(MovieDamageTest, ACutAtEveryAtomBoundaryOrInsideAnAtomIsRefused) {
    for (const bool first : {true, false}) {
        const Bytes file = Sample(first);
        std::set<size_t> cuts;
        for (const AtomSpan& a : fixtures::ListAtoms(file)) {
            cuts.insert(size_t(a.offset));                                              // before the atom
            cuts.insert(size_t(a.offset + 4));                                          // inside its header
            cuts.insert(size_t(a.offset + a.headerSize + (a.size - a.headerSize) / 2)); // inside its payload
            cuts.insert(size_t(a.offset + a.size - 1)); // its last byte missing
        }
        for (const size_t cut : cuts) {
            if (cut >= file.size()) continue;
            ExpectRefused(Bytes(file.begin(), file.begin() + long(cut)),
                          std::string(first ? "movie first" : "movie last") + ", cut at " +
                              std::to_string(cut));
        }
    }
}

TEST_F(MovieDamageTest, AnAtomSizePastItsParentOrTheFileIsRefused) {
    const Bytes file = Sample(true);
    for (const AtomSpan& a : fixtures::ListAtoms(file)) {
        for (const uint32_t size : {uint32_t(a.size + 1), uint32_t(file.size() + 100), 0xFFFFFFF0u}) {
            Bytes damaged = file;
            fixtures::PutBE32(damaged, size_t(a.offset), size);
            if (a.depth == 0 && a.type == Code("mdat") && a.offset + size == file.size()) continue;
            ExpectRefused(damaged, Name(a.type) + " at " + std::to_string(a.offset) + " sized " +
                                       std::to_string(size));
        }
    }
}

TEST_F(MovieDamageTest, SampleTablesThatLieAreRefused) {
    const Bytes file = Sample(true);
    // Each case: the atom (its first occurrence: the video track's), the byte offset of a field after
    // the atom's header, the value written there, and the error.
    const struct {
        const char* atom;
        size_t field;
        uint32_t value;
        OSErr expected;
    } cases[] = {
        {"stts", 4, 2, invalidSampleTable},          // two entries where there is one
        {"stts", 4, 0x40000000, invalidSampleTable}, // a count no atom can hold
        {"stts", 8, 3, invalidSampleTable},          // more timed samples than sizes
        {"stsc", 4, 0xFFFFFFFF, invalidSampleTable},
        {"stsc", 8, 0, invalidSampleTable},      // first chunk 0
        {"stsc", 8, 2, invalidSampleTable},      // a table that does not begin at chunk 1
        {"stsc", 12, 5, invalidSampleTable},     // more samples per chunk than there are
        {"stsc", 16, 2, invalidSampleTable},     // a description that does not exist
        {"stsz", 8, 3, invalidSampleTable},      // three samples sized, two timed
        {"stsz", 4, 100000, invalidSampleTable}, // samples that run past the file
        {"stco", 4, 3, invalidSampleTable},
        {"stco", 8, 0x7FFFFFF0, invalidSampleTable}, // a chunk past the end of the file
        {"stss", 8, 9, invalidSampleTable},          // a sync sample that does not exist
        {"stsd", 4, 2, invalidSampleDescription},
        {"stsd", 8, 4, invalidSampleDescription}, // a description shorter than its header
        {"elst", 4, 1000, badEditList},
        {"dref", 4, 5, invalidDataRef},
        {"mvhd", 12, 0, invalidMovie}, // time scale 0
        {"mdhd", 12, 0, invalidMedia},
        {"tkhd", 12, 0, invalidTrack}, // track ID 0
    };
    for (const auto& c : cases) {
        const AtomSpan a = fixtures::FindAtom(file, fixtures::CodeOf(c.atom));
        ASSERT_NE(0u, a.size) << c.atom;
        Bytes damaged = file;
        fixtures::PutBE32(damaged, size_t(a.offset + a.headerSize + c.field), c.value);
        EXPECT_EQ(c.expected, Open(damaged)) << c.atom << " +" << c.field << " = " << c.value;
        EXPECT_EQ(0, TBQT_LiveMovies());
    }
}

TEST_F(MovieDamageTest, ADataReferenceIndexPastTheReferencesIsRefused) {
    const Bytes file = Sample(true);
    const AtomSpan entry = fixtures::FindAtom(file, Code("raw ")); // the video description
    Bytes damaged = file;
    damaged[size_t(entry.offset + 14)] = 0;
    damaged[size_t(entry.offset + 15)] = 2;
    EXPECT_EQ(badDataRefIndex, Open(damaged));
}

TEST_F(MovieDamageTest, AFileWithoutAMovieAnswersNoMovieFound) {
    EXPECT_EQ(noMovieFound, Open(Bytes()));
    const Bytes onlyData = {0, 0, 0, 12, 'm', 'd', 'a', 't', 1, 2, 3, 4};
    EXPECT_EQ(noMovieFound, Open(onlyData));
    EXPECT_EQ(invalidMovie, Open(Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}));
}

TEST_F(MovieDamageTest, RandomDamageNeverCrashes) {
    const Bytes file = Sample(true);
    const AtomSpan moov = fixtures::FindAtom(file, Code("moov"));
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = file;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            damaged[size_t(moov.offset + random() % moov.size)] = uint8_t(random());
        const OSErr err = Open(damaged);
        if (err == noErr) {
            ++opened;
        } else {
            EXPECT_TRUE(err < 0) << err;
        }
        EXPECT_EQ(0, TBQT_LiveMovies());
    }
    EXPECT_LT(opened, 300); // the damage is felt
}

TEST_F(MovieDamageTest, OpeningNeverWritesTheFile) {
    const Bytes file = Sample(true);
    const FSSpec spec = WriteBytes("readonly.mov", file);
    struct stat before;
    ASSERT_EQ(0, stat(PathOf("readonly.mov").c_str(), &before));
    TBQT_ResetIOCounters();
    short ref = 0;
    ASSERT_EQ(noErr, OpenMovieFile(&spec, &ref, fsRdPerm));
    Movie m = nullptr;
    ASSERT_EQ(noErr, NewMovieFromFile(&m, ref, nullptr, nullptr, newMovieActive, nullptr));
    SetMovieVolume(m, 3);
    SetMovieSelection(m, 1, 2);
    EXPECT_EQ(wrPermErr, UpdateMovieResource(m, ref, movieInDataForkResID, nullptr));
    PicHandle pict = GetMoviePict(m, 0);
    EXPECT_NE(nullptr, pict);
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    DisposeMovie(m);
    EXPECT_EQ(noErr, CloseMovieFile(ref));
    EXPECT_EQ(0, TBQT_BytesWritten());
    EXPECT_EQ(file, fixtures::ReadBytes(PathOf("readonly.mov")));
    struct stat after;
    ASSERT_EQ(0, stat(PathOf("readonly.mov").c_str(), &after));
    EXPECT_EQ(before.st_mtime, after.st_mtime);
}

TEST_F(MovieDamageTest, ASampleLargerThanTheDataIsAnErrorWithoutItsBuffer) {
    // Found by fuzzing: a sample of data elsewhere (the reference is not this file) was given a buffer
    // of the size its table says (here more than a vector can hold) before it was read.
    Bytes file = Sample(true);
    const AtomSpan dref = fixtures::FindAtom(file, fixtures::CodeOf("dref"));
    ASSERT_NE(0u, dref.size);
    fixtures::PutBE32(file, size_t(dref.offset + dref.headerSize + 8 + 8), 0); // the entry's flags
    const AtomSpan stsz = fixtures::FindAtom(file, fixtures::CodeOf("stsz"));
    fixtures::PutBE32(file, size_t(stsz.offset + stsz.headerSize + 4), 0xFFFFFF00);
    Handle data = HandleOf(file);
    Movie m = nullptr;
    ASSERT_EQ(noErr, OpenHandle(data, m));
    Media media = GetTrackMedia(GetMovieIndTrack(m, 1));
    Handle sample = QTMLNewHandle(0);
    long size = 0;
    EXPECT_NE(noErr, GetMediaSample(media, sample, 0, &size, 0, nullptr, nullptr, nullptr, nullptr, 1,
                                    nullptr, nullptr));
    EXPECT_EQ(0, QTMLGetHandleSize(sample));
    PicHandle pict = GetMoviePict(m, 0);
    if (pict) QTMLKillPicture(pict);
    QTMLDisposeHandle(sample);
    DisposeMovie(m);
    QTMLDisposeHandle(data);
}

TEST_F(MovieDamageTest, AMovieInAHandleIsCheckedTheSameWay) {
    const Bytes file = Sample(true);
    Handle data = HandleOf(Bytes(file.begin(), file.begin() + long(file.size() / 2)));
    Movie m = nullptr;
    EXPECT_EQ(invalidMovie, OpenHandle(data, m));
    EXPECT_EQ(nullptr, m);
    QTMLDisposeHandle(data);
}
