// The segments of a JPEG stream before its first scan (JFIF density, ICC profile chunks, Exif,
// comments), and the thumbnail an Exif payload points at.
#include <cstring>
#include <map>

#include "internal/StillContainers.h"

namespace tb {

// Walks the length-prefixed segments of a JPEG without decoding it, then digs a thumbnail's
// position out of the Exif payload collected on the way. ReadJPEGSegments hands over that payload
// without its 6-byte signature, so the offsets FindExifThumbnail reads and returns count from the
// payload's first byte, not from the start of the file. Both return false rather than read past
// the end of their data.
bool ReadJPEGSegments(const UInt8* data, size_t size, JPEGSegments* out) {
    *out = JPEGSegments();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::map<unsigned, std::vector<UInt8>> chunks; // ICC chunks by sequence number
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return true; // not a marker: stop where the structure ends
        const unsigned marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break; // end of image, start of scan
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        // The length counts its own two bytes; a value below 2 would make n wrap around.
        if (length < 2 || length > size - at - 2) break;
        const UInt8* p = data + at + 4;
        const size_t n = length - 2;
        if (marker == 0xE0 && n >= 12 && std::memcmp(p, "JFIF\0", 5) == 0) {
            out->jfif = true;
            out->densityUnit = p[7];
            out->xDensity = unsigned(p[8]) << 8 | p[9];
            out->yDensity = unsigned(p[10]) << 8 | p[11];
        } else if (marker == 0xE1 && n > 6 && std::memcmp(p, "Exif\0\0", 6) == 0 && out->exif.empty()) {
            out->exif.assign(p + 6, p + n);
        } else if (marker == 0xE2 && n > 14 && std::memcmp(p, "ICC_PROFILE\0", 12) == 0) {
            // Byte 12 is the sequence number and the profile data starts at byte 14. A repeated
            // number replaces the earlier chunk.
            chunks[p[12]].assign(p + 14, p + n);
        } else if (marker == 0xFE) {
            out->comments.emplace_back(p, p + n);
        }
        at += 2 + length;
    }
    // The map iterates in ascending sequence number, so chunks stored as 2, 1 are still joined as
    // 1, 2.
    for (const auto& c : chunks)
        out->profile.insert(out->profile.end(), c.second.begin(), c.second.end());
    return true;
}

bool FindExifThumbnail(const std::vector<UInt8>& exif, size_t* offset, size_t* length) {
    const size_t size = exif.size();
    if (size < 8) return false;
    const UInt8* p = exif.data();
    const bool little = p[0] == 'I' && p[1] == 'I';
    if (!little && !(p[0] == 'M' && p[1] == 'M')) return false;
    // Neither this nor u32 checks bounds; the tests before each use must leave enough bytes.
    auto u16 = [&](size_t at) -> uint32_t {
        return little ? uint32_t(p[at] | p[at + 1] << 8) : uint32_t(p[at] << 8 | p[at + 1]);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42) return false;
    // The first directory (the image's), then the second (the thumbnail's).
    uint32_t ifd = u32(4);
    if (ifd < 8 || ifd > size - 2) return false;
    uint32_t count = u16(ifd);
    // Entries take 12 bytes each, followed by a 4-byte link: with ifd 8 and count 2, entries fill
    // bytes 10 to 33 and the link is at 34.
    if (size_t(count) * 12 > size - ifd - 2 || size - ifd - 2 - size_t(count) * 12 < 4) return false;
    ifd = u32(ifd + 2 + count * 12);
    if (ifd < 8 || ifd > size - 2) return false;
    count = u16(ifd);
    if (size_t(count) * 12 > size - ifd - 2) return false;
    uint32_t at = 0, bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        const uint32_t tag = u16(entry), type = u16(entry + 2);
        // A SHORT fills only the first two bytes of the 4-byte field, so a big-endian one read as
        // a LONG would come out 65536 times too large.
        const uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8); // SHORT or LONG
        if (tag == 0x0201) at = value;                                      // JPEGInterchangeFormat
        if (tag == 0x0202) bytes = value;                                   // JPEGInterchangeFormatLength
    }
    // Zero means the offset tag was absent. Testing bytes against size - at avoids an overflowing
    // sum, and the minimum of 4 covers the two bytes read next.
    if (at == 0 || bytes < 4 || at > size || bytes > size - at) return false;
    if (p[at] != 0xFF || p[at + 1] != 0xD8) return false;
    *offset = at;
    *length = bytes;
    return true;
}

} // namespace tb
