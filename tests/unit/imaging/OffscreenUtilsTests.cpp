// Offscreen utilities: depths of image descriptions, offscreens made for descriptions and depth codes,
// pictures of offscreens and of their parts, thumbnails, inversion and the pixels' purge state. The
// offscreens, their tables and pictures are QuickTime's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/OffscreenUtils.h"

namespace {

// Makes the smallest description the tests need: cleared memory, the size, the depth, the table's
// ID and 72 dots per inch as a 16.16 fixed number. With a table given, the description carries its
// own colours. The caller disposes of the description and, separately, of the table.
ImageDescriptionHandle Description(short depth, short clutID, CTabHandle table = nullptr) {
    Handle h = QTMLNewHandleClear(sizeof(ImageDescription));
    auto* d = reinterpret_cast<ImageDescriptionHandle>(h);
    (*d)->idSize = sizeof(ImageDescription);
    (*d)->depth = depth;
    (*d)->clutID = clutID;
    (*d)->hRes = (*d)->vRes = 0x00480000;
    if (table) {
        EXPECT_EQ(noErr, SetImageDescriptionCTable(d, table));
    }
    return d;
}

// An 8-bit table of grey levels, with one coloured entry when asked.
CTabHandle Table8(bool oneColoured) {
    // Changing just the red of entry 7 is enough to make the table count as coloured. The caller
    // disposes of the table.
    CTabHandle t = QTMLGetCTable(40);
    if (oneColoured) (*t)->ctTable[7].rgb.red = 0x1234;
    return t;
}

// A picture begins with a two-byte size, followed by its frame as top, left, bottom and right. The
// words are put together from bytes with the high one first, so the result does not depend on the
// machine's byte order, and the cast to short keeps negative coordinates.
Rect FrameOf(PicHandle picture) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*picture);
    auto word = [&](int at) { return short((p[at] << 8) | p[at + 1]); };
    Rect r = {word(2), word(4), word(6), word(8)};
    return r;
}

bool AllGrey(CTabHandle t) {
    // ctSize holds the number of entries less one, hence the comparison with <=.
    for (short i = 0; i <= (*t)->ctSize; ++i) {
        const RGBColor& c = (*t)->ctTable[i].rgb;
        if (c.red != c.green || c.green != c.blue) return false;
    }
    return true;
}

// A pattern a row's bytes cannot be mistaken in: every pixel its own colour.
void Paint(GWorldPtr world) {
    // Writes alpha, red, green and blue bytes in that order, with x split over red and green and
    // the row in blue. Pixel (256, 3) gets FF 00 01 78, as 3 * 40 is 120. The blue value repeats
    // after 32 rows, so a painted world must not be higher than that if its pixels are to stay
    // distinct.
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    QTMLLockPixels(pixels);
    // The row length comes from QuickTime's call, because the pixel map's own field cannot hold
    // the longest rows painted here.
    const long rowBytes = QTGetPixMapHandleRowBytes(pixels);
    UInt8* base = reinterpret_cast<UInt8*>(QTMLGetPixBaseAddr(pixels));
    const Rect b = (*pixels)->bounds;
    for (long y = 0; y < b.bottom - b.top; ++y)
        for (long x = 0; x < b.right - b.left; ++x) {
            UInt8* p = base + y * rowBytes + x * 4;
            p[0] = 0xFF, p[1] = UInt8(x), p[2] = UInt8(x >> 8), p[3] = UInt8(y * 40);
        }
}

// The pixel (x, y) of a 32-bit world as 0x00RRGGBB.
UInt32 PixelOf(GWorldPtr world, long x, long y) {
    // The alpha byte is left out, so two worlds are compared by colour alone. Pixel (256, 3) of a
    // painted world reads as 0x00000178. The coordinates count from the first byte of the pixels
    // and are not checked against the bounds.
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    const UInt8* p = reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(pixels)) +
                     y * QTGetPixMapHandleRowBytes(pixels) + x * 4;
    return UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}

