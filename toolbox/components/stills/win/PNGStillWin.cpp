// PNG through the Windows Imaging Component: the pixels from its decoder, the depth, physical
// resolution (pHYs) and text chunks from the file's chunks, the ICC profile from the decoder; and the
// exporter's output, its profile written as an iCCP chunk.
#include <cstring>
#include <string>

#include "MacErrors.h"
#include "components/stills/win/WICImaging.h"
#include "internal/ByteOrder.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// Checked on files being read and on the encoder's own output.
const UInt8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Chunks {
    uint32_t width = 0, height = 0;
    unsigned bitDepth = 0, colourType = 0;
    bool transparent = false;
    // These stand unless a pHYs chunk gives a nonzero density in both directions, per metre.
    Fixed hRes = 72L << 16, vRes = 72L << 16;
    std::vector<std::pair<OSType, std::vector<UInt8>>> texts;
};

// Walks the chunks without checking their CRCs. The 33 bytes are the signature (8) and a whole
// IHDR: length 4, type 4, body 13 and CRC 4. A file that ends without IEND is still accepted.
bool ReadChunks(const UInt8* data, size_t size, Chunks* out) {
    if (size < 33 || std::memcmp(data, kSignature, 8) != 0) return false;
    if (std::memcmp(data + 12, "IHDR", 4) != 0 || ReadBE32(data + 8) < 13) return false;
    out->width = ReadBE32(data + 16);
    out->height = ReadBE32(data + 20);
    out->bitDepth = data[24];
    out->colourType = data[25];
    // Bit 4 of the colour type marks an alpha channel, as in types 4 and 6; a tRNS chunk found
    // later sets the flag for the others.
    out->transparent = (out->colourType & 4) != 0;
    size_t at = 8;
    // Twelve bytes are a chunk's length, type and CRC. Having them guarantees that the subtraction
    // in the length check can't wrap.
    while (at + 12 <= size) {
        const uint32_t length = ReadBE32(data + at);
        if (length > size - at - 12) return false; // a chunk claiming more than the file holds
        const UInt8* type = data + at + 4;
        const UInt8* body = data + at + 8;
        if (std::memcmp(type, "tRNS", 4) == 0) out->transparent = true;
        if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9 && body[8] == 1) {
            const uint32_t x = ReadBE32(body), y = ReadBE32(body + 4);
            if (x && y) {
                // An inch is 0.0254 metre, hence 254 / 10000. 2835 per metre gives 4719181, about
                // 72.01 per inch. The product needs 64 bits.
                out->hRes = Fixed(int64_t(x) * 254 * 65536 / 10000);
                out->vRes = Fixed(int64_t(y) * 254 * 65536 / 10000);
            }
        }
        if (std::memcmp(type, "tEXt", 4) == 0) {
            // The keyword ends at the first zero and the text runs to the end of the chunk. A
            // chunk without that zero is skipped, as is a keyword for which PNGTextItem gives 0.
            const UInt8* zero = static_cast<const UInt8*>(std::memchr(body, 0, length));
            if (zero) {
                const std::string key(reinterpret_cast<const char*>(body), size_t(zero - body));
                if (OSType item = PNGTextItem(key.c_str()))
                    out->texts.push_back({item, std::vector<UInt8>(zero + 1, body + length)});
            }
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    return true;
}

// The bitwise CRC-32, returned before its final inversion, which AppendChunk applies.
uint32_t Crc(const UInt8* p, size_t n, uint32_t crc = 0xFFFFFFFF) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The subtraction makes a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

// The profile as zlib data of stored (uncompressed) blocks, as iCCP wants it deflated.
std::vector<UInt8> Stored(const std::vector<UInt8>& data) {
    std::vector<UInt8> z = {0x78, 0x01};
    size_t at = 0;
    // A block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, only the
    // second marked final. The body runs once even for empty data, since the stream needs a final
    // block.
    do {
        const size_t n = data.size() - at > 65535 ? 65535 : data.size() - at;
        z.push_back(at + n == data.size() ? 1 : 0);
        // The length goes low byte first, followed by its complement, as a stored block requires.
        z.push_back(UInt8(n)), z.push_back(UInt8(n >> 8));
        z.push_back(UInt8(~n)), z.push_back(UInt8(~n >> 8));
        z.insert(z.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
    } while (at < data.size());
    // The Adler-32 checksum of the uncompressed bytes; b must add the a just updated. It is
    // written high byte first, unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (UInt8 c : data)
        a = (a + c) % 65521, b = (b + a) % 65521;
    const uint32_t adler = b << 16 | a;
    for (int s = 24; s >= 0; s -= 8)
        z.push_back(UInt8(adler >> s));
    return z;
}

void AppendChunk(const char* type, const std::vector<UInt8>& body, std::vector<UInt8>* out) {
    UInt8 length[4];
    WriteBE32(length, uint32_t(body.size()));
    out->insert(out->end(), length, length + 4);
    // Kept as an offset because the inserts below may move the vector's storage. The CRC covers
    // the type and body but not the length.
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), body.begin(), body.end());
    const uint32_t crc = ~Crc(out->data() + typeAt, 4 + body.size());
    UInt8 c[4];
    WriteBE32(c, crc);
    out->insert(out->end(), c, c + 4);
}

} // namespace

