// PackBits, and the pixel rows of bit, pack-bits and direct-bits picture opcodes in each pack type.
#include <cstring>

#include "internal/QDPict.h"

namespace tb {

namespace {

// Generic PackBits over units of `unit` bytes.
void Pack(const UInt8* src, size_t count, size_t unit, std::vector<UInt8>& out) {
    size_t i = 0;
    auto same = [&](size_t a, size_t b) { return std::memcmp(src + a * unit, src + b * unit, unit) == 0; };
    while (i < count) {
        size_t run = 1;
        // The cap of 128 keeps the flag in range: a run of 128 gives 129, which is -127 as a
        // signed byte, so -128 is never produced.
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(UInt8(257 - run)); // -(run - 1)
            out.insert(out.end(), src + i * unit, src + (i + 1) * unit);
            i += run;
            continue;
        }
        size_t lit = 1;
        // Stopping where units i + lit and i + lit + 1 match leaves that pair for the run branch
        // on the next pass. For A B B, the literal is A alone.
        while (i + lit < count && lit < 128 && !(i + lit + 1 < count && same(i + lit, i + lit + 1)))
            ++lit;
        out.push_back(UInt8(lit - 1));
        out.insert(out.end(), src + i * unit, src + (i + lit) * unit);
        i += lit;
    }
}

// Decodes until exactly `count` units are written; packed bytes left over after that are ignored.
// Each length is checked against both buffers before copying, so a false return can leave `dst`
// partly filled but never overrun.
bool Unpack(const UInt8* packed, size_t packedSize, UInt8* dst, size_t count, size_t unit) {
    size_t in = 0, done = 0;
    while (done < count) {
        if (in >= packedSize) return false;
        SInt8 n = SInt8(packed[in++]);
        // -128 carries no data and is skipped. It has to be tested before the negative branch,
        // which would take it as a run of 129.
        if (n == -128) continue;
        if (n >= 0) {
            size_t lit = size_t(n) + 1;
            if (done + lit > count || in + lit * unit > packedSize) return false;
            std::memcpy(dst + done * unit, packed + in, lit * unit);
            in += lit * unit;
            done += lit;
        } else {
            // The inverse of the encoder's flag: 254 reads as -2, and 1 - (-2) gives 3 copies.
            size_t run = size_t(1 - n);
            if (done + run > count || in + unit > packedSize) return false;
            for (size_t k = 0; k < run; ++k)
                std::memcpy(dst + (done + k) * unit, packed + in, unit);
            in += unit;
            done += run;
        }
    }
    return true;
}

} // namespace

void PackBitsBytes(const UInt8* src, size_t n, std::vector<UInt8>& out) {
    Pack(src, n, 1, out);
}

// Both the count and the packed flags are in 16-bit words, so a run repeats a two-byte pair.
void PackBitsWords(const UInt8* src, size_t words, std::vector<UInt8>& out) {
    Pack(src, words, 2, out);
}

bool UnpackBitsBytes(const UInt8* packed, size_t packedSize, UInt8* dst, size_t n) {
    return Unpack(packed, packedSize, dst, n, 1);
}

bool UnpackBitsWords(const UInt8* packed, size_t packedSize, UInt8* dst, size_t words) {
    return Unpack(packed, packedSize, dst, words, 2);
}

