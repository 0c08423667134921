// The structure of still-image files read without decoding any pixels: the frames of a GIF and the
// segments of a JPEG before its image data, with the Exif thumbnail a JPEG may carry.
#pragma once

#include <cstddef>
#include <vector>

#include "MacTypes.h"
#include "internal/MediaShared.h"

namespace tb {

// ---- GIF
struct GIFFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int disposal = 0;           // 0-1 keep, 2 background, 3 previous
    int transparent = -1;       // the transparent colour index, -1 when none
    std::vector<UInt8> palette; // the frame's colour table (RGB triples), else the screen's
};
struct GIFLayout {
    int width = 0, height = 0; // the logical screen
    std::vector<GIFFrame> frames;
    std::vector<std::vector<UInt8>> comments;
};
// The layout of a GIF file. A file whose frames would need more memory than a still may take (each
// frame within kMaxStillPixels, all of them within four times that) is refused as damaged, before any
// decoder allocates for it: codecBadDataErr, as for a truncated or malformed file.
TB_MEDIA_SHARED OSErr ReadGIFLayout(const UInt8* data, size_t size, GIFLayout* out);

// ---- JPEG
struct JPEGSegments {
    bool jfif = false;
    unsigned densityUnit = 0, xDensity = 0, yDensity = 0;
    std::vector<UInt8> profile;               // the ICC profile, its APP2 chunks joined in order
    std::vector<UInt8> exif;                  // the APP1 Exif payload after "Exif\0\0"
    std::vector<std::vector<UInt8>> comments; // COM segments
};
// The segments before the first scan; false when the data do not start as a JPEG stream.
bool ReadJPEGSegments(const UInt8* data, size_t size, JPEGSegments* out);

// ---- PNG
// QuickTime's text item for a PNG text chunk's keyword ("Comment", "Title", ...); 0 for another.
TB_MEDIA_SHARED OSType PNGTextItem(const char* keyword);

// The bytes of the JPEG thumbnail an Exif payload holds (its second directory's interchange format),
// as a range of `exif`; false when it holds none.
bool FindExifThumbnail(const std::vector<UInt8>& exif, size_t* offset, size_t* length);

} // namespace tb
