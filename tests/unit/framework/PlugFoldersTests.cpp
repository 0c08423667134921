// The plug-in's folders on each build: the maker folder "Vintra" in the host's preferences, the logs
// folder "KLogs" and where it is looked for, the process's temporary folder with its paths and files,
// the temporary resource file for QuickTime, and the folder that holds the plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "Files.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/utils/KFiles.h"
#include "movie/KavimoPlug.h"
#include "tests/support/Links.h"
#if defined(KV_TARGET_WIN)
#include "platform/win/WinEntry.h"
#endif

namespace {

// The path of a missing file in an existing folder answers -43 on the Mac and 0 on Windows.
#if defined(KV_TARGET_WIN)
const OSErr kMissingFilePath = noErr;
#else
const OSErr kMissingFilePath = fnfErr;
#endif

std::string NameOf(const FSSpec& spec) {
    // The name is a Pascal string: its length is in byte 0 and its characters start at byte 1,
    // with no terminator to rely on.
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// Answers false for a missing path as well as for a plain file.
bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFDIR);
}

// Gives each test its own folder tree and points the plug-in at it. The plug-in finds its folders
// through process-wide globals, so SetUp records them before changing them and TearDown puts them
// back; a test that changes another global has to restore it itself.
class PlugFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        // mkdtemp writes the final name over the X's, so the template must be a writable array and
        // not a literal.
        char folder[] = "/tmp/kv_plugfolders_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        fRoot = folder;
        // mkdir makes one level at a time, so "/Plugins" has to come before the bundle inside it.
        for (const char* f : {"/Prefs", "/Structure", "/Plugins", "/Plugins/KavimoLight.bundle", "/Chew"})
            mkdir((fRoot + f).c_str(), 0755);
        fSaved.prefs = FourD::fPrefsFolderSpec;
        fSaved.structure = FourD::fStructureFolderSpec;
        fSaved.programInfo = FourD::fProgramInfo;
        std::strcpy(fSaved.prefsPath, FourD::fPrefsFolderPath);
        std::strcpy(fSaved.structurePath, FourD::fStructureFolderPath);
        // The host gives each folder twice, as a specification and as a native path, and both must
        // name the same place.
        SetFolder(FourD::fPrefsFolderSpec, FourD::fPrefsFolderPath, "/Prefs");
        SetFolder(FourD::fStructureFolderSpec, FourD::fStructureFolderPath, "/Structure");
        // With no bits set the host is not a 4D client, so the structure folder takes part in the
        // search for the logs.
        FourD::fProgramInfo = 0;
#if defined(KV_TARGET_MAC)
        fSaved.plugin = gPluginFileSpec;
        // On the Mac the plug-in's folder is worked out from the bundle's own specification; the
        // other branch sets the folder's path directly.
        ASSERT_EQ(noErr,
                  TBFiles_PathToFSSpec((fRoot + "/Plugins/KavimoLight.bundle").c_str(), &gPluginFileSpec));
        TBFiles_SetSpecialFolder(kChewableItemsFolderType, (fRoot + "/Chew").c_str());
#else
        std::strcpy(fSaved.pluginPath, gPluginFolderPath);
        std::strcpy(gPluginFolderPath, NativeFolder("/Plugins").c_str());
#endif
    }
    void TearDown() override {
        FourD::fPrefsFolderSpec = fSaved.prefs;
        FourD::fStructureFolderSpec = fSaved.structure;
        FourD::fProgramInfo = fSaved.programInfo;
        std::strcpy(FourD::fPrefsFolderPath, fSaved.prefsPath);
        std::strcpy(FourD::fStructureFolderPath, fSaved.structurePath);
#if defined(KV_TARGET_MAC)
        gPluginFileSpec = fSaved.plugin;
#else
        std::strcpy(gPluginFolderPath, fSaved.pluginPath);
#endif
        FSSpec temp;
        // The temporary folder may lie outside the test's root, in the system's own on Windows,
        // where removing the root would not reach it. Asking with false avoids making a folder
        // only to delete it.
        if (gKavimoPlug.GetTempFolderSpec(&temp, false) == noErr) DeleteDirSpec(&temp);
        testsupport::RemoveTree(fRoot);
        TBControl_Reset();
    }
    // A folder below the test's root as the host names it: its specification and its native path.
    void SetFolder(FSSpec& spec, char* path, const char* below) {
        ASSERT_EQ(noErr, TBFiles_PathToFSSpec((fRoot + below).c_str(), &spec));
        std::strcpy(path, NativeFolder(below).c_str());
    }
    // Expected paths go through the same conversion as the plug-in's, so separators and the ending
    // of folder paths match on both platforms. It serves for files and bundles too.
    std::string NativeFolder(const char* below) {
        FSSpec spec;
        TBFiles_PathToFSSpec((fRoot + below).c_str(), &spec);
        return Native(spec);
    }
    static std::string Native(const FSSpec& spec) {
        char buffer[1100];
        long length = sizeof buffer - 1;
        // The result is ignored on purpose, since a missing item still yields its path. Only a
        // length beyond the capacity turns the answer into an empty string.
        XFileSpecToNativePath(&spec, buffer, &length);
        if (length < 0 || length > long(sizeof buffer) - 1) length = 0;
        return std::string(buffer, size_t(length));
    }
    void MakeFile(const std::string& below) {
        std::ofstream(fRoot + below) << "not a folder";
    }

    std::string fRoot;
    struct {
        FSSpec prefs, structure;
        SInt32 programInfo;
        char prefsPath[1024], structurePath[1024];
#if defined(KV_TARGET_MAC)
        FSSpec plugin;
#else
        char pluginPath[1024];
#endif
    } fSaved{};
};

