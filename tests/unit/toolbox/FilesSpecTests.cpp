// FSMakeFSSpec over a test volume (plain names, partial and full HFS paths, the folder itself, and
// every error it answers), the Mac Roman / UTF-8 name conversion, stable directory ids, and the
// controls that convert between specifications, POSIX paths and HFS paths.
#include <unistd.h>

#include <cstring>

#include "FilesTests.h"

using namespace filestest;

namespace {

// Checks how HFS names, directory ids and POSIX paths map onto one small tree: a file, a folder
// with a movie file, and a subfolder. Most FSMakeFSSpec rules sit in kSpecCases, and one
// parameterised test runs each row against a freshly mounted volume. The remaining tests cover
// what a single call cannot show: creating an item from the specification of a missing one, ids
// across calls and resets, and conversions in both directions.
class FilesSpecTest : public TestVolume {
protected:
    void SetUp() override {
        TestVolume::SetUp();
        WriteFile("file.txt", "data");
        MakeFolder("Folder");
        WriteFile("Folder/inner.mov", "movie");
        MakeFolder("Folder/Sub");
    }
};

// Symbols stand in for reference numbers because the table is built before a fixture mounts its
// volume. The test turns them into the mounted volume, 0 and -3000.
enum VolumeKey { kVol, kDefault, kUnknownVol };
enum DirKey { kRoot, kFolder, kSub, kRootParent, kUnknownDir, kZeroDir };

// One call of FSMakeFSSpec: volume, dir and name go in, the other fields are what must come out.
// The label also becomes part of the test's name, so labels must still differ once their
// punctuation is replaced.
struct SpecCase {
    const char* label;
    VolumeKey volume;
    DirKey dir;
    std::string name; // bytes of the Pascal string
    OSErr err;
    DirKey parent; // of the answered specification (when err is 0 or -43)
    std::string leaf;
};

// Rows that expect another error than fnfErr carry kRoot and "" as fillers that are not compared.
// In a partial path the first ':' only marks it as partial and each further one goes up a level:
// ":::file.txt" from Sub passes Folder and ends at the root.
const SpecCase kSpecCases[] = {
    {"existing file", kVol, kRoot, "file.txt", noErr, kRoot, "file.txt"},
    {"missing file in an existing folder", kVol, kRoot, "missing.mov", fnfErr, kRoot, "missing.mov"},
    {"dirID 0 is the root", kVol, kZeroDir, "file.txt", noErr, kRoot, "file.txt"},
    {"missing folder on the way", kVol, kRoot, ":Nope:x", dirNFErr, kRoot, ""},
    {"file on the way", kVol, kRoot, ":file.txt:x", dirNFErr, kRoot, ""},
    {"32-byte leaf", kVol, kRoot, std::string(32, 'n'), bdNamErr, kRoot, ""},
    {"31-byte leaf", kVol, kRoot, std::string(31, 'n'), fnfErr, kRoot, std::string(31, 'n')},
    {"unknown volume in a full path", kDefault, kRoot, "NoSuchVol:file.txt", nsvErr, kRoot, ""},
    {"unknown volume reference", kUnknownVol, kRoot, "file.txt", nsvErr, kRoot, ""},
    {"unknown directory id", kVol, kUnknownDir, "x", dirNFErr, kRoot, ""},
    {"partial path", kVol, kRoot, ":Folder:inner.mov", noErr, kFolder, "inner.mov"},
    {"partial path with a missing leaf", kVol, kRoot, ":Folder:new.mov", fnfErr, kFolder, "new.mov"},
    {"'::' goes up", kVol, kSub, "::inner.mov", noErr, kFolder, "inner.mov"},
    {"':::' goes up twice", kVol, kSub, ":::file.txt", noErr, kRoot, "file.txt"},
    {"above the root", kVol, kRoot, "::x", dirNFErr, kRoot, ""},
    {"full path", kDefault, kRoot, "TestVol:Folder:inner.mov", noErr, kFolder, "inner.mov"},
    {"full path ignores vRefNum and dirID", kUnknownVol, kUnknownDir, "TestVol:file.txt", noErr, kRoot,
     "file.txt"},
    {"volume names ignore case", kDefault, kRoot, "testvol:file.txt", noErr, kRoot, "file.txt"},
    {"full path of a volume", kDefault, kRoot, "TestVol:", noErr, kRootParent, "TestVol"},
    {"trailing ':' on a folder", kDefault, kRoot, "TestVol:Folder:", noErr, kRoot, "Folder"},
    {"trailing ':' on a file", kVol, kRoot, ":file.txt:", dirNFErr, kRoot, ""},
    {"empty name: the folder itself", kVol, kFolder, "", noErr, kRoot, "Folder"},
    {"':' alone: the folder itself", kVol, kSub, ":", noErr, kFolder, "Sub"},
    {"empty name of the root", kVol, kRoot, "", noErr, kRootParent, "TestVol"},
    {"the root by name in its parent", kVol, kRootParent, "TestVol", noErr, kRootParent, "TestVol"},
    {"a path through the root's parent", kVol, kRootParent, ":TestVol:file.txt", noErr, kRoot, "file.txt"},
    {"other names in the root's parent", kVol, kRootParent, "Other", dirNFErr, kRoot, ""},
    {"'..' is no name on disk", kVol, kFolder, "..", bdNamErr, kRoot, ""},
};

class FilesSpecTableTest : public FilesSpecTest, public ::testing::WithParamInterface<SpecCase> {};

TEST_P(FilesSpecTableTest, MakesTheSpecificationOrAnswersTheError) {
    const SpecCase& c = GetParam();
    // Looks folder ids up on the mounted volume, so it can only run once SetUp is done. It serves
    // both the directory passed in and the parent expected back.
    auto dirOf = [&](DirKey key) -> long {
        switch (key) {
        case kRoot:
            return fsRtDirID;
        case kFolder:
            return DirIDOf("Folder");
        case kSub:
            return DirIDOf("Folder:Sub");
        case kRootParent:
            return fsRtParID;
        case kUnknownDir:
            return 99999;
        case kZeroDir:
            return 0;
        }
        // Reached only by a value outside the enumeration; it gives each path through the lambda a
        // result.
        return 0;
    };
    // With 0 no particular volume is named, so the rows that use it spell the volume out in a full
    // path.
    short vRefNum = c.volume == kVol ? fVRefNum : (c.volume == kDefault ? 0 : -3000);
    std::string name = P(c.name);
    FSSpec spec;
    // The record starts out filled with 0x55, so the zeros checked after an error must have been
    // written by the call.
    std::memset(&spec, 0x55, sizeof spec);
    ASSERT_EQ(c.err, FSMakeFSSpec(vRefNum, dirOf(c.dir), PS(name), &spec));
    // fnfErr goes on to the full comparison, because a missing item in an existing folder still
    // gets a complete specification.
    if (c.err != noErr && c.err != fnfErr) {
        EXPECT_EQ(0, +spec.vRefNum);
        EXPECT_EQ(0, spec.name[0]);
        return;
    }
    EXPECT_EQ(fVRefNum, +spec.vRefNum);
    // The unary plus hands the macro a copy of the field instead of a reference into the record.
    EXPECT_EQ(dirOf(c.parent), +spec.parID);
    EXPECT_EQ(c.leaf, NameOf(spec));
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesSpecTableTest, ::testing::ValuesIn(kSpecCases),
                         [](const ::testing::TestParamInfo<SpecCase>& info) {
                             std::string n;
                             // Test names may hold only letters, digits and underscores, so
                             // "31-byte leaf" becomes "31_byte_leaf". The cast keeps isalnum
                             // defined for bytes above 127.
                             for (const char* p = info.param.label; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(FilesSpecTest, NullSpecificationIsAParameterError) {
    std::string name = P("file.txt");
    // The other arguments name an existing file, so only the null pointer can cause the error.
    EXPECT_EQ(paramErr, FSMakeFSSpec(fVRefNum, fsRtDirID, PS(name), nullptr));
}

TEST_F(FilesSpecTest, AMissingSpecificationCanCreateTheItem) {
    FSSpec spec;
    // The record filled in alongside fnfErr is what FSpCreate needs to make the file in the right
    // folder; asking again then finds it.
    ASSERT_EQ(fnfErr, Spec("Folder:created.txt", spec));
    ASSERT_EQ(noErr, FSpCreate(&spec, FOUR_CHAR_CODE("ttxt"), FOUR_CHAR_CODE("TEXT"), smSystemScript));
    EXPECT_TRUE(Exists("Folder/created.txt"));
    EXPECT_EQ(noErr, Spec("Folder:created.txt", spec));
}

TEST_F(FilesSpecTest, MacRomanNamesAreUTF8OnDisk) {
    WriteFile("caf\xC3\xA9.txt", "x"); // "café.txt" in UTF-8
    FSSpec spec;
    ASSERT_EQ(noErr, Spec("caf\x8E.txt", spec)); // 0x8E is é in Mac Roman
    EXPECT_EQ("caf\x8E.txt", NameOf(spec));

    ASSERT_EQ(fnfErr, Spec("\x80pfel", spec)); // Ä
    // The folder is made from the Mac Roman name, and the single byte 0x80 has to arrive on disk
    // as the two UTF-8 bytes C3 84.
    ASSERT_EQ(noErr, FSpDirCreate(&spec, smSystemScript, nullptr));
    EXPECT_TRUE(Exists("\xC3\x84pfel"));
}

#if !defined(_WIN32) // Windows names cannot hold a colon
TEST_F(FilesSpecTest, SlashInAnHFSNameIsAColonOnDiskAndBack) {
    FSSpec spec;
    // HFS separates with ':' and allows '/' in a name, while POSIX does the opposite, so the two
    // characters trade places in each direction.
    ASSERT_EQ(fnfErr, Spec("a/b", spec));
    ASSERT_EQ(noErr, FSpCreate(&spec, 0, 0, smSystemScript));
    EXPECT_TRUE(Exists("a:b"));

    WriteFile("c:d", "");
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PathOf("c:d").c_str(), &spec));
    EXPECT_EQ("c/d", NameOf(spec));
}
#endif

TEST_F(FilesSpecTest, ANameWithoutAMacRomanFormHasNoSpecification) {
    WriteFile("\xE4\xB8\xAD.txt", ""); // a CJK character
    FSSpec spec;
    // Mac Roman has no such character, and the answer is an error rather than a specification with
    // a substitute name.
    EXPECT_EQ(bdNamErr, TBFiles_PathToFSSpec(PathOf("\xE4\xB8\xAD.txt").c_str(), &spec));
}

TEST_F(FilesSpecTest, DirectoryIdsAreStableAndDistinct) {
    long folder = DirIDOf("Folder");
    long sub = DirIDOf("Folder:Sub");
    // Ids of ordinary folders lie above the root's, so they cannot be mistaken for the fixed ids
    // of the root or its parent.
    EXPECT_GT(folder, fsRtDirID);
    EXPECT_NE(folder, sub);
    EXPECT_EQ(folder, DirIDOf("Folder"));
    FSSpec spec;
    // An id also works backwards: Sub's id with an empty name gives Sub itself, with Folder as its
    // parent.
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, sub, PS(P("")), &spec));
    EXPECT_EQ(folder, +spec.parID);
    EXPECT_EQ("Sub", NameOf(spec));
}

