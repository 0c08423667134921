// The Resource Manager over resource files on disk: writing and reading back (data, names, attributes),
// the chain of open files and its search order, resource handles, string lists, and ResError.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"

namespace fs = std::filesystem;

namespace {

const ResType kTest = FOUR_CHAR_CODE("TEST");
const ResType kText = FOUR_CHAR_CODE("TEXT");
const ResType kStrList = FOUR_CHAR_CODE("STR#");

// A Pascal string made from a C++ string.
struct PStr {
    Str255 s;
    explicit PStr(const std::string& text) {
        // The text may have at most 255 bytes: the length must fit one byte and the characters the
        // rest of the Str255.
        s[0] = UInt8(text.size());
        std::memcpy(s + 1, text.data(), text.size());
    }
    // The pointer leads into this object. A temporary in a call's arguments lives until the call
    // is over, but the pointer must not be kept longer.
    operator ConstStr255Param() const { return s; }
};

std::string FromP(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class ResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        static int counter = 0;
        fDir = fs::temp_directory_path() /
               ("kvres" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(fDir);
    }
    void TearDown() override {
        TBControl_Reset();
        fs::remove_all(fDir);
    }

    std::string PathOf(const std::string& name) const { return (fDir / name).string(); }

    FSSpec Spec(const std::string& name) const {
        FSSpec spec = {};
        const OSErr err = TBFiles_PathToFSSpec(PathOf(name).c_str(), &spec);
        // A file that does not exist yet is fine, since its spec is still needed to create it or
        // to try opening it.
        EXPECT_TRUE(err == noErr || err == fnfErr) << err;
        return spec;
    }

    // The caller owns the handle until AddResource accepts it; after a refusal it still has to be
    // disposed.
    static Handle Data(const std::string& text) {
        Handle h = NewHandle(Size(text.size()));
        if (!text.empty()) std::memcpy(*h, text.data(), text.size());
        return h;
    }
    // Answers an empty string for a null handle and for one whose data is not loaded, as well as
    // for an empty resource. Where the difference matters, a test must check the handle first.
    static std::string Contents(Handle h) { return h && *h ? std::string(*h, size_t(GetHandleSize(h))) : ""; }

    // Creates a resource file holding the given resources of type kTest, and closes it.
    struct Item {
        SInt16 id;
        std::string data;
        std::string name;
    };
    // An ASSERT that fails in here ends only this helper, and the calling test goes on; the tests
    // that check the result of Open stop there instead.
    void MakeFile(const std::string& file, const std::vector<Item>& items, ResType type = kTest) {
        const FSSpec spec = Spec(file);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVML"), FOUR_CHAR_CODE("rsrc"), 0);
        ASSERT_EQ(noErr, ResError());
        const short ref = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_GT(ref, 0);
        for (const Item& item : items) {
            AddResource(Data(item.data), type, item.id, PStr(item.name));
            ASSERT_EQ(noErr, ResError());
        }
        // Closing writes the resources to disk and disposes the handles made by Data.
        CloseResFile(ref);
        ASSERT_EQ(noErr, ResError());
    }

    short Open(const std::string& file, SInt8 permission = fsRdWrPerm) {
        const FSSpec spec = Spec(file);
        return FSpOpenResFile(&spec, permission);
    }

    fs::path fDir;
};

TEST_F(ResourceFileTest, WrittenResourcesReadBackWithNamesAndAttributes) {
    // The explicit length 3 is needed because the body begins with a zero byte, at which a plain
    // literal would end. The negative id checks that ids are read back as signed.
    MakeFile("round.rsrc", {{128, "first body", "First"}, {-7, std::string("\0\1\2", 3), ""}});
    short ref = Open("round.rsrc");
    ASSERT_GT(ref, 0);
    Handle text = NewHandle(0);
    AddResource(text, kText, 5, PStr("Readme"));
    ASSERT_EQ(noErr, ResError());
    // Attributes belong to the resource's entry in the file's map, so they can be set only once
    // the handle has been added.
    SetResAttrs(text, resPurgeable | resPreload);
    ASSERT_EQ(noErr, ResError());
    CloseResFile(ref);

    ref = Open("round.rsrc", fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(ref, CurResFile());
    EXPECT_EQ(2, Count1Resources(kTest));
    EXPECT_EQ(1, Count1Resources(kText));
    EXPECT_EQ(2, Count1Types());

    Handle first = Get1Resource(kTest, 128);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("first body", Contents(first));
    short id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(first, &id, &type, name);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ(128, id);
    EXPECT_EQ(kTest, type);
    EXPECT_EQ("First", FromP(name));

    Handle binary = Get1Resource(kTest, -7);
    EXPECT_EQ(std::string("\0\1\2", 3), Contents(binary));
    // The null pointers stand for answers that are not wanted. `name` still holds "First" from
    // above, so the empty result shows that it was overwritten.
    GetResInfo(binary, nullptr, nullptr, name);
    EXPECT_EQ("", FromP(name));

    Handle readme = Get1NamedResource(kText, PStr("README")); // names compare without case
    ASSERT_NE(nullptr, readme);
    EXPECT_EQ("", Contents(readme));
    EXPECT_EQ(resPurgeable | resPreload, GetResAttrs(readme));
    EXPECT_EQ(ref, HomeResFile(readme));
}

TEST_F(ResourceFileTest, ResourceHandleIsSharedUntilReleased) {
    MakeFile("shared.rsrc", {{1, "one", ""}});
    ASSERT_GT(Open("shared.rsrc"), 0);
    // Counted after the open, so that the difference below is the resource's own handle and
    // nothing the open may have allocated.
    const long baseline = TBMem_LiveHandles();
    Handle a = GetResource(kTest, 1);
    Handle b = GetResource(kTest, 1);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(baseline + 1, TBMem_LiveHandles());
    // 0x20 is the bit in the handle's state that marks a resource. It must be clear again once a
    // handle is detached or removed, or when adding it was refused.
    EXPECT_EQ(0x20, HGetState(a) & 0x20);

    ReleaseResource(a);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ(baseline, TBMem_LiveHandles());
    EXPECT_FALSE(IsHandleValid(a));
    Handle again = GetResource(kTest, 1);
    EXPECT_EQ("one", Contents(again));
}

TEST_F(ResourceFileTest, DetachedResourceIsAPlainHandleThatOutlivesItsFile) {
    MakeFile("detach.rsrc", {{1, "one", ""}});
    const short ref = Open("detach.rsrc");
    Handle h = GetResource(kTest, 1);
    DetachResource(h);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ(0, HGetState(h) & 0x20);
    EXPECT_EQ(-1, HomeResFile(h));
    EXPECT_EQ(resNotFound, ResError());
    // Detaching made the file forget `h`, so the same id is loaded again into a second handle.
    // Closing then disposes that one, while `h` belongs to the test, which must dispose it.
    Handle fresh = GetResource(kTest, 1);
    EXPECT_NE(h, fresh);
    CloseResFile(ref);
    EXPECT_FALSE(IsHandleValid(fresh)); // closing disposed the file's resource handles
    ASSERT_TRUE(IsHandleValid(h));
    EXPECT_EQ("one", Contents(h));
    DisposeHandle(h);
}

TEST_F(ResourceFileTest, DisposingAResourceHandleDoesNotLeaveTheMapPointingAtIt) {
    MakeFile("dispose.rsrc", {{1, "one", ""}});
    ASSERT_GT(Open("dispose.rsrc"), 0);
    Handle h = GetResource(kTest, 1);
    // Disposes the handle without telling the Resource Manager. The next GetResource must notice
    // and load from the file again, not answer the dead handle.
    DisposeHandle(h);
    Handle again = GetResource(kTest, 1);
    ASSERT_TRUE(IsHandleValid(again));
    EXPECT_EQ("one", Contents(again));
}

TEST_F(ResourceFileTest, ChainIsSearchedFromTheCurrentFileDown) {
    MakeFile("older.rsrc", {{1, "older one", ""}, {2, "older two", ""}});
    MakeFile("newer.rsrc", {{1, "newer one", ""}, {3, "newer three", ""}});
    EXPECT_EQ(0, CurResFile());
    const short older = Open("older.rsrc");
    const short newer = Open("newer.rsrc");
    ASSERT_GT(older, 0);
    ASSERT_GT(newer, 0);
    ASSERT_NE(older, newer);
    // The file opened last is on top of the chain and becomes the current one.
    EXPECT_EQ(newer, CurResFile());

    EXPECT_EQ("newer one", Contents(GetResource(kTest, 1)));
    EXPECT_EQ("older two", Contents(GetResource(kTest, 2)));
    EXPECT_EQ(older, HomeResFile(GetResource(kTest, 2)));
    EXPECT_EQ(nullptr, Get1Resource(kTest, 2));
    EXPECT_EQ(resNotFound, ResError());
    // Resources are counted per file, so id 1 counts twice: 2 + 2 = 4. Indexes run through the
    // newer file first, 1 and 2, then the older, 3 and 4, which makes 0 and 5 the nearest ones
    // outside.
    EXPECT_EQ(4, CountResources(kTest));
    EXPECT_EQ(2, Count1Resources(kTest));
    EXPECT_EQ("newer one", Contents(GetIndResource(kTest, 1)));
    EXPECT_EQ("older one", Contents(GetIndResource(kTest, 3)));
    EXPECT_EQ(nullptr, GetIndResource(kTest, 5));
    EXPECT_EQ(nullptr, GetIndResource(kTest, 0));

    UseResFile(older);
    EXPECT_EQ(older, CurResFile());
    EXPECT_EQ("older one", Contents(GetResource(kTest, 1)));
    EXPECT_EQ(nullptr, GetResource(kTest, 3)); // the newer file is above the current one
    EXPECT_EQ(resNotFound, ResError());
    EXPECT_EQ(2, CountResources(kTest));

    // A number that is not open is refused without disturbing the current file.
    UseResFile(999);
    EXPECT_EQ(resFNotFound, ResError());
    EXPECT_EQ(older, CurResFile());

    // The newer file must be current again before it is closed, or the check after it would not
    // show that the current file moves down the chain.
    UseResFile(newer);
    CloseResFile(newer);
    EXPECT_EQ(older, CurResFile()); // the file below becomes current
    CloseResFile(older);
    EXPECT_EQ(0, CurResFile());
    EXPECT_EQ(0, TBRes_OpenFiles());
}

TEST_F(ResourceFileTest, OpeningAnOpenFileAnswersItsNumberAndKeepsTheCurrentFile) {
    MakeFile("a.rsrc", {{1, "a", ""}});
    MakeFile("b.rsrc", {{1, "b", ""}});
    const short a = Open("a.rsrc");
    const short b = Open("b.rsrc");
    // Opening twice gives no second entry in the chain: the number is the same, two files stay
    // open, and `b` stays current, so code that reopens a file to search it must call UseResFile
    // itself.
    EXPECT_EQ(a, Open("a.rsrc"));
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ(b, CurResFile());
    EXPECT_EQ(2, TBRes_OpenFiles());
}

TEST_F(ResourceFileTest, ChangesAreWrittenOnUpdateAndClose) {
    MakeFile("change.rsrc", {{1, "one", ""}, {2, "two", ""}, {3, "three", "Three"}});
    short ref = Open("change.rsrc");
    Handle one = GetResource(kTest, 1);
    // The body grows from 3 to 8 bytes, so the update cannot simply write over the old one in its
    // place.
    SetHandleSize(one, 8);
    std::memcpy(*one, "ONE+more", 8);
    // Marks the resource as changed; editing the handle's bytes alone gives the Resource Manager
    // no sign that there is something to write.
    ChangedResource(one);
    EXPECT_EQ(noErr, ResError());
    UpdateResFile(ref);
    EXPECT_EQ(noErr, ResError());

    Handle two = GetResource(kTest, 2);
    // Takes the resource out of the map but leaves the handle alive as a plain one, which the test
    // then has to dispose.
    RemoveResource(two);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ(0, HGetState(two) & 0x20);
    DisposeHandle(two);

    Handle three = GetResource(kTest, 3);
    // The id and name are stored in the map, not in the body, so they must reach the file on
    // closing without a ChangedResource call.
    SetResInfo(three, 30, PStr("Thirty"));
    EXPECT_EQ(noErr, ResError());
    CloseResFile(ref);

    ref = Open("change.rsrc", fsRdPerm);
    EXPECT_EQ("ONE+more", Contents(Get1Resource(kTest, 1)));
    EXPECT_EQ(nullptr, Get1Resource(kTest, 2));
    EXPECT_EQ(nullptr, Get1Resource(kTest, 3));
    EXPECT_EQ("three", Contents(Get1NamedResource(kTest, PStr("Thirty"))));
    EXPECT_EQ(2, Count1Resources(kTest));
}

TEST_F(ResourceFileTest, ChangedDataSurvivesReleaseBeforeTheUpdate) {
    MakeFile("release.rsrc", {{1, "old", ""}});
    short ref = Open("release.rsrc");
    Handle h = GetResource(kTest, 1);
    std::memcpy(*h, "new", 3);
    ChangedResource(h);
    // The changed bytes exist only in memory here, so the release must keep them for the write on
    // closing; otherwise "old" would come back.
    ReleaseResource(h);
    CloseResFile(ref);
    ref = Open("release.rsrc");
    EXPECT_EQ("new", Contents(GetResource(kTest, 1)));
}

TEST_F(ResourceFileTest, WriteResourceWritesTheFileAtOnce) {
    MakeFile("write.rsrc", {{1, "old", ""}});
    const short ref = Open("write.rsrc");
    Handle h = GetResource(kTest, 1);
    std::memcpy(*h, "new", 3);
    ChangedResource(h);
    WriteResource(h);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ(0, GetResAttrs(h) & resChanged);
    // The file is read from disk while still open as a resource file, which shows that the write
    // did not wait for the close. The absence of "old" shows that the former body is not left
    // behind in it.
    std::ifstream in(PathOf("write.rsrc"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, bytes.find("new"));
    EXPECT_EQ(std::string::npos, bytes.find("old"));
    CloseResFile(ref);
}

TEST_F(ResourceFileTest, ReadOnlyFileRefusesChanges) {
    MakeFile("ro.rsrc", {{1, "one", ""}});
    const short ref = Open("ro.rsrc", fsRdPerm);
    Handle h = GetResource(kTest, 1);
    // Each kind of change has its own error on a read-only file: resAttrErr for marking,
    // rmvResFailed for removing and addResFailed for adding.
    ChangedResource(h);
    EXPECT_EQ(resAttrErr, ResError());
    RemoveResource(h);
    EXPECT_EQ(rmvResFailed, ResError());
    Handle extra = Data("x");
    AddResource(extra, kTest, 2, nullptr);
    EXPECT_EQ(addResFailed, ResError());
    // A refused add must leave the handle as it was, plain and owned by the caller.
    EXPECT_EQ(0, HGetState(extra) & 0x20);
    DisposeHandle(extra);
    CloseResFile(ref);
    EXPECT_EQ(noErr, ResError());
}

TEST_F(ResourceFileTest, AddResourceRefusesDuplicatesAndNonHandles) {
    MakeFile("dup.rsrc", {{1, "one", ""}});
    ASSERT_GT(Open("dup.rsrc"), 0);
    Handle h = Data("again");
    AddResource(h, kTest, 1, nullptr);
    EXPECT_EQ(addResFailed, ResError());
    AddResource(nullptr, kTest, 9, nullptr);
    EXPECT_EQ(addResFailed, ResError());
    // One handle can stand for only one resource, so adding it again is refused even though id 9
    // is free.
    AddResource(GetResource(kTest, 1), kTest, 9, nullptr); // already a resource
    EXPECT_EQ(addResFailed, ResError());
    const short unique = Unique1ID(kTest);
    EXPECT_GE(unique, 128);
    // The handle is the one refused above as a duplicate, so this also shows that a refusal leaves
    // it usable. Once its id is taken, Unique1ID must offer another.
    AddResource(h, kTest, unique, nullptr);
    EXPECT_EQ(noErr, ResError());
    EXPECT_NE(unique, Unique1ID(kTest));
}

TEST_F(ResourceFileTest, CreatingOverAnExistingResourceFileFails) {
    MakeFile("exists.rsrc", {{1, "one", ""}});
    const FSSpec spec = Spec("exists.rsrc");
    // Creating must not empty a file that already has resources; the body read back below is the
    // proof.
    FSpCreateResFile(&spec, 0, 0, 0);
    EXPECT_EQ(dupFNErr, ResError());
    const short ref = Open("exists.rsrc");
    EXPECT_EQ("one", Contents(GetResource(kTest, 1))); // untouched
    CloseResFile(ref);

    const FSSpec fresh = Spec("fresh.rsrc");
    FSpCreateResFile(&fresh, 0, 0, 0);
    EXPECT_EQ(noErr, ResError());
    // A file with no resources is still a valid one: it opens and simply has no types.
    const short empty = FSpOpenResFile(&fresh, fsRdPerm);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(0, Count1Types());
}

TEST_F(ResourceFileTest, OpeningAMissingFileFails) {
    EXPECT_EQ(-1, Open("missing.rsrc"));
    EXPECT_EQ(fnfErr, ResError());
    EXPECT_EQ(0, CurResFile());
    // A null spec is told apart from a missing file by paramErr, though both answer -1.
    EXPECT_EQ(-1, FSpOpenResFile(nullptr, fsRdPerm));
    EXPECT_EQ(paramErr, ResError());
}

TEST_F(ResourceFileTest, ResErrorTellsTheOutcomeOfEveryCall) {
    MakeFile("err.rsrc", {{1, "one", ""}});
    const short ref = Open("err.rsrc");
    Handle plain = Data("plain");
    struct Case {
        const char* name;
        std::function<void()> call;
        OSErr expected;
    };
    const std::vector<Case> cases = {
        {"GetResource missing", [] { GetResource(kTest, 42); }, resNotFound},
        {"GetResource", [] { GetResource(kTest, 1); }, noErr},
        {"GetNamedResource missing", [] { GetNamedResource(kTest, PStr("none")); }, resNotFound},
        {"HomeResFile plain", [&] { HomeResFile(plain); }, resNotFound},
        {"ReleaseResource plain", [&] { ReleaseResource(plain); }, resNotFound},
        {"DetachResource plain", [&] { DetachResource(plain); }, resNotFound},
        {"ChangedResource plain", [&] { ChangedResource(plain); }, resNotFound},
        {"RemoveResource plain", [&] { RemoveResource(plain); }, rmvResFailed},
        {"GetResInfo plain", [&] { GetResInfo(plain, nullptr, nullptr, nullptr); }, resNotFound},
        {"UseResFile bad", [] { UseResFile(12345); }, resFNotFound},
        {"UseResFile", [&] { UseResFile(ref); }, noErr},
        {"UpdateResFile bad", [] { UpdateResFile(-3); }, resFNotFound},
        {"UpdateResFile", [&] { UpdateResFile(ref); }, noErr},
        {"CloseResFile bad", [] { CloseResFile(777); }, resFNotFound},
        {"Count1Resources", [] { Count1Resources(kTest); }, noErr},
        {"Get1IndResource out of range", [] { Get1IndResource(kTest, 2); }, resNotFound},
    };
    for (const Case& c : cases) {
        // Puts the opposite result in place before each call: an error where success is expected,
        // and success where an error is. A call that forgot to set ResError would otherwise pass
        // on what the one before it left.
        if (c.expected == noErr)
            GetResource(kTest, 42); // leave a non-zero error behind
        else
            UseResFile(ref);
        c.call();
        EXPECT_EQ(c.expected, ResError()) << c.name;
    }
    // None of the refused calls, ReleaseResource included, may have disposed the plain handle, so
    // it is still the test's to dispose.
    DisposeHandle(plain);
}

TEST_F(ResourceFileTest, LoadFlagOffGivesAnEmptyHandleThatLoadResourceFills) {
    MakeFile("load.rsrc", {{1, "lazy", ""}});
    ASSERT_GT(Open("load.rsrc"), 0);
    // The setting is global and not tied to a file, so it is turned back on right after the one
    // call, ahead of the ASSERT that could end the test early.
    SetResLoad(false);
    Handle h = GetResource(kTest, 1);
    SetResLoad(true);
    ASSERT_NE(nullptr, h);
    // The handle exists but its data pointer is null. LoadResource fills this same handle, so
    // copies of it made earlier stay good.
    EXPECT_EQ(nullptr, *h);
    LoadResource(h);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ("lazy", Contents(h));
}

TEST_F(ResourceFileTest, LockedResourceLoadsLockedAlsoWhenLoadedLater) {
    MakeFile("locked.rsrc", {{1, "fixed", ""}});
    short ref = Open("locked.rsrc");
    // The attribute is saved by the close, so the reopened file loads the resource locked without
    // being asked again.
    SetResAttrs(GetResource(kTest, 1), resLocked);
    CloseResFile(ref);
    ref = Open("locked.rsrc");
    Handle h = GetResource(kTest, 1);
    EXPECT_EQ("fixed", Contents(h));
    EXPECT_TRUE(IsHandleLocked(h));
    // Without the release the next GetResource would answer the loaded handle, and the path that
    // fills an empty handle and locks it afterwards would not run.
    ReleaseResource(h);
    SetResLoad(false);
    h = GetResource(kTest, 1);
    SetResLoad(true);
    LoadResource(h);
    EXPECT_EQ(noErr, ResError());
    EXPECT_EQ("fixed", Contents(h));
    EXPECT_TRUE(IsHandleLocked(h));
}

TEST_F(ResourceFileTest, FailedAllocationGivesNoResourceAndMemFullErr) {
    MakeFile("mem.rsrc", {{1, "one", ""}});
    ASSERT_GT(Open("mem.rsrc"), 0);
    TBMem_FailAllocations(0, 1);
    EXPECT_EQ(nullptr, GetResource(kTest, 1));
    EXPECT_EQ(memFullErr, ResError());
    // Lets allocations succeed again. The failed load must have left the map entry intact, so the
    // same request now works.
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ("one", Contents(GetResource(kTest, 1)));
}

TEST_F(ResourceFileTest, ClosingEveryFileReturnsTheHandleCount) {
    // Counted before the file is made, so the final check also covers the handles that MakeFile
    // handed to AddResource.
    const long baseline = TBMem_LiveHandles();
    MakeFile("count.rsrc", {{1, "one", ""}, {2, "two", ""}});
    const short ref = Open("count.rsrc");
    GetResource(kTest, 1);
    GetResource(kTest, 2);
    EXPECT_EQ(baseline + 2, TBMem_LiveHandles());
    CloseResFile(ref);
    EXPECT_EQ(baseline, TBMem_LiveHandles());
}

// A string list body: a count, then the strings (a list may claim more strings than it holds).
std::string StringList(int count, const std::vector<std::string>& strings) {
    // The count is given apart from the strings so that a list can lie about its length. It is
    // written as two bytes, high byte first, and each string gets a length byte: a count of 3 with
    // "alpha", "" and "gamma" gives 00 03, 05 alpha, 00, 05 gamma.
    std::string body;
    body += char(count >> 8);
    body += char(count & 0xFF);
    for (const std::string& s : strings)
        body += char(s.size()) + s;
    return body;
}

TEST_F(ResourceFileTest, GetIndStringReadsStringListsAndAnswersEmptyOutsideThem) {
    // List 100 is sound, list 101 claims five strings but holds two, and list 102 is one byte
    // long, too short even for its count. Reading must stop at the end of the body, whatever the
    // count says.
    MakeFile("strings.rsrc",
             {{100, StringList(3, {"alpha", "", "gamma"}), ""},
              {101, StringList(5, {"only", "two"}), ""},
              {102, std::string("\0", 1), ""}},
             kStrList);
    ASSERT_GT(Open("strings.rsrc"), 0);
    struct Case {
        short list;
        short index;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {100, 1, "alpha"}, {100, 2, ""}, {100, 3, "gamma"}, {100, 4, ""}, {100, 0, ""}, {100, -1, ""},
        {101, 2, "two"},   {101, 3, ""}, {101, 5, ""},      {102, 1, ""}, {999, 1, ""},
    };
    for (const Case& c : cases) {
        Str255 out;
        // A length other than zero beforehand, so that a buffer left untouched cannot pass for an
        // empty string.
        out[0] = 9;
        GetIndString(out, c.list, c.index);
        EXPECT_EQ(c.expected, FromP(out)) << c.list << "/" << c.index;
    }
}

} // namespace