// Asking with false must leave the disk alone. Once the folder is there, asking with true or false
// must lead to the same volume and parent ID.
TEST_F(PlugFoldersTest, TheMakerFolderIsMadeOnlyWhenAskedAndAnsweredFromInside) {
    FSSpec spec;
    EXPECT_EQ(fnfErr, gKavimoPlug.GetVintraFolderSpec(&spec, false));
    EXPECT_FALSE(IsDir(fRoot + "/Prefs/Vintra"));
    ASSERT_EQ(noErr, gKavimoPlug.GetVintraFolderSpec(&spec, true));
    EXPECT_TRUE(IsDir(fRoot + "/Prefs/Vintra"));
    FSSpec again;
    ASSERT_EQ(noErr, gKavimoPlug.GetVintraFolderSpec(&again, false));
    EXPECT_EQ(short(spec.vRefNum), short(again.vRefNum));
    EXPECT_EQ(long(spec.parID), long(again.parID));
    FSSpec inside;
    // "\x01x" is a Pascal string of length 1. The answer fnfErr, and not dirNFErr, shows that the
    // folder itself was found and only the item "x" is missing in it.
    ASSERT_EQ(fnfErr, MakeFSSpecInFolder(&again, reinterpret_cast<const unsigned char*>("\x01x"), &inside));
    EXPECT_EQ(NativeFolder("/Prefs/Vintra"), Native(again));
}

// The places are filled from the last in the search order to the first, so each new folder has to
// win over those already there.
TEST_F(PlugFoldersTest, TheLogsFolderIsLookedForBesideThePluginThenTheStructureThenTheMakerFolder) {
    FSSpec spec;
    EXPECT_EQ(fnfErr, gKavimoPlug.GetLogsFolderSpec(&spec)) << "no maker folder, no logs folder";
    mkdir((fRoot + "/Prefs/Vintra").c_str(), 0755);
    // The maker folder now exists but has no KLogs in it; the look-up must report that and create
    // nothing.
    EXPECT_EQ(fnfErr, gKavimoPlug.GetLogsFolderSpec(&spec)) << "the logs folder is never made";
    EXPECT_FALSE(IsDir(fRoot + "/Prefs/Vintra/KLogs"));
    mkdir((fRoot + "/Prefs/Vintra/KLogs").c_str(), 0755);
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderSpec(&spec));
    EXPECT_EQ(NativeFolder("/Prefs/Vintra/KLogs"), Native(spec));
    mkdir((fRoot + "/Structure/KLogs").c_str(), 0755);
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderSpec(&spec));
    EXPECT_EQ(NativeFolder("/Structure/KLogs"), Native(spec));
    // Bit 26 marks the client. The KLogs folder in the structure folder still exists but is
    // skipped, and the answer falls back to the maker folder.
    FourD::fProgramInfo = 1 << 26; // a 4D client has no structure folder of its own
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderSpec(&spec));
    EXPECT_EQ(NativeFolder("/Prefs/Vintra/KLogs"), Native(spec));
    FourD::fProgramInfo = 0;
    MakeFile("/Plugins/KLogs");
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderSpec(&spec)) << "a file beside the plug-in is passed over";
    EXPECT_EQ(NativeFolder("/Structure/KLogs"), Native(spec));
    // The plain file must go first, or mkdir would fail on the taken name.
    std::remove((fRoot + "/Plugins/KLogs").c_str());
    mkdir((fRoot + "/Plugins/KLogs").c_str(), 0755);
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderSpec(&spec));
    EXPECT_EQ(NativeFolder("/Plugins/KLogs"), Native(spec));
    char path[1100];
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderPath(path, sizeof path));
    EXPECT_EQ(Native(spec), path);
}