TEST_F(FilesSpecTest, AResetForgetsDirectoryIds) {
    long folder = DirIDOf("Folder");
    TBControl_Reset();
    FSSpec spec;
    EXPECT_EQ(nsvErr, FSMakeFSSpec(fVRefNum, folder, PS(P("inner.mov")), &spec)); // volume gone too
    // The same disk folder is mounted again under the same name, yet the old id stays unknown. Ids
    // must therefore not be kept across a reset.
    fVRefNum = TBFiles_AddVolume("TestVol", fRoot.c_str());
    EXPECT_EQ(dirNFErr, FSMakeFSSpec(fVRefNum, folder, PS(P("inner.mov")), &spec));
}

TEST_F(FilesSpecTest, VolumesGetNegativeReferencesAndRemountKeepsTheirNumber) {
    std::string other = PathOf("Folder");
    short second = TBFiles_AddVolume("Second", other.c_str());
    // A new volume takes the next lower number, while mounting a known name again, in whatever
    // case, returns the number it already has.
    EXPECT_EQ(fVRefNum - 1, second);
    EXPECT_EQ(second, TBFiles_AddVolume("SECOND", other.c_str()));
    // A ':' would end the volume name within a full path, so such a name is refused, as is an
    // empty one; 0 reports the failure.
    EXPECT_EQ(0, TBFiles_AddVolume("Bad:Name", other.c_str()));
    EXPECT_EQ(0, TBFiles_AddVolume("", other.c_str()));
}

