// The 32-bit build's movie file dialogs end to end: an empty path shows QuickTime for Windows' open
// dialog for movie files, or its centred save dialog for a conversion's destination, and the chosen
// file is what the command works on; cancelling answers -128 and makes nothing.
#if defined(KV_TARGET_WIN32)
#include <filesystem>
#include <string>

#include "MovieTests.h"
#include "ToolboxControl.h"

using kvh::Value;

namespace {

// The tests script the dialog's answer first, then call a command with an empty path and look at
// three things: the result code, what the simulated dialog was asked for, and the files or movie
// that came of it. Opening reads a small movie written beforehand; converting starts from a text
// file and names a destination that does not exist yet. A movie that was made is freed again
// before its test ends.
fixtures::Bytes SmallMovie() {
    fixtures::MovieBuilder m;
    // At 600 units a second, 1200 units are two seconds, and the single frame below fills them
    // all.
    m.TimeScale(600).Duration(1200);
    m.AddVideoTrack(16, 16).Frame(0x0000FF, 1200);
    return m.Build();
}

} // namespace

class Win32MovieDialogTest : public MovieTest {
protected:
    // The FSSpec of a file of the folder, which need not exist yet.
    FSSpec SpecOf(const std::string& name) {
        FSSpec spec{};
        OSErr error = TBFiles_PathToFSSpec(FullPath(name).c_str(), &spec);
        // A missing file still counts as success, since the save dialog's destination is created
        // only by the conversion.
        EXPECT_TRUE(error == noErr || error == fnfErr) << name << ": " << error;
        return spec;
    }
    // Reads back the first file type the last dialog was given. It stays 0 when no type was
    // recorded, so a dialog without a filter fails the comparison.
    static OSType FirstType() {
        OSType types[4] = {0, 0, 0, 0};
        TBQTML_LastFileDialog(types, 4, nullptr, nullptr, 0, nullptr, nullptr);
        return types[0];
    }
};

TEST_F(Win32MovieDialogTest, AnEmptyPathOpensTheMovieFileTheOpenDialogChose) {
    std::string path = WriteBytes("chosen.mov", SmallMovie());
    FSSpec chosen = SpecOf("chosen.mov");
    // The answer must be in place before the call, which shows the dialog and returns in one go.
    TBQTML_SetFileDialogAnswer(true, &chosen);
    kvh::CallResult r = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text("")});
    ASSERT_EQ(0, r.result);
    EXPECT_EQ(1, TBQTML_FileDialogCount());
    EXPECT_EQ(FOUR_CHAR_CODE("MooV"), FirstType()) << "the dialog offers movie files";
    // The path parameter went in empty, so the text here was filled in by the command.
    EXPECT_EQ(path, r.values[1].text) << "the path of the chosen file comes back";
    kvh::CallResult duration = On("KV_GetDuration", r.values[0].longint, {Value::Longint(0)});
    // The movie is parameter 0, so the duration comes back in parameter 1.
    EXPECT_EQ(1200, duration.values[1].longint);
    EXPECT_EQ(0, Free(r.values[0].longint));
}

TEST_F(Win32MovieDialogTest, CancellingTheOpenDialogAnswersUserCanceledAndMakesNoMovie) {
    TBQTML_SetFileDialogAnswer(false, nullptr);
    // The movie parameter starts at 5, so the 0 expected below proves that the command cleared it.
    kvh::CallResult r = Host().Call("KV_NewMovieFromFile", {Value::Longint(5), Value::Text("")});
    EXPECT_EQ(userCanceledErr, r.result);
    EXPECT_EQ(0, r.values[0].longint);
    EXPECT_EQ("", r.values[1].text);
}

TEST_F(Win32MovieDialogTest, AConversionWithoutADestinationWritesWhereTheSaveDialogChose) {
    std::string source = WriteBytes("notes.txt", fixtures::Bytes{'o', 'n', 'e', '\n', 't', 'w', 'o', '\n'});
    FSSpec destination = SpecOf("saved.mov");
    TBQTML_SetFileDialogAnswer(true, &destination);
    kvh::CallResult r = Host().Call("KV_ConvertFileToMovieFile", {Value::Text(source), Value::Text(""),
                                                                  Value::Longint(0), Value::Longint(0)});
    ASSERT_EQ(0, r.result);
    // Starts at 0, 0, so that -1 in both fields can only come from the recorded dialog.
    Point where{0, 0};
    TBQTML_LastFileDialog(nullptr, 0, nullptr, nullptr, 0, &where, nullptr);
    EXPECT_EQ(-1, where.h) << "centred";
    EXPECT_EQ(-1, where.v);
    EXPECT_TRUE(std::filesystem::exists(Posix("saved.mov")));
    // Opening the file again shows that it holds a usable movie and not just a name on disk; the
    // movie is then freed.
    EXPECT_EQ(0, Free(OpenOrFail(FullPath("saved.mov"))));
}

TEST_F(Win32MovieDialogTest, CancellingTheSaveDialogAnswersUserCanceledAndWritesNothing) {
    std::string source = WriteBytes("notes.txt", fixtures::Bytes{'o', 'n', 'e', '\n'});
    TBQTML_SetFileDialogAnswer(false, nullptr);
    kvh::CallResult r = Host().Call("KV_ConvertFileToMovieFile", {Value::Text(source), Value::Text(""),
                                                                  Value::Longint(0), Value::Longint(0)});
    EXPECT_EQ(userCanceledErr, r.result);
    // Counts the folder's entries: notes.txt alone gives 1, and a partly written destination would
    // make it 2.
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(fFolder), {})) << "only the source";
}
#endif
