// Pixel access for every depth QuickDraw keeps: indexed 1, 2, 4 and 8 bits through a colour table,
// direct 16 bits (x-5-5-5) and 32 bits (A, R, G, B bytes), and packed 24-bit buffers; all big-endian.
#include "MacMemory.h"
#include "internal/ByteOrder.h"
#include "internal/QDInternal.h"

namespace tb {

namespace {

bool ValidDepth(short d) {
    return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32;
}

// Repeats the five bits down the word so that both ends of the range are exact: 0 stays 0, 31
// becomes 0xFFFF and 16 becomes 0x8421.
UInt16 Expand5(UInt32 c5) {
    return UInt16((c5 << 11) | (c5 << 6) | (c5 << 1) | (c5 >> 4));
}

// The entry of a table for a pixel value: device tables by position, others by their value fields.
const ColorSpec* EntryFor(CTabHandle table, UInt32 value) {
    if (!table || !*table) return nullptr;
    Size size = GetHandleSize(reinterpret_cast<Handle>(table));
    const ColorTable& t = **table;
    long count = long(t.ctSize) + 1;
    long room = (size - long(offsetof(ColorTable, ctTable))) / long(sizeof(ColorSpec));
    // The entry count is limited to what the handle really holds, so a ctSize that is too large
    // can't lead past the block.
    if (count > room) count = room;
    if (count <= 0) return nullptr;
    bool device = (UInt16(t.ctFlags) & 0x8000) != 0;
    // Tries the entry at the value's own position first, which finds it at once in tables whose
    // values run in order. The scan below serves the others.
    if (long(value) < count && (device || UInt32(UInt16(t.ctTable[value].value)) == value))
        return &t.ctTable[value];
    if (device) return nullptr;
    for (long i = 0; i < count; ++i)
        if (UInt32(UInt16(t.ctTable[i].value)) == value) return &t.ctTable[i];
    return nullptr;
}

} // namespace

// Fills `t` from either kind of map and checks that it can be used. It may be partly filled on
// false, so use it only after true.
bool TargetFromBits(const BitMap* bits, PixelTarget& t) {
    t = PixelTarget();
    if (!bits || !bits->baseAddr) return false;
    t.base = reinterpret_cast<UInt8*>(bits->baseAddr);
    t.bounds = bits->bounds;
    if (UInt16(bits->rowBytes) & 0x8000) {
        const PixMap* pm = reinterpret_cast<const PixMap*>(bits);
        t.rowBytes = RowBytesOf(pm);
        t.depth = pm->pixelSize;
        t.packed24 = pm->pixelFormat == k24RGBPixelFormat;
        // The packed format overrides pixelSize, because depth drives the byte offsets in
        // ReadValue and WriteValue.
        if (t.packed24) t.depth = 24;
        t.direct = t.depth >= 16;
        t.table = pm->pmTable;
    } else {
        t.rowBytes = long(UInt16(bits->rowBytes) & 0x3FFF);
        t.depth = 1;
        t.bitMap = true;
    }
    if (!ValidDepth(t.depth)) return false;
    long width = long(t.bounds.right) - t.bounds.left;
    if (width < 0 || t.bounds.bottom < t.bounds.top) return false;
    return t.rowBytes * 8 >= width * t.depth;
}

bool TargetFromPort(GrafPtr port, PixelTarget& t) {
    if (!port || !port->pixMap || !*port->pixMap) return false;
    return TargetFromBits(reinterpret_cast<const BitMap*>(*port->pixMap), t);
}

// The point must lie inside the target's bounds; nothing here checks it.
UInt32 ReadValue(const PixelTarget& t, int h, int v) {
    const UInt8* row = t.base + long(v - t.bounds.top) * t.rowBytes;
    long x = h - t.bounds.left;
    switch (t.depth) {
    case 1:
    case 2:
    case 4: {
        long bit = x * t.depth;
        // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10, so it
        // is in byte 1 with a shift of 4.
        int shift = 8 - t.depth - int(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << t.depth) - 1);
    }
    case 8:
        return row[x];
    case 16:
        return ReadBE16(row + 2 * x);
    case 24:
        // The added opaque alpha gives 24-bit pixels the same value form as 32-bit ones.
        return 0xFF000000u | ReadBE24(row + 3 * x);
    default:
        return ReadBE32(row + 4 * x);
    }
}