// Reads `rows` rows from the reader into `pixels`, which is resized and cleared here. On false,
// the rows already decoded stay in `pixels` and the reader stays wherever it stopped.
bool ReadPictPixels(BEReader& r, long rowBytes, int rows, int width, short depth, short packType,
                    short cmpCount, std::vector<UInt8>& pixels, long& outRowBytes) {
    if (rowBytes <= 0 || rows <= 0 || width <= 0 || rowBytes > 0x3FFF) return false;
    // A row must cover its pixels. The unpacked 32-bit branch relies on this when it copies width
    // * 4 bytes out of a row of rowBytes.
    if (long(width) * depth > rowBytes * 8) return false;
    // 32-bit rows come out without padding: a width of 10 with 48 row bytes gives 40. Callers must
    // step by outRowBytes, not by the rowBytes they passed.
    outRowBytes = depth == 32 ? long(width) * 4 : rowBytes;
    pixels.assign(size_t(outRowBytes) * rows, 0);
    const bool direct32 = depth == 32;
    // Without packing: rows under 8 bytes, or pack type 1; pack type 2 drops the pad byte of 32-bit pixels.
    if (rowBytes < 8 || packType == 1 || (direct32 && packType == 2)) {
        for (int y = 0; y < rows; ++y) {
            UInt8* out = &pixels[size_t(y) * outRowBytes];
            if (direct32 && packType == 2) {
                const UInt8* p = r.Bytes(size_t(width) * 3);
                if (!p) return false;
                for (int x = 0; x < width; ++x) {
                    // The stored pixel has three bytes only, so alpha is filled in as opaque.
                    out[4 * x] = 0xFF;
                    std::memcpy(out + 4 * x + 1, p + 3 * x, 3);
                }
            } else if (direct32) {
                const UInt8* p = r.Bytes(size_t(rowBytes));
                if (!p) return false;
                std::memcpy(out, p, size_t(width) * 4);
            } else {
                const UInt8* p = r.Bytes(size_t(rowBytes));
                if (!p) return false;
                std::memcpy(out, p, size_t(rowBytes));
            }
        }
        return true;
    }
    std::vector<UInt8> row;
    for (int y = 0; y < rows; ++y) {
        // The width of the length field depends on rowBytes, not on the packed size, and
        // WritePictPixels switches at the same 250.
        size_t count = rowBytes > 250 ? r.U16() : r.U8();
        const UInt8* packed = r.Bytes(count);
        if (!packed) return false;
        UInt8* out = &pixels[size_t(y) * outRowBytes];
        if (depth == 16 && packType != 0 && packType != 3) return false;
        if (depth == 16) {
            if (!UnpackBitsWords(packed, count, out, size_t(rowBytes) / 2)) return false;
        } else if (direct32) {
            // Pack type 4: the row's component planes (alpha first when there are four), packed together.
            int planes = cmpCount == 4 ? 4 : 3;
            row.assign(size_t(width) * planes, 0);
            if (!UnpackBitsBytes(packed, count, row.data(), row.size())) return false;
            for (int x = 0; x < width; ++x) {
                int k = 0;
                // Planes lie one after another, each `width` bytes long. With width 2 and three
                // planes the row is R0 R1 G0 G1 B0 B1, so pixel 1 takes bytes 1, 3 and 5. With
                // four planes, k = 1 steps over alpha.
                out[4 * x] = planes == 4 ? row[x] : 0xFF;
                if (planes == 4) k = 1;
                out[4 * x + 1] = row[size_t(k) * width + x];
                out[4 * x + 2] = row[size_t(k + 1) * width + x];
                out[4 * x + 3] = row[size_t(k + 2) * width + x];
            }
        } else {
            if (!UnpackBitsBytes(packed, count, out, size_t(rowBytes))) return false;
        }
    }
    return true;
}

void WritePictPixels(std::vector<UInt8>& out, const UInt8* rowsData, long rowBytes, int rows, int width,
                     short depth) {
    std::vector<UInt8> packed, planes;
    for (int y = 0; y < rows; ++y) {
        const UInt8* row = rowsData + size_t(y) * rowBytes;
        // Short rows go out raw with no length field, which matches the rowBytes < 8 test in
        // ReadPictPixels.
        if (rowBytes < 8) {
            out.insert(out.end(), row, row + rowBytes);
            continue;
        }
        packed.clear();
        if (depth == 16) {
            PackBitsWords(row, size_t(rowBytes) / 2, packed);
        } else if (depth == 32) {
            // Alpha is dropped and the rest split into three planes, so the picture's header must
            // state three components. The reader would otherwise expect a fourth plane.
            planes.assign(size_t(width) * 3, 0);
            for (int x = 0; x < width; ++x) {
                planes[x] = row[4 * x + 1];
                planes[size_t(width) + x] = row[4 * x + 2];
                planes[size_t(2) * width + x] = row[4 * x + 3];
            }
            PackBitsBytes(planes.data(), planes.size(), packed);
        } else {
            PackBitsBytes(row, size_t(rowBytes), packed);
        }
        if (rowBytes > 250)
            AppendBE16(out, UInt16(packed.size()));
        else
            AppendBE8(out, UInt8(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }
}

} // namespace tb

// Packs one row and moves both pointers past what was read and written, so calls can be chained.
// The destination must have room for the packed form, which can be longer than the source: a
// single byte packs to two.
void PackBits(Ptr* srcPtr, Ptr* dstPtr, short srcBytes) {
    if (!srcPtr || !dstPtr || !*srcPtr || !*dstPtr || srcBytes <= 0) return;
    std::vector<UInt8> packed;
    tb::PackBitsBytes(reinterpret_cast<const UInt8*>(*srcPtr), size_t(srcBytes), packed);
    std::memcpy(*dstPtr, packed.data(), packed.size());
    *srcPtr += srcBytes;
    *dstPtr += packed.size();
}