#if !defined(_WIN32) // the POSIX root is the Mac volume; Windows volumes are drives
TEST_F(FilesSpecTest, PosixPathsMatchTheVolumeWithTheLongestRoot) {
    FSSpec spec;
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PathOf("Folder/inner.mov").c_str(), &spec));
    EXPECT_EQ(fVRefNum, +spec.vRefNum);
    EXPECT_EQ(DirIDOf("Folder"), +spec.parID);

    // Both volumes now contain the file. Inner's root is the longer match, so the same POSIX path
    // changes its volume and its parent becomes Inner's root directory.
    short inner = TBFiles_AddVolume("Inner", PathOf("Folder").c_str());
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PathOf("Folder/inner.mov").c_str(), &spec));
    EXPECT_EQ(inner, +spec.vRefNum);
    EXPECT_EQ(fsRtDirID, +spec.parID);

    // The startup volume has the reference -100. A volume is specified as an item named after
    // itself in the root's parent.
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec("/", &spec));
    EXPECT_EQ(-100, +spec.vRefNum);
    EXPECT_EQ(fsRtParID, +spec.parID);
    EXPECT_EQ("Macintosh HD", NameOf(spec));
}
#endif

TEST_F(FilesSpecTest, PosixPathConversionsAnswerTheSpecificationErrors) {
    FSSpec spec;
    // A missing last item gives fnfErr and still fills in the name, but a missing folder before it
    // gives dirNFErr.
    EXPECT_EQ(fnfErr, TBFiles_PathToFSSpec(PathOf("Folder/none").c_str(), &spec));
    EXPECT_EQ("none", NameOf(spec));
    EXPECT_EQ(dirNFErr, TBFiles_PathToFSSpec(PathOf("Nope/none").c_str(), &spec));
    EXPECT_EQ(bdNamErr, TBFiles_PathToFSSpec(PathOf(std::string(32, 'x')).c_str(), &spec));
    // "." and ".." are taken out of a POSIX path before it is matched.
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PathOf("Folder/Sub/../inner.mov").c_str(), &spec));
    EXPECT_EQ("inner.mov", NameOf(spec));
}

