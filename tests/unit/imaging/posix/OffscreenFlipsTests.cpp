// Pixel flips and quarter turns at every pixel size, their offscreen forms, and orientation states.
#include <gtest/gtest.h>

#include <vector>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"
#include "imaging/OffscreenFlips.h"

namespace {

using F = COffscreenFlips;

// A block of w x h pixels of `size` bits over its own bytes (rows padded with a marker byte).
struct Block {
    // Bits per pixel, passed on as the pixel format in Info.
    int size;
    long w, h, rowBytes;
    std::vector<unsigned char> bytes;
    // The row length is the pixel bits rounded up to whole bytes plus one pad byte: 11 one-bit
    // pixels give (11 + 7) / 8 + 1 = 3 bytes, three 24-bit pixels give 10. The members are
    // initialized in declaration order, so rowBytes must stay declared before bytes, whose size
    // depends on it.
    Block(int pixelSize, long width, long height, unsigned char fill = 0)
        : size(pixelSize), w(width), h(height), rowBytes((pixelSize * width + 7) / 8 + 1),
          bytes(size_t(rowBytes * height), fill) {}
    // The result points into this block's own bytes rather than at a copy, so the block must
    // outlive it, and bytes must not be replaced between this call and the use of the result.
    PixInfo Info() {
        PixInfo p;
        p.baseAddr = reinterpret_cast<Ptr>(bytes.data());
        p.rowBytes = rowBytes;
        p.bounds = {0, 0, short(h), short(w)};
        p.pixelFormat = OSType(size);
        return p;
    }
    // Reads a pixel back independently of the code under test, so that tests can compare positions
    // without knowing the packing.
    unsigned long Get(long x, long y) const {
        const unsigned char* row = bytes.data() + y * rowBytes;
        if (size < 8) {
            // The leftmost pixel lies in the high bits. With 2-bit pixels, x = 5 starts at bit 10,
            // so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
            long bit = x * size;
            return (row[bit / 8] >> (8 - size - bit % 8)) & ((1u << size) - 1);
        }
        unsigned long v = 0;
        // The bytes of a deep pixel are joined with the first one highest, so 1, 2, 3 reads as
        // 0x010203. A pixel whose bytes were swapped in a move would therefore compare unequal.
        for (int i = 0; i < size / 8; ++i)
            v = (v << 8) | row[x * (size / 8) + i];
        return v;
    }
    // The same seed gives the same bytes, so a failure can be repeated. The pad bytes are filled
    // too, which is why the flips are later checked against the original's pad bytes and not
    // against a fixed marker.
    void Fill(unsigned seed) {
        for (auto& b : bytes)
            b = (unsigned char)(seed = seed * 1103515245u + 12345u) >> 3;
    }
};

TEST(OffscreenFlips, AHorizontalFlipOfOneBitPixelsTouchesOnlyThePixelBits) {
    Block b(1, 11, 1);
    b.bytes = {0xC0, 0x3F, 0x5A}; // pixels 1100 0000 001, then 5 spare bits 11111, then the pad byte
    ASSERT_EQ(noErr, F::FlipPixelsHorz(b.Info()));
    EXPECT_EQ(0x80, b.bytes[0]); // 1000 0000 011
    // The last three flipped pixels 011 are followed by the five spare bits 11111 left as they
    // were, which makes 0111 1111.
    EXPECT_EQ(0x7F, b.bytes[1]);
    EXPECT_EQ(0x5A, b.bytes[2]);
}

// The three-byte groups change places while the bytes inside a group keep their order. A plain
// reversal of the row's bytes would give 9, 8, 7 first.
TEST(OffscreenFlips, AHorizontalFlipMovesWholeDeepPixels) {
    Block b(24, 3, 1);
    b.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE};
    ASSERT_EQ(noErr, F::FlipPixelsHorz(b.Info()));
    EXPECT_EQ((std::vector<unsigned char>{7, 8, 9, 4, 5, 6, 1, 2, 3, 0xEE}), b.bytes);
}

