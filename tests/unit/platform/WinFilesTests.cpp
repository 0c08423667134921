// The Windows file layer of the plug-in: the Windows error map, specifications from Windows paths and
// back, the long form of paths, the temporary folder of the host, and the search for the host's window.
#if defined(KV_TARGET_WIN)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ToolboxControl.h"
#include "MacMemory.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/KFiles.h"
#include "movie/KavimoPlug.h"
#include "platform/win/WinEntry.h"
#include "platform/win/WinFiles.h"
#include "tests/support/Links.h"

namespace fs = std::filesystem;

namespace {

// Turns Windows paths into file specifications and back on real files, and compares the text that
// returns with the text that went in. The fixture makes a fresh folder for each of its tests; its
// Spec helper goes from path to specification and NativePath goes back, each checking the expected
// error on the way. Around these round trips stand tests of the error map, the emptying of
// folders, the host's temporary folder, the window search and the full-path calls, whose limit is
// 255 bytes.
std::string NativePath(const FSSpec& spec, OSErr expected) {
    char buffer[600];
    // Goes in as the buffer's size and comes out as the length of the whole path, even when less
    // was copied.
    long length = sizeof buffer;
    EXPECT_EQ(expected, FileSpecToNativePath(&spec, buffer, &length));
    // A length outside the buffer gives an empty string, so the comparison fails instead of
    // reading past the end.
    return std::string(buffer, size_t(length > 0 && length < long(sizeof buffer) ? length : 0));
}

// Each test works in its own folder, which starts with Folder\file.txt in it.
class WinFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        char longTemp[MAX_PATH];
        // The temporary path may come in its short 8.3 form, while the tests compare with long
        // paths, so the root is put in long form first.
        GetLongPathNameCompat(temp, longTemp, sizeof longTemp);
        // The process id keeps parallel runs apart and the counter keeps the tests of one run
        // apart.
        static int counter = 0;
        fRoot = std::string(longTemp) + "kv-winfiles-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        fs::create_directories(fRoot + "\\Folder");
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the test opens it.
        std::ofstream(fRoot + "\\Folder\\file.txt") << "x";
    }
    void TearDown() override {
        testsupport::RemoveTree(fRoot);
        TBControl_Reset();
    }
    // Returns the specification even when an error is expected, because with fnfErr it is still
    // filled in and usable.
    FSSpec Spec(const std::string& path, OSErr expected) {
        FSSpec spec{};
        EXPECT_EQ(expected, NativePathToFileSpec(path.c_str(), long(path.size()), &spec)) << path;
        return spec;
    }
    std::string fRoot;
};

} // namespace

TEST(WinErrors, WindowsErrorsBecomeMacOSCodes) {
    struct Case {
        DWORD windows;
        OSErr mac;
    };
    // Several Windows codes share one Mac code: 2 and 3, a missing file and a missing path, both
    // give -43, and 5 and 32, access denied and a sharing violation, both give -54. 12345 stands
    // for codes without an entry of their own, which fall back to the general -36.
    const Case cases[] = {{0, 0},    {1, -36},  {4, -36},  {2, -43},  {3, -43},  {5, -54},
                          {32, -54}, {15, -35}, {16, -36}, {39, -34}, {80, -48}, {12345, -36}};
    for (const Case& c : cases) {
        SetLastError(c.windows);
        EXPECT_EQ(c.mac, GetLastOSErr()) << c.windows;
    }
}

TEST_F(WinFilesTest, AFolderIsMadeFromItsPathAndGivesItBackWithABackslash) {
    FSSpec folder = Spec(fRoot + "\\Folder", noErr);
    EXPECT_TRUE(IsFolderSpec(&folder));
    // The path went in without a final backslash and comes back with one, so a name can be
    // appended to it directly.
    EXPECT_EQ(fRoot + "\\Folder\\", NativePath(folder, noErr));
    FSSpec file = Spec(fRoot + "\\Folder\\file.txt", noErr);
    EXPECT_FALSE(IsFolderSpec(&file));
    EXPECT_EQ(fRoot + "\\Folder\\file.txt", NativePath(file, noErr));
}

TEST_F(WinFilesTest, AMissingFileInAnExistingFolderGivesTheFolderPathAndItsNameAndNoError) {
    FSSpec missing = Spec(fRoot + "\\Folder\\new.mov", fnfErr);
    EXPECT_EQ(fRoot + "\\Folder\\new.mov", NativePath(missing, noErr));
    // Only the last part of a path may be missing; a missing folder before it gives dirNFErr, not
    // fnfErr.
    Spec(fRoot + "\\NoFolder\\new.mov", dirNFErr);
}

TEST_F(WinFilesTest, ABareDriveNamesItsRoot) {
    // The first two characters are the drive letter and colon, such as "C:", so the temporary
    // folder has to be on a lettered drive.
    std::string drive = fRoot.substr(0, 2);
    FSSpec root = Spec(drive, noErr);
    EXPECT_EQ(drive + "\\", NativePath(root, noErr));
}

