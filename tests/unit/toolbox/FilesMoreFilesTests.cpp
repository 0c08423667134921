// MoreFiles over a test volume: recursive deletion that never follows a symbolic link out of the
// folder, HFS full paths in Memory Manager handles, and file copies with their Finder info.
#include <cstring>
#include <filesystem>

#include "FilesTests.h"
#include "MacMemory.h"
#include "tests/support/Links.h"

using namespace filestest;

namespace {

// Runs DeleteDirectory, FSpGetFullPath and FSpFileCopy on the temporary volume that the base
// fixture mounts, then checks the outcome on disk through the host's own file calls. SetUp adds a
// folder and a file with known text beside whatever a test builds, so a deletion that goes too far
// shows up as lost content. Delete and FullPath reduce a call to one result code or one string
// that a test line can compare.
class FilesMoreFilesTest : public TestVolume {
protected:
    void SetUp() override {
        TestVolume::SetUp();
        // Something outside the folders that get deleted, which links point at.
        MakeFolder("Outside");
        WriteFile("Outside/keep.txt", "precious");
        WriteFile("outside-file.txt", "precious too");
    }
    OSErr Delete(const std::string& partialPath) {
        // The leading ':' makes the path partial, counted from the root directory. The string is
        // kept in a local because PS only casts a pointer to its bytes.
        std::string name = P(":" + partialPath);
        return DeleteDirectory(fVRefNum, fsRtDirID, PS(name));
    }
    void Link(const std::string& target, const std::string& rel) {
        // A target that does not exist, such as "nowhere", counts as no directory and is linked as
        // a file. A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(testsupport::MakeLink(PathOf(target), PathOf(rel),
                                          std::filesystem::is_directory(PathOf(target))));
    }
    std::string FullPath(const FSSpec& spec, OSErr expected) {
        short length = -1;
        // A length of -1 and a handle that is neither null nor real show whether the call writes
        // both results itself. On an error without a path it has to store null, which comes back
        // as "<null>".
        Handle h = reinterpret_cast<Handle>(1);
        EXPECT_EQ(expected, FSpGetFullPath(&spec, &length, &h));
        if (h == nullptr) return "<null>";
        EXPECT_EQ(length, GetHandleSize(h));
        std::string path(*h, size_t(length));
        DisposeHandle(h);
        return path;
    }
};

TEST_F(FilesMoreFilesTest, DeleteDirectoryRemovesNestedContent) {
    MakeFolder("Tree");
    MakeFolder("Tree/a");
    MakeFolder("Tree/a/b");
    WriteFile("Tree/a/b/deep.txt", "x");
    WriteFile("Tree/top.txt", "x");
    MakeFolder("Tree/empty");
    EXPECT_EQ(noErr, Delete("Tree"));
    EXPECT_FALSE(Exists("Tree"));
}

TEST_F(FilesMoreFilesTest, DeleteDirectoryRemovesLinksWithoutFollowingThem) {
    MakeFolder("Tree");
    MakeFolder("Tree/sub");
    Link("Outside", "Tree/sub/to-folder");
    Link("outside-file.txt", "Tree/to-file");
#if defined(_WIN32)
    // Under wine the links of the system beneath are resolved by every call (a deletion through one
    // deletes what it points to), so they stay, and so does the folder that holds them.
    Delete("Tree");
#else
    // A link whose target is missing must go as well, or the folder could not be emptied and
    // removed.
    Link("nowhere", "Tree/dangling");
    EXPECT_EQ(noErr, Delete("Tree"));
    EXPECT_FALSE(Exists("Tree"));
#endif
    EXPECT_EQ("precious", ReadFile("Outside/keep.txt"));
    EXPECT_EQ("precious too", ReadFile("outside-file.txt"));
}

TEST_F(FilesMoreFilesTest, DeleteDirectoryOfALinkRemovesNothingBehindIt) {
    Link("Outside", "link");
    EXPECT_EQ(dirNFErr, Delete("link"));
    // Exists looks at the link itself and not at its target, so this proves that the link stayed.
    EXPECT_TRUE(Exists("link"));
    EXPECT_EQ("precious", ReadFile("Outside/keep.txt"));
}

TEST_F(FilesMoreFilesTest, DeleteDirectoryRefusesFilesMissingItemsAndTheRoot) {
    EXPECT_EQ(dirNFErr, Delete("outside-file.txt"));
    EXPECT_TRUE(Exists("outside-file.txt"));
    EXPECT_EQ(fnfErr, Delete("none"));
    // Without a name the directory id alone picks the folder, here the root, which is refused
    // before anything in it is touched.
    EXPECT_EQ(fBsyErr, DeleteDirectory(fVRefNum, fsRtDirID, nullptr));
    EXPECT_TRUE(Exists("Outside/keep.txt"));
}

TEST_F(FilesMoreFilesTest, DeleteDirectoryByIdDeletesThatFolder) {
    MakeFolder("Tree");
    WriteFile("Tree/x", "");
    EXPECT_EQ(noErr, DeleteDirectory(fVRefNum, DirIDOf("Tree"), nullptr));
    EXPECT_FALSE(Exists("Tree"));
}

