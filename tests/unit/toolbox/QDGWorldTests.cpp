// Offscreen graphics worlds: every depth, their pixel maps and tables, bad arguments and failed
// allocations, pixels that really land at each depth, port and device switching, pixel lock state,
// UpdateGWorld and worlds over a caller's buffer.
#include <cstring>
#include <vector>

#include "QDTests.h"

namespace {

// Adds nothing to QDTest but a suite name. Its tests make worlds through the World helper, or call
// NewGWorld directly where the error or the pointer itself is under test.
class QDGWorld : public QDTest {};

TEST_F(QDGWorld, EachDepthMakesAPixelMapOfThatDepthWithATable) {
    // asked is the depth passed in and depth the one the map must report. 0 and 24 both give 32,
    // and the values above 32 are grey depths that lose 32: 40 gives 8.
    struct Case {
        short asked;
        short depth;
    } cases[] = {{1, 1},  {2, 2},   {4, 4},  {8, 8},  {16, 16}, {32, 32},
                 {0, 32}, {24, 32}, {33, 1}, {34, 2}, {36, 4},  {40, 8}};
    // Taken before any world exists and compared after the last is gone, so a block leaked at any
    // depth shows.
    const long handles = TBMem_LiveHandles();
    for (const Case& c : cases) {
        // 37 pixels don't fill whole bytes at the shallow depths. At depth 1 they need 5 bytes,
        // which the multiple of 4 checked below turns into at least 8.
        World w(c.asked, 37, 5);
        ASSERT_EQ(noErr, w.error()) << c.asked;
        PixMapHandle pm = GetGWorldPixMap(w.get());
        ASSERT_NE(nullptr, pm);
        EXPECT_EQ(c.depth, GetPixDepth(pm)) << c.asked;
        long rowBytes = GetPixRowBytes(pm);
        EXPECT_GE(rowBytes * 8, 37L * c.depth) << c.asked;
        EXPECT_EQ(0, rowBytes % 4) << c.asked;
        // The raw field carries a flag in its top bit, which GetPixRowBytes leaves out. The cast
        // to unsigned is needed as that bit is the sign bit of a short.
        EXPECT_NE(0, UInt16((**pm).rowBytes) & 0x8000) << "a pixel map, not a bit map";
        Rect bounds;
        GetPixBounds(pm, &bounds);
        // The cast binds the temporary rectangle to a reference so that its address can be taken;
        // it lives until the end of this statement.
        EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(0, 0, 37, 5)));
        CTabHandle table = (**pm).pmTable; // a packed field: read it by value
        EXPECT_NE(nullptr, table);
        // Exactly one, because the world of the previous round was disposed of when w went out of
        // scope.
        EXPECT_EQ(1, TBQD_LiveGWorlds());
    }
    EXPECT_EQ(0, TBQD_LiveGWorlds());
    EXPECT_EQ(handles, TBMem_LiveHandles()) << "a disposed world leaves no block";
}

TEST_F(QDGWorld, GreyDepthsGetAGreyRampAndColourDepthsTheSystemColours) {
    World grey(40, 4, 4), colour(8, 4, 4);
    CTabHandle g = (**GetGWorldPixMap(grey.get())).pmTable, c = (**GetGWorldPixMap(colour.get())).pmTable;
    // ctSize is the index of the last entry, one less than the number of entries: 255 means 256
    // colours.
    EXPECT_EQ(255, (**g).ctSize);
    EXPECT_EQ(kWhite, (**g).ctTable[0].rgb);
    EXPECT_EQ(kBlack, (**g).ctTable[255].rgb);
    // Only equal components are asked of the middle entry, so the ramp's exact steps are left
    // open.
    RGBColor mid = (**g).ctTable[128].rgb;
    EXPECT_EQ(mid.red, mid.green);
    EXPECT_EQ(mid.red, mid.blue);
    EXPECT_EQ(kRed, (**c).ctTable[35].rgb) << "the colour cube's pure red";
}