TEST_F(WinFilesTest, ParentsAndItemsInFolders) {
    FSSpec file = Spec(fRoot + "\\Folder\\file.txt", noErr);
    FSSpec parent;
    ASSERT_EQ(noErr, GetParentFolderSpec(&file, &parent));
    EXPECT_EQ(fRoot + "\\Folder\\", NativePath(parent, noErr));
    FSSpec inside;
    // The name is a Pascal string, 5 and then "b.mov". The literal is split because "\x05b" would
    // be read as the single byte 0x5B. The file does not exist, yet the specification is made, as
    // the next check shows.
    EXPECT_EQ(fnfErr, MakeFSSpecInFolder(&parent,
                                         reinterpret_cast<const unsigned char*>("\x05"
                                                                                "b.mov"),
                                         &inside));
    EXPECT_EQ(fRoot + "\\Folder\\b.mov", NativePath(inside, noErr));
    // A length byte of 0 means an empty name, which is refused as a bad parameter.
    EXPECT_EQ(paramErr, MakeFSSpecInFolder(&parent, reinterpret_cast<const unsigned char*>("\x00"), &inside));
    // A file given in place of the folder is reported as a missing folder.
    EXPECT_EQ(dirNFErr, MakeFSSpecInFolder(&file,
                                           reinterpret_cast<const unsigned char*>("\x01"
                                                                                  "x"),
                                           &inside));
}

TEST_F(WinFilesTest, TheLengthProtocolAnswersTheFullLengthAndCopiesWhatFits) {
    FSSpec file = Spec(fRoot + "\\Folder\\file.txt", noErr);
    std::string full = fRoot + "\\Folder\\file.txt";
    long length = 0;
    // No buffer and a length of 0 is the way to ask for the size, and it counts as success.
    EXPECT_EQ(noErr, FileSpecToNativePath(&file, nullptr, &length));
    EXPECT_EQ(long(full.size()), length);
    char small[8];
    std::memset(small, '#', sizeof small);
    // Claims 5 of the 8 bytes, so the '#' in small[5] must survive: the call writes neither a
    // sixth character nor a terminator.
    length = 5;
    EXPECT_EQ(noErr, FileSpecToNativePath(&file, small, &length));
    EXPECT_EQ(long(full.size()), length);
    EXPECT_EQ(full.substr(0, 5), std::string(small, 5));
    EXPECT_EQ('#', small[5]);
}

TEST_F(WinFilesTest, LongFormsOfPaths) {
    char out[MAX_PATH];
    EXPECT_EQ(0u, ShortToLongPathName((fRoot + "\\missing").c_str(), out, sizeof out));
    std::string folder = fRoot + "\\Folder";
    unsigned long n = ShortToLongPathName(folder.c_str(), out, sizeof out);
    // On success the result leaves out the terminator; when the room is too small, as with 4
    // below, it is the size needed with the terminator, one more.
    EXPECT_EQ(folder.size(), n);
    EXPECT_STREQ(folder.c_str(), out);
    EXPECT_EQ(folder.size() + 1, ShortToLongPathName(folder.c_str(), out, 4)) << "the size needed";
    // An array and not a pointer to a literal, since strrep changes the text in place.
    char text[] = "a/b/c";
    strrep(text, '/', '\\');
    EXPECT_STREQ("a\\b\\c", text);
}

TEST_F(WinFilesTest, EmptyingAFolderRemovesWhatIsInsideAndNeverFollowsALink) {
    std::string outside = fRoot + "\\Outside";
    fs::create_directories(outside);
    std::ofstream(outside + "\\keep.txt") << "precious";
    std::string tree = fRoot + "\\Tree";
    fs::create_directories(tree + "\\a\\b");
    std::ofstream(tree + "\\a\\b\\deep.txt") << "x";
    // The link sits one level down, in Tree\a, so the emptying meets it while descending.
    // Following it would delete keep.txt.
    ASSERT_TRUE(testsupport::MakeLink(outside, tree + "\\a\\to-outside", true));
    EXPECT_TRUE(EmptyDirectory(tree.c_str()));
    EXPECT_FALSE(fs::exists(tree + "\\a\\b"));
    EXPECT_TRUE(fs::exists(outside + "\\keep.txt"));
    EXPECT_FALSE(EmptyDirectory((fRoot + "\\missing").c_str()));
}

