// Rectangle-and-matrix transforms and pictures of graphics worlds.
#include <gtest/gtest.h>

#include <cstring>

#include "FixMath.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "framework/utils/ToolboxMisc.h"
#include "imaging/GWorldPictures.h"
#include "imaging/RectAndMatrix.h"

namespace {

// The tests check rectangles and matrices that are changed together by flips, turns and scaling,
// and then the pictures made from a graphics world in two forms, QuickTime's own and the host's.
// For the matrices a known point is mapped and compared. For the pictures the bytes, the owning
// heap and the count of live handles are compared, so the order of making, replacing and disposing
// matters there.
const Fixed kOne = 0x10000;

// Takes the sides in the order of the Rect structure: top, left, bottom, right.
Rect R(short top, short left, short bottom, short right) {
    return Rect{top, left, bottom, right};
}

void ExpectRect(const Rect& expected, const Rect& actual) {
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.bottom, actual.bottom);
    EXPECT_EQ(expected.right, actual.right);
}

// Where the matrix takes a point.
Point Map(const MatrixRecord& m, short h, short v) {
    // A Point holds the vertical coordinate first, so the arguments change places here.
    Point p{v, h};
    TransformPoints(&m, &p, 1);
    return p;
}

TEST(RectAndMatrix, FlipMirrorsAndMovesBackToTheOrigin) {
    Rect r = R(0, 0, 100, 200);
    MatrixRecord m;
    SetIdentityMatrix(&m);
    FlipRectAndMatrix(&r, &m, 1);
    ExpectRect(R(0, 0, 100, 200), r);
    EXPECT_EQ(-kOne, m.matrix[0][0]);
    EXPECT_EQ(kOne, m.matrix[1][1]);
    EXPECT_EQ(200 * kOne, m.matrix[2][0]) << "moved right by the width";
    EXPECT_EQ(0, m.matrix[2][1]);
    // Flipped sideways, h becomes 200 - 10 = 190 and v stays at 20.
    Point p = Map(m, 10, 20);
    EXPECT_EQ(190, p.h);
    EXPECT_EQ(20, p.v);

    struct Case {
        long mode;
        short h, v;
    } cases[] = {{2, 10, 80}, {3, 190, 80}, {0, 10, 20}, {7, 10, 20}};
    for (const Case& c : cases) {
        Rect box = R(0, 0, 100, 200);
        SetIdentityMatrix(&m);
        FlipRectAndMatrix(&box, &m, c.mode);
        ExpectRect(R(0, 0, 100, 200), box);
        Point q = Map(m, 10, 20);
        EXPECT_EQ(c.h, q.h) << c.mode;
        EXPECT_EQ(c.v, q.v) << c.mode;
    }
}

TEST(RectAndMatrix, RotationByNinetyDegreesSwapsTheSides) {
    Rect r = R(0, 0, 100, 200);
    MatrixRecord m;
    SetIdentityMatrix(&m);
    RotateRectAndMatrix(&r, &m, 90 * kOne);
    // 100 high and 200 wide becomes 200 high and 100 wide, with the corner back at the origin.
    ExpectRect(R(0, 0, 200, 100), r);
}

TEST(RectAndMatrix, ResizeScalesFromTheOrigin) {
    Rect r = R(5, 5, 15, 25);
    MatrixRecord m;
    SetIdentityMatrix(&m);
    // The width of 20 doubles to 40 and the height of 10 triples to 30; the offset of 5 is
    // dropped.
    ResizeRectAndMatrix(&r, &m, 2 * kOne, 3 * kOne);
    ExpectRect(R(0, 0, 30, 40), r);
}

