// Regions: the set operations on rectangles and shapes with holes, the classic stored form (rectangles
// in 10 bytes, other shapes as inversion points) read back exactly, offsets and insets, recording frames
// between OpenRgn and CloseRgn, painting a region's pixels, the port's clip, and damaged region data.
#include <cstring>
#include <vector>

#include "QDTests.h"

namespace {

// The tests build regions from rectangles, combine them, and probe single points on each side of
// the expected edges. Make and Empty hand out regions that the fixture records in fMade and
// disposes of in TearDown, so a test must not dispose of those itself. Regions created outside
// these helpers are released by the test. Most probes go through In, while the drawing tests read
// pixels back from a World.
class QDRegion : public QDTest {
protected:
    RgnHandle Make(short left, short top, short right, short bottom) {
        RgnHandle r = NewRgn();
        SetRectRgn(r, left, top, right, bottom);
        fMade.push_back(r);
        return r;
    }
    RgnHandle Empty() {
        RgnHandle r = NewRgn();
        fMade.push_back(r);
        return r;
    }
    void TearDown() override {
        // Runs before the base class resets the toolbox, so the regions are released while the
        // state they were made in still stands.
        for (RgnHandle r : fMade)
            DisposeRgn(r);
        QDTest::TearDown();
    }
    std::vector<RgnHandle> fMade;
};

// Takes h first, as the rectangles here do, and swaps the two for Point, which stores v first.
bool In(RgnHandle r, short h, short v) {
    return PtInRgn(Point{v, h}, r);
}

TEST_F(QDRegion, SetOperationsOnTwoOverlappingRectangles) {
    // One probe for each part of the plane: (2, 2) is only in the first square, (7, 7) in both,
    // (12, 12) only in the second, and (12, 2) in neither, though inside the bounds of the union.
    struct Case {
        const char* name;
        void (*op)(RgnHandle, RgnHandle, RgnHandle);
        bool inA, inBoth, inB, outside;
        Rect bounds;
        bool rectangular;
    } cases[] = {
        {"sect", SectRgn, false, true, false, false, MakeRect(5, 5, 10, 10), true},
        {"union", UnionRgn, true, true, true, false, MakeRect(0, 0, 15, 15), false},
        {"diff", DiffRgn, true, false, false, false, MakeRect(0, 0, 10, 10), false},
        {"xor", XorRgn, true, false, true, false, MakeRect(0, 0, 15, 15), false},
    };
    for (const Case& c : cases) {
        // New regions for each case, so a result cannot carry over to the next operation.
        RgnHandle a = Make(0, 0, 10, 10), b = Make(5, 5, 15, 15), out = Empty();
        c.op(a, b, out);
        EXPECT_EQ(c.inA, In(out, 2, 2)) << c.name;
        EXPECT_EQ(c.inBoth, In(out, 7, 7)) << c.name;
        EXPECT_EQ(c.inB, In(out, 12, 12)) << c.name;
        EXPECT_EQ(c.outside, In(out, 12, 2)) << c.name;
        Rect bounds;
        GetRegionBounds(out, &bounds);
        EXPECT_TRUE(EqualRect(&bounds, &c.bounds)) << c.name;
        EXPECT_EQ(c.rectangular, IsRegionRectangular(out)) << c.name;
        // The stored size has to agree with the flag: 10 bytes exactly when the area is one
        // rectangle.
        EXPECT_EQ(c.rectangular, GetHandleSize(reinterpret_cast<Handle>(out)) == 10) << c.name;
    }
}

TEST_F(QDRegion, OperationsMayWriteIntoOneOfTheirSources) {
    RgnHandle a = Make(0, 0, 10, 10), b = Make(5, 0, 20, 10);
    // The first source is also the destination, so it must be read completely before it is
    // overwritten. Both cover the same rows, and 0 to 10 with 5 to 20 gives 0 to 20.
    UnionRgn(a, b, a);
    Rect bounds;
    GetRegionBounds(a, &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(0, 0, 20, 10)));
    EXPECT_TRUE(IsRegionRectangular(a)) << "touching spans merge into one rectangle";
}

