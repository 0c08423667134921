// Sample description bytes: the common header, the sound or image fields, then extension atoms.
#include "quicktime/format/SampleDescriptions.h"

#include <algorithm>

namespace tb::qtf {

namespace {

void Header(Bytes& out, FourCC format) {
    AppendBE32(out, 0); // the size, written last
    AppendBE32(out, format);
    AppendBE32(out, 0);
    AppendBE16(out, 0);
    AppendBE16(out, 1); // the first data reference
}

void Finish(Bytes& out, const Bytes& extensions) {
    out.insert(out.end(), extensions.begin(), extensions.end());
    WriteBE32(out.data(), uint32_t(out.size()));
}

// A descriptor of MPEG-4 systems: its tag, its length in the four-byte form, its bytes.
void Descriptor(Bytes& out, uint8_t tag, const Bytes& body) {
    AppendBE8(out, tag);
    const uint32_t n = uint32_t(body.size());
    AppendBE8(out, uint8_t(0x80 | ((n >> 21) & 0x7F)));
    AppendBE8(out, uint8_t(0x80 | ((n >> 14) & 0x7F)));
    AppendBE8(out, uint8_t(0x80 | ((n >> 7) & 0x7F)));
    AppendBE8(out, uint8_t(n & 0x7F));
    out.insert(out.end(), body.begin(), body.end());
}

// Reads a descriptor's tag and length; false when it runs past the end.
bool ReadDescriptor(const uint8_t* p, size_t size, size_t& at, uint8_t& tag, size_t& length) {
    if (at >= size) return false;
    tag = p[at++];
    length = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= size) return false;
        const uint8_t b = p[at++];
        length = (length << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return length <= size - at;
}

} // namespace

Bytes SoundDescriptionBytes(const SoundFormat& sound, const Bytes& extensions) {
    Bytes out;
    Header(out, sound.format);
    AppendBE16(out, sound.compressed ? 1 : 0); // version
    AppendBE16(out, 0);                        // revision
    AppendBE32(out, 0);                        // vendor
    AppendBE16(out, sound.channels);
    AppendBE16(out, sound.compressed ? 16 : sound.sampleSize);
    AppendBE16(out, uint16_t(sound.compressed ? -2 : 0)); // compression id: variable-rate compression
    AppendBE16(out, 0);                                   // packet size
    // An unsigned 16.16 rate: rates above 65535 keep their integer part's low bits.
    AppendBE32(out, uint32_t(std::min<uint32_t>(sound.sampleRate, 0xFFFF)) << 16);
    if (sound.compressed) {
        AppendBE32(out, sound.framesPerPacket); // samples per packet
        AppendBE32(out, 0);                     // bytes per packet: variable
        AppendBE32(out, 0);                     // bytes per frame
        AppendBE32(out, 2);                     // bytes per sample
    }
    Finish(out, extensions);
    return out;
}

Bytes ImageDescriptionBytes(FourCC codec, uint16_t width, uint16_t height, const std::string& compressor,
                            uint16_t depth, const Bytes& extensions) {
    Bytes out;
    Header(out, codec);
    AppendBE16(out, 0);           // version
    AppendBE16(out, 0);           // revision
    AppendBE32(out, FCC("appl")); // vendor
    AppendBE32(out, 0);           // temporal quality
    AppendBE32(out, 512);         // spatial quality: normal
    AppendBE16(out, width);
    AppendBE16(out, height);
    AppendBE32(out, 72u << 16); // resolution
    AppendBE32(out, 72u << 16);
    AppendBE32(out, 0); // data size
    AppendBE16(out, 1); // frames per sample
    const size_t n = std::min<size_t>(compressor.size(), 31);
    AppendBE8(out, uint8_t(n));
    for (size_t i = 0; i < 31; ++i)
        AppendBE8(out, i < n ? uint8_t(compressor[i]) : 0);
    AppendBE16(out, depth);
    AppendBE16(out, 0xFFFF); // no colour table
    Finish(out, extensions);
    return out;
}

Bytes AtomBytes(FourCC type, const Bytes& payload) {
    Bytes out;
    AppendBE32(out, uint32_t(8 + payload.size()));
    AppendBE32(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes EsdsAtom(uint8_t objectType, uint8_t streamType, const Bytes& decoderConfig) {
    Bytes config;
    AppendBE8(config, objectType);
    AppendBE8(config, uint8_t((streamType << 2) | 1));
    AppendBE24(config, 0); // buffer size
    AppendBE32(config, 0); // maximum bit rate
    AppendBE32(config, 0); // average bit rate
    if (!decoderConfig.empty()) Descriptor(config, 0x05, decoderConfig);
    Bytes es;
    AppendBE16(es, 1); // elementary stream id
    AppendBE8(es, 0);  // flags
    Descriptor(es, 0x04, config);
    Descriptor(es, 0x06, Bytes{0x02}); // sync layer: predefined for MP4 files
    Bytes payload;
    AppendBE32(payload, 0); // version and flags
    Descriptor(payload, 0x03, es);
    return AtomBytes(FCC("esds"), payload);
}

Bytes EsdsDecoderConfig(const uint8_t* p, size_t size) {
    size_t at = 4; // version and flags
    uint8_t tag = 0;
    size_t length = 0;
    if (size < 4 || !ReadDescriptor(p, size, at, tag, length) || tag != 0x03) return {};
    const size_t esEnd = at + length;
    if (length < 3) return {};
    const uint8_t flags = p[at + 2];
    at += 3;
    if (flags & 0x80) at += 2;                                  // depends on another stream
    if (flags & 0x40) at += at < esEnd ? size_t(p[at]) + 1 : 0; // a URL
    if (flags & 0x20) at += 2;                                  // OCR stream
    if (at > esEnd || !ReadDescriptor(p, esEnd, at, tag, length) || tag != 0x04 || length < 13) return {};
    const size_t configEnd = at + length;
    at += 13;
    if (!ReadDescriptor(p, configEnd, at, tag, length) || tag != 0x05) return {};
    return Bytes(p + at, p + at + length);
}

size_t SoundFieldsEnd(const Bytes& description) {
    if (description.size() < 18) return description.size();
    switch (ReadBE16(description.data() + 16)) {
    case 1:
        return 52;
    case 2:
        return 72;
    default:
        return 36;
    }
}

Bytes DescriptionExtension(const Bytes& description, size_t fieldsEnd, FourCC type) {
    const size_t size =
        description.size() < 4 ? 0 : std::min<size_t>(description.size(), ReadBE32(description.data()));
    size_t at = fieldsEnd;
    while (at + 8 <= size) {
        const uint32_t n = ReadBE32(description.data() + at);
        if (n < 8 || n > size - at) break;
        if (ReadBE32(description.data() + at + 4) == type)
            return Bytes(description.begin() + long(at + 8), description.begin() + long(at + n));
        at += n;
    }
    return {};
}

} // namespace tb::qtf
