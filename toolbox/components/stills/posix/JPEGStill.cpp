// JPEG through libjpeg-turbo: the image with its JFIF density, ICC profile (APP2), Exif (APP1) and
// comments; and the exporter's compressed output at a quality.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "MacErrors.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// Reads and writes JPEG with libjpeg's errors turned into return codes. The library reports a
// fatal error through OnError, which jumps back to the setjmp in ReadJPEGStill or WriteJPEGStill,
// where the library state is destroyed. That works because pub is the first member here, so the
// library's pointer to it is also a pointer to the whole struct. Reading goes from header to
// metadata to optional scanlines; writing goes from settings to markers, profile and scanlines, an
// order the library requires.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The library doesn't expect error_exit to return, and its default handler ends the process.
void OnError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
// Warnings and trace messages are dropped, so data the library can recover from still decodes.
void Quiet(j_common_ptr, int) {}

constexpr OSType kComment = 0xA9636D74; // '©cmt'
constexpr OSType kExif = 0x65786966;    // 'exif'
constexpr OSErr kCodecErr = -8960;      // the codec failed

// Gives 16.16 dots per inch. Unit 0 states only an aspect ratio, so 72 is used; unit 2 is dots per
// centimetre, where 118 becomes about 299.72.
Fixed Density(unsigned unit, unsigned value) {
    if (!value || unit == 0) return 72L << 16;
    return unit == 2 ? Fixed(int64_t(value) * 254 * 65536 / 100) : Fixed(value) << 16;
}

// Sees only the marker types that were requested before the header was read. Exif data is kept
// without its 6-byte signature.
void KeepMarkers(const jpeg_decompress_struct& cinfo, StillImage* out) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_COM)
            out->metadata.push_back({kComment, std::vector<UInt8>(m->data, m->data + m->data_length)});
        else if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            out->metadata.push_back({kExif, std::vector<UInt8>(m->data + 6, m->data + m->data_length)});
    }
}

} // namespace

bool StillCodecsAvailable() {
    return true;
}

OSErr ReadJPEGStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = Quiet;
    // Declared before setjmp so that a jump back doesn't skip its construction or destruction.
    std::vector<UInt8> row;
    JOCTET* icc = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (icc) free(icc);
        out->pixels.clear();
        return codecBadDataErr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    // Markers must be requested before jpeg_read_header, which otherwise discards them. APP2 is
    // saved for jpeg_read_icc_profile.
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > 32767 || cinfo.image_height > 32767) {
        jpeg_destroy_decompress(&cinfo);
        return codecBadDataErr;
    }
    if (index != 1) {
        jpeg_destroy_decompress(&cinfo);
        return paramErr;
    }
    out->width = short(cinfo.image_width);
    out->height = short(cinfo.image_height);
    // Depth 40 means 8-bit grey, the same 32 + bits rule that the PNG reader uses.
    out->depth = cinfo.jpeg_color_space == JCS_GRAYSCALE ? 40 : cinfo.num_components == 4 ? 32 : 24;
    out->codec = 0x6A706567; // 'jpeg'
    if (cinfo.saw_JFIF_marker) {
        out->hRes = Density(cinfo.density_unit, cinfo.X_density);
        out->vRes = Density(cinfo.density_unit, cinfo.Y_density);
    }
    unsigned int iccSize = 0;
    // Joins the saved APP2 chunks into a malloc buffer that the caller owns, so it is copied and
    // freed here.
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccSize)) {
        out->profile.assign(icc, icc + iccSize);
        free(icc);
        icc = nullptr;
    }
    KeepMarkers(cinfo, out);
    if (!wantPixels) {
        jpeg_destroy_decompress(&cinfo);
        return noErr;
    }
    if (!StillPixelsFit(long(cinfo.image_width), long(cinfo.image_height))) {
        jpeg_destroy_decompress(&cinfo);
        return memFullErr;
    }
    // libjpeg can turn YCCK into CMYK but neither into RGB, so four-channel files are converted in
    // the loop below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t w = cinfo.output_width;
    row.resize(w * size_t(cinfo.output_components));
    out->pixels.assign(w * cinfo.output_height * 4, 0xFF);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row's address is taken before jpeg_read_scanlines, which advances output_scanline.
        UInt8* dst = out->pixels.data() + size_t(cinfo.output_scanline) * w * 4;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (size_t x = 0; x < w; ++x, dst += 4) {
            if (cmyk) { // Adobe's inverted CMYK, as such files store it
                // Inverted samples count light rather than ink, so colour times black gives RGB
                // directly: 200 with k 128 gives 200 * 128 / 255 = 100.
                const unsigned k = row[4 * x + 3];
                for (int c = 0; c < 3; ++c)
                    dst[1 + c] = UInt8(row[4 * x + c] * k / 255);
            } else {
                dst[1] = row[3 * x], dst[2] = row[3 * x + 1], dst[3] = row[3 * x + 2];
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return noErr;
}

// Compresses ARGB rows into out, ignoring alpha. Missing pixels or an empty size give paramErr,
// with out already cleared.
OSErr WriteJPEGStill(const StillPixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width <= 0 || in.height <= 0) return paramErr;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = Quiet;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    std::vector<UInt8> row(size_t(in.width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (buffer) free(buffer);
        return kCodecErr;
    }
    jpeg_create_compress(&cinfo);
    // The library allocates the buffer and replaces it as the output grows; freeing it is left to
    // this function.
    jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
    cinfo.image_width = JDIMENSION(in.width);
    cinfo.image_height = JDIMENSION(in.height);
    cinfo.input_components = in.grey ? 1 : 3;
    cinfo.in_color_space = in.grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that comes first. Quality and density come after,
    // or they would be overwritten.
    jpeg_set_defaults(&cinfo);
    // QuickTime's quality runs from 0 (minimum) to 1024 (lossless); libjpeg's from 1 to 100.
    long q = in.quality < 0 ? 0 : in.quality > 1024 ? 1024 : in.quality;
    // For example, 512 gives 1 + 512 * 99 / 1024 = 50, and the ends map to 1 and 100.
    jpeg_set_quality(&cinfo, int(1 + q * 99 / 1024), TRUE);
    cinfo.density_unit = 1;
    // Unit 1 is dots per inch, and the field is an integer, so the fraction of the 16.16 value is
    // dropped.
    cinfo.X_density = UINT16(in.hRes >> 16);
    cinfo.Y_density = UINT16(in.vRes >> 16);
    jpeg_start_compress(&cinfo, TRUE);
    // Markers go between jpeg_start_compress and the first scanline. Byte 0 is the marker code and
    // the rest its payload, at most 65533 bytes because the 16-bit length counts itself. Empty or
    // longer entries are skipped.
    if (in.markers)
        for (const std::vector<UInt8>& m : *in.markers)
            if (m.size() >= 1 && m.size() - 1 <= 65533)
                jpeg_write_marker(&cinfo, m[0], m.data() + 1, unsigned(m.size() - 1));
    if (in.profile && !in.profile->empty())
        jpeg_write_icc_profile(&cinfo, in.profile->data(), unsigned(in.profile->size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        const UInt8* src = in.argb + size_t(cinfo.next_scanline) * size_t(in.width) * 4;
        for (size_t x = 0; x < size_t(in.width); ++x)
            if (in.grey)
                row[x] = src[4 * x + 2];
            else
                row[3 * x] = src[4 * x + 1], row[3 * x + 1] = src[4 * x + 2], row[3 * x + 2] = src[4 * x + 3];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress has flushed the last bytes.
    out->assign(buffer, buffer + bufferSize);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return noErr;
}

} // namespace tb
