// 'raw ': uncompressed rows of 16 (x-5-5-5), 24 (R, G, B) or 32 bits (A, R, G, B), big-endian, or of
// 1 to 8-bit indexes into the description's 'clut' (grey depths 33 to 40: a grey ramp), rows padded
// or not. Every build reads and writes it.
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "internal/ByteOrder.h"
#include "internal/QDInternal.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb::icm {

namespace {

// Repeating the top bits in the low ones spreads 0 to 31 over the full 0 to 255: 31 gives 248 | 7
// = 255, 16 gives 128 | 4 = 132.
uint32_t Expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

// Accepts 1, 2, 4 and 8, and the grey depths 33, 34, 36 and 40, whose bit count is the depth less
// 32.
bool IndexedDepth(int depth) {
    const int bits = depth > 32 ? depth - 32 : depth;
    return (depth <= 8 || depth >= 33) && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// The colours of an indexed image: its 'clut' extension, else the standard table of its depth (a grey
// ramp for the grey depths).
std::vector<uint32_t> PaletteOf(const ImageFormat& f) {
    const int bits = f.depth > 32 ? f.depth - 32 : f.depth;
    // Entries are 0x00RRGGBB and start black, so an index the table leaves out draws black.
    std::vector<uint32_t> colours(size_t(1) << bits, 0);
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (f.depth <= 8 && FindExtension(f, FOUR_CHAR_CODE("clut"), data, size) && size >= 8) {
        // The table stores its count less one: 255 means 256 entries.
        const size_t n = size_t(tb::ReadBE16(data + 6)) + 1;
        // A truncated table is read up to its last complete 8-byte entry.
        for (size_t i = 0; i < n && 8 + i * 8 + 8 <= size; ++i) {
            const uint8_t* e = data + 8 + i * 8;
            // With the 0x8000 flag set, entries are numbered by position; otherwise each one names
            // its own index. Those beyond the palette are dropped.
            const size_t at = (tb::ReadBE16(data + 4) & 0x8000) ? i : tb::ReadBE16(e);
            // Components are 16-bit big-endian, and only their high bytes are kept.
            if (at < colours.size()) colours[at] = uint32_t(e[2]) << 16 | uint32_t(e[4]) << 8 | e[6];
        }
        return colours;
    }
    // The table is ours to dispose of once copied. If none can be made, the palette stays black.
    CTabHandle table = tb::NewStandardCTable(short(f.depth));
    if (table) {
        for (long i = 0; i <= (**table).ctSize && size_t(i) < colours.size(); ++i) {
            const RGBColor& c = (**table).ctTable[i].rgb;
            colours[size_t(i)] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
        }
        DisposeHandle(reinterpret_cast<Handle>(table));
    }
    return colours;
}

class RawDecoder : public IntraFrameDecoder {
public:
    explicit RawDecoder(const ImageFormat& f) : fWidth(f.width), fHeight(f.height), fDepth(f.depth) {
        // fBits stays 0 for direct images, and Send and Convert branch on that. The depth must
        // already have passed NewRawDecoder's check.
        if (IndexedDepth(fDepth)) {
            fBits = fDepth > 32 ? fDepth - 32 : fDepth;
            fPalette = PaletteOf(f);
        }
    }

    OSErr Send(const uint8_t* data, size_t size, int64_t tag) override {
        // The smallest row that holds the pixels, rounded up to a byte: ten 1-bit pixels need 2
        // bytes, ten 24-bit pixels need 30.
        const size_t minRow =
            fBits ? (size_t(fWidth) * size_t(fBits) + 7) / 8 : size_t(fWidth) * size_t(fDepth / 8);
        if (!data || size < minRow * size_t(fHeight)) return codecBadDataErr;
        // The stride is worked out from the data's size, which is how padded rows are recognised:
        // a 10 x 4 image of 24 bits in 128 bytes has 32-byte rows, 2 of them padding. Short data
        // is refused before anything changes, so the previous image remains intact.
        fRowBytes = size / size_t(fHeight);
        fPixels.assign(data, data + fRowBytes * size_t(fHeight));
        Accept(tag);
        return noErr;
    }

    OSErr Convert(const PixelRows& to) override {
        if (!fHave || !to.base || to.width <= 0 || to.height <= 0) return paramErr;
        if (to.depth != 32 && to.depth != 16) return codecUnimpErr;
        if (fBits) return ConvertIndexed(to);
        const size_t bpp = size_t(fDepth / 8);
        for (int y = 0; y < to.height; ++y) {
            // Nearest row, without filtering: drawing 100 rows into 50, output row 10 reads source
            // row 20.
            const uint8_t* row = fPixels.data() + size_t(long(y) * fHeight / to.height) * fRowBytes;
            uint8_t* out = to.base + long(y) * to.rowBytes;
            // Same depth and width need no conversion, even when the height differs. The source's
            // alpha or spare bit is copied along, whereas the loop below writes alpha as 0xFF.
            if (to.depth == fDepth && to.width == fWidth) {
                std::memcpy(out, row, size_t(fWidth) * bpp);
                continue;
            }
            for (int x = 0; x < to.width; ++x) {
                const uint8_t* p = row + size_t(long(x) * fWidth / to.width) * bpp;
                uint32_t r, g, b;
                if (fDepth == 32) {
                    r = p[1], g = p[2], b = p[3];
                } else if (fDepth == 24) {
                    r = p[0], g = p[1], b = p[2];
                } else {
                    const uint32_t v = tb::ReadBE16(p);
                    r = Expand5((v >> 10) & 31), g = Expand5((v >> 5) & 31), b = Expand5(v & 31);
                }
                if (to.depth == 32) {
                    uint8_t* q = out + size_t(x) * 4;
                    q[0] = 0xFF, q[1] = uint8_t(r), q[2] = uint8_t(g), q[3] = uint8_t(b);
                } else {
                    // Back to five bits a component, with the top bit clear.
                    tb::WriteBE16(out + size_t(x) * 2,
                                  uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
                }
            }
        }
        return noErr;
    }

private:
    OSErr ConvertIndexed(const PixelRows& to) {
        for (int y = 0; y < to.height; ++y) {
            const uint8_t* row = fPixels.data() + size_t(long(y) * fHeight / to.height) * fRowBytes;
            uint8_t* out = to.base + long(y) * to.rowBytes;
            for (int x = 0; x < to.width; ++x) {
                // Pixels are packed from the high bit down. At 2 bits, pixel 5 starts at bit 10,
                // so it is in byte 1 and is shifted right by 8 - 2 - 2 = 4.
                const size_t bit = size_t(long(x) * fWidth / to.width) * size_t(fBits);
                const unsigned index = (row[bit / 8] >> (8 - fBits - int(bit % 8))) & ((1u << fBits) - 1);
                const uint32_t c = index < fPalette.size() ? fPalette[index] : 0;
                if (to.depth == 32) {
                    uint8_t* q = out + size_t(x) * 4;
                    q[0] = 0xFF, q[1] = uint8_t(c >> 16), q[2] = uint8_t(c >> 8), q[3] = uint8_t(c);
                } else {
                    // Takes the top five bits of each byte of the palette colour.
                    tb::WriteBE16(out + size_t(x) * 2,
                                  uint16_t(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31)));
                }
            }
        }
        return noErr;
    }

    int fWidth, fHeight, fDepth;
    int fBits = 0; // indexed images: bits a pixel
    std::vector<uint32_t> fPalette;
    // Set by Send together with fPixels; includes any padding.
    size_t fRowBytes = 0;
    std::vector<uint8_t> fPixels;
};

} // namespace

// Depths the decoder cannot read are turned away here, because its constructor has no way to
// report an error.
std::unique_ptr<Decoder> NewRawDecoder(const ImageFormat& format, OSErr& err) {
    err = noErr;
    if (format.depth != 16 && format.depth != 24 && format.depth != 32 && !IndexedDepth(format.depth)) {
        err = codecUnimpErr;
        return nullptr;
    }
    return std::make_unique<RawDecoder>(format);
}

// The rows must be 32 bits deep, as from.depth is not consulted. Row padding is dropped, so the
// output is exactly width x 4 x height bytes, and depth tells the caller how to describe it.
OSErr EncodeRaw(const PixelRows& from, std::vector<uint8_t>& out, short& depth) {
    const size_t row = size_t(from.width) * 4;
    out.resize(row * size_t(from.height));
    for (int y = 0; y < from.height; ++y)
        std::memcpy(out.data() + size_t(y) * row, from.base + long(y) * from.rowBytes, row);
    depth = 32;
    return noErr;
}

} // namespace tb::icm
