// Toolbox miscellany: the empty host picture, 'vers' texts from the plug-in's resource file, and
// colon-separated full paths.
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"
#include "Scrap.h"
#include "framework/FourD.h"
#include "framework/utils/ToolboxMisc.h"
#include "tests/unit/toolbox/FilesTests.h"

using filestest::PS;

namespace {

// Toolbox helpers are run here on a test volume, and the handles they return are checked and then
// disposed by the tests. For version texts the fixture builds a resource file from raw bytes and
// makes it the plug-in's own, which is undone when the test ends. Path tests use folders and files
// made on the same volume. The last test stands outside the fixture: it draws a button into an
// offscreen world and reads a pixel back.
class ToolboxMiscTest : public filestest::TestVolume {
protected:
    void TearDown() override {
        // The resource file lies on the test volume, so it is closed before the base fixture tears
        // down.
        if (fResFile > 0) CloseResFile(fResFile);
        FourD::fPackageResFile = fSavedResFile;
        filestest::TestVolume::TearDown();
    }
    // A resource file holding one 'vers' resource, made the plug-in's own.
    void MakeVers(short id, const std::vector<UInt8>& bytes) {
        FSSpec spec = SpecOf("plugin.rsrc");
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVmv"), FOUR_CHAR_CODE("rsrc"), smSystemScript);
        ASSERT_EQ(noErr, ResError());
        fResFile = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_GT(fResFile, 0);
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        // AddResource puts the resource into the current file, so this file must be made current
        // first. The handle then belongs to the resource file and is not disposed here.
        UseResFile(fResFile);
        AddResource(h, FOUR_CHAR_CODE("vers"), id, PS(std::string(1, '\0')));
        ASSERT_EQ(noErr, ResError());
        FourD::fPackageResFile = fResFile;
        // The current file is switched away again, so a version text can be found only through the
        // plug-in's own file reference.
        UseResFile(0);
    }
    static std::string Str(const unsigned char* s) {
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    }

    short fResFile = 0;
    // Read when the fixture is constructed, before a test can replace the reference.
    SInt16 fSavedResFile = FourD::fPackageResFile;
};

TEST_F(ToolboxMiscTest, EmptyPictIsSixteenZeroBytesMadeWhenMissing) {
    Picture** picture = nullptr;
    ASSERT_EQ(noErr, SetEmptyPict(&picture));
    ASSERT_NE(nullptr, picture);
    Handle h = reinterpret_cast<Handle>(picture);
    ASSERT_EQ(16, GetHandleSize(h));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, (*h)[i]);
    // The second call gets a picture that already exists, with the wrong size and contents. It
    // must be reset in the same handle, which is why h is still used for the checks.
    std::memset(*h, 7, 16);
    SetHandleSize(h, 40);
    ASSERT_EQ(noErr, SetEmptyPict(&picture));
    EXPECT_EQ(16, GetHandleSize(h));
    EXPECT_EQ(0, (*h)[15]);
    DisposeHandle(h);
}

TEST_F(ToolboxMiscTest, VersionTextOfTheNumberOrTheShortString) {
    struct Case {
        std::vector<UInt8> bytes;
        // The digits are read from hexadecimal halves: 0x10 is 10, and 0x25 gives ".2.5", with a
        // last part of zero left out. The third byte picks the letter, 0x20 d, 0x40 a, 0x60 b, and
        // 0x80 adds none. The fourth is the number after the letter, so 0x12 reads 12. The seventh
        // byte is the length of the short string.
        const char* text;
    } cases[] = {
        {{0x01, 0x20, 0x60, 0x03, 0, 0, 3, '1', '.', '2'}, "1.2b3"},
        {{0x01, 0x25, 0x80, 0x00, 0, 0, 0}, "1.2.5"},
        {{0x10, 0x10, 0x40, 0x12, 0, 0, 0}, "10.1a12"},
        {{0x02, 0x00, 0x20, 0x01, 0, 0, 0}, "2.0d1"},
    };
    short id = 1;
    for (const Case& c : cases) {
        // Each round closes and deletes the file before making it again, so a resource from the
        // round before cannot be the one found.
        if (fResFile > 0) CloseResFile(fResFile);
        fResFile = 0;
        std::remove(PathOf("plugin.rsrc").c_str());
        MakeVers(id, c.bytes);
        unsigned char out[256];
        GetVersionString(id, out, false);
        EXPECT_EQ(c.text, Str(out));
    }
    unsigned char out[256];
    GetVersionString(id, out, true);
    EXPECT_EQ("", Str(out)) << "the last resource has an empty short string";
    GetVersionString(99, out, false);
    EXPECT_EQ("", Str(out)) << "no resource, no text";
    if (fResFile > 0) CloseResFile(fResFile);
    fResFile = 0;
    std::remove(PathOf("plugin.rsrc").c_str());
    MakeVers(5, {0x01, 0x20, 0x60, 0x03, 0, 0, 3, '1', '.', '2'});
    // The number of this resource would read "1.2b3", so "1.2" shows that the short string was
    // used.
    GetVersionString(5, out, true);
    EXPECT_EQ("1.2", Str(out));
}

