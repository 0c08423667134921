// Core Foundation URLs over a test volume: HFS and POSIX styles in and out, unknown volumes, paths
// outside every volume, FSRefs both ways, and the path-component calls — all without leaking objects.
#include <string>

#include "CoreFoundation.h"
#include "FilesTests.h"

using namespace filestest;

namespace {

// Checks the CFURL calls against a test volume holding the folder a and the empty file a/b.mov.
// Tests build URLs through URL() and read them back through PathIn(), which releases the URL, or
// through Text(), which releases the string, so only URLs kept for several calls are released by
// hand. SetUp takes the count of live objects once the base fixture is up, and TearDown compares
// it before the base goes down, so a missing release fails the test that caused it.
class CFURLTest : public TestVolume {
protected:
    void SetUp() override {
        TestVolume::SetUp();
        fLive = TBCF_LiveObjects();
        MakeFolder("a");
        WriteFile("a/b.mov", "");
    }
    void TearDown() override {
        EXPECT_EQ(fLive, TBCF_LiveObjects()) << "a test leaked objects";
        TestVolume::TearDown();
    }

    // Consumes the reference it is given, so pass only the results of Create and Copy calls. A
    // null string gives "<null>", which lets a test expect the absence of a path by comparing
    // text.
    static std::string Text(CFStringRef s) {
        if (s == nullptr) return "<null>";
        char buffer[2048];
        EXPECT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8));
        CFRelease(s);
        return buffer;
    }
    // The caller owns the URL and must release it or hand it to PathIn(). The result may be null,
    // as the last test expects for an empty path.
    static CFURLRef URL(const std::string& path, CFURLPathStyle style, bool isDirectory = false) {
        CFStringRef s = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, style, isDirectory);
        CFRelease(s);
        return url;
    }
    // The path of a URL in a style; the URL is released.
    static std::string PathIn(CFURLRef url, CFURLPathStyle style) {
        std::string path = Text(CFURLCopyFileSystemPath(url, style));
        CFRelease(url);
        return path;
    }
    long fLive = 0;
};

