// Offscreens through the codecs: pictures of compressed images drawn back and measured against their
// source, an importer's raw data decompressed into an offscreen object, and an offscreen mapped
// through a matrix into a new one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "StdCompression.h"
#include "ToolboxControl.h"
#include "framework/KPlug.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/posix/COffscreen.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// Top, left, bottom, right: 64 pixels wide and 48 high, the size of the main test world.
const Rect kWhole = {0, 0, 48, 64};

// A smooth image a codec can keep well: gradients in each channel.
void PaintGradient(GWorldPtr world) {
    PixMapHandle pm = GetGWorldPixMap(world);
    // The base address is only good while the pixels are locked, so the lock comes before it is
    // read.
    LockPixels(pm);
    UInt8* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    const Rect b = (**pm).bounds;
    for (int y = 0; y < b.bottom - b.top; ++y)
        for (int x = 0; x < b.right - b.left; ++x) {
            UInt8* p = base + y * GetPixRowBytes(pm) + x * 4;
            // In a world of 64 by 48 no channel wraps: red ends at 252, green at 235, and blue
            // runs from 81 to 191. In a wider world red starts again at 0 every 64 pixels, which
            // makes sharp edges that only a lossless codec keeps.
            p[0] = 0xFF, p[1] = UInt8(x * 4), p[2] = UInt8(y * 5), p[3] = UInt8(128 + x - y);
        }
}

// Collects three bytes a pixel, row by row, and leaves out the unused first byte, so that a codec
// that changes it is not marked down. kWhole gives 64 times 48 times 3, or 9216 values. The
// rectangle counts from the world's first pixel, and the world must be 32 bits deep.
std::vector<UInt8> RGBOf(GWorldPtr world, const Rect& r) {
    PixMapHandle pm = GetGWorldPixMap(world);
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    std::vector<UInt8> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.insert(out.end(), base + y * GetPixRowBytes(pm) + x * 4 + 1,
                       base + y * GetPixRowBytes(pm) + x * 4 + 4);
    return out;
}

// Peak signal-to-noise ratio in dB (infinite for equal images).
double PSNR(const std::vector<UInt8>& a, const std::vector<UInt8>& b) {
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    // Lists of different length have already failed the check above; the second bound only keeps
    // the loop inside both.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (sum == 0) return INFINITY;
    // The squared peak of 255 over the mean squared error. If every value is off by 8, the mean is
    // 64 and the result is about 30.1 dB, just above what high quality JPEG must reach here.
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

Rect FrameOf(PicHandle picture) {
    // The frame follows the two-byte size field, so its four big-endian words are at 2, 4, 6 and
    // 8, in the same order as a Rect's fields.
    const UInt8* p = reinterpret_cast<const UInt8*>(*picture);
    auto word = [&](int at) { return short((p[at] << 8) | p[at + 1]); };
    return Rect{word(2), word(4), word(6), word(8)};
}

// Draws at the picture's own size, without scaling, into a new 32-bit world that the caller must
// dispose.
GWorldPtr DrawnBack(PicHandle picture) {
    Rect frame = FrameOf(picture);
    // The frame is moved to start at zero, so that a frame of {8, 16, 24, 48} becomes {0, 0, 16,
    // 32} and the first pixel drawn is the first in the world.
    OffsetRect(&frame, short(-frame.left), short(-frame.top));
    GWorldPtr world = nullptr;
    EXPECT_EQ(noErr, QTNewGWorld(&world, 32, &frame, nullptr, nullptr, 0));
    // DrawPicture draws into the current port, so the new world is made current for the rest of
    // the function.
    SQTMLGWorldSetter current(world, nullptr);
    LockPixels(GetGWorldPixMap(world));
    DrawPicture(picture, &frame);
    return world;
}

// Checks for leaked worlds: the number alive after the factory is shut down must equal the number
// at the start, so each test disposes every world and offscreen that it makes.
class OffscreenCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        { SQTMLWMgrPortSetter made; }
        fSavedVersion = gQuickTimeVersion;
        gQuickTimeVersion = 0x07608000;
        CImporterFactory::InitFactory();
        fWorlds = TBQTML_LiveGWorlds();
    }
    void TearDown() override {
        CImporterFactory::DeinitFactory();
        EXPECT_EQ(fWorlds, TBQTML_LiveGWorlds());
        gQuickTimeVersion = fSavedVersion;
        TBControl_Reset();
    }
    unsigned long fSavedVersion = 0;
    long fWorlds = 0;
};

} // namespace

