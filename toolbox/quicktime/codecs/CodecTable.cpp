// The codecs of the build as one table: 'raw ' first, then the platform's; decoders and encoders by
// compression type; and the image format a sample description holds.
#include "MacErrors.h"
#include "internal/ByteOrder.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb::icm {

namespace {
constexpr OSType kRaw = FOUR_CHAR_CODE("raw ");
constexpr size_t kFixedSize = 86; // the fields every image description has
} // namespace

bool FormatFromSampleDescription(const uint8_t* bytes, size_t size, ImageFormat& format) {
    if (!bytes || size < kFixedSize) return false;
    // The description's own size marks where its extensions end. If it is below 86 or beyond the
    // bytes given, all the bytes given are used, which keeps the copy below in range. Of 150
    // bytes, a stated 120 gives 34 bytes of extensions; a stated 0 or 200 gives 64.
    size_t end = tb::ReadBE32(bytes);
    if (end < kFixedSize || end > size) end = size;
    format.type = tb::ReadBE32(bytes + 4);
    // Read as signed, so a stored 0xFFFF becomes -1 and fails the test at the end. The format has
    // been filled in by then, even when the result is false.
    format.width = int16_t(tb::ReadBE16(bytes + 32));
    format.height = int16_t(tb::ReadBE16(bytes + 34));
    format.depth = int16_t(tb::ReadBE16(bytes + 82));
    format.extensions.assign(bytes + kFixedSize, bytes + end);
    return format.width > 0 && format.height > 0;
}

bool FindExtension(const ImageFormat& format, OSType type, const uint8_t*& data, size_t& size) {
    const std::vector<uint8_t>& e = format.extensions;
    // Goes on only while a full 8-byte atom header (size, then type) remains; a shorter tail is
    // ignored.
    for (size_t at = 0; at + 8 <= e.size();) {
        const uint32_t atomSize = tb::ReadBE32(e.data() + at);
        // A size below 8 could not cover its own header, and 0 would keep the loop in place
        // forever; one past the end would run out of the buffer. Either ends the search.
        if (atomSize < 8 || atomSize > e.size() - at) return false;
        if (tb::ReadBE32(e.data() + at + 4) == type) {
            // Points into the format's own extensions, so it is valid only while they are
            // unchanged. A 12-byte atom gives a payload of 4.
            data = e.data() + at + 8;
            size = atomSize - 8;
            return true;
        }
        at += atomSize;
    }
    return false;
}

std::unique_ptr<Decoder> NewDecoder(const ImageFormat& format, OSErr& err, DecoderUse use) {
    err = noErr;
    if (format.width <= 0 || format.height <= 0) {
        err = badImageDescription;
        return nullptr;
    }
    if (format.type == kRaw) return NewRawDecoder(format, err);
    return NewPlatformDecoder(format, err, use);
}

OSErr DecodeOne(Decoder& decoder, const uint8_t* data, size_t size) {
    // Drops frames left from earlier use, so the image received can only come from this data.
    decoder.Reset();
    OSErr err = decoder.Send(data, size, 0);
    bool ready = false;
    if (err == noErr) err = decoder.Receive(ready);
    // A decoder that gives its image at once skips the end signal and the second Receive. One that
    // still has none after both is reported as bad data.
    if (err == noErr && !ready) err = decoder.SendEnd();
    if (err == noErr && !ready) err = decoder.Receive(ready);
    if (err == noErr && !ready) err = codecBadDataErr;
    return err;
}

std::vector<CodecInfo> Codecs() {
    std::vector<CodecInfo> all = {{kRaw, "None", true, true}};
    for (const CodecInfo& c : PlatformCodecs())
        all.push_back(c);
    return all;
}

bool CanDecode(OSType type) {
    // The first entry of a type decides, so the 'raw ' entry put first by Codecs() outranks any
    // other of that type.
    for (const CodecInfo& c : Codecs())
        if (c.type == type) return c.decodes;
    return false;
}

bool CanEncode(OSType type) {
    for (const CodecInfo& c : Codecs())
        if (c.type == type) return c.encodes;
    return false;
}

OSErr Encode(OSType type, const PixelRows& from, CodecQ quality, std::vector<uint8_t>& out, short& depth) {
    // Emptied before the checks, so a refused call does not leave an earlier image in `out`.
    out.clear();
    if (!from.base || from.width <= 0 || from.height <= 0 || from.depth != 32) return paramErr;
    if (type == kRaw) return EncodeRaw(from, out, depth);
    if (!CanEncode(type)) return noCodecErr;
    return PlatformEncode(type, from, quality, out, depth);
}

long MaxEncodedSize(OSType type, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Four bytes a pixel with no row padding: 10 by 5 gives 200. Widening first makes the product
    // a long. Types that cannot be encoded give 0.
    if (type == kRaw) return long(width) * 4 * height;
    return CanEncode(type) ? PlatformMaxEncodedSize(type, width, height) : 0;
}

} // namespace tb::icm