OSErr ReadPNGStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    Chunks chunks;
    if (!ReadChunks(data, size, &chunks)) return codecBadDataErr;
    if (chunks.width > 32767 || chunks.height > 32767) return codecBadDataErr;
    if (index != 1) return paramErr;
    wic::Frame frame;
    OSErr error = wic::Decode(wic::Container::PNG, data, size, 1,
                              wantPixels ? wic::Want::ARGB : wic::Want::Info, &frame);
    if (error != noErr) return error;
    // The size comes from IHDR and the pixels from the decoder, so the two must agree before they
    // are combined.
    if (frame.width != chunks.width || frame.height != chunks.height) return codecBadDataErr;
    out->width = short(chunks.width);
    out->height = short(chunks.height);
    out->codec = 0x706E6720; // 'png '
    // Palette images keep their bit depth even when transparent. Opaque 8-bit grey gives 40 and
    // 1-bit grey 33; 16-bit grey falls through to 24, or to 32 with transparency.
    if (chunks.colourType == 3)
        out->depth = short(chunks.bitDepth);
    else if (chunks.colourType == 0 && chunks.bitDepth <= 8 && !chunks.transparent)
        out->depth = short(32 + chunks.bitDepth);
    else
        out->depth = chunks.transparent ? 32 : 24;
    out->hRes = chunks.hRes;
    out->vRes = chunks.vRes;
    out->profile = frame.profile;
    out->metadata = chunks.texts;
    if (wantPixels) {
        out->pixels.swap(frame.pixels);
        CompositeOverWhite(&out->pixels);
    }
    return noErr;
}

OSErr WritePNGStill(const StillPixels& in, std::vector<UInt8>* out) {
    out->clear();
    if (!in.argb || in.width <= 0 || in.height <= 0) return paramErr;
    const wic::Pixels pixels = wic::PixelsOf(in);
    std::vector<UInt8> encoded;
    OSErr error = wic::Encode(wic::Container::PNG, pixels, &encoded);
    if (error != noErr) return error;
    if (encoded.size() < 33 || std::memcmp(encoded.data(), kSignature, 8) != 0) return -8960;
    // With no profile to insert, the encoder's file is handed over unchanged.
    if (!in.profile || in.profile->empty()) {
        out->swap(encoded);
        return noErr;
    }
    // The iCCP chunk goes right after IHDR, before the image data.
    const size_t afterHeader = 8 + 12 + ReadBE32(encoded.data() + 8);
    // With the usual 13-byte IHDR the offset is 8 + 12 + 13 = 33, and this guards the copies that
    // split the file there.
    if (afterHeader > encoded.size()) return -8960;
    out->assign(encoded.begin(), encoded.begin() + long(afterHeader));
    // The profile's name and its terminating zero, then the compression method, 0 for zlib; the
    // stream from Stored follows.
    std::vector<UInt8> body = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
    const std::vector<UInt8> z = Stored(*in.profile);
    body.insert(body.end(), z.begin(), z.end());
    AppendChunk("iCCP", body, out);
    out->insert(out->end(), encoded.begin() + long(afterHeader), encoded.end());
    return noErr;
}

} // namespace tb
