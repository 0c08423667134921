// The importer factory (copies, registration, destruction) and the description repairs of pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "tests/fixtures/PictFixtures.h"
#include "tests/support/BothHeaps.h"

using fixtures::PictBuilder;
using fixtures::PictImage;

namespace {

// The importer reads QuickTime pictures: the bytes in a handle of QuickTime's memory.
PicHandle QuickTimePicture(const std::vector<uint8_t>& bytes) {
    // The handle is exactly as long as the bytes, so its size can later stand for the picture's
    // length. The caller owns it and gives it back with QTMLDisposeHandle.
    Handle h = QTMLNewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return reinterpret_cast<PicHandle>(h);
}

// Brackets each test with InitFactory and DeinitFactory and compares the live handles of both
// heaps before and after, so a test that leaves a handle behind fails in TearDown even when its
// own checks pass.
class CImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        { SQTMLWMgrPortSetter made; } // the shared port is made once and lives on
        // The count is taken after the shared port exists and before the factory starts: the
        // port's handles belong to the baseline, while whatever the factory allocates must be gone
        // again by TearDown.
        fLive = LiveHandlesOfBothHeaps();
        CImporterFactory::InitFactory();
    }
    void TearDown() override {
        // Shutting down comes before the count because it destroys importers that are still
        // registered. One test has already shut the factory down itself, so a second call in a row
        // must be harmless.
        CImporterFactory::DeinitFactory();
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
        TBControl_Reset();
    }
    long fLive = 0;
};

TEST_F(CImporterTest, PictureImporterReadsTheEmptyPictureBehindA512ByteZeroHeader) {
    PicHandle pict = QuickTimePicture(PictBuilder(1).End().Bytes());
    const Size n = QTMLGetHandleSize(reinterpret_cast<Handle>(pict));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForPict(pict, &importer));
    ASSERT_NE(nullptr, importer);
    EXPECT_TRUE(CImporterFactory::IsAnImporter(importer));
    EXPECT_TRUE(CImporterFactory::IsAComponent(importer->importer));
    EXPECT_TRUE(importer->IsPICTImporter());
    Handle data = nullptr;
    ASSERT_EQ(noErr, OSErr(GraphicsImportGetDataHandle(importer->importer, &data)));
    // The importer works on a data handle of its own, 512 bytes longer than the picture, and not
    // on the handle that was passed in.
    ASSERT_EQ(512 + n, QTMLGetHandleSize(data));
    std::vector<char> zeros(512, 0);
    EXPECT_EQ(0, std::memcmp(*data, zeros.data(), 512));
    EXPECT_EQ(0, std::memcmp(*data + 512, *pict, size_t(n)));
    CImporterFactory::DestroyImporter(importer);
    // From here the pointer serves only as a value to look up; nothing may be read through it.
    EXPECT_FALSE(CImporterFactory::IsAnImporter(importer));
    // The picture stays the caller's. Destroying the importer does not dispose it, and leaving it
    // would upset the count in TearDown.
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
}

TEST_F(CImporterTest, MissingDataAnswersMinus109AndMakesNothing) {
    // The output starts as a non-null dummy, so finding null afterwards proves that the failing
    // call cleared it.
    CImporter* importer = reinterpret_cast<CImporter*>(1);
    EXPECT_EQ(nilHandleErr, CImporterFactory::NewImporterForPict(nullptr, &importer));
    EXPECT_EQ(nullptr, importer);
    GraphicsImportComponent ci = reinterpret_cast<GraphicsImportComponent>(1);
    // A valid pointer with a length of 0 counts as missing data too.
    EXPECT_EQ(nilHandleErr, CImporterFactory::NewImporterForBuffer("x", 0, FOUR_CHAR_CODE("PICT"), &ci));
    EXPECT_EQ(nullptr, ci);
    EXPECT_EQ(nilHandleErr, CImporterFactory::NewImporterForData(nullptr, FOUR_CHAR_CODE("PICT"), &ci));
}

TEST_F(CImporterTest, DestroyingWhatTheFactoryDidNotMakeDoesNothing) {
    // This object lives on the stack and is unknown to the factory. DestroyImporter has to check
    // its registration before freeing anything, because deleting a stack object would corrupt
    // memory.
    CImporter stranger;
    CImporterFactory::DestroyImporter(&stranger);
    CImporterFactory::DestroyImporter(static_cast<CImporter*>(nullptr));
    GraphicsImportComponent ci = OpenDefaultComponent(FOUR_CHAR_CODE("grip"), FOUR_CHAR_CODE("PICT"));
    ASSERT_NE(nullptr, ci);
    CImporterFactory::DestroyImporter(ci); // not registered: stays open
    // A successful close shows that the component was still open after DestroyImporter had refused
    // it.
    EXPECT_EQ(noErr, CloseComponent(ci));
}

