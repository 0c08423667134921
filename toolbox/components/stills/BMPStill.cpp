// BMP files: a header, an optional palette and rows of uncompressed pixels (1, 4, 8, 16, 24 or 32
// bits), bottom row first unless the height is negative. Run-length coded files are refused.
#include <cstdint>

#include "MacErrors.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// Decodes an in-memory BMP into 8-bit ARGB in one pass. ReadBMPStill reads the little-endian
// header fields, refuses layouts it can't decode, fills in size, depth and resolution, and stops
// there unless pixels are wanted. The palette and the pixel rows are checked against the end of
// the data before the loops start, so the loops index without further tests. LE16 and LE32 build
// fields byte by byte, which needs no alignment, and Channel scales the masked fields of 16- and
// 32-bit pixels.
uint32_t LE32(const UInt8* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const UInt8* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The bits of a mask as an 8-bit value.
UInt8 Channel(uint32_t value, uint32_t mask) {
    // A zero mask has no set bit for the loop below to stop at, so such a channel reads as 0.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // Scaling rounds down: mask 0x7C00 with value 0x4000 gives shift 10, max 31 and v 16, so 16 *
    // 255 / 31 = 131.
    uint32_t max = mask >> shift, v = (value & mask) >> shift;
    return UInt8(v * 255 / max);
}

} // namespace

OSErr ReadBMPStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return codecBadDataErr;
    const uint32_t pixelsAt = LE32(data + 10), headerSize = LE32(data + 14);
    if (headerSize < 40 || 14 + size_t(headerSize) > size) return codecBadDataErr;
    const int32_t w = int32_t(LE32(data + 18)), rawH = int32_t(LE32(data + 22));
    const unsigned bits = LE16(data + 28), compression = LE32(data + 30);
    const bool topDown = rawH < 0;
    // Negating in 64 bits keeps the most negative 32-bit height from overflowing before the range
    // test.
    const int64_t h = topDown ? -int64_t(rawH) : rawH;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return codecBadDataErr;
    if (index != 1) return paramErr;
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (compression == 3 && (bits == 16 || bits == 32)) { // BI_BITFIELDS
        // The masks follow the 40-byte header, inside the larger headers or just after the small one.
        if (66 > size) return codecBadDataErr;
        for (int i = 0; i < 3; ++i)
            masks[i] = LE32(data + 54 + 4 * i);
    } else if (compression != 0) {
        return codecBadDataErr;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return codecBadDataErr;
    out->count = 1;
    out->width = short(w);
    out->height = short(h);
    out->depth = short(bits == 16 ? 16 : bits);
    out->codec = 0x57524C45; // 'WRLE', QuickTime's name for BMP data
    const int32_t ppmH = int32_t(LE32(data + 38)), ppmV = int32_t(LE32(data + 42));
    // Pixels per metre become 16.16 pixels per inch: 2835 gives about 72.01. The product needs 64
    // bits.
    if (ppmH > 0) out->hRes = Fixed(int64_t(ppmH) * 254 * 65536 / 10000);
    if (ppmV > 0) out->vRes = Fixed(int64_t(ppmV) * 254 * 65536 / 10000);
    if (!wantPixels) return noErr;
    if (!StillPixelsFit(w, long(h))) return memFullErr;

    const UInt8* palette = data + 14 + headerSize + (compression == 3 && headerSize < 52 ? 12 : 0);
    uint32_t colours = LE32(data + 46);
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    if (bits > 8) colours = 0;
    if (palette + size_t(colours) * 4 > data + size) return codecBadDataErr;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 = 16
    // bytes.
    const size_t rowBytes = ((size_t(w) * bits + 31) / 32) * 4;
    if (pixelsAt > size || rowBytes * size_t(h) > size - pixelsAt) return codecBadDataErr;
    // Alpha gets its final value here, since the loop writes only the three colour bytes.
    out->pixels.assign(size_t(w) * size_t(h) * 4, 0xFF);
    for (int64_t y = 0; y < h; ++y) {
        const UInt8* row = data + pixelsAt + rowBytes * size_t(topDown ? y : h - 1 - y);
        UInt8* dst = out->pixels.data() + size_t(y) * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x, dst += 4) {
            if (bits <= 8) {
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 reads byte 1 with
                // shift 8 - 4 * 2 = 0, its low half.
                const unsigned perByte = 8 / bits, shift = 8 - bits * (1 + x % perByte);
                const unsigned i = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                if (i >= colours) continue; // white
                dst[1] = palette[4 * i + 2], dst[2] = palette[4 * i + 1], dst[3] = palette[4 * i];
            } else if (bits == 24) {
                dst[1] = row[3 * x + 2], dst[2] = row[3 * x + 1], dst[3] = row[3 * x];
            } else {
                const uint32_t v = bits == 16 ? LE16(row + 2 * x) : LE32(row + 4 * x);
                dst[1] = Channel(v, masks[0]), dst[2] = Channel(v, masks[1]), dst[3] = Channel(v, masks[2]);
            }
        }
    }
    return noErr;
}

} // namespace tb