TEST_F(QDRegion, ARingStoredAndReadBackIsTheSameArea) {
    RgnHandle ring = Make(0, 0, 30, 30), hole = Make(10, 10, 20, 20);
    DiffRgn(ring, hole, ring);
    EXPECT_GT(GetHandleSize(reinterpret_cast<Handle>(ring)), 10);
    // The size field inside the region has to match the handle's real size.
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(ring)), Size((**ring).rgnSize));
    EXPECT_TRUE(In(ring, 5, 15));
    EXPECT_FALSE(In(ring, 15, 15));
    EXPECT_TRUE(In(ring, 25, 15));
    EXPECT_FALSE(In(ring, 30, 15)) << "right edges are outside";
    RgnHandle copy = Empty();
    CopyRgn(ring, copy);
    EXPECT_TRUE(EqualRgn(ring, copy));
    // The ring again from four pieces: the bands above and below the hole, then the walls to its
    // left and right.
    RgnHandle rebuilt = Make(0, 0, 30, 10);
    UnionRgn(rebuilt, Make(0, 20, 30, 30), rebuilt);
    UnionRgn(rebuilt, Make(0, 10, 10, 20), rebuilt);
    UnionRgn(rebuilt, Make(20, 10, 30, 20), rebuilt);
    EXPECT_TRUE(EqualRgn(ring, rebuilt)) << "one area, one stored form, however it was built";
    EXPECT_TRUE(RectInRgn(&(const Rect&)MakeRect(8, 8, 12, 12), ring));
    // This rectangle lies inside the ring's bounds but wholly in the hole. The one before it
    // straddles the hole's corner, so part of it meets the area.
    EXPECT_FALSE(RectInRgn(&(const Rect&)MakeRect(11, 11, 19, 19), ring));
}

TEST_F(QDRegion, OffsetAndInsetMoveAndShrinkTheArea) {
    RgnHandle ring = Make(0, 0, 30, 30), hole = Make(10, 10, 20, 20);
    DiffRgn(ring, hole, ring);
    // The outer edge now runs from 100 to 130 across and 50 to 80 down, the hole from 110 to 120
    // and 60 to 70.
    OffsetRgn(ring, 100, 50);
    EXPECT_TRUE(In(ring, 105, 65));
    EXPECT_FALSE(In(ring, 115, 65));
    // The outer edge moves in to 102 and the hole's left edge out to 108. The left wall is then
    // columns 102 to 107, which the four probes test from both sides.
    InsetRgn(ring, 2, 2);
    EXPECT_FALSE(In(ring, 101, 65)) << "the outer edge moved in";
    EXPECT_TRUE(In(ring, 102, 65));
    EXPECT_FALSE(In(ring, 109, 65)) << "the hole grew";
    EXPECT_TRUE(In(ring, 107, 65));
    RgnHandle square = Make(0, 0, 10, 10);
    // A negative inset grows the region, here by 5 on each side.
    InsetRgn(square, -5, -5);
    Rect bounds;
    GetRegionBounds(square, &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(-5, -5, 15, 15)));
    InsetRgn(square, 20, 20);
    EXPECT_TRUE(EmptyRgn(square)) << "inset past its size it is empty";
}

TEST_F(QDRegion, EmptyRegionsAndEmptyRectangles) {
    RgnHandle r = Empty();
    EXPECT_TRUE(EmptyRgn(r));
    // Right is less than left, which gives an empty region and not one with its sides swapped.
    SetRectRgn(r, 10, 10, 5, 20);
    EXPECT_TRUE(EmptyRgn(r));
    Rect bounds;
    GetRegionBounds(r, &bounds);
    EXPECT_TRUE(EmptyRect(&bounds));
    RgnHandle a = Make(0, 0, 5, 5), b = Make(10, 10, 15, 15), out = Empty();
    SectRgn(a, b, out);
    EXPECT_TRUE(EmptyRgn(out));
    // Empty regions are equal however they came about, one from a crossed rectangle and the other
    // from squares that do not meet.
    EXPECT_TRUE(EqualRgn(out, r));
}

TEST_F(QDRegion, FramesRecordedBetweenOpenRgnAndCloseRgnEncloseTheirArea) {
    World w(32, 40, 40);
    SetGWorld(w.get(), nullptr);
    RgnHandle r = Empty();
    // Takes no region: the outlines gather in the port until CloseRgn stores the enclosed area in
    // a region that must already exist.
    OpenRgn();
    Rect outer = MakeRect(0, 0, 30, 30), inner = MakeRect(10, 10, 20, 20);
    FrameRect(&outer);
    FrameRect(&inner);
    CloseRgn(r);
    EXPECT_TRUE(In(r, 5, 5));
    EXPECT_FALSE(In(r, 15, 15)) << "a nested frame makes a hole";
    EXPECT_EQ(kWhite, w.Pixel(0, 0)) << "nothing is drawn while a region is recorded";
}

