// The still-image readers by format, and what they share.
#include "MacErrors.h"
#include "internal/StillImages.h"

namespace tb {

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
    switch (format) {
    case kStillJPEG:
        return ReadJPEGStill(data, size, index, wantPixels, out);
    case kStillPNG:
        return ReadPNGStill(data, size, index, wantPixels, out);
    case kStillGIF:
        return ReadGIFStill(data, size, index, wantPixels, out);
    case kStillTIFF:
        return ReadTIFFStill(data, size, index, wantPixels, out);
    default:
        return ReadBMPStill(data, size, index, wantPixels, out);
    }
}

void CompositeOverWhite(std::vector<UInt8>* argb) {
    for (size_t i = 0; i + 3 < argb->size(); i += 4) {
        const unsigned a = (*argb)[i];
        if (a == 0xFF) continue;
        for (size_t c = 1; c < 4; ++c)
            (*argb)[i + c] = UInt8(((*argb)[i + c] * a + 255 * (255 - a) + 127) / 255);
    }
}

} // namespace tb