TEST_F(FilesSpecTest, SpecificationsGiveTheirPosixPaths) {
    char path[1024];
    FSSpec spec = SpecOf("Folder:inner.mov");
    ASSERT_EQ(noErr, TBFiles_FSSpecToPath(&spec, path, sizeof path));
    EXPECT_EQ(PathOf("Folder/inner.mov"), path);

    spec = SpecOf("Folder:later.mov"); // need not exist
    ASSERT_EQ(noErr, TBFiles_FSSpecToPath(&spec, path, sizeof path));
    EXPECT_EQ(PathOf("Folder/later.mov"), path);

    // The root's specification gives back the mounted folder's path without a trailing '/'.
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, fsRtDirID, PS(P("")), &spec));
    ASSERT_EQ(noErr, TBFiles_FSSpecToPath(&spec, path, sizeof path));
    EXPECT_EQ(fRoot, path);

    // Four bytes cannot hold the root's path. The buffer still holds that path from the call
    // before, so the empty string shows that it was cleared and not cut short.
    EXPECT_EQ(paramErr, TBFiles_FSSpecToPath(&spec, path, 4));
    EXPECT_STREQ("", path);

    FSSpec bad = spec;
    bad.parID = 424242;
    EXPECT_EQ(dirNFErr, TBFiles_FSSpecToPath(&bad, path, sizeof path));
    // Volume and directory are both unknown now, and nsvErr shows that the volume is looked at
    // first.
    bad.vRefNum = -3000;
    EXPECT_EQ(nsvErr, TBFiles_FSSpecToPath(&bad, path, sizeof path));
}

