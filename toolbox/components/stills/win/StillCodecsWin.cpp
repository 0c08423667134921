// The Windows builds read and write BMP only: JPEG, PNG, GIF and TIFF have no codec library in the
// platform layer there (the README's format table says so), and their importers and exporters answer
// that they cannot handle the data.
#include "MacErrors.h"
#include "internal/StillImages.h"

namespace tb {

bool StillCodecsAvailable() {
    return false;
}

OSErr ReadJPEGStill(const UInt8*, size_t, long, bool, StillImage*) {
    return cantFindHandler;
}
OSErr ReadPNGStill(const UInt8*, size_t, long, bool, StillImage*) {
    return cantFindHandler;
}
OSErr ReadGIFStill(const UInt8*, size_t, long, bool, StillImage*) {
    return cantFindHandler;
}
OSErr ReadTIFFStill(const UInt8*, size_t, long, bool, StillImage*) {
    return cantFindHandler;
}
OSErr WriteJPEGStill(const StillPixels&, std::vector<UInt8>* out) {
    out->clear();
    return cantFindHandler;
}
OSErr WritePNGStill(const StillPixels&, std::vector<UInt8>* out) {
    out->clear();
    return cantFindHandler;
}
OSErr WriteTIFFStill(const StillPixels&, std::vector<UInt8>* out) {
    out->clear();
    return cantFindHandler;
}

} // namespace tb
