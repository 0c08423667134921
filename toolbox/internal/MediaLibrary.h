// The native build's codecs, still-image formats, colour profiles and media files sit in a library of
// their own, beside the toolbox's, loaded on the first call that needs one: a process that decodes
// nothing does not load FFmpeg and the image libraries. The main library reaches it through one
// table of entry points.
#pragma once

#include <cstdint>

#include "components/MediaFiles.h"
#include "internal/ProfileNames.h"
#include "internal/StillImages.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb {

struct MediaEntries {
    uint32_t size; // sizeof(MediaEntries) of the library's build: a stale library is not used
    decltype(&icm::NewPlatformDecoder) newDecoder;
    decltype(&icm::PlatformCodecs) codecs;
    decltype(&icm::PlatformEncode) encode;
    decltype(&icm::PlatformMaxEncodedSize) maxEncodedSize;
    decltype(&StillCodecsAvailable) stillCodecsAvailable;
    decltype(&ReadJPEGStill) readJPEG;
    decltype(&ReadPNGStill) readPNG;
    decltype(&ReadGIFStill) readGIF;
    decltype(&ReadTIFFStill) readTIFF;
    decltype(&WriteJPEGStill) writeJPEG;
    decltype(&WritePNGStill) writePNG;
    decltype(&WriteTIFFStill) writeTIFF;
    decltype(&ProfileDescription) profileDescription;
    decltype(&ImportMediaFile) importMediaFile;
    decltype(&ExportMediaFile) exportMediaFile;
};

constexpr const char kMediaLibraryFile[] = "libmactoolbox-media.so";
// The one symbol the library exports: extern "C" const MediaEntries* TBMediaEntries().
constexpr const char kMediaEntriesSymbol[] = "TBMediaEntries";

// The table, the library loaded on the first call; null when it cannot be loaded.
const MediaEntries* MediaLibrary();

} // namespace tb
