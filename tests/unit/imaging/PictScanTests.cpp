// The opcode walk over pictures (colour tables, deep component repair, compressed image depth) and
// its two memory readers.
#include <gtest/gtest.h>

#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/PictScan.h"
#include "tests/fixtures/PictFixtures.h"
#include "tests/support/BothHeaps.h"

using fixtures::PictBuilder;
using fixtures::PictColor;
using fixtures::PictImage;

namespace {

// Keeps the outputs of the walks as members so that each test can check them, and releases the
// last table before comparing handle counts.
class PictScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = LiveHandlesOfBothHeaps();
    }
    void TearDown() override {
        if (fTable) QTMLDisposeCTable(fTable);
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
        TBControl_Reset();
    }
    // Walks in mode 0 with fresh outputs.
    void ColorTableOf(std::vector<uint8_t> bytes) {
        // A seed still at -1 tells that the walk gave no answer. The table is not released here,
        // so a test that has received one disposes of it before walking again.
        fSeed = -1;
        HackPictGetColorTableInfo(bytes.data(), (unsigned long)bytes.size(), &fSeed, &fTable);
    }
    void QTDepthOf(std::vector<uint8_t> bytes, bool wantTable = true) {
        fDepth = 0;
        // The clut ID starts at 99 because both 0 and -1 are real answers; 99 afterwards means the
        // output was not written.
        fClutID = 99;
        HackPictGetQTDepth(bytes.data(), (unsigned long)bytes.size(), &fDepth, &fClutID,
                           wantTable ? &fTable : nullptr);
    }
    static PictImage Indexed8(std::vector<PictColor> colors, uint32_t seed = 0x1234, uint16_t flags = 0) {
        PictImage image;
        image.colors = std::move(colors);
        image.seed = seed;
        image.ctFlags = flags;
        return image;
    }

    long fLive = 0;
    long fSeed = -1;
    CTabHandle fTable = nullptr;
    short fDepth = 0;
    short fClutID = 0;
};

// The header opcode is left out for version 1, as it belongs to the version 2 format.
PictBuilder IndexedPicture(const PictImage& image, int version = 2) {
    PictBuilder b(version);
    if (version == 2) b.HeaderOp();
    b.DefHilite().Clip(2, 4).IndexedImage(0x98, image).End();
    return b;
}

TEST(BlobStream, ShortAndLongReadsFillMissingLowBytesWithZero) {
    unsigned char one[] = {0xAB};
    // A stream is its base, position and size. One byte is left for a two-byte read, so 0xAB
    // becomes the high byte and the low one is zero. With nothing left the result is 0xFFFF, which
    // a caller cannot tell from stored data; the byte read returns -1 instead.
    BlobStream s = {one, 0, 1};
    EXPECT_EQ(0xAB00, ReadMSBFirstShortFromBlobStream(&s));
    EXPECT_EQ(1u, TellBlobStream(&s));
    EXPECT_EQ(0xFFFF, ReadMSBFirstShortFromBlobStream(&s));
    EXPECT_EQ(-1, ReadByteFromBlobStream(&s));

    unsigned char three[] = {1, 2, 3};
    BlobStream t = {three, 0, 3};
    EXPECT_EQ(0x01020300UL, ReadMSBFirstLongFromBlobStream(&t));
    EXPECT_EQ(0xFFFFFFFFUL, ReadMSBFirstLongFromBlobStream(&t));
}

TEST(BlobStream, WritesAndCopiesStopAtTheSizeAndANullBaseMovesNothing) {
    unsigned char bytes[3] = {0, 0, 0};
    // Starting at position 1 of 3, two of the four bytes fit. The high ones are written and the
    // position stops at the size.
    BlobStream s = {bytes, 1, 3};
    WriteMSBFirstLongToBlobStream(&s, 0x11223344);
    EXPECT_EQ(0x11, bytes[1]);
    EXPECT_EQ(0x22, bytes[2]);
    EXPECT_EQ(3u, TellBlobStream(&s));
    SeekBlobStream(&s, 0);
    unsigned char out[8];
    EXPECT_EQ(3u, ReadFromBlobStream(&s, 8, out));
    // The size claims ten bytes, but with a null base each transfer reports zero bytes and the
    // position stays put.
    BlobStream none = {nullptr, 0, 10};
    EXPECT_EQ(0u, ReadFromBlobStream(&none, 4, out));
    EXPECT_EQ(0u, WriteToBlobStream(&none, 4, out));
    EXPECT_EQ(-1, ReadByteFromBlobStream(&none));
    EXPECT_EQ(0u, TellBlobStream(&none));
}