// The temporary folder of the host: made on request, found again, and missing before.
TEST_F(WinFilesTest, TheHostsTemporaryFolderIsMadeOnRequest) {
    FSSpec spec;
    FSSpec made;
    std::string expected = std::string("KavimoLight_P");
    char pid[16];
    // Eight upper-case hexadecimal digits with leading zeros: process 4660 gives
    // "KavimoLight_P00001234".
    std::snprintf(pid, sizeof pid, "%08lX", GetCurrentProcessId());
    expected += pid;
    char temp[MAX_PATH], longTemp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    GetLongPathNameCompat(temp, longTemp, sizeof longTemp);
    std::string path = std::string(longTemp) + expected;
    // Another test, or an earlier process with the same id, may have left the folder, and then the
    // first lookup would find it instead of answering fnfErr.
    testsupport::RemoveTree(path);
    ASSERT_EQ(fnfErr, gKavimoPlug.GetTempFolderSpec(&spec, false));
    ASSERT_EQ(noErr, gKavimoPlug.GetTempFolderSpec(&made, true));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(noErr, gKavimoPlug.GetTempFolderSpec(&spec, false));
    EXPECT_EQ(path + "\\", NativePath(spec, noErr));
    // This folder lies outside fRoot, so TearDown would not remove it.
    EXPECT_EQ(noErr, DeleteDirSpec(&spec));
    EXPECT_FALSE(fs::exists(path));
}

// The host's window: a window of this process whose class is the host's path or a prefix of it.
TEST(WinEntry, TheHostWindowIsAWindowOfThisProcessNamedByAPrefixOfTheHostPath) {
    std::string host = "Z:\\kv-host-window-test-" + std::to_string(GetCurrentProcessId()) + "\\4D.exe";
    // Cuts the 7 characters of "\4D.exe", which leaves the program's folder without a final
    // backslash as the class name.
    std::string prefix = host.substr(0, host.size() - 7);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = prefix.c_str();
    ASSERT_NE(0, RegisterClassA(&wc));
    HWND window = CreateWindowA(prefix.c_str(), "4D", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window) << "windows need wine's null display driver";
    EXPECT_EQ(window, FindHostWindow(host.c_str()));
    std::string longHost = host + std::string(300, 'x'); // searched with its first 255 characters and less
    EXPECT_EQ(window, FindHostWindow(longHost.c_str()));
    // The window goes first, because Windows refuses to unregister a class that still has a
    // window.
    DestroyWindow(window);
    UnregisterClassA(prefix.c_str(), wc.hInstance);
    EXPECT_EQ(nullptr, FindHostWindow("\x01\x02\x03 no such class"));
}
// Full paths: a Windows path of more than 255 bytes names nothing and never reaches the library; a
// specification's full path is its native path, folders ending with '\'.
TEST_F(WinFilesTest, FullPathsOfMoreThan255BytesAnswerNoSuchVolumeUntouched) {
    FSSpec spec;
    // A fill pattern, so that the comparison below notices a write to any byte, even a write of
    // zeros.
    std::memset(&spec, 0xAB, sizeof spec);
    const FSSpec before = spec;
    // Pads the path to exactly 256 bytes: with a root of 60 characters, 60 + 1 + 195. The next
    // check guards this sum.
    std::string tooLong = fRoot + "\\" + std::string(256 - fRoot.size() - 1, 'x');
    ASSERT_EQ(256u, tooLong.size());
    EXPECT_EQ(nsvErr, P_FSpLocationFromFullPath(short(tooLong.size()), tooLong.data(), &spec));
    EXPECT_EQ(0, std::memcmp(&before, &spec, sizeof spec)) << "no specification was made";
    std::string longest = tooLong.substr(0, 255);
    // A path of 255 bytes gets past the length check. Its long name may still fail for another
    // reason, so only nsvErr is ruled out.
    EXPECT_NE(nsvErr, P_FSpLocationFromFullPath(short(longest.size()), longest.data(), &spec));

    std::string file = fRoot + "\\Folder\\file.txt";
    ASSERT_EQ(noErr, P_FSpLocationFromFullPath(short(file.size()), file.data(), &spec));
    EXPECT_EQ(file, NativePath(spec, noErr));
    std::string missing = fRoot + "\\Folder\\new.txt";
    EXPECT_EQ(fnfErr, P_FSpLocationFromFullPath(short(missing.size()), missing.data(), &spec));
    EXPECT_EQ(missing, NativePath(spec, noErr)) << "a missing file's specification is usable";
}

TEST_F(WinFilesTest, TheFullPathOfASpecificationFillsTheHandleAndTheLength) {
    FSSpec folder = Spec(fRoot + "\\Folder", noErr);
    short length = 0;
    // A null handle asks the call to create one. The second call passes the same handle, which is
    // resized for the longer path, and the test disposes it once at the end.
    Handle path = nullptr;
    ASSERT_EQ(noErr, P_FSpGetFullPath(&folder, &length, &path));
    ASSERT_NE(nullptr, path) << "created";
    std::string expected = fRoot + "\\Folder\\";
    EXPECT_EQ(short(expected.size()), length);
    // The handle holds the path alone without a terminator, so its size is the text's length.
    EXPECT_EQ(expected, std::string(*path, size_t(GetHandleSize(path))));
    FSSpec file = Spec(fRoot + "\\Folder\\file.txt", noErr);
    ASSERT_EQ(noErr, P_FSpGetFullPath(&file, &length, &path));
    EXPECT_EQ(fRoot + "\\Folder\\file.txt", std::string(*path, size_t(GetHandleSize(path)))) << "resized";
    DisposeHandle(path);
}
#endif
