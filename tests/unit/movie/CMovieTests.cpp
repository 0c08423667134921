// The movie object and registry in process: start-up defaults from the plug-in's resources, the
// empty movie's data reference, registration, natural-dimension rectangles and attribute tables.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "MacMemory.h"
#include "QuickTime.h"
#include "Resources.h"
#include "QTML.h"
#include "HostSim.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/utils/CDynArray.h"
#include "framework/utils/StringUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"

namespace {

// Live handles of the host's heap and QuickTime's (one heap on the Mac, two on 32-bit Windows).
long LiveHandles() {
    // When both IDs name the same heap its handles are counted once; adding the second count would
    // double them.
    return TBMem_LiveHandles() + (TBQTML_HeapID() != TBMem_HeapID() ? TBQTML_LiveHandles() : 0);
}

#if defined(KV_TARGET_WIN32)
const char* const kBuiltInFont = "MS Sans Serif";
const short kBuiltInSize = 12;
#else
const char* const kBuiltInFont = "Geneva";
const short kBuiltInSize = 9;
#endif

// SetUp leaves CMovie::InitCMovie to the tests, because the defaults are read from the resource
// file at that moment and a test must first add the resources it wants.
class CMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
        // This is an array and not a pointer to a literal because mkdtemp writes the final name
        // into it.
        char pattern[] = "/tmp/kv-cmovie-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        char real[PATH_MAX];
        // The folder under /tmp may be reached through a symbolic link, so its real path is used
        // from here on.
        ASSERT_NE(nullptr, realpath(pattern, real));
        fFolder = real;
        // Must be saved before MakeResFile replaces it, or TearDown would restore the wrong file.
        fSavedResFile = FourD::fPackageResFile;
        MakeResFile();
    }
    void TearDown() override {
        CMovie::DeinitCMovie();
        // The test on fResFile covers a SetUp that stopped before the file was opened.
        if (fResFile > 0) CloseResFile(fResFile);
        FourD::fPackageResFile = fSavedResFile;
        ExitMovies();
        TBControl_Reset();
        std::error_code ignored;
        // The error code argument keeps a failed removal from throwing out of the tear-down. The
        // resource file is closed by now, since it lies in this folder.
        std::filesystem::remove_all(fFolder, ignored);
    }

    // An empty resource file made the plug-in's own.
    void MakeResFile() {
        FSSpec spec;
        std::string posix = fFolder + "/plugin.rsrc";
        TBFiles_PathToFSSpec(posix.c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVmv"), FOUR_CHAR_CODE("rsrc"), smSystemScript);
        ASSERT_EQ(noErr, ResError());
        fResFile = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_GT(fResFile, 0);
        FourD::fPackageResFile = fResFile;
    }
    void AddRes(const char* type, short id, const std::vector<UInt8>& bytes) {
        Handle h = NewHandle(Size(bytes.size()));
        // An empty vector may have a null data pointer, so nothing is copied then.
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        // AddResource adds to the current resource file, so the test's file is made current for
        // the call and the earlier one is put back.
        short previous = CurResFile();
        UseResFile(fResFile);
        // An empty Pascal string: just a length byte of 0.
        const unsigned char noName[1] = {0};
        // The first character ends up in the highest byte. The casts to UInt8 keep a character
        // above 127 from spreading its sign into the other bytes.
        ResType t = (ResType(UInt8(type[0])) << 24) | (ResType(UInt8(type[1])) << 16) |
                    (ResType(UInt8(type[2])) << 8) | ResType(UInt8(type[3]));
        // From here on the handle belongs to the resource file and must not be disposed of by the
        // test.
        AddResource(h, t, id, noName);
        ASSERT_EQ(noErr, ResError());
        UseResFile(previous);
    }
    static std::vector<UInt8> LE32(UInt32 v) {
        // Lowest byte first, so 1023 becomes FF 03 00 00.
        return {UInt8(v), UInt8(v >> 8), UInt8(v >> 16), UInt8(v >> 24)};
    }
    // Writes 4 + 16 + 6 = 26 bytes of values and then cuts or pads to the size asked for. A
    // complete resource has 28, so 27 and 29 give one that is a byte short or a byte long with the
    // same values in it.
    static std::vector<UInt8> Ktxa(size_t size) {
        std::vector<UInt8> b;
        // Read lowest byte first, 0x2D2E is 11566, the ID under which the tests add the style
        // resource.
        b.push_back(0x2E); // 'Styl' 11566, as it lies
        b.push_back(0x2D);
        b.push_back(0);
        b.push_back(0);
        for (UInt32 v : {11u, 22u, 33u, 44u})
            for (UInt8 x : LE32(v))
                b.push_back(x);
        for (UInt16 v : {5, 6, 7})
            b.insert(b.end(), {UInt8(v), UInt8(v >> 8)});
        b.resize(size, 0);
        return b;
    }
    static std::vector<UInt8> Styl(size_t size) {
        std::vector<UInt8> b(size, 0);
        const char name[] = "Courier";
        // The font name is a Pascal string with its length at offset 34 and its characters from
        // 35.
        b[34] = UInt8(sizeof name - 1);
        std::memcpy(&b[35], name, sizeof name - 1);
        // Byte 100 is the font size and byte 101 the face; the guard keeps both writes inside a
        // shorter resource.
        if (size > 101) {
            b[100] = 14;
            b[101] = 2;
        }
        return b;
    }
    // The name is a Pascal string: element 0 is the length and the characters start at 1.
    static std::string FontOf(const TextTrackAttributes& t) {
        return std::string(reinterpret_cast<const char*>(t.fFontName + 1), t.fFontName[0]);
    }

    std::string fFolder;
    short fResFile = 0;
    SInt16 fSavedResFile = 0;
};

