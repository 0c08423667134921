// The Image Compression Manager on the native build's codecs: compression at a quality and back,
// the largest size, damage and unknown codecs, drawing into part of a world, recording into a
// picture, and decompression sequences.
#include <gtest/gtest.h>

#include <cstring>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "StdCompression.h"
#include "ToolboxControl.h"
#include "tests/fixtures/posix/CodecFixtures.h"

namespace {

// Width and height differ, so swapping them anywhere would show up.
constexpr int kW = 64, kH = 48;

class ImageCompressionTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    // Disposes of what World and Compress registered, so a test that stops early at a failed
    // ASSERT leaks none of it. Tests must not dispose of these worlds and handles themselves, or
    // they would be freed twice.
    void TearDown() override {
        for (GWorldPtr w : fWorlds)
            DisposeGWorld(w);
        for (Handle h : fHandles)
            DisposeHandle(h);
        TBControl_Reset();
    }
    // Makes a 32-bit world filled with one colour and registers it for TearDown. Rect lists top,
    // left, bottom, right, hence the height before the width.
    GWorldPtr World(int width, int height, uint32_t fill) {
        const Rect box = {0, 0, short(height), short(width)};
        GWorldPtr w = nullptr;
        EXPECT_EQ(noErr, NewGWorld(&w, 32, &box, nullptr, nullptr, 0));
        fWorlds.push_back(w);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(w, x, y, fill);
        return w;
    }
    // Finds a pixel in a 32-bit world whose bounds start at (0, 0). The top two bits of rowBytes
    // are flags and are masked off. With rows of 256 bytes, pixel x = 3, y = 2 is at 2 * 256 + 3 *
    // 4 = 524.
    static UInt8* Pixel(GWorldPtr w, int x, int y) {
        PixMapHandle pm = GetGWorldPixMap(w);
        return reinterpret_cast<UInt8*>(GetPixBaseAddr(pm)) + long(y) * ((**pm).rowBytes & 0x3FFF) + x * 4;
    }
    // Bytes are stored as alpha, red, green, blue: 0x123456 becomes FF 12 34 56.
    static void Set(GWorldPtr w, int x, int y, uint32_t rgb) {
        UInt8* p = Pixel(w, x, y);
        p[0] = 0xFF, p[1] = UInt8(rgb >> 16), p[2] = UInt8(rgb >> 8), p[3] = UInt8(rgb);
    }
    // Returns the pixels row by row as 0xRRGGBB without alpha, the same layout as the test images,
    // so the two can be compared directly. The bottom and right edges are not included.
    static std::vector<uint32_t> Read(GWorldPtr w, const Rect& r) {
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const UInt8* p = Pixel(w, x, y);
                out.push_back(uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
            }
        return out;
    }
    GWorldPtr Source(int frame) {
        GWorldPtr w = World(kW, kH, 0);
        const std::vector<uint32_t> image = fixtures::TestImage(kW, kH, frame);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                Set(w, x, y, image[size_t(y) * kW + size_t(x)]);
        return w;
    }
    // Compresses a world; the description and the data (sized to what the codec gave).
    OSErr Compress(GWorldPtr w, OSType type, CodecQ quality, ImageDescriptionHandle& desc, Handle& data) {
        PixMapHandle pm = GetGWorldPixMap(w);
        long max = 0;
        // An unknown codec ends the function here, before any handle exists, so desc and data keep
        // the caller's values.
        OSErr err = GetMaxCompressionSize(pm, &(**pm).bounds, 0, quality, type, nullptr, &max);
        if (err != noErr) return err;
        // The compressed size is not known beforehand, so the block gets the codec's upper limit
        // and stays that large; the bytes in use are given by dataSize in the description.
        data = NewHandle(max);
        // Four bytes are only a start: CompressImage resizes the handle to fit the description it
        // writes.
        desc = reinterpret_cast<ImageDescriptionHandle>(NewHandle(4));
        fHandles.push_back(data);
        fHandles.push_back(reinterpret_cast<Handle>(desc));
        // CompressImage gets a raw pointer to the block, which must not move while the codec
        // writes to it.
        HLock(data);
        err = CompressImage(pm, &(**pm).bounds, quality, type, desc, *data);
        HUnlock(data);
        if (err == noErr) {
            EXPECT_LE((**desc).dataSize, max);
        }
        return err;
    }
    std::vector<GWorldPtr> fWorlds;
    std::vector<Handle> fHandles;
};

const Rect kWhole = {0, 0, kH, kW};

