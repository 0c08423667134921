// The movie open dialog commands (importer kinds, one or several files, cancel, wrong arrays) and the
// settings commands that pass settings through a component.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AtomContainers.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "imaging/AtomPaths.h"
#include "imaging/QTCatalogues.h"
#include "movie/commands/DialogCommands.h"

#if !defined(KV_TARGET_WIN) // Navigation Services and the settings calls: the Mac build

namespace {

// The buffer has one char more than the text and starts zero-filled, which leaves room for the
// terminator that the conversion to std::string relies on.
std::string Text(const CTextBlock& t) {
    std::vector<char> c(size_t(t.GetLength()) + 1);
    t.CopyTo(c.data());
    return c.data();
}

// The length is compared first, because s.size() - end.size() is unsigned and would wrap round for
// a shorter s.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// Gives each test its own temporary folder with two small files, and the shared component
// catalogues between QTUtils_Init and QTUtils_Deinit. The instance check comes after the deinit
// and before the reset, so it sees any component that a command left open.
class DialogCommands : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        QTUtils_Init();
        std::string made = (std::filesystem::temp_directory_path() / "kv-dlg-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
        // buffer and not the string's own constant data.
        std::vector<char> pattern(made.begin(), made.end());
        pattern.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        // Resolves symbolic links in the temporary path, so that fFolder names the real folder.
        fFolder = std::filesystem::canonical(pattern.data()).string();
        std::ofstream(Posix("one.mov")) << "x";
        std::ofstream(Posix("two.mov")) << "x";
    }
    void TearDown() override {
        QTUtils_Deinit();
        EXPECT_EQ(0, TBComponents_LiveInstances());
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    std::string Posix(const std::string& name) const { return fFolder + "/" + name; }
    std::string fFolder;
};

TEST_F(DialogCommands, OpenMovieDialogHandsBackThePathOfTheChosenFile) {
    TBNav_ScriptChoose(Posix("one.mov").c_str());
    CTextBlock path, location;
    EXPECT_EQ(0,
              KV_DoOpenMovieDialog(&path, reinterpret_cast<const unsigned char*>("\x04Pick"), &location, 0));
    // Only the end is compared, which keeps the test independent of how the command writes the
    // folder part.
    EXPECT_TRUE(EndsWith(Text(path), "one.mov")) << Text(path);
    NavDialogOptions options;
    ASSERT_TRUE(TBNav_LastOptions(&options));
    EXPECT_EQ("Pick", std::string(reinterpret_cast<const char*>(options.message + 1), options.message[0]));
    path.SetLength(0);
}

TEST_F(DialogCommands, CancelledOpenDialogEmptiesThePath) {
    CTextBlock path, location;
    // Old text makes the clearing visible: a cancel must empty the path, not just leave it alone.
    path.SetTo("old");
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, KV_DoOpenMovieDialog(&path, nullptr, &location, 0));
    EXPECT_EQ("", Text(path));
}

TEST_F(DialogCommands, ImporterKindsStillShowTheDialogAndItsCancelComesBack) {
    CTextBlock path, location;
    const long kinds[] = {kImporterKindSound, kImporterKindSound | kImporterKindKeepAll, kImporterKindAll};
    for (long flags : kinds) {
        // Each dialog gets its own scripted cancel, so the three flag values must add up to three
        // dialogs.
        TBNav_ScriptCancel();
        EXPECT_EQ(userCanceledErr, KV_DoOpenMovieDialog(&path, nullptr, &location, flags)) << flags;
    }
    EXPECT_EQ(3, TBNav_DialogCount());
}

TEST_F(DialogCommands, ImporterTypesFollowTheFlags) {
    Handle types = nullptr;
    ASSERT_EQ(noErr, BuildImporterTypesArrayForFlags(kImporterKindAll, &types));
    ImporterInfoHandle catalogue = QTUtils_GetSharedSortedMovieImporterInfoHandle();
    ASSERT_NE(nullptr, types);
    // Dividing each handle's size by its element size gives the counts: the list for all kinds
    // must hold one type per catalogue entry.
    EXPECT_EQ(QTMLGetHandleSize(reinterpret_cast<Handle>(catalogue)) / Size(sizeof(ImporterInfo)),
              QTMLGetHandleSize(types) / Size(sizeof(OSType)));
    QTMLDisposeHandle(types);
    ASSERT_EQ(noErr, BuildImporterTypesArrayForFlags(kImporterKindGrip, &types));
    ASSERT_NE(nullptr, types);
    ASSERT_EQ(Size(sizeof(OSType)), QTMLGetHandleSize(types));
    OSType grip;
    // Copied out bytewise, so the handle's data needs neither a cast nor a particular alignment.
    std::memcpy(&grip, *types, sizeof grip);
    EXPECT_EQ(FOUR_CHAR_CODE("grip"), grip);
    QTMLDisposeHandle(types);
    // Success does not promise a list: here the result is noErr with a null handle, so a caller
    // must test the handle before using it.
    EXPECT_EQ(noErr, BuildImporterTypesArrayForFlags(kImporterKindMPEG, &types));
    EXPECT_EQ(nullptr, types);
}

