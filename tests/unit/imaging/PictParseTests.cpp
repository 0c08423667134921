// The validating picture walk, and pictures built from pixel maps: their layout, their errors, and the
// pixels they draw back. The writer allocates in QuickTime's memory and its worlds are QuickTime's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/PictMemSuites.h"
#include "imaging/PictParse.h"
#include "imaging/PictWriter.h"
#include "tests/fixtures/PictFixtures.h"
#include "tests/support/BothHeaps.h"

using fixtures::PictBuilder;
using fixtures::PictImage;

namespace {

// Takes the bytes by value because ParsePict wants a non-const pointer; the caller's copy stays as
// it was.
OSErr Parse(std::vector<uint8_t> bytes) {
    return ParsePict(reinterpret_cast<char*>(bytes.data()), (unsigned long)bytes.size());
}

// Copies the whole handle, including the six bytes that follow the end opcode. Callers trim these
// before parsing.
std::vector<uint8_t> BytesOf(PicHandle p) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(*p);
    return std::vector<uint8_t>(b, b + QTMLGetHandleSize(reinterpret_cast<Handle>(p)));
}

// Owns the picture and the worlds a test makes. Both are released in TearDown before the handles
// of the two heaps are counted, so a test disposes of neither itself.
class PictWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = LiveHandlesOfBothHeaps();
    }
    void TearDown() override {
        if (fPicture) QTMLKillPicture(fPicture);
        for (GWorldPtr w : fWorlds)
            QTMLDisposeGWorld(w);
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
        TBControl_Reset();
    }
    // A world of that depth whose pixels follow a pattern of colours.
    GWorldPtr PatternWorld(short depth, short width, short height) {
        GWorldPtr world = nullptr;
        Rect bounds = {0, 0, height, width};
        EXPECT_EQ(noErr, QTMLNewGWorld(&world, depth, &bounds, nullptr, nullptr, 0));
        // Stored at once, so the world is released even if the test stops early at a failed
        // assertion.
        fWorlds.push_back(world);
        // Drawing goes to the current port, so the previous port and device are saved here and put
        // back before returning.
        CGrafPtr port;
        GDHandle device;
        QTMLGetGWorld(&port, &device);
        QTMLSetGWorld(world, nullptr);
        for (short v = 0; v < height; ++v)
            for (short h = 0; h < width; ++h) {
                // Red cycles through four levels, from 0 to 3 * 0x5555 = 0xFFFF, green alternates
                // by row and blue cycles by column. Swapped channels, shifted rows or skewed
                // columns therefore show up as wrong pixels.
                RGBColor c = {UInt16((h * 37 + v * 11) % 4 * 0x5555), UInt16(v % 2 ? 0xFFFF : 0),
                              UInt16(h % 3 * 0x7FFF)};
                QTMLSetCPixel(h, v, &c);
            }
        QTMLSetGWorld(port, device);
        return world;
    }
    // The world drawn through its picture into a new world of the same depth matches it.
    void ExpectRoundTrip(GWorldPtr world, short depth, short width, short height) {
        GWorldPtr copy = PatternWorld(depth, width, height);
        CGrafPtr port;
        GDHandle device;
        QTMLGetGWorld(&port, &device);
        QTMLSetGWorld(copy, nullptr);
        Rect bounds = {0, 0, height, width};
        // The copy was just filled with the same pattern. Without erasing it, a picture that draws
        // nothing would still match.
        QTMLEraseRect(&bounds);
        QTMLDrawPicture(fPicture, &bounds);
        EXPECT_EQ(noErr, QTMLQDError());
        for (short v = 0; v < height; ++v)
            for (short h = 0; h < width; ++h) {
                // Both colours are read back from worlds of equal depth, so they went through the
                // same rounding. Comparing with the pattern's original colours would fail at low
                // depths.
                RGBColor want, got;
                QTMLSetGWorld(world, nullptr);
                QTMLGetCPixel(h, v, &want);
                QTMLSetGWorld(copy, nullptr);
                QTMLGetCPixel(h, v, &got);
                EXPECT_TRUE(want.red == got.red && want.green == got.green && want.blue == got.blue)
                    << "pixel " << h << "," << v;
            }
        QTMLSetGWorld(port, device);
    }

    long fLive = 0;
    PicHandle fPicture = nullptr;
    std::vector<GWorldPtr> fWorlds;
};