TEST_F(ImageCompressionTest, CompressedImagesComeBackWithinTheirCodecsLoss) {
    // PNG and raw must lose nothing. By the usual formula, one of the 64 * 48 * 3 samples being
    // off by 1 already brings the ratio down to about 88 dB, so 99 leaves no room for error. The
    // JPEG limits fall with the quality.
    struct Case {
        OSType type;
        CodecQ quality;
        double minPsnr;
    } cases[] = {{FOUR_CHAR_CODE("png "), codecNormalQuality, 99},
                 {FOUR_CHAR_CODE("jpeg"), codecHighQuality, 35},
                 {FOUR_CHAR_CODE("jpeg"), codecNormalQuality, 30},
                 {FOUR_CHAR_CODE("raw "), codecNormalQuality, 99}};
    for (const Case& c : cases) {
        GWorldPtr source = Source(3);
        ImageDescriptionHandle desc = nullptr;
        Handle data = nullptr;
        ASSERT_EQ(noErr, Compress(source, c.type, c.quality, desc, data)) << c.type;
        EXPECT_EQ(c.type, (**desc).cType);
        EXPECT_EQ(kW, (**desc).width);
        EXPECT_EQ(kH, (**desc).height);
        GWorldPtr out = World(kW, kH, 0);
        HLock(data);
        ASSERT_EQ(noErr,
                  DecompressImage(*data, desc, GetGWorldPixMap(out), nullptr, &kWhole, srcCopy, nullptr));
        HUnlock(data);
        EXPECT_GE(fixtures::Psnr(Read(out, kWhole), fixtures::TestImage(kW, kH, 3)), c.minPsnr) << c.type;
    }
}

TEST_F(ImageCompressionTest, HigherJpegQualityTakesMoreBytesAndLosesLess) {
    GWorldPtr source = Source(1);
    // Index 0 is the low quality and index 1 the highest. The image is the same for both, so the
    // differences come from the quality alone.
    double psnr[2];
    long bytes[2];
    const CodecQ qualities[2] = {codecLowQuality, codecMaxQuality};
    for (int i = 0; i < 2; ++i) {
        ImageDescriptionHandle desc = nullptr;
        Handle data = nullptr;
        ASSERT_EQ(noErr, Compress(source, FOUR_CHAR_CODE("jpeg"), qualities[i], desc, data));
        bytes[i] = (**desc).dataSize;
        GWorldPtr out = World(kW, kH, 0);
        HLock(data);
        ASSERT_EQ(noErr,
                  DecompressImage(*data, desc, GetGWorldPixMap(out), nullptr, nullptr, srcCopy, nullptr));
        HUnlock(data);
        psnr[i] = fixtures::Psnr(Read(out, kWhole), fixtures::TestImage(kW, kH, 1));
    }
    EXPECT_LT(bytes[0], bytes[1]);
    EXPECT_LT(psnr[0], psnr[1]);
}

TEST_F(ImageCompressionTest, UnknownCodecsAndDamagedDataAnswerErrors) {
    GWorldPtr source = Source(0);
    PixMapHandle pm = GetGWorldPixMap(source);
    // Starts at 1, so the zero expected after the error must have been stored by the call.
    long max = 1;
    EXPECT_EQ(noCodecErr, GetMaxCompressionSize(pm, &kWhole, 0, codecNormalQuality, FOUR_CHAR_CODE("zzzz"),
                                                nullptr, &max));
    EXPECT_EQ(0, max);
    ImageDescriptionHandle desc = nullptr;
    Handle data = nullptr;
    ASSERT_EQ(noErr, Compress(source, FOUR_CHAR_CODE("jpeg"), codecNormalQuality, desc, data));
    GWorldPtr out = World(kW, kH, 0x123456);
    // Garbage after the headers; then an unknown codec.
    HLock(data);
    // The first third stays intact, so the decoder gets past the start and fails in the image
    // data. A fixed pattern gives the same damage on each run.
    for (long i = (**desc).dataSize / 3; i < (**desc).dataSize; ++i)
        (*data)[i] = char(i * 37);
    EXPECT_EQ(codecBadDataErr,
              DecompressImage(*data, desc, GetGWorldPixMap(out), nullptr, nullptr, srcCopy, nullptr));
    (**desc).cType = FOUR_CHAR_CODE("zzzz");
    // The data is still damaged, yet the answer is now noCodecErr: the type is looked up before
    // any data is decoded.
    EXPECT_EQ(noCodecErr,
              DecompressImage(*data, desc, GetGWorldPixMap(out), nullptr, nullptr, srcCopy, nullptr));
    HUnlock(data);
    EXPECT_EQ(paramErr,
              DecompressImage(nullptr, nullptr, GetGWorldPixMap(out), nullptr, nullptr, srcCopy, nullptr));
}

