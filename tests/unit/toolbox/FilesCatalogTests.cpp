// Catalogue calls over a test volume: creating, deleting and renaming items, Finder info (stored and
// derived from the extension), PBGetCatInfoSync by name, by index and by directory id, and FSRefs.
#include <cstring>
#include <vector>

#include "FilesTests.h"

using namespace filestest;

namespace {

// Adds nothing to TestVolume; the separate class name only groups these tests in a suite of their
// own.
class FilesCatalogTest : public TestVolume {};

TEST_F(FilesCatalogTest, DirCreateMakesAFolderAndAnswersItsId) {
    FSSpec spec = SpecOf("New");
    long id = 0;
    ASSERT_EQ(noErr, FSpDirCreate(&spec, smSystemScript, &id));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("New")));
    EXPECT_EQ(DirIDOf("New"), id);
    // The first call left a real folder id in id, so the 0 expected below shows that a failed
    // creation clears its output instead of leaving the old value.
    EXPECT_EQ(dupFNErr, FSpDirCreate(&spec, smSystemScript, &id));
    EXPECT_EQ(0, id);
    FSSpec deeper;
    ASSERT_EQ(dirNFErr, Spec("Missing:New", deeper));
    EXPECT_EQ(dirNFErr,
              FSpDirCreate(&deeper, smSystemScript, nullptr)); // a cleared specification names nothing
}

TEST_F(FilesCatalogTest, CreateStoresTypeAndCreator) {
    FSSpec spec = SpecOf("clip.dat");
    // The creator comes before the type in this call, the reverse of their order in FInfo, so the
    // two checks at the end would catch a swap.
    ASSERT_EQ(noErr, FSpCreate(&spec, FOUR_CHAR_CODE("TVOD"), FOUR_CHAR_CODE("MooV"), smSystemScript));
    // The refused call passes zero for both codes; had it touched the existing file, the Finder
    // info read back below would be zero as well.
    EXPECT_EQ(dupFNErr, FSpCreate(&spec, 0, 0, smSystemScript));
    FInfo info;
    ASSERT_EQ(noErr, FSpGetFInfo(&spec, &info));
    // The unary plus yields a temporary value, so EXPECT_EQ, which takes its operands by
    // reference, does not bind a reference to the structure's field itself.
    EXPECT_EQ(FOUR_CHAR_CODE("MooV"), +info.fdType);
    EXPECT_EQ(FOUR_CHAR_CODE("TVOD"), +info.fdCreator);
}

TEST_F(FilesCatalogTest, SetFInfoRoundTripsEveryField) {
    WriteFile("a.txt", "x");
    FSSpec spec = SpecOf("a.txt");
    // Each field gets a different nonzero value, one of them negative, so a field that is dropped,
    // swapped or loses its sign makes the byte comparison fail.
    FInfo info{FOUR_CHAR_CODE("ABCD"), FOUR_CHAR_CODE("WXYZ"), 0x4100, {12, -34}, 7};
    ASSERT_EQ(noErr, FSpSetFInfo(&spec, &info));
    FInfo back;
    ASSERT_EQ(noErr, FSpGetFInfo(&spec, &back));
    EXPECT_EQ(0, std::memcmp(&info, &back, sizeof info));
}

TEST_F(FilesCatalogTest, FilesWithoutFinderInfoTakeItFromTheirExtension) {
    struct Case {
        const char* name;
        const char* type;
        const char* creator;
    };
    // Upper-case MOV must match like mov. An extension outside the table and a name with no
    // extension both end in question marks for type and creator, and among these cases only the
    // movie files get a creator.
    const Case cases[] = {
        {"a.mov", "MooV", "TVOD"},  {"b.MOV", "MooV", "TVOD"},  {"c.mp4", "mpg4", "????"},
        {"d.jpg", "JPEG", "????"},  {"e.gif", "GIFf", "????"},  {"f.png", "PNGf", "????"},
        {"g.pct", "PICT", "????"},  {"h.pict", "PICT", "????"}, {"i.txt", "TEXT", "????"},
        {"j.rsrc", "rsrc", "????"}, {"k.xyz", "????", "????"},  {"noextension", "????", "????"},
    };
    for (const Case& c : cases) {
        // The file is empty, so its type can come only from the name and not from the contents.
        WriteFile(c.name, "");
        FSSpec spec = SpecOf(c.name);
        FInfo info;
        ASSERT_EQ(noErr, FSpGetFInfo(&spec, &info)) << c.name;
        EXPECT_EQ(Code(c.type), +info.fdType) << c.name;
        EXPECT_EQ(Code(c.creator), +info.fdCreator) << c.name;
    }
}