TEST(OffscreenFlips, AVerticalFlipLeavesTheMiddleRowAndTheBitsAfterTheLastPixel) {
    Block b(1, 11, 3);
    // Row 0 holds eleven set pixels and spare bits 00000, row 2 holds 1000 0001 000 and spare bits
    // 11111. After the exchange row 0 ends in 000 00000 = 0x00 and row 2 in 111 11111 = 0xFF,
    // because the spare bits stay with their row.
    b.bytes = {0xFF, 0xE0, 0, 0x00, 0x1A, 0, 0x81, 0x1F, 0};
    ASSERT_EQ(noErr, F::FlipPixelsVert(b.Info()));
    EXPECT_EQ((std::vector<unsigned char>{0x81, 0x00, 0, 0x00, 0x1A, 0, 0xFF, 0xFF, 0}), b.bytes);
}

TEST(OffscreenFlips, AHalfTurnReversesTheMiddleRowAndExchangesTheOthersReversed) {
    Block b(8, 3, 3);
    // With an odd height the middle row has no partner, so 4, 5, 6 must be reversed within itself,
    // while rows 0 and 2 change places reversed.
    b.bytes = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    ASSERT_EQ(noErr, F::FlipPixelsBoth(b.Info()));
    EXPECT_EQ((std::vector<unsigned char>{9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0}), b.bytes);
    // A single row is its own middle row, so here the half turn comes down to a horizontal flip.
    Block one(8, 3, 1);
    one.bytes = {1, 2, 3, 0};
    ASSERT_EQ(noErr, F::FlipPixelsBoth(one.Info()));
    EXPECT_EQ((std::vector<unsigned char>{3, 2, 1, 0}), one.bytes);
}

// The turn is clockwise: the pixel at (x, y) of a source h rows high goes to (h - 1 - y, x). The
// first turned row is thus the source's left column read from the bottom up: 5, 3, 1.
TEST(OffscreenFlips, AQuarterTurnPutsTheTopLeftPixelAtTheTopRight) {
    Block source(8, 2, 3);
    source.bytes = {1, 2, 0, 3, 4, 0, 5, 6, 0};
    Block turned(8, 3, 2);
    ASSERT_EQ(noErr, F::RotatePixels90(source.Info(), turned.Info()));
    EXPECT_EQ(1u, turned.Get(2, 0));
    EXPECT_EQ((std::vector<unsigned char>{5, 3, 1, 0, 6, 4, 2, 0}), turned.bytes);
}

// The parameter is the pixel size in bits.
class EveryPixelSize : public ::testing::TestWithParam<int> {};