void WriteValue(const PixelTarget& t, int h, int v, UInt32 value) {
    UInt8* row = t.base + long(v - t.bounds.top) * t.rowBytes;
    long x = h - t.bounds.left;
    switch (t.depth) {
    case 1:
    case 2:
    case 4: {
        long bit = x * t.depth;
        int shift = 8 - t.depth - int(bit % 8);
        UInt8 mask = UInt8(((1u << t.depth) - 1) << shift);
        // Only the pixel's own bits change, and its neighbours in the byte are kept. At depth 4, x
        // = 1 has shift 0 and mask 0x0F.
        row[bit / 8] = UInt8((row[bit / 8] & ~mask) | ((value << shift) & mask));
        break;
    }
    case 8:
        row[x] = UInt8(value);
        break;
    case 16:
        WriteBE16(row + 2 * x, UInt16(value));
        break;
    case 24:
        WriteBE24(row + 3 * x, value & 0xFFFFFF);
        break;
    default:
        WriteBE32(row + 4 * x, value);
        break;
    }
}

RGBColor ValueToRGB(const PixelTarget& t, UInt32 value) {
    // Has to come before the `direct` test, which is also true for 16-bit targets set up by
    // TargetFromBits.
    if (t.depth == 16)
        return RGBColor{Expand5((value >> 10) & 31), Expand5((value >> 5) & 31), Expand5(value & 31)};
    if (t.direct)
        return RGBColor{UInt16(((value >> 16) & 0xFF) * 257), UInt16(((value >> 8) & 0xFF) * 257),
                        UInt16((value & 0xFF) * 257)};
    if (!t.bitMap)
        if (const ColorSpec* e = EntryFor(t.table, value)) return e->rgb;
    // No table: a grey ramp from white (0) to black (all ones).
    UInt32 max = (1u << t.depth) - 1;
    // At depth 2, value 1 gives 0xFFFF - 0x5555 = 0xAAAA, a light grey.
    UInt16 grey = UInt16(0xFFFF - (value & max) * 0xFFFF / max);
    return RGBColor{grey, grey, grey};
}

// Returns the pixel value of the closest entry, or -1 if there is no table or no entry. On a tie
// the earlier entry wins.
long NearestIndex(CTabHandle table, const RGBColor& c) {
    if (!table || !*table) return -1;
    Size size = GetHandleSize(reinterpret_cast<Handle>(table));
    const ColorTable& t = **table;
    long count = long(t.ctSize) + 1;
    long room = (size - long(offsetof(ColorTable, ctTable))) / long(sizeof(ColorSpec));
    if (count > room) count = room;
    bool device = (UInt16(t.ctFlags) & 0x8000) != 0;
    long best = -1;
    long long bestDistance = 0;
    for (long i = 0; i < count; ++i) {
        const RGBColor& e = t.ctTable[i].rgb;
        // The sum of three squared 16-bit differences can pass 32 bits, hence long long.
        long long dr = long(e.red) - c.red, dg = long(e.green) - c.green, db = long(e.blue) - c.blue;
        long long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < bestDistance) {
            // Outside device tables the result is the entry's value field, which may differ from
            // its position; EntryFor looks colours up the same way.
            best = device ? i : long(UInt16(t.ctTable[i].value));
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

UInt32 RGBToValue(const PixelTarget& t, const RGBColor& c) {
    // Keeps the top five bits of each component and leaves bit 15 clear, so pure red gives 0x7C00.
    // Values widened by Expand5 come back unchanged.
    if (t.depth == 16) return UInt32(((c.red >> 11) << 10) | ((c.green >> 11) << 5) | (c.blue >> 11));
    if (t.direct)
        return 0xFF000000u | (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | (c.blue >> 8);
    UInt32 max = (1u << t.depth) - 1;
    if (!t.bitMap) {
        long index = NearestIndex(t.table, c);
        if (index >= 0) return UInt32(index) & max;
    }
    // The grey ramp: luminance, white at 0.
    UInt32 lum = (UInt32(c.red) * 30 + UInt32(c.green) * 59 + UInt32(c.blue) * 11) / 100;
    // Adding 0x7FFF rounds to the nearest step. At depth 1, luminance 0x8000 gives 0 (white) and
    // 0x7FFF gives 1 (black).
    return ((0xFFFF - lum) * max + 0x7FFF) / 0xFFFF;
}

// Applying it twice restores the value. Direct pixels keep their top bit or alpha byte, while
// indexed ones invert the index, so the resulting colour depends on the table.
UInt32 InvertValue(const PixelTarget& t, UInt32 value) {
    if (t.depth == 16) return (value ^ 0x7FFF) & 0xFFFF;
    if (t.direct) return value ^ 0x00FFFFFF;
    return ~value & ((1u << t.depth) - 1);
}

} // namespace tb