TEST_F(QDGWorld, BadArgumentsAnswerTheirErrorAndMakeNothing) {
    // empty has height but no width, as left and right are both 5; inverted has its right and
    // bottom before its left and top.
    Rect good = MakeRect(0, 0, 10, 10), empty = MakeRect(5, 5, 5, 20), inverted = MakeRect(10, 10, 0, 0);
    struct Case {
        const char* name;
        short depth;
        const Rect* bounds;
        QDErr expected;
    } cases[] = {
        {"depth 3", 3, &good, cDepthErr},       {"depth 12", 12, &good, cDepthErr},
        {"depth 64", 64, &good, cDepthErr},     {"no bounds", 32, nullptr, paramErr},
        {"empty bounds", 32, &empty, paramErr}, {"inverted bounds", 8, &inverted, paramErr},
    };
    for (const Case& c : cases) {
        // Starts as a pointer that isn't null, so the null checked below proves that the failing
        // call cleared it.
        GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
        EXPECT_EQ(c.expected, NewGWorld(&world, c.depth, c.bounds, nullptr, nullptr, 0)) << c.name;
        EXPECT_EQ(nullptr, world) << c.name;
        EXPECT_EQ(c.expected, QDError()) << c.name;
    }
    EXPECT_EQ(paramErr, NewGWorld(nullptr, 32, &good, nullptr, nullptr, 0));
    // 5000 pixels of 4 bytes need 20000 bytes a row. The depth is supported and the rectangle
    // isn't empty, so only the row length can be refused.
    Rect wide = MakeRect(0, 0, 5000, 1);
    GWorldPtr world = nullptr;
    EXPECT_EQ(paramErr, NewGWorld(&world, 32, &wide, nullptr, nullptr, 0))
        << "rows longer than a pixel map holds";
    EXPECT_EQ(0, TBQD_LiveGWorlds());
}

TEST_F(QDGWorld, AFailedAllocationAnywhereAnswersMemFullAndLeavesNothing) {
    const long handles = TBMem_LiveHandles();
    Rect r = MakeRect(0, 0, 16, 16);
    int failures = 0;
    // Moves the failing allocation one further each round. The loop ends at the first success,
    // when the failure lies beyond the last allocation NewGWorld makes.
    for (long after = 0; after < 20; ++after) {
        GWorldPtr world = nullptr;
        TBMem_FailAllocations(after, 1);
        QDErr err = NewGWorld(&world, 8, &r, nullptr, nullptr, 0);
        // Switched off before anything is checked or disposed of, so the pending failure can't hit
        // an allocation outside NewGWorld.
        TBMem_FailAllocations(0, 0);
        if (err == noErr) {
            DisposeGWorld(world);
            break;
        }
        ++failures;
        EXPECT_EQ(memFullErr, err) << after;
        EXPECT_EQ(nullptr, world);
        // Whatever was allocated before the failing step must have been released again.
        EXPECT_EQ(handles, TBMem_LiveHandles()) << "allocation " << after;
        EXPECT_EQ(0, TBQD_LiveGWorlds());
    }
    EXPECT_GE(failures, 3) << "pixels, pixel map and table each can fail";
    EXPECT_EQ(handles, TBMem_LiveHandles());
}

