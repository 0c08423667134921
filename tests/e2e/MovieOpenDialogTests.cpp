// KV_NewMovieFromFile with an empty path: the movie open dialog, which lists what a movie importer
// opens, runs on the host's main thread from v11 on, and opens the chosen file as a path would.
#include <algorithm>
#include <string>
#include <vector>

#include "MovieTests.h"
#include "ToolboxControl.h"

#if !defined(KV_TARGET_WIN) // Navigation Services exist on the Mac build only

using kvh::Value;

namespace {

// The tests look for this number in the host's record of calls, and the older-host test looks for
// its positive form as well.
constexpr SInt32 kMainThreadSelector = -663;

// Collects the names the scripted dialog listed. They are numbered from 1, and an entry whose name
// cannot be had is skipped.
std::vector<std::string> Listed() {
    std::vector<std::string> names;
    char name[256];
    for (long i = 1; i <= TBNav_ListedCount(); ++i)
        if (TBNav_ListedName(i, name, sizeof name)) names.push_back(name);
    return names;
}

} // namespace

class MovieOpenDialogTest : public MovieTest {
protected:
    // The reference goes in as 77 and not 0, so a 0 coming back after a cancel proves that the
    // command wrote it. The empty text is what asks for the dialog.
    kvh::CallResult OpenWithDialog() {
        kvh::CallResult r = Host().Call("KV_NewMovieFromFile", {Value::Longint(77), Value::Text("")});
        EXPECT_TRUE(r.called) << r.error;
        return r;
    }
};

TEST_F(MovieOpenDialogTest, ChosenFileOpensAsAPathWouldOnTheMainThread) {
    fixtures::MovieBuilder m;
    m.TimeScale(600).Duration(600);
    m.AddVideoTrack(16, 16).Frame(0x0000FF, 600);
    std::string path = Write("chosen.mov", m);
    // Folder and answer are scripted before the call, because the dialog is shown and answered
    // inside it.
    TBNav_ScriptFolder(fFolder.c_str());
    TBNav_ScriptChoose(Posix("chosen.mov").c_str());
    // Forgets the calls made so far, so the count below covers this one command.
    Host().ClearCalls();
    kvh::CallResult r = OpenWithDialog();
    EXPECT_EQ(0, r.result);
    ASSERT_NE(0, r.values[0].longint);
    EXPECT_EQ(path, r.values[1].text) << "the chosen file's full path is written back";
    EXPECT_EQ(1, Host().CountCalls(kMainThreadSelector, true));
    EXPECT_EQ(1, TBNav_DialogCount());
    NavDialogOptions options;
    ASSERT_TRUE(TBNav_LastOptions(&options));
    // Comparing the whole value, not single bits, also catches a flag set in addition.
    EXPECT_EQ(0x43u, UInt32(options.dialogOptionFlags)) << "one file, previews, no type pop-up";
    EXPECT_EQ(0, Free(r.values[0].longint));
    EXPECT_EQ(0, TBComponents_LiveInstances()) << "the dialog's catalogue copy is gone";
}

TEST_F(MovieOpenDialogTest, CancelGivesMinus128AndNoMovie) {
    TBNav_ScriptCancel();
    kvh::CallResult r = OpenWithDialog();
    EXPECT_EQ(-128, r.result);
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ("", r.values[1].text);
    EXPECT_EQ(0, TBQT_LiveMovies());
}

// The files hold a few stub bytes or, for the movies, real content. Extensions in capitals must be
// listed too, and folders as well, while the text file and the hidden movie must be missing.
TEST_F(MovieOpenDialogTest, ListsMoviesAndWhatAnImporterOpens) {
    fixtures::MovieBuilder m;
    m.TimeScale(600).Duration(600);
    m.AddVideoTrack(16, 16).Frame(0x0000FF, 600);
    Write("a.mov", m);
    Write("b.MOV", m);
    WriteBytes("song.wav", fixtures::Bytes{'R', 'I', 'F', 'F'});
    WriteBytes("photo.JPG", fixtures::Bytes{0xFF, 0xD8});
    WriteBytes("notes.txt", fixtures::Bytes{'x'});
    WriteBytes("hidden.mov", fixtures::Bytes{'x'});
    // The Finder flags are reached through an FSSpec, so the path is converted first.
    FSSpec hidden;
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(Posix("hidden.mov").c_str(), &hidden));
    FInfo info;
    ASSERT_EQ(noErr, FSpGetFInfo(&hidden, &info));
    // The flag is added to those just read, which keeps the file's other Finder flags. It hides a
    // file whose name alone would suggest a movie.
    info.fdFlags |= 0x4000;
    ASSERT_EQ(noErr, FSpSetFInfo(&hidden, &info));
    std::filesystem::create_directory(Posix("folder"));
    TBNav_ScriptFolder(fFolder.c_str());
    // The names are gathered although nothing is chosen, so a cancel is enough to test the list.
    TBNav_ScriptCancel();
    EXPECT_EQ(-128, OpenWithDialog().result);
    std::vector<std::string> listed = Listed();
    // Sorted because the order in which the dialog lists the files is not under test.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ((std::vector<std::string>{"a.mov", "b.MOV", "folder", "photo.JPG", "song.wav"}), listed);
}

TEST_F(MovieOpenDialogTest, OlderHostsShowTheDialogDirectly) {
    // The version is changed between Deinit and Init, so that the plug-in starts anew on a host
    // that already reports it. 0x10FF is the last value below 0x1100, and so older than v11.
    Host().Deinit();
    State().version = 0x000010FF;
    Host().Init();
    fixtures::MovieBuilder m;
    m.TimeScale(600).Duration(600);
    m.AddVideoTrack(16, 16).Frame(0x0000FF, 600);
    std::string path = Write("old.mov", m);
    TBNav_ScriptChoose(Posix("old.mov").c_str());
    Host().ClearCalls();
    kvh::CallResult r = OpenWithDialog();
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(path, r.values[1].text);
    // Neither sign of the selector may appear: the sum is 0 only if both counts are.
    EXPECT_EQ(0,
              Host().CountCalls(-kMainThreadSelector, false) + Host().CountCalls(kMainThreadSelector, true));
    EXPECT_EQ(1, TBNav_DialogCount());
    EXPECT_EQ(0, Free(r.values[0].longint));
}

#endif
