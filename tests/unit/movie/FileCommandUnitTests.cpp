// The file commands the command table does not register, called directly: new, saved, flattened and
// deleted movie files, importing a file into a movie and exporting a movie through an exporter, with
// their errors; and the file commands' tables.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "AtomContainers.h"
#include "Files.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "movie/CMovieFactory.h"
#include "movie/commands/FileCommands.h"
#include "movie/commands/FileTables.h"
#include "tests/fixtures/MovieFixtures.h"
#include "tests/unit/movie/FileCommandTest.h"

namespace {

using namespace movietest;
using filecommandtest::Code;
using filecommandtest::FileCommandUnitTest;
using filecommandtest::Reference;

// Checks the file tables row by row, then drives the file commands in process against real files
// in the fixture's temporary folder. A typical test writes a source file, passes full paths in
// text blocks, checks the result code, and then looks at the disk or reopens the written movie.
// Movies are freed before their files are opened again, so the values read come from disk. Path
// blocks are emptied with SetLength(0) before a test ends. The last test replaces the shared
// progress procedure of CMovie and must put it back.
TEST(FileTables, CreatorsByTypeAndByExtensionHoldTheirRowsInOrder) {
    EXPECT_EQ(Code("MooV"), gRCreatorMap[0].fFileType);
    EXPECT_EQ(Code("TVOD"), gRCreatorMap[0].fCreator);
    EXPECT_EQ(Code("ULAW"), gRCreatorMap[8].fFileType);
    struct Case {
        const char* type;
        const char* creator;
    } cases[] = {{"PICT", "ttxt"}, {"PICS", "CPTX"}, {"TEXT", "ttxt"}, {"BMPf", "ogle"},
                 {"sfil", "movr"}, {"WAVE", "TVOD"}, {"MPG4", "TVOD"}, {"xxxx", "TVOD"}};
    // The type xxxx stands for an unlisted one: the lookup is expected to answer TVOD for it, not
    // zero or an error.
    for (const Case& c : cases)
        EXPECT_EQ(Code(c.creator), CreatorForFileType(Code(c.type))) << c.type;
    // The names must match the table's 34 rows in order. A longer list would not compile, and a
    // shorter one would leave null pointers that fail the comparison. Note that mpg stands before
    // mpeg, so the rows are not strictly alphabetical and cannot be searched as if they were.
    const char* extensions[kDCreatorMapCount] = {
        "aif", "aifc", "aiff", "au",  "avi", "bmp",  "dif",  "dv",  "flc",  "fli", "gif",  "jpeg",
        "jpg", "kar",  "mid",  "mov", "mpg", "mpeg", "pct",  "pic", "pict", "png", "pntg", "psd",
        "qcp", "qt",   "sd2",  "sgi", "tga", "tif",  "tiff", "txt", "ulw",  "wav"};
    for (int i = 0; i < kDCreatorMapCount; ++i)
        EXPECT_STREQ(extensions[i], gDCreatorMap[i].fExtension) << i;
    // The indexes below follow the extension list above: 0 is aif, 4 is avi, 13 is kar and 24 is
    // qcp. The type of avi ends in a space because Code reads exactly four characters.
    EXPECT_EQ(Code("AIFC"), gDCreatorMap[0].fFileType);
    EXPECT_EQ(Code("VfW "), gDCreatorMap[4].fFileType);
    EXPECT_EQ(Code("Midi"), gDCreatorMap[13].fFileType);
    EXPECT_EQ(Code("anon"), gDCreatorMap[13].fCreator);
    EXPECT_EQ(Code("Blad"), gDCreatorMap[24].fCreator);
}

// The loop stops one row short because the last row is the end mark, whose name "0" lacks the
// common prefix. The set's insert reports false for a code it already holds, which is how a
// duplicate row shows up.
TEST(FileTables, ActionNamesListEveryActionCodeOnceThenEnd) {
    std::set<int> codes;
    for (int i = 0; i < kActionNameCount - 1; ++i) {
        EXPECT_TRUE(codes.insert(gActionNames[i].fAction).second) << gActionNames[i].fAction;
        EXPECT_EQ(0, std::strncmp(gActionNames[i].fName, "mcAction", 8)) << gActionNames[i].fName;
    }
    // The numbers agree with codes running from 1 to 92: 92 less the 14 absent ones listed below
    // leaves 78.
    EXPECT_EQ(78u, codes.size());
    for (int missing : {7, 9, 10, 11, 13, 16, 17, 19, 20, 27, 28, 31, 87, 88})
        EXPECT_EQ(0u, codes.count(missing)) << missing;
    EXPECT_STREQ("mcActionIdle", gActionNames[0].fName);
    // Counted from the end, the last three rows are 92, 86 and the end mark. The codes therefore
    // do not ascend throughout, and a reader of the table has to scan up to the end mark.
    EXPECT_EQ(92, gActionNames[kActionNameCount - 3].fAction) << "89 to 92 stand before 86";
    EXPECT_EQ(86, gActionNames[kActionNameCount - 2].fAction);
    EXPECT_STREQ("mcActionMovieFinished", gActionNames[kActionNameCount - 2].fName);
    EXPECT_EQ(0, gActionNames[kActionNameCount - 1].fAction);
    EXPECT_STREQ("0", gActionNames[kActionNameCount - 1].fName);
}

TEST_F(FileCommandUnitTest, NewMovieFileMakesAnEmptyMovieFileAndDeleteRemovesIt) {
    CTextBlock path(FullPath("new.mov").c_str());
    EXPECT_EQ(0, KV_NewMovieFile(&path));
    // The command gets the block by address, so this checks that the path still reads the same
    // afterwards.
    EXPECT_EQ(FullPath("new.mov"), Text(path));
    ASSERT_TRUE(Exists("new.mov"));
    long movie = OpenMovie(FullPath("new.mov"));
    EXPECT_EQ(0, DurationOf(movie));
    EXPECT_EQ(0, KV_FreeMovie(&movie));
    EXPECT_EQ(0, KV_DeleteMovieFile(&path));
    EXPECT_FALSE(Exists("new.mov"));
    // The second delete finds no file and reports it, so deleting is not silently repeatable.
    EXPECT_EQ(fnfErr, KV_DeleteMovieFile(&path));
    path.SetLength(0);
    // The 9 is there to be overwritten: the 0 expected below can only come from the call, which
    // accepts null for both other arguments.
    long refResult = 9;
    EXPECT_EQ(0, KV_CreateRefMovieFile(&refResult, nullptr, nullptr));
    EXPECT_EQ(0, refResult);
}

TEST_F(FileCommandUnitTest, SaveWritesTheMovieBackIntoItsOwnFileOnly) {
    long movie = OpenMovie(WriteMovie("clip.mov"));
    ASSERT_NE(0, movie);
    EXPECT_EQ(0, KV_SetPosterTime(movie, 300));
    EXPECT_EQ(0, KV_SaveMovie(movie));
    EXPECT_EQ(invalidMovie, KV_SaveMovie(0));
    // fMovie comes from the fixture's KV_NewMovie and was never opened from a file, so there is
    // nowhere to save it.
    EXPECT_EQ(paramErr, KV_SaveMovie(fMovie)) << "a movie made in memory has no file";
    // Saving into another file writes nothing.
    CTextBlock other(FullPath("other.mov").c_str());
    // The result is 0 although nothing is written, so a caller cannot learn from the code alone
    // whether a file was saved.
    EXPECT_EQ(0, KV_SaveMovieInFile(movie, &other, 0));
    EXPECT_FALSE(Exists("other.mov"));
    // A value other than the 300 saved earlier is needed: reading back 450 proves that
    // KV_SaveMovieInFile wrote the file, and not only the KV_SaveMovie before it.
    EXPECT_EQ(0, KV_SetPosterTime(movie, 450));
    CTextBlock same(FullPath("clip.mov").c_str());
    EXPECT_EQ(0, KV_SaveMovieInFile(movie, &same, 0));
    EXPECT_EQ(0, KV_FreeMovie(&movie));
    long again = OpenMovie(FullPath("clip.mov"));
    long poster = 0;
    EXPECT_EQ(0, KV_GetPosterTime(again, &poster));
    EXPECT_EQ(450, poster);
    EXPECT_EQ(0, KV_FreeMovie(&again));
    other.SetLength(0);
    same.SetLength(0);
}

TEST_F(FileCommandUnitTest, FlattenWritesASelfContainedCopy) {
    long movie = OpenMovie(WriteMovie("clip.mov", 900));
    CTextBlock path(FullPath("flat.mov").c_str());
    // The values 0 to 3 cover each combination of the two low flag bits. The path stays the same,
    // so from the second pass on the command has to replace an existing file.
    for (long flags : {0L, 1L, 2L, 3L}) {
        EXPECT_EQ(0, KV_FlattenMovie(movie, &path, flags)) << flags;
        EXPECT_EQ(FullPath("flat.mov"), Text(path));
    }
    EXPECT_EQ(0, KV_FreeMovie(&movie));
    // The source goes away before the copy is opened, so the copy has to open without it.
    std::filesystem::remove(Posix("clip.mov"));
    long flat = OpenMovie(FullPath("flat.mov"));
    EXPECT_EQ(900, DurationOf(flat)) << "the copy holds its own samples";
    EXPECT_EQ(0, KV_FreeMovie(&flat));
    EXPECT_EQ(invalidMovie, KV_FlattenMovie(0, &path, 0));
    path.SetLength(0);
}

TEST_F(FileCommandUnitTest, ImportAddsATextFileAtTheEndAndHandsBackTimeAndSettings) {
    AddMediaTrack(VideoMediaType, 3, 200); // 600 units
    WriteText("notes.txt", "one\ntwo\n");
    CTextBlock path(FullPath("notes.txt").c_str());
    long time = -1, added = 0;
    Handle settings = nullptr;
    // The time is both input and output: -1 goes in and the insertion point comes back, here 600,
    // the end of the three samples of 200 units. The length of the inserted text comes back
    // separately in the last argument.
    EXPECT_EQ(0, KV_ImportMovieFromFile(fMovie, 0, &time, &path, 0, 0, &settings, &added));
    EXPECT_EQ(600, time) << "-1 inserts at the end of the movie";
    EXPECT_GT(added, 0);
    EXPECT_EQ(600 + added, DurationOf(fMovie));
    ASSERT_NE(nullptr, settings) << "the importer's settings come back";
    // The settings handle belongs to the caller once the command returns, so it has to be disposed
    // of here.
    DisposeHandle(settings);
    path.SetLength(0);
}

TEST_F(FileCommandUnitTest, ImportRefusesBadArguments) {
    WriteText("notes.txt", "one\n");
    WriteText("data.xyz", "?");
    CTextBlock text(FullPath("notes.txt").c_str());
    CTextBlock unknown(FullPath("data.xyz").c_str());
    CTextBlock missing(FullPath("gone.txt").c_str());
    long time = 0, added = 7;
    // Each row spoils one argument and keeps the others valid, so the expected error points at
    // that argument. The time -2 is refused because only -1 has the special meaning of the end.
    // The file data.xyz exists but is of no known kind, while gone.txt was never written.
    struct Case {
        long movie;
        long track;
        long time;
        CTextBlock* path;
        long expected;
    } cases[] = {
        {0, 0, 0, &text, invalidMovie},      {fMovie, 99, 0, &text, invalidTrack},
        {fMovie, 0, -2, &text, invalidTime}, {fMovie, 0, 0, &unknown, paramErr},
        {fMovie, 0, 0, &missing, fnfErr},
    };
    for (const Case& c : cases) {
        // Both variables are set again for each row because the command may write to them. The 7
        // shows that a refused import clears the added duration.
        time = c.time;
        added = 7;
        EXPECT_EQ(c.expected, KV_ImportMovieFromFile(c.movie, c.track, &time, c.path, 0, 0, nullptr, &added));
        EXPECT_EQ(0, added);
    }
    text.SetLength(0);
    unknown.SetLength(0);
    missing.SetLength(0);
}

TEST_F(FileCommandUnitTest, ImportSettingsDialogForFlagBit0AndItsCancel) {
    WriteText("notes.txt", "one\n");
    CTextBlock path(FullPath("notes.txt").c_str());
    long time = 0, added = 0;
    EXPECT_EQ(0, KV_ImportMovieFromFile(fMovie, 0, &time, &path, 1, 0, nullptr, &added));
    EXPECT_EQ(1, TBQT_ImportDialogCount());
    // The cancel is scripted only after the first import, so that one passes its dialog and the
    // second one meets the refusal.
    TBQT_ScriptImportDialogCancel(true);
    EXPECT_EQ(userCanceledErr, KV_ImportMovieFromFile(fMovie, 0, &time, &path, 1, 0, nullptr, &added));
    path.SetLength(0);
}

TEST_F(FileCommandUnitTest, ExportAsQuickTimeMovieWritesAMovieFileOfTheExportersType) {
    long movie = OpenMovie(WriteMovie("clip.mov", 1200));
    Component exporter = Exporter("MooV");
    ASSERT_NE(nullptr, exporter);
    CTextBlock path(FullPath("export.mov").c_str());
    Handle settings = nullptr;
    EXPECT_EQ(0, KV_ExportMovieToFile(movie, 0, &path, 0, Reference(exporter), &settings));
    EXPECT_EQ(FullPath("export.mov"), Text(path));
    ASSERT_NE(nullptr, settings);
    DisposeHandle(settings);
    // The type and creator are read from the file's Finder information and match the first row of
    // gRCreatorMap, MooV with TVOD.
    FInfo info = InfoOf("export.mov");
    EXPECT_EQ(Code("MooV"), info.fdType);
    EXPECT_EQ(Code("TVOD"), info.fdCreator);
    EXPECT_EQ(0, KV_FreeMovie(&movie));
    std::filesystem::remove(Posix("clip.mov"));
    long exported = OpenMovie(FullPath("export.mov"));
    EXPECT_EQ(1200, DurationOf(exported));
    EXPECT_EQ(0, KV_FreeMovie(&exported));
    path.SetLength(0);
}

TEST_F(FileCommandUnitTest, ExportErrorsAndTheCancelledDialogLeaveNoFile) {
    long movie = OpenMovie(WriteMovie("clip.mov"));
    CTextBlock path(FullPath("export.mov").c_str());
    EXPECT_EQ(invalidMovie, KV_ExportMovieToFile(0, 0, &path, 0, Reference(Exporter("MooV")), nullptr));
    EXPECT_EQ(paramErr, KV_ExportMovieToFile(movie, 0, &path, 0, 0, nullptr));
    // The number 0x1234 is no component. Only some error is required here, not a particular one.
    EXPECT_NE(0, KV_ExportMovieToFile(movie, 0, &path, 0, 0x1234, nullptr));
    EXPECT_EQ(trackIDNotFound,
              KV_ExportMovieToFile(movie, 77, &path, 0, Reference(Exporter("MooV")), nullptr))
        << "the Movie Toolbox's error";
    // One check covers the four refused calls above: none of them may leave even an empty file
    // behind.
    EXPECT_FALSE(Exists("export.mov"));
    EXPECT_EQ(0, KV_ExportMovieToFile(movie, 0, &path, 1, Reference(Exporter("MooV")), nullptr));
    EXPECT_EQ(1, TBQT_ExportDialogCount()) << "flags bit 0 shows the exporter's settings dialog";
    // The accepted dialog wrote the file. It is removed so that the check after the cancelled
    // export speaks for that call alone.
    std::filesystem::remove(Posix("export.mov"));
    TBQT_ScriptExportDialogCancel(true);
    EXPECT_EQ(userCanceledErr,
              KV_ExportMovieToFile(movie, 0, &path, 1, Reference(Exporter("MooV")), nullptr));
    EXPECT_FALSE(Exists("export.mov"));
    EXPECT_EQ(0, KV_FreeMovie(&movie));
    path.SetLength(0);
}

TEST_F(FileCommandUnitTest, ExportOfOneTrackKeepsOnlyThatTrack) {
    fixtures::MovieBuilder m;
    m.TimeScale(600);
    m.AddVideoTrack(16, 16).Frame(0x00FF00, 600);
    m.AddVideoTrack(8, 8).Frame(0xFF0000, 1200);
    ASSERT_TRUE(m.WriteFile(Posix("two.mov")));
    long movie = OpenMovie(FullPath("two.mov"));
    CTextBlock path(FullPath("one.mov").c_str());
    // Track 2 is the longer one. The exported movie's 1200 units tell it from the first track's
    // 600, which the track count alone could not do.
    EXPECT_EQ(0, KV_ExportMovieToFile(movie, 2, &path, 0, Reference(Exporter("MooV")), nullptr));
    EXPECT_EQ(0, KV_FreeMovie(&movie));
    long one = OpenMovie(FullPath("one.mov"));
    CMovie* object = CMovieFactory::LiveMovie(one);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(1, GetMovieTrackCount(object->fMovie));
    EXPECT_EQ(1200, DurationOf(one));
    EXPECT_EQ(0, KV_FreeMovie(&one));
    path.SetLength(0);
}

} // namespace

