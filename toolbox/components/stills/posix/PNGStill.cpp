// PNG through libpng: the image with its physical resolution (pHYs), ICC profile (iCCP) and text
// chunks; and the exporter's output.
#include <csetjmp>
#include <cstring>
#include <string>

#include <png.h>

#include "MacErrors.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// Reads and writes PNG through libpng, with memory standing in for the file. ReadBytes serves the
// library from a bounded cursor and WriteBytes appends to the output vector. A libpng error
// reaches Fail, which jumps to the setjmp in ReadPNGStill or WritePNGStill, where the library's
// structures are released. Reading checks the chunk lengths, takes the metadata, and only then
// sets up the conversion to ARGB and flattens the result over white.
constexpr OSErr kCodecErr = -8960;

struct Source {
    const UInt8* data;
    size_t size, at;
};

// libpng expects exactly n bytes, so a shortfall must leave through png_error rather than return.
// The bytes left are compared before copying, which keeps at within size.
void ReadBytes(png_structp png, png_bytep into, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->at) png_error(png, "truncated");
    std::memcpy(into, s->data + s->at, n);
    s->at += n;
}

void WriteBytes(png_structp png, png_bytep from, png_size_t n) {
    auto* out = static_cast<std::vector<UInt8>*>(png_get_io_ptr(png));
    out->insert(out->end(), from, from + n);
}
void Flush(png_structp) {}
void Warn(png_structp, png_const_charp) {}
// libpng's error handler must not return; this jumps to the setjmp of the function that made the
// png struct.
[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Gives 16.16 pixels per inch: 2835 per metre is about 72.01.
Fixed PerInch(png_uint_32 perMetre) {
    return Fixed(int64_t(perMetre) * 254 * 65536 / 10000);
}

// libpng allocates what a chunk's length field says before it reads the chunk: a chunk that claims
// more than the bytes left, and more than any sane chunk, is damage found before libpng sees it.
bool ChunkLengthsPlausible(const UInt8* data, size_t size) {
    constexpr size_t kLargestChunk = 8 << 20;
    // Starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum.
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length =
            size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        const size_t left = size - at - 8;
        // A chunk cut off by the end of the data passes if it claims 8 MiB or less, leaving libpng
        // to report the truncation.
        if (length > left) return length <= kLargestChunk;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        // When fewer than 4 checksum bytes remain, the step ends exactly at size, so at can't pass
        // it.
        at += 8 + length + (left - length >= 4 ? 4 : left - length);
    }
    return true;
}

} // namespace

OSErr ReadPNGStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    // The size test comes first because png_sig_cmp reads 8 bytes; it returns nonzero on a
    // mismatch.
    if (size < 8 || png_sig_cmp(data, 0, 8) || !ChunkLengthsPlausible(data, size)) return codecBadDataErr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
    if (!png) return memFullErr;
    png_infop info = png_create_info_struct(png);
    Source source = {data, size, 0};
    std::vector<png_bytep> rows;
    // One branch serves both a failed info allocation and a later jump from Fail. The source and
    // rows are declared above it so that a jump doesn't cross their construction.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        out->pixels.clear();
        return codecBadDataErr;
    }
    png_set_read_fn(png, &source, ReadBytes);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (w > 32767 || h > 32767 || index != 1) {
        png_destroy_read_struct(&png, &info, nullptr);
        return w > 32767 || h > 32767 ? codecBadDataErr : paramErr;
    }
    out->width = short(w);
    out->height = short(h);
    out->codec = 0x706E6720; // 'png '
    // Transparency can come from an alpha channel or from a tRNS chunk. The result decides both
    // the reported depth and how the alpha byte is produced below.
    const bool transparent = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        out->depth = short(bitDepth);
    else if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth <= 8 && !transparent)
        out->depth = short(32 + bitDepth);
    else
        out->depth = transparent ? 32 : 24;
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    // Without a metre unit, pHYs gives only the pixel's aspect, so the resolution is left alone.
    if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER && xRes && yRes) {
        out->hRes = PerInch(xRes);
        out->vRes = PerInch(yRes);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) && profile)
        out->profile.assign(profile, profile + profileSize);
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    // A keyword for which PNGTextItem returns 0 is dropped. The text is zero-terminated by libpng,
    // so strlen finds its length.
    for (int i = 0; i < textCount; ++i)
        if (OSType type = PNGTextItem(texts[i].key))
            out->metadata.push_back(
                {type, std::vector<UInt8>(texts[i].text, texts[i].text + std::strlen(texts[i].text))});
    if (!wantPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return noErr;
    }
    if (!StillPixelsFit(long(w), long(h))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return memFullErr;
    }
    // Whatever the file holds becomes 8-bit ARGB.
    png_set_expand(png);
    // png_set_expand has already asked for palettes as RGB, small greys as 8 bits and tRNS as
    // alpha; this cuts 16-bit samples to 8. These requests must precede png_read_update_info.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (transparent)
        png_set_swap_alpha(png); // RGBA (tRNS expanded into alpha too) to ARGB
    else
        png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    // Lets png_read_image run the passes of an interlaced file; without it only one pass would be
    // read.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After the conversions a row is exactly w * 4 bytes. The vector mustn't be resized after
    // this, because rows will point into it.
    out->pixels.assign(size_t(w) * h * 4, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = out->pixels.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads on to IEND, so an error after the pixels still fails the whole image.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    CompositeOverWhite(&out->pixels);
    return noErr;
}

// Encodes ARGB rows as 8-bit grey, RGB or RGBA. On failure out is empty, even if some chunks had
// been appended.
OSErr WritePNGStill(const StillPixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width <= 0 || in.height <= 0) return paramErr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
    if (!png) return memFullErr;
    png_infop info = png_create_info_struct(png);
    // Grey wins over alpha, so a grey image is written without transparency.
    const size_t channels = in.grey ? 1 : in.alpha ? 4 : 3;
    std::vector<UInt8> row(size_t(in.width) * channels);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out->clear();
        return kCodecErr;
    }
    png_set_write_fn(png, out, WriteBytes, Flush);
    png_set_IHDR(png, info, png_uint_32(in.width), png_uint_32(in.height), 8,
                 in.grey    ? PNG_COLOR_TYPE_GRAY
                 : in.alpha ? PNG_COLOR_TYPE_RGBA
                            : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Dots per inch become whole pixels per metre, rounded down: 72 gives 2834. The 64-bit product
    // holds the 16.16 value times 10000.
    png_set_pHYs(png, info, png_uint_32((int64_t(in.hRes) * 10000 / 254) >> 16),
                 png_uint_32((int64_t(in.vRes) * 10000 / 254) >> 16), PNG_RESOLUTION_METER);
    // The profile must be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (in.profile && !in.profile->empty())
        png_set_iCCP(png, info, "ICC profile", 0, in.profile->data(), png_uint_32(in.profile->size()));
    png_write_info(png, info);
    for (short y = 0; y < in.height; ++y) {
        const UInt8* src = in.argb + size_t(y) * size_t(in.width) * 4;
        for (size_t x = 0; x < size_t(in.width); ++x) {
            if (in.grey) {
                row[x] = src[4 * x + 2];
            } else {
                UInt8* d = &row[x * channels];
                d[0] = src[4 * x + 1], d[1] = src[4 * x + 2], d[2] = src[4 * x + 3];
                // Alpha moves from the first byte in memory to the last in the file.
                if (in.alpha) d[3] = src[4 * x];
            }
        }
        png_write_row(png, row.data());
    }
    // Writes the closing IEND chunk, without which readers would see a truncated file.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return noErr;
}

} // namespace tb