// The version is checked as two words after the ten-byte head: 0x0011, then 0x02FF. A wrong opcode
// such as 0x0012 is bad data, 0x0200 is a version error, 0x03FF is bad data again, and three bytes
// do not even fill the head.
TEST(ParsePict, HeadersOtherThanVersionTwoAreRefused) {
    PictBuilder v1(1);
    EXPECT_EQ(codecDataVersErr, Parse(v1.End().Bytes()));
    EXPECT_EQ(codecBadDataErr, Parse({0, 10, 0, 0, 0, 0, 0, 2, 0, 4, 0, 0x12, 0, 0xFF}));
    EXPECT_EQ(codecDataVersErr, Parse({0, 10, 0, 0, 0, 0, 0, 2, 0, 4, 0, 0x11, 2, 0}));
    EXPECT_EQ(codecBadDataErr, Parse({0, 10, 0, 0, 0, 0, 0, 2, 0, 4, 0, 0x11, 3, 0xFF}));
    EXPECT_EQ(eofErr, Parse({0, 10, 0}));
}

// No end opcode is written, yet the walk reports success once the pixel map is complete. Taking
// off the last ten bytes leaves the image unfinished and gives eofErr.
TEST(ParsePict, APictureEndingAtItsFirstPixelMapIsWhole) {
    PictImage image;
    image.colors = fixtures::DistinctColors(8);
    PictBuilder b(2);
    b.DefHilite().Clip(2, 4).ShortComment(7).IndexedImage(0x90, image);
    std::vector<uint8_t> bytes = b.Bytes();
    EXPECT_EQ(noErr, Parse(bytes));
    // Without the mode word the image is cut short.
    bytes.resize(bytes.size() - 8 - 2);
    EXPECT_EQ(eofErr, Parse(bytes));
}

TEST(ParsePict, EveryKindOfOpcodeIsSteppedOver) {
    PictImage bitmap;
    bitmap.pixMap = false;
    bitmap.pixelSize = 1;
    PictImage deep;
    deep.pixelSize = 32;
    deep.cmpCount = 3;
    PictBuilder b(2);
    b.HeaderOp()
        .DefHilite()
        .Clip(2, 4)
        .Text("abc")
        .LongComment(1, {1, 2, 3})
        .Line(0, 0, 1, 1)
        .PaintRect(2, 4);
    // Ten is the smallest size for a polygon or region: the size word counts itself, so 2 bytes
    // plus an 8-byte rectangle.
    b.Op(0x0070).U16(10).RectBE(0, 0, 1, 1); // a polygon
    b.Op(0x0081).U16(10).RectBE(0, 0, 1, 1); // paintRgn
    // Pattern type 2 carries an 8-byte pattern and a 6-byte colour, 14 bytes after the type word.
    b.Op(0x0012).U16(2).Raw(std::vector<uint8_t>(14, 1));
    b.IndexedImage(0x90, bitmap).DirectImage(deep);
    // Three ways to store a length: a word after 0x0024, and a long after 0x00D0 and after 0x8201.
    // Misreading one would put the walk out of step for the opcodes behind it.
    b.Op(0x0024).U16(3).Raw({1, 2, 3}).Op(0x00D0).U32(2).Raw({1, 2}).Op(0x8201).U32(4).U32(0);
    // 0x00E5 lies in the range 0xE0 to 0xEF that the low table leaves out, so it cannot be found
    // by plain indexing.
    b.Op(0x00E5).End();
    EXPECT_EQ(noErr, Parse(b.Bytes()));
}

TEST(ParsePict, LengthsRunningPastTheEndAreEndOfFile) {
    PictBuilder comment(2);
    comment.Op(0x00A1).U16(1).U16(100).Raw({1, 2});
    EXPECT_EQ(eofErr, Parse(comment.Bytes()));
    PictBuilder quickTime(2);
    // Added to a position in 32 bits, this length would wrap to a small offset and seem to fit. It
    // must be reported as running past the end.
    quickTime.Op(0x8200).U32(0xFFFFFFF0u);
    EXPECT_EQ(eofErr, Parse(quickTime.Bytes()));
    PictBuilder region(2);
    region.Op(0x0001).U16(400).U32(0);
    EXPECT_EQ(eofErr, Parse(region.Bytes()));
    PictBuilder pattern(2);
    // An unknown pattern type has no known length, so it is bad data and not an end of file,
    // although 8 bytes follow.
    pattern.Op(0x0013).U16(9).Raw(std::vector<uint8_t>(8, 0));
    EXPECT_EQ(codecBadDataErr, Parse(pattern.Bytes()));
}

