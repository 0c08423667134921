// A movie as its file describes it: the movie header, tracks with their edits, media, sample tables and
// user data. Built from a parsed 'moov' atom (checking that the tables agree with each other and with
// the file) and turned back into one for writing.
#pragma once

#include <memory>

#include "internal/MediaShared.h"
#include "quicktime/format/MovieAtoms.h"
#include "quicktime/format/SampleTableAtoms.h"
#include "quicktime/format/UserDataAtom.h"

namespace tb::qtf {

struct SampleTable {
    std::vector<Bytes> descriptions; // whole sample descriptions
    std::vector<TimeToSampleEntry> timeToSample;
    std::vector<SampleToChunkEntry> sampleToChunk;
    uint32_t constantSize = 0; // when 0, sizes holds one size per sample
    std::vector<uint32_t> sizes;
    uint32_t sampleCount = 0;
    std::vector<uint64_t> chunkOffsets;
    bool hasSyncTable = false;         // without one every sample is a sync sample
    std::vector<uint32_t> syncSamples; // 1-based
    // Empty: samples are shown in decoding order. Kept only when it covers every sample.
    std::vector<CompositionOffsetEntry> compositionOffsets;

    uint32_t SampleSize(uint32_t index) const { return constantSize ? constantSize : sizes[index]; }
    uint64_t TotalDuration() const;
    // The sample (0-based) that holds a media time, its start and duration; false past the end.
    bool SampleAtTime(uint64_t time, uint32_t& index, uint64_t& start, uint32_t& duration) const;
    // The sample (0-based) shown at a media time when the samples have composition offsets: the last
    // to start at or before it, while it lasts. False without offsets, or when none is shown then.
    bool DisplaySampleAtTime(uint64_t time, uint32_t& index) const;
    // The start and duration of a sample (0-based); false past the last.
    TB_MEDIA_SHARED bool SampleTiming(uint32_t index, uint64_t& start, uint32_t& duration) const;
    // Where a sample lies: its chunk (0-based), offset in the data, and description index (1-based).
    struct Location {
        uint32_t chunk = 0;
        uint64_t offset = 0;
        uint32_t descriptionIndex = 1;
    };
    bool Locate(uint32_t index, Location& where) const;
    // Chunks with their first sample, sample count and description index, in order.
    struct ChunkRun {
        uint32_t firstSample = 0;
        uint32_t samples = 0;
        uint32_t descriptionIndex = 1;
    };
    std::vector<ChunkRun> Chunks() const;
    uint64_t ChunkSize(const ChunkRun& run) const;
};

struct MediaData {
    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint32_t timeScale = 600;
    uint64_t duration = 0;
    uint16_t language = 0;
    uint16_t quality = 0;
    FourCC handlerType = FCC("mhlr");
    FourCC mediaType = 0; // the handler subtype: 'vide', 'soun', 'text', 'qtvr', 'pano', 'tmcd'...
    FourCC manufacturer = 0;
    Bytes handlerName;
    // The visual header's transfer mode and its operation colour ('vmhd', 'gmin').
    uint16_t graphicsMode = 0x40;
    uint16_t opColor[3] = {0x8000, 0x8000, 0x8000};
    std::vector<DataRefEntry> dataRefs; // empty: one reference to the movie's own file
    SampleTable samples;
    bool hasUserData = false;
    UserDataList userData;
};

struct TrackData {
    uint32_t flags = 0xF; // enabled, in movie, in preview, in poster
    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint32_t trackID = 1;
    uint64_t duration = 0; // movie time scale
    int16_t layer = 0;
    int16_t alternateGroup = 0;
    int16_t volume = 0;
    Matrix matrix = IdentityMatrix();
    int32_t width = 0;
    int32_t height = 0;
    bool hasEdits = false;
    std::vector<EditEntry> edits;
    MediaData media;
    bool hasUserData = false;
    UserDataList userData;
};

struct MovieData {
    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint32_t timeScale = 600;
    uint64_t duration = 0;
    int32_t preferredRate = 0x10000;
    int16_t preferredVolume = 0x100;
    Matrix matrix = IdentityMatrix();
    uint32_t previewTime = 0;
    uint32_t previewDuration = 0;
    uint32_t posterTime = 0;
    uint32_t selectionTime = 0;
    uint32_t selectionDuration = 0;
    uint32_t currentTime = 0;
    uint32_t nextTrackID = 1;
    std::vector<TrackData> tracks;
    bool hasUserData = false;
    UserDataList userData;
};

// The movie of a parsed 'moov' atom. dataSize is the size of the file (or block) the movie's own data
// lies in: every chunk of a self-referencing track must lie inside it.
OSErr MovieFromAtoms(const ContainerAtom& moov, uint64_t dataSize, MovieData& movie);
std::unique_ptr<ContainerAtom> AtomsFromMovie(const MovieData& movie, bool wideOffsets);

} // namespace tb::qtf
