// The test viewers: a frame shown in a window of its size, every image in turn with a click between,
// the Option key stopping the walk, and a file checked and shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "MacWindows.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/posix/ImageViewers.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// Holds at most one importer and its data handle per test: a second Open would overwrite both
// fields and lose the first pair, which TearDown could then no longer release.
class ImageViewersTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override {
        // The importer is closed before the handle it was given is disposed. Doing this here also
        // covers a test that an ASSERT ended early, and it must come before the instance count
        // below, which expects zero.
        if (fImporter) CloseComponent(fImporter);
        if (fData) DisposeHandle(fData);
        EXPECT_EQ(0, TBComponents_LiveInstances());
        TBControl_Reset();
    }
    GraphicsImportComponent Open(OSType subtype, const std::vector<uint8_t>& bytes) {
        fImporter = OpenDefaultComponent(GraphicsImporterComponentType, subtype);
        fData = NewHandle(Size(bytes.size()));
        std::memcpy(*fData, bytes.data(), bytes.size());
        GraphicsImportSetDataHandle(fImporter, fData);
        return fImporter;
    }
    static void Clicks(int n) {
        // One click is two scripted button states, down then up, so Clicks(3) scripts six.
        for (int i = 0; i < n; ++i) {
            TBEvents_ScriptButton(true);
            TBEvents_ScriptButton(false);
        }
    }
    GraphicsImportComponent fImporter = nullptr;
    Handle fData = nullptr;
};

} // namespace

TEST_F(ImageViewersTest, AFrameSizesItsWindowAndKeepsTheImportersMatrix) {
    fixtures::StillOptions o;
    GraphicsImportComponent gi = Open(FOUR_CHAR_CODE("PNGf"), fixtures::MakePNGStill(o));
    // A Rect is top, left, bottom, right, so the window starts 10 by 10 pixels and hidden. The
    // later checks for 32 by 16 and visible therefore pass only if ShowOneFrame resizes and shows
    // it.
    Rect r = {50, 50, 60, 60};
    WindowRef window = NewCWindow(nullptr, &r, nullptr, false, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    ASSERT_NE(nullptr, window);
    // A shift of 5 pixels to the right. The offsets are 16.16 fixed point, so 5 is 5L << 16, while
    // the last column is 2.30, where 0x40000000 is 1.
    MatrixRecord moved = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {5L << 16, 0, 0x40000000}}};
    GraphicsImportSetMatrix(gi, &moved);
    ASSERT_EQ(noErr, ShowOneFrame(gi, window, 1, true));
    EXPECT_TRUE(IsWindowVisible(window));
    Rect bounds;
    GetWindowPortBounds(window, &bounds);
    EXPECT_EQ(32, bounds.right - bounds.left);
    EXPECT_EQ(16, bounds.bottom - bounds.top);
    MatrixRecord back;
    GraphicsImportGetMatrix(gi, &back);
    EXPECT_EQ(5L << 16, back.matrix[2][0]) << "the earlier matrix is set again";
    // Image indexes start at 1, so 2 lies past the end of this still.
    EXPECT_EQ(paramErr, ShowOneFrame(gi, window, 2, false)) << "a one-image file";
    DisposeWindow(window);
}

TEST_F(ImageViewersTest, EveryImageInTurnUntilTheOptionKey) {
    fixtures::StillOptions o;
    o.images = 3;
    GraphicsImportComponent gi = Open(FOUR_CHAR_CODE("GIFf"), fixtures::MakeGIFStill(o));
    // The walk is started from the middle image, so that a leftover index of 1 or 3 can be told
    // from one that was put back.
    GraphicsImportSetImageIndex(gi, 2);
    Clicks(3);
    ASSERT_EQ(noErr, ViewGraphicsImportDraw(gi, 1));
    unsigned long index = 0;
    GraphicsImportGetImageIndex(gi, &index);
    EXPECT_EQ(2u, index) << "the current image is back";
    TBEvents_SetKey(58, true); // Option held: nothing is waited for
    ASSERT_EQ(noErr, ViewGraphicsImportDraw(gi, 1));
    TBEvents_SetKey(58, false);
    // Option was released just before, so this call waits again and needs a click of its own.
    Clicks(1);
    ASSERT_EQ(noErr, ViewGraphicsImportDraw(gi, 0)) << "the current image, one click";
}

TEST_F(ImageViewersTest, AFileIsCheckedThenShown) {
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
                                         ("kv-viewer-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    fixtures::StillOptions o;
    std::vector<uint8_t> png = fixtures::MakePNGStill(o);
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before it is read.
    std::ofstream((folder / "a.png").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    FSSpec file;
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec((folder / "a.png").c_str(), &file));
    Clicks(1);
    EXPECT_EQ(noErr, CheckImageFile(&file, 0));
    FSSpec missing;
    // The result is not checked, because the name has no file behind it; the missing file must be
    // reported by CheckImageFile itself.
    TBFiles_PathToFSSpec((folder / "none.png").c_str(), &missing);
    EXPECT_EQ(fnfErr, CheckImageFile(&missing, 0));
    std::filesystem::remove_all(folder);
}

TEST_F(ImageViewersTest, RawDataDecompressedInOneCallOrThroughASequence) {
    fixtures::StillOptions o;
    GraphicsImportComponent gi = Open(FOUR_CHAR_CODE("JPEG"), fixtures::MakeJPEGStill(o));
    // Windows are counted against this start value, so a window left open by either method shows
    // up as a difference.
    const long windows = TBWindows_Count();
    for (long method : {0L, 1L}) {
        Clicks(1);
        EXPECT_EQ(noErr, ViewImageUsingDecompressor(gi, nullptr, method)) << method;
        EXPECT_EQ(windows, TBWindows_Count()) << "the window is gone";
    }
    // Only 0 and 1 are methods. No click is scripted here, as the call is refused without showing
    // anything.
    EXPECT_EQ(paramErr, ViewImageUsingDecompressor(gi, nullptr, 2));
    EXPECT_EQ(paramErr, ViewImageUsingDecompressor(nullptr, nullptr, 0));
}

TEST_F(ImageViewersTest, AnImageNoCodecDecompressesStopsTheWalk) {
    fixtures::StillOptions o;
    o.images = 3;
    GraphicsImportComponent gi = Open(FOUR_CHAR_CODE("GIFf"), fixtures::MakeGIFStill(o));
    GraphicsImportSetImageIndex(gi, 2);
    const long windows = TBWindows_Count();
    Clicks(3); // nothing waits for them
    // Which error comes back is left open; what matters is that the failure reaches the caller,
    // and that the window and the image index are restored on this path too.
    EXPECT_NE(noErr, ViewImageUsingDecompressor(gi, nullptr, 0));
    EXPECT_EQ(windows, TBWindows_Count());
    unsigned long index = 0;
    GraphicsImportGetImageIndex(gi, &index);
    EXPECT_EQ(2u, index) << "the current image is back";
}
