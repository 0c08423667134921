// TIFF through the Windows Imaging Component: every directory of the file is an image, its pixels from
// the decoder; its subfile type (pages, reduced images), depth, resolution, ICC profile and text tags
// from the directory's own entries; and the exporter's output.
#include <cstring>
#include <set>

#include "MacErrors.h"
#include "components/stills/win/WICImaging.h"
#include "internal/ByteOrder.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

constexpr OSType kRole = 0x6E74683F; // 'nth?'

// The initial values describe a directory whose tags are absent: one sample of one bit, with
// resolution in inches. A width or height still 0 is refused by ReadTIFFStill.
struct Directory {
    uint32_t width = 0, height = 0, subfile = 0;
    unsigned bits = 1, samples = 1, photometric = 1, unit = 2;
    // Negative means not given, which PerInch turns into 72.
    double xRes = -1, yRes = -1;
    std::vector<UInt8> profile;
    std::vector<std::pair<OSType, std::vector<UInt8>>> texts;
};

// A view of the file's bytes in its own byte order; it does not own them. U16 and U32 do no bounds
// checks, so the caller must first know that the bytes are there.
struct Tiff {
    const UInt8* p;
    size_t size;
    bool little;
    uint32_t U16(size_t at) const {
        return little ? uint32_t(p[at] | p[at + 1] << 8) : uint32_t(p[at] << 8 | p[at + 1]);
    }
    uint32_t U32(size_t at) const {
        return little ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
    }
    // The bytes of an entry's value: in the entry when they fit, else where it points; false outside.
    bool Value(size_t entry, size_t bytes, size_t* at) const {
        // An entry is 12 bytes: tag 2, type 2, count 4, then 4 that hold either the value itself
        // or its offset.
        if (bytes <= 4) {
            *at = entry + 8;
            return true;
        }
        const uint32_t offset = U32(entry + 8);
        // Comparing by subtraction, after the offset is known to be inside, avoids a sum that
        // could wrap.
        if (offset > size || bytes > size - offset) return false;
        *at = offset;
        return true;
    }
};

// Pairs each text tag with its metadata item. The order here is also the order in which
// ReadTIFFStill lists the items.
const struct {
    uint32_t tag;
    OSType item;
} kTexts[] = {
    {270, 0xA9646573}, {315, 0xA9617574}, {33432, 0xA9637079}, {305, 0xA9737772}, {306, 0xA9646179}};

// The offsets of the file's directories, in order (a chain that loops or leaves the file ends there).
bool DirectoryOffsets(const Tiff& t, std::vector<uint32_t>* out) {
    // The header's last four bytes point at the first directory, so the file must have at least 8
    // bytes; both callers check that first.
    uint32_t ifd = t.U32(4);
    std::set<uint32_t> seen;
    while (ifd != 0) {
        // An offset below 8 would lie in the header, and the two bytes of the entry count must
        // fit. The set stops a chain that returns to a directory already visited; those found
        // before it are kept.
        if (ifd < 8 || ifd > t.size - 2 || !seen.insert(ifd).second) break;
        const uint32_t count = t.U16(ifd);
        // Six bytes are the entry count (2) and the next directory's offset (4): 10 entries need
        // 126 bytes. Later reads of the entries rely on this check.
        if (size_t(count) * 12 + 6 > t.size - ifd) break;
        out->push_back(ifd);
        ifd = t.U32(ifd + 2 + size_t(count) * 12);
    }
    return !out->empty();
}

