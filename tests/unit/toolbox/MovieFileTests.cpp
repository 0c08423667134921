// Movie files: opening and making movies from them, creating them, building a movie in memory and
// adding it to a file, flattening (with its progress and its cancel), saving over the movie's own file,
// and deleting.
#include "tests/unit/toolbox/MovieTestSupport.h"

#include <vector>

using namespace movietest;

namespace {

// Takes movie files through opening, creating, flattening, saving in place and deleting, and
// checks the outcome by opening the file again, reading its bytes or looking in its folder.
// Source() writes the movie that most tests start from, and Annotation() reads its name back.
// Record() logs each progress call in gCalls and answers percent calls with gAnswer, which a test
// sets beforehand to cancel a flatten. Both are globals shared by the tests, so SetUp() resets
// them.
struct ProgressCall {
    short message;
    short operation;
    Fixed fraction;
    long refcon;
};
// In order of arrival; the tests read the first, last and last but one entries by position.
std::vector<ProgressCall> gCalls;
// An error here makes Record() ask for a cancel at the next percent call.
OSErr gAnswer = noErr;

// Only percent messages get gAnswer, so a cancel comes after the open message has been accepted,
// and the close message is still answered with noErr.
OSErr Record(Movie, short message, short operation, Fixed fraction, long refcon) {
    gCalls.push_back({message, operation, fraction, refcon});
    return message == movieProgressUpdatePercent ? gAnswer : noErr;
}

// Reads the first English text of the given type. The handle's bytes have no terminator, so its
// size gives the length; a failed read gives "".
std::string Annotation(Movie m, OSType type) {
    Handle h = QTMLNewHandle(0);
    const OSErr err = GetUserDataText(GetMovieUserData(m), h, type, 1, langEnglish);
    const std::string s = err == noErr ? std::string(*h, size_t(QTMLGetHandleSize(h))) : "";
    QTMLDisposeHandle(h);
    return s;
}

} // namespace

class MovieFileTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        gCalls.clear();
        gAnswer = noErr;
    }
    // Two frames of 600 units make 1200. The sound has 2000 one-unit samples at 1000 a second, 2
    // seconds, which is also 1200 at 600 units a second. The sound track is disabled, which the
    // active-tracks test relies on. The dates exceed 2147483647, so they fit only an unsigned
    // 32-bit field.
    FSSpec Source() {
        MovieBuilder b;
        b.Annotation(TextCode("nam"), "Source").Dates(3000000000u, 3000000001u);
        b.AddVideoTrack(4, 4).Frame(0x102030, 600).Frame(0x405060, 600);
        b.AddSoundTrack(1000).Samples(2000, 1, 1).SamplesPerChunk(500).Enabled(false);
        return Write("source.mov", b);
    }
};

TEST_F(MovieFileTest, AnOpenedMovieFileGivesItsMovie) {
    const FSSpec spec = Source();
    short ref = 0;
    ASSERT_EQ(noErr, OpenMovieFile(&spec, &ref, fsRdPerm));
    Movie m = nullptr;
    short id = 0;
    // Starts with a length of 3, so the zero length checked below must have been written by the
    // call.
    Str255 name = {3, 'a', 'b', 'c'};
    Boolean changed = true;
    ASSERT_EQ(noErr, NewMovieFromFile(&m, ref, &id, name, newMovieActive, &changed));
    EXPECT_EQ(movieInDataForkResID, id);
    EXPECT_EQ(0, name[0]);
    EXPECT_FALSE(changed);
    EXPECT_EQ(1200, GetMovieDuration(m));
    EXPECT_EQ("Source", Annotation(m, TextCode("nam")));
    Handle ref2 = nullptr;
    OSType type = 0;
    ASSERT_EQ(noErr, GetMovieDefaultDataRef(m, &ref2, &type));
    EXPECT_EQ(AliasDataHandlerSubType, type);
    FSSpec resolved = {};
    Boolean wasChanged = true;
    // The default reference is an alias, and resolving it must lead back to the file that was
    // opened.
    EXPECT_EQ(noErr, ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(ref2), &resolved, &wasChanged));
    EXPECT_EQ(0, std::memcmp(resolved.name, spec.name, spec.name[0] + 1));
    QTMLDisposeHandle(ref2);
    DisposeMovie(m);
    EXPECT_EQ(noErr, CloseMovieFile(ref));
    // The first close ended the reference number, so a second one is refused.
    EXPECT_EQ(rfNumErr, CloseMovieFile(ref));
}

