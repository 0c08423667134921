// The media library's table of entry points, the one symbol it exports.
#include "internal/MediaLibrary.h"

// C linkage keeps the name unmangled, so that dlsym can find it by a plain string.
extern "C" __attribute__((visibility("default"))) const tb::MediaEntries* TBMediaEntries() {
    // Filled by position: the order must follow the members of MediaEntries, and the size comes
    // first for the loader to compare.
    static const tb::MediaEntries entries = {
        sizeof(tb::MediaEntries),
        &tb::icm::NewPlatformDecoder,
        &tb::icm::PlatformCodecs,
        &tb::icm::PlatformEncode,
        &tb::icm::PlatformMaxEncodedSize,
        &tb::StillCodecsAvailable,
        &tb::ReadJPEGStill,
        &tb::ReadPNGStill,
        &tb::ReadGIFStill,
        &tb::ReadTIFFStill,
        &tb::WriteJPEGStill,
        &tb::WritePNGStill,
        &tb::WriteTIFFStill,
        &tb::ProfileDescription,
    };
    return &entries;
}