TEST_F(CFURLTest, HFSPathsBecomePosixPathsOverTheVolumes) {
    struct Case {
        std::string hfs;
        std::string posix;
    };
    // The volume's name matches in either case, and a closing colon adds nothing to a folder's
    // path. "TestVol:a::a" enters a, climbs back to the root and enters a again. x and x:y are
    // never created: the conversion does not need the item to exist.
    const Case cases[] = {
        {"TestVol:a:b.mov", PathOf("a/b.mov")}, {"testvol:a:", PathOf("a")}, {"TestVol:", fRoot},
        {"TestVol:x/y", PathOf("x:y")},      // '/' in an HFS name is ':' on disk
        {"TestVol:a::a", PathOf("a")},       // '::' goes up
        {"TestVol:::x", PathOf("x")},        // but never above the volume's root
        {"Nowhere:x", "/Volumes/Nowhere/x"}, // an unknown volume
        {"Macintosh HD:usr", "/usr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.posix, PathIn(URL(c.hfs, kCFURLHFSPathStyle), kCFURLPOSIXPathStyle)) << c.hfs;
}

TEST_F(CFURLTest, PosixPathsBecomeHFSPaths) {
    struct Case {
        std::string posix;
        std::string hfs;
    };
    // A closing slash is dropped for a folder, but the volume's root keeps its colon, since
    // "TestVol:" is the root's whole path.
    const Case cases[] = {
        {PathOf("a/b.mov"), "TestVol:a:b.mov"},
        {PathOf("a") + "/", "TestVol:a"},
        {fRoot, "TestVol:"},
        {PathOf("x:y"), "TestVol:x/y"},
        {PathOf("caf\xC3\xA9"), "TestVol:caf\xC3\xA9"},
        {"/usr/lib", "Macintosh HD:usr:lib"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hfs, PathIn(URL(c.posix, kCFURLPOSIXPathStyle), kCFURLHFSPathStyle)) << c.posix;
}

TEST_F(CFURLTest, APathOutsideEveryVolumeHasNoHFSPath) {
    MakeFolder("mac");
    // The folder is made first, then the volume name is given to it: mac/x becomes "Macintosh
    // HD:x" and /usr/lib falls under no volume.
    TBFiles_AddVolume("Macintosh HD", PathOf("mac").c_str()); // the default volume no longer covers "/"
    EXPECT_EQ("<null>", PathIn(URL("/usr/lib", kCFURLPOSIXPathStyle), kCFURLHFSPathStyle));
    EXPECT_EQ("Macintosh HD:x", PathIn(URL(PathOf("mac/x"), kCFURLPOSIXPathStyle), kCFURLHFSPathStyle));
}

TEST_F(CFURLTest, GetFSRefResolvesOnlyExistingItems) {
    FSRef ref;
    CFURLRef url = URL("TestVol:a:b.mov", kCFURLHFSPathStyle);
    ASSERT_TRUE(CFURLGetFSRef(url, &ref));
    FSSpec spec;
    ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
    // The unary plus passes a plain value, so EXPECT_EQ binds no reference to a field of the
    // struct.
    EXPECT_EQ(fVRefNum, +spec.vRefNum);
    EXPECT_EQ(DirIDOf("a"), +spec.parID);
    EXPECT_EQ("b.mov", NameOf(spec));
    CFRelease(url);

    url = URL("TestVol:a:none.mov", kCFURLHFSPathStyle);
    EXPECT_FALSE(CFURLGetFSRef(url, &ref));
    CFRelease(url);
    // The case before fails on a missing file in an existing folder; this one fails on the volume
    // itself.
    url = URL("Nowhere:x", kCFURLHFSPathStyle);
    EXPECT_FALSE(CFURLGetFSRef(url, &ref));
    CFRelease(url);
}

TEST_F(CFURLTest, URLsFromFSRefsKnowFolders) {
    FSRef ref;
    FSSpec folder = SpecOf("a"), file = SpecOf("a:b.mov");
    ASSERT_EQ(noErr, FSpMakeFSRef(&folder, &ref));
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    EXPECT_EQ(PathOf("a"), PathIn(url, kCFURLPOSIXPathStyle));
    ASSERT_EQ(noErr, FSpMakeFSRef(&file, &ref));
    // PathIn() has already released the first URL, so the variable can be used again without a
    // leak.
    url = CFURLCreateFromFSRef(nullptr, &ref);
    EXPECT_FALSE(CFURLHasDirectoryPath(url));
    EXPECT_EQ("TestVol:a:b.mov", PathIn(url, kCFURLHFSPathStyle));
    FSRef garbage{};
    EXPECT_EQ(nullptr, CFURLCreateFromFSRef(nullptr, &garbage));
}

TEST_F(CFURLTest, PathComponents) {
    CFURLRef file = URL(PathOf("a/b.mov"), kCFURLPOSIXPathStyle);
    EXPECT_EQ("b.mov", Text(CFURLCopyLastPathComponent(file)));
    EXPECT_FALSE(CFURLHasDirectoryPath(file));

    CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(nullptr, file);
    EXPECT_TRUE(CFURLHasDirectoryPath(parent));
    // PathIn() would release parent, which is still needed below, so the path is copied and only
    // the string is consumed.
    EXPECT_EQ(PathOf("a"), Text(CFURLCopyFileSystemPath(parent, kCFURLPOSIXPathStyle)));
    EXPECT_EQ("a", Text(CFURLCopyLastPathComponent(parent)));

    // The last argument alone makes Sub a folder; nothing of that name is on the disk.
    CFURLRef child = CFURLCreateCopyAppendingPathComponent(nullptr, parent, CFSTR("Sub"), true);
    EXPECT_TRUE(CFURLHasDirectoryPath(child));
    EXPECT_EQ("TestVol:a:Sub", Text(CFURLCopyFileSystemPath(child, kCFURLHFSPathStyle)));

    CFURLRef root = URL("/", kCFURLPOSIXPathStyle, true);
    EXPECT_EQ("/", Text(CFURLCopyLastPathComponent(root)));
    // The root is its own parent, yet the call still gives a reference that has to be released.
    CFURLRef above = CFURLCreateCopyDeletingLastPathComponent(nullptr, root);
    EXPECT_EQ("/", Text(CFURLCopyFileSystemPath(above, kCFURLPOSIXPathStyle)));
    for (CFURLRef u : {file, parent, child, root, above})
        CFRelease(u);
}

TEST_F(CFURLTest, WhatIsNoURLAnswersNothing) {
    EXPECT_EQ(nullptr, URL("", kCFURLPOSIXPathStyle));
    EXPECT_EQ(nullptr, URL("C:\\x", kCFURLWindowsPathStyle));
    EXPECT_EQ(nullptr, CFURLCreateWithFileSystemPath(nullptr, nullptr, kCFURLPOSIXPathStyle, false));
    // A constant string is no URL: the copy call has to look at the object's type and answer null.
    CFStringRef notAURL = CFSTR("/tmp");
    EXPECT_EQ(nullptr, CFURLCopyFileSystemPath(reinterpret_cast<CFURLRef>(notAURL), kCFURLPOSIXPathStyle));
    EXPECT_EQ(nullptr, CFURLCopyLastPathComponent(nullptr));
    EXPECT_FALSE(CFURLHasDirectoryPath(nullptr));
    FSRef ref;
    EXPECT_FALSE(CFURLGetFSRef(nullptr, &ref));
    CFURLRef url = URL("/tmp", kCFURLPOSIXPathStyle);
    EXPECT_EQ(CFURLGetTypeID(), CFGetTypeID(url));
    CFRelease(url);
}

} // namespace
