// Still images read for the graphics importers: what an image file holds (images, size, depth,
// resolution, colour profile, metadata) and its pixels, from JPEG, PNG, GIF, TIFF and BMP data. The
// decoding is done by the libraries made for each format; this is only the common shape.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "MacTypes.h"
#include "internal/MediaShared.h"

namespace tb {

enum : OSType {
    kStillJPEG = 0x4A504547, // 'JPEG'
    kStillPNG = 0x504E4766,  // 'PNGf'
    kStillGIF = 0x47494666,  // 'GIFf'
    kStillTIFF = 0x54494646, // 'TIFF'
    kStillBMP = 0x424D5066,  // 'BMPf'
};

struct StillImage {
    long count = 1; // images in the file
    short width = 0, height = 0;
    short depth = 24; // QuickTime's depth code: 1 to 32, 34 to 40 for grey
    Fixed hRes = 72L << 16, vRes = 72L << 16;
    OSType codec = 0;           // the compressor type an image description names
    std::vector<UInt8> profile; // the ICC profile, empty when none
    // User-data items: text items (types beginning with 0xA9) hold their characters.
    std::vector<std::pair<OSType, std::vector<UInt8>>> metadata;
    // Pixels when asked: 4 bytes each (alpha, red, green, blue), rows top to bottom, composited over
    // white where they are transparent.
    std::vector<UInt8> pixels;
};

// The most pixels an image may decode to (256 MB of 32-bit pixels); larger ones answer memFullErr.
constexpr size_t kMaxStillPixels = size_t(64) << 20;

// True when this build reads that format.
bool CanReadStill(OSType format);
// Image `index` (1-based) of data in a format. Bad data: codecBadDataErr; an index outside the file:
// paramErr; a format this build does not read: cantFindHandler.
OSErr ReadStill(OSType format, const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out);

// Each format's reader (the same contract), one file each.
OSErr ReadJPEGStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out);
OSErr ReadPNGStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out);
OSErr ReadGIFStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out);
OSErr ReadTIFFStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out);
OSErr ReadBMPStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out);
bool StillCodecsAvailable(); // the JPEG, PNG, GIF and TIFF readers and writers exist on this build

// Whether an image of that size may be decoded (see kMaxStillPixels).
TB_MEDIA_SHARED bool StillPixelsFit(long width, long height);

// Pixels over white: each colour mixed with white by its alpha.
TB_MEDIA_SHARED void CompositeOverWhite(std::vector<UInt8>* argb);

// Writers for the graphics exporters: xRGB pixels (4 bytes each, rows top to bottom) into a file's
// bytes. quality is QuickTime's (0 to 1024); grey writes one channel where the format has one.
struct StillPixels {
    const UInt8* argb = nullptr;
    short width = 0, height = 0;
    bool grey = false;
    bool alpha = false; // keep the alpha byte (PNG, TIFF)
    Fixed hRes = 72L << 16, vRes = 72L << 16;
    long quality = 512;
    const std::vector<UInt8>* profile = nullptr;              // embedded when not empty
    const std::vector<std::vector<UInt8>>* markers = nullptr; // JPEG: APPn segments (marker byte first)
};
OSErr WriteJPEGStill(const StillPixels& in, std::vector<UInt8>* out);
OSErr WritePNGStill(const StillPixels& in, std::vector<UInt8>* out);
OSErr WriteTIFFStill(const StillPixels& in, std::vector<UInt8>* out);

} // namespace tb