TEST_F(QDGWorld, APaintedRectangleReadsBackAtEveryDepth) {
    // Expected colours show the precision kept. At 32 bits the high byte is repeated, 0x1234
    // giving 0x1212. At 16 bits the top five bits are repeated: 0x8000 is 10000, which fills the
    // word as 0x8421. At 1 bit red can only become black.
    struct Case {
        short depth;
        RGBColor paint;
        RGBColor expected;
    } cases[] = {
        {1, kBlack, kBlack},
        {2, kBlack, kBlack},
        {4, kBlack, kBlack},
        {8, kBlack, kBlack},
        {16, kBlack, kBlack},
        {32, kBlack, kBlack},
        {8, kRed, kRed},
        {16, kRed, kRed},
        {32, kRed, kRed},
        {32, {0x1234, 0x5678, 0x9ABC}, {0x1212, 0x5656, 0x9A9A}},
        {16, {0x8000, 0x4000, 0x2000}, {0x8421, 0x4210, 0x2108}},
        {1, kRed, kBlack},
    };
    for (const Case& c : cases) {
        World w(c.depth, 20, 10);
        // Covers columns 5 to 14 and rows 2 to 7; the checks take the two inside corners and a
        // neighbour past the right, left and bottom edges.
        w.Paint(MakeRect(5, 2, 15, 8), c.paint);
        EXPECT_EQ(c.expected, w.Pixel(5, 2)) << "depth " << c.depth;
        EXPECT_EQ(c.expected, w.Pixel(14, 7)) << "depth " << c.depth;
        EXPECT_EQ(kWhite, w.Pixel(15, 7)) << "right edge is outside, depth " << c.depth;
        EXPECT_EQ(kWhite, w.Pixel(4, 2)) << "depth " << c.depth;
        EXPECT_EQ(kWhite, w.Pixel(5, 8)) << "bottom edge is outside, depth " << c.depth;
    }
}

TEST_F(QDGWorld, PixelsAreStoredBigEndianInEachDirectAndIndexedLayout) {
    World w32(32, 4, 1), w16(16, 4, 1), w8(8, 4, 1), w1(1, 16, 1);
    // Pixel 1 rather than 0 is painted in the first three worlds, so its offset in bytes equals
    // the pixel size: 4, 2 and 1.
    w32.Paint(MakeRect(1, 0, 2, 1), kRed);
    w16.Paint(MakeRect(1, 0, 2, 1), kRed);
    w8.Paint(MakeRect(1, 0, 2, 1), kRed);
    w1.Paint(MakeRect(9, 0, 10, 1), kBlack);
    const UInt8* p32 = reinterpret_cast<const UInt8*>(GetPixBaseAddr(GetGWorldPixMap(w32.get())));
    // The byte ahead of red, green and blue is written as 0xFF too, not left at zero.
    EXPECT_EQ(0xFF, p32[4]);
    EXPECT_EQ(0xFF, p32[5]);
    EXPECT_EQ(0x00, p32[6]);
    EXPECT_EQ(0x00, p32[7]);
    const UInt8* p16 = reinterpret_cast<const UInt8*>(GetPixBaseAddr(GetGWorldPixMap(w16.get())));
    // Five bits for each component below an unused top bit: full red is 31 shifted left by 10,
    // 0x7C00, stored high byte first.
    EXPECT_EQ(0x7C, p16[2]);
    EXPECT_EQ(0x00, p16[3]);
    const UInt8* p8 = reinterpret_cast<const UInt8*>(GetPixBaseAddr(GetGWorldPixMap(w8.get())));
    // The same index at which the system colour table holds pure red.
    EXPECT_EQ(35, p8[1]);
    EXPECT_EQ(0, p8[0]) << "white is index 0";
    const UInt8* p1 = reinterpret_cast<const UInt8*>(GetPixBaseAddr(GetGWorldPixMap(w1.get())));
    EXPECT_EQ(0x40, p1[1]) << "pixel 9 is the second bit of the second byte, most significant first";
}

TEST_F(QDGWorld, AWorldWithOffsetBoundsIsDrawnInItsOwnCoordinates) {
    Rect bounds = MakeRect(10, 10, 30, 30);
    World w(32, 0, 0, &bounds);
    // Starts outside the world on purpose: only the part from (10, 10) to (14, 14) falls within
    // the bounds.
    w.Paint(MakeRect(0, 0, 15, 15), kBlue);
    EXPECT_EQ(kBlue, w.Pixel(10, 10));
    EXPECT_EQ(kBlue, w.Pixel(14, 14));
    EXPECT_EQ(kWhite, w.Pixel(15, 15));
    const UInt8* p = reinterpret_cast<const UInt8*>(GetPixBaseAddr(GetGWorldPixMap(w.get())));
    // Byte 3 is the blue byte of the first pixel, so the bounds' corner maps to the start of the
    // pixels.
    EXPECT_EQ(0xFF, p[3]) << "local (10, 10) is the first pixel";
}

