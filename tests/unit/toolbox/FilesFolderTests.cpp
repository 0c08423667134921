// The Folder Manager: special folders found, created on request, pointed elsewhere by a test, made
// unknown, and restored by a reset.
#include <unistd.h>

#include "FilesTests.h"

using namespace filestest;

namespace {

class FilesFolderTest : public TestVolume {
protected:
    // Turns a folder's volume and directory id into a host path, using an empty name to mean the
    // directory itself. The checks do not stop the test; the zeroed buffer makes a failed
    // conversion give an empty path if nothing was written.
    std::string PathOfFolder(short vRefNum, long dirID) {
        FSSpec spec;
        EXPECT_EQ(noErr, FSMakeFSSpec(vRefNum, dirID, PS(P("")), &spec));
        char path[1024] = {};
        EXPECT_EQ(noErr, TBFiles_FSSpecToPath(&spec, path, sizeof path));
        return path;
    }
};

TEST_F(FilesFolderTest, AMissingFolderIsCreatedOnlyWhenAskedTo) {
    // Two levels are missing, so creation has to make the parent too, and the path lies on the
    // test volume so that its ids can be compared.
    TBFiles_SetSpecialFolder(kPreferencesFolderType, PathOf("Prefs/Deep").c_str());
    // Both outputs start at 1 so that the zeros expected after the failure prove they were
    // cleared.
    short vRefNum = 1;
    long dirID = 1;
    EXPECT_EQ(fnfErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID));
    EXPECT_EQ(0, vRefNum);
    EXPECT_EQ(0, dirID);
    EXPECT_FALSE(Exists("Prefs"));

    ASSERT_EQ(noErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("Prefs/Deep")));
    EXPECT_EQ(fVRefNum, vRefNum);
    EXPECT_EQ(DirIDOf("Prefs:Deep"), dirID);

    // Once it exists, not creating finds it too.
    EXPECT_EQ(noErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID));
    EXPECT_EQ(DirIDOf("Prefs:Deep"), dirID);
}

TEST_F(FilesFolderTest, UnknownAndRemovedTypesAnswerFnfErr) {
    short vRefNum;
    long dirID;
    // Asking for creation does not help here, because an unknown type has no path at which to
    // create a folder.
    EXPECT_EQ(fnfErr, FindFolder(kOnSystemDisk, Code("zzzz"), kCreateFolder, &vRefNum, &dirID));
    // A null path removes the type's folder, after which it answers like an unknown type.
    TBFiles_SetSpecialFolder(kChewableItemsFolderType, nullptr);
    EXPECT_EQ(fnfErr, FindFolder(kOnSystemDisk, kChewableItemsFolderType, kCreateFolder, &vRefNum, &dirID));
}

TEST_F(FilesFolderTest, AFileInTheWayIsNoFolder) {
    WriteFile("Prefs", "");
    TBFiles_SetSpecialFolder(kPreferencesFolderType, PathOf("Prefs").c_str());
    short vRefNum;
    long dirID;
    // Something exists at the path, so the error is dirNFErr rather than fnfErr, even with
    // creation requested.
    EXPECT_EQ(dirNFErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID));
}

TEST_F(FilesFolderTest, DefaultFoldersLieInAFolderOfThisProcess) {
#if defined(_WIN32)
    std::string base =
        std::filesystem::temp_directory_path().string() + "/kvtoolbox-" + std::to_string(getpid());
#else
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, and the process id keeps test processes that run at the
    // same time apart.
    std::string base =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kvtoolbox-" + std::to_string(getpid());
#endif
    struct Case {
        OSType type;
        const char* name;
    };
    const Case cases[] = {
        {kChewableItemsFolderType, "Chewable"},  {kTemporaryFolderType, "Temporary Items"},
        {kPreferencesFolderType, "Preferences"}, {kFrameworksFolderType, "Frameworks"},
        {kDesktopFolderType, "Desktop"},
    };
    for (const Case& c : cases) {
        short vRefNum;
        long dirID;
        ASSERT_EQ(noErr, FindFolder(kOnSystemDisk, c.type, kCreateFolder, &vRefNum, &dirID)) << c.name;
        // Both sides are made canonical because one folder can be spelled in several ways: a
        // TMPDIR ending in a slash gives a double slash here, and /tmp may be a symbolic link.
        EXPECT_EQ(std::filesystem::weakly_canonical(base + "/" + c.name).string(),
                  std::filesystem::weakly_canonical(PathOfFolder(vRefNum, dirID)).string());
    }
}

TEST_F(FilesFolderTest, AResetRestoresTheDefaults) {
    TBFiles_SetSpecialFolder(kTemporaryFolderType, nullptr);
    TBControl_Reset();
    short vRefNum;
    long dirID;
    // Without the restored default this would answer fnfErr, as the removed type does in the test
    // above.
    EXPECT_EQ(noErr, FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &vRefNum, &dirID));
}

} // namespace
