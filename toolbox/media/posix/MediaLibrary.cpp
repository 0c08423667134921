// Loads the media library from the folder the toolbox's own library was loaded from, once, and
// forwards the codec, still-image, profile and media-file calls to it. Without it each call answers
// as for a codec or format this build does not know.
#include "internal/MediaLibrary.h"

#include <dlfcn.h>

#include <string>

#include "ColorSync.h"
#include "MacErrors.h"

namespace tb {

namespace {

// Asks dladdr which file holds MediaLibrary's own code and swaps the file name at the end of that
// path for the given one: "/a/b/x.so" with "m.so" gives "/a/b/m.so". An unknown path, or one
// without a slash, gives an empty string, which Load treats as no library.
std::string BesideThisLibrary(const char* file) {
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<const void*>(&MediaLibrary), &info) || !info.dli_fname) return {};
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + file;
}

// The table of a library, when its size is the one this build expects.
template <typename Entries> const Entries* Load(const char* file, const char* symbol) {
    // Only the one built with this library, never another found on the search path.
    const std::string beside = BesideThisLibrary(file);
    // A path with a slash makes dlopen open that very file without searching. RTLD_NOW makes an
    // unresolved function fail here, not in the middle of a later call, and RTLD_LOCAL keeps the
    // library's symbols out of the lookup for libraries loaded afterwards.
    void* library = beside.empty() ? nullptr : dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    using EntriesProc = const Entries* (*)();
    auto entries = reinterpret_cast<EntriesProc>(dlsym(library, symbol));
    const Entries* table = entries ? entries() : nullptr;
    // The entries are called by their place in the struct, so a table of another size could send a
    // call to the wrong function; it counts as no library. The handle stays open because the table
    // and the functions it points to live in the library.
    return table && table->size == sizeof(Entries) ? table : nullptr;
}

} // namespace

const MediaEntries* MediaLibrary() {
    // The static is set on the first call, once even with several threads. A null result is kept
    // too, so a library that failed to load is not tried again in this process.
    static const MediaEntries* const table = Load<MediaEntries>(kMediaLibraryFile, kMediaEntriesSymbol);
    return table;
}

const MediaFileEntries* MediaFilesLibrary() {
    // Loaded apart from the codec table, on the first import or export, so decoding a still does
    // not bring this library in.
    static const MediaFileEntries* const table =
        Load<MediaFileEntries>(kMediaFilesLibraryFile, kMediaFileEntriesSymbol);
    return table;
}

namespace icm {

std::unique_ptr<Decoder> NewPlatformDecoder(const ImageFormat& format, OSErr& err, DecoderUse use) {
    if (const MediaEntries* media = MediaLibrary()) return media->newDecoder(format, err, use);
    err = noCodecErr;
    return nullptr;
}

std::vector<CodecInfo> PlatformCodecs() {
    const MediaEntries* media = MediaLibrary();
    return media ? media->codecs() : std::vector<CodecInfo>();
}

// Without the library `out` and `depth` keep what the caller had in them, so only the error tells
// that nothing was encoded.
OSErr PlatformEncode(OSType type, const PixelRows& from, CodecQ quality, std::vector<uint8_t>& out,
                     short& depth) {
    const MediaEntries* media = MediaLibrary();
    return media ? media->encode(type, from, quality, out, depth) : OSErr(noCodecErr);
}

long PlatformMaxEncodedSize(OSType type, int width, int height) {
    const MediaEntries* media = MediaLibrary();
    return media ? media->maxEncodedSize(type, width, height) : 0;
}

} // namespace icm

bool StillCodecsAvailable() {
    const MediaEntries* media = MediaLibrary();
    return media && media->stillCodecsAvailable();
}

// Defines one reader with the shared contract; `entry` is the member of the table it calls.
// Without the library `out` is left as it was. BMP has no entry in the table and so no forwarder
// here.
#define TB_FORWARD_READER(Name, entry)                                                                       \
    OSErr Name(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {               \
        const MediaEntries* media = MediaLibrary();                                                          \
        return media ? media->entry(data, size, index, wantPixels, out) : OSErr(cantFindHandler);            \
    }
TB_FORWARD_READER(ReadJPEGStill, readJPEG)
TB_FORWARD_READER(ReadPNGStill, readPNG)
TB_FORWARD_READER(ReadGIFStill, readGIF)
TB_FORWARD_READER(ReadTIFFStill, readTIFF)
#undef TB_FORWARD_READER

#define TB_FORWARD_WRITER(Name, entry)                                                                       \
    OSErr Name(const StillPixels& in, std::vector<UInt8>* out) {                                             \
        if (const MediaEntries* media = MediaLibrary()) return media->entry(in, out);                        \
        out->clear();                                                                                        \
        return cantFindHandler;                                                                              \
    }
TB_FORWARD_WRITER(WriteJPEGStill, writeJPEG)
TB_FORWARD_WRITER(WritePNGStill, writePNG)
TB_FORWARD_WRITER(WriteTIFFStill, writeTIFF)
#undef TB_FORWARD_WRITER

bool ProfileDescription(const std::vector<UInt8>& profile, std::string* name, long* error) {
    if (const MediaEntries* media = MediaLibrary()) return media->profileDescription(profile, name, error);
    *error = cmProfileError;
    return false;
}

OSErr ImportMediaFile(const FSSpec& file, Movie movie, Track target, TimeValue atTime, MovieProgressUPP proc,
                      long refcon, Track* usedTrack, TimeValue* addedDuration) {
    if (const MediaFileEntries* media = MediaFilesLibrary())
        return media->importMediaFile(file, movie, target, atTime, proc, refcon, usedTrack, addedDuration);
    // Both results are optional. They are cleared so that a caller who reads them after the
    // failure finds no track and no added time.
    if (usedTrack) *usedTrack = nullptr;
    if (addedDuration) *addedDuration = 0;
    return noMovieFound;
}

OSErr ExportMediaFile(OSType format, const FSSpec& file, Movie movie, Track onlyThisTrack, TimeValue start,
                      TimeValue duration, MovieProgressUPP proc, long refcon) {
    const MediaFileEntries* media = MediaFilesLibrary();
    return media ? media->exportMediaFile(format, file, movie, onlyThisTrack, start, duration, proc, refcon)
                 : OSErr(featureUnsupported);
}

} // namespace tb