TEST_F(FilesCatalogTest, FinderInfoCallsRefuseFoldersAndMissingFiles) {
    MakeFolder("Dir");
    FSSpec folder = SpecOf("Dir");
    FSSpec missing = SpecOf("none");
    // Zeroed because the same structure is handed to FSpSetFInfo below, although neither
    // FSpGetFInfo call is expected to fill it.
    FInfo info{};
    EXPECT_EQ(notAFileErr, FSpGetFInfo(&folder, &info));
    EXPECT_EQ(notAFileErr, FSpSetFInfo(&folder, &info));
    EXPECT_EQ(fnfErr, FSpGetFInfo(&missing, &info));
    EXPECT_EQ(fnfErr, FSpSetFInfo(&missing, &info));
}

TEST_F(FilesCatalogTest, DeleteRemovesFilesAndEmptyFoldersOnly) {
    WriteFile("f", "x");
    MakeFolder("Empty");
    MakeFolder("Full");
    WriteFile("Full/x", "x");
    // A specification can be made for a last item that does not exist, so gone fails only when it
    // is deleted.
    FSSpec file = SpecOf("f"), empty = SpecOf("Empty"), full = SpecOf("Full"), missing = SpecOf("gone");
    EXPECT_EQ(noErr, FSpDelete(&file));
    EXPECT_FALSE(Exists("f"));
    EXPECT_EQ(noErr, FSpDelete(&empty));
    EXPECT_FALSE(Exists("Empty"));
    // Deletion is not recursive: a folder with something in it is refused as busy, and the next
    // check shows that its contents were not removed before the refusal.
    EXPECT_EQ(fBsyErr, FSpDelete(&full));
    EXPECT_TRUE(Exists("Full/x"));
    EXPECT_EQ(fnfErr, FSpDelete(&missing));
    FSSpec root;
    // An empty name together with a directory id names that directory itself, here the root of the
    // volume.
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, fsRtDirID, PS(P("")), &root));
    EXPECT_EQ(fBsyErr, FSpDelete(&root));
}

TEST_F(FilesCatalogTest, RenameKeepsAFoldersIdAndWhatIsInside) {
    MakeFolder("Old");
    WriteFile("Old/in.txt", "contents");
    // Taken before the rename, so that it can be compared with the id found under the new name and
    // used to reach the file inside.
    long id = DirIDOf("Old");
    FSSpec spec = SpecOf("Old");
    ASSERT_EQ(noErr, FSpRename(&spec, PS(P("New"))));
    EXPECT_TRUE(Exists("New/in.txt"));
    EXPECT_FALSE(Exists("Old"));
    EXPECT_EQ(id, DirIDOf("New"));
    FSSpec inside;
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, id, PS(P("in.txt")), &inside));
}

