// The depth and colour table a picture needs, from a playback through recording hooks: of a picture
// handle and of a graphics importer's data read through its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/Handles.h"
#include "imaging/PictColorInfo.h"
#include "tests/fixtures/PictFixtures.h"
#include "tests/support/BothHeaps.h"

using fixtures::PictBuilder;
using fixtures::PictColor;
using fixtures::PictImage;

namespace {

// Component size follows pixel size because an indexed pixel has a single component. Fields not
// set here keep the defaults of PictImage.
PictImage Indexed(int16_t pixelSize, std::vector<PictColor> colors) {
    PictImage image;
    image.pixelSize = pixelSize;
    image.cmpSize = pixelSize;
    image.colors = std::move(colors);
    return image;
}

// Clearing pixMap makes the builder write an old one-bit bitmap, which has no colour table, so the
// tests that use it expect a null table.
PictImage BitMapImage() {
    PictImage image;
    image.pixMap = false;
    image.pixelSize = 1;
    return image;
}

// Selects which overload of GetPictColorInfo a test calls through Info, so one test body checks
// both.
enum class Form { Handle, Importer };

// Every test doubles as a leak check: handles alive in both heaps are counted before the test and
// compared after the table has been released.
class PictColorInfoTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        // Resetting comes before counting, so the baseline belongs to the state the test starts
        // from.
        TBControl_Reset();
        fLive = LiveHandlesOfBothHeaps();
    }
    void TearDown() override {
        // The caller owns the table GetPictColorInfo returns. It has to go before the comparison,
        // or it would count as a leak.
        if (fTable) QTMLDisposeCTable(fTable);
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
        TBControl_Reset();
    }
    // Runs the form under test on the picture; depth and table land in fDepth and fTable.
    OSErr Info(const std::vector<uint8_t>& bytes) {
        // A test may call Info several times, so the table of the previous call is released first.
        // Overwriting the handle would lose it and fail the count in TearDown.
        if (fTable) QTMLDisposeCTable(fTable);
        fTable = nullptr;
        // No picture has depth -1, so finding it afterwards shows that the call left the output
        // alone.
        fDepth = -1;
        Handle pict = QTMLNewHandle(Size(bytes.size()));
        std::memcpy(*pict, bytes.data(), bytes.size());
        OSErr error;
        if (GetParam() == Form::Handle) {
            error = GetPictColorInfo(reinterpret_cast<PicHandle>(pict), &fDepth, &fTable);
        } else {
            Handle data = nullptr;
            EXPECT_EQ(noErr, QTMLPictToQTMLPictData(reinterpret_cast<PicHandle>(pict), &data));
            ComponentInstance importer = OpenDefaultComponent(FOUR_CHAR_CODE("grip"), FOUR_CHAR_CODE("PICT"));
            EXPECT_NE(nullptr, importer);
            GraphicsImportSetDataHandle(importer, data);
            error = GetPictColorInfo(importer, &fDepth, &fTable);
            // The importer was given the data handle, so it is closed before that handle is
            // disposed of.
            CloseComponent(importer);
            QTMLDisposeHandle(data);
        }
        QTMLDisposeHandle(pict);
        return error;
    }
    // Samples up to four entries instead of comparing them all. For 256 colours the step is 256 /
    // 4 + 1 = 65, giving entries 0, 65, 130 and 195; for 3 colours the step is 1 and each entry is
    // checked.
    void ExpectTable(const std::vector<PictColor>& colors) {
        ASSERT_NE(nullptr, fTable);
        // ctSize holds the index of the last entry, so 256 colours give 255. A mismatch leaves
        // this helper before the loop can index past the table.
        ASSERT_EQ(int(colors.size()) - 1, int((**fTable).ctSize));
        for (size_t i = 0; i < colors.size(); i += colors.size() / 4 + 1) {
            EXPECT_EQ(colors[i].red, (**fTable).ctTable[i].rgb.red) << i;
            EXPECT_EQ(colors[i].blue, (**fTable).ctTable[i].rgb.blue) << i;
        }
    }

    long fLive = 0;
    short fDepth = -1;
    CTabHandle fTable = nullptr;
};

TEST_P(PictColorInfoTest, AnIndexedImageGivesItsDepthAndTable) {
    auto colors = fixtures::DistinctColors(256);
    PictBuilder b(2);
    b.HeaderOp().DefHilite().Clip(2, 4).IndexedImage(0x98, Indexed(8, colors)).End();
    ASSERT_EQ(noErr, Info(b.Bytes()));
    EXPECT_EQ(8, fDepth);
    ExpectTable(colors);
}

