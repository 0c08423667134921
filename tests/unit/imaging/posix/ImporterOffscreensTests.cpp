// Importer objects drawn into offscreen objects: an image becomes an offscreen of its own depth or of
// a given one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/KPlug.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/posix/COffscreen.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// The caller must dispose the handle, or the count in TearDown fails.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Every test doubles as a leak check: handles alive after the factory is shut down must equal
// those alive before it started. Tests therefore destroy their importers, offscreens and data
// themselves.
class ImporterOffscreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        { SQTMLWMgrPortSetter made; }
        fSavedVersion = gQuickTimeVersion;
        gQuickTimeVersion = 0x07608000;
        // Taken after the port has been set up, so that handles made there are not counted as
        // leaks.
        fLive = TBMem_LiveHandles();
        CImporterFactory::InitFactory();
    }
    void TearDown() override {
        CImporterFactory::DeinitFactory();
        EXPECT_EQ(fLive, TBMem_LiveHandles());
        gQuickTimeVersion = fSavedVersion;
        TBControl_Reset();
    }
    unsigned long fSavedVersion = 0;
    long fLive = 0;
};

} // namespace

TEST_F(ImporterOffscreensTest, AnImageBecomesAnOffscreenObjectOfItsOwnOrAGivenDepth) {
    fixtures::StillOptions o;
    Handle tiff = HandleOf(fixtures::MakeTIFFStill(o));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(tiff, FOUR_CHAR_CODE("TIFF"), &importer));
    COffscreen* offscreen = nullptr;
    // Depth 0 asks for the image's own depth, while 8 further down asks for a given one.
    ASSERT_EQ(noErr, importer->GetAsOffscreen(&offscreen, 0));
    EXPECT_EQ(32, offscreen->width);
    UInt32 value = 0;
    // In an image of 32 by 16, (24, 12) is the middle of the lower right quadrant and (8, 4) that
    // of the upper left. TIFF keeps pixels exactly, so the values must be equal.
    ASSERT_EQ(noErr, offscreen->GetPixelValues(24, 12, 1, 1, &value));
    EXPECT_EQ(0x00FFFFFFu, value) << "the white quadrant";
    ASSERT_EQ(noErr, offscreen->GetPixelValues(8, 4, 1, 1, &value));
    EXPECT_EQ(0x00FF0000u, value) << "the red quadrant";
    delete offscreen;
    CQTOffscreen* qt = nullptr;
    ASSERT_EQ(noErr, importer->GetAsQTOffscreen(&qt, 8));
    EXPECT_EQ(8, (**qt->GetPixMapHandle()).pixelSize);
    delete qt;
    CImporter empty;
    // The pointer still holds the deleted object's address, so the null check proves that a
    // failing call clears its result.
    EXPECT_EQ(OSErr(0x8001), empty.GetAsOffscreen(&offscreen, 0));
    EXPECT_EQ(nullptr, offscreen);
    // A null target is not an error: nothing is drawn.
    EXPECT_EQ(noErr, importer->DrawOnOffscreen(static_cast<COffscreen*>(nullptr), 1024, 0, nullptr));
    CImporterFactory::DestroyImporter(importer);
    DisposeHandle(tiff);
}