TEST_F(MovieFileTest, OpeningAMissingOrOddFileAnswersTheFileError) {
    const FSSpec missing = Spec("missing.mov");
    short ref = 0;
    EXPECT_EQ(fnfErr, OpenMovieFile(&missing, &ref, fsRdPerm));
    EXPECT_EQ(fnfErr, GetMoviesError());
    Movie m = nullptr;
    // 1234 was not given out by OpenMovieFile here, so it stands for no open file.
    EXPECT_EQ(rfNumErr, NewMovieFromFile(&m, 1234, nullptr, nullptr, 0, nullptr));
    const FSSpec text = WriteBytes("notes.txt", {'n', 'o', 't', 'e', 's', '\n'});
    // Opening does not look for a movie, so a text file opens without error; only making a movie
    // from it gives invalidMovie.
    ASSERT_EQ(noErr, OpenMovieFile(&text, &ref, fsRdPerm));
    EXPECT_EQ(invalidMovie, NewMovieFromFile(&m, ref, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(nullptr, m);
    CloseMovieFile(ref);
}

TEST_F(MovieFileTest, AMovieBuiltInMemoryIsAddedToANewFile) {
    const FSSpec spec = Spec("built.mov");
    short ref = 0;
    Movie m = nullptr;
    // One call gives back both the open file's reference number and an empty movie; the test
    // disposes the movie and closes the file separately.
    ASSERT_EQ(noErr,
              CreateMovieFile(&spec, kMoviePlayer, smSystemScript,
                              createMovieFileDeleteCurFile | createMovieFileDontCreateResFile, &ref, &m));
    ASSERT_NE(nullptr, m);
    FInfo info = {};
    ASSERT_EQ(noErr, FSpGetFInfo(&spec, &info));
    EXPECT_EQ(MovieFileType, info.fdType);
    EXPECT_EQ(kMoviePlayer, info.fdCreator);

    // Track dimensions are 16.16 fixed point, so 2 << 16 is a width of 2 pixels.
    Track t = NewMovieTrack(m, 2 << 16, 1 << 16, 0);
    Media md = NewTrackMedia(t, VideoMediaType, 600, nullptr, 0);
    ASSERT_NE(nullptr, md);
    // Cleared, so that the fields not set below are zero.
    ImageDescriptionHandle desc =
        reinterpret_cast<ImageDescriptionHandle>(QTMLNewHandleClear(sizeof(ImageDescription)));
    (**desc).idSize = sizeof(ImageDescription);
    (**desc).cType = kRawCodecType;
    (**desc).width = 2;
    (**desc).height = 1;
    (**desc).depth = 32;
    // The description handle holds host-order fields; the layout the file needs is big-endian.
    uint8_t* raw = reinterpret_cast<uint8_t*>(*desc);
    // The big-endian description size, 86, followed by the codec type, laid over the first 8
    // bytes.
    const uint8_t be[] = {0, 0, 0, 86, 'r', 'a', 'w', ' '};
    std::memcpy(raw, be, sizeof(be));
    // The remaining 16-bit fields, high byte first: data reference index 1 at offset 14, width 2
    // at 32, height 1 at 34 and depth 32 at 82.
    raw[14] = 0, raw[15] = 1, raw[32] = 0, raw[33] = 2, raw[34] = 0, raw[35] = 1, raw[82] = 0, raw[83] = 32;
    // One frame: 2 x 1 pixels of 4 bytes each.
    Handle frame = QTMLNewHandle(8);
    const uint8_t pixels[8] = {0xFF, 0xAA, 0xBB, 0xCC, 0xFF, 0x11, 0x22, 0x33};
    std::memcpy(*frame, pixels, 8);
    // Samples are added between BeginMediaEdits and EndMediaEdits, and the media goes into the
    // track only after that.
    ASSERT_EQ(noErr, BeginMediaEdits(md));
    TimeValue at = -1;
    // `at` receives the start time of the added sample. Each lasts 300 units, so the first starts
    // at 0 and the second at 300, for a media duration of 600.
    ASSERT_EQ(noErr, AddMediaSample(md, frame, 0, 8, 300, reinterpret_cast<SampleDescriptionHandle>(desc), 1,
                                    0, &at));
    EXPECT_EQ(0, at);
    ASSERT_EQ(noErr, AddMediaSample(md, frame, 0, 8, 300, reinterpret_cast<SampleDescriptionHandle>(desc), 1,
                                    0, &at));
    EXPECT_EQ(300, at);
    ASSERT_EQ(noErr, EndMediaEdits(md));
    // Added samples belong to the media only; this edit puts them on the track's timeline, at rate
    // 1.0 (0x10000), and gives the movie its duration.
    ASSERT_EQ(noErr, InsertMediaIntoTrack(t, 0, 0, GetMediaDuration(md), 0x10000));
    EXPECT_EQ(600, GetMovieDuration(m));
    short id = 0;
    // Writes the movie's description to the file; the samples alone could not be opened again as a
    // movie.
    ASSERT_EQ(noErr, AddMovieResource(m, ref, &id, nullptr));
    EXPECT_EQ(movieInDataForkResID, id);
    DisposeMovie(m);
    CloseMovieFile(ref);
    QTMLDisposeHandle(frame);
    QTMLDisposeHandle(reinterpret_cast<Handle>(desc));

    Movie back = OpenFile("built.mov");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(600, GetMovieDuration(back));
    Media backMedia = GetTrackMedia(GetMovieIndTrack(back, 1));
    EXPECT_EQ(2, GetMediaSampleCount(backMedia));
    Handle sample = QTMLNewHandle(0);
    long size = 0;
    TimeValue sampleTime = 0, duration = 0;
    // Time 450 falls inside the second sample, 300 to 600, so the call answers that sample's
    // start, 300, not the time asked for.
    EXPECT_EQ(noErr, GetMediaSample(backMedia, sample, 0, &size, 450, &sampleTime, &duration, nullptr,
                                    nullptr, 1, nullptr, nullptr));
    EXPECT_EQ(8, size);
    EXPECT_EQ(300, sampleTime);
    EXPECT_EQ(0, std::memcmp(*sample, pixels, 8));
    QTMLDisposeHandle(sample);
    DisposeMovie(back);
}

TEST_F(MovieFileTest, FlatteningWritesASelfContainedCopyAndReportsItsProgress) {
    Source();
    Movie m = OpenFile("source.mov");
    ASSERT_NE(nullptr, m);
    SetMovieProgressProc(m, Record, 42);
    const FSSpec copy = Spec("copy.mov");
    // The movie atom is asked for ahead of the sample data; the offsets of "moov" and "mdat" are
    // compared below.
    Movie flat = FlattenMovieData(m, flattenAddMovieToDataFork | flattenForceMovieResourceBeforeMovieData,
                                  &copy, kMoviePlayer, smSystemScript,
                                  createMovieFileDeleteCurFile | createMovieFileDontCreateResFile);
    ASSERT_NE(nullptr, flat);
    // The source and the flattened copy are separate movies, and each has to be disposed.
    EXPECT_EQ(2, TBQT_LiveMovies());
    EXPECT_EQ(1200, GetMovieDuration(flat));
    EXPECT_EQ(2, GetMovieTrackCount(flat));
    EXPECT_EQ("Source", Annotation(flat, TextCode("nam")));
    EXPECT_EQ(GetMovieCreationTime(m), GetMovieCreationTime(flat));
    const auto bytes = fixtures::ReadBytes(PathOf("copy.mov"));
    EXPECT_LT(fixtures::FindAtom(bytes, Code("moov")).offset, fixtures::FindAtom(bytes, Code("mdat")).offset);
    // 700 lies in the second frame, 600 to 1200, so a sample beyond the first must be readable
    // from the copy.
    PicHandle pict = GetMoviePict(flat, 700);
    EXPECT_NE(nullptr, pict);
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));

    // At least an open, one percent call and a close. The call just before the close must report
    // 1.0, which is 0x10000.
    ASSERT_GE(gCalls.size(), 3u);
    EXPECT_EQ(movieProgressOpen, gCalls.front().message);
    EXPECT_EQ(movieProgressClose, gCalls.back().message);
    EXPECT_EQ(0x10000, gCalls[gCalls.size() - 2].fraction);
    for (const auto& c : gCalls) {
        EXPECT_EQ(progressOpFlatten, c.operation);
        EXPECT_EQ(42, c.refcon);
    }
    DisposeMovie(flat);
    DisposeMovie(m);
}