TEST_F(PictScanTest, DataStreamChecksTheBoundsBeforeEachRead) {
    unsigned char bytes[] = {0x12, 0x34, 0x56};
    DataStream s(bytes, 3);
    long l = 7;
    // Four bytes are asked for and three exist, so neither the output nor the position changes.
    // ReadUInt16 is more lenient: with one byte left it returns 0x5600, and at the end 0xFFFF.
    EXPECT_EQ(eofErr, s.ReadSInt32(&l));
    EXPECT_EQ(7, l);
    EXPECT_EQ(0u, s.GetPosition());
    short v = 0;
    EXPECT_EQ(noErr, s.ReadSInt16(&v));
    EXPECT_EQ(0x1234, v);
    EXPECT_EQ(0x5600, s.ReadUInt16());
    EXPECT_EQ(0xFFFF, s.ReadUInt16());
    // A null base fails even a read of zero bytes, whatever size is given.
    DataStream empty(nullptr, 4);
    EXPECT_EQ(eofErr, empty.ReadData(nullptr, 0));
}

TEST_F(PictScanTest, DataStreamReadsAColorTableIntoANewHandle) {
    // Big-endian layout: a four-byte seed, flags, the last index, then 8 bytes per entry. A last
    // index of 1 means two entries, so 8 + 16 = 24 bytes.
    std::vector<uint8_t> bytes = {0,    0,    0,    9,    0x80, 0, 0, 1, 0, 0, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0,    1, 0, 0, 0, 0, 0,    0};
    DataStream s(bytes.data(), (unsigned long)bytes.size());
    ColorTable** table = nullptr;
    ASSERT_EQ(noErr, s.ReadColorTable(&table));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(9, int((**table).ctSeed));
    EXPECT_EQ(1, int((**table).ctSize));
    EXPECT_EQ(int(SInt16(0x8000)), int((**table).ctFlags));
    EXPECT_EQ(0xFFFF, int((**table).ctTable[0].rgb.green));
    EXPECT_EQ(1, int((**table).ctTable[1].value));
    DisposeCTable(table); // the stream's tables are the host's

    // With 23 bytes the last entry is incomplete. The read fails as a whole and leaves the handle
    // null, so no partly filled table reaches the caller.
    bytes.pop_back();
    DataStream shortStream(bytes.data(), (unsigned long)bytes.size());
    ColorTable** none = nullptr;
    EXPECT_EQ(eofErr, shortStream.ReadColorTable(&none));
    EXPECT_EQ(nullptr, none);
    // The last index 0xFFF0 is -16 when signed, an impossible entry count, so it is refused as bad
    // data before any entry is read.
    std::vector<uint8_t> damaged = {0, 0, 0, 0, 0, 0, 0xFF, 0xF0};
    DataStream d(damaged.data(), (unsigned long)damaged.size());
    EXPECT_EQ(codecBadDataErr, d.ReadColorTable(&none));
}

TEST_F(PictScanTest, TheFirstIndexedImageGivesItsSeedAndColorTable) {
    auto colors = fixtures::DistinctColors(256);
    ColorTableOf(IndexedPicture(Indexed8(colors)).Bytes());
    EXPECT_EQ(0x1234, fSeed);
    ASSERT_NE(nullptr, fTable);
    ASSERT_EQ(255, int((**fTable).ctSize));
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(i, int((**fTable).ctTable[i].value));
        EXPECT_EQ(colors[i].red, (**fTable).ctTable[i].rgb.red);
        EXPECT_EQ(colors[i].green, (**fTable).ctTable[i].rgb.green);
        EXPECT_EQ(colors[i].blue, (**fTable).ctTable[i].rgb.blue);
    }
}

// Three comment bytes are followed by one of padding, since version 2 opcodes start at even
// offsets. Missing it would put each later opcode one byte off, and the image would not be found.
TEST_F(PictScanTest, AnOddLongCommentIsPaddedOverBeforeTheImage) {
    PictBuilder b(2);
    b.HeaderOp()
        .LongComment(100, {1, 2, 3})
        .DefHilite()
        .Clip(2, 4)
        .IndexedImage(0x98, Indexed8(fixtures::DistinctColors(4)));
    ColorTableOf(b.End().Bytes());
    EXPECT_EQ(0x1234, fSeed);
    ASSERT_NE(nullptr, fTable);
    EXPECT_EQ(3, int((**fTable).ctSize));
}