TEST_P(EveryPixelSize, FlipsAndTurnsMovePixelsWhereTheyBelong) {
    const int size = GetParam();
    // Widths 5 and 13 make rows of one-, two- and four-bit pixels end inside a byte. Heights 1, 2
    // and 7 give a lone row, a single pair, and pairs around a middle row.
    for (long w : {1L, 5L, 13L})
        for (long h : {1L, 2L, 7L}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            Block original(size, w, h);
            original.Fill(unsigned(size * 131 + w * 7 + h));
            // The copies have their own bytes, so the flips work in place without disturbing one
            // another or the original they are compared with.
            Block horz = original, vert = original, both = original;
            ASSERT_EQ(noErr, F::FlipPixelsHorz(horz.Info()));
            ASSERT_EQ(noErr, F::FlipPixelsVert(vert.Info()));
            ASSERT_EQ(noErr, F::FlipPixelsBoth(both.Info()));
            // Width and height are exchanged for the turn. The 0xA5 fill marks the pad bytes, so
            // that a write past a row's pixels shows.
            Block turned(size, h, w, 0xA5), turnedBW(size, h, w, 0xA5);
            ASSERT_EQ(noErr, F::RotatePixels90(original.Info(), turned.Info()));
            if (size == 1) {
                ASSERT_EQ(noErr, F::RotatePixels90_BW(original.Info(), turnedBW.Info()));
            }
            for (long y = 0; y < h; ++y)
                for (long x = 0; x < w; ++x) {
                    // For w = 5 and h = 2 the pixel at (1, 0) must be found at (3, 0), (1, 1), (3,
                    // 1) and, after the turn, at (1, 1).
                    unsigned long v = original.Get(x, y);
                    ASSERT_EQ(v, horz.Get(w - 1 - x, y));
                    ASSERT_EQ(v, vert.Get(x, h - 1 - y));
                    ASSERT_EQ(v, both.Get(w - 1 - x, h - 1 - y));
                    ASSERT_EQ(v, turned.Get(h - 1 - y, x));
                    if (size == 1) {
                        ASSERT_EQ(v, turnedBW.Get(h - 1 - y, x));
                    }
                }
            // Bytes past each row's pixels are never touched.
            for (Block* b : {&horz, &vert, &both})
                for (long y = 0; y < h; ++y)
                    ASSERT_EQ(original.bytes[size_t(y * b->rowBytes + b->rowBytes - 1)],
                              b->bytes[size_t(y * b->rowBytes + b->rowBytes - 1)]);
            // The turned block has w rows, not h.
            for (long y = 0; y < w; ++y)
                ASSERT_EQ(0xA5, turned.bytes[size_t(y * turned.rowBytes + turned.rowBytes - 1)]);
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EveryPixelSize, ::testing::Values(1, 2, 4, 8, 16, 24, 32));

TEST(OffscreenFlips, InvalidBlocksAreRefused) {
    Block good(8, 2, 2);
    PixInfo p = good.Info();
    EXPECT_EQ(noErr, F::ValidatePixInfo(p));
    PixInfo noBase = p;
    noBase.baseAddr = nullptr;
    PixInfo empty = p;
    empty.bounds.right = empty.bounds.left;
    PixInfo odd = p;
    odd.pixelFormat = 12;
    // The three copies share the good block's base address and size except for the one field that
    // each spoils, so a refusal can be put down to that field.
    for (const PixInfo& bad : {noBase, empty, odd}) {
        EXPECT_EQ(paramErr, F::ValidatePixInfo(bad));
        EXPECT_EQ(paramErr, F::FlipPixelsHorz(bad));
    }
    Block small(8, 1, 1);
    EXPECT_EQ(paramErr, F::RotatePixels90(good.Info(), small.Info()))
        << "the destination cannot hold the turn";
}

TEST(OffscreenFlips, AVerticalFlipWithoutItsRowBufferMovesNothing) {
    TBControl_Reset();
    Block b(8, 2, 2);
    b.bytes = {1, 2, 0, 3, 4, 0};
    // The failure is switched on after the block is set up and taken off before the bytes are
    // compared. The buffer has to be obtained before any row moves, or a failure would leave the
    // block half flipped.
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr, F::FlipPixelsVert(b.Info()));
    TBControl_Reset();
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 0, 3, 4, 0}), b.bytes);
}

// Worlds are recorded as they are made, so TearDown can dispose of them even when an ASSERT ends a
// test early.
class OffscreenFlipsWorld : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override {
        for (GWorldPtr w : fWorlds)
            DisposeGWorld(w);
        TBControl_Reset();
    }
    GWorldPtr World(short width, short height) {
        GWorldPtr w = nullptr;
        // A Rect lists top, left, bottom, right, so the height comes before the width.
        Rect r = {0, 0, height, width};
        // The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
        // value. Depth 8 makes a pixel one byte, which Pixel relies on.
        EXPECT_EQ(noErr, NewGWorld(&w, 8, &r, nullptr, nullptr, 0));
        fWorlds.push_back(w);
        return w;
    }
    // The address is good only while the caller keeps the pixels locked. The row length is asked
    // for because rows may be longer than their pixels.
    static unsigned char* Pixel(GWorldPtr w, int x, int y) {
        PixMapHandle pm = GetGWorldPixMap(w);
        return reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm)) + y * GetPixRowBytes(pm) + x;
    }
    std::vector<GWorldPtr> fWorlds;
};

