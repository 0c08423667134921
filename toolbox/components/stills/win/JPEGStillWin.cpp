// JPEG through the Windows Imaging Component: the pixels and size from its decoder, the JFIF density,
// ICC profile, Exif and comments from the stream's segments; and the exporter's output at a quality,
// with the profile and the segments asked for written after the start of the stream.
#include "MacErrors.h"
#include "components/stills/win/WICImaging.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

constexpr OSType kComment = 0xA9636D74; // '©cmt'
constexpr OSType kExif = 0x65786966;    // 'exif'

Fixed Density(unsigned unit, unsigned value) {
    if (!value || unit == 0) return 72L << 16;
    return unit == 2 ? Fixed(int64_t(value) * 254 * 65536 / 100) : Fixed(value) << 16;
}

void AppendSegment(UInt8 marker, const UInt8* data, size_t size, std::vector<UInt8>* out) {
    out->push_back(0xFF);
    out->push_back(marker);
    out->push_back(UInt8((size + 2) >> 8));
    out->push_back(UInt8(size + 2));
    out->insert(out->end(), data, data + size);
}

// The ICC profile in APP2 chunks of at most 65519 bytes each.
void AppendProfile(const std::vector<UInt8>& profile, std::vector<UInt8>* out) {
    const size_t chunk = 65519, chunks = (profile.size() + chunk - 1) / chunk;
    if (chunks > 255) return;
    for (size_t i = 0; i < chunks; ++i) {
        std::vector<UInt8> body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        body.push_back(UInt8(i + 1));
        body.push_back(UInt8(chunks));
        const size_t from = i * chunk, to = from + chunk < profile.size() ? from + chunk : profile.size();
        body.insert(body.end(), profile.begin() + long(from), profile.begin() + long(to));
        AppendSegment(0xE2, body.data(), body.size(), out);
    }
}

} // namespace

bool StillCodecsAvailable() {
    return true;
}

OSErr ReadJPEGStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    JPEGSegments segments;
    if (!ReadJPEGSegments(data, size, &segments)) return codecBadDataErr;
    wic::Frame frame;
    const bool pixels = wantPixels && index == 1;
    OSErr error =
        wic::Decode(wic::Container::JPEG, data, size, 1, pixels ? wic::Want::ARGB : wic::Want::Info, &frame);
    if (error != noErr && error != memFullErr) return error;
    if (frame.width == 0 || frame.height == 0 || frame.width > 32767 || frame.height > 32767)
        return codecBadDataErr;
    if (error != noErr) return error;
    if (index != 1) return paramErr;
    out->width = short(frame.width);
    out->height = short(frame.height);
    out->depth = frame.depth == 40 ? 40 : frame.depth == 32 ? 32 : 24;
    out->codec = 0x6A706567; // 'jpeg'
    if (segments.jfif) {
        out->hRes = Density(segments.densityUnit, segments.xDensity);
        out->vRes = Density(segments.densityUnit, segments.yDensity);
    }
    out->profile = segments.profile;
    if (!segments.exif.empty()) out->metadata.push_back({kExif, segments.exif});
    for (const auto& c : segments.comments)
        out->metadata.push_back({kComment, c});
    out->pixels.swap(frame.pixels);
    return noErr;
}

OSErr WriteJPEGStill(const StillPixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width <= 0 || in.height <= 0) return paramErr;
    wic::Pixels pixels = wic::PixelsOf(in);
    pixels.alpha = false; // JPEG has none
    // QuickTime's quality runs from 0 (minimum) to 1024 (lossless).
    const long q = in.quality < 0 ? 0 : in.quality > 1024 ? 1024 : in.quality;
    pixels.quality = float(1 + q * 99 / 1024) / 100.0f;
    std::vector<UInt8> encoded;
    OSErr error = wic::Encode(wic::Container::JPEG, pixels, &encoded);
    if (error != noErr) return error;
    if (encoded.size() < 4 || encoded[0] != 0xFF || encoded[1] != 0xD8) return -8960;
    // The segments go after the start of image and the encoder's JFIF segment, when it writes one.
    size_t at = 2;
    if (encoded[2] == 0xFF && encoded[3] == 0xE0 && encoded.size() >= 6)
        at += 2 + (size_t(encoded[4]) << 8 | encoded[5]);
    if (at > encoded.size()) return -8960;
    out->assign(encoded.begin(), encoded.begin() + long(at));
    if (in.markers)
        for (const std::vector<UInt8>& m : *in.markers)
            if (m.size() >= 1 && m.size() - 1 <= 65533) AppendSegment(m[0], m.data() + 1, m.size() - 1, out);
    if (in.profile && !in.profile->empty()) AppendProfile(*in.profile, out);
    out->insert(out->end(), encoded.begin() + long(at), encoded.end());
    return noErr;
}

} // namespace tb