// The picture drawn into a new QuickTime world of its frame's size.
GWorldPtr DrawnBack(PicHandle picture) {
    // The frame is moved to the origin without changing its size, so the picture is drawn unscaled
    // and pixel (0, 0) of the result is the frame's top left corner. The caller disposes of the
    // world.
    Rect frame = FrameOf(picture);
    OffsetRect(&frame, short(-frame.left), short(-frame.top));
    GWorldPtr world = nullptr;
    EXPECT_EQ(noErr, QTNewGWorld(&world, 32, &frame, nullptr, nullptr, 0));
    CGrafPtr port;
    GDHandle device;
    // The current port is saved and put back after drawing, so that later calls do not draw into a
    // world which the test is about to dispose of.
    QTMLGetGWorld(&port, &device);
    QTMLSetGWorld(world, nullptr);
    // The pixels stay locked after the return, so PixelOf can read them through their base
    // address.
    QTMLLockPixels(QTMLGetGWorldPixMap(world));
    QTMLDrawPicture(picture, &frame);
    QTMLSetGWorld(port, device);
    return world;
}

// Searches the picture's bytes for "raw ", the type that QuickTime's image description gives to
// uncompressed pixels. The length is passed explicitly, because a picture contains zero bytes that
// would end a C string.
bool HoldsRawQuickTimeImage(PicHandle picture) {
    const char* p = reinterpret_cast<const char*>(*picture);
    return std::string(p, size_t(QTMLGetHandleSize(reinterpret_cast<Handle>(picture)))).find("raw ") !=
           std::string::npos;
}

} // namespace

class OffscreenUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override {
        // Each test must dispose of the worlds it makes, including those returned by DrawnBack,
        // and a world left behind by the code under test fails here too.
        EXPECT_EQ(0, TBQTML_LiveGWorlds());
        TBControl_Reset();
    }
};

// QuickTime codes grey images as 32 plus the depth, so 40 means 8-bit grey and 36 means 4-bit
// grey. At 8 bits the grey code comes from the table's ID or from an attached table whose entries
// are all grey; one coloured entry gives plain 8. At 16 bits a table ID of 40 changes nothing.
TEST_F(OffscreenUtilsTest, ImageDepthTellsGreyFromColour) {
    struct Case {
        short depth, clutID;
        int table; // 0 none, 1 grey, 2 with a coloured entry
        short expected;
    } cases[] = {{8, 40, 0, 40}, {8, 0, 1, 40},  {8, 0, 2, 8}, {16, 40, 0, 16},
                 {16, 0, 0, 16}, {4, 36, 0, 36}, {8, -1, 0, 8}};
    for (const Case& c : cases) {
        CTabHandle t = c.table ? Table8(c.table == 2) : nullptr;
        ImageDescriptionHandle d = Description(c.depth, c.clutID, t);
        EXPECT_EQ(c.expected, COffscreenUtils::GetImageDepth(d))
            << c.depth << "/" << c.clutID << "/" << c.table;
        QTMLDisposeHandle(reinterpret_cast<Handle>(d));
        if (t) QTMLDisposeCTable(t);
    }
    // A null description is answered with depth 0 and not with an error code.
    EXPECT_EQ(0, COffscreenUtils::GetImageDepth(nullptr));
}

// A 24-bit description gets a 32-bit world, and the grey code 40 gets 8-bit pixels with a grey
// table. In the last case the description carries a coloured table, which wins over the grey code.
TEST_F(OffscreenUtilsTest, OffscreensForDescriptionsTakeTheirDepthAndTable) {
    CTabHandle coloured = Table8(true);
    struct Case {
        short depth, clutID;
        CTabHandle own;
        short pixelSize;
        bool greyTable;
    } cases[] = {{24, -1, nullptr, 32, false}, {40, 40, nullptr, 8, true}, {40, 0, coloured, 8, false}};
    for (const Case& c : cases) {
        ImageDescriptionHandle d = Description(c.depth, c.clutID, c.own);
        (*d)->hRes = 0x00900000;
        GWorldPtr world = nullptr;
        ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&world, d, 20, 10, true)) << c.depth;
        PixMapHandle pixels = QTMLGetGWorldPixMap(world);
        EXPECT_EQ(c.pixelSize, short((*pixels)->pixelSize)) << c.depth;
        // 0x00900000 is 144 dots per inch in fixed point, set to differ from the helper's 72, so a
        // match shows that the resolution was taken from the description.
        EXPECT_EQ(0x00900000, Fixed((*pixels)->hRes));
        // Direct 32-bit pixels are not looked up in a table, so the table is examined for the
        // indexed cases alone.
        if (c.pixelSize == 8) {
            EXPECT_EQ(c.greyTable, AllGrey((*pixels)->pmTable)) << c.depth << "/" << c.clutID;
        }
        Rect bounds;
        QTMLGetPortBounds(world, &bounds);
        EXPECT_EQ(20, bounds.right);
        EXPECT_EQ(10, bounds.bottom);
        QTMLDisposeGWorld(world);
        QTMLDisposeHandle(reinterpret_cast<Handle>(d));
    }
    QTMLDisposeCTable(coloured);
    // The variable starts with a value that is not null, so the null found after the refusal must
    // have been written by the call. The cast in the call selects the overload that takes a
    // description.
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    EXPECT_EQ(paramErr, COffscreenUtils::NewOffscreen(&world, ImageDescriptionHandle(nullptr), 4, 4, false));
    EXPECT_EQ(nullptr, world);
}

