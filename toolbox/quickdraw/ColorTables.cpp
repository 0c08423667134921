// Colour tables: the standard tables of each indexed depth (the system's colour cube at 8 bits, the
// sixteen classic colours at 4 bits, grey ramps), GetCTable, and colour index look-ups on the current device.
#include <cstring>

#include "MacMemory.h"
#include "internal/QDInternal.h"

namespace tb {

namespace {

// Builds the standard colour tables in new handles and converts between colours and pixel values
// for the current port. GetCTable wraps NewStandardCTable and records the outcome as the QuickDraw
// error. Seeds identify a table's contents: a standard table carries its ID, while a changed table
// draws a fresh number from the counter in QD().
const RGBColor k4BitColors[16] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0xFC00, 0xF37D, 0x052F}, {0xFFFF, 0x648A, 0x028C}, {0xDD6B, 0x08C2, 0x06A2},
    {0xF2D7, 0x0856, 0x84EC}, {0x46E3, 0x0000, 0xA53E}, {0x0000, 0x0000, 0xD400}, {0x0241, 0xAB54, 0xEAFF},
    {0x1F21, 0xB793, 0x1431}, {0x0000, 0x64AF, 0x11B0}, {0x5600, 0x2C9D, 0x0524}, {0x90D7, 0x7160, 0x3A34},
    {0xC000, 0xC000, 0xC000}, {0x8000, 0x8000, 0x8000}, {0x4000, 0x4000, 0x4000}, {0x0000, 0x0000, 0x0000},
};

// The 8-bit system table: a 6 x 6 x 6 cube from white down, then ramps of red, green, blue and grey that
// skip the cube's levels, then black.
RGBColor SystemColor8(int i) {
    // Blue varies fastest: i = 37 gives red 0xCCCC, green 0xFFFF, blue 0xCCCC. The cube's last
    // entry, 215, would be black, so it is left out and black sits at 255.
    if (i < 215) {
        UInt16 r = UInt16((5 - i / 36) * 0x3333), g = UInt16((5 - (i / 6) % 6) * 0x3333),
               b = UInt16((5 - i % 6) * 0x3333);
        return RGBColor{r, g, b};
    }
    if (i == 255) return RGBColor{0, 0, 0};
    static const UInt16 kRamp[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888,
                                     0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
    // Entries 215 to 254 are four ramps of ten: i = 238 gives k = 3 and which = 2, blue 0xAAAA.
    int k = (i - 215) % 10, which = (i - 215) / 10;
    UInt16 v = kRamp[k];
    switch (which) {
    case 0:
        return RGBColor{v, 0, 0};
    case 1:
        return RGBColor{0, v, 0};
    case 2:
        return RGBColor{0, 0, v};
    default:
        return RGBColor{v, v, v};
    }
}

} // namespace

long NextCTSeed() {
    return ++QD().ctSeed;
}

CTabHandle NewStandardCTable(short id) {
    int depth;
    bool grey = false;
    switch (id) {
    case 1:
    case 2:
    case 4:
    case 8:
        depth = id;
        break;
    case 33:
    case 34:
    case 36:
    case 40:
        // The grey variants are the depth plus 32, so 40 gives 256 greys.
        depth = id - 32;
        grey = true;
        break;
    default:
        return nullptr;
    }
    int count = 1 << depth;
    Size size = Size(offsetof(ColorTable, ctTable) + count * sizeof(ColorSpec));
    CTabHandle h = reinterpret_cast<CTabHandle>(NewHandleClear(size));
    if (!h) return nullptr;
    ColorTable& t = **h;
    t.ctSeed = id;
    t.ctFlags = 0;
    // ctSize is the last index, not the number of entries.
    t.ctSize = SInt16(count - 1);
    for (int i = 0; i < count; ++i) {
        RGBColor c;
        if (grey || depth <= 2) {
            // The division is exact at each depth, so the ramp ends on true black: four entries
            // step by 0x5555 through 0xFFFF, 0xAAAA, 0x5555 and 0.
            UInt16 v = UInt16(0xFFFF - i * (0xFFFF / (count - 1)));
            c = RGBColor{v, v, v};
        } else if (depth == 4) {
            c = k4BitColors[i];
        } else {
            c = SystemColor8(i);
        }
        t.ctTable[i].value = SInt16(i);
        t.ctTable[i].rgb = c;
    }
    return h;
}

CTabHandle CopyCTable(CTabHandle table) {
    if (!table) return nullptr;
    // HandToHand overwrites the variable with the new handle, hence a local one. The seed is
    // copied too, so both tables still count as equal.
    Handle copy = reinterpret_cast<Handle>(table);
    if (HandToHand(&copy) != noErr) return nullptr;
    return reinterpret_cast<CTabHandle>(copy);
}

} // namespace tb

CTabHandle GetCTable(short ctID) {
    CTabHandle t = tb::NewStandardCTable(ctID);
    tb::SetQDError(t ? noErr : (MemError() != noErr ? MemError() : resNotFound));
    return t;
}

void DisposeCTable(CTabHandle cTable) {
    if (cTable) DisposeHandle(reinterpret_cast<Handle>(cTable));
}

long GetCTSeed(void) {
    return tb::NextCTSeed();
}

long Color2Index(const RGBColor* myColor) {
    if (!myColor) return 0;
    tb::PixelTarget t;
    GrafPtr port = tb::CurrentPort();
    if (!tb::TargetFromPort(port, t)) {
        // A port without pixels: the main device's depth (direct).
        t.depth = 32;
        t.direct = true;
    }
    return long(tb::RGBToValue(t, *myColor));
}

void Index2Color(long index, RGBColor* aColor) {
    if (!aColor) return;
    tb::PixelTarget t;
    // Falls back to the same 32-bit direct layout as Color2Index, so values from there convert
    // back consistently.
    if (!tb::TargetFromPort(tb::CurrentPort(), t)) {
        t.depth = 32;
        t.direct = true;
    }
    *aColor = tb::ValueToRGB(t, UInt32(index));
}

void CTabChanged(CTabHandle ctab) {
    // The second test covers a purged handle, whose master pointer is null.
    if (ctab && *ctab) (*ctab)->ctSeed = tb::NextCTSeed();
}