// The image alone would give depth 8 and a table. Text needs full colour, so the answer becomes 32
// with a null table, and a table already made for the image must be freed to keep the handle count
// level.
TEST_P(PictColorInfoTest, TextAfterTheImageForcesFullColour) {
    PictBuilder b(2);
    b.HeaderOp().IndexedImage(0x98, Indexed(8, fixtures::DistinctColors(256))).Text("hi").End();
    ASSERT_EQ(noErr, Info(b.Bytes()));
    EXPECT_EQ(32, fDepth);
    EXPECT_EQ(nullptr, fTable);
}

// The deepest image decides: 8 bits followed by 4 stays at 8, and the table is still the first
// image's 256 colours, not the 16 of the second.
TEST_P(PictColorInfoTest, AShallowerImageDoesNotLowerTheDepth) {
    auto colors = fixtures::DistinctColors(256);
    PictBuilder b(2);
    b.HeaderOp()
        .IndexedImage(0x98, Indexed(8, colors))
        .IndexedImage(0x98, Indexed(4, fixtures::DistinctColors(16)));
    ASSERT_EQ(noErr, Info(b.End().Bytes()));
    EXPECT_EQ(8, fDepth);
    ExpectTable(colors);
}

TEST_P(PictColorInfoTest, AOneBitBitMapGivesDepthOneAndNoTable) {
    PictBuilder b(2);
    b.HeaderOp().IndexedImage(0x90, BitMapImage()).End();
    ASSERT_EQ(noErr, Info(b.Bytes()));
    EXPECT_EQ(1, fDepth);
    EXPECT_EQ(nullptr, fTable);
}

// QuickTime expresses a grey depth as 32 plus the bits per pixel, so 8-bit grey is 40. A line
// drawn before the image must not turn that into plain 32.
TEST_P(PictColorInfoTest, AGreyImageKeepsItsGreyDepthEvenAfterALine) {
    auto grey = fixtures::GreyColors(256);
    for (bool withLine : {false, true}) {
        SCOPED_TRACE(withLine);
        PictBuilder b(2);
        b.HeaderOp();
        if (withLine) b.Line(0, 0, 1, 3);
        b.IndexedImage(0x98, Indexed(8, grey)).End();
        ASSERT_EQ(noErr, Info(b.Bytes()));
        EXPECT_EQ(40, fDepth);
        ExpectTable(grey);
    }
}

// The order matters: the deep picture comes first, because a depth of 32 left over from it would
// win over the one-bit image that follows and the second answer would be wrong.
TEST_P(PictColorInfoTest, ASecondCallStartsFromNothing) {
    PictBuilder deep(2);
    deep.HeaderOp().PaintRect(2, 4).End();
    ASSERT_EQ(noErr, Info(deep.Bytes()));
    EXPECT_EQ(32, fDepth);
    PictBuilder bits(1);
    bits.IndexedImage(0x90, BitMapImage()).End();
    ASSERT_EQ(noErr, Info(bits.Bytes()));
    EXPECT_EQ(1, fDepth);
}

TEST_P(PictColorInfoTest, ACutShortPictureIsAnErrorWithNoOutput) {
    PictBuilder b(2);
    b.HeaderOp().IndexedImage(0x98, Indexed(8, fixtures::DistinctColors(256)));
    std::vector<uint8_t> bytes = b.Bytes();
    // No end opcode was added, so the tail belongs to the image. Its colour table alone takes 256
    // * 8 = 2048 bytes, so losing 900 leaves the image incomplete.
    bytes.resize(bytes.size() - 900);
    EXPECT_NE(noErr, Info(bytes));
    EXPECT_EQ(GetParam() == Form::Handle ? -1 : 0, fDepth) << "the importer form clears its outputs first";
    EXPECT_EQ(nullptr, fTable);
}

TEST_P(PictColorInfoTest, AVersion1PictureWithoutItsEndStopsAtTheEndOfItsData) {
    // Found by fuzzing: the importer's reads past the end handed the same no-op over and over.
    std::vector<uint8_t> bytes = {0x00, 0x1E, 0,    0, 0,  0, 0,  2, 0,   4,
                                  0x11, 0x01, 0x28, 0, 10, 0, 10, 2, 'v', '1'};
    bytes.insert(bytes.end(), 60, 0x0D); // text sizes, two bytes each
    // Four one-byte no-ops, then opcode 0x02, whose pattern needs 8 bytes where 2 remain. The walk
    // has to notice this by itself, as no end opcode follows.
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0x02, 0x00, 0x04});
    const OSErr error = Info(bytes);
    // The exact error is fixed for the importer form alone; for a handle the test asks just that
    // no table comes out.
    if (GetParam() == Form::Importer) {
        EXPECT_EQ(eofErr, error);
    }
    EXPECT_EQ(nullptr, fTable);
}