TEST_F(OffscreenUtilsTest, PicturesOfOffscreensAndParts) {
    GWorldPtr world = nullptr;
    // The size is given as width and then height, whereas the rectangles below are top, left,
    // bottom, right: 100 by 50 appears as {0, 0, 50, 100}.
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&world, 32, 100, 50, true));
    struct Case {
        bool hasPart;
        Rect part;
        Rect frame;
    } cases[] = {{false, {}, {0, 0, 50, 100}},
                 {true, {10, 10, 20, 30}, {0, 0, 10, 20}},
                 {true, {0, 0, 50, 100}, {0, 0, 50, 100}},
                 {true, {-5, -5, 80, 200}, {0, 0, 50, 100}}};
    // The frame starts at the origin wherever the part lay: {10, 10, 20, 30} is 20 wide and 10
    // high and becomes {0, 0, 10, 20}. A part that reaches outside the world is cut to the world's
    // bounds, so the last case gives the full frame.
    for (const Case& c : cases) {
        // Counted before each picture is made, so that a temporary world surviving the call is
        // noticed in the case that caused it.
        long worlds = TBQTML_LiveGWorlds();
        PicHandle picture = nullptr;
        ASSERT_EQ(noErr,
                  COffscreenUtils::OffscreenToPict(&picture, world, c.hasPart ? &c.part : nullptr, true));
        ASSERT_NE(nullptr, picture);
        Rect frame = FrameOf(picture);
        EXPECT_TRUE(EqualRect(&frame, &c.frame)) << frame.bottom << "x" << frame.right;
        EXPECT_EQ(worlds, TBQTML_LiveGWorlds()) << "the part's copy is gone";
        QTMLKillPicture(picture);
    }
    PicHandle none = reinterpret_cast<PicHandle>(1);
    EXPECT_EQ(paramErr, COffscreenUtils::OffscreenToPict(&none, nullptr, nullptr, false));
    EXPECT_EQ(nullptr, none);
    QTMLDisposeGWorld(world);
}

TEST_F(OffscreenUtilsTest, ThumbnailsScaleDownAndCentreOverABackground) {
    GWorldPtr source = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&source, 32, 400, 200, false));
    RGBColor grey = {0x8000, 0x8000, 0x8000};
    PicHandle picture = nullptr;
    // The source of 400 by 200 is scaled by a quarter to 100 by 50. With a background colour the
    // picture still fills the whole box of 100 by 100, leaving a band above and below the image.
    ASSERT_EQ(noErr, COffscreenUtils::GetThumbnail(&picture, source, 100, 100, 0, &grey, nullptr));
    Rect frame = FrameOf(picture);
    EXPECT_EQ(100, frame.right);
    EXPECT_EQ(100, frame.bottom);
    QTMLKillPicture(picture);
    // Without a background there is no box to fill, and the frame is just the scaled image of 100
    // by 50.
    ASSERT_EQ(noErr, COffscreenUtils::GetThumbnail(&picture, source, 100, 100, 0, nullptr, nullptr));
    frame = FrameOf(picture);
    EXPECT_EQ(100, frame.right);
    EXPECT_EQ(50, frame.bottom);
    QTMLKillPicture(picture);
    EXPECT_EQ(-157, COffscreenUtils::GetThumbnail(&picture, source, 10, 10, 3, nullptr, nullptr));
    // A negative width is refused as a bad parameter.
    EXPECT_EQ(paramErr, COffscreenUtils::GetThumbnail(&picture, source, -1, 10, 0, nullptr, nullptr));
    QTMLDisposeGWorld(source);
}

