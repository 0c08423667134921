// Pixel flips and quarter turns (the Mac build only).
#include <cstring>
#include <initializer_list>

#include "MacMemory.h"
#include "QuickTime.h"
#include "imaging/OffscreenFlips.h"

namespace {

// Mirrors pixel maps in place, turns them a quarter clockwise into a second map, and tracks a
// combined flip and turn as a plain number. The pixel map and GWorld entries lock the pixels,
// describe them as a PixInfo and pass that to the kernels, which check it and then move raw
// pixels. Only the pixel size steers the kernels, and a size of 0 marks a format they refuse. The
// state functions touch no pixels: they work on the turn bit 0x100 and the flip bits 1 and 2.
int PixelSize(OSType format) {
    switch (format) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return int(format);
    case FOUR_CHAR_CODE("L555"):
    case FOUR_CHAR_CODE("L565"):
    case FOUR_CHAR_CODE("B565"):
        return 16;
    case FOUR_CHAR_CODE("24BG"):
        return 24;
    case FOUR_CHAR_CODE("BGRA"):
    case FOUR_CHAR_CODE("ABGR"):
    case FOUR_CHAR_CODE("RGBA"):
        return 32;
    default:
        return 0;
    }
}

long Width(const PixInfo& p) {
    return long(p.bounds.right) - long(p.bounds.left);
}
long Height(const PixInfo& p) {
    return long(p.bounds.bottom) - long(p.bounds.top);
}
// y counts from the top of the bounds, so the first row is y = 0 even when bounds.top is not 0.
unsigned char* Row(const PixInfo& p, long y) {
    return reinterpret_cast<unsigned char*>(p.baseAddr) + y * p.rowBytes;
}

// One pixel of a row, at any size.
struct Pixels {
    int size;
    unsigned long Get(const unsigned char* row, long x) const {
        if (size < 8) {
            long bit = x * size;
            // The leftmost pixel has the highest bits. At size 2, x = 5 starts at bit 10, which is
            // in byte 1, and the shift is 8 - 2 - 2 = 4.
            int shift = 8 - size - int(bit & 7);
            return (row[bit >> 3] >> shift) & ((1u << size) - 1);
        }
        unsigned long v = 0;
        const unsigned char* p = row + x * (size >> 3);
        // Set writes the bytes back in this same order, so the number need not mean a colour.
        for (int i = 0; i < size >> 3; ++i)
            v = (v << 8) | p[i];
        return v;
    }
    void Set(unsigned char* row, long x, unsigned long v) const {
        if (size < 8) {
            long bit = x * size;
            int shift = 8 - size - int(bit & 7);
            unsigned mask = ((1u << size) - 1) << shift;
            unsigned char& b = row[bit >> 3];
            b = (unsigned char)((b & ~mask) | ((v << shift) & mask));
            return;
        }
        unsigned char* p = row + x * (size >> 3);
        for (int i = (size >> 3) - 1; i >= 0; --i, v >>= 8)
            p[i] = (unsigned char)v;
    }
    void Swap(unsigned char* rowA, long a, unsigned char* rowB, long b) const {
        // Both pixels are read before either is written, since at small sizes they can lie in the
        // same byte.
        unsigned long va = Get(rowA, a), vb = Get(rowB, b);
        Set(rowA, a, vb);
        Set(rowB, b, va);
    }
};

// The pixel state of a map, locked for the scope and restored after.
class SPixelsLock {
public:
    // The state is taken before LockPixels changes it, so pixels the caller had already locked
    // stay locked afterwards.
    explicit SPixelsLock(PixMapHandle pm) : fPixMap(pm), fState(GetPixelsState(pm)) {
        fLocked = LockPixels(pm);
    }
    ~SPixelsLock() { SetPixelsState(fPixMap, fState); }
    SPixelsLock(const SPixelsLock&) = delete;
    SPixelsLock& operator=(const SPixelsLock&) = delete;
    bool Locked() const { return fLocked; }

private:
    PixMapHandle fPixMap;
    GWorldFlags fState;
    bool fLocked = false;
};