// In the earlier places a file named KLogs is passed over, but after the maker folder there is
// nowhere left to look, so here the answer is dirNFErr.
TEST_F(PlugFoldersTest, ALogsNameThatIsNoFolderInTheLastPlaceAnswersNotAFolder) {
    mkdir((fRoot + "/Prefs/Vintra").c_str(), 0755);
    MakeFile("/Prefs/Vintra/KLogs");
    FSSpec spec;
    EXPECT_EQ(dirNFErr, gKavimoPlug.GetLogsFolderSpec(&spec));
}

TEST_F(PlugFoldersTest, ThePluginsParentFolderHoldsItsBundle) {
    FSSpec spec;
    ASSERT_EQ(noErr, gKavimoPlug.GetPluginParentFolderSpec(&spec));
    FSSpec bundle;
    // The prefix \x12 is the length 18, 11 for "KavimoLight" and 7 for ".bundle". noErr means that
    // the bundle was really found in the folder.
    ASSERT_EQ(noErr, MakeFSSpecInFolder(
                         &spec, reinterpret_cast<const unsigned char*>("\x12KavimoLight.bundle"), &bundle));
    EXPECT_EQ(NativeFolder("/Plugins/KavimoLight.bundle"), Native(bundle));
}

TEST_F(PlugFoldersTest, TemporaryPathsAreCutToTheBufferAndTheFolderIsMadeForAFile) {
    FSSpec folder;
    EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFolderSpec(&folder, false));
    char whole[1100];
    EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFolderPath(whole, sizeof whole, false))
        << "the would-be folder's path comes with -43";
    EXPECT_NE(std::string::npos, std::string(whole).find("KavimoLight_"));
    char shortPath[10];
    // The filler leaves no zero in the buffer, so the string can end after 9 characters only if
    // the call wrote the terminator.
    std::memset(shortPath, 'z', sizeof shortPath);
    EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFolderPath(shortPath, sizeof shortPath, false));
    EXPECT_EQ(std::string(whole, 9), std::string(shortPath)) << "the first 9 characters and a terminator";

    FSSpec file;
    // Only the folder is created at this point. The file is not, which is why the name "clip.mov"
    // is still free when its path is asked for below.
    EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFileSpec(&file, "clip", "mov")) << "a free name";
    EXPECT_EQ("clip.mov", NameOf(file));
    ASSERT_EQ(noErr, gKavimoPlug.GetTempFolderSpec(&folder, false)) << "made for the file";
    char filePath[1100];
    EXPECT_EQ(kMissingFilePath, gKavimoPlug.GetTempFilePath(filePath, sizeof filePath, "clip", "mov"));
    EXPECT_EQ(Native(file), filePath);
    ASSERT_EQ(noErr, gKavimoPlug.GetTempFolderPath(whole, sizeof whole, false));
    EXPECT_EQ(0u, std::string(filePath).find(whole)) << "the file's path starts with its folder's";
}

TEST_F(PlugFoldersTest, ATemporaryResourceFileForQuickTimeIsNewAndEmptyAtAFreeName) {
    FSSpec spec;
    ASSERT_EQ(noErr, gKavimoPlug.CreateTempQTMLResFile(&spec, "res", "rsrc"));
    // (The file layer keeps no Finder type or creator of its own: they follow the name's extension.)
    short file = FSpOpenResFile(&spec, fsRdPerm);
    // FSpOpenResFile answers -1 on failure. On success the opened file becomes the current one,
    // the one in which Count1Types counts.
    ASSERT_GT(file, 0);
    EXPECT_EQ(0, Count1Types());
    CloseResFile(file);
    FSSpec second;
    ASSERT_EQ(noErr, gKavimoPlug.CreateTempQTMLResFile(&second, "res", "rsrc"));
    // The first file stays on disk, so the same base name and extension must lead to another name.
    EXPECT_NE(NameOf(spec), NameOf(second)) << "the first one's name is taken";
}