TEST_F(OffscreenUtilsTest, InversionAndPurgeState) {
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&world, 32, 4, 4, false));
    RGBColor c;
    {
        CGrafPtr port;
        GDHandle device;
        QTMLGetGWorld(&port, &device);
        // QTMLGetCPixel reads from the current port, so the world has to be made current before
        // its pixels are checked.
        QTMLSetGWorld(world, nullptr);
        // The right and bottom edges are exclusive, so the part covers columns and rows 0 and 1.
        // Pixel (0, 0) lies inside it and pixel (3, 3) outside.
        Rect part = {0, 0, 2, 2};
        ASSERT_EQ(noErr, COffscreenUtils::InvertOffscreen(world, &part, false));
        QTMLGetCPixel(0, 0, &c);
        EXPECT_EQ(0, c.red) << "white inverted to black in the part";
        QTMLGetCPixel(3, 3, &c);
        EXPECT_EQ(0xFFFF, c.red) << "outside the part";
        // The earlier port is put back while the world still exists; otherwise the current port
        // would refer to a world disposed of later.
        QTMLSetGWorld(port, device);
    }
    GWorldPtr indexed = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&indexed, 8, 4, 4, false));
    // The same table handle is read before and after the inversion, so the test expects the
    // entries to change in place. The first colour is copied by value for the comparison.
    CTabHandle table = (*QTMLGetGWorldPixMap(indexed))->pmTable;
    RGBColor first = (*table)->ctTable[0].rgb;
    ASSERT_EQ(noErr, COffscreenUtils::InvertOffscreen(indexed, nullptr, false));
    // The ~ operator works on an int, so the result is cut back to 16 bits: a red of 0xFFFF must
    // become 0, not a negative number.
    EXPECT_EQ(UInt16(~first.red), UInt16((*table)->ctTable[0].rgb.red))
        << "an indexed world inverts its table";
    QTMLDisposeGWorld(indexed);

    EXPECT_TRUE(COffscreenUtils::PixelsAreInMemory(world));
    EXPECT_FALSE(COffscreenUtils::GetPixelsPurgeable(world));
    // The state is switched on and off again, so both directions are seen and the world ends as it
    // began.
    COffscreenUtils::SetPixelsPurgeable(world, true);
    EXPECT_TRUE(COffscreenUtils::GetPixelsPurgeable(world));
    COffscreenUtils::SetPixelsPurgeable(world, false);
    EXPECT_FALSE(COffscreenUtils::GetPixelsPurgeable(world));
    EXPECT_FALSE(COffscreenUtils::GetPixelsPurgeable(GWorldPtr(nullptr)));
    EXPECT_EQ(paramErr,
              COffscreenUtils::CopyOffscreen(GWorldPtr(nullptr), world, nullptr, nullptr, srcCopy, nullptr));
    QTMLDisposeGWorld(world);
}