TEST_F(MovieFileTest, FlatteningActiveTracksOnlyLeavesDisabledTracksOut) {
    Source();
    Movie m = OpenFile("source.mov");
    const FSSpec copy = Spec("active.mov");
    Movie flat = FlattenMovieData(m, flattenAddMovieToDataFork | flattenActiveTracksOnly, &copy, kMoviePlayer,
                                  smSystemScript, createMovieFileDeleteCurFile);
    ASSERT_NE(nullptr, flat);
    // The disabled sound track was dropped, so of the source's two tracks only video remains.
    EXPECT_EQ(1, GetMovieTrackCount(flat));
    EXPECT_EQ(VideoMediaType, [&] {
        OSType type = 0;
        GetMediaHandlerDescription(GetTrackMedia(GetMovieIndTrack(flat, 1)), &type, nullptr, nullptr);
        return type;
    }());
    DisposeMovie(flat);
    DisposeMovie(m);
}

TEST_F(MovieFileTest, ACancelledFlattenLeavesNoFileAndNoMovie) {
    Source();
    Movie m = OpenFile("source.mov");
    SetMovieProgressProc(m, Record, 0);
    // Set before flattening, so the first percent call already asks to stop.
    gAnswer = userCanceledErr;
    const FSSpec copy = Spec("cancelled.mov");
    EXPECT_EQ(nullptr, FlattenMovieData(m, flattenAddMovieToDataFork, &copy, kMoviePlayer, smSystemScript,
                                        createMovieFileDeleteCurFile));
    // The caller sees progressProcAborted, not the userCanceledErr that the callback returned.
    EXPECT_EQ(progressProcAborted, GetMoviesError());
    // The one movie left is the source.
    EXPECT_EQ(1, TBQT_LiveMovies());
    EXPECT_FALSE(std::filesystem::exists(PathOf("cancelled.mov")));
    EXPECT_EQ(movieProgressClose, gCalls.back().message);
    // Nothing of the temporary file either: the source is alone in its folder.
    EXPECT_EQ(
        1, std::distance(std::filesystem::directory_iterator(fRoot), std::filesystem::directory_iterator()));
    DisposeMovie(m);
}

