// Offscreen utilities: depths of image descriptions, offscreens made for descriptions and depth codes,
// pictures of offscreens and of their parts, thumbnails, inversion and the pixels' purge state. The
// offscreens, their tables and pictures are QuickTime's.
#include <gtest/gtest.h>

#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/OffscreenUtils.h"

namespace {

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
    CTabHandle t = QTMLGetCTable(40);
    if (oneColoured) (*t)->ctTable[7].rgb.red = 0x1234;
    return t;
}

Rect FrameOf(PicHandle picture) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*picture);
    auto word = [&](int at) { return short((p[at] << 8) | p[at + 1]); };
    Rect r = {word(2), word(4), word(6), word(8)};
    return r;
}

bool AllGrey(CTabHandle t) {
    for (short i = 0; i <= (*t)->ctSize; ++i) {
        const RGBColor& c = (*t)->ctTable[i].rgb;
        if (c.red != c.green || c.green != c.blue) return false;
    }
    return true;
}

} // namespace

class OffscreenUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override {
        EXPECT_EQ(0, TBQTML_LiveGWorlds());
        TBControl_Reset();
    }
};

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
    EXPECT_EQ(0, COffscreenUtils::GetImageDepth(nullptr));
}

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
        EXPECT_EQ(0x00900000, Fixed((*pixels)->hRes));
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
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    EXPECT_EQ(paramErr, COffscreenUtils::NewOffscreen(&world, ImageDescriptionHandle(nullptr), 4, 4, false));
    EXPECT_EQ(nullptr, world);
}

TEST_F(OffscreenUtilsTest, PicturesOfOffscreensAndParts) {
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&world, 32, 100, 50, true));
    struct Case {
        bool hasPart;
        Rect part;
        Rect frame;
    } cases[] = {{false, {}, {0, 0, 50, 100}},
                 {true, {10, 10, 20, 30}, {0, 0, 10, 20}},
                 {true, {0, 0, 50, 100}, {0, 0, 50, 100}},
                 {true, {-5, -5, 80, 200}, {0, 0, 50, 100}}};
    for (const Case& c : cases) {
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
    ASSERT_EQ(noErr, COffscreenUtils::GetThumbnail(&picture, source, 100, 100, 0, &grey, nullptr));
    Rect frame = FrameOf(picture);
    EXPECT_EQ(100, frame.right);
    EXPECT_EQ(100, frame.bottom);
    QTMLKillPicture(picture);
    ASSERT_EQ(noErr, COffscreenUtils::GetThumbnail(&picture, source, 100, 100, 0, nullptr, nullptr));
    frame = FrameOf(picture);
    EXPECT_EQ(100, frame.right);
    EXPECT_EQ(50, frame.bottom);
    QTMLKillPicture(picture);
    EXPECT_EQ(-157, COffscreenUtils::GetThumbnail(&picture, source, 10, 10, 3, nullptr, nullptr));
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
        QTMLSetGWorld(world, nullptr);
        Rect part = {0, 0, 2, 2};
        ASSERT_EQ(noErr, COffscreenUtils::InvertOffscreen(world, &part, false));
        QTMLGetCPixel(0, 0, &c);
        EXPECT_EQ(0, c.red) << "white inverted to black in the part";
        QTMLGetCPixel(3, 3, &c);
        EXPECT_EQ(0xFFFF, c.red) << "outside the part";
        QTMLSetGWorld(port, device);
    }
    GWorldPtr indexed = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&indexed, 8, 4, 4, false));
    CTabHandle table = (*QTMLGetGWorldPixMap(indexed))->pmTable;
    RGBColor first = (*table)->ctTable[0].rgb;
    ASSERT_EQ(noErr, COffscreenUtils::InvertOffscreen(indexed, nullptr, false));
    EXPECT_EQ(UInt16(~first.red), UInt16((*table)->ctTable[0].rgb.red))
        << "an indexed world inverts its table";
    QTMLDisposeGWorld(indexed);

    EXPECT_TRUE(COffscreenUtils::PixelsAreInMemory(world));
    EXPECT_FALSE(COffscreenUtils::GetPixelsPurgeable(world));
    COffscreenUtils::SetPixelsPurgeable(world, true);
    EXPECT_TRUE(COffscreenUtils::GetPixelsPurgeable(world));
    COffscreenUtils::SetPixelsPurgeable(world, false);
    EXPECT_FALSE(COffscreenUtils::GetPixelsPurgeable(world));
    EXPECT_FALSE(COffscreenUtils::GetPixelsPurgeable(GWorldPtr(nullptr)));
    EXPECT_EQ(paramErr,
              COffscreenUtils::CopyOffscreen(GWorldPtr(nullptr), world, nullptr, nullptr, srcCopy, nullptr));
    QTMLDisposeGWorld(world);
}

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
    EXPECT_EQ(noErr, COffscreenUtils::UnpurgeQTOffscreen(&world, d, 6, 4, false))
        << "pixels in memory: nothing to do";
    EXPECT_EQ(noErr, COffscreenUtils::UnpurgeOffscreen(&world, d, 6, 4, false));
    EXPECT_EQ(paramErr, COffscreenUtils::UnpurgeOffscreen(&world, nullptr, 6, 4, false));
    GWorldPtr copy = nullptr;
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