// Codes 24 and 32 both give 32-bit pixels with four components, the fourth being alpha. At 8 bits
// the code decides the table: 40 gives greys and plain 8 gives colours.
TEST_F(OffscreenUtilsTest, QuickTimeOffscreensKeepGreyFormatsAndCountAlpha) {
    struct Case {
        short code;
        short pixelSize;
        bool grey;
    } cases[] = {{40, 8, true}, {8, 8, false}, {32, 32, false}, {24, 32, false}};
    for (const Case& c : cases) {
        GWorldPtr world = nullptr;
        ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&world, c.code, 8, 8, true)) << c.code;
        PixMapHandle pixels = QTMLGetGWorldPixMap(world);
        EXPECT_EQ(c.pixelSize, short((*pixels)->pixelSize)) << c.code;
        if (c.pixelSize == 32) {
            EXPECT_EQ(4, short((*pixels)->cmpCount)) << c.code;
        } else {
            EXPECT_EQ(c.grey, AllGrey((*pixels)->pmTable)) << c.code;
        }
        QTMLDisposeGWorld(world);
    }
    ImageDescriptionHandle d = Description(40, 40);
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&world, d, 6, 4, false));
    EXPECT_TRUE(AllGrey((*QTMLGetGWorldPixMap(world))->pmTable));
    // The world is passed by address to both unpurge calls, and the checks that follow go on using
    // the variable, whatever world it then holds.
    EXPECT_EQ(noErr, COffscreenUtils::UnpurgeQTOffscreen(&world, d, 6, 4, false))
        << "pixels in memory: nothing to do";
    EXPECT_EQ(noErr, COffscreenUtils::UnpurgeOffscreen(&world, d, 6, 4, false));
    EXPECT_EQ(paramErr, COffscreenUtils::UnpurgeOffscreen(&world, nullptr, 6, 4, false));
    GWorldPtr copy = nullptr;
    // The part is 4 - 1 = 3 pixels wide and 3 - 1 = 2 high. The copy's bounds start at the origin,
    // so its right and bottom edges equal these sizes.
    Rect part = {1, 1, 3, 4};
    ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreenCopy(&copy, world, &part, true));
    Rect bounds;
    QTMLGetPortBounds(copy, &bounds);
    EXPECT_EQ(3, bounds.right);
    EXPECT_EQ(2, bounds.bottom);
    QTMLDisposeGWorld(copy);
    QTMLDisposeGWorld(world);
    QTMLDisposeHandle(reinterpret_cast<Handle>(d));
}

TEST_F(OffscreenUtilsTest, RowsLongerThanQuickDrawStatesBecomeAQuickTimeImage) {
    // 4100 pixels of 4 bytes: 16400 bytes a row, beyond the 14 bits of a pixel map's field.
    GWorldPtr wide = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&wide, 32, 4100, 6, true));
    PixMapHandle pixels = QTMLGetGWorldPixMap(wide);
    ASSERT_EQ(16400, QTGetPixMapHandleRowBytes(pixels));
    // Fourteen bits hold at most 16383. Cut to them, 16400 leaves 16, so code that trusted this
    // field would step through the rows wrongly.
    EXPECT_NE(16400, long(UInt16((*pixels)->rowBytes) & 0x3FFF));
    Paint(wide);
    PicHandle picture = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::OffscreenToPict(&picture, wide, nullptr, true));
    ASSERT_NE(nullptr, picture);
    Rect frame = FrameOf(picture);
    const Rect whole = {0, 0, 6, 4100};
    EXPECT_TRUE(EqualRect(&frame, &whole));
    EXPECT_TRUE(HoldsRawQuickTimeImage(picture));
    GWorldPtr back = DrawnBack(picture);
    // The samples cover the first, a middle and the last row. Columns 255 and 256 lie where the
    // painted red byte wraps and green starts counting, and 4099 is the last pixel of a row, where
    // a wrong row length would show.
    for (long y : {0L, 3L, 5L})
        for (long x : {0L, 255L, 256L, 4099L})
            EXPECT_EQ(PixelOf(wide, x, y), PixelOf(back, x, y)) << x << "," << y;
    QTMLDisposeGWorld(back);
    QTMLKillPicture(picture);

    // A world QuickDraw can state stays a picture of a pixel map.
    GWorldPtr narrow = nullptr;
    // Forty pixels take 160 bytes a row, well within the field, so the ordinary form of picture is
    // expected.
    ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&narrow, 32, 40, 6, true));
    ASSERT_EQ(noErr, COffscreenUtils::OffscreenToPict(&picture, narrow, nullptr, true));
    EXPECT_FALSE(HoldsRawQuickTimeImage(picture));
    QTMLKillPicture(picture);
    QTMLDisposeGWorld(narrow);
    QTMLDisposeGWorld(wide);
}