TEST_F(QDRegion, PaintingARegionInksOnlyItsArea) {
    World w(32, 30, 30);
    SetGWorld(w.get(), nullptr);
    RgnHandle ring = Make(0, 0, 30, 30);
    DiffRgn(ring, Make(10, 10, 20, 20), ring);
    RGBForeColor(&kRed);
    PaintRgn(ring);
    EXPECT_EQ(kRed, w.Pixel(5, 15));
    EXPECT_EQ(kWhite, w.Pixel(15, 15));
    // Clears the ring to white, so the red found after FrameRgn can come only from the frame.
    EraseRgn(ring);
    EXPECT_EQ(kWhite, w.Pixel(5, 15));
    // A pen 2 wide draws its bands inside the region: columns 0 and 1 along the outer edge, 8 and
    // 9 along the hole.
    PenSize(2, 2);
    FrameRgn(ring);
    EXPECT_EQ(kRed, w.Pixel(1, 15));
    EXPECT_EQ(kWhite, w.Pixel(2, 15));
    EXPECT_EQ(kRed, w.Pixel(9, 15)) << "the hole's edge is framed from outside the hole";
    EXPECT_EQ(kWhite, w.Pixel(10, 15));
}

TEST_F(QDRegion, TheClipRegionLimitsDrawingAndIsReadBackAsSet) {
    World w(32, 20, 20);
    SetGWorld(w.get(), nullptr);
    RgnHandle clip = Make(0, 0, 20, 20);
    DiffRgn(clip, Make(5, 5, 15, 15), clip);
    SetClip(clip);
    RgnHandle got = Empty();
    GetClip(got);
    // The clip has a hole, so this also shows that the port keeps the full shape and not just its
    // bounds.
    EXPECT_TRUE(EqualRgn(clip, got));
    RGBForeColor(&kBlue);
    Rect all = MakeRect(0, 0, 20, 20);
    PaintRect(&all);
    EXPECT_EQ(kBlue, w.Pixel(2, 2));
    EXPECT_EQ(kWhite, w.Pixel(10, 10));
    Rect corner = MakeRect(0, 0, 3, 3);
    // Replaces the clip with the hole by a plain rectangle; the region read back earlier is reused
    // and has to lose its old shape.
    ClipRect(&corner);
    GetClip(got);
    EXPECT_TRUE(IsRegionRectangular(got));
}

TEST_F(QDRegion, DamagedRegionDataReadsAsEmptyWithoutReadingPastTheHandle) {
    // The words are rows: a v, then the h positions where the area starts or stops, then 0x7FFF,
    // with another 0x7FFF after the last row. The last case has three positions, 0, 5 and 9, so
    // its second span never closes.
    struct Case {
        const char* name;
        std::vector<SInt16> words; // after the size and bounds
    } cases[] = {
        {"no terminator", {0, 0, 10}},
        {"rows going up", {10, 0, 10, 0x7FFF, 5, 0, 10, 0x7FFF, 0x7FFF}},
        {"cut in a row", {0, 0}},
        {"odd points", {0, 0, 5, 9, 0x7FFF, 10, 0, 5, 9, 0x7FFF, 0x7FFF}},
    };
    for (const Case& c : cases) {
        // Ten bytes of size and bounds plus two for each word, so three words make 16. The size
        // field is therefore right, and the damage lies in the row data alone.
        Size size = Size(10 + 2 * c.words.size());
        RgnHandle r = reinterpret_cast<RgnHandle>(NewHandleClear(size));
        (**r).rgnSize = UInt16(size);
        (**r).rgnBBox = MakeRect(0, 0, 10, 10);
        std::memcpy(reinterpret_cast<char*>(*r) + 10, c.words.data(), 2 * c.words.size());
        EXPECT_FALSE(In(r, 1, 1)) << c.name;
        RgnHandle copy = Empty();
        // A union with an empty region returns just what could be read from the damaged one, here
        // nothing.
        UnionRgn(r, copy, copy);
        EXPECT_TRUE(EmptyRgn(copy)) << c.name;
        DisposeRgn(r);
    }
    // Four bytes hold the size field and one coordinate, so even the bounds cannot be read in
    // full.
    RgnHandle tiny = reinterpret_cast<RgnHandle>(NewHandleClear(4));
    EXPECT_TRUE(EmptyRgn(tiny)) << "shorter than a region header";
    DisposeHandle(reinterpret_cast<Handle>(tiny));
    EXPECT_TRUE(EmptyRgn(nullptr));
}

} // namespace