TEST_F(DialogCommands, MultipleMoviesFillATextArray) {
    // Both choices are scripted before the single call; the dialog count of 1 at the end shows
    // that one dialog returned the two files.
    TBNav_ScriptChoose(Posix("one.mov").c_str());
    TBNav_ScriptChoose(Posix("two.mov").c_str());
    CArray paths(kKindTextArray);
    CTextBlock location;
    ASSERT_EQ(0, KV_DoOpenMultipleMoviesDialog(&paths, nullptr, &location, 0));
    ASSERT_EQ(2, paths.GetArraySize());
    CTextBlock* second = nullptr;
    paths.At(2, &second);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(EndsWith(Text(*second), "two.mov"));
    paths.SetArraySize(0);
    CArray strings(kKindStringArray);
    // The array kind is checked before anything is shown, so the count stays at the one dialog
    // from the call above.
    EXPECT_EQ(paramErr, KV_DoOpenMultipleMoviesDialog(&strings, nullptr, &location, 0));
    EXPECT_EQ(1, TBNav_DialogCount()) << "no dialog for a string array";
}

TEST_F(DialogCommands, SaveAndExportMovieDialogsDoNothing) {
    EXPECT_EQ(0, KV_DoSaveMovieDialog());
    EXPECT_EQ(0, KV_DoExportMovieDialog());
    EXPECT_EQ(0, TBNav_DialogCount());
}

TEST_F(DialogCommands, ImportSettingsWithAnEmptyHandleGiveTheComponentsDefaults) {
    // An existing handle of size 0 stands for no settings yet. Its address is passed, and the
    // checks below read whatever handle the variable holds after the call.
    Handle settings = NewHandle(0);
    Component importer = QTUtils_GetComponent(MovieImportType, FOUR_CHAR_CODE("WAVE"));
    ASSERT_NE(nullptr, importer);
    ASSERT_EQ(0, KV_DoImportSettingsDialog(nullptr, importer, &settings));
    // An ASSERT, since the header check that follows reads the handle's contents.
    ASSERT_GT(GetHandleSize(settings), Size(0));
    EXPECT_TRUE(QTAtomUtils_IsValidContainerHeader(*settings));
    EXPECT_TRUE(QTAtomUtils::TestPath(settings, "/mdia:1"));
    DisposeHandle(settings);
}

TEST_F(DialogCommands, ExportSettingsPassThroughTheComponent) {
    QTAtomContainer given = nullptr;
    ASSERT_EQ(noErr, QTNewAtomContainer(&given));
    // A marker atom with the value 77; finding it again under /abcd:1 shows that the given
    // settings went through the component and were not replaced by its defaults.
    ASSERT_EQ(noErr, QTAtomUtils::InsertLong(given, "", FOUR_CHAR_CODE("abcd"), 1, 1, 77));
    Component exporter = QTUtils_GetComponent(MovieExportType, FOUR_CHAR_CODE("MooV"));
    ASSERT_NE(nullptr, exporter);
    // From here on only settings is used and disposed, because the command receives its address
    // and may put another handle there; given could then be stale.
    Handle settings = given;
    ASSERT_EQ(0, KV_DoExportSettingsDialog(0, exporter, &settings));
    long value = 0;
    EXPECT_EQ(noErr, QTAtomUtils::GetLong(settings, "/abcd:1", &value));
    EXPECT_EQ(77, value);
    DisposeHandle(settings);
    // too small to be settings: the component's own come back
    settings = NewHandle(8);
    // NewHandle does not clear its memory, so the 8 bytes are zeroed to give the command the same
    // input on every run.
    std::memset(*settings, 0, 8);
    ASSERT_EQ(0, KV_DoExportSettingsDialog(0, exporter, &settings));
    // The atom under vide can only come from the component, as the handle passed in held nothing
    // but zeros.
    EXPECT_TRUE(QTAtomUtils::TestPath(settings, "/vide:1/sptl:1"));
    DisposeHandle(settings);
}

#endif