// Has to pass before a map is locked or described, because both steps go through the handle.
bool Usable(PixMapHandle pm) {
    return pm && *pm && (**pm).packType == 0;
}

// The base address holds only while the pixels are locked, so the result must not outlive the
// SPixelsLock around it.
PixInfo InfoOf(PixMapHandle pm) {
    PixInfo info;
    info.baseAddr = GetPixBaseAddr(pm);
    info.rowBytes = QTGetPixMapHandleRowBytes(pm);
    info.bounds = (**pm).bounds;
    // A pixel format of 0 gives way to the depth, such as 8, which PixelSize accepts as a format.
    info.pixelFormat = (**pm).pixelFormat ? (**pm).pixelFormat : OSType((**pm).pixelSize);
    return info;
}

OSErr InPlace(PixMapHandle pm, OSErr (*kernel)(const PixInfo&)) {
    if (!Usable(pm)) return paramErr;
    SPixelsLock lock(pm);
    if (!lock.Locked()) return noErr;
    PixInfo info = InfoOf(pm);
    if (COffscreenFlips::ValidatePixInfo(info) != noErr) return paramErr;
    return kernel(info);
}

// The eight states as 2 x 2 matrices on (x, y) with y downwards.
struct Linear {
    int a, b, c, d; // (x, y) -> (a x + b y, c x + d y)
};
Linear Compose(const Linear& after, const Linear& first) {
    return {after.a * first.a + after.b * first.c, after.a * first.b + after.b * first.d,
            after.c * first.a + after.d * first.c, after.c * first.b + after.d * first.d};
}
const Linear kQuarter = {0, -1, 1, 0}; // clockwise on the screen: right becomes down
Linear FlipOf(long bits) {
    return {(bits & 1) ? -1 : 1, 0, 0, (bits & 2) ? -1 : 1};
}
// The quarter turn comes first and the flips act on its result; TransformFlip relies on this
// order.
Linear StateOf(long state) {
    Linear m = {1, 0, 0, 1};
    if (state & 0x100) m = kQuarter;
    return Compose(FlipOf(state & 3), m);
}
// The eight matrices all differ and a quarter turn leads from one to another, so the last return
// is reached only for a matrix outside the set.
long FindState(const Linear& m) {
    for (long turn : {0L, 0x100L})
        for (long flips = 0; flips < 4; ++flips) {
            Linear s = StateOf(turn | flips);
            if (s.a == m.a && s.b == m.b && s.c == m.c && s.d == m.d) return turn | flips;
        }
    return 0;
}

} // namespace

OSErr COffscreenFlips::ValidatePixInfo(const PixInfo& info) {
    if (!info.baseAddr || info.bounds.bottom <= info.bounds.top || info.bounds.right <= info.bounds.left ||
        PixelSize(info.pixelFormat) == 0)
        return paramErr;
    // Rows must hold their pixels.
    if (info.rowBytes < (Width(info) * PixelSize(info.pixelFormat) + 7) / 8) return paramErr;
    return noErr;
}

OSErr COffscreenFlips::FlipPixelsHorz(const PixInfo& info) {
    if (ValidatePixInfo(info) != noErr) return paramErr;
    Pixels px = {PixelSize(info.pixelFormat)};
    long w = Width(info), h = Height(info);
    for (long y = 0; y < h; ++y) {
        unsigned char* row = Row(info, y);
        // Each swap settles two pixels, so half the width is enough; the middle pixel of an odd
        // width stays put.
        for (long x = 0; x < w / 2; ++x)
            px.Swap(row, x, row, w - 1 - x);
    }
    return noErr;
}

