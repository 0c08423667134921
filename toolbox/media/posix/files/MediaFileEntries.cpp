// The media-file library's table of entry points, the one symbol it exports.
#include "internal/MediaLibrary.h"

extern "C" __attribute__((visibility("default"))) const tb::MediaFileEntries* TBMediaFileEntries() {
    static const tb::MediaFileEntries entries = {
        sizeof(tb::MediaFileEntries),
        &tb::ImportMediaFile,
        &tb::ExportMediaFile,
    };
    return &entries;
}