TEST_F(OffscreenFlipsWorld, WorldsAreFlippedInPlaceAndKeepTheirPixelState) {
    GWorldPtr w = World(3, 2);
    PixMapHandle pm = GetGWorldPixMap(w);
    LockPixels(pm);
    *Pixel(w, 0, 0) = 9;
    UnlockPixels(pm);
    // The state is taken with the pixels unlocked, so a flip that locks them must also put the
    // state back.
    GWorldFlags before = GetPixelsState(pm);
    ASSERT_EQ(noErr, F::FlipOffscreenBoth(w));
    EXPECT_EQ(before, GetPixelsState(pm));
    LockPixels(pm);
    // A half turn of a 3 x 2 world takes (0, 0) to (2, 1).
    EXPECT_EQ(9, *Pixel(w, 2, 1));
    UnlockPixels(pm);
    // The casts choose between the overloads for worlds and pixel maps; a bare nullptr would fit
    // both.
    EXPECT_EQ(paramErr, F::FlipOffscreenHorz(static_cast<GWorldPtr>(nullptr)));
    EXPECT_EQ(paramErr, F::FlipOffscreenVert(static_cast<PixMapHandle>(nullptr)));
    (**pm).packType = 4;
    EXPECT_EQ(paramErr, F::FlipOffscreenHorz(pm)) << "packed maps are refused";
    (**pm).packType = 0;
}

TEST_F(OffscreenFlipsWorld, ATurnNeedsSwappedSizesAndSwapsTheResolutions) {
    GWorldPtr source = World(3, 2);
    GWorldPtr same = World(3, 2);
    // A 3 x 2 source needs a destination 2 wide and 3 high, so one of its own shape is refused.
    EXPECT_EQ(paramErr, F::RotateOffscreen90(source, same));
    GWorldPtr turned = World(2, 3);
    PixMapHandle pm = GetGWorldPixMap(source);
    (**pm).hRes = 0x00480000;
    (**pm).vRes = 0x00900000;
    LockPixels(pm);
    *Pixel(source, 0, 0) = 7;
    UnlockPixels(pm);
    ASSERT_EQ(noErr, F::RotateOffscreen90(source, turned));
    PixMapHandle tp = GetGWorldPixMap(turned);
    // The values are 16.16 fixed-point numbers, 72 and 144 to the inch. What was horizontal is
    // vertical after a quarter turn, so they change places.
    EXPECT_EQ(0x00900000, int((**tp).hRes));
    EXPECT_EQ(0x00480000, int((**tp).vRes));
    LockPixels(tp);
    // With two source rows, (0, 0) goes to (2 - 1 - 0, 0) = (1, 0).
    EXPECT_EQ(7, *Pixel(turned, 1, 0));
    UnlockPixels(tp);
}

// A state holds two flip bits, 1 and 2, and a quarter-turn bit, 0x100. Flips combine by exclusive
// or, so 1 with 3 gives 2, and three quarter turns are a half turn plus one more: 3 with 0x100 is
// 0x103.
TEST(OffscreenFlips, OrientationStatesCompose) {
    EXPECT_EQ(2, F::TransformFlip(1, 3));
    EXPECT_EQ(0x101, F::TransformFlip(0x100, 1));
    EXPECT_EQ(0x100, F::TransformRotate(0, 1));
    EXPECT_EQ(3, F::TransformRotate(0, 2));
    EXPECT_EQ(0x103, F::TransformRotate(0, 3));
    // These eight states are all the combinations of the three bits. One quarter turn followed by
    // three must come back to the start from each of them.
    for (long state : {0L, 1L, 2L, 3L, 0x100L, 0x101L, 0x102L, 0x103L}) {
        EXPECT_EQ(state, F::TransformRotate(F::TransformRotate(state, 1), 3));
        EXPECT_EQ(F::TransformFlip(state, 3), F::TransformRotate(state, 2)) << "a half turn flips both ways";
    }
}

} // namespace