// Expects an offset from DirectoryOffsets, which has made sure that all the entries lie inside the
// file. Entries whose values don't are passed over, leaving the defaults.
void ReadDirectory(const Tiff& t, uint32_t ifd, Directory* d) {
    const uint32_t count = t.U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + size_t(i) * 12;
        const uint32_t tag = t.U16(e), type = t.U16(e + 2), n = t.U32(e + 4);
        // A 16-bit value fills the first two bytes of the field. In a big-endian file 00 08 00 00
        // must be read as 8; read as 32 bits it would be 524288.
        const uint32_t scalar = type == 3 ? t.U16(e + 8) : t.U32(e + 8);
        if (n > t.size) continue; // more values than the file has bytes
        size_t at = 0;
        switch (tag) {
        case 254:
            d->subfile = scalar;
            break;
        case 256:
            d->width = scalar;
            break;
        case 257:
            d->height = scalar;
            break;
        case 258:
            // There is one value per sample, so RGB has three in 6 bytes, stored outside the
            // entry. Only the first is used.
            if (type == 3 && t.Value(e, size_t(n) * 2, &at)) d->bits = t.U16(at);
            break;
        case 262:
            d->photometric = scalar;
            break;
        case 277:
            d->samples = scalar;
            break;
        case 296:
            d->unit = scalar;
            break;
        case 282:
        case 283:
            // A rational is two 32-bit numbers, so its 8 bytes are always outside the entry. A
            // zero denominator counts as no resolution.
            if (type == 5 && t.Value(e, 8, &at)) {
                const uint32_t num = t.U32(at), den = t.U32(at + 4);
                (tag == 282 ? d->xRes : d->yRes) = den ? double(num) / den : -1;
            }
            break;
        case 34675:
            if (t.Value(e, n, &at)) d->profile.assign(t.p + at, t.p + at + n);
            break;
        default:
            for (const auto& text : kTexts)
                if (tag == text.tag && type == 2 && n > 0 && t.Value(e, n, &at)) {
                    const UInt8* s = t.p + at;
                    // The text stops at its first zero, or at the end of the value when it has
                    // none.
                    const UInt8* zero = static_cast<const UInt8*>(std::memchr(s, 0, n));
                    d->texts.push_back({text.item, std::vector<UInt8>(s, zero ? zero : s + n)});
                }
        }
    }
}

// Gives 16.16 fixed point, rounded to nearest: 118 per centimetre becomes 299.72 per inch. Unit 3
// is the centimetre; others count as inches.
Fixed PerInch(double value, unsigned unit) {
    if (!(value > 0)) return 72L << 16;
    const double perInch = unit == 3 ? value * 2.54 : value;
    if (perInch >= 32767.0) return 0x7FFFFFFF; // the largest resolution a Fixed holds
    return Fixed(perInch * 65536.0 + 0.5);
}

void AddRole(OSType role, StillImage* out) {
    std::vector<UInt8> code(4);
    WriteBE32(code.data(), role);
    out->metadata.push_back({kRole, code});
}

// The encoder's file with the profile: its first directory copied to the end with an ICC profile
// entry added (in tag order), the profile after it, and the header pointing at the new directory.
bool WithProfile(const std::vector<UInt8>& in, const std::vector<UInt8>& profile, std::vector<UInt8>* out) {
    if (in.size() < 8 || (in[0] != 'I' && in[0] != 'M')) return false;
    Tiff t = {in.data(), in.size(), in[0] == 'I'};
    std::vector<uint32_t> offsets;
    if (!DirectoryOffsets(t, &offsets)) return false;
    // Only the first directory receives the profile.
    const uint32_t ifd = offsets[0], count = t.U16(ifd);
    *out = in;
    // TIFF places directories and values at even offsets, so a zero is added where the length is
    // odd, here and again after the profile.
    if (out->size() % 2) out->push_back(0);
    const uint32_t profileAt = uint32_t(out->size());
    out->insert(out->end(), profile.begin(), profile.end());
    if (out->size() % 2) out->push_back(0);
    const uint32_t newIFD = uint32_t(out->size());
    // New fields must follow the byte order the encoder chose, which the header declares for the
    // whole file.
    auto put16 = [&](uint32_t v) {
        const UInt8 b[2] = {UInt8(t.little ? v : v >> 8), UInt8(t.little ? v >> 8 : v)};
        out->insert(out->end(), b, b + 2);
    };
    auto put32 = [&](uint32_t v) {
        put16(t.little ? v & 0xFFFF : v >> 16);
        put16(t.little ? v >> 16 : v & 0xFFFF);
    };
    put16(count + 1);
    bool added = false;
    // Runs one step past the last entry with a tag larger than any real one, so the profile entry
    // is still added when all the existing tags are below 34675.
    for (uint32_t i = 0; i <= count; ++i) {
        const size_t e = ifd + 2 + size_t(i) * 12;
        const uint32_t tag = i < count ? t.U16(e) : 0xFFFFFFFF;
        // A directory may hold a tag only once, so a file that already has a profile is refused.
        if (tag == 34675) return false;
        if (!added && tag > 34675) {
            // Type 7 is undefined bytes, so the count is the profile's length in bytes.
            put16(34675), put16(7), put32(uint32_t(profile.size())), put32(profileAt);
            added = true;
        }
        // Entries can be copied unchanged because the original bytes keep their places at the
        // start of out, and so the offsets in them still hold.
        if (i < count) out->insert(out->end(), in.begin() + long(e), in.begin() + long(e + 12));
    }
    put32(t.U32(ifd + 2 + size_t(count) * 12)); // the next directory, as it was
    // Taken after the last insert, since growing the vector could move its storage. The old
    // directory stays in the file, but the header no longer points to it.
    UInt8* header = out->data() + 4;
    for (int i = 0; i < 4; ++i)
        header[i] = UInt8(t.little ? newIFD >> (8 * i) : newIFD >> (24 - 8 * i));
    return true;
}

} // namespace