#if defined(KV_TARGET_MAC)
// The folder is named after the host's process serial number, its high half only when it is not 0.
TEST_F(PlugFoldersTest, TheTemporaryFolderIsNamedAfterTheHostProcess) {
    struct Case {
        UInt32 high, low;
        const char* name;
    } cases[] = {{0, 0x1A00F, "KavimoLight_0001A00F"}, {1, 0xA00F, "KavimoLight_000000010000A00F"}};
    for (const Case& c : cases) {
        TBProcess_SetCurrent(c.high, c.low);
        FSSpec spec;
        EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFolderSpec(&spec, false));
        // The name is filled in although the folder does not exist yet and the answer is fnfErr.
        EXPECT_EQ(c.name, NameOf(spec));
        EXPECT_EQ(noErr, gKavimoPlug.GetTempFolderSpec(&spec, true));
        EXPECT_TRUE(IsDir(fRoot + "/Chew/" + c.name));
        EXPECT_EQ(noErr, DeleteDirSpec(&spec));
    }
}
#else
// The folder is named after the host's main window, in the system's temporary folder.
TEST_F(PlugFoldersTest, TheTemporaryFolderIsNamedAfterTheHostsWindow) {
    void* saved = FourD::fProcessWindow;
    // The window's value becomes 8 hexadecimal digits, leading zeros included: 000A01F2.
    FourD::fProcessWindow = reinterpret_cast<void*>(uintptr_t(0x000A01F2));
    FSSpec spec;
    EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFolderSpec(&spec, false));
    char path[1100];
    EXPECT_EQ(fnfErr, gKavimoPlug.GetTempFolderPath(path, sizeof path, false));
    const std::string name = "\\KavimoLight_000A01F2";
    std::string found = path;
    // Stops the test when the path is too short, as the unsigned subtraction below would otherwise
    // wrap round.
    ASSERT_GT(found.size(), name.size());
    EXPECT_EQ(name, found.substr(found.size() - name.size())) << "in the system's temporary folder";
    EXPECT_EQ(noErr, gKavimoPlug.GetTempFolderSpec(&spec, true));
    // The folder has to be deleted while the made-up window is still set. TearDown works out the
    // name from the restored window and would not find this one.
    EXPECT_EQ(noErr, DeleteDirSpec(&spec));
    FourD::fProcessWindow = saved;
}

// The Windows-only path forms: the maker folder without a trailing backslash, the logs folder with one.
TEST_F(PlugFoldersTest, TheMakerAndLogsFolderPathsOfWindows) {
    char path[1100] = "untouched";
    // This call clears the caller's buffer even when it fails, unlike GetLogsFolderPathWin, which
    // leaves it alone on fnfErr further down.
    EXPECT_EQ(fnfErr, gKavimoPlug.GetVintraFolderPathWin(path));
    EXPECT_STREQ("", path) << "emptied first";
    EXPECT_EQ(fnfErr, gKavimoPlug.GetLogsFolderPathWin(path)) << "no maker folder";
    MakeFile("/Prefs/Vintra");
    EXPECT_EQ(dirNFErr, gKavimoPlug.GetVintraFolderPathWin(path));
    std::remove((fRoot + "/Prefs/Vintra").c_str());
    mkdir((fRoot + "/Prefs/Vintra").c_str(), 0755);
    ASSERT_EQ(noErr, gKavimoPlug.GetVintraFolderPathWin(path));
    std::string maker = NativeFolder("/Prefs/Vintra");
    // The native path of a folder ends with a backslash, so the expected text is that path less
    // its last character.
    EXPECT_EQ(maker.substr(0, maker.size() - 1), path) << "no trailing backslash";

    std::strcpy(path, "untouched");
    EXPECT_EQ(fnfErr, gKavimoPlug.GetLogsFolderPathWin(path));
    EXPECT_STREQ("untouched", path) << "left as it was";
    MakeFile("/Prefs/Vintra/KLogs");
    EXPECT_EQ(dirNFErr, gKavimoPlug.GetLogsFolderPathWin(path));
    std::remove((fRoot + "/Prefs/Vintra/KLogs").c_str());
    mkdir((fRoot + "/Prefs/Vintra/KLogs").c_str(), 0755);
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderPathWin(path));
    EXPECT_EQ(NativeFolder("/Prefs/Vintra/KLogs"), path);
    mkdir((fRoot + "/Structure/KLogs").c_str(), 0755);
    ASSERT_EQ(noErr, gKavimoPlug.GetLogsFolderPathWin(path));
    EXPECT_EQ(NativeFolder("/Structure/KLogs"), path) << "the structure's comes first";
    FourD::fProgramInfo = 1 << 26;
    std::strcpy(path, "untouched");
    // noErr does not promise a path here: for a client nothing is written, although the maker
    // folder has a KLogs. GetLogsFolderSpec, in contrast, answers with that folder in the same
    // situation.
    EXPECT_EQ(noErr, gKavimoPlug.GetLogsFolderPathWin(path)) << "a client answers at once";
    EXPECT_STREQ("untouched", path);
}
#endif

} // namespace