#if !defined(_WIN32) // the POSIX root is the Mac volume; Windows volumes are drives
TEST_F(FilesSpecTest, PosixPathsBecomeHFSPathsOnTheVolumes) {
    struct Case {
        std::string posix;
        std::string hfs;
    };
    // Each pair depends on the disk as SetUp left it: Folder exists and gains its ':' from that,
    // while Later does not exist and keeps the form in which it was written.
    const Case cases[] = {
        {PathOf("Folder/inner.mov"), "TestVol:Folder:inner.mov"},
        {PathOf("Folder"), "TestVol:Folder:"},     // an existing folder ends with ':'
        {PathOf("Later") + "/", "TestVol:Later:"}, // so does a path that ends with '/'
        {PathOf("Later"), "TestVol:Later"},
        {fRoot, "TestVol:"},
        {PathOf("caf\xC3\xA9"), "TestVol:caf\x8E"}, // Mac Roman out
        {PathOf("a:b"), "TestVol:a/b"},
        {"/", "Macintosh HD:"},
    };
    char hfs[1024];
    for (const Case& c : cases) {
        ASSERT_EQ(noErr, TBFiles_PosixToHFSPath(c.posix.c_str(), hfs, sizeof hfs)) << c.posix;
        EXPECT_EQ(c.hfs, hfs) << c.posix;
    }
    EXPECT_EQ(bdNamErr, TBFiles_PosixToHFSPath(PathOf("\xE4\xB8\xAD").c_str(), hfs, sizeof hfs));
    // "TestVol:Folder:" has 15 characters and needs 16 bytes with its terminator, so 8 are too
    // few.
    EXPECT_EQ(paramErr, TBFiles_PosixToHFSPath(PathOf("Folder").c_str(), hfs, 8));
}
#endif

TEST_F(FilesSpecTest, HFSPathsFromTheControlResolveBackToTheSameItem) {
    char hfs[1024];
    ASSERT_EQ(noErr, TBFiles_PosixToHFSPath(PathOf("Folder/inner.mov").c_str(), hfs, sizeof hfs));
    FSSpec byPath, byName;
    std::string name = P(hfs);
    // Volume and directory are both 0, so the path from the control has to lead to the item on its
    // own.
    ASSERT_EQ(noErr, FSMakeFSSpec(0, 0, PS(name), &byPath));
    ASSERT_EQ(noErr, Spec("Folder:inner.mov", byName));
    // This also compares the bytes of the name beyond its length. Neither record is initialised
    // here, so the test relies on FSMakeFSSpec filling the whole record.
    EXPECT_EQ(0, std::memcmp(&byPath, &byName, sizeof byPath));
}

} // namespace