TEST_F(ImageCompressionTest, DrawingIntoPartOfAWorldLeavesTheRestAlone) {
    GWorldPtr source = Source(2);
    ImageDescriptionHandle desc = nullptr;
    Handle data = nullptr;
    ASSERT_EQ(noErr, Compress(source, FOUR_CHAR_CODE("png "), codecNormalQuality, desc, data));
    GWorldPtr out = World(kW * 2, kH * 2, 0x00FF00);
    // The rectangle has the size of the image, so nothing is scaled and an exact comparison is
    // possible. It spans rows 10 to 58 and columns 20 to 84 of the 96 by 128 world.
    const Rect part = {10, 20, short(10 + kH), short(20 + kW)};
    HLock(data);
    ASSERT_EQ(noErr, DecompressImage(*data, desc, GetGWorldPixMap(out), nullptr, &part, srcCopy, nullptr));
    HUnlock(data);
    EXPECT_EQ(fixtures::TestImage(kW, kH, 2), Read(out, part));
    // The strips above, left, right and below together cover all pixels outside the target
    // rectangle, which must keep their green.
    for (const Rect& around : {Rect{0, 0, 10, short(kW * 2)}, Rect{10, 0, short(10 + kH), 20},
                               Rect{10, short(20 + kW), short(10 + kH), short(kW * 2)},
                               Rect{short(10 + kH), 0, short(kH * 2), short(kW * 2)}})
        for (uint32_t px : Read(out, around))
            ASSERT_EQ(0x00FF00u, px);
}

TEST_F(ImageCompressionTest, DecompressingIntoAnOpenPictureRecordsTheImage) {
    GWorldPtr source = Source(4);
    ImageDescriptionHandle desc = nullptr;
    Handle data = nullptr;
    ASSERT_EQ(noErr, Compress(source, FOUR_CHAR_CODE("png "), codecNormalQuality, desc, data));
    GWorldPtr recorder = World(kW, kH, 0xFFFFFF);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    // OpenCPicture records what is drawn in the current port, so the recorder has to be current
    // before the picture is opened.
    SetGWorld(recorder, nullptr);
    // The resolutions are fixed-point numbers: 0x00480000 is 72.0 dots per inch.
    const OpenCPicParams params = {kWhole, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle pict = OpenCPicture(&params);
    ASSERT_NE(nullptr, pict);
    HLock(data);
    EXPECT_EQ(noErr,
              DecompressImage(*data, desc, GetGWorldPixMap(recorder), nullptr, &kWhole, srcCopy, nullptr));
    HUnlock(data);
    ClosePicture();
    // Starts black, so a match can only come from playing the picture. PNG is lossless, which
    // allows comparing for equality.
    GWorldPtr played = World(kW, kH, 0);
    SetGWorld(played, nullptr);
    DrawPicture(pict, &kWhole);
    // The earlier port is made current again before TearDown disposes of the worlds, so that no
    // disposed world stays current.
    SetGWorld(savedPort, savedDevice);
    EXPECT_EQ(fixtures::TestImage(kW, kH, 4), Read(played, kWhole));
    // The picture is not registered for TearDown and is disposed of here.
    KillPicture(pict);
}

TEST_F(ImageCompressionTest, SequenceDrawsEachFrameIntoItsPort) {
    fixtures::EncodedVideo video;
    ASSERT_TRUE(fixtures::EncodeTestVideo(FOUR_CHAR_CODE("avc1"), kW, kH, 3, 3, video));
    Handle d = NewHandle(Size(video.description.size()));
    fHandles.push_back(d);
    std::memcpy(*d, video.description.data(), video.description.size());
    // Refers straight into the handle's unlocked block, so it is used only until the next call
    // that could move memory.
    ImageDescription& desc = *reinterpret_cast<ImageDescription*>(*d);
    desc.cType = FOUR_CHAR_CODE("avc1");
    desc.width = kW;
    desc.height = kH;
    // The size takes in the whole block, so the codec data stored behind the fixed fields counts
    // as part of the description.
    desc.idSize = SInt32(video.description.size());
    // Left at zero because the size is passed along with each frame.
    desc.dataSize = 0;
    desc.depth = 24;
    GWorldPtr out = World(kW, kH, 0);
    ImageSequence seq = 0;
    ASSERT_EQ(noErr, DecompressSequenceBeginS(&seq, reinterpret_cast<ImageDescriptionHandle>(d), nullptr, 0,
                                              out, nullptr, nullptr, nullptr, srcCopy, nullptr, 0,
                                              codecNormalQuality, nullptr));
    for (int i = 0; i < 3; ++i) {
        Ptr frame = reinterpret_cast<Ptr>(video.samples[size_t(i)].data());
        // Frames are given in order, as a later one may build on those before it. The picture is
        // compared right after the call, so a frame must be drawn by then and not held back.
        ASSERT_EQ(noErr, DecompressSequenceFrameWhen(seq, frame, long(video.samples[size_t(i)].size()), 0,
                                                     nullptr, nullptr, nullptr));
        EXPECT_GT(fixtures::Psnr(Read(out, kWhole), fixtures::TestImage(kW, kH, i)), 30.0) << i;
    }
    EXPECT_EQ(noErr, CDSequenceEnd(seq));
    // Ending the sequence makes its id invalid, and a second end must be refused.
    EXPECT_EQ(paramErr, CDSequenceEnd(seq));
}

} // namespace
