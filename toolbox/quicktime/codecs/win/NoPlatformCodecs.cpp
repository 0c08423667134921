// The Windows builds carry no codec library: they decode and encode 'raw ' alone.
#include "MacErrors.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb::icm {

std::unique_ptr<Decoder> NewPlatformDecoder(const ImageFormat&, OSErr& err, DecoderUse) {
    err = noCodecErr;
    return nullptr;
}

std::vector<CodecInfo> PlatformCodecs() {
    return {};
}

OSErr PlatformEncode(OSType, const PixelRows&, CodecQ, std::vector<uint8_t>&, short&) {
    return noCodecErr;
}

long PlatformMaxEncodedSize(OSType, int, int) {
    return 0;
}

} // namespace tb::icm