TEST_F(OffscreenCodecTest, CompressedPicturesDrawBackCloseToTheirSource) {
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::NewOffscreen(&world, 32, 64, 48, true));
    PaintGradient(world);
    // Copied before any compression, both as the measure for the pictures and to show afterwards
    // that compressing did not alter the world.
    const std::vector<UInt8> source = RGBOf(world, kWhole);
    // The first two codecs are lossless, so their pictures must come back with no difference at
    // all, which PSNR reports as infinity. JPEG only has to reach a minimum that falls with its
    // quality.
    struct Case {
        OSType codec;
        CodecQ quality;
        double minimum; // dB
    } cases[] = {{FOUR_CHAR_CODE("raw "), codecNormalQuality, INFINITY},
                 {FOUR_CHAR_CODE("png "), codecNormalQuality, INFINITY},
                 {FOUR_CHAR_CODE("jpeg"), codecHighQuality, 30.0},
                 {FOUR_CHAR_CODE("jpeg"), codecLowQuality, 20.0}};
    for (const Case& c : cases) {
        PicHandle picture = nullptr;
        ASSERT_EQ(noErr, COffscreenUtils::CompressOffscreenToPict(&picture, world, 0, c.quality, c.codec,
                                                                  false, nullptr, true));
        ASSERT_NE(nullptr, picture);
        Rect frame = FrameOf(picture);
        EXPECT_TRUE(EqualRect(&frame, &kWhole));
        GWorldPtr back = DrawnBack(picture);
        const double psnr = PSNR(source, RGBOf(back, kWhole));
        if (std::isinf(c.minimum))
            EXPECT_TRUE(std::isinf(psnr)) << psnr;
        else
            EXPECT_GE(psnr, c.minimum);
        EXPECT_EQ(source, RGBOf(world, kWhole)) << "the source keeps its own pixels";
        DisposeGWorld(back);
        KillPicture(picture);
    }
    // Part of the world, at a depth code of grey that compresses at its bit depth.
    const Rect part = {8, 16, 24, 48};
    // The part is 32 by 16 pixels, and the picture's frame must have that size and not the
    // world's.
    PicHandle picture = nullptr;
    ASSERT_EQ(noErr, COffscreenUtils::CompressOffscreenToPict(&picture, world, 40, codecNormalQuality,
                                                              FOUR_CHAR_CODE("png "), true, &part, true));
    ASSERT_NE(nullptr, picture);
    Rect frame = FrameOf(picture);
    EXPECT_EQ(32, frame.right - frame.left);
    EXPECT_EQ(16, frame.bottom - frame.top);
    GWorldPtr back = DrawnBack(picture);
    // The two rectangles have the same size but different origins: the part lies at (16, 8) in the
    // world and at (0, 0) in the world drawn back.
    EXPECT_TRUE(std::isinf(PSNR(RGBOf(world, part), RGBOf(back, Rect{0, 0, 16, 32}))));
    DisposeGWorld(back);
    KillPicture(picture);

    // Rows longer than QuickDraw's row-bytes field states.
    GWorldPtr wide = nullptr;
    // 4100 pixels of 4 bytes make rows of 16400 bytes, more than the 16383 that fit in 14 bits.
    // Four rows keep the test small.
    ASSERT_EQ(noErr, COffscreenUtils::NewQTOffscreen(&wide, 32, 4100, 4, true));
    PaintGradient(wide);
    ASSERT_EQ(noErr, COffscreenUtils::CompressOffscreenToPict(&picture, wide, 0, codecNormalQuality,
                                                              FOUR_CHAR_CODE("png "), false, nullptr, true));
    ASSERT_NE(nullptr, picture);
    back = DrawnBack(picture);
    const Rect wideBox = {0, 0, 4, 4100};
    EXPECT_TRUE(std::isinf(PSNR(RGBOf(wide, wideBox), RGBOf(back, wideBox))));
    DisposeGWorld(back);
    KillPicture(picture);
    DisposeGWorld(wide);

    // A value that is neither null nor a picture, so the check below shows that a failing call
    // clears the result instead of leaving it as it was.
    picture = reinterpret_cast<PicHandle>(1);
    EXPECT_EQ(noCodecErr,
              COffscreenUtils::CompressOffscreenToPict(&picture, world, 0, codecNormalQuality,
                                                       FOUR_CHAR_CODE("zzzz"), false, nullptr, true));
    EXPECT_EQ(nullptr, picture);
    // A missing world is a parameter error, even though the codec asked for exists.
    EXPECT_EQ(paramErr,
              COffscreenUtils::CompressOffscreenToPict(&picture, nullptr, 0, codecNormalQuality,
                                                       FOUR_CHAR_CODE("jpeg"), false, nullptr, true));
    DisposeGWorld(world);
}