TEST_F(CMovieTest, BuiltInDefaultsWithoutResources) {
    CMovie::InitCMovie();
    const TextTrackAttributes& text = CMovie::fDefaultTextTrackAttributes;
    EXPECT_EQ(kBuiltInFont, FontOf(text));
    EXPECT_EQ(kBuiltInSize, text.fFontSize);
    EXPECT_EQ(0, text.fFace);
    EXPECT_EQ(0, text.fValue1);
    for (UInt16 w : text.fWords)
        EXPECT_EQ(0xFFFF, w);
    EXPECT_EQ(0, text.fValues2[0]);
    EXPECT_EQ(0x00FFFFFF, text.fValues2[1]);
    EXPECT_EQ(-254, text.fValues2[2]);
    EXPECT_EQ(6, text.fValues3[0]);
    EXPECT_EQ(6, text.fValues3[1]);
    EXPECT_EQ(127, text.fValues3[2]);
    const VideoTrackAttributes& video = CMovie::fDefaultVideoTrackAttributes;
    EXPECT_EQ(6, video.fValue2);
    EXPECT_EQ(FOUR_CHAR_CODE("jpeg"), video.fCodecType);
    EXPECT_EQ(512, video.fCodecQuality);
    EXPECT_EQ(FOUR_CHAR_CODE("fill"), CMovie::fDefaultMovieTrackAttributes.fFitMode);
    EXPECT_EQ(0x777777, CMovie::fDefaultMovieTrackAttributes.fValue);
    const TimeCodeTrackAttributes& tc = CMovie::fDefaultTimeCodeTrackAttributes;
    EXPECT_EQ(3, tc.fFlags);
    EXPECT_EQ(2997, tc.fTimeScale);
    // 2997 units a second at 100 units a frame make 29.97 frames a second, counted as 30.
    EXPECT_EQ(100, tc.fFrameDuration);
    EXPECT_EQ(30, tc.fNumFrames);
}

#if defined(KV_TARGET_MAC)
// The resources as the Mac build reads them: as they lie in memory.
TEST_F(CMovieTest, DefaultsFromThePluginsResources) {
    AddRes("KTxA", 11566, Ktxa(28));
    AddRes("Styl", 11566, Styl(238));
    // Five longs, 20 bytes. The third is the codec type and the fourth the quality, and both
    // differ from the built-in values, so the checks below can tell where they came from.
    std::vector<UInt8> kvda;
    for (UInt32 v : {1u, 2u, FOUR_CHAR_CODE("rle "), 1023u, 5u})
        for (UInt8 x : LE32(v))
            kvda.push_back(x);
    AddRes("KVdA", 11566, kvda);
    // Has to come after the resources are added, because the defaults are read here.
    CMovie::InitCMovie();
    const TextTrackAttributes& text = CMovie::fDefaultTextTrackAttributes;
    // Font, size and face come from the style resource, the numbers below from the attribute
    // resource that names it.
    EXPECT_EQ("Courier", FontOf(text));
    EXPECT_EQ(14, text.fFontSize);
    EXPECT_EQ(2, text.fFace);
    EXPECT_EQ(11, text.fValue1);
    EXPECT_EQ(22, text.fValues2[0]);
    EXPECT_EQ(44, text.fValues2[2]);
    EXPECT_EQ(7, text.fValues3[2]);
    EXPECT_EQ(0xFFFF, text.fWords[3]) << "the four words never come from the resource";
    EXPECT_EQ(FOUR_CHAR_CODE("rle "), CMovie::fDefaultVideoTrackAttributes.fCodecType);
    EXPECT_EQ(1023, CMovie::fDefaultVideoTrackAttributes.fCodecQuality);
}

