// The codecs behind the Image Compression Manager and the movie frames: which compression types this
// build decodes and encodes, decoders that keep their state from one frame of a sequence to the next,
// and the encoders of still images. 'raw ' is ours; every other codec comes from the platform's codec
// libraries (RawCodec.cpp, posix/, win/).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MacTypes.h"
#include "StdCompression.h"
#include "internal/MediaShared.h"

namespace tb::icm {

// Rows a decoder writes or an encoder reads: 32 bits (A, R, G, B bytes) or 16 bits (x-5-5-5,
// big-endian), as QuickDraw's direct pixel maps hold them.
struct PixelRows {
    uint8_t* base = nullptr;
    long rowBytes = 0;
    int width = 0;
    int height = 0;
    int depth = 32;
};

// What a codec needs of an image description: its type, size and depth, and its extensions (the atoms
// after the 86 fixed bytes, big-endian, as stored).
struct ImageFormat {
    OSType type = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<uint8_t> extensions;
};
// From the bytes of a sample description (big-endian, as a movie file stores it).
bool FormatFromSampleDescription(const uint8_t* bytes, size_t size, ImageFormat& format);
// The payload of the first extension of that type; false when there is none.
TB_MEDIA_SHARED bool FindExtension(const ImageFormat& format, OSType type, const uint8_t*& data,
                                   size_t& size);

class Decoder {
public:
    virtual ~Decoder() = default;
    // Hands one compressed frame, tagged `tag`, to the codec. Damaged data: codecBadDataErr.
    virtual OSErr Send(const uint8_t* data, size_t size, int64_t tag) = 0;
    // Tells the codec no frame follows, so it gives out the frames it holds back.
    virtual OSErr SendEnd() = 0;
    // The next decoded image, when the codec has one (`ready`); it replaces the current image, whose
    // tag is then FrameTag(). A codec that reorders frames may have none after a Send.
    virtual OSErr Receive(bool& ready) = 0;
    // Forgets every frame, to start again at a sync sample.
    virtual void Reset() = 0;
    virtual bool HasFrame() const = 0;
    virtual int64_t FrameTag() const = 0;
    // Writes the current image into the rows, scaled to their size.
    virtual OSErr Convert(const PixelRows& to) = 0;
};

// A decoder whose every sample is a whole frame: the frame sent is the one received next.
class IntraFrameDecoder : public Decoder {
public:
    OSErr SendEnd() override { return noErr; }
    OSErr Receive(bool& ready) override {
        ready = fPending;
        fHave = fHave || fPending;
        fPending = false;
        return noErr;
    }
    void Reset() override { fHave = fPending = false; }
    bool HasFrame() const override { return fHave; }
    int64_t FrameTag() const override { return fTag; }

protected:
    // The frame of that tag was taken; Receive gives it out.
    void Accept(int64_t tag) {
        fTag = tag;
        fPending = true;
    }
    int64_t fTag = 0;
    bool fHave = false, fPending = false;
};

// A decoder for the format, or null with noCodecErr (a type this build does not decode) or the
// codec's error for a description it cannot use. A movie's decoder may work on several frames at once
// and so give each out some frames later; any other gives each frame out as it takes it.
enum class DecoderUse { Frames, Movie };
std::unique_ptr<Decoder> NewDecoder(const ImageFormat& format, OSErr& err,
                                    DecoderUse use = DecoderUse::Frames);
// Decodes one image on its own (Send, Receive, and SendEnd when the codec holds the image back).
OSErr DecodeOne(Decoder& decoder, const uint8_t* data, size_t size);

struct CodecInfo {
    OSType type;
    const char* name;
    bool decodes;
    bool encodes;
};
// The codecs of this build, 'raw ' first.
std::vector<CodecInfo> Codecs();
bool CanDecode(OSType type);
bool CanEncode(OSType type);

// Encodes 32-bit rows at a quality (codecMinQuality to codecLosslessQuality); `depth` receives the
// depth the image is described with.
OSErr Encode(OSType type, const PixelRows& from, CodecQ quality, std::vector<uint8_t>& out, short& depth);
// The most bytes Encode can give for an image of that size.
long MaxEncodedSize(OSType type, int width, int height);

// ---- what each side provides
std::unique_ptr<Decoder> NewRawDecoder(const ImageFormat& format, OSErr& err);
OSErr EncodeRaw(const PixelRows& from, std::vector<uint8_t>& out, short& depth);
// The platform's codecs (none but 'raw ' on a build without codec libraries).
std::unique_ptr<Decoder> NewPlatformDecoder(const ImageFormat& format, OSErr& err, DecoderUse use);
std::vector<CodecInfo> PlatformCodecs();
OSErr PlatformEncode(OSType type, const PixelRows& from, CodecQ quality, std::vector<uint8_t>& out,
                     short& depth);
long PlatformMaxEncodedSize(OSType type, int width, int height);

} // namespace tb::icm
