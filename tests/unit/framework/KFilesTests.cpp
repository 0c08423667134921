// The file-specification layer: native HFS paths of existing and missing items with the length
// protocol, paths back to specifications, temporary names, copies and safe output files.
// The Mac build's layer (HFS paths over the File Manager); the Windows builds have their own.
#if defined(KV_TARGET_MAC)
#include <cstring>

#include "MacMemory.h"
#include "framework/CTextBlock.h"
#include "framework/utils/KFiles.h"
#include "tests/unit/toolbox/FilesTests.h"

using filestest::NameOf;
using filestest::P;
using filestest::PS;

namespace {

// Runs the file-specification calls on a test volume, TestVol, which the base fixture provides
// along with helpers to make, read and look up items. A test builds a small tree, turns names into
// FSSpecs with SpecOf, makes the call and compares the path, the result code and the files left
// behind. In many of these calls fnfErr is a useful answer: the item does not exist, but its path
// or specification has been filled in. The helpers here turn the path calls' buffers and text
// blocks into strings for comparison.
class KFilesTest : public filestest::TestVolume {
protected:
    // The length goes in as the buffer's capacity and comes back as the path's full length, which
    // can be larger than what was copied. A length outside 1 to 1100 therefore gives an empty
    // string instead of a read past the buffer.
    std::string NativeX(const FSSpec& spec, OSErr* result) {
        char buffer[1100];
        long length = sizeof buffer;
        *result = XFileSpecToNativePath(&spec, buffer, &length);
        return std::string(buffer, size_t(length > 0 && length <= long(sizeof buffer) ? length : 0));
    }
    // Guards the returned length as NativeX does, so one table of cases can check both
    // conversions.
    std::string Native(const FSSpec& spec, OSErr* result) {
        char buffer[1100];
        long length = sizeof buffer;
        *result = FileSpecToNativePath(&spec, buffer, &length);
        return std::string(buffer, size_t(length > 0 && length <= long(sizeof buffer) ? length : 0));
    }
    static std::string Text(const CTextBlock& t) {
        // The text is taken by its length, and the handle is not dereferenced when the block is
        // empty.
        return t.GetLength() > 0 ? std::string(*t.fHandle, size_t(t.GetLength())) : std::string();
    }
};

TEST_F(KFilesTest, NativePathsOfFoldersEndWithAColonAndMissingItemsAnswerFnf) {
    MakeFolder("Movies");
    WriteFile("Movies/clip.mov", "data");
    struct Case {
        const char* item;
        const char* path;
        OSErr result;
    } cases[] = {
        {"Movies", "TestVol:Movies:", noErr},
        {"Movies:clip.mov", "TestVol:Movies:clip.mov", noErr},
        {"Movies:new.mov", "TestVol:Movies:new.mov", fnfErr},
    };
    for (const Case& c : cases) {
        FSSpec spec = SpecOf(c.item);
        OSErr result = 1;
        // For the missing new.mov both conversions must deliver the whole path together with
        // fnfErr, so a caller can use the path to create the file.
        EXPECT_EQ(c.path, NativeX(spec, &result)) << c.item;
        EXPECT_EQ(c.result, result) << c.item;
        EXPECT_EQ(c.path, Native(spec, &result)) << c.item;
        EXPECT_EQ(c.result, result) << c.item;
    }
}

TEST_F(KFilesTest, LengthProtocolCopiesTheCapacityAndReportsTheFullLength) {
    MakeFolder("abcdefghijklmn");
    FSSpec spec = SpecOf("abcdefghijklmn"); // "TestVol:abcdefghijklmn:" is 23 bytes
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // With room for 10 bytes, the 8 of "TestVol:" and the first 2 of the name are copied. The
    // result is still noErr, so a caller sees the cut only by comparing the returned 23 with its
    // capacity.
    long length = 10;
    EXPECT_EQ(noErr, XFileSpecToNativePath(&spec, buffer, &length));
    EXPECT_EQ(23, length);
    EXPECT_EQ("TestVol:ab", std::string(buffer, 10));
    EXPECT_EQ('#', buffer[10]) << "nothing beyond the capacity";
    // The length has to be set again before each call, because the call before has replaced the
    // capacity with 23.
    length = 0;
    EXPECT_EQ(noErr, XFileSpecToNativePath(&spec, nullptr, &length));
    EXPECT_EQ(23, length) << "a null buffer asks for the length";
    length = 5;
    EXPECT_EQ(noErr, FileSpecToNativePath(&spec, buffer, &length));
    EXPECT_EQ(23, length);
    EXPECT_EQ("TestV", std::string(buffer, 5));
}

TEST_F(KFilesTest, NativePathToFileSpecAnswersEachKindOfPath) {
    MakeFolder("Movies");
    WriteFile("Movies/clip.mov", "data");
    struct Case {
        std::string path;
        OSErr result;
        const char* name;
        bool insideMovies;
    } cases[] = {
        {"TestVol:Movies:clip.mov", noErr, "clip.mov", true},
        {"TestVol:Movies", noErr, "Movies", false},
        {"TestVol:Movies:missing.mov", fnfErr, "missing.mov", true},
        {"TestVol:NoFolder:clip.mov", dirNFErr, "", false},
        {"TestVol:Movies:" + std::string(32, 'n'), bdNamErr, "", false},
    };
    for (const Case& c : cases) {
        FSSpec spec;
        // The filler makes sure that the name and parent checked below were written by this call
        // and not left over from the case before.
        std::memset(&spec, 0x55, sizeof spec);
        EXPECT_EQ(c.result, NativePathToFileSpec(c.path.data(), long(c.path.size()), &spec)) << c.path;
        // The specification is looked at only after noErr and fnfErr; for the other results the
        // test expects nothing of its contents.
        if (c.result == noErr || c.result == fnfErr) {
            EXPECT_EQ(c.name, NameOf(spec)) << c.path;
            if (c.insideMovies) {
                EXPECT_EQ(DirIDOf("Movies"), long(spec.parID)) << c.path;
            }
        }
    }
    CTextBlock empty;
    FSSpec spec;
    EXPECT_EQ(paramErr, CTextBlockToFileSpec(&empty, &spec));
    EXPECT_TRUE(IsFolderPath("TestVol:Movies:"));
    EXPECT_FALSE(IsFolderPath("TestVol:Movies:clip.mov"));
}

TEST_F(KFilesTest, TextsOfMissingItemsAreFilledOnlyByTheExtendedConversion) {
    MakeFolder("Movies");
    FSSpec missing = SpecOf("Movies:new.mov");
    // Both blocks start with the same text, so it shows which conversion has replaced it.
    CTextBlock x("old"), plain("old");
    EXPECT_EQ(noErr, XFileSpecToCTextBlock(&missing, &x));
    EXPECT_EQ("TestVol:Movies:new.mov", Text(x));
    EXPECT_EQ(fnfErr, FileSpecToCTextBlock(&missing, &plain));
    EXPECT_EQ("old", Text(plain)) << "the plain conversion touches nothing on an error";
    x.SetLength(0);
    plain.SetLength(0);
}

// An FSSpec names a folder by its parent's ID and its own name. The parent of new.mov is thus
// "Movies" with the root's ID beside it, not the ID of Movies itself.
TEST_F(KFilesTest, ParentFolderOfAMissingItem) {
    MakeFolder("Movies");
    FSSpec missing = SpecOf("Movies:new.mov"), parent;
    ASSERT_EQ(noErr, GetParentFolderSpec(&missing, &parent));
    EXPECT_EQ("Movies", NameOf(parent));
    EXPECT_EQ(long(fsRtDirID), long(parent.parID));
}

TEST_F(KFilesTest, TemporaryNamesCountInHexadecimal) {
    MakeFolder("T");
    FSSpec folder = SpecOf("T"), spec;
    const char* expected[] = {"tmp.mov",   "tmp.1.mov", "tmp.2.mov", "tmp.3.mov", "tmp.4.mov", "tmp.5.mov",
                              "tmp.6.mov", "tmp.7.mov", "tmp.8.mov", "tmp.9.mov", "tmp.A.mov", "tmp.B.mov"};
    for (const char* name : expected) {
        // Here fnfErr means success: the name is free. Each name is then taken by a real file,
        // which forces the next call one step further; the first has no number, and the tenth
        // numbered one is A, not 10.
        ASSERT_EQ(fnfErr, GetTempFileSpecInFolder(&spec, &folder, "tmp", "mov"));
        EXPECT_EQ(name, NameOf(spec));
        WriteFile(std::string("T/") + name, "x");
    }
    // Without an extension the name gets no dot either.
    ASSERT_EQ(fnfErr, GetTempFileSpecInFolder(&spec, &folder, "base", nullptr));
    EXPECT_EQ("base", NameOf(spec));
}

TEST_F(KFilesTest, TheTemporaryFolderIsTheChewableOneElseTheTemporaryItems) {
    MakeFolder("Chew");
    MakeFolder("Temp");
    TBFiles_SetSpecialFolder(kChewableItemsFolderType, PathOf("Chew").c_str());
    TBFiles_SetSpecialFolder(kTemporaryFolderType, PathOf("Temp").c_str());
    FSSpec spec;
    ASSERT_EQ(noErr, GetTempFolderSpec(&spec));
    EXPECT_EQ("Chew", NameOf(spec));
    // Taking the chewable folder away leads the same call to the Temporary Items folder, and
    // GetTempFileSpec then places its file there too.
    TBFiles_SetSpecialFolder(kChewableItemsFolderType, nullptr);
    ASSERT_EQ(noErr, GetTempFolderSpec(&spec));
    EXPECT_EQ("Temp", NameOf(spec));
    ASSERT_EQ(fnfErr, GetTempFileSpec(&spec, "kv", "tmp"));
    EXPECT_EQ("kv.tmp", NameOf(spec));
    EXPECT_EQ(DirIDOf("Temp"), long(spec.parID));
}

TEST_F(KFilesTest, CopyReplacesTheDestinationOnlyWhenAsked) {
    WriteFile("a.txt", "new");
    WriteFile("b.txt", "old");
    FSSpec a = SpecOf("a.txt"), b = SpecOf("b.txt"), c = SpecOf("c.txt");
    // Without leave to replace, the copy is refused before the old contents are touched.
    EXPECT_EQ(dupFNErr, CopyFileSpec(&a, &b, false));
    EXPECT_EQ("old", ReadFile("b.txt"));
    EXPECT_EQ(noErr, CopyFileSpec(&a, &b, true));
    EXPECT_EQ("new", ReadFile("b.txt"));
    EXPECT_EQ(noErr, CopyFileSpec(&a, &c, true)) << "a missing destination is fine";
    EXPECT_EQ("new", ReadFile("c.txt"));
}

TEST_F(KFilesTest, SafeOutputWritesBesideTheTargetAndReplacesIt) {
    WriteFile("out.mov", "old");
    FSSpec target = SpecOf("out.mov"), temporary;
    // The target exists, so the new data goes to a neighbour with ".1" added to the whole name,
    // and fnfErr says that this name is free. The old file stays intact until the clean-up.
    ASSERT_EQ(fnfErr, CreateSafeOutputFileSpec(&target, &temporary));
    EXPECT_EQ("out.mov.1", NameOf(temporary));
    ASSERT_EQ(noErr, FSpCreate(&temporary, FOUR_CHAR_CODE("TVOD"), FOUR_CHAR_CODE("MooV"), smSystemScript));
    WriteFile("out.mov.1", "new");
    // The first argument is the result of the writing. With 0 the temporary file takes the
    // target's place, and its own name is gone afterwards.
    EXPECT_EQ(noErr, CleanupSafeOutputFileSpec(0, &target, &temporary));
    EXPECT_EQ("new", ReadFile("out.mov"));
    EXPECT_FALSE(Exists("out.mov.1"));

    ASSERT_EQ(fnfErr, CreateSafeOutputFileSpec(&target, &temporary));
    WriteFile("out.mov.1", "failed");
    // With an error the temporary file is deleted, the target keeps its contents and the same
    // error comes back to the caller.
    EXPECT_EQ(ioErr, CleanupSafeOutputFileSpec(ioErr, &target, &temporary));
    EXPECT_FALSE(Exists("out.mov.1")) << "a failed write leaves no temporary file";
    EXPECT_EQ("new", ReadFile("out.mov"));

    FSSpec fresh = SpecOf("fresh.mov");
    ASSERT_EQ(fnfErr, CreateSafeOutputFileSpec(&fresh, &temporary));
    EXPECT_EQ("fresh.mov", NameOf(temporary)) << "a free target is written in place";
    // Target and temporary are the same item here, and no file was ever written; the clean-up must
    // still answer noErr.
    EXPECT_EQ(noErr, CleanupSafeOutputFileSpec(0, &fresh, &temporary));
}

} // namespace
#endif