TEST(ParsePict, TheTablesHoldEveryLowOpcodeButTheUnassignedBlock) {
    for (int i = 0; i < kLowPictOpcodeCount; ++i) {
        // Table index and opcode agree up to 0xDF; from there the index is 16 behind. Index 0xE0
        // holds opcode 0xF0, and index 239 holds 0xFF, the end opcode.
        int want = i < 0xE0 ? i : i + 0x10;
        ASSERT_EQ(want, gLowPictOpcodes[i].opcode);
    }
    EXPECT_STREQ("OpEndPic", gLowPictOpcodes[239].name);
    EXPECT_EQ(-3, gLowPictOpcodes[0xD0].length);
    EXPECT_EQ(SkipRegion, gLowPictOpcodes[0x83].proc);
    EXPECT_EQ(10, gLowPictOpcodes[0x2D].length);
    EXPECT_EQ(0x0C00, gExtPictOpcodes[5].opcode);
    EXPECT_EQ(24, gExtPictOpcodes[5].length);
    EXPECT_EQ(0, gExtPictOpcodes[15].opcode);
}

TEST_F(PictWriterTest, CreatePictureLaysOutADirectImageWithRoomForTheTrailer) {
    PixMap pm{};
    pm.bounds = {0, 0, 10, 10};
    // Direct images store the value 0x000000FF as base address. The pixels themselves are passed
    // in the handle, so this is not used as a pointer to them here.
    pm.baseAddr = reinterpret_cast<Ptr>(uintptr_t(0xFF));
    pm.rowBytes = 40;
    pm.pixelSize = 32;
    Handle pixels = QTMLNewHandleClear(400);
    ASSERT_EQ(noErr, CreatePicture(&fPicture, 0x9A, pixels, 400, nullptr, 0, &pm));
    QTMLDisposeHandle(pixels);
    std::vector<uint8_t> bytes = BytesOf(fPicture);
    // The opcode ends at byte 55 and the pixel map takes 50 bytes from 56. Two rectangles and the
    // mode add 18, so the 400 pixel bytes start at 124 and end at 524. The end opcode makes 526,
    // the size stored in the head, and six trailing bytes make 532.
    ASSERT_EQ(532u, bytes.size());
    EXPECT_EQ(526, (bytes[0] << 8) | bytes[1]);
    EXPECT_EQ(0x00, bytes[524]);
    EXPECT_EQ(0xFF, bytes[525]);
    EXPECT_EQ(0x9A, bytes[55]);
    EXPECT_EQ(0x80, bytes[60]) << "rowBytes carries the pixel-map flag";
    EXPECT_EQ(std::vector<uint8_t>(6, 0), std::vector<uint8_t>(bytes.end() - 6, bytes.end()));
    bytes.resize(526);
    EXPECT_EQ(noErr, Parse(bytes));
}

// Ten 8-bit pixels need 10 bytes. Rounding to four-byte words gives 12; rounding to two bytes
// would have left 10.
TEST_F(PictWriterTest, UsualRecordsRoundRowsToWholeWords) {
    GWorldPtr world = PatternWorld(8, 10, 2);
    PixMap pm;
    UsualPixMapForPicture(&pm, QTMLGetGWorldPixMap(world));
    EXPECT_EQ(12, int(pm.rowBytes));
    EXPECT_EQ(0, int(pm.packType));
    EXPECT_EQ(8, int(pm.pixelSize));
}

TEST_F(PictWriterTest, UnsupportedMapsAreRefused) {
    EXPECT_EQ(paramErr, PixMapToPicture(nullptr, &fPicture, 1));
    GWorldPtr world = PatternWorld(8, 4, 4);
    PixMapHandle pm = QTMLGetGWorldPixMap(world);
    // Depth 12 is not one that QuickDraw has. The real depth is put back before TearDown so the
    // world is disposed of with a consistent pixel map.
    short depth = (**pm).pixelSize;
    (**pm).pixelSize = 12;
    EXPECT_EQ(paramErr, PixMapToPicture(pm, &fPicture, 1));
    (**pm).pixelSize = depth;
    EXPECT_EQ(nullptr, fPicture);
}

struct RoundTrip {
    short depth, width, height, pack;
};