TEST_F(FilesCatalogTest, RenameRefusesTakenAndBadNames) {
    WriteFile("a", "1");
    WriteFile("b", "2");
    // One specification serves for all the attempts on this file, because each refused rename must
    // leave it under the name a.
    FSSpec a = SpecOf("a"), missing = SpecOf("none");
    EXPECT_EQ(dupFNErr, FSpRename(&a, PS(P("b"))));
    // A plain POSIX rename would silently replace b, so its contents are checked as well as the
    // error.
    EXPECT_EQ("2", ReadFile("b"));
    // An HFS file name holds at most 31 characters, so 32 is the shortest name that is too long.
    // The next two names fail for other reasons: a colon separates the parts of a path, and an
    // empty name names nothing.
    EXPECT_EQ(bdNamErr, FSpRename(&a, PS(P(std::string(32, 'x')))));
    EXPECT_EQ(bdNamErr, FSpRename(&a, PS(P("x:y"))));
    EXPECT_EQ(bdNamErr, FSpRename(&a, PS(P(""))));
    EXPECT_EQ(fnfErr, FSpRename(&missing, PS(P("c"))));
    // Where case is ignored, A already names this very file, so the check for taken names must not
    // count the item being renamed.
    EXPECT_EQ(noErr, FSpRename(&a, PS(P("A")))); // a change of case only
    EXPECT_EQ("1", ReadFile("A"));
}

TEST_F(FilesCatalogTest, RenamingTheRootRenamesTheVolume) {
    FSSpec root;
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, fsRtDirID, PS(P("")), &root));
    ASSERT_EQ(noErr, FSpRename(&root, PS(P("Renamed"))));
    FSSpec renamed, old;
    // Volume and directory are both 0 because the name is a full path: the trailing colon marks
    // Renamed as a volume name, which alone decides where to look.
    EXPECT_EQ(noErr, FSMakeFSSpec(0, 0, PS(P("Renamed:")), &renamed));
    EXPECT_EQ(nsvErr, FSMakeFSSpec(0, 0, PS(P("TestVol:")), &old));
    FSSpec startup; // the default volume ("Macintosh HD"; the system drive on Windows)
    ASSERT_EQ(noErr, FSMakeFSSpec(0, fsRtDirID, PS(P("")), &startup));
    // The taken name is read from the default volume at run time, since it differs between
    // platforms. Two volumes may not share a name, so this rename is refused as a duplicate.
    EXPECT_EQ(dupFNErr, FSpRename(&renamed, startup.name));
}

// Builds a block for a lookup by name; the zeroed ioFDirIndex is what selects that mode. The block
// keeps a pointer into name, so the caller's string must outlive the block and stay unchanged in
// size. The non-const reference keeps a temporary from being passed.
CInfoPBRec ByName(short vRefNum, long dirID, std::string& name) {
    CInfoPBRec pb{};
    pb.ioNamePtr = reinterpret_cast<StringPtr>(name.data());
    pb.ioVRefNum = vRefNum;
    pb.ioDirID = dirID;
    return pb;
}

TEST_F(FilesCatalogTest, CatInfoOfAFileByName) {
    MakeFolder("D");
    WriteFile("D/clip.mov", "123456789");
    // The leading colon makes this a partial path that starts at ioDirID: from the root into D,
    // then to clip.mov.
    std::string name = P(":D:clip.mov");
    CInfoPBRec pb = ByName(fVRefNum, fsRtDirID, name);
    ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
    EXPECT_EQ(noErr, +pb.ioResult);
    EXPECT_EQ(0, pb.ioFlAttrib & kioFlAttribDirMask);
    // The answer is the folder that really holds the file, not the root at which the search
    // started.
    EXPECT_EQ(DirIDOf("D"), +pb.ioParID);
    EXPECT_EQ(9, +pb.ioFlLgLen);
    EXPECT_EQ(FOUR_CHAR_CODE("MooV"), +pb.ioFlFndrInfo.fdType);
    EXPECT_NE(DirIDOf("D"), +pb.ioDirID); // a file number, not its folder
    EXPECT_EQ(P(":D:clip.mov"), name);    // a name given as input is left alone
}