INSTANTIATE_TEST_SUITE_P(Forms, PictColorInfoTest, ::testing::Values(Form::Handle, Form::Importer),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             // These strings become part of the test names, where googletest
                             // accepts letters, digits and underscores and needs each one to be
                             // different.
                             return info.param == Form::Handle ? "PictureHandle" : "Importer";
                         });

// A separate suite name lets its tests reuse Info and the leak check while being instantiated for
// the handle form alone.
class PictColorInfoHandleTest : public PictColorInfoTest {};

// A clut ID of 0 means the image brings its own table, which is returned with depth 8. With -1
// there is none, so depth 24 comes with a null table.
TEST_P(PictColorInfoHandleTest, ACompressedImageGivesItsDescriptionsDepthAndTable) {
    auto colors = fixtures::DistinctColors(3);
    PictBuilder b(2);
    b.HeaderOp().CompressedImage(8, 0, 0, 0, colors).End();
    ASSERT_EQ(noErr, Info(b.Bytes()));
    EXPECT_EQ(8, fDepth);
    ExpectTable(colors);
    PictBuilder direct(2);
    direct.HeaderOp().CompressedImage(24, -1).End();
    ASSERT_EQ(noErr, Info(direct.Bytes()));
    EXPECT_EQ(24, fDepth);
    EXPECT_EQ(nullptr, fTable);
}

INSTANTIATE_TEST_SUITE_P(Forms, PictColorInfoHandleTest, ::testing::Values(Form::Handle));

TEST(PictColorInfoImporter, DataShorterThanTheHeadIsAnEndOfFile) {
    TBControl_Reset();
    long live = LiveHandlesOfBothHeaps();
    PicHandle pict = reinterpret_cast<PicHandle>(QTMLNewHandleClear(30));
    Handle data = nullptr;
    ASSERT_EQ(noErr, QTMLPictToQTMLPictData(pict, &data));
    ComponentInstance importer = OpenDefaultComponent(FOUR_CHAR_CODE("grip"), FOUR_CHAR_CODE("PICT"));
    GraphicsImportSetDataHandle(importer, data);
    short depth = 5;
    // Neither 5 nor 1 is a plausible answer, so the checks below prove that both outputs are
    // cleared even on failure. The value 1 is no real handle and must not be disposed of.
    CTabHandle table = reinterpret_cast<CTabHandle>(1);
    EXPECT_EQ(eofErr, GetPictColorInfo(importer, &depth, &table));
    EXPECT_EQ(0, depth);
    EXPECT_EQ(nullptr, table);
    CloseComponent(importer);
    QTMLDisposeHandle(data);
    QTMLKillPicture(pict);
    EXPECT_EQ(live, LiveHandlesOfBothHeaps());
}

TEST(PictColorInfoImporter, BufferedReadsCrossRefillsAndStopAtTheEnd) {
    TBControl_Reset();
    std::vector<uint8_t> bytes(512 + 3000);
    // Multiplying by 7 makes neighbouring bytes differ, so data fetched from a slightly wrong
    // offset fails the comparisons.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    Handle data = QTMLNewHandle(Size(bytes.size()));
    std::memcpy(*data, bytes.data(), bytes.size());
    ComponentInstance importer = OpenDefaultComponent(FOUR_CHAR_CODE("grip"), FOUR_CHAR_CODE("PICT"));
    GraphicsImportSetDataHandle(importer, data);
    // The buffer pointer starts null and the first read allocates it. With 1024 bytes of buffer,
    // the reads below can be smaller or larger than it.
    BufferInfo info = {importer, long(bytes.size()), 1024, 0, 0, nullptr};
    std::vector<uint8_t> out(2000);
    EXPECT_EQ(noErr, Read_Buffered_Data(&info, out.data(), 1000, 900)); // crosses the buffer's end
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 1000, 900));
    EXPECT_EQ(noErr, Read_Buffered_Data(&info, out.data(), 100, 1500)); // more than the buffer: direct
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 100, 1500));
    // The data is 3512 bytes long. Ten bytes from 3502 end exactly at its end and succeed; eleven
    // would pass it and give eofErr.
    EXPECT_EQ(noErr, Read_Buffered_Data(&info, out.data(), long(bytes.size()) - 10, 10));
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + bytes.size() - 10, 10));
    EXPECT_EQ(eofErr, Read_Buffered_Data(&info, out.data(), long(bytes.size()) - 10, 11));
    EXPECT_EQ(codecBadDataErr, Read_Buffered_Data(nullptr, out.data(), 0, 1));
    // The reader leaves its buffer to the owner of the BufferInfo, who frees it once the last read
    // is done.
    DisposePtr(info.buffer);
    CloseComponent(importer);
    QTMLDisposeHandle(data);
}

} // namespace