namespace {

// Set by the test and read by StoppingProgress at each percentage update; noErr lets the operation
// run on.
OSErr sStopWith = noErr;

// Opening and closing messages are answered with noErr, so the stop arrives in the middle of the
// work, where the Movie Toolbox takes an error result as a request to abandon it.
OSErr StoppingProgress(Movie, short message, short, Fixed, long) {
    return message == movieProgressUpdatePercent ? sStopWith : OSErr(noErr);
}

} // namespace

TEST_F(FileCommandUnitTest, AnImportStoppedInProgressReadsAsCancelled) {
    WriteText("notes.txt", "one\ntwo\n");
    CTextBlock path(FullPath("notes.txt").c_str());
    // The procedure is static and outlives the test. The loop uses only EXPECT checks, which do
    // not return early, so the line that restores it is reached even when a check fails.
    const MovieProgressUPP saved = CMovie::fProgressProc;
    CMovie::fProgressProc = StoppingProgress;
    // Two different stop codes must both reach the caller as userCanceledErr.
    for (OSErr stop : {progressProcAborted, codecAbortErr}) {
        sStopWith = stop;
        long time = 0, added = 0;
        EXPECT_EQ(userCanceledErr, KV_ImportMovieFromFile(fMovie, 0, &time, &path, 4, 0, nullptr, &added))
            << stop;
    }
    CMovie::fProgressProc = saved;
    path.SetLength(0);
}
