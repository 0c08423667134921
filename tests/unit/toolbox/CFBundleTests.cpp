// Core Foundation bundles: creation on folders, Info.plist string values, the main bundle's values set
// by tests, and loading an executable from Contents/MacOS.
#include <dlfcn.h>
#include <unistd.h>

#include "CoreFoundation.h"
#include "FilesTests.h"

using namespace filestest;

namespace {

// Adds a leak check to the test volume: each test must release the bundles, URLs and strings it
// owns, or TearDown reports a different count of live objects.
class CFBundleTest : public TestVolume {
protected:
    void SetUp() override {
        TestVolume::SetUp();
        fLive = TBCF_LiveObjects();
    }
    void TearDown() override {
        // Clears the value first, so that one left set by a failed test neither enters the count
        // nor reaches the next test.
        TBCF_SetMainBundleValue("ThreadingModel", nullptr);
        EXPECT_EQ(fLive, TBCF_LiveObjects()) << "a test leaked objects";
        TestVolume::TearDown();
    }

    // Path and URL are released before returning, so the bundle cannot depend on the caller
    // keeping them. The caller owns the result, which is null when no bundle could be made.
    CFBundleRef Create(const std::string& rel) {
        CFStringRef path = CFStringCreateWithCString(nullptr, PathOf(rel).c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        CFRelease(path);
        return bundle;
    }
    static std::string Value(CFBundleRef bundle, const char* key) {
        CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, k);
        CFRelease(k);
        if (value == nullptr) return "<none>";
        char buffer[256];
        EXPECT_EQ(CFStringGetTypeID(), CFGetTypeID(value));
        EXPECT_TRUE(CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer,
                                       kCFStringEncodingUTF8));
        return buffer;
    }
    // An empty plist text means that no Info.plist is written at all. The MacOS folder is created
    // but left empty.
    void MakeBundle(const std::string& rel, const std::string& plist) {
        MakeFolder(rel);
        MakeFolder(rel + "/Contents");
        MakeFolder(rel + "/Contents/MacOS");
        if (!plist.empty()) WriteFile(rel + "/Contents/Info.plist", plist);
    }
    long fLive = 0;
};

// Each entry tries one thing the reader must handle: escapes, CDATA, an empty element, values that
// are not strings, a key nested in an array and a key inside a comment. Version comes last, so
// finding it shows that the reader gets past all of them.
const char kPlist[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <!-- a comment <key>Hidden</key><string>no</string> -->
    <key>CFBundleIdentifier</key>
    <string>com.example.plug</string>
    <key>Flag</key>
    <true/>
    <key>List</key>
    <array><string>one</string><dict><key>Inner</key><string>deep</string></dict></array>
    <key>Escaped</key>
    <string>a &amp; b &lt;c&gt; &#233;&#x20AC;</string>
    <key>Raw</key>
    <string><![CDATA[<raw> & text]]></string>
    <key>Empty</key>
    <string/>
    <key>Version</key>
    <string>1.6.2</string>
</dict>
</plist>
)";

TEST_F(CFBundleTest, InfoPlistStringValues) {
    MakeBundle("Plug.bundle", kPlist);
    CFBundleRef bundle = Create("Plug.bundle");
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ("com.example.plug", Value(bundle, "CFBundleIdentifier"));
    EXPECT_EQ("1.6.2", Value(bundle, "Version"));
    // The named entities become plain characters and the two numeric ones UTF-8: decimal 233 gives
    // C3 A9 and hexadecimal 20AC gives E2 82 AC.
    EXPECT_EQ("a & b <c> \xC3\xA9\xE2\x82\xAC", Value(bundle, "Escaped"));
    // Inside CDATA the angle brackets and the ampersand are taken literally.
    EXPECT_EQ("<raw> & text", Value(bundle, "Raw"));
    EXPECT_EQ("", Value(bundle, "Empty"));
    EXPECT_EQ("<none>", Value(bundle, "Flag")); // not a string
    EXPECT_EQ("<none>", Value(bundle, "List"));
    EXPECT_EQ("<none>", Value(bundle, "Inner"));  // not at the top
    EXPECT_EQ("<none>", Value(bundle, "Hidden")); // in a comment
    EXPECT_EQ("<none>", Value(bundle, "Missing"));
    CFRelease(bundle);
}