TEST_F(QDGWorld, SetGWorldSwitchesPortAndDeviceAndADisposedCurrentWorldLeavesAValidPort) {
    GrafPtr startPort;
    GDHandle startDevice;
    GetGWorld(&startPort, &startDevice);
    EXPECT_TRUE(IsValidPort(startPort));
    EXPECT_EQ(GetMainDevice(), startDevice);
    GWorldPtr world = nullptr;
    Rect r = MakeRect(0, 0, 8, 8);
    ASSERT_EQ(noErr, NewGWorld(&world, 32, &r, nullptr, nullptr, 0));
    // A null device selects the world's own, as the check against GetGWorldDevice shows.
    SetGWorld(world, nullptr);
    GrafPtr port;
    GDHandle device;
    GetGWorld(&port, &device);
    EXPECT_EQ(world, port);
    EXPECT_EQ(GetGWorldDevice(world), device);
    EXPECT_NE(GetMainDevice(), device);
    SetGWorld(startPort, startDevice);
    GetGWorld(&port, &device);
    EXPECT_EQ(startPort, port);
    EXPECT_EQ(startDevice, device);

    // Made current again so that it is disposed of while in use, the case in which port and device
    // must fall back.
    SetGWorld(world, nullptr);
    DisposeGWorld(world);
    GetGWorld(&port, &device);
    EXPECT_TRUE(IsValidPort(port)) << "the current port never dangles";
    EXPECT_FALSE(IsValidPort(world));
    EXPECT_EQ(GetMainDevice(), device);
    PaintRect(&r);  // on the desk port, which has no pixels: nothing happens
    // The pointer is used only as a value to be turned down; what it pointed to is gone.
    SetPort(world); // a dead port is refused
    GetPort(&port);
    EXPECT_NE(world, port);
}

TEST_F(QDGWorld, PixelLockAndPurgeStateIsTheBlocksAndSetPixelsStateRestoresIt) {
    World w(32, 4, 4);
    PixMapHandle pm = GetGWorldPixMap(w.get());
    EXPECT_EQ(0UL, GetPixelsState(pm));
    EXPECT_TRUE(LockPixels(pm));
    EXPECT_EQ(GWorldFlags(pixelsLocked), GetPixelsState(pm));
    AllowPurgePixels(pm);
    EXPECT_EQ(GWorldFlags(pixelsLocked | pixelsPurgeable), GetPixelsState(pm));
    // Writes the whole state in one go, so lock and purge flags are both cleared.
    SetPixelsState(pm, 0);
    EXPECT_EQ(0UL, GetPixelsState(pm));
    // Both flags are already clear here, and clearing them once more must change nothing.
    NoPurgePixels(pm);
    UnlockPixels(pm);
    EXPECT_EQ(0UL, GetPixelsState(pm));
}