// Images are numbered from 1, and the count is stored before the index is checked. Size, depth and
// metadata come from the directory itself; the decoder then has to accept the image, even when no
// pixels are wanted.
OSErr ReadTIFFStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    if (size < 8) return codecBadDataErr;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) return codecBadDataErr;
    Tiff t = {data, size, little};
    if (t.U16(2) != 42) return codecBadDataErr;
    std::vector<uint32_t> offsets;
    if (!DirectoryOffsets(t, &offsets)) return codecBadDataErr;
    out->count = long(offsets.size());
    if (index > out->count) return paramErr;
    Directory d;
    ReadDirectory(t, offsets[size_t(index - 1)], &d);
    if (d.width == 0 || d.height == 0 || d.width > 32767 || d.height > 32767) return codecBadDataErr;
    out->width = short(d.width);
    out->height = short(d.height);
    out->codec = 0x74696666; // 'tiff'
    const bool grey = d.photometric == 0 || d.photometric == 1;
    // Palette images give their bits, and grey gives 32 plus the bits up to 40, except that
    // one-bit grey is 1. RGB gives 24, and four or more samples 32.
    if (d.photometric == 3)
        out->depth = short(d.bits);
    else if (grey && d.samples == 1)
        out->depth = short(d.bits == 1 ? 1 : d.bits <= 8 ? 32 + d.bits : 40);
    else
        out->depth = d.samples >= 4 ? 32 : 24;
    out->hRes = PerInch(d.xRes, d.unit);
    out->vRes = PerInch(d.yRes, d.unit);
    out->profile = d.profile;
    // The two flags are independent, so an image can carry both roles.
    if (d.subfile & 1) AddRole(0x6E3D7468, out); // 'n=th'
    if (d.subfile & 2) AddRole(0x6E3D7067, out); // 'n=pg'
    // Goes by the table's order rather than the directory's, so the artist comes before the
    // software although its tag number is higher.
    for (const auto& text : kTexts)
        for (const auto& item : d.texts)
            if (item.first == text.item) out->metadata.push_back(item);
    wic::Frame frame;
    OSErr error = wic::Decode(wic::Container::TIFF, data, size, index,
                              wantPixels ? wic::Want::ARGB : wic::Want::Info, &frame);
    if (error == paramErr) error = codecBadDataErr; // the decoder sees fewer directories
    if (error != noErr) return error;
    // The pixels are laid out by the decoder's size, so it must match the size reported from the
    // directory.
    if (frame.width != d.width || frame.height != d.height) return codecBadDataErr;
    if (wantPixels) {
        out->pixels.swap(frame.pixels);
        CompositeOverWhite(&out->pixels);
    }
    return noErr;
}

// The encoder's file is passed on as it is when there is no profile; otherwise WithProfile builds
// a new one from it.
OSErr WriteTIFFStill(const StillPixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width <= 0 || in.height <= 0) return paramErr;
    const wic::Pixels pixels = wic::PixelsOf(in);
    std::vector<UInt8> encoded;
    const OSErr error = wic::Encode(wic::Container::TIFF, pixels, &encoded);
    if (error != noErr) return error;
    if (!in.profile || in.profile->empty()) {
        out->swap(encoded);
        return noErr;
    }
    return WithProfile(encoded, *in.profile, out) ? noErr : -8960;
}

} // namespace tb