TEST_F(OffscreenCodecTest, AnImportersRawDataDecompressIntoAnOffscreenObject) {
    fixtures::StillOptions o;
    const std::vector<uint8_t> jpeg = fixtures::MakeJPEGStill(o);
    Handle bytes = NewHandle(Size(jpeg.size()));
    std::memcpy(*bytes, jpeg.data(), jpeg.size());
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(bytes, FOUR_CHAR_CODE("JPEG"), &importer));
    COffscreen* offscreen = nullptr;
    // 32 bits deep and 32 by 16 pixels, the size of the still, so the first passes draw without
    // moving or scaling.
    ASSERT_EQ(noErr, COffscreenFactory::NewCOffscreen(&offscreen, 32, 32, 16, false));
    // Any decompressor the Component Manager knows opens a sequence; none decompresses in one call.
    ComponentDescription any = {FOUR_CHAR_CODE("imdc"), 0, 0, 0, 0};
    // In the description only the type is set. A zero subtype, maker and flags match anything, so
    // this finds the first image decompressor of any kind.
    Component codec = FindNextComponent(nullptr, &any);
    ASSERT_NE(nullptr, codec);
    for (DecompressorComponent c : {DecompressorComponent(nullptr), codec}) {
        ASSERT_EQ(noErr, importer->DecompressOnOffscreen(offscreen, nullptr, codecHighQuality, srcCopy, c));
        // (8, 4) lies in the red quadrant and (24, 12) in the white one. The low byte is the blue
        // channel, near 0 in the first and near 255 in the second, so together they show that the
        // image is the right way round.
        UInt32 red = 0, blue = 0;
        ASSERT_EQ(noErr, offscreen->GetPixelValues(8, 4, 1, 1, &red));
        ASSERT_EQ(noErr, offscreen->GetPixelValues(24, 12, 1, 1, &blue));
        EXPECT_NEAR(255, int(red >> 16), 40);
        EXPECT_NEAR(0, int(red & 0xFF), 40);
        EXPECT_NEAR(255, int(blue & 0xFF), 40);
    }
    // Through the importer's matrix, over a world erased to white first.
    MatrixRecord moved = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {16L << 16, 8L << 16, 0x40000000}}};
    // The matrix moves the image 16 right and 8 down. The red quadrant, 16 by 8, then covers x
    // from 16 to 31 and y from 8 to 15, so (24, 12) turns from white to red. (2, 2) is no longer
    // covered and shows the erased white.
    ASSERT_EQ(noErr, importer->SetMatrix(&moved));
    ASSERT_EQ(noErr, importer->DecompressOnOffscreen(offscreen, nullptr, codecHighQuality, srcCopy, nullptr));
    UInt32 value = 0;
    ASSERT_EQ(noErr, offscreen->GetPixelValues(2, 2, 1, 1, &value));
    EXPECT_EQ(0x00FFFFFFu, value);
    ASSERT_EQ(noErr, offscreen->GetPixelValues(24, 12, 1, 1, &value));
    EXPECT_NEAR(255, int(value >> 16), 40) << "the red quadrant moved by (16, 8)";

    // The three empty cases differ: no offscreen at all is accepted and does nothing, an offscreen
    // object without a world is a parameter error, and an importer object without an image gives
    // its own error, even with a good target.
    EXPECT_EQ(noErr, importer->DecompressOnOffscreen(nullptr, nullptr, 0, srcCopy, nullptr));
    COffscreen empty;
    EXPECT_EQ(paramErr, importer->DecompressOnOffscreen(&empty, nullptr, 0, srcCopy, nullptr));
    CImporter none;
    EXPECT_EQ(OSErr(0x8001), none.DecompressOnOffscreen(offscreen, nullptr, 0, srcCopy, nullptr));
    delete offscreen;
    // The importer goes before the handle that holds its data.
    CImporterFactory::DestroyImporter(importer);
    DisposeHandle(bytes);
}

