// The file commands through FourDPack: KV_TestMovieFile names the importer of a media file, and
// KV_ConvertFileToMovieFile imports a media file into a new movie file that opens again as a movie,
// leaving no file behind when it fails or is cancelled.
#include <filesystem>
#include <string>

#include "Events.h"
#include "MovieTests.h"
#include "ToolboxControl.h"

using kvh::Value;

namespace {

// Writes small media files, runs the test and conversion commands on them by path, and checks the
// results, the parameters handed back and what is left on disk. A successful conversion is judged
// by opening the new file and asking for its duration; the counters of the simulated Toolbox tell
// whether a dialog was shown and whether movies or importers are still open. The Mac-only tests
// queue a dialog cancel or mouse events before the call, because the call returns only when the
// command is over.
fixtures::Bytes TextBytes(const std::string& text) {
    return fixtures::Bytes(text.begin(), text.end());
}

// One second long: 600 units at 600 per second. It is a complete movie file, so the commands see a
// movie and not media to import.
fixtures::Bytes SmallMovie() {
    fixtures::MovieBuilder m;
    m.TimeScale(600).Duration(600);
    m.AddVideoTrack(16, 16).Frame(0x0000FF, 600);
    return m.Build();
}

} // namespace

class FileCommandTest : public MovieTest {
protected:
    // The importer parameter starts at 9, so a 0 in values[2] was written by the command.
    kvh::CallResult Test(const std::string& path) {
        kvh::CallResult r =
            Host().Call("KV_TestMovieFile", {Value::Text(path), Value::String(""), Value::Longint(9)});
        EXPECT_TRUE(r.called) << r.error;
        return r;
    }
    // With the default importer 0 the command finds the importer for the source itself.
    kvh::CallResult Convert(const std::string& source, const std::string& destination, SInt32 flags = 0,
                            SInt32 importer = 0) {
        kvh::CallResult r =
            Host().Call("KV_ConvertFileToMovieFile", {Value::Text(source), Value::Text(destination),
                                                      Value::Longint(flags), Value::Longint(importer)});
        EXPECT_TRUE(r.called) << r.error;
        return r;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Posix(name)); }
    // Opens the movie and frees it again, so a call also shows that the file opens, and it leaves
    // no movie behind for later counts.
    SInt32 DurationOf(const std::string& path) {
        SInt32 movie = OpenOrFail(path);
        kvh::CallResult r = On("KV_GetDuration", movie, {Value::Longint(0)});
        EXPECT_EQ(0, Free(movie));
        return r.values[1].longint;
    }
};

TEST_F(FileCommandTest, MovieFileIsAMovieWithoutAnImporter) {
    std::string path = WriteBytes("clip.mov", SmallMovie());
    kvh::CallResult r = Test(path);
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(path, r.values[0].text);
    EXPECT_EQ("MooV", r.values[1].text);
    EXPECT_EQ(0, r.values[2].longint);
}

TEST_F(FileCommandTest, TextFileNamesTheTextImporterThatOnlyMakesNewMovies) {
    std::string path = WriteBytes("notes.txt", TextBytes("one\ntwo\n"));
    kvh::CallResult r = Test(path);
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(path, r.values[0].text);
    EXPECT_EQ("TEXT", r.values[1].text);
    EXPECT_EQ(1, r.values[2].longint) << "the text importer cannot import in place";
}

TEST_F(FileCommandTest, FileNoImporterTakesAnswersTheLookupErrorAndLeavesThePath) {
    std::string path = WriteBytes("data.xyz", TextBytes("?"));
    kvh::CallResult r = Test(path);
    EXPECT_EQ(noMovieFound, r.result);
    EXPECT_EQ(path, r.values[0].text);
    EXPECT_EQ("", r.values[1].text);
    // The lookup error still clears this parameter: the 9 that Test passes in becomes 0.
    EXPECT_EQ(0, r.values[2].longint);
}