#if defined(KV_TARGET_MAC)
// Colon-separated paths are the Mac build's.
TEST_F(ToolboxMiscTest, FullPathsOfVolumesFoldersAndFiles) {
    MakeFolder("a");
    MakeFolder("a/b");
    WriteFile("a/b/c.txt", "x");
    struct Case {
        const char* item;
        // Volumes and folders end in a colon, files do not. The path has no terminating zero that
        // the test relies on, so its length comes from the separate result.
        const char* path;
    } cases[] = {{"a", "TestVol:a:"}, {"a:b", "TestVol:a:b:"}, {"a:b:c.txt", "TestVol:a:b:c.txt"}};
    for (const Case& c : cases) {
        FSSpec spec = SpecOf(c.item);
        short length = 0;
        char** path = nullptr;
        ASSERT_EQ(noErr, zGetFullPath(&spec, &length, &path)) << c.item;
        EXPECT_EQ(c.path, std::string(*path, size_t(length)));
        DisposeHandle(path);
    }
    FSSpec volume;
    // The root's parent together with the volume's name describes the volume itself, whose path is
    // the name and one colon.
    ASSERT_EQ(noErr, FSMakeFSSpec(fVRefNum, fsRtParID, PS(filestest::P("TestVol")), &volume));
    short length = 0;
    char** path = nullptr;
    ASSERT_EQ(noErr, zGetFullPath(&volume, &length, &path));
    EXPECT_EQ("TestVol:", std::string(*path, size_t(length)));
    DisposeHandle(path);
    FSSpec missing = SpecOf("a:none.txt");
    // Both results still hold values from the call before, so null and 0 show that a failure
    // clears them.
    EXPECT_EQ(fnfErr, zGetFullPath(&missing, &length, &path));
    EXPECT_EQ(nullptr, path);
    EXPECT_EQ(0, length);
}

#endif

TEST_F(ToolboxMiscTest, ClipboardFlavoursComeInANewHandle) {
    ASSERT_EQ(noErr, ClearCurrentScrap());
    ScrapRef scrap = nullptr;
    ASSERT_EQ(noErr, GetCurrentScrap(&scrap));
    ASSERT_EQ(noErr, PutScrapFlavor(scrap, FOUR_CHAR_CODE("TEXT"), 0, 5, "hello"));
    // An impossible handle value, so the check after the call can tell that the result was really
    // set. The failing request below does the same to show that it is set to null.
    char** data = reinterpret_cast<char**>(1);
    ASSERT_EQ(noErr, GetFromClip(FOUR_CHAR_CODE("TEXT"), &data));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("hello", std::string(*data, size_t(GetHandleSize(data))));
    EXPECT_FALSE(IsHandleLocked(data));
    DisposeHandle(data);
    EXPECT_EQ(noErr, GetFromClip(FOUR_CHAR_CODE("TEXT"), nullptr)) << "only asks whether it is there";
    data = reinterpret_cast<char**>(1);
    EXPECT_NE(noErr, GetFromClip(FOUR_CHAR_CODE("PICT"), &data));
    EXPECT_EQ(nullptr, data);
}

} // namespace

#include "Controls.h"
#include "MacWindows.h"
#include "QuickDraw.h"

TEST(DoDraw1Control, DrawsTheControlIntoTheCurrentPortNotItsWindow) {
    TBControl_Reset();
    Rect bounds = {40, 40, 140, 240};
    // The window is made invisible, and the button's pixels are looked for only in the offscreen
    // world.
    WindowRef window = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\x04Test"), false, 0,
                                  nullptr, false, 0);
    ASSERT_NE(nullptr, window);
    Rect buttonRect = {10, 10, 30, 90};
    ControlRef button =
        NewControl(window, &buttonRect, reinterpret_cast<ConstStr255Param>("\x02OK"), true, 0, 0, 1, 0, 0);
    ASSERT_NE(nullptr, button);

    GWorldPtr world = nullptr;
    Rect area = {0, 0, 50, 100};
    ASSERT_EQ(0, NewGWorld(&world, 32, &area, nullptr, nullptr, 0));
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    // The world is cleared to white first, so a black pixel must come from the drawing.
    EraseRect(&area);
    DoDraw1Control(button);
    RGBColor edge;
    // The button's rectangle has its top at 10 and runs from 10 to 90 across, so the point 50, 10
    // is the middle of its top edge, in the same coordinates as in the window.
    GetCPixel(50, 10, &edge); // the top edge of the button's frame
    EXPECT_EQ(0, edge.red + edge.green + edge.blue) << "the frame is drawn in black";
    // The old port is made current again before the world is disposed, as the current port must
    // not be one that is gone.
    SetGWorld(savedPort, savedDevice);

    DisposeGWorld(world);
    // Disposing the window also disposes the controls in it, so the button needs no call of its
    // own.
    DisposeWindow(window);
    TBControl_Reset();
}