TEST_F(MovieFileTest, AMovieIsSavedOverTheFileItReadsFrom) {
    const FSSpec spec = Source();
    FInfo before = {};
    FSpGetFInfo(&spec, &before);
    short ref = 0;
    ASSERT_EQ(noErr, OpenMovieFile(&spec, &ref, fsRdWrPerm));
    Movie m = nullptr;
    ASSERT_EQ(noErr, NewMovieFromFile(&m, ref, nullptr, nullptr, 0, nullptr));
    // Exactly 7 characters with no terminator; the handle's size is the text's length.
    Handle text = QTMLNewHandle(7);
    std::memcpy(*text, "Renamed", 7);
    // The old name is removed first, so that the new text replaces it at index 1.
    RemoveUserDataText(GetMovieUserData(m), TextCode("nam"), 1, langEnglish);
    AddUserDataText(GetMovieUserData(m), text, TextCode("nam"), 1, langEnglish);
    // 650 is within the second frame, so the poster differs from the frame at time 0.
    SetMoviePosterTime(m, 650);
    ASSERT_EQ(noErr, UpdateMovieResource(m, ref, movieInDataForkResID, nullptr));
    // The movie still reads its samples after its file was replaced.
    PicHandle pict = GetMoviePict(m, 0);
    EXPECT_NE(nullptr, pict);
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    DisposeMovie(m);
    CloseMovieFile(ref);
    QTMLDisposeHandle(text);

    // A fresh open shows that the changes reached the file and not just the movie in memory.
    Movie back = OpenFile("source.mov");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("Renamed", Annotation(back, TextCode("nam")));
    EXPECT_EQ(650, GetMoviePosterTime(back));
    EXPECT_NE(nullptr, pict = GetMoviePosterPict(back));
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    DisposeMovie(back);
    FInfo after = {};
    FSpGetFInfo(&spec, &after);
    // Saving replaces the file, yet its type and creator must carry over.
    EXPECT_EQ(before.fdType, after.fdType);
    EXPECT_EQ(before.fdCreator, after.fdCreator);
}

TEST_F(MovieFileTest, CreatingOverAnExistingFileNeedsTheDeleteFlag) {
    const FSSpec spec = Source();
    short ref = 0;
    Movie m = nullptr;
    // Without the delete flag an existing file is refused and no movie is made.
    EXPECT_EQ(dupFNErr, CreateMovieFile(&spec, kMoviePlayer, smSystemScript, 0, &ref, &m));
    EXPECT_EQ(nullptr, m);
    ASSERT_EQ(noErr,
              CreateMovieFile(&spec, kMoviePlayer, smSystemScript, createMovieFileDeleteCurFile, &ref, &m));
    // The movie is new and empty; nothing of the old file's two tracks is carried into it.
    EXPECT_EQ(0, GetMovieTrackCount(m));
    DisposeMovie(m);
    CloseMovieFile(ref);
    EXPECT_EQ(noErr, DeleteMovieFile(&spec));
    EXPECT_FALSE(std::filesystem::exists(PathOf("source.mov")));
    // The file is already gone, so a second delete reports that.
    EXPECT_EQ(fnfErr, DeleteMovieFile(&spec));
}