TEST_F(PictScanTest, StoredValuesAreTakenModuloTheCountUnlessTheTableIsADeviceTable) {
    auto colors = fixtures::DistinctColors(256);
    colors[5].value = 300;
    ColorTableOf(IndexedPicture(Indexed8(colors)).Bytes());
    ASSERT_NE(nullptr, fTable);
    // With 256 entries, a stored value of 300 becomes 300 - 256 = 44, which keeps it inside the
    // table.
    EXPECT_EQ(44, int((**fTable).ctTable[5].value));
    QTMLDisposeCTable(fTable);
    fTable = nullptr;
    colors[7].value = 3;
    // Flag 0x8000 marks a device table, where position counts and stored values are ignored: entry
    // 5 reads 5 instead of 300, and entry 7 reads 7 instead of 3.
    ColorTableOf(IndexedPicture(Indexed8(colors, 1, 0x8000)).Bytes());
    ASSERT_NE(nullptr, fTable);
    EXPECT_EQ(5, int((**fTable).ctTable[5].value));
    EXPECT_EQ(7, int((**fTable).ctTable[7].value));
}

TEST_F(PictScanTest, AVersionOnePictureIsWalkedWithByteOpcodes) {
    ColorTableOf(IndexedPicture(Indexed8(fixtures::DistinctColors(16)), 1).Bytes());
    EXPECT_EQ(0x1234, fSeed);
    ASSERT_NE(nullptr, fTable);
    EXPECT_EQ(15, int((**fTable).ctSize));
}

// The three walks share this stop. The seed stays at -1, the repair leaves each byte as it was,
// and the depth stays at 0.
TEST_F(PictScanTest, ABitMapWithoutThePixelMapFlagEndsTheWalkInEveryMode) {
    PictImage bitmap;
    bitmap.pixMap = false;
    bitmap.pixelSize = 1;
    auto bytes = IndexedPicture(bitmap).Bytes();
    ColorTableOf(bytes);
    EXPECT_EQ(-1, fSeed);
    EXPECT_EQ(nullptr, fTable);
    auto copy = bytes;
    HackPictDirectBitsComponentSize(copy.data(), (unsigned long)copy.size());
    EXPECT_EQ(bytes, copy);
    QTDepthOf(bytes);
    EXPECT_EQ(0, fDepth);
}

// One image layout and whether the repair should touch it.
struct RepairCase {
    int16_t pixelSize, cmpCount, cmpSize;
    bool repaired;
};

class PictRepairTest : public PictScanTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(PictRepairTest, OnlyTheComponentSizeOfADeepDirectImageChanges) {
    const RepairCase& c = GetParam();
    PictImage image;
    image.pixelSize = c.pixelSize;
    image.cmpCount = c.cmpCount;
    image.cmpSize = c.cmpSize;
    // The builder reports where it wrote the component size, so the test can patch the expected
    // bytes at that offset.
    size_t at = 0;
    PictBuilder b(2);
    b.HeaderOp().DirectImage(image, &at).End();
    std::vector<uint8_t> bytes = b.Bytes();
    HackPictDirectBitsComponentSize(bytes.data(), (unsigned long)bytes.size());
    // A second call gives an unrepaired copy. Comparing the whole picture also catches a write
    // anywhere else.
    std::vector<uint8_t> expected = b.Bytes();
    if (c.repaired) {
        expected[at] = 0x00;
        expected[at + 1] = 0x08;
    }
    EXPECT_EQ(expected, bytes);
}

// Repaired cases have 24 or 32 bits, three or four components and a component size above 8. A size
// of 8 is already right, while two components or 16-bit pixels are left alone.
INSTANTIATE_TEST_SUITE_P(Cases, PictRepairTest,
                         ::testing::Values(RepairCase{32, 3, 16, true}, RepairCase{32, 4, 10, true},
                                           RepairCase{24, 3, 16, true}, RepairCase{32, 3, 8, false},
                                           RepairCase{32, 2, 16, false}, RepairCase{16, 3, 16, false}));

// The indexed image behind the compressed one has a table, yet the colour table walk returns
// nothing: it ends at the compressed image. The depth walk takes its answer there.
TEST_F(PictScanTest, ACompressedImageAnswersOnlyTheDepthMode) {
    PictBuilder b(2);
    b.HeaderOp().CompressedImage(24, -1).IndexedImage(0x98, Indexed8(fixtures::DistinctColors(4))).End();
    ColorTableOf(b.Bytes());
    EXPECT_EQ(-1, fSeed);
    EXPECT_EQ(nullptr, fTable);
    QTDepthOf(b.Bytes());
    EXPECT_EQ(24, fDepth);
    EXPECT_EQ(-1, fClutID);
    EXPECT_EQ(nullptr, fTable);
}

