// Sample descriptions as a movie file holds them (big-endian, whole, with their extension atoms):
// sound descriptions of uncompressed and compressed sound, image descriptions of compressed video,
// and the extension atoms that carry a decoder's configuration ('avcC', 'esds').
#pragma once

#include <string>

#include "quicktime/format/Atom.h"

namespace tb::qtf {

struct SoundFormat {
    FourCC format = 0; // 'twos', 'sowt', 'raw ', 'in24', 'in32', 'fl32', 'fl64', '.mp3', 'mp4a'...
    uint16_t channels = 1;
    uint16_t sampleSize = 16; // bits of one channel's sample (uncompressed), 16 for compressed sound
    uint32_t sampleRate = 44100;
    bool compressed = false;
    // Compressed sound: the frames of one packet (0 when it varies).
    uint32_t framesPerPacket = 0;
};

// A version 0 description for uncompressed sound, version 1 (with its packet fields) for compressed
// sound; `extensions` (whole atoms) follow the fields.
Bytes SoundDescriptionBytes(const SoundFormat& sound, const Bytes& extensions = {});

// An image description of a compressed frame format with the compressor's name; `extensions` (whole
// atoms) follow the fields.
Bytes ImageDescriptionBytes(FourCC codec, uint16_t width, uint16_t height, const std::string& compressor,
                            uint16_t depth = 24, const Bytes& extensions = {});

// One whole atom of that type around the payload.
Bytes AtomBytes(FourCC type, const Bytes& payload);

// An MPEG-4 elementary stream descriptor atom ('esds'): the object type (0x20 MPEG-4 video, 0x40 AAC,
// 0x6B MP3...), the stream type (4 visual, 5 audio) and the decoder's configuration bytes.
Bytes EsdsAtom(uint8_t objectType, uint8_t streamType, const Bytes& decoderConfig);

// The decoder configuration of an 'esds' atom (its DecoderSpecificInfo); empty when there is none or the
// descriptor is damaged.
Bytes EsdsDecoderConfig(const uint8_t* atomPayload, size_t size);

// Where a sound description's fields end and its extensions begin (by its version); an image
// description's end at kImageFieldsEnd.
size_t SoundFieldsEnd(const Bytes& description);
constexpr size_t kImageFieldsEnd = 86;

// The payload of the extension atom of that type in a whole sample description, or empty.
Bytes DescriptionExtension(const Bytes& description, size_t fieldsEnd, FourCC type);

} // namespace tb::qtf
