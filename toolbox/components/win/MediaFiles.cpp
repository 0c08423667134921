// The Windows builds have no media layer: their movie importers read text files only, and their
// movie exporters write QuickTime movies only.
#include "MacErrors.h"
#include "components/MediaFiles.h"

namespace tb {

OSErr ImportMediaFile(const FSSpec&, Movie, Track, TimeValue, MovieProgressUPP, long, Track* usedTrack,
                      TimeValue* addedDuration) {
    if (usedTrack) *usedTrack = nullptr;
    if (addedDuration) *addedDuration = 0;
    return featureUnsupported;
}

OSErr ExportMediaFile(OSType, const FSSpec&, Movie, Track, TimeValue, TimeValue, MovieProgressUPP, long) {
    return featureUnsupported;
}

} // namespace tb