// The world and its picture are QuickTime's; the host's form is a copy in host memory.
TEST(GWorldPictures, AWorldBecomesAPictureOfItsBounds) {
    TBControl_Reset();
    auto live = [] {
        // When both sides share one heap its handles are counted once, otherwise the two counts
        // are added.
        return TBMem_LiveHandles() + (TBQTML_HeapID() != TBMem_HeapID() ? TBQTML_LiveHandles() : 0);
    };
    GWorldPtr world = nullptr;
    Rect bounds = R(0, 0, 4, 6);
    // QuickDraw keeps its main device from the first world on: count from there.
    ASSERT_EQ(0, QTMLNewGWorld(&world, 32, &bounds, nullptr, nullptr, 0));
    QTMLDisposeGWorld(world);
    long before = live();
    ASSERT_EQ(0, QTMLNewGWorld(&world, 32, &bounds, nullptr, nullptr, 0));
    PicHandle qt = nullptr;
    ASSERT_EQ(noErr, QTMLGWorldToQTMLPict(world, &qt));
    ASSERT_NE(nullptr, qt);
    EXPECT_EQ(TBQTML_HeapID(), TBQTML_HandleHeap(reinterpret_cast<Handle>(qt)));
    // The frame is PICT data: big-endian top, left, bottom, right after the size word.
    const UInt8* b = reinterpret_cast<const UInt8*>(*qt);
    // Reads through b, so it holds only while the picture handle stays alive and its block is not
    // moved.
    auto be16 = [b](int at) { return short((b[at] << 8) | b[at + 1]); };
    ExpectRect(bounds, R(be16(2), be16(4), be16(6), be16(8)));
    Size size = QTMLGetHandleSize(reinterpret_cast<Handle>(qt));
    PicHandle host = nullptr;
    ASSERT_EQ(noErr, QTMLGWorldToASIPict(world, &host));
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(TBMem_HeapID(), TBMem_HandleHeap(reinterpret_cast<Handle>(host))) << "a host picture";
    EXPECT_EQ(size + 6, GetHandleSize(reinterpret_cast<Handle>(host))) << "the host trailer follows";
    // The same variable goes in again holding the first picture; the handle count at the end would
    // show it if that one were left over.
    ASSERT_EQ(noErr, QTMLGWorldToASIPict(world, &host)) << "the old host picture is replaced";
    KillPicture(host);
    // A second name for the same picture. The failing call disposes of it through none, so qt must
    // not be used or killed after this.
    PicHandle none = qt;
    EXPECT_EQ(paramErr, QTMLGWorldToQTMLPict(nullptr, &none));
    EXPECT_EQ(nullptr, none) << "the old picture is disposed first";
    QTMLDisposeGWorld(world);
    EXPECT_EQ(before, live());
    TBControl_Reset();
}

// The host's picture is the recorded PICT, its header in the host's order, then the empty trailer.
TEST(GWorldPictures, TheHostPictureEndsInTheEmptyTrailer) {
    TBControl_Reset();
    GWorldPtr world = nullptr;
    Rect bounds = R(0, 0, 3, 5);
    ASSERT_EQ(0, QTMLNewGWorld(&world, 32, &bounds, nullptr, nullptr, 0));
    PicHandle qt = nullptr;
    ASSERT_EQ(noErr, QTMLGWorldToQTMLPict(world, &qt));
    const Size n = QTMLGetHandleSize(reinterpret_cast<Handle>(qt));
    PicHandle host = nullptr;
    ASSERT_EQ(noErr, QTMLGWorldToASIPict(world, &host));
    ASSERT_EQ(n + 6, GetHandleSize(reinterpret_cast<Handle>(host)));
    const UInt8* h = reinterpret_cast<const UInt8*>(*host);
    const UInt8* q = reinterpret_cast<const UInt8*>(*qt);
    // The PICT stream closes with the opcode 0x00FF, in big-endian order.
    EXPECT_EQ(0x00, h[n - 2]);
    EXPECT_EQ(0xFF, h[n - 1]) << "the end of the picture, then the trailer";
    for (Size i = n; i < n + 6; ++i)
        EXPECT_EQ(0, h[i]) << i;
    const bool hostOrder = TBQTML_HeapID() != TBMem_HeapID();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(q[hostOrder ? (i ^ 1) : i], h[i]) << "header byte " << i;
    EXPECT_EQ(0, std::memcmp(q + 10, h + 10, size_t(n - 10)));
    // Starts with ones so that the zeros below must have been read from the picture.
    PictEndBlock trailer = {1, 1};
    ASSERT_EQ(noErr, RemovePictTrailer(host, &trailer));
    EXPECT_EQ(0u, trailer.fValue);
    EXPECT_EQ(0u, trailer.fShort);
    EXPECT_EQ(n, GetHandleSize(reinterpret_cast<Handle>(host)));
    KillPicture(host);
    QTMLKillPicture(qt);
    // Memory running out at any step leaves no picture and nothing allocated.
    for (long after = 0; after < 12; ++after) {
        // Counted anew in each turn, so every failure is judged by itself.
        const long live = TBMem_LiveHandles();
        TBMem_FailAllocations(after, 1);
        host = nullptr;
        const OSErr error = QTMLGWorldToASIPict(world, &host);
        // Switched off before the checks, so that they run with memory available again.
        TBMem_FailAllocations(0, 0);
        if (error != noErr || !host) {
            EXPECT_EQ(nullptr, host) << after;
            EXPECT_EQ(live, TBMem_LiveHandles()) << after;
        } else {
            // A late failure point may lie beyond what the call allocates. The picture must then
            // be complete, with at least the 10 header bytes and the 6 of the trailer.
            const Size size = GetHandleSize(reinterpret_cast<Handle>(host));
            ASSERT_GE(size, 16);
            for (Size i = size - 6; i < size; ++i)
                EXPECT_EQ(0, (*reinterpret_cast<UInt8**>(host))[i]) << after;
            KillPicture(host);
        }
    }
    QTMLDisposeGWorld(world);
    TBControl_Reset();
}

} // namespace
