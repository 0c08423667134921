// The open dialogs' previews, made only on a system before Mac OS X: the movie preview plays the chosen
// movie under a controller, the image preview draws the chosen image unless its first frame is too
// big; and the first-frame estimate behind that limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/NavDialogs.h"
#include "imaging/QTCatalogues.h"
#include "platform/mac/MacUtils.h"
#include "tests/fixtures/MovieFixtures.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// Runs the scripted dialogs under a chosen system version. The version, the preview limit and the
// scripted choice are global state, so each test sets what it needs and TearDown puts the limit
// back.
class NavPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        QTUtils_Init();
        fFolder = std::filesystem::temp_directory_path() / ("kv-preview-" + std::to_string(getpid()));
        std::filesystem::create_directories(fFolder);
        fFolder = std::filesystem::canonical(fFolder);
        TBNav_ScriptFolder(fFolder.c_str());
    }
    void TearDown() override {
        QTUtils_Deinit();
        gNavUtilsMaxPreviewPixmapSize = 0x1000000;
        Restart();
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    // The system answers again (and is asked again).
    void System(SInt32 version) {
        // The version is in binary-coded digits: 0x0922 is 9.2.2 and 0x1040 is 10.4. Setting it
        // has no effect on what was read earlier, hence the restart.
        TBGestalt_Set(FOUR_CHAR_CODE("sysv"), version, noErr);
        Restart();
    }
    static void Restart() {
        DeinitXUtils();
        InitXUtils();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (fFolder / name).string();
        // The temporary stream closes the file at the end of the statement, before a dialog can
        // choose it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::filesystem::path fFolder;
};

} // namespace

TEST_F(NavPreviewTest, OnlyASystemBeforeMacOSXPreviewsImages) {
    fixtures::StillOptions o;
    const std::string path = Write("photo.png", fixtures::MakePNGStill(o));
    // On 10.4 no preview is asked for. On 9.2.2 it is asked for and drawn while the estimate fits
    // the limit. The 32 by 16 PNG is estimated at 2048 bytes, so a limit of 100 lets the preview
    // be asked for but not drawn.
    struct Case {
        SInt32 system;
        long maxBytes;
        long previews, drawn;
    } cases[] = {{0x1040, 0x1000000, 0, 0}, {0x0922, 0x1000000, 1, 1}, {0x0922, 100, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        System(c.system);
        gNavUtilsMaxPreviewPixmapSize = c.maxBytes;
        // The counts run on over the cases, so each case compares against its own start. The
        // argument false counts previews asked for, true those drawn.
        const long before = TBNav_PreviewCount(false), drawnBefore = TBNav_PreviewCount(true);
        TBNav_ScriptChoose(path.c_str());
        FSSpec file;
        ASSERT_EQ(noErr, NavGetImageFile(&file, nullptr, nullptr, 3));
        EXPECT_EQ(c.previews, TBNav_PreviewCount(false) - before);
        EXPECT_EQ(c.drawn, TBNav_PreviewCount(true) - drawnBefore);
    }
    EXPECT_EQ(0, TBComponents_LiveInstances()) << "the preview's importer is closed";
}

TEST_F(NavPreviewTest, TheMoviePreviewPlaysUnderAControllerUntilTheDialogEnds) {
    fixtures::MovieBuilder movie;
    movie.AddVideoTrack(40, 30).Frame(0xFF0000, 600);
    const std::string path = (fFolder / "clip.mov").string();
    ASSERT_TRUE(movie.WriteFile(path));
    System(0x0922);
    TBNav_ScriptChoose(path.c_str());
    FSSpec file;
    ASSERT_EQ(noErr, NavGetMovieFile(&file, nullptr, nullptr, 3));
    EXPECT_EQ(1, TBNav_PreviewCount(true)) << "the movie was opened and its controller drawn";
    // These globals carry the preview from one event of the dialog to the next. They must be empty
    // at its end, or a later dialog would start with a disposed movie.
    EXPECT_EQ(nullptr, gPreviewMC) << "the dialog's end disposes the controller";
    EXPECT_EQ(nullptr, gPreviewMovie);
    EXPECT_EQ(0, gLastFileID);
    System(0x1040);
    TBNav_ScriptChoose(path.c_str());
    ASSERT_EQ(noErr, NavGetMovieFile(&file, nullptr, nullptr, 3));
    // The count is still the 1 from the first dialog, so the second one, on 10.4, added none.
    EXPECT_EQ(1, TBNav_PreviewCount(false)) << "Mac OS X shows its own preview";
}

TEST_F(NavPreviewTest, TheFirstFrameEstimatePadsRowsToSixteenBytes) {
    // Both stills are 16 rows high. The GIF is 36 wide because 32 bytes are already a multiple of
    // 16 and would hide the padding: 36 rounds up to 48, and 48 times 16 is 768.
    struct Case {
        const char* subtype;
        std::vector<uint8_t> (*make)(const fixtures::StillOptions&);
        int width;
        long bytes;
    } cases[] = {
        {"PNGf", fixtures::MakePNGStill, 32, 2048}, // 24 bits counted as 32: 128 bytes a row, 16 rows
        {"GIFf", fixtures::MakeGIFStill, 36, 768},  // 8 bits: 36 bytes padded to 48
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        fixtures::StillOptions o;
        o.width = c.width;
        std::vector<uint8_t> bytes = c.make(o);
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        // The type code is built with its first letter in the highest byte, so "PNGf" becomes
        // 0x504E4766. The UInt8 casts keep a signed char from spreading its sign into the higher
        // bytes.
        GraphicsImportComponent gi =
            OpenDefaultComponent(GraphicsImporterComponentType,
                                 OSType(UInt8(c.subtype[0])) << 24 | OSType(UInt8(c.subtype[1])) << 16 |
                                     OSType(UInt8(c.subtype[2])) << 8 | UInt8(c.subtype[3]));
        ASSERT_NE(nullptr, gi);
        GraphicsImportSetDataHandle(gi, h);
        long estimate = 0;
        ASSERT_EQ(noErr, EstimateFirstFrameBytes(gi, &estimate));
        EXPECT_EQ(c.bytes, estimate);
        // The importer is closed before the handle it reads from is disposed.
        CloseComponent(gi);
        DisposeHandle(h);
    }
}