TEST_F(CMovieTest, ResourcesOfTheWrongSizeGiveTheBuiltInTextDefaults) {
    struct Case {
        // The last pair has a good attribute resource and a style one byte short. The built-in
        // values must come back for both parts, so fValue1 is 0 and not the 11 the good resource
        // holds.
        size_t ktxa, styl;
    } cases[] = {{27, 238}, {29, 238}, {28, 237}};
    for (const Case& c : cases) {
        // Run by hand, the pair gives each case a fresh resource file; otherwise the resources of
        // an earlier case would still be found.
        TearDown();
        SetUp();
        AddRes("KTxA", 11566, Ktxa(c.ktxa));
        AddRes("Styl", 11566, Styl(c.styl));
        // One byte less than the 20 that the video defaults take.
        AddRes("KVdA", 11566, std::vector<UInt8>(19, 1));
        CMovie::InitCMovie();
        EXPECT_EQ(kBuiltInFont, FontOf(CMovie::fDefaultTextTrackAttributes)) << c.ktxa << " " << c.styl;
        EXPECT_EQ(0, CMovie::fDefaultTextTrackAttributes.fValue1);
        EXPECT_EQ(FOUR_CHAR_CODE("jpeg"), CMovie::fDefaultVideoTrackAttributes.fCodecType);
    }
}

#endif

// The resource file the plug-in ships, read by this build's own reader: each build's layout gives the
// same values.
TEST_F(CMovieTest, TheShippedTrackDefaultsReadAsTheirValuesOnThisBuild) {
    std::filesystem::path module = kvh::HostSim::DefaultPluginPath();
    // The resources lie beside the folder that holds the module, so the path goes up two levels
    // and down again.
    std::filesystem::path rsrc = module.parent_path().parent_path() / "Resources" / "KavimoLight.rsrc";
    FSSpec spec;
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(rsrc.string().c_str(), &spec)) << rsrc;
    short shipped = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(shipped, 0);
    // Replaces the empty file made by SetUp, so the values read here come from the shipped file.
    FourD::fPackageResFile = shipped;
    CMovie::InitCMovie();
    const TextTrackAttributes& text = CMovie::fDefaultTextTrackAttributes;
    EXPECT_EQ(kBuiltInFont, FontOf(text));
    EXPECT_EQ(kBuiltInSize, text.fFontSize);
    EXPECT_EQ(0, text.fFace);
    EXPECT_EQ(0, text.fValue1);
    EXPECT_EQ(0, text.fValues2[0]);
    EXPECT_EQ(0x00FFFFFF, text.fValues2[1]);
    // The same number as the built-in -254, written as its 32 bits.
    EXPECT_EQ(SInt32(0xFFFFFF02), text.fValues2[2]);
    EXPECT_EQ(6, text.fValues3[0]);
    EXPECT_EQ(6, text.fValues3[1]);
    EXPECT_EQ(127, text.fValues3[2]);
    const VideoTrackAttributes& video = CMovie::fDefaultVideoTrackAttributes;
    EXPECT_EQ(FOUR_CHAR_CODE("jpeg"), video.fCodecType);
    EXPECT_EQ(512, video.fCodecQuality);
    CloseResFile(shipped);
    // The shipped file is closed, so its number must not stay behind as the plug-in's.
    FourD::fPackageResFile = fResFile;
}