OSErr COffscreenFlips::FlipPixelsVert(const PixInfo& info) {
    if (ValidatePixInfo(info) != noErr) return paramErr;
    int size = PixelSize(info.pixelFormat);
    long w = Width(info), h = Height(info);
    long bits = long(size) * w;
    long bytes = (bits + 7) / 8, whole = bits / 8;
    // The used bits of a partly filled last byte. 13 pixels of 1 bit give whole = 1, tail = 5 and
    // a mask of 0xF8.
    int tail = int(bits % 8);
    Ptr buffer = NewPtr(bytes);
    if (!buffer) return memFullErr;
    unsigned char tailMask = (unsigned char)(0xFF << (8 - tail));
    for (long y = 0; y < h / 2; ++y) {
        unsigned char* a = Row(info, y);
        unsigned char* b = Row(info, h - 1 - y);
        std::memcpy(buffer, a, size_t(whole));
        std::memcpy(a, b, size_t(whole));
        std::memcpy(b, buffer, size_t(whole));
        // Only the masked high bits change places, so the bits past the last pixel stay with their
        // own row.
        if (tail) {
            unsigned char ta = a[whole], tb = b[whole];
            a[whole] = (unsigned char)((ta & ~tailMask) | (tb & tailMask));
            b[whole] = (unsigned char)((tb & ~tailMask) | (ta & tailMask));
        }
    }
    DisposePtr(buffer);
    return noErr;
}

OSErr COffscreenFlips::FlipPixelsBoth(const PixInfo& info) {
    if (ValidatePixInfo(info) != noErr) return paramErr;
    Pixels px = {PixelSize(info.pixelFormat)};
    long w = Width(info), h = Height(info);
    for (long y = 0; y < h / 2; ++y) {
        unsigned char* a = Row(info, y);
        unsigned char* b = Row(info, h - 1 - y);
        for (long x = 0; x < w; ++x)
            px.Swap(a, x, b, w - 1 - x);
    }
    // The middle row of an odd height is its own partner. It runs to half the width only, as a
    // full pass would swap each pair back.
    if (h & 1) {
        unsigned char* middle = Row(info, h / 2);
        for (long x = 0; x < w / 2; ++x)
            px.Swap(middle, x, middle, w - 1 - x);
    }
    return noErr;
}

namespace {
// A turn needs a destination at least as wide as the source is high and as high as it is wide.
bool TurnFits(const PixInfo& s, const PixInfo& d) {
    return COffscreenFlips::ValidatePixInfo(s) == noErr && COffscreenFlips::ValidatePixInfo(d) == noErr &&
           Width(d) >= Height(s) && Height(d) >= Width(s) &&
           PixelSize(d.pixelFormat) == PixelSize(s.pixelFormat);
}
} // namespace

// Source pixel (x, y) lands in row x, column h - 1 - y: in a source 3 wide and 2 high, (0, 0) goes
// to row 0, column 1. The maps must not share pixels, since the source is still being read while
// the destination is written.
OSErr COffscreenFlips::RotatePixels90(const PixInfo& source, const PixInfo& destination) {
    if (!TurnFits(source, destination)) return paramErr;
    int size = PixelSize(source.pixelFormat);
    if (size == 1) return RotatePixels90_BW2(source, destination);
    Pixels px = {size};
    long w = Width(source), h = Height(source);
    for (long y = 0; y < h; ++y) {
        const unsigned char* row = Row(source, y);
        for (long x = 0; x < w; ++x)
            px.Set(Row(destination, x), h - 1 - y, px.Get(row, x));
    }
    return noErr;
}

// With the destination cleared first, only the source's 1 bits need work, and a zero byte is
// passed over in one step.
OSErr COffscreenFlips::RotatePixels90_BW2(const PixInfo& source, const PixInfo& destination) {
    if (!TurnFits(source, destination)) return paramErr;
    long w = Width(source), h = Height(source);
    // Clear the destination's pixels once, keeping the bits after the last one of each row.
    long whole = h / 8;
    int tail = int(h % 8);
    unsigned char tailMask = (unsigned char)(0xFF << (8 - tail));
    for (long r = 0; r < w; ++r) {
        unsigned char* row = Row(destination, r);
        std::memset(row, 0, size_t(whole));
        if (tail) row[whole] = (unsigned char)(row[whole] & ~tailMask);
    }
    for (long y = 0; y < h; ++y) {
        const unsigned char* in = Row(source, y);
        // A source row becomes one destination column, so byte and bit stay fixed for the whole
        // row. With h = 10, row 0 goes to column 9, which is byte 1, bit 0x40.
        long column = h - 1 - y;
        unsigned char bit = (unsigned char)(0x80 >> (column & 7));
        long byte = column >> 3;
        for (long x = 0; x < w; x += 8) {
            unsigned char b = in[x >> 3];
            if (!b) continue; // eight destination rows with nothing to set
            // The test against w keeps the padding bits of the last source byte out of the
            // destination.
            for (int j = 0; j < 8 && x + j < w; ++j)
                if (b & (0x80 >> j)) Row(destination, x + j)[byte] |= bit;
        }
    }
    return noErr;
}

