// The still-image readers by format, and what they share.
#include <new>

#include "MacErrors.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// Sends a still image to the reader for its format and gives the readers one contract. ReadStill
// resets the result, rejects unsupported formats, empty data and indexes below 1, then calls the
// reader, turning a failed C++ allocation into an error code and dropping pixels on failure. JPEG
// goes through ReadJPEGImage, which may add the Exif thumbnail as a second image. StillPixelsFit
// and CompositeOverWhite are the size limit and the flattening step that readers share.
constexpr OSType kRole = 0x6E74683F;      // 'nth?'
constexpr OSType kThumbnail = 0x6E3D7468; // 'n=th'

// A JPEG whose Exif segment holds a thumbnail has it as its second image, marked as a thumbnail.
OSErr ReadJPEGImage(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    JPEGSegments segments;
    size_t at = 0, length = 0;
    const bool thumbnail =
        ReadJPEGSegments(data, size, &segments) && FindExifThumbnail(segments.exif, &at, &length);
    // Without a thumbnail, an index above 1 also goes this way and ReadJPEGStill answers paramErr.
    if (!thumbnail || index == 1) {
        const OSErr error = ReadJPEGStill(data, size, index, wantPixels, out);
        if (error == noErr && thumbnail) out->count = 2;
        return error;
    }
    if (index != 2) return paramErr;
    // The thumbnail is a complete JPEG inside the Exif bytes, hence index 1. Those bytes belong to
    // segments, which must outlive the call.
    const OSErr error = ReadJPEGStill(segments.exif.data() + at, length, 1, wantPixels, out);
    if (error != noErr) return error;
    out->count = 2;
    out->metadata.push_back(
        {kRole,
         {UInt8(kThumbnail >> 24), UInt8(kThumbnail >> 16), UInt8(kThumbnail >> 8), UInt8(kThumbnail)}});
    return noErr;
}

} // namespace

// BMP needs no outside library here, so it stays readable even when StillCodecsAvailable says no.
bool CanReadStill(OSType format) {
    switch (format) {
    case kStillBMP:
        return true;
    case kStillJPEG:
    case kStillPNG:
    case kStillGIF:
    case kStillTIFF:
        return StillCodecsAvailable();
    default:
        return false;
    }
}

OSErr ReadStill(OSType format, const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    *out = StillImage();
    if (!CanReadStill(format)) return cantFindHandler;
    if (!data || size == 0) return codecBadDataErr;
    if (index < 1) return paramErr;
    OSErr error = noErr;
    try {
        switch (format) {
        case kStillJPEG:
            error = ReadJPEGImage(data, size, index, wantPixels, out);
            break;
        case kStillPNG:
            error = ReadPNGStill(data, size, index, wantPixels, out);
            break;
        case kStillGIF:
            error = ReadGIFStill(data, size, index, wantPixels, out);
            break;
        case kStillTIFF:
            error = ReadTIFFStill(data, size, index, wantPixels, out);
            break;
        default:
            error = ReadBMPStill(data, size, index, wantPixels, out);
            break;
        }
    } catch (const std::bad_alloc&) {
        error = memFullErr;
    }
    // A reader can fail halfway through the rows; other fields it has already set are left as they
    // are.
    if (error != noErr) out->pixels.clear();
    return error;
}

bool StillPixelsFit(long width, long height) {
    return width > 0 && height > 0 && size_t(width) * size_t(height) <= kMaxStillPixels;
}

void CompositeOverWhite(std::vector<UInt8>* argb) {
    for (size_t i = 0; i + 3 < argb->size(); i += 4) {
        // The sum rounds to nearest: black at alpha 128 becomes (0 + 255 * 127 + 127) / 255 = 127,
        // and alpha 0 gives 255. The alpha byte itself is kept.
        const unsigned a = (*argb)[i];
        if (a == 0xFF) continue;
        for (size_t c = 1; c < 4; ++c)
            (*argb)[i + c] = UInt8(((*argb)[i + c] * a + 255 * (255 - a) + 127) / 255);
    }
}

} // namespace tb