TEST_F(CMovieTest, AnEmptyMovieHoldsAnEmptyHandleThatItsDestructionFrees) {
    CMovie::InitCMovie();
    CMovie* movie = nullptr;
    // The first movie makes the shared window-manager port, kept for the whole load: count from there.
    ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&movie));
    CMovieFactory::DestroyMovie(movie);
    // Counted after one movie has been made and destroyed, so that handles kept for the whole load
    // do not look like a leak.
    long handles = LiveHandles();
    ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&movie));
    ASSERT_NE(nullptr, movie);
    EXPECT_TRUE(CMovieFactory::IsAMovie(movie));
    EXPECT_EQ(-1, movie->fResID);
    EXPECT_EQ(HandleDataHandlerSubType, movie->fDataRefType);
    // The data reference and the data are QuickTime's.
    ASSERT_EQ(Size(sizeof(Handle)), QTMLGetHandleSize(movie->fDataRef));
    EXPECT_EQ(TBQTML_HeapID(), TBQTML_HandleHeap(movie->fDataRef));
    Handle inner;
    std::memcpy(&inner, *movie->fDataRef, sizeof inner);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(0, QTMLGetHandleSize(inner));
    Handle copy = nullptr;
    OSType type = 0;
    EXPECT_EQ(noErr, movie->GetDataRef(&copy, &type));
    EXPECT_EQ(HandleDataHandlerSubType, type);
    // GetDataRef hands the caller a copy to dispose of. Without this line the handle count at the
    // end would be one too high.
    QTMLDisposeHandle(copy);
    FSSpec spec;
    EXPECT_EQ(paramErr, movie->GetFileSpec(&spec)) << "only a file alias names a file";
    // The progress procedure is the movie's, with its own progress state.
    MovieProgressUPP proc = nullptr;
    long refCon = 0;
    ASSERT_TRUE(TBQT_MovieProgressProc(movie->fMovie, &proc, &refCon));
    EXPECT_EQ(CMovie::fProgressProc, proc);
    // The reference constant is the address of the movie's own state, so movies do not share
    // progress and the procedure must not run once its movie is gone.
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(&movie->fProgressState)), refCon);
    // The mask leaves out any other hints that may be set.
    EXPECT_EQ(long(hintsAllowDynamicResize), TBQT_MoviePlayHints(movie->fMovie) & hintsAllowDynamicResize);

    CMovieFactory::DestroyMovie(movie);
    EXPECT_FALSE(CMovieFactory::IsAMovie(movie));
    EXPECT_EQ(handles, LiveHandles());
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(CMovieTest, RegistryMembershipAndShutDown) {
    CMovie::InitCMovie();
    EXPECT_FALSE(CMovieFactory::IsAMovie(nullptr));
    int notAMovie = 0;
    // The registry compares addresses and does not look behind them, so even a pointer to an int
    // can be asked about.
    EXPECT_FALSE(CMovieFactory::IsAMovie(&notAMovie));
    CMovieFactory::DestroyMovie(reinterpret_cast<CMovie*>(&notAMovie)); // left alone
    CMovie* a = nullptr;
    CMovie* b = nullptr;
    ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&a));
    ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&b));
    EXPECT_EQ(2, TBQT_LiveMovies());
    CMovie::DeinitCMovie();
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(nullptr, CMovieFactory::fMovies);
    // The pointer is no longer valid here; it is passed for comparison, not followed.
    EXPECT_FALSE(CMovieFactory::IsAMovie(a));
}

// Shut-down takes the registry's first movie until none is left, so it needs no memory of its own.
TEST_F(CMovieTest, ShutDownDestroysEveryMovieLeftInTheRegistry) {
    CMovie::InitCMovie();
    CMovie* movies[3] = {nullptr, nullptr, nullptr};
    for (CMovie*& m : movies)
        ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&m));
    // Taking out the middle movie first makes sure that the shut-down also copes with a registry
    // changed in between.
    CMovieFactory::DestroyMovie(movies[1]);
    EXPECT_EQ(2, TBQT_LiveMovies());
    CMovieFactory::DeinitFactory();
    EXPECT_EQ(0, TBQT_LiveMovies());
    EXPECT_EQ(nullptr, CMovieFactory::fMovies);
    // Runs on a registry that is already empty, and TearDown calls it once more, so it has to
    // stand being repeated.
    CMovie::DeinitCMovie();
}