OSErr COffscreenFlips::RotatePixels90_BW(const PixInfo& source, const PixInfo& destination) {
    if (!TurnFits(source, destination)) return paramErr;
    Pixels px = {1};
    long w = Width(source), h = Height(source);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            px.Set(Row(destination, x), h - 1 - y, px.Get(Row(source, y), x));
    return noErr;
}

OSErr COffscreenFlips::FlipOffscreenHorz(PixMapHandle pixMap) {
    return InPlace(pixMap, FlipPixelsHorz);
}

OSErr COffscreenFlips::FlipOffscreenVert(PixMapHandle pixMap) {
    return InPlace(pixMap, FlipPixelsVert);
}

OSErr COffscreenFlips::FlipOffscreenBoth(PixMapHandle pixMap) {
    return InPlace(pixMap, FlipPixelsBoth);
}

OSErr COffscreenFlips::RotateOffscreen90(PixMapHandle source, PixMapHandle destination) {
    if (!Usable(source) || !Usable(destination)) return paramErr;
    SPixelsLock lockSource(source);
    SPixelsLock lockDestination(destination);
    if (!lockSource.Locked() || !lockDestination.Locked()) return noErr;
    PixInfo s = InfoOf(source), d = InfoOf(destination);
    // Stricter than RotatePixels90, which also takes a larger destination: here the sides must be
    // exactly exchanged.
    if (ValidatePixInfo(s) != noErr || ValidatePixInfo(d) != noErr || Width(s) != Height(d) ||
        Height(s) != Width(d))
        return paramErr;
    OSErr error = RotatePixels90(s, d);
    if (error == noErr) {
        // The axes change places, so 72 by 144 dots per inch become 144 by 72.
        Fixed hRes = (**source).hRes, vRes = (**source).vRes;
        (**destination).hRes = vRes;
        (**destination).vRes = hRes;
    }
    return error;
}

OSErr COffscreenFlips::FlipOffscreenHorz(GWorldPtr world) {
    return world ? FlipOffscreenHorz(GetGWorldPixMap(world)) : OSErr(paramErr);
}

OSErr COffscreenFlips::FlipOffscreenVert(GWorldPtr world) {
    return world ? FlipOffscreenVert(GetGWorldPixMap(world)) : OSErr(paramErr);
}

OSErr COffscreenFlips::FlipOffscreenBoth(GWorldPtr world) {
    return world ? FlipOffscreenBoth(GetGWorldPixMap(world)) : OSErr(paramErr);
}

OSErr COffscreenFlips::RotateOffscreen90(GWorldPtr source, GWorldPtr destination) {
    if (!source || !destination) return paramErr;
    return RotateOffscreen90(GetGWorldPixMap(source), GetGWorldPixMap(destination));
}

// Flips come after the turn in a state, so one more flip just toggles its bits: 0x101 with kind 3
// gives 0x102.
long COffscreenFlips::TransformFlip(long state, long kind) {
    return (state & 0x100) | ((state ^ kind) & 3);
}

// Each turn is applied on top of the state so far, and the result is expressed again as one turn
// bit and flips. State 1 turned once gives 0x102, and state 0 turned twice gives 3.
long COffscreenFlips::TransformRotate(long state, long turns) {
    Linear m = StateOf(state);
    // Masking drops full circles and makes -1 three clockwise turns.
    for (long i = 0; i < (turns & 3); ++i)
        m = Compose(kQuarter, m);
    return FindState(m);
}