TEST_F(FilesCatalogTest, CatInfoOfAFolderByName) {
    MakeFolder("D");
    WriteFile("D/1", "");
    WriteFile("D/2", "");
    MakeFolder("D/3");
    std::string name = P("D");
    CInfoPBRec pb = ByName(fVRefNum, fsRtDirID, name);
    ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
    EXPECT_EQ(kioFlAttribDirMask, pb.ioFlAttrib & kioFlAttribDirMask);
    EXPECT_EQ(DirIDOf("D"), +pb.ioDirID);
    EXPECT_EQ(fsRtDirID, +pb.ioParID);
    // Two files and one folder make three: subfolders count as items.
    EXPECT_EQ(3, +pb.ioDrNmFls);
    EXPECT_EQ(0, +pb.ioFlLgLen);
}

TEST_F(FilesCatalogTest, CatInfoByIndexListsTheFolderInOrder) {
    MakeFolder("D");
    // b is made before a, so the sorted result at the end cannot come from the order of creation.
    WriteFile("D/b", "");
    WriteFile("D/a", "");
    MakeFolder("D/c");
    long id = DirIDOf("D");
    std::vector<std::string> names;
    // The index starts at 1 and the loop has no condition of its own: fnfErr, the answer for an
    // index past the last item, ends it.
    for (short index = 1;; ++index) {
        Str255 buffer;
        // The block is built anew in each pass, because the call writes its answer over ioDirID,
        // which is also an input. Reusing it would make the next pass look in the wrong place.
        CInfoPBRec pb{};
        pb.ioNamePtr = buffer;
        pb.ioVRefNum = fVRefNum;
        pb.ioDirID = id;
        pb.ioFDirIndex = index;
        OSErr err = PBGetCatInfoSync(&pb);
        if (err == fnfErr) break;
        ASSERT_EQ(noErr, err);
        EXPECT_EQ(id, +pb.ioParID);
        // The first byte of a Pascal string is its length and the text follows it, so the name
        // begins at buffer + 1.
        names.emplace_back(reinterpret_cast<char*>(buffer + 1), buffer[0]);
        // Only c is a folder, so the directory bit must be set for that name and clear for the
        // other two.
        EXPECT_EQ(names.back() == "c", (pb.ioFlAttrib & kioFlAttribDirMask) != 0);
        // Stops the test if the call never answers fnfErr, which would otherwise loop without end.
        ASSERT_LT(index, 10);
    }
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), names);
}

TEST_F(FilesCatalogTest, CatInfoOfADirectoryById) {
    MakeFolder("D");
    MakeFolder("D/E");
    Str255 buffer;
    CInfoPBRec pb{};
    pb.ioNamePtr = buffer;
    pb.ioVRefNum = fVRefNum;
    pb.ioDirID = DirIDOf("D:E");
    // A negative index asks about the directory ioDirID itself. The name is then output only,
    // which is why buffer may start uninitialised.
    pb.ioFDirIndex = -1;
    ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
    EXPECT_EQ(P("E"), std::string(reinterpret_cast<char*>(buffer), buffer[0] + 1));
    EXPECT_EQ(DirIDOf("D"), +pb.ioParID);
    EXPECT_EQ(DirIDOf("D:E"), +pb.ioDirID);

    // The index and the name buffer still hold good from the first call, so only the directory id
    // has to change.
    pb.ioDirID = fsRtDirID;
    ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
    EXPECT_EQ(P("TestVol"), std::string(reinterpret_cast<char*>(buffer), buffer[0] + 1));
    // The root lies in no real folder; a reserved id stands for its parent.
    EXPECT_EQ(fsRtParID, +pb.ioParID);
    EXPECT_EQ(fsRtDirID, +pb.ioDirID);
}

TEST_F(FilesCatalogTest, CatInfoErrors) {
    WriteFile("f", "");
    std::string missing = P("none");
    CInfoPBRec pb = ByName(fVRefNum, fsRtDirID, missing);
    EXPECT_EQ(fnfErr, PBGetCatInfoSync(&pb));
    EXPECT_EQ(fnfErr, +pb.ioResult);
    pb = CInfoPBRec{};
    pb.ioVRefNum = fVRefNum;
    // An id that no folder of the volume has. The name pointer stays null in this block, since a
    // lookup by directory id needs no input name.
    pb.ioDirID = 77777;
    pb.ioFDirIndex = -1;
    EXPECT_EQ(dirNFErr, PBGetCatInfoSync(&pb));
    pb.ioVRefNum = -3000;
    // The directory id is made valid again, so the unknown volume number is the only thing wrong
    // with this call.
    pb.ioDirID = fsRtDirID;
    EXPECT_EQ(nsvErr, PBGetCatInfoSync(&pb));
    EXPECT_EQ(paramErr, PBGetCatInfoSync(nullptr));
}

