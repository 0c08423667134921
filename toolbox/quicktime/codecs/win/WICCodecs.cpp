// The Windows builds' codecs beside 'raw ': Photo - JPEG and Motion JPEG A through the Windows Imaging
// Component's JPEG decoder (each frame a JPEG stream; of a frame of two fields the first is shown,
// stretched to the frame), and still JPEG images written by its encoder.
#include <algorithm>

#include "MacErrors.h"
#include "components/stills/win/WICImaging.h"
#include "internal/ByteOrder.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb::icm {

namespace {

// Turns JPEG frames into 32-bit ARGB pixels and writes single JPEG images, with the Windows
// Imaging Component doing the compression work. NewPlatformDecoder gives out a JPEGDecoder for
// both types it accepts; Send then unpacks a whole frame into memory and Convert resamples that
// copy into the caller's rows, so Convert needs a successful Send before it. PlatformEncode goes
// the other way for 'jpeg' alone and holds its result to the limit PlatformMaxEncodedSize reports.
constexpr OSType kJPEG = FOUR_CHAR_CODE("jpeg"), kMJPA = FOUR_CHAR_CODE("mjpa");

class JPEGDecoder : public IntraFrameDecoder {
public:
    OSErr Send(const uint8_t* data, size_t size, int64_t tag) override {
        if (!data || size < 4) return codecBadDataErr;
        wic::Frame frame;
        const OSErr err = wic::Decode(wic::Container::JPEG, data, size, 1, wic::Want::ARGB, &frame);
        // Bytes the JPEG decoder cannot make sense of count as bad frame data; other errors, such
        // as a lack of memory, go back unchanged.
        if (err != noErr) return err == paramErr || err == cantFindHandler ? codecBadDataErr : err;
        // The members change only after a successful decode, so a bad frame leaves the previous
        // picture and its size intact.
        fPixels.swap(frame.pixels);
        fWidth = int(frame.width);
        fHeight = int(frame.height);
        Accept(tag);
        return noErr;
    }

    OSErr Convert(const PixelRows& to) override {
        if (!fHave || !to.base || to.width <= 0 || to.height <= 0) return paramErr;
        if (to.depth != 32 && to.depth != 16) return codecUnimpErr;
        for (int y = 0; y < to.height; ++y) {
            const uint8_t* row = fPixels.data() + size_t(long(y) * fHeight / to.height) * size_t(fWidth) * 4;
            uint8_t* out = to.base + long(y) * to.rowBytes;
            for (int x = 0; x < to.width; ++x) {
                const uint8_t* p = row + size_t(long(x) * fWidth / to.width) * 4;
                if (to.depth == 32) {
                    uint8_t* q = out + size_t(x) * 4;
                    q[0] = 0xFF, q[1] = p[1], q[2] = p[2], q[3] = p[3];
                } else {
                    // Five bits per component with the top bit clear: red 255, green 128, blue 0
                    // gives 0x7C00 | 0x0200 = 0x7E00, stored high byte first.
                    tb::WriteBE16(out + size_t(x) * 2,
                                  uint16_t(((p[1] >> 3) << 10) | ((p[2] >> 3) << 5) | (p[3] >> 3)));
                }
            }
        }
        return noErr;
    }

private:
    std::vector<uint8_t> fPixels;
    int fWidth = 0, fHeight = 0;
};

} // namespace

std::unique_ptr<Decoder> NewPlatformDecoder(const ImageFormat& format, OSErr& err, DecoderUse) {
    err = noErr;
    if (format.type == kJPEG || format.type == kMJPA) return std::make_unique<JPEGDecoder>();
    err = noCodecErr;
    return nullptr;
}

std::vector<CodecInfo> PlatformCodecs() {
    return {{kJPEG, "Photo - JPEG", true, true}, {kMJPA, "Motion JPEG A", true, false}};
}

OSErr PlatformEncode(OSType type, const PixelRows& from, CodecQ quality, std::vector<uint8_t>& out,
                     short& depth) {
    if (type != kJPEG) return noCodecErr;
    // The encoder wants rows without padding.
    std::vector<uint8_t> argb(size_t(from.width) * size_t(from.height) * 4);
    for (int y = 0; y < from.height; ++y) {
        const uint8_t* row = from.base + long(y) * from.rowBytes;
        // Only the pixels are copied: a row of 10 pixels with rowBytes of 48 gives 40 bytes, and
        // the next row follows directly.
        std::copy(row, row + size_t(from.width) * 4, argb.begin() + long(y) * from.width * 4);
    }
    wic::Pixels pixels;
    pixels.argb = argb.data();
    pixels.width = unsigned(from.width);
    pixels.height = unsigned(from.height);
    // Clamped so that the ratio passed to the encoder does not exceed 1.0.
    const CodecQ q = quality > codecMaxQuality ? codecMaxQuality : quality;
    pixels.quality = float(double(q) / double(codecMaxQuality));
    const OSErr err = wic::Encode(wic::Container::JPEG, pixels, &out);
    // A caller may have sized its buffer by the promised maximum, so a longer result is dropped
    // rather than returned.
    if (err == noErr && long(out.size()) > PlatformMaxEncodedSize(type, from.width, from.height)) {
        out.clear();
        return -8960;
    }
    if (err == noErr) depth = 24;
    return err;
}

long PlatformMaxEncodedSize(OSType type, int width, int height) {
    if (type != kJPEG || width <= 0 || height <= 0) return 0;
    // What a JPEG encoder may take per 16 x 16 block at its finest, and the headers.
    const long blocks = long((width + 15) / 16) * long((height + 15) / 16);
    // A 640 x 480 image has 40 * 30 = 1200 blocks, which gives 1200 * 1800 + 65536 = 2225536
    // bytes. Partial blocks at the edges count as whole ones.
    return blocks * 1800 + 65536;
}

} // namespace tb::icm
