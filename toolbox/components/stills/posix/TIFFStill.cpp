// TIFF through libtiff: every directory of the file is an image; its subfile type marks pages and
// reduced (thumbnail) images; its ICC profile, resolution and text tags are read; and the exporter's
// output.
#include <cstring>

#include <tiffio.h>

#include "MacErrors.h"
#include "internal/ByteOrder.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// WriteTIFFStill returns this both when libtiff can't open its output and when a scanline fails;
// reading reports codecBadDataErr instead.
constexpr OSErr kCodecErr = -8960;
constexpr OSType kRole = 0x6E74683F; // 'nth?'

// Bytes in memory behind libtiff's client procedures, for reading or for writing.
struct Memory {
    // Read-only input, used while out is null; the bytes belong to the caller and must outlive the
    // TIFF handle.
    const UInt8* data = nullptr;
    // When set, this vector is the file: the procedures below take its current size and ignore
    // data and size.
    std::vector<UInt8>* out = nullptr;
    size_t size = 0;
    // The one position that Read, Write and Seek share. It may lie past the end: Read then returns
    // 0, and Write fills the gap with zeros.
    toff_t at = 0;
};

// Copies no more than what is left: with 100 bytes held and the position at 90, a request for 20
// returns 10. At or past the end it returns 0.
tsize_t Read(thandle_t h, tdata_t into, tsize_t n) {
    auto* m = static_cast<Memory*>(h);
    const size_t size = m->out ? m->out->size() : m->size;
    const UInt8* base = m->out ? m->out->data() : m->data;
    if (m->at >= size || n <= 0) return 0;
    size_t count = size_t(n) > size - size_t(m->at) ? size - size_t(m->at) : size_t(n);
    std::memcpy(into, base + m->at, count);
    m->at += count;
    return tsize_t(count);
}
// Overwrites in place where bytes exist and grows the vector only past its end, so libtiff can go
// back and patch offsets it wrote earlier. With 8 bytes held and the position at 12, writing 4
// grows the vector to 16 and leaves bytes 8 to 11 zero.
tsize_t Write(thandle_t h, tdata_t from, tsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (!m->out || n < 0) return 0;
    if (m->at + size_t(n) > m->out->size()) m->out->resize(size_t(m->at) + size_t(n));
    std::memcpy(m->out->data() + m->at, from, size_t(n));
    m->at += toff_t(n);
    return n;
}
// Moves the position without checking it against the size; Read and Write deal with a position
// past the end.
toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(h);
    const toff_t size = m->out ? m->out->size() : m->size;
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? size : 0;
    m->at = base + offset;
    return m->at;
}
// Nothing to release: the Memory is a local of the function that opened the file, and the bytes
// belong to its caller.
int Close(thandle_t) {
    return 0;
}
toff_t Size(thandle_t h) {
    auto* m = static_cast<Memory*>(h);
    return m->out ? m->out->size() : m->size;
}
// Zero tells libtiff that the data can't be mapped, so it fetches everything through Read.
int Map(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void Unmap(thandle_t, tdata_t, toff_t) {}

// Clears libtiff's handlers for the whole process, and they stay cleared afterwards. It has to run
// before TIFFClientOpen, which can itself report errors; failures are then seen only through
// return values.
void Silence() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

// Gives 16.16 fixed point, rounded to nearest. 100 per centimetre becomes 254 per inch, stored as
// 254 * 65536 = 16646144. A zero or negative value gives 72 per inch, and any unit other than the
// centimetre counts as inches.
Fixed PerInch(float value, uint16_t unit) {
    if (value <= 0) return 72L << 16;
    double perInch = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
    return Fixed(perInch * 65536.0 + 0.5);
}

// The string belongs to libtiff and goes away with the handle, so it is copied here, without its
// terminating zero. A missing tag adds nothing.
void AddText(TIFF* tif, ttag_t tag, OSType type, StillImage* out) {
    char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) && text)
        out->metadata.push_back({type, std::vector<UInt8>(text, text + std::strlen(text))});
}

// The code is stored big-endian on every platform, so its bytes keep the order of its four
// characters.
void AddRole(OSType role, StillImage* out) {
    std::vector<UInt8> code(4);
    WriteBE32(code.data(), role);
    out->metadata.push_back({kRole, code});
}

} // namespace

