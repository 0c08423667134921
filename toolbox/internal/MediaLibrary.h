// The native build's codecs, still-image formats and colour profiles sit in a library of their own
// beside the toolbox's, and its media-file importers and exporters (FFmpeg's container formats) in a
// second one, each loaded on the first call that needs it: a process that decodes nothing loads
// neither FFmpeg nor the image libraries, and one that only decodes frames never loads the container
// formats. The main library reaches each through one table of entry points.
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
};
struct MediaFileEntries {
    uint32_t size; // sizeof(MediaFileEntries) of the library's build
    decltype(&ImportMediaFile) importMediaFile;
    decltype(&ExportMediaFile) exportMediaFile;
};

constexpr const char kMediaLibraryFile[] = "libmactoolbox-media.so";
constexpr const char kMediaFilesLibraryFile[] = "libmactoolbox-mediafiles.so";
// The one symbol each library exports: extern "C" const MediaEntries* TBMediaEntries(), and
// const MediaFileEntries* TBMediaFileEntries().
constexpr const char kMediaEntriesSymbol[] = "TBMediaEntries";
constexpr const char kMediaFileEntriesSymbol[] = "TBMediaFileEntries";

// The tables, their library loaded on the first call; null when it cannot be loaded.
const MediaEntries* MediaLibrary();
const MediaFileEntries* MediaFilesLibrary();

} // namespace tb