TEST_F(QDGWorld, UpdateGWorldKeepsTheMapHandleAndThePixelsAsAsked) {
    World w(32, 4, 4);
    GWorldPtr world = w.get();
    PixMapHandle pm = GetGWorldPixMap(world);
    w.Paint(MakeRect(0, 0, 2, 2), kRed);

    // Still 4 by 4, so only the coordinates change: the red pixel that was at (0, 0) is now read
    // at (100, 100).
    Rect moved = MakeRect(100, 100, 104, 104);
    EXPECT_EQ(0UL, UpdateGWorld(&world, 32, &moved, nullptr, nullptr, 0)) << "same size: nothing reallocated";
    EXPECT_EQ(kRed, w.Pixel(100, 100));

    Rect bigger = MakeRect(0, 0, 8, 8);
    // Old and new bounds don't overlap, so the pixels kept are matched by corner, not by
    // coordinate: the red from (100, 100) moves to (0, 0).
    EXPECT_EQ(GWorldFlags(reallocPix), UpdateGWorld(&world, 32, &bigger, nullptr, nullptr, clipPix));
    EXPECT_EQ(world, w.get());
    EXPECT_EQ(pm, GetGWorldPixMap(world)) << "the caller's pixel map handle stays good";
    EXPECT_EQ(kRed, w.Pixel(1, 1)) << "clipPix keeps the old pixels at the corner";
    EXPECT_EQ(8, (**pm).bounds.right);

    Rect same = bigger;
    // The bounds stay the same, so newDepth is reported for the change from 32 to 8 bits, along
    // with reallocPix for the new block.
    GWorldFlags flags = UpdateGWorld(&world, 8, &same, nullptr, nullptr, stretchPix);
    EXPECT_EQ(GWorldFlags(reallocPix | newDepth), flags);
    EXPECT_EQ(8, GetPixDepth(pm));
    EXPECT_EQ(kRed, w.Pixel(0, 0)) << "the pixels came along, mapped to the new table";
    // Errors come back as a flag in the result, not as an error code: a depth of 5 is refused this
    // way.
    EXPECT_EQ(gwFlagErr, UpdateGWorld(&world, 5, &same, nullptr, nullptr, 0));
}

TEST_F(QDGWorld, AWorldOverACallersBufferDrawsIntoThatBuffer) {
    // Bytes per pixel, times 4 pixels, times 2 rows. That gives the row lengths 12 and 16 passed
    // below.
    std::vector<UInt8> packed(3 * 4 * 2, 0), direct(4 * 4 * 2, 0);
    Rect r = MakeRect(0, 0, 4, 2);
    GWorldPtr w24 = nullptr, w32 = nullptr;
    ASSERT_EQ(noErr, NewGWorldFromPtr(&w24, k24RGBPixelFormat, &r, nullptr, nullptr, 0,
                                      reinterpret_cast<Ptr>(packed.data()), 12));
    ASSERT_EQ(noErr, NewGWorldFromPtr(&w32, k32ARGBPixelFormat, &r, nullptr, nullptr, 0,
                                      reinterpret_cast<Ptr>(direct.data()), 16));
    Rect one = MakeRect(1, 1, 2, 2);
    for (GWorldPtr w : {w24, w32}) {
        SetGWorld(w, nullptr);
        RGBForeColor(&kBlue);
        PaintRect(&one);
    }
    // Row 1 starts at byte 12, pixel 1 is 3 bytes on, and blue is the last of its three bytes. The
    // 32-bit buffer has a leading byte as well, so blue is at 16 + 4 + 3.
    EXPECT_EQ(0xFF, packed[12 + 3 + 2]);
    EXPECT_EQ(0x00, packed[12 + 3 + 0]);
    EXPECT_EQ(0xFF, direct[16 + 4 + 3]);
    GWorldPtr bad = nullptr;
    // Four pixels of 4 bytes need 16 bytes a row, and only 8 are offered.
    EXPECT_EQ(paramErr, NewGWorldFromPtr(&bad, k32ARGBPixelFormat, &r, nullptr, nullptr, 0,
                                         reinterpret_cast<Ptr>(direct.data()), 8))
        << "rows shorter than the width";
    EXPECT_EQ(cDepthErr,
              NewGWorldFromPtr(&bad, 7, &r, nullptr, nullptr, 0, reinterpret_cast<Ptr>(direct.data()), 16));
    // The loop left w32 as the current port, so another port is selected before the two worlds are
    // disposed of.
    SetGWorld(GetQDGlobalsThePort(), nullptr);
    DisposeGWorld(w24);
    DisposeGWorld(w32);
    EXPECT_EQ(0xFF, direct[16 + 4 + 3]) << "the buffer stays the caller's";
}

} // namespace