// Images are numbered from 1. The count is stored before the index is checked, so a caller that
// asks past the last image gets paramErr and still learns how many there are. Once the file is
// open, each way out must pass through TIFFClose.
OSErr ReadTIFFStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    Silence();
    Memory m;
    m.data = data;
    m.size = size;
    TIFF* tif = TIFFClientOpen("image", "rm", &m, Read, Write, Seek, Close, Size, Map, Unmap);
    if (!tif) return codecBadDataErr;
    out->count = long(TIFFNumberOfDirectories(tif));
    if (out->count < 1) {
        TIFFClose(tif);
        return codecBadDataErr;
    }
    if (index > out->count) {
        TIFFClose(tif);
        return paramErr;
    }
    // libtiff numbers directories from 0. This makes the directory current, and each TIFFGetField
    // below reads from it, so it must come first.
    if (!TIFFSetDirectory(tif, tdir_t(index - 1))) {
        TIFFClose(tif);
        return codecBadDataErr;
    }
    // TIFFGetField leaves its variable alone when the tag is absent, so a missing width or length
    // stays 0 and is refused below.
    uint32_t w = 0, h = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // The sizes are stored as shorts, whose largest value is 32767.
    if (w == 0 || h == 0 || w > 32767 || h > 32767) {
        TIFFClose(tif);
        return codecBadDataErr;
    }
    out->width = short(w);
    out->height = short(h);
    out->codec = 0x74696666; // 'tiff'
    // Depths from 33 to 40 mean grey, 32 plus the bits: 4-bit grey gives 36, while 8-bit and
    // 16-bit grey both give 40. One-bit grey is plain depth 1, and grey with an extra sample falls
    // through to 24.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    if (photometric == PHOTOMETRIC_PALETTE)
        out->depth = short(bits);
    else if (grey && samples == 1)
        out->depth = short(bits == 1 ? 1 : bits <= 8 ? 32 + bits : 40);
    else
        out->depth = samples >= 4 ? 32 : 24;
    float xRes = 0, yRes = 0;
    // The unit is needed before either resolution can be converted. Without a resolution tag, the
    // value already in out stands.
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes)) out->hRes = PerInch(xRes, unit);
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes)) out->vRes = PerInch(yRes, unit);
    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
        out->profile.assign(static_cast<UInt8*>(profile), static_cast<UInt8*>(profile) + profileSize);
    // The subfile type is a set of flags, so one image can receive both roles.
    uint32_t subfile = 0;
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
    if (subfile & FILETYPE_REDUCEDIMAGE) AddRole(0x6E3D7468, out); // 'n=th'
    if (subfile & FILETYPE_PAGE) AddRole(0x6E3D7067, out);         // 'n=pg'
    AddText(tif, TIFFTAG_IMAGEDESCRIPTION, 0xA9646573, out);       // '©des'
    AddText(tif, TIFFTAG_ARTIST, 0xA9617574, out);                 // '©aut'
    AddText(tif, TIFFTAG_COPYRIGHT, 0xA9637079, out);              // '©cpy'
    AddText(tif, TIFFTAG_SOFTWARE, 0xA9737772, out);               // '©swr'
    AddText(tif, TIFFTAG_DATETIME, 0xA9646179, out);               // '©day'
    // Checked before the raster is allocated; the size, depth and metadata are already filled in
    // by then.
    if (wantPixels && !StillPixelsFit(long(w), long(h))) {
        TIFFClose(tif);
        return memFullErr;
    }
    if (wantPixels) {
        std::vector<uint32_t> raster(size_t(w) * h);
        // Asks for the top row first, where libtiff's plain RGBA call puts the bottom row first.
        // The last argument, 0, lets decoding carry on after an error in the data.
        if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            TIFFClose(tif);
            return codecBadDataErr;
        }
        out->pixels.resize(raster.size() * 4);
        for (size_t i = 0; i < raster.size(); ++i) {
            const uint32_t p = raster[i];
            UInt8* d = &out->pixels[4 * i];
            // The macros take the channels out of libtiff's packed word whatever the machine's
            // byte order; they are stored as A, R, G, B.
            d[0] = UInt8(TIFFGetA(p)), d[1] = UInt8(TIFFGetR(p)), d[2] = UInt8(TIFFGetG(p)),
            d[3] = UInt8(TIFFGetB(p));
        }
        CompositeOverWhite(&out->pixels);
    }
    TIFFClose(tif);
    return noErr;
}

// libtiff writes straight into out through the Memory, so out holds a partial file until TIFFClose
// has run.
OSErr WriteTIFFStill(const StillPixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width <= 0 || in.height <= 0) return paramErr;
    Silence();
    Memory m;
    m.out = out;
    TIFF* tif = TIFFClientOpen("image", "w", &m, Read, Write, Seek, Close, Size, Map, Unmap);
    if (!tif) return kCodecErr;
    const uint16_t samples = in.grey ? 1 : in.alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(in.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(in.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, in.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The default strip size is worked out from the width, bits and samples, so those tags must be
    // set before this call.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(in.hRes / 65536.0));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(in.vRes / 65536.0));
    if (in.alpha) {
        // Declares the fourth sample as alpha that has not been multiplied into the colours.
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (in.profile && !in.profile->empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(in.profile->size()), in.profile->data());
    std::vector<UInt8> row(size_t(in.width) * samples);
    bool ok = true;
    for (short y = 0; y < in.height && ok; ++y) {
        const UInt8* src = in.argb + size_t(y) * size_t(in.width) * 4;
        for (size_t x = 0; x < size_t(in.width); ++x) {
            UInt8* d = &row[x * samples];
            if (in.grey) {
                // Grey is taken from the green byte alone, with no weighting of the three colours.
                d[0] = src[4 * x + 2];
            } else {
                // The source has alpha first; TIFF wants the extra sample after the colours.
                d[0] = src[4 * x + 1], d[1] = src[4 * x + 2], d[2] = src[4 * x + 3];
                if (in.alpha) d[3] = src[4 * x];
            }
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing flushes the last strip and writes the directory into out, so it must come before out
    // is cleared on failure or handed back on success.
    TIFFClose(tif);
    if (!ok) {
        out->clear();
        return kCodecErr;
    }
    return noErr;
}

} // namespace tb