TEST_F(PictScanTest, ACompressedImageWithClutIDZeroBringsItsTable) {
    PictBuilder b(2);
    b.HeaderOp().CompressedImage(8, 0, 6, 4, fixtures::DistinctColors(3)).End();
    QTDepthOf(b.Bytes());
    EXPECT_EQ(8, fDepth);
    EXPECT_EQ(0, fClutID);
    ASSERT_NE(nullptr, fTable);
    EXPECT_EQ(2, int((**fTable).ctSize));
    EXPECT_EQ(fixtures::DistinctColors(3)[2].red, (**fTable).ctTable[2].rgb.red);
}

// The size is invalid, so the depth is withheld too: 0 and 99 are the values set before the walk.
TEST_F(PictScanTest, ANegativeMatteSizeGivesNoOutput) {
    PictBuilder b(2);
    b.HeaderOp().CompressedImage(8, 0, -1).End();
    QTDepthOf(b.Bytes());
    EXPECT_EQ(0, fDepth);
    EXPECT_EQ(99, fClutID);
    EXPECT_EQ(nullptr, fTable);
}

TEST_F(PictScanTest, DamagedPicturesEndTheWalkWithoutOutputOrFault) {
    std::vector<uint8_t> full = IndexedPicture(Indexed8(fixtures::DistinctColors(256))).Bytes();
    // The header and version only; the table cut short; a comment whose length runs past the end;
    // a picture that is not one.
    std::vector<std::vector<uint8_t>> cases;
    // Fourteen bytes are the ten-byte head and the four-byte version, so the walk finds no opcode
    // after them.
    cases.emplace_back(full.begin(), full.begin() + 14);
    cases.emplace_back(full.begin(), full.end() - 1200);
    PictBuilder runs(2);
    // The comment claims 0xFFF0 = 65520 bytes where four follow.
    runs.HeaderOp().Op(0x00A1).U16(1).U16(0xFFF0).U32(0);
    cases.push_back(runs.Bytes());
    cases.push_back({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34});
    // The version opcode is right but its operand is 0x0200, not 0x02FF.
    cases.push_back({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0x02, 0x00});
    for (auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        ColorTableOf(bytes);
        EXPECT_EQ(nullptr, fTable);
        QTDepthOf(bytes);
        EXPECT_EQ(0, fDepth);
        // This walk may write into the bytes, so it comes last and the two before it read the
        // damage as built.
        HackPictDirectBitsComponentSize(bytes.data(), (unsigned long)bytes.size());
    }
}

TEST_F(PictScanTest, NewColorTablesRunFromWhiteToBlack) {
    // A single entry has no span from white to black, so it is a case of its own and comes out
    // black.
    CTabHandle one = NewQTMLColorTable(1);
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(0, int((**one).ctSize));
    EXPECT_EQ(0, int((**one).ctTable[0].rgb.red));
    QTMLDisposeCTable(one);
    fTable = NewQTMLColorTable(4);
    ASSERT_NE(nullptr, fTable);
    EXPECT_EQ(3, int((**fTable).ctSize));
    EXPECT_EQ(0xFFFF, int((**fTable).ctTable[0].rgb.blue));
    EXPECT_EQ(0, int((**fTable).ctTable[3].rgb.blue));
    EXPECT_EQ(2, int((**fTable).ctTable[2].value));
    // The table is handed over unlocked, so the caller must lock it before holding a pointer into
    // it across calls that move memory.
    EXPECT_FALSE(IsHandleLocked(reinterpret_cast<Handle>(fTable)));
}

// Rows run up to 0xA1. A positive length is the fixed operand size: 12 for an arc with its
// rectangle at 0x67, but 4 at 0x6F, which reuses the last rectangle. The -1 at 0x9B is no byte
// count, as the size of a direct image with a region depends on its data.
TEST(PictScanCodes, EveryRowIsNamedAndTheLengthsFollowTheOpcodeRanges) {
    for (int op = 0; op < 0xA2; ++op)
        ASSERT_NE(nullptr, codes[op].name) << op;
    EXPECT_EQ(8, codes[0x02].length);
    EXPECT_EQ(1, codes[0x11].length);
    EXPECT_EQ(-1, codes[0x9B].length);
    EXPECT_EQ(12, codes[0x67].length);
    EXPECT_EQ(4, codes[0x6F].length);
    EXPECT_EQ(2, codes[0xA0].length);
    EXPECT_STREQ("LongComment", codes[0xA1].name);
    EXPECT_STREQ("the mysterious opcode 9A", codes[0x9A].description);
}

} // namespace