TEST_F(CFBundleTest, ABundleWithoutOrWithADamagedPlistHasNoValues) {
    MakeBundle("Bare.bundle", "");
    MakeBundle("Broken.bundle", "<plist><dict><key>A</key><string>unterminated");
    for (const char* name : {"Bare.bundle", "Broken.bundle"}) {
        CFBundleRef bundle = Create(name);
        // A missing or unreadable plist does not stop the bundle from being created; only its
        // values are absent.
        ASSERT_NE(nullptr, bundle) << name;
        EXPECT_EQ("<none>", Value(bundle, "A")) << name;
        CFRelease(bundle);
    }
}

TEST_F(CFBundleTest, CreateNeedsAnExistingFolder) {
    EXPECT_EQ(nullptr, Create("Missing.bundle"));
    // The path exists here but is a plain file, which is a different failure from the missing path
    // above.
    WriteFile("file.bundle", "");
    EXPECT_EQ(nullptr, Create("file.bundle"));
    EXPECT_EQ(nullptr, CFBundleCreate(nullptr, nullptr));
}

TEST_F(CFBundleTest, CopyBundleURLGivesTheFolder) {
    MakeBundle("Plug.bundle", kPlist);
    CFBundleRef bundle = Create("Plug.bundle");
    // The copied URL belongs to the test, so it is released separately at the end.
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    CFRelease(bundle); // the URL outlives the bundle
    // The bundle was created from a POSIX path; asking for the HFS style gives the volume name and
    // colons as separators.
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLHFSPathStyle);
    char buffer[256];
    ASSERT_TRUE(CFStringGetCString(path, buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ("TestVol:Plug.bundle", buffer);
    CFRelease(path);
    CFRelease(url);
}

TEST_F(CFBundleTest, MainBundleValuesComeFromTheControl) {
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(nullptr, main);
    // Each call returns the same object, and the values set below are read through this one
    // pointer.
    EXPECT_EQ(main, CFBundleGetMainBundle());
    EXPECT_EQ("<none>", Value(main, "ThreadingModel"));
    TBCF_SetMainBundleValue("ThreadingModel", "longjmp");
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(main, CFSTR("ThreadingModel"));
    EXPECT_EQ(kCFCompareEqualTo, CFStringCompare(static_cast<CFStringRef>(value), CFSTR("longjmp"), 0));
    // Setting a key again replaces its value, and setting null removes it.
    TBCF_SetMainBundleValue("ThreadingModel", "preemptive");
    EXPECT_EQ("preemptive", Value(main, "ThreadingModel"));
    TBCF_SetMainBundleValue("ThreadingModel", nullptr);
    EXPECT_EQ("<none>", Value(main, "ThreadingModel"));
    TBCF_SetMainBundleValue("ThreadingModel", "longjmp");
    // A reset also drops the values, so they cannot carry over into a test that begins with one.
    TBControl_Reset();
    EXPECT_EQ("<none>", Value(main, "ThreadingModel"));
    CFRelease(main); // not owned: releasing changes nothing
    EXPECT_EQ(main, CFBundleGetMainBundle());
}

TEST_F(CFBundleTest, LoadsTheExecutableNamedAfterTheFolder) {
    // The toolbox library itself, linked in as the bundle's executable.
    Dl_info info;
    // dladdr gives the path of the file that CFRetain was loaded from, so the test needs no
    // executable of its own.
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&CFRetain), &info));
    MakeBundle("Plug.bundle", "");
    // The link is called Plug, the folder's name without its extension; with no Info.plist there
    // is nothing else to name the executable.
    ASSERT_EQ(0, symlink(info.dli_fname, PathOf("Plug.bundle/Contents/MacOS/Plug").c_str()));
    CFBundleRef bundle = Create("Plug.bundle");
    ASSERT_TRUE(CFBundleLoadExecutable(bundle));
    // The link leads to a library already in the process, so loading it yields the same image and
    // the very address the test itself uses for CFRetain.
    EXPECT_EQ(reinterpret_cast<void*>(&CFRetain),
              CFBundleGetFunctionPointerForName(bundle, CFSTR("CFRetain")));
    EXPECT_EQ(nullptr, CFBundleGetFunctionPointerForName(bundle, CFSTR("NoSuchFunction")));
    CFRelease(bundle);
}

TEST_F(CFBundleTest, AMissingExecutableDoesNotLoad) {
    MakeBundle("Empty.framework", "");
    CFBundleRef bundle = Create("Empty.framework");
    EXPECT_FALSE(CFBundleLoadExecutable(bundle));
    // The function exists in the process, but a bundle whose executable did not load must not find
    // it.
    EXPECT_EQ(nullptr, CFBundleGetFunctionPointerForName(bundle, CFSTR("CFRetain")));
    CFRelease(bundle);
    EXPECT_FALSE(CFBundleLoadExecutable(nullptr));
}

} // namespace