TEST_F(OffscreenCodecTest, AMatrixMakesANewOffscreenOfTheMappedImageAtTheMappedResolution) {
    CQTOffscreen source;
    // 20 by 10 pixels at 144 by 72 dpi: 10 points square.
    ASSERT_EQ(noErr, source.Create(32, 20, 10, Fixed(144L << 16), Fixed(72L << 16), false));
    const RGBColor red = {0xFFFF, 0, 0}, green = {0, 0xFFFF, 0};
    ASSERT_EQ(noErr, source.FillWithColor(&red));
    // The quarter turn sends (x, y) to (-y, x), so 20 by 10 pixels land at x from -10 to 0 and y
    // from 0 to 20. The new offscreen is 10 by 20 and starts at zero all the same. In the second
    // case the shift of 5 likewise adds nothing to the size.
    struct Case {
        MatrixRecord matrix;
        short width, height;
        Fixed hRes, vRes;
    } cases[] = {
        // A quarter turn: the pixels and the resolutions change places.
        {{{{0, 0x10000, 0}, {-0x10000, 0, 0}, {0, 0, 0x40000000}}},
         10,
         20,
         Fixed(72L << 16),
         Fixed(144L << 16)},
        // Twice the size (and moved): twice the pixels and the points, the same resolution.
        {{{{0x20000, 0, 0}, {0, 0x20000, 0}, {5L << 16, 5L << 16, 0x40000000}}},
         40,
         20,
         Fixed(144L << 16),
         Fixed(72L << 16)},
    };
    for (const Case& c : cases) {
        CQTOffscreen* made = nullptr;
        ASSERT_EQ(noErr, source.TransformByMatrix(&made, &c.matrix, codecNormalQuality, nullptr));
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.width, made->width);
        EXPECT_EQ(c.height, made->height);
        PixMapHandle pm = made->GetPixMapHandle();
        EXPECT_EQ(c.hRes, Fixed((**pm).hRes));
        EXPECT_EQ(c.vRes, Fixed((**pm).vRes));
        UInt32 value = 0;
        // The first and the last pixel are both red, so the mapped image reaches from corner to
        // corner, with no edge left unpainted by a shift or by rounding.
        ASSERT_EQ(noErr, made->GetPixelValues(0, 0, 1, 1, &value));
        EXPECT_EQ(0x00FF0000u, value);
        ASSERT_EQ(noErr, made->GetPixelValues(c.width - 1, c.height - 1, 1, 1, &value));
        EXPECT_EQ(0x00FF0000u, value);
        delete made;
    }
    // The resolutions were swapped for the turned offscreen, so this shows that the change was
    // made in a description of its own.
    EXPECT_EQ(Fixed(144L << 16), Fixed((**source.givenDesc).hRes)) << "the source's description is its own";
    // A turn of 45 degrees leaves the corners to the fill colour.
    MatrixRecord turned;
    SetIdentityMatrix(&turned);
    // The turn is about the origin, so part of the image gets negative coordinates, and again the
    // result must be brought back into the new offscreen.
    RotateMatrix(&turned, Fixed(45L << 16), 0, 0);
    CQTOffscreen* made = nullptr;
    // The turned image touches the sides of its box only at its own corners. The box's corner at
    // (0, 0) is therefore outside it and green, while the middle is inside it and red.
    ASSERT_EQ(noErr, source.TransformByMatrix(&made, &turned, codecNormalQuality, &green));
    UInt32 corner = 0, centre = 0;
    ASSERT_EQ(noErr, made->GetPixelValues(0, 0, 1, 1, &corner));
    ASSERT_EQ(noErr, made->GetPixelValues(made->width / 2, made->height / 2, 1, 1, &centre));
    EXPECT_EQ(0x0000FF00u, corner);
    EXPECT_EQ(0x00FF0000u, centre);
    delete made;
    // Set to a value that is not null, so the next check proves that the failing call clears it.
    made = reinterpret_cast<CQTOffscreen*>(1);
    EXPECT_EQ(paramErr, source.TransformByMatrix(&made, nullptr, 0, nullptr));
    EXPECT_EQ(nullptr, made);
    CQTOffscreen empty;
    // Here the matrix is good but the source object holds no image, which is a parameter error as
    // well.
    EXPECT_EQ(paramErr, empty.TransformByMatrix(&made, &turned, 0, nullptr));
}