TEST_F(OffscreenUtilsTest, PixelsOfAWorldOrAPartRecordedAsAnUncompressedQuickTimeImage) {
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&world, 32, 40, 20, true));
    Paint(world);
    struct Case {
        bool hasPart;
        Rect part;
        short left, top, width, height;
    } cases[] = {{false, {}, 0, 0, 40, 20}, {true, {5, 10, 15, 30}, 10, 5, 20, 10}};
    // The part {5, 10, 15, 30} has its left edge at 10 and its top at 5, so pixel (0, 0) of the
    // picture must equal pixel (10, 5) of the world. The case's offsets make this shift in the
    // comparison below.
    for (const Case& c : cases) {
        PicHandle picture = nullptr;
        ASSERT_EQ(noErr, COffscreenUtils::CompressOffscreenToPict(&picture, world,
                                                                  c.hasPart ? &c.part : nullptr, true));
        ASSERT_NE(nullptr, picture);
        EXPECT_TRUE(HoldsRawQuickTimeImage(picture));
        Rect frame = FrameOf(picture);
        // Sizes are taken as differences, so this check does not demand that the frame starts at
        // the origin.
        EXPECT_EQ(c.width, frame.right - frame.left);
        EXPECT_EQ(c.height, frame.bottom - frame.top);
        GWorldPtr back = DrawnBack(picture);
        // Steps of 3 and 7 sample the area, which is enough because neighbouring pixels were
        // painted in different colours.
        for (long y = 0; y < c.height; y += 3)
            for (long x = 0; x < c.width; x += 7)
                EXPECT_EQ(PixelOf(world, c.left + x, c.top + y), PixelOf(back, x, y)) << x << "," << y;
        QTMLDisposeGWorld(back);
        QTMLKillPicture(picture);
    }
    // As in the other refusal checks, a false starting value shows that the result was cleared by
    // the call.
    PicHandle none = reinterpret_cast<PicHandle>(1);
    EXPECT_EQ(paramErr, COffscreenUtils::CompressOffscreenToPict(&none, nullptr, nullptr, false));
    EXPECT_EQ(nullptr, none);
    QTMLDisposeGWorld(world);
}

TEST_F(OffscreenUtilsTest, IndexedAndGreyPixelsComeBackInTheirTablesColours) {
    // The codes cover 8-bit colour, 8-bit grey and two depths that pack several pixels into a
    // byte. At 13 pixels a row ends inside a byte for the packed depths: 6.5 bytes at 4 bits, and
    // one byte and 5 bits at 1 bit.
    for (short code : {short(8), short(40), short(4), short(1)}) {
        GWorldPtr world = nullptr;
        ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&world, code, 13, 5, true)) << code;
        PixMapHandle pixels = QTMLGetGWorldPixMap(world);
        QTMLLockPixels(pixels);
        UInt8* base = reinterpret_cast<UInt8*>(QTMLGetPixBaseAddr(pixels));
        const long rowBytes = QTGetPixMapHandleRowBytes(pixels);
        // The whole rows are filled, padding included. As 37 is odd, 256 successive bytes all
        // differ, so the pixels use many different table entries and a shifted row does not look
        // right by chance.
        for (long i = 0; i < rowBytes * 5; ++i)
            base[i] = UInt8(i * 37 + 11);
        PicHandle picture = nullptr;
        ASSERT_EQ(noErr, COffscreenUtils::CompressOffscreenToPict(&picture, world, nullptr, true)) << code;
        ASSERT_NE(nullptr, picture);
        GWorldPtr back = DrawnBack(picture);
        // QuickDraw's own copy into a 32-bit world gives each index its table's colour.
        GWorldPtr expected = nullptr;
        const Rect box = {0, 0, 5, 13};
        ASSERT_EQ(noErr, QTNewGWorld(&expected, 32, &box, nullptr, nullptr, 0));
        QTMLLockPixels(QTMLGetGWorldPixMap(expected));
        // QuickDraw accepts a pixel map where a BitMap is declared and tells the two apart by the
        // high bits of rowBytes, which makes these casts valid.
        QTMLCopyBits(reinterpret_cast<const BitMap*>(*pixels),
                     reinterpret_cast<const BitMap*>(*QTMLGetGWorldPixMap(expected)), &box, &box, srcCopy,
                     nullptr);
        for (long y = 0; y < 5; ++y)
            for (long x = 0; x < 13; ++x)
                ASSERT_EQ(PixelOf(expected, x, y), PixelOf(back, x, y)) << code << ": " << x << "," << y;
        QTMLDisposeGWorld(expected);
        QTMLDisposeGWorld(back);
        QTMLKillPicture(picture);
        QTMLDisposeGWorld(world);
    }
}