TEST_F(FileCommandTest, MissingFileAnswersFileNotFound) {
    EXPECT_EQ(fnfErr, Test(FullPath("absent.txt")).result);
    EXPECT_EQ(fnfErr, Convert(FullPath("absent.txt"), FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
}

TEST_F(FileCommandTest, TextFileConvertsToAMovieFileThatOpensAgain) {
    std::string source = WriteBytes("notes.txt", TextBytes("one\ntwo\nthree\n"));
    std::string destination = FullPath("notes.mov");
    kvh::CallResult r = Convert(source, destination);
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(destination, r.values[1].text);
    ASSERT_TRUE(Exists("notes.mov"));
    // A duration above 0 shows that media was imported and saved, not just an empty movie.
    EXPECT_GT(DurationOf(destination), 0);
    EXPECT_EQ(0, TBQT_ImportDialogCount()) << "flags 0 never show the importer's settings dialog";
    EXPECT_EQ("MooV", Test(destination).values[1].text);
    EXPECT_EQ(0, TBComponents_LiveInstances()) << "the importer is closed";
}

TEST_F(FileCommandTest, ExistingDestinationIsReplaced) {
    std::string source = WriteBytes("notes.txt", TextBytes("only line\n"));
    // The old content is no movie, so the file can open afterwards only if the conversion replaced
    // it.
    std::string destination = WriteBytes("old.mov", TextBytes("not a movie at all"));
    EXPECT_EQ(0, Convert(source, destination).result);
    EXPECT_GT(DurationOf(destination), 0);
}

TEST_F(FileCommandTest, MovieSourceAnswersMinus2003AndCreatesNothing) {
    std::string source = WriteBytes("clip.mov", SmallMovie());
    // A movie file has no importer, as the first test shows, so the conversion has none to run.
    EXPECT_EQ(cantFindHandler, Convert(source, FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
    EXPECT_EQ(0, TBQT_LiveMovies());
}

TEST_F(FileCommandTest, SourceNoImporterTakesCreatesNothing) {
    std::string source = WriteBytes("data.xyz", TextBytes("?"));
    EXPECT_EQ(noMovieFound, Convert(source, FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
}

TEST_F(FileCommandTest, BadImporterReferenceIsRefusedAndCreatesNothing) {
    std::string source = WriteBytes("notes.txt", TextBytes("a\n"));
    // Any error will do here. The rule under test is that a reference naming no importer is
    // refused, even though the file's type would lead to a working one.
    EXPECT_NE(0, Convert(source, FullPath("out.mov"), 0, 0x1234).result);
    EXPECT_FALSE(Exists("out.mov"));
}

TEST_F(FileCommandTest, ImporterWithoutImportLeavesNoFile) {
    // The WAVE importer is found by name but carries no sound import here.
    std::string source = WriteBytes("song.wav", TextBytes("RIFF"));
    EXPECT_NE(0, Convert(source, FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
}

TEST_F(FileCommandTest, SettingsDialogShownForFlagBit0AndItsCancelLeavesNoFile) {
    std::string source = WriteBytes("notes.txt", TextBytes("a\n"));
    EXPECT_EQ(0, Convert(source, FullPath("out.mov"), 1).result);
    EXPECT_EQ(1, TBQT_ImportDialogCount());
    // Set after the first conversion, so the first dialog is confirmed and the second cancelled.
    // The count of 2 below shows that the second dialog did open.
    TBQT_ScriptImportDialogCancel(true);
    EXPECT_EQ(userCanceledErr, Convert(source, FullPath("second.mov"), 1).result);
    EXPECT_EQ(2, TBQT_ImportDialogCount());
    EXPECT_FALSE(Exists("second.mov"));
}

#if !defined(KV_TARGET_WIN) // Navigation Services and the progress window's events: the Mac build

TEST_F(FileCommandTest, EmptyPathWithTheDialogCancelledAnswersMinus128) {
    TBNav_ScriptCancel();
    kvh::CallResult r = Test("");
    EXPECT_EQ(userCanceledErr, r.result);
    EXPECT_EQ("", r.values[0].text);
    EXPECT_EQ("", r.values[1].text);
    EXPECT_EQ(0, r.values[2].longint);
}

TEST_F(FileCommandTest, EmptyDestinationAsksOnTheMainThreadAndCancelCreatesNothing) {
    std::string source = WriteBytes("notes.txt", TextBytes("a\n"));
    TBNav_ScriptCancel();
    // Drops the calls recorded so far, so the count below covers this conversion alone.
    Host().ClearCalls();
    EXPECT_EQ(userCanceledErr, Convert(source, "").result);
    EXPECT_EQ(1, Host().CountCalls(-663, true)) << "the save dialog runs on the host's main thread";
    EXPECT_EQ(0, TBQT_ImportDialogCount());
}

TEST_F(FileCommandTest, CancelInTheProgressWindowAnswersMinus128AndLeavesNoFile) {
    // The progress window's Cancel button on the 1024 x 768 screen (the window at the alert position).
    const Point inCancel = {151 + 76, 332 + 300};
    // A click needs both events in this order, queued before the conversion starts. Point is
    // vertical first: 151 + 76 = 227 down and 332 + 300 = 632 across.
    for (UInt16 what : {UInt16(mouseDown), UInt16(mouseUp)}) {
        EventRecord e{};
        e.what = what;
        e.where = inCancel;
        Host().PostEvent(e);
    }
    std::string source = WriteBytes("notes.txt", TextBytes("one\ntwo\nthree\n"));
    EXPECT_EQ(userCanceledErr, Convert(source, FullPath("out.mov")).result);
    EXPECT_FALSE(Exists("out.mov"));
    // A cancel must dispose of the movie begun for the import as well as remove the file.
    EXPECT_EQ(0, TBQT_LiveMovies());
}

#endif