TEST_F(CImporterTest, ShutDownDestroysEveryRegisteredObjectAndComponent) {
    PicHandle pict = QuickTimePicture(PictBuilder(2).HeaderOp().End().Bytes());
    CImporter* object = nullptr;
    GraphicsImportComponent ci = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForPict(pict, &object));
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForPict(pict, &ci));
    // The picture may go before both importers, since each was given a copy of its bytes.
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    // Neither the object nor the bare component is released by the test, so the return to the
    // baseline below is the work of this call alone.
    CImporterFactory::DeinitFactory();
    EXPECT_FALSE(CImporterFactory::IsAnImporter(object));
    EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
}

TEST_F(CImporterTest, ObjectWithoutAnImporterAnswersTheNoImporterCode) {
    CImporter empty;
    // The cast wraps 0x8001 into a signed 16-bit value, 32769 - 65536 = -32767; without it the
    // positive constant would never equal the returned OSErr.
    EXPECT_EQ(OSErr(0x8001), empty.LoadImageDesc());
    Rect r;
    EXPECT_EQ(OSErr(0x8001), empty.GetNaturalBounds(&r));
}

// One row of the parameterised test: a function that builds the picture, and the depth, clutID and
// repair flags expected for it. The name appears in failure messages and in the test's own name.
struct RepairCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    short depth;
    short clutID;
    long flags;
};

// Pixel size and component size are equal, as an indexed pixel has a single component. The table
// gets n entries; 256 is the full range for 8 bits.
PictImage Indexed(int16_t size, int n) {
    PictImage image;
    image.pixelSize = size;
    image.cmpSize = size;
    image.colors = fixtures::DistinctColors(n);
    return image;
}

std::vector<uint8_t> IndexedEightBit() {
    return PictBuilder(2).HeaderOp().IndexedImage(0x98, Indexed(8, 256)).End().Bytes();
}
std::vector<uint8_t> CompressedEightBit() {
    return PictBuilder(2).HeaderOp().CompressedImage(8, 0, 0, 0, fixtures::DistinctColors(256)).End().Bytes();
}
std::vector<uint8_t> Direct() {
    PictImage image;
    image.pixelSize = 32;
    image.cmpCount = 3;
    return PictBuilder(2).HeaderOp().DirectImage(image).End().Bytes();
}

// Takes the set-up and leak check from CImporterTest and the row from WithParamInterface, so the
// factory is started and shut down afresh for each case.
class ImageDescRepairTest : public CImporterTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(ImageDescRepairTest, ThirtyTwoBitPictureGetsTheDepthItNeeds) {
    const RepairCase& c = GetParam();
    std::vector<uint8_t> bytes = c.make();
    Handle pict = QTMLNewHandle(Size(bytes.size()));
    std::memcpy(*pict, bytes.data(), bytes.size());
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForPict(reinterpret_cast<PicHandle>(pict), &importer));
    ImageDescriptionHandle d = nullptr;
    ASSERT_EQ(noErr, importer->GetImageDesc(&d));
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(c.depth, int((*d)->depth)) << c.name;
    EXPECT_EQ(c.clutID, int((*d)->clutID)) << c.name;
    EXPECT_EQ(c.flags, importer->GetRepairFlags()) << c.name;
    // GetImageDesc hands out a handle that the caller must dispose; the importer does not take it
    // back.
    QTMLDisposeHandle(reinterpret_cast<Handle>(d));
    CImporterFactory::DestroyImporter(importer);
    QTMLDisposeHandle(pict);
}

// In an image description a clutID of 0 means that a colour table follows in the description, and
// -1 that there is none. Both indexed sources therefore end at depth 8 with a table, while the
// direct picture keeps 32 bits and needs no repair.
INSTANTIATE_TEST_SUITE_P(Cases, ImageDescRepairTest,
                         ::testing::Values(RepairCase{"indexed", IndexedEightBit, 8, 0, 4},
                                           RepairCase{"compressed", CompressedEightBit, 8, 0, 4},
                                           RepairCase{"direct", Direct, 32, -1, 0}),
                         [](const ::testing::TestParamInfo<RepairCase>& i) {
                             // GoogleTest appends this to the test name, so the names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(i.param.name);
                         });

} // namespace