// The base fixture is a plain Test, so the parameter interface is added beside it, keeping the
// helpers and the leak check.
class PictWriterRoundTrip : public PictWriterTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(PictWriterRoundTrip, ThePictureDrawsTheMapsPixels) {
    const RoundTrip& c = GetParam();
    GWorldPtr world = PatternWorld(c.depth, c.width, c.height);
    PixMapHandle pm = QTMLGetGWorldPixMap(world);
    // The pixels are locked while they are read, since an unlocked pixel buffer may be moved.
    ASSERT_TRUE(QTMLLockPixels(pm));
    ASSERT_EQ(noErr, PixMapToPicture(pm, &fPicture, c.pack));
    QTMLUnlockPixels(pm);
    std::vector<uint8_t> bytes = BytesOf(fPicture);
    bytes.resize(bytes.size() - 6);
    EXPECT_EQ(noErr, Parse(bytes));
    ExpectRoundTrip(world, c.depth, c.width, c.height);
}

// The sizes vary row length as well as depth. QuickDraw stores rows under 8 bytes unpacked, so 3
// pixels at 4 bits take a different path from 40 pixels at 8 bits. Several widths need padding,
// such as 7 pixels at 16 bits, which fill 14 bytes of a 16-byte row.
INSTANTIATE_TEST_SUITE_P(Maps, PictWriterRoundTrip,
                         ::testing::Values(RoundTrip{8, 5, 3, 0}, RoundTrip{8, 40, 3, 0},
                                           RoundTrip{4, 3, 2, 0}, RoundTrip{1, 70, 2, 0},
                                           RoundTrip{16, 7, 3, 0}, RoundTrip{32, 9, 4, 1},
                                           RoundTrip{32, 9, 4, 0}, RoundTrip{32, 70, 2, 1},
                                           RoundTrip{32, 1, 2, 1}));

TEST_F(PictWriterTest, WithoutAHandleSuiteNoPictureIsMade) {
    GWorldPtr world = PatternWorld(32, 4, 4);
    const HandleMemSuite* saved = gPictHacksHandleMemSuite;
    EXPECT_EQ(gMacHandleMemSuite, saved);
    EXPECT_EQ(gMacPtrMemSuite, gPictHacksPtrMemSuite);
    gPictHacksHandleMemSuite = nullptr;
    EXPECT_EQ(memFullErr, PixMapToPicture(QTMLGetGWorldPixMap(world), &fPicture, 1));
    // The suite is a global shared with other tests, so it is restored straight after the call.
    // The check above is non-fatal and cannot skip this line.
    gPictHacksHandleMemSuite = saved;
    EXPECT_EQ(nullptr, fPicture);
}

TEST_F(PictWriterTest, AFailedPixelBufferIsOutOfMemory) {
    GWorldPtr world = PatternWorld(32, 4, 4);
    // The world is made before allocations start to fail, so the failure meets the picture code
    // and not the setup. The second call ends it before TearDown runs.
    TBQTML_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr, PixMapToPicture(QTMLGetGWorldPixMap(world), &fPicture, 1));
    TBQTML_FailAllocations(0, 0);
    EXPECT_EQ(nullptr, fPicture);
}

TEST(PictSwaps, RecordsChangeByteOrderInPlace) {
    Rect r = {0x0102, 0x0304, 0x0506, 0x0708};
    SwappeRect(&r);
    EXPECT_EQ(0x0201, r.top);
    EXPECT_EQ(0x0807, r.right);
    ColorTable t{};
    t.ctSeed = 0x01020304;
    t.ctSize = 0x00FF;
    t.ctTable[0].value = 0x0102;
    SwappePalette(&t);
    EXPECT_EQ(0x04030201, int(t.ctSeed));
    // 0x00FF swaps to 0xFF00, which is -256 in this signed field, hence the cast on the expected
    // value.
    EXPECT_EQ(int(SInt16(0xFF00)), int(t.ctSize));
    EXPECT_EQ(0x0102, int(t.ctTable[0].value)) << "entries stay";
    PixMap pm{};
    // The resolution is 16.16 fixed point: 72 is 0x00480000. All four bytes are reversed, not each
    // half, which gives 0x00004800.
    pm.hRes = 0x00480000;
    pm.pixelSize = 0x0020;
    SwappePixMap(&pm);
    EXPECT_EQ(0x00004800, int(pm.hRes));
    EXPECT_EQ(0x2000, int(pm.pixelSize));
}

} // namespace