TEST_F(CMovieTest, AFailedCreationLeavesNothingBehind) {
    CMovie::InitCMovie();
    CMovie* first = nullptr;
    ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&first));
    CMovieFactory::DestroyMovie(first);
    long handles = LiveHandles();
    // Each allocation fails in turn, in the host's heap and in QuickTime's (one heap on the Mac).
    for (auto fail : {TBMem_FailAllocations, TBQTML_FailAllocations}) {
        bool made = false;
        // One more allocation is let through on each round before one fails. The first round that
        // makes a movie has got past the last allocation, which ends the loop; 100 is just a
        // limit.
        for (long after = 0; after < 100 && !made; ++after) {
            // A pointer that is not null shows that a failed creation sets the result to null.
            CMovie* movie = reinterpret_cast<CMovie*>(1);
            fail(after, 1);
            OSErr error = CMovieFactory::CreateMovie(&movie);
            // Switched off before anything is checked or destroyed, so the failure hits just the
            // creation.
            fail(0, 0);
            if (error == noErr) {
                made = true;
                CMovieFactory::DestroyMovie(movie);
            } else {
                EXPECT_EQ(nullptr, movie) << after;
                EXPECT_EQ(0, TBQT_LiveMovies()) << after;
                EXPECT_EQ(handles, LiveHandles()) << after;
            }
        }
        EXPECT_TRUE(made);
    }
}

// The numbers are 16.16 fixed point in the order left, top, right, bottom. The union takes the
// smaller left and top and the larger right and bottom: 0, -5, 20, 10.
TEST_F(CMovieTest, UnionOfFixedRectangles) {
    const Fixed one = 0x10000;
    FixedRect empty = {0, 0, 0, 0};
    FixedRect a = {0, 0, 10 * one, 10 * one};
    FixedRect b = {5 * one, -5 * one, 20 * one, 8 * one};
    struct Case {
        FixedRect x, y, expected;
    } cases[] = {
        {a, b, {0, -5 * one, 20 * one, 10 * one}},
        {a, empty, a},
        {empty, b, b},
        {empty, empty, empty},
    };
    for (const Case& c : cases) {
        FixedRect out;
        UnionFixedRect(&c.x, &c.y, &out);
        EXPECT_EQ(c.expected.left, out.left);
        EXPECT_EQ(c.expected.top, out.top);
        EXPECT_EQ(c.expected.right, out.right);
        EXPECT_EQ(c.expected.bottom, out.bottom);
    }
}

TEST_F(CMovieTest, AttributeTablesKeepOneRowPerTrackOfTheirMediaType) {
    CMovie::InitCMovie();
    CMovie* movie = nullptr;
    ASSERT_EQ(noErr, CMovieFactory::CreateMovie(&movie));
    Track text = NewMovieTrack(movie->fMovie, 100 << 16, 20 << 16, 0);
    ASSERT_NE(nullptr, NewTrackMedia(text, TextMediaType, 600, nullptr, 0));
    Track video = NewMovieTrack(movie->fMovie, 100 << 16, 20 << 16, 0);
    ASSERT_NE(nullptr, NewTrackMedia(video, VideoMediaType, 600, nullptr, 0));
    long textID = GetTrackID(text), videoID = GetTrackID(video);

    TextTrackAttributes t;
    movie->GetTextAttributes(textID, &t);
    EXPECT_EQ(kBuiltInFont, FontOf(t)) << "no row: the default";
    CopyC2PStr("Times", t.fFontName);
    movie->SetTextAttributes(textID, &t);
    // The row is stored without a check that the track exists, which is why the count below is 2.
    movie->SetTextAttributes(999, &t); // a track that does not exist
    TextTrackAttributes back;
    movie->GetTextAttributes(textID, &back);
    EXPECT_EQ("Times", FontOf(back));
    EXPECT_EQ(2, movie->fTextAttributes->GetCount());
    // Synchronizing drops rows whose track is gone and keeps the others with their contents.
    movie->SynchTextAttributes();
    EXPECT_EQ(1, movie->fTextAttributes->GetCount()) << "the row of the missing track goes";
    movie->GetTextAttributes(textID, &back);
    EXPECT_EQ("Times", FontOf(back)) << "the live row stays";

    movie->SynchVideoAttributes();
    // The table takes rows for tracks of its own media type, so the text track adds none and the
    // count is 1.
    EXPECT_EQ(1, movie->fVideoAttributes->GetCount()) << "the video track gets a default row";
    VideoTrackAttributes v;
    movie->GetVideoAttributes(videoID, &v);
    EXPECT_EQ(FOUR_CHAR_CODE("jpeg"), v.fCodecType);
    movie->SynchTimeCodeTrackAttributes();
    // The movie has no time code track, so the table exists but stays empty.
    EXPECT_EQ(0, movie->fTimeCodeAttributes->GetCount());
    CMovieFactory::DestroyMovie(movie);
}

} // namespace