TEST_F(FilesCatalogTest, FSRefsOfExistingItemsGiveTheirSpecParentAndPath) {
    MakeFolder("D");
    WriteFile("D/f.txt", "x");
    FSSpec spec = SpecOf("D:f.txt");
    FSRef ref, parent;
    ASSERT_EQ(noErr, FSpMakeFSRef(&spec, &ref));
    FSSpec back;
    HFSUniStr255 name;
    ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, &back, &parent));
    // The comparison covers the whole name array, so the unused bytes after the name must agree as
    // well as the characters in use.
    EXPECT_EQ(0, std::memcmp(&spec, &back, sizeof spec));
    EXPECT_EQ(5, name.length);
    EXPECT_EQ(u'f', name.unicode[0]);

    UInt8 path[1024];
    ASSERT_EQ(noErr, FSRefMakePath(&parent, path, sizeof path));
    EXPECT_EQ(PathOf("D"), reinterpret_cast<char*>(path));
    // Four bytes cannot hold the path and its terminator; the call must fail rather than give a
    // shortened path.
    EXPECT_EQ(paramErr, FSRefMakePath(&ref, path, 4));

    FSSpec missing = SpecOf("D:none");
    // Unlike a specification, which was just made for a missing name, an FSRef needs an item that
    // exists.
    EXPECT_EQ(fnfErr, FSpMakeFSRef(&missing, &ref));
}

TEST_F(FilesCatalogTest, PathMakeRefTellsFoldersAndRefusesMissingItems) {
    MakeFolder("D");
    FSRef ref;
    Boolean isDirectory = false;
    std::string path = PathOf("D");
    ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &isDirectory));
    EXPECT_TRUE(isDirectory);
    FSSpec spec;
    ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
    // A specification holds its parent's id and its own name, not its own id, so the lambda looks
    // the folder up by name to learn the id to compare.
    EXPECT_EQ(DirIDOf("D"), [&] {
        CInfoPBRec pb{};
        std::string n = P(NameOf(spec));
        pb.ioNamePtr = reinterpret_cast<StringPtr>(n.data());
        pb.ioVRefNum = spec.vRefNum;
        pb.ioDirID = spec.parID;
        PBGetCatInfoSync(&pb);
        return long(pb.ioDirID);
    }());
    std::string missing = PathOf("none");
    EXPECT_EQ(fnfErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(missing.c_str()), &ref, nullptr));
}

TEST_F(FilesCatalogTest, FSRefsFollowRenamesAndDieWithAReset) {
    WriteFile("f", "");
    FSSpec spec = SpecOf("f");
    FSRef ref;
    ASSERT_EQ(noErr, FSpMakeFSRef(&spec, &ref));
    // The specification still says f after this and is out of date, while the FSRef stays with the
    // item and gives the new name.
    ASSERT_EQ(noErr, FSpRename(&spec, PS(P("g"))));
    UInt8 path[1024];
    ASSERT_EQ(noErr, FSRefMakePath(&ref, path, sizeof path));
    EXPECT_EQ(PathOf("g"), reinterpret_cast<char*>(path));

    TBControl_Reset();
    EXPECT_EQ(errFSBadFSRef, FSRefMakePath(&ref, path, sizeof path));
    FSRef garbage;
    // Fills the reference with bytes that no call handed out, to show that an invented FSRef is
    // refused like one from before the reset.
    std::memset(&garbage, 0xA5, sizeof garbage);
    EXPECT_EQ(errFSBadFSRef, FSGetCatalogInfo(&garbage, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
}

} // namespace
