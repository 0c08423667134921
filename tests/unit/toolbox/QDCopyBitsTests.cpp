// CopyBits and CopyMask: pixels between every pair of depths, nearest-neighbour scaling both ways, mask
// regions, the current port's clip, the colourised 1-bit copy and the transparent mode.
#include <vector>

#include "QDTests.h"

namespace {

// Adds nothing to QDTest but a suite name; the tests build their worlds from its helpers.
class QDCopyBits : public QDTest {};

// Left half black, right half white, one red pixel at (1, 1) where the depth can show red.
void Pattern(const World& w, short width, short height) {
    // For width 8 this fills columns 0 to 3. The right half is never painted, so the pattern
    // relies on a new world starting out white.
    w.Paint(MakeRect(0, 0, short(width / 2), height), kBlack);
    // Painted second because it lies inside the black half, which would cover it otherwise.
    w.Paint(MakeRect(1, 1, 2, 2), kRed);
}

// Below 8 bits the pixel at (1, 1) can't be relied on to be red, so a pair of depths is checked
// there only when both ends pass this test.
bool ShowsRed(short depth) {
    return depth >= 8;
}

TEST_F(QDCopyBits, CopiesBetweenEveryPairOfDepths) {
    const short depths[] = {1, 2, 4, 8, 16, 32};
    for (short from : depths)
        for (short to : depths) {
            // Both worlds are new for each of the 36 pairs, so no pixel can be left over from an
            // earlier copy.
            World src(from, 8, 4), dst(to, 8, 4);
            Pattern(src, 8, 4);
            Rect r = MakeRect(0, 0, 8, 4);
            CopyBits(src.bits(), dst.bits(), &r, &r, srcCopy, nullptr);
            std::string where = std::to_string(from) + " -> " + std::to_string(to);
            EXPECT_EQ(kBlack, dst.Pixel(0, 0)) << where;
            // (3, 3) and the (4, 0) below sit on either side of the black and white border, so a
            // copy shifted by one column fails.
            EXPECT_EQ(kBlack, dst.Pixel(3, 3)) << where;
            EXPECT_EQ(kWhite, dst.Pixel(4, 0)) << where;
            EXPECT_EQ(kWhite, dst.Pixel(7, 3)) << where;
            if (ShowsRed(from) && ShowsRed(to)) {
                EXPECT_EQ(kRed, dst.Pixel(1, 1)) << where;
            }
        }
}

TEST_F(QDCopyBits, ScalesByNearestNeighbourUpAndDown) {
    World small(32, 2, 2), big(32, 4, 4), back(32, 2, 2);
    small.Paint(MakeRect(0, 0, 1, 1), kRed);
    small.Paint(MakeRect(1, 1, 2, 2), kBlue);
    Rect s = MakeRect(0, 0, 2, 2), b = MakeRect(0, 0, 4, 4);
    // Doubling gives each source pixel a 2 by 2 block: destination (3, 2) reads source (1, 1),
    // which is blue.
    CopyBits(small.bits(), big.bits(), &s, &b, srcCopy, nullptr);
    const RGBColor expected[4][4] = {{kRed, kRed, kWhite, kWhite},
                                     {kRed, kRed, kWhite, kWhite},
                                     {kWhite, kWhite, kBlue, kBlue},
                                     {kWhite, kWhite, kBlue, kBlue}};
    for (short v = 0; v < 4; ++v)
        for (short h = 0; h < 4; ++h)
            EXPECT_EQ(expected[v][h], big.Pixel(h, v)) << h << "," << v;
    big.Paint(MakeRect(1, 1, 2, 2), kBlack); // not sampled when halving: the even pixels are
    // Halving reads every second pixel: back (1, 1) comes from big (2, 2), blue, and back (1, 0)
    // from big (2, 0), white.
    CopyBits(big.bits(), back.bits(), &b, &s, srcCopy, nullptr);
    EXPECT_EQ(kRed, back.Pixel(0, 0));
    EXPECT_EQ(kBlue, back.Pixel(1, 1));
    EXPECT_EQ(kWhite, back.Pixel(1, 0));
}

TEST_F(QDCopyBits, CopiesBetweenDifferentRectanglesAndClipsToTheDestination) {
    World src(32, 4, 4), dst(32, 10, 10);
    src.Paint(MakeRect(0, 0, 4, 4), kRed);
    // Of columns and rows 8 to 11 only 8 and 9 exist in a 10 by 10 world. The rest must be dropped
    // without moving or scaling the part that lands.
    Rect from = MakeRect(0, 0, 4, 4), to = MakeRect(8, 8, 12, 12); // half outside the destination
    CopyBits(src.bits(), dst.bits(), &from, &to, srcCopy, nullptr);
    EXPECT_EQ(kRed, dst.Pixel(9, 9));
    EXPECT_EQ(kWhite, dst.Pixel(7, 7));
}

TEST_F(QDCopyBits, AMaskRegionLimitsWhatIsCopied) {
    World src(32, 8, 8), dst(32, 8, 8);
    src.Paint(MakeRect(0, 0, 8, 8), kBlue);
    RgnHandle mask = NewRgn();
    RgnHandle hole = NewRgn();
    SetRectRgn(mask, 0, 0, 8, 8);
    SetRectRgn(hole, 2, 2, 6, 6);
    // The result may overwrite an operand, so mask becomes the frame and hole stays as it was.
    DiffRgn(mask, hole, mask); // a frame two pixels wide
    Rect r = MakeRect(0, 0, 8, 8);
    CopyBits(src.bits(), dst.bits(), &r, &r, srcCopy, mask);
    EXPECT_EQ(kBlue, dst.Pixel(0, 0));
    EXPECT_EQ(kBlue, dst.Pixel(7, 3));
    EXPECT_EQ(kWhite, dst.Pixel(3, 3));
    // (5, 5) is the hole's last pixel, since its right and bottom edges at 6 are outside.
    EXPECT_EQ(kWhite, dst.Pixel(5, 5));
    DisposeRgn(mask);
    DisposeRgn(hole);
}

TEST_F(QDCopyBits, CopyingIntoTheCurrentPortHonoursItsClip) {
    World src(32, 8, 8), dst(32, 8, 8);
    src.Paint(MakeRect(0, 0, 8, 8), kBlue);
    // ClipRect works on the current port, so the world has to be made current before the clip is
    // set.
    SetGWorld(dst.get(), nullptr);
    Rect clip = MakeRect(0, 0, 4, 8);
    ClipRect(&clip);
    Rect r = MakeRect(0, 0, 8, 8);
    CopyBits(src.bits(), GetPortBitMapForCopyBits(dst.get()), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(kBlue, dst.Pixel(3, 0));
    EXPECT_EQ(kWhite, dst.Pixel(4, 0));
}

TEST_F(QDCopyBits, OneBitSourcesTakeThePortsColoursAndTransparentSkipsTheBackground) {
    World mono(1, 4, 1), dst(32, 4, 1);
    mono.Paint(MakeRect(0, 0, 2, 1), kBlack);
    // The two colours belong to the current port, so dst must be current before they are set and
    // while the copy runs.
    SetGWorld(dst.get(), nullptr);
    RGBForeColor(&kRed);
    RGBBackColor(&kBlue);
    Rect r = MakeRect(0, 0, 4, 1);
    // Pixels 0 and 1 are set in the source and come out red; 2 and 3 are clear and come out blue.
    CopyBits(mono.bits(), GetPortBitMapForCopyBits(dst.get()), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(kRed, dst.Pixel(0, 0)) << "set bits take the foreground colour";
    EXPECT_EQ(kBlue, dst.Pixel(3, 0)) << "clear bits take the background colour";

    World colour(32, 4, 1), target(32, 4, 1);
    colour.Paint(MakeRect(0, 0, 1, 1), kRed);
    target.Paint(MakeRect(0, 0, 4, 1), kBlue);
    SetGWorld(target.get(), nullptr);
    RGBForeColor(&kBlack);
    // Transparent mode skips source pixels equal to the port's background colour, so it has to be
    // white here to match the unpainted source pixels 1 to 3.
    RGBBackColor(&kWhite);
    CopyBits(colour.bits(), GetPortBitMapForCopyBits(target.get()), &r, &r, transparent, nullptr);
    EXPECT_EQ(kRed, target.Pixel(0, 0));
    EXPECT_EQ(kBlue, target.Pixel(2, 0)) << "the source's background colour is not copied";
}

TEST_F(QDCopyBits, CopyMaskCopiesWhereTheMaskIsInked) {
    World src(32, 4, 1), mask(1, 4, 1), dst(32, 4, 1);
    src.Paint(MakeRect(0, 0, 4, 1), kRed);
    // Inks pixels 1 and 2 only, which leaves one uncovered pixel at each end to check.
    mask.Paint(MakeRect(1, 0, 3, 1), kBlack);
    Rect r = MakeRect(0, 0, 4, 1);
    CopyMask(src.bits(), mask.bits(), dst.bits(), &r, &r, &r);
    EXPECT_EQ(kWhite, dst.Pixel(0, 0));
    EXPECT_EQ(kRed, dst.Pixel(1, 0));
    EXPECT_EQ(kRed, dst.Pixel(2, 0));
    EXPECT_EQ(kWhite, dst.Pixel(3, 0));
}

TEST_F(QDCopyBits, BadArgumentsCopyNothing) {
    World src(32, 4, 4), dst(32, 4, 4);
    Rect r = MakeRect(0, 0, 4, 4), empty = MakeRect(2, 2, 2, 2);
    src.Paint(r, kRed);
    CopyBits(nullptr, dst.bits(), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(paramErr, QDError());
    CopyBits(src.bits(), dst.bits(), &empty, &r, srcCopy, nullptr);
    // Copies only the bit map's header, so clearing baseAddr leaves src itself intact.
    BitMap noPixels = *src.bits();
    noPixels.baseAddr = nullptr;
    CopyBits(&noPixels, dst.bits(), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(paramErr, QDError());
    // One check stands for all three calls: had any of them copied, this pixel would be red.
    EXPECT_EQ(kWhite, dst.Pixel(0, 0));
}

} // namespace