TEST_F(FilesMoreFilesTest, FullPathsOfFilesFoldersAndVolumes) {
    MakeFolder("D");
    MakeFolder("D/E");
    WriteFile("D/E/f.mov", "");
    EXPECT_EQ("TestVol:D:E:f.mov", FullPath(SpecOf("D:E:f.mov"), noErr));
    // A folder's path ends with ':' and a file's does not.
    EXPECT_EQ("TestVol:D:E:", FullPath(SpecOf("D:E"), noErr));
    FSSpec root, inside;
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, fsRtDirID, PS(P("")), &root));
    EXPECT_EQ("TestVol:", FullPath(root, noErr));
    inside = FSSpec{fVRefNum, DirIDOf("D"), {0}}; // the inside form of a folder
    EXPECT_EQ("TestVol:D:", FullPath(inside, noErr));
    WriteFile("caf\xC3\xA9", "");
    EXPECT_EQ("TestVol:caf\x8E", FullPath(SpecOf("caf\x8E"), noErr));
}

TEST_F(FilesMoreFilesTest, FullPathOfAMissingItemAnswersFnfErrWithThePath) {
    MakeFolder("D");
    // The parent exists, so the path can be built although its last item is missing: the error and
    // a usable handle come back together.
    EXPECT_EQ("TestVol:D:later.mov", FullPath(SpecOf("D:later.mov"), fnfErr));
    // No folder has this id, so there is no parent to build a path from and the handle is null.
    FSSpec bad{fVRefNum, 55555, {1, 'x'}};
    EXPECT_EQ("<null>", FullPath(bad, dirNFErr));
}

TEST_F(FilesMoreFilesTest, FullPathHandlesAreMemoryManagerHandles) {
    long before = TBMem_LiveHandles();
    short length = 0;
    Handle h = nullptr;
    FSSpec spec = SpecOf("Outside");
    ASSERT_EQ(noErr, FSpGetFullPath(&spec, &length, &h));
    // A rise of exactly one means that the returned handle is the only one left over from the
    // call.
    EXPECT_EQ(before + 1, TBMem_LiveHandles());
    DisposeHandle(h);
    EXPECT_EQ(before, TBMem_LiveHandles());
}

TEST_F(FilesMoreFilesTest, FileCopyCopiesDataAndFinderInfo) {
    MakeFolder("Dest");
    FSSpec source = SpecOf("src.dat");
    ASSERT_EQ(noErr, FSpCreate(&source, Code("TVOD"), Code("MooV"), smSystemScript));
    // The data is written after FSpCreate has made the file with its type and creator. The length
    // of 11 (6 + 1 + 4) is given because a plain literal would end at the zero byte.
    WriteFile("src.dat", std::string("binary\0data", 11));
    FSSpec dest = SpecOf("Dest");
    ASSERT_EQ(noErr, FSpFileCopy(&source, &dest, PS(P("copy.dat")), nullptr, 0, true));
    EXPECT_EQ(std::string("binary\0data", 11), ReadFile("Dest/copy.dat"));
    FInfo info;
    FSSpec copy = SpecOf("Dest:copy.dat");
    ASSERT_EQ(noErr, FSpGetFInfo(&copy, &info));
    EXPECT_EQ(Code("MooV"), +info.fdType);
    EXPECT_EQ(Code("TVOD"), +info.fdCreator);

    // Without a name the copy keeps the source's; a small buffer of the caller's is used as given.
    char buffer[3];
    FSSpec inside{fVRefNum, DirIDOf("Dest"), {0}};
    // Three bytes at a time, the 11 bytes need at least four rounds (3 + 3 + 3 + 2), the last one
    // partly filled.
    ASSERT_EQ(noErr, FSpFileCopy(&source, &inside, nullptr, buffer, sizeof buffer, false));
    EXPECT_EQ(std::string("binary\0data", 11), ReadFile("Dest/src.dat"));
}

TEST_F(FilesMoreFilesTest, FileCopyErrors) {
    MakeFolder("Dest");
    WriteFile("Dest/taken", "old");
    WriteFile("src", "new");
    FSSpec source = SpecOf("src"), dest = SpecOf("Dest"), file = SpecOf("src"), missing = SpecOf("none");
    EXPECT_EQ(dupFNErr, FSpFileCopy(&source, &dest, PS(P("taken")), nullptr, 0, false));
    // A refused copy must leave the file that already has the name as it was.
    EXPECT_EQ("old", ReadFile("Dest/taken"));
    EXPECT_EQ(dirNFErr, FSpFileCopy(&source, &file, nullptr, nullptr, 0, false));
    EXPECT_EQ(dirNFErr, FSpFileCopy(&source, &missing, nullptr, nullptr, 0, false));
    EXPECT_EQ(fnfErr, FSpFileCopy(&missing, &dest, nullptr, nullptr, 0, false));
    EXPECT_EQ(notAFileErr, FSpFileCopy(&dest, &dest, PS(P("x")), nullptr, 0, false));
    // One byte more than the 31 that an HFS file name can hold.
    EXPECT_EQ(bdNamErr, FSpFileCopy(&source, &dest, PS(P(std::string(32, 'x'))), nullptr, 0, false));
}

} // namespace
