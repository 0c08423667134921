// The Image Compression Manager on every build: uncompressed images compressed and decompressed
// (through a rectangle, a matrix, into an open picture that plays them back), the codec list, and the
// errors for codecs and descriptions it does not have.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "StdCompression.h"
#include "ToolboxControl.h"

namespace {

// Sends a small image with a different colour in each pixel through the 'raw ' codec and compares
// what comes out pixel by pixel. Compressed paints and compresses the image and hands out its
// description and data; the tests then decompress that into other worlds, directly or by way of a
// picture. The data handle comes back locked because its bare pointer is passed on, so a test
// unlocks it when done. Worlds and handles entered in the fixture's lists are freed in TearDown.
constexpr short kW = 6, kH = 4;
// A Rect lists top, left, bottom, right, so the height comes before the width.
const Rect kWhole = {0, 0, kH, kW};

class ImageCompressionRawTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    // Freeing here also covers tests that a failed assertion ends early.
    void TearDown() override {
        for (GWorldPtr w : fWorlds)
            QTMLDisposeGWorld(w);
        for (Handle h : fHandles)
            QTMLDisposeHandle(h);
        TBControl_Reset();
    }
    GWorldPtr World(short width, short height) {
        const Rect box = {0, 0, height, width};
        GWorldPtr w = nullptr;
        EXPECT_EQ(noErr, QTMLNewGWorld(&w, 32, &box, nullptr, nullptr, 0));
        fWorlds.push_back(w);
        // The white background lets a test see whether pixels outside the destination were left
        // alone.
        for (short y = 0; y < height; ++y)
            for (short x = 0; x < width; ++x)
                Set(w, x, y, 0xFFFFFF);
        return w;
    }
    // Valid for 32-bit worlds only, at four bytes a pixel. The mask drops the two flag bits at the
    // top of rowBytes, and the rest is used instead of the width because rows may be padded.
    static UInt8* Pixel(GWorldPtr w, int x, int y) {
        PixMapHandle pm = QTMLGetGWorldPixMap(w);
        return reinterpret_cast<UInt8*>(QTMLGetPixBaseAddr(pm)) + long(y) * ((**pm).rowBytes & 0x3FFF) +
               x * 4;
    }
    static void Set(GWorldPtr w, int x, int y, uint32_t rgb) {
        UInt8* p = Pixel(w, x, y);
        // The bytes lie in memory as alpha, red, green, blue: 0x123456 is stored as FF 12 34 56.
        p[0] = 0xFF, p[1] = UInt8(rgb >> 16), p[2] = UInt8(rgb >> 8), p[3] = UInt8(rgb);
    }
    static uint32_t Get(GWorldPtr w, int x, int y) {
        const UInt8* p = Pixel(w, x, y);
        return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    // Red grows with x up to 200 and green with y up to 180, so no part overflows its byte and no
    // two pixels match: (5, 3) gives 0xC8B480.
    static uint32_t Colour(int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x80; }
    // A world of the test colours, compressed as 'raw '.
    void Compressed(ImageDescriptionHandle& desc, Handle& data) {
        GWorldPtr source = World(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                Set(source, x, y, Colour(x, y));
        PixMapHandle pm = QTMLGetGWorldPixMap(source);
        long max = 0;
        ASSERT_EQ(noErr,
                  GetMaxCompressionSize(pm, &kWhole, 32, codecNormalQuality, kRawCodecType, nullptr, &max));
        // 6 pixels of 4 bytes in 4 rows make 96 bytes.
        EXPECT_EQ(long(kW) * 4 * kH, max);
        data = QTMLNewHandle(max);
        // The description starts as an empty handle, which CompressImage has to enlarge before it
        // fills it in.
        desc = reinterpret_cast<ImageDescriptionHandle>(QTMLNewHandle(0));
        fHandles.push_back(data);
        fHandles.push_back(reinterpret_cast<Handle>(desc));
        // The lock keeps the block in place while *data is in use, and it is still held when this
        // helper returns.
        QTMLHLock(data);
        ASSERT_EQ(noErr, CompressImage(pm, &kWhole, codecNormalQuality, kRawCodecType, desc, *data));
        EXPECT_EQ(kRawCodecType, (**desc).cType);
        EXPECT_EQ(kW, (**desc).width);
        EXPECT_EQ(32, (**desc).depth);
        // Uncompressed data has one possible size, so the estimate is met exactly.
        EXPECT_EQ(max, (**desc).dataSize);
    }
    std::vector<GWorldPtr> fWorlds;
    std::vector<Handle> fHandles;
};

TEST_F(ImageCompressionRawTest, AnImageComesBackWholeScaledOrTurned) {
    ImageDescriptionHandle desc = nullptr;
    Handle data = nullptr;
    Compressed(desc, data);
    GWorldPtr same = World(kW, kH);
    ASSERT_EQ(noErr,
              DecompressImage(*data, desc, QTMLGetGWorldPixMap(same), nullptr, nullptr, srcCopy, nullptr));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(Colour(x, y), Get(same, x, y)) << x << "," << y;
    // Twice the size, placed at (1, 2).
    GWorldPtr big = World(20, 12);
    // Top 2, left 1, bottom 10, right 13: twice the image's height and width.
    const Rect twice = {2, 1, short(2 + 2 * kH), short(1 + 2 * kW)};
    ASSERT_EQ(noErr,
              DecompressImage(*data, desc, QTMLGetGWorldPixMap(big), nullptr, &twice, srcCopy, nullptr));
    EXPECT_EQ(Colour(0, 0), Get(big, 1, 2));
    // Source pixel (5, 3) covers columns 11 and 12 and rows 8 and 9 here; this reads the last of
    // its four copies, (12, 9).
    EXPECT_EQ(Colour(5, 3), Get(big, 1 + 11, 2 + 7));
    EXPECT_EQ(0xFFFFFFu, Get(big, 0, 0)) << "outside the rectangle";
    // A quarter turn: (x, y) goes to (kH - 1 - y, x).
    MatrixRecord turn;
    SetIdentityMatrix(&turn);
    // The turn about the origin sends (x, y) to (-y, x), left of the visible area, and the shift
    // by kH brings it back. The order matters, since a shift made first would be turned as well.
    // Both angle and distance are 16.16 fixed-point numbers.
    RotateMatrix(&turn, 90 << 16, 0, 0);
    TranslateMatrix(&turn, kH << 16, 0);
    // Width and height trade places to hold the turned image.
    GWorldPtr turned = World(kH, kW);
    ASSERT_EQ(noErr,
              FDecompressImage(*data, desc, QTMLGetGWorldPixMap(turned), nullptr, &turn, srcCopy, nullptr,
                               nullptr, nullptr, codecNormalQuality, nullptr, 0, nullptr, nullptr));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(Colour(x, y), Get(turned, kH - 1 - y, x)) << x << "," << y;
    QTMLHUnlock(data);
}

TEST_F(ImageCompressionRawTest, AnImageDecompressedIntoAnOpenPicturePlaysBack) {
    ImageDescriptionHandle desc = nullptr;
    Handle data = nullptr;
    Compressed(desc, data);
    GWorldPtr recorder = World(kW, kH);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The current port is shared state. It is saved before recording and put back once the picture
    // has been played.
    QTMLGetGWorld(&savedPort, &savedDevice);
    QTMLSetGWorld(recorder, nullptr);
    // 0x00480000 is 72 in 16.16 fixed point, the resolution in both directions.
    const OpenCPicParams params = {kWhole, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle pict = QTMLOpenCPicture(&params);
    ASSERT_NE(nullptr, pict);
    // Drawing into the current port's pixel map while its picture is open is what gets the image
    // recorded, so this has to come before the picture is closed.
    EXPECT_EQ(noErr, DecompressImage(*data, desc, QTMLGetGWorldPixMap(recorder), nullptr, nullptr, srcCopy,
                                     nullptr));
    QTMLClosePicture();
    QTMLHUnlock(data);
    GWorldPtr played = World(kW * 2, kH * 2);
    QTMLSetGWorld(played, nullptr);
    // Playing at double size shows that the recorded image follows the picture's rectangle: source
    // pixel (5, 3) ends at (11, 7).
    const Rect twice = {0, 0, kH * 2, kW * 2};
    QTMLDrawPicture(pict, &twice);
    QTMLSetGWorld(savedPort, savedDevice);
    QTMLKillPicture(pict);
    EXPECT_EQ(Colour(0, 0), Get(played, 0, 0));
    EXPECT_EQ(Colour(5, 3), Get(played, 11, 7)) << "the picture's image drawn where the picture is drawn";
}

TEST_F(ImageCompressionRawTest, TheCodecListStartsWithNoneAndUnknownCodecsAreRefused) {
    CodecNameSpecListPtr list = nullptr;
    ASSERT_EQ(noErr, GetCodecNameList(&list, 0));
    ASSERT_NE(nullptr, list);
    ASSERT_GE(list->count, 1);
    const OSType first = list->list[0].cType; // the list is packed: a copy, aligned
    EXPECT_EQ(kRawCodecType, first);
    // typeName is a Pascal string: the length byte 4 and the four letters, five bytes in all.
    EXPECT_EQ(0, std::memcmp(list->list[0].typeName, "\x04None", 5));
    DisposeCodecNameList(list);

    ImageDescriptionHandle desc = nullptr;
    Handle data = nullptr;
    Compressed(desc, data);
    GWorldPtr out = World(kW, kH);
    PixMapHandle pm = QTMLGetGWorldPixMap(out);
    (**desc).cType = FOUR_CHAR_CODE("zzzz");
    EXPECT_EQ(noCodecErr, DecompressImage(*data, desc, pm, nullptr, nullptr, srcCopy, nullptr));
    // Starting from 1 shows that the failing call itself sets the size to 0.
    long max = 1;
    EXPECT_EQ(noCodecErr, GetMaxCompressionSize(pm, &kWhole, 32, codecNormalQuality, FOUR_CHAR_CODE("zzzz"),
                                                nullptr, &max));
    EXPECT_EQ(0, max);
    (**desc).cType = kRawCodecType;
    (**desc).width = 0;
    // The codec type is valid again, so the width of 0 alone causes this error.
    EXPECT_EQ(badImageDescription, DecompressImage(*data, desc, pm, nullptr, nullptr, srcCopy, nullptr));
    // Ten bytes are far fewer than an ImageDescription takes, so the handle's size has to be
    // checked before its fields are read.
    Handle tiny = QTMLNewHandle(10);
    EXPECT_EQ(badImageDescription, DecompressImage(*data, reinterpret_cast<ImageDescriptionHandle>(tiny), pm,
                                                   nullptr, nullptr, srcCopy, nullptr));
    QTMLDisposeHandle(tiny);
    QTMLHUnlock(data);
}

} // namespace

namespace {

// Uses a pixel map's own memory as compressed data, without a call to CompressImage. A row holds
// 10 bytes of pixels and 2 of padding, so a decoder that worked out the row length from the width
// would start the second row two bytes early.
TEST_F(ImageCompressionRawTest, APixelMapsOwnRowsDecompressAsTheRawImageItsDescriptionNames) {
    // 16 bits, 5 pixels a row: rows padded to 12 bytes.
    const Rect box = {0, 0, 3, 5};
    GWorldPtr source = nullptr;
    ASSERT_EQ(noErr, QTMLNewGWorld(&source, 16, &box, nullptr, nullptr, 0));
    fWorlds.push_back(source);
    PixMapHandle pm = QTMLGetGWorldPixMap(source);
    const long rowBytes = (**pm).rowBytes & 0x3FFF;
    ASSERT_EQ(12, rowBytes);
    UInt8* base = reinterpret_cast<UInt8*>(QTMLGetPixBaseAddr(pm));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Five bits each for red (at most 24), green (at most 20) and blue (31), stored with
            // the high byte first.
            const UInt16 v = UInt16((x * 6) << 10 | (y * 10) << 5 | 31);
            base[y * rowBytes + x * 2] = UInt8(v >> 8);
            base[y * rowBytes + x * 2 + 1] = UInt8(v);
        }
    ImageDescriptionHandle desc = nullptr;
    // The handle is made by this call, so it joins the list that TearDown frees.
    ASSERT_EQ(noErr, MakeImageDescriptionForPixMap(pm, &desc));
    fHandles.push_back(reinterpret_cast<Handle>(desc));
    GWorldPtr out = World(5, 3);
    ASSERT_EQ(noErr, DecompressImage(QTMLGetPixBaseAddr(pm), desc, QTMLGetGWorldPixMap(out), nullptr, nullptr,
                                     srcCopy, nullptr));
    // Widens five bits to eight by repeating the top three below: 24 becomes 192 + 6 = 198, and 31
    // becomes 255, the 0xFF expected for blue.
    auto expand = [](int c) { return uint32_t((c << 3) | (c >> 2)); };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(expand(x * 6) << 16 | expand(y * 10) << 8 | 0xFF, Get(out, x, y)) << x << "," << y;
}

} // namespace
