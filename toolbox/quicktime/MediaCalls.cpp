// Media: their handlers and characteristics, sample counts and descriptions, and their samples (read
// from the movie's data, or added by AddMediaSample into the media's own store).
#include <algorithm>
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

namespace {

// True when the chunk's bytes sit in the media's own store. The chunk number is zero-based here,
// and a chunk past the end of the flag list counts as one from the movie's source, so the list may
// be shorter than the chunk table.
bool ChunkInStore(const MediaObject& media, uint32_t chunk) {
    return chunk < media.chunkInStore.size() && media.chunkInStore[chunk];
}

// Reads a byte range from the store or the source, whichever holds the chunk. The same offset
// means different things in the two, so the chunk has to come along with it.
OSErr ReadBytes(const MovieObject& movie, const MediaObject& media, uint32_t chunk, uint64_t offset,
                uint64_t size, qtf::Bytes& data) {
    data.clear();
    if (ChunkInStore(media, chunk)) {
        // The size is compared with what remains after the offset, because offset + size could
        // wrap. With 100 bytes stored, offset 90 and size 20 fail since 20 > 10.
        if (offset > media.store.size() || size > media.store.size() - offset) return invalidSampleTable;
        data.resize(size_t(size));
        if (size) std::memcpy(data.data(), media.store.data() + offset, size_t(size));
        return noErr;
    }
    if (!movie.source) return noDataHandler;
    // A sample the data cannot hold is refused before its buffer is made: its size comes from the file.
    const uint64_t available = movie.source->Size();
    if (offset > available || size > available - offset) return endOfDataReached;
    data.resize(size_t(size));
    if (!movie.source->ReadAt(offset, data.data(), data.size())) return endOfDataReached;
    return noErr;
}

} // namespace

// The index is zero-based. The table gives the sample's chunk and offset, and the chunk then
// decides where ReadBytes looks. The media must still be attached to a track and a movie.
OSErr ReadSample(MediaObject& media, uint32_t index, qtf::Bytes& data) {
    const auto& table = media.Data().samples;
    qtf::SampleTable::Location where;
    if (!table.Locate(index, where)) return invalidSampleNum;
    return ReadBytes(*media.track->movie, media, where.chunk, where.offset, table.SampleSize(index), data);
}

// The track number indexes the list passed in, not the movie's own tracks, so the caller must pass
// the list it gave to Describe. A track without media or a chunk outside the table gives false.
bool ReadChunk(const MovieObject& m, const std::vector<TrackObject*>& tracks, size_t track, size_t chunk,
               uint64_t size, qtf::Bytes& data) {
    const TrackObject* t = tracks[track];
    if (!t->media || chunk >= t->data.media.samples.chunkOffsets.size()) return false;
    return ReadBytes(m, *t->media, uint32_t(chunk), t->data.media.samples.chunkOffsets[chunk], size, data) ==
           noErr;
}

// Builds the plain description of the movie that WriteMovieFile writes out. Tracks appear in the
// order of the given list, and ReadChunk relies on that order. User data is edited on the live
// objects, so it is copied from them over whatever the header and track data held.
qtf::MovieData Describe(const MovieObject& m, const std::vector<TrackObject*>& tracks) {
    qtf::MovieData d = m.header;
    d.tracks.clear();
    d.userData = m.userData.items;
    d.hasUserData = !d.userData.empty();
    for (const TrackObject* t : tracks) {
        qtf::TrackData td = t->data;
        td.userData = t->userData.items;
        td.hasUserData = !td.userData.empty();
        if (t->media) {
            td.media.userData = t->media->userData.items;
            td.media.hasUserData = !td.media.userData.empty();
        } else {
            // A track without media is written with an empty base media.
            td.media = qtf::MediaData();
            td.media.mediaType = BaseMediaType;
            td.media.timeScale = m.header.timeScale;
        }
        d.tracks.push_back(std::move(td));
    }
    return d;
}

} // namespace tb::qt

using namespace tb::qt;

namespace {

// A media handler is named by its media's id plus 4 (ids step by 8, so it names nothing else).
MediaHandler HandlerOf(const MediaObject* media) {
    return reinterpret_cast<MediaHandler>(media->id + 4);
}

// The reverse of HandlerOf. With a media id of 24 the handler is 28: 28 & 7 is 4, and 28 - 4 finds
// the media. A null handler, or a media id passed by mistake, fails the low-bit test and gives
// null.
MediaObject* MediaOfHandler(MediaHandler mh) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(mh);
    const auto it = State().media.find(v - 4);
    return (v & 7) == 4 && it != State().media.end() ? it->second : nullptr;
}

// The name depends on the media type alone. Names must stay within 255 characters, since callers
// put the length in one byte.
const char* HandlerName(OSType type) {
    switch (type) {
    case VideoMediaType:
        return "Video Media Handler";
    case SoundMediaType:
        return "Sound Media Handler";
    case TextMediaType:
        return "Text Media Handler";
    case TimeCodeMediaType:
        return "Time Code Media Handler";
    case kQTVRQTVRType:
    case QTVRPanoramaType:
    case QTVRObjectType:
        return "QuickTime VR Media Handler";
    default:
        return "Base Media Handler";
    }
}

} // namespace

// Declares md for the rest of the function, so it needs a parameter called theMedia and cannot
// stand under an unbraced if. The value is evaluated after the lookup has failed, which lets
// callers pass GetMoviesError() to return the error of that lookup.
#define MEDIA_OR_RETURN(value)                                                                               \
    MediaObject* md = FindMedia(theMedia);                                                                   \
    if (!md) return value

Media GetTrackMedia(Track theTrack) {
    TrackObject* t = FindTrack(theTrack);
    if (!t) return nullptr;
    // A track that has no media yet is a normal state: the result is null but the error is noErr.
    if (!t->media) return Fail<Media>(noErr, nullptr);
    SetError(noErr);
    return ToMedia(t->media.get());
}

Track GetMediaTrack(Media theMedia) {
    MEDIA_OR_RETURN(nullptr);
    SetError(noErr);
    return ToTrack(md->track);
}

// Gives a track its one media; a second call fails with paramErr until DisposeTrackMedia has run.
// The data reference arguments are ignored, as added samples go into the media's store.
Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle, OSType) {
    TrackObject* t = FindTrack(theTrack);
    if (!t) return nullptr;
    if (t->media) return Fail<Media>(paramErr, nullptr);
    // Without a usable time scale the media counts in the movie's units.
    if (timeScale <= 0) timeScale = TimeScale(t->movie->header.timeScale);
    tb::qtf::MediaData d;
    d.creationTime = d.modificationTime = MacSecondsNow();
    d.timeScale = uint32_t(timeScale);
    d.mediaType = mediaType;
    d.manufacturer = FOUR_CHAR_CODE("appl");
    const char* name = HandlerName(mediaType);
    // The name is kept as a Pascal string, a length byte and then the characters: 19 followed by
    // "Video Media Handler".
    d.handlerName.push_back(uint8_t(std::strlen(name)));
    d.handlerName.insert(d.handlerName.end(), name, name + std::strlen(name));
    t->data.media = std::move(d);
    t->media = std::make_unique<MediaObject>();
    t->media->track = t;
    // The media and its user data are registered separately, so DisposeTrackMedia has to
    // unregister both.
    Register(State().media, t->media.get());
    Register(State().userData, &t->media->userData);
    SetError(noErr);
    return ToMedia(t->media.get());
}

void DisposeTrackMedia(Media theMedia) {
    MEDIA_OR_RETURN();
    // The track is fetched first because md is destroyed by the reset below. Both registrations go
    // before that reset too, or the tables would keep pointers to freed objects.
    TrackObject* t = md->track;
    Unregister(State().media, md);
    Unregister(State().userData, &md->userData);
    t->media.reset();
    t->data.media = tb::qtf::MediaData();
    SetError(noErr);
}

MediaHandler GetMediaHandler(Media theMedia) {
    MEDIA_OR_RETURN(nullptr);
    SetError(noErr);
    return HandlerOf(md);
}

// Each output may be null. The name comes from the media type, not from the handler name stored in
// the media, and is written as a Pascal string without a terminating zero.
void GetMediaHandlerDescription(Media theMedia, OSType* mediaType, Str255 creatorName,
                                OSType* creatorManufacturer) {
    MEDIA_OR_RETURN();
    const auto& d = md->Data();
    if (mediaType) *mediaType = d.mediaType;
    if (creatorManufacturer) *creatorManufacturer = d.manufacturer ? d.manufacturer : FOUR_CHAR_CODE("appl");
    if (creatorName) {
        const char* name = HandlerName(d.mediaType);
        creatorName[0] = uint8_t(std::strlen(name));
        std::memcpy(creatorName + 1, name, creatorName[0]);
    }
    SetError(noErr);
}

// Calls that take a handler report through their result and leave the Movie Toolbox error alone.
// The answer is set to false first, so a bad handler does not leave it undefined.
ComponentResult MediaHasCharacteristic(MediaHandler mh, OSType characteristic, Boolean* hasIt) {
    if (hasIt) *hasIt = false;
    MediaObject* md = MediaOfHandler(mh);
    if (!md) return badComponentInstance;
    if (hasIt) *hasIt = MediaHas(md->Data().mediaType, characteristic);
    return noErr;
}

ComponentResult MediaGetPublicInfo(MediaHandler mh, OSType, void*, Size* ioDataSize) {
    if (ioDataSize) *ioDataSize = 0;
    // Our handlers publish nothing (the original rate belongs to MPEG media).
    return MediaOfHandler(mh) ? badComponentSelector : badComponentInstance;
}

long GetMediaSampleCount(Media theMedia) {
    MEDIA_OR_RETURN(0);
    SetError(noErr);
    return long(md->Data().samples.sampleCount);
}

TimeValue GetMediaDuration(Media theMedia) {
    MEDIA_OR_RETURN(0);
    SetError(noErr);
    return TimeValue(md->Data().duration);
}

TimeScale GetMediaTimeScale(Media theMedia) {
    MEDIA_OR_RETURN(0);
    SetError(noErr);
    return TimeScale(md->Data().timeScale);
}

long GetMediaSampleDescriptionCount(Media theMedia) {
    MEDIA_OR_RETURN(0);
    SetError(noErr);
    return long(md->Data().samples.descriptions.size());
}

// Descriptions are numbered from 1. A null handle with a valid index succeeds, so a caller can
// test an index without fetching anything.
void GetMediaSampleDescription(Media theMedia, long index, SampleDescriptionHandle descH) {
    MEDIA_OR_RETURN();
    const auto& descriptions = md->Data().samples.descriptions;
    if (index < 1 || size_t(index) > descriptions.size()) return SetError(invalidSampleDescIndex);
    if (!descH) return SetError(noErr);
    const auto& d = descriptions[size_t(index - 1)];
    // The handle is resized to fit, and dereferenced after that, because resizing may move its
    // block.
    SetHandleSize(reinterpret_cast<Handle>(descH), Size(d.size()));
    if (MemError() != noErr) return SetError(MemError());
    BlockMoveData(d.data(), *descH, Size(d.size()));
    SetError(noErr);
}

// Sets a flag on the media; AddMediaSample works whether or not it is set.
OSErr BeginMediaEdits(Media theMedia) {
    MEDIA_OR_RETURN(GetMoviesError());
    md->editing = true;
    SetError(noErr);
    return noErr;
}

OSErr EndMediaEdits(Media theMedia) {
    MEDIA_OR_RETURN(GetMoviesError());
    md->editing = false;
    SetError(noErr);
    return noErr;
}

// Appends equally sized samples as one chunk at the end of the media. Everything that can fail is
// checked before the sample bytes and tables are touched. On failure the sample time stays -1.
OSErr AddMediaSample(Media theMedia, Handle dataIn, long inOffset, unsigned long size,
                     TimeValue durationPerSample, SampleDescriptionHandle sampleDescriptionH,
                     long numberOfSamples, short sampleFlags, TimeValue* sampleTime) {
    if (sampleTime) *sampleTime = -1;
    MEDIA_OR_RETURN(GetMoviesError());
    // The size covers all the samples together and must divide evenly: 300 bytes for 3 samples
    // makes 100 each, while 301 is refused.
    if (!dataIn || !IsHandleValid(dataIn) || inOffset < 0 || numberOfSamples < 1 || durationPerSample < 0 ||
        size % (unsigned long)(numberOfSamples) != 0)
        return Fail<OSErr>(paramErr, paramErr);
    const Size have = GetHandleSize(dataIn);
    // Summed in 64 bits so that a large offset and size cannot wrap past the check.
    if (uint64_t(inOffset) + size > uint64_t(have)) return Fail<OSErr>(paramErr, paramErr);
    auto& table = md->Data().samples;

    // The description: the last one again, or a new one.
    uint32_t description = uint32_t(table.descriptions.size());
    if (sampleDescriptionH) {
        const Handle h = reinterpret_cast<Handle>(sampleDescriptionH);
        if (!IsHandleValid(h) || GetHandleSize(h) < Size(sizeof(SampleDescription)))
            return Fail<OSErr>(badImageDescription, badImageDescription);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
        tb::qtf::Bytes d(p, p + GetHandleSize(h));
        // The size field at the front is overwritten with the handle's real size. Two descriptions
        // that differ in that field alone then compare as equal, and the stored one is consistent.
        tb::WriteBE32(d.data(), uint32_t(d.size()));
        // Compared with the last description only, so repeated calls with the same one share an
        // entry, while going back to an earlier one adds a copy.
        if (table.descriptions.empty() || table.descriptions.back() != d) {
            table.descriptions.push_back(std::move(d));
            description = uint32_t(table.descriptions.size());
        }
    }
    // Zero means that no description was given and the media has none to reuse.
    if (description == 0) return Fail<OSErr>(badImageDescription, badImageDescription);

    // The bytes into the store as one new chunk.
    const uint32_t firstSample = table.sampleCount;
    const uint64_t offset = md->store.size();
    md->store.insert(md->store.end(), reinterpret_cast<const uint8_t*>(*dataIn) + inOffset,
                     reinterpret_cast<const uint8_t*>(*dataIn) + inOffset + size);
    // Chunks that came from a file may have no flags yet. They are filled in as zero so that the
    // new flag lands at the new chunk's position: after two file chunks the list becomes 0, 0, 1.
    md->chunkInStore.resize(table.chunkOffsets.size(), 0);
    table.chunkOffsets.push_back(offset);
    md->chunkInStore.push_back(1);
    const uint32_t chunk = uint32_t(table.chunkOffsets.size());
    // An entry holds for the chunks that follow until the next entry, so one is added when the
    // sample count or the description changes. Chunk numbers in this table start at 1, which is
    // why the count after the push is the new chunk's number.
    if (table.sampleToChunk.empty() ||
        table.sampleToChunk.back().samplesPerChunk != uint32_t(numberOfSamples) ||
        table.sampleToChunk.back().descriptionIndex != description)
        table.sampleToChunk.push_back({chunk, uint32_t(numberOfSamples), description});

    // One size for all samples may no longer hold, so it is spelled out per sample. Three samples
    // of 100 bytes and then two of 50 give 100, 100, 100, 50, 50. This needs the sample count from
    // before the addition.
    if (table.constantSize) {
        table.sizes.assign(table.sampleCount, table.constantSize);
        table.constantSize = 0;
    }
    table.sizes.insert(table.sizes.end(), size_t(numberOfSamples),
                       uint32_t(size / (unsigned long)numberOfSamples));
    // Durations are stored as runs: 10 samples of 100 followed by 5 more of 100 become one run of
    // 15.
    if (!table.timeToSample.empty() && table.timeToSample.back().duration == uint32_t(durationPerSample))
        table.timeToSample.back().count += uint32_t(numberOfSamples);
    else
        table.timeToSample.push_back({uint32_t(numberOfSamples), uint32_t(durationPerSample)});
    // No sync table means that every sample is a sync sample. The first non-sync sample therefore
    // creates the table and lists all earlier samples: after three of them it holds 1, 2, 3, and a
    // later sync sample 5 is appended.
    if (sampleFlags & mediaSampleNotSync) {
        if (!table.hasSyncTable) {
            table.hasSyncTable = true;
            for (uint32_t s = 1; s <= table.sampleCount; ++s)
                table.syncSamples.push_back(s);
        }
    } else if (table.hasSyncTable) {
        for (long s = 0; s < numberOfSamples; ++s)
            table.syncSamples.push_back(firstSample + uint32_t(s) + 1);
    }
    table.sampleCount += uint32_t(numberOfSamples);
    // The new samples start where the media ended. With a duration of 600, five samples of 100
    // start at 600 and bring it to 1100.
    const uint64_t start = md->Data().duration;
    md->Data().duration += uint64_t(durationPerSample) * uint64_t(numberOfSamples);
    md->Data().modificationTime = MacSecondsNow();
    if (sampleTime) *sampleTime = TimeValue(start);
    SetError(noErr);
    return noErr;
}

// Returns the one sample that covers the given time, whatever number was asked for. The plain
// outputs are written at the end, so a failure leaves them as they were.
OSErr GetMediaSample(Media theMedia, Handle dataOut, long maxSizeToGrow, long* size, TimeValue time,
                     TimeValue* sampleTime, TimeValue* durationPerSample,
                     SampleDescriptionHandle sampleDescriptionH, long* sampleDescriptionIndex, long,
                     long* numberOfSamples, short* sampleFlags) {
    MEDIA_OR_RETURN(GetMoviesError());
    const auto& table = md->Data().samples;
    uint32_t index = 0, duration = 0;
    uint64_t start = 0;
    if (time < 0 || !table.SampleAtTime(uint64_t(time), index, start, duration))
        return Fail<OSErr>(invalidTime, invalidTime);
    tb::qtf::SampleTable::Location where;
    table.Locate(index, where);
    const uint32_t bytes = table.SampleSize(index);
    // A limit of zero or less means no limit.
    if (maxSizeToGrow > 0 && bytes > uint32_t(maxSizeToGrow))
        return Fail<OSErr>(maxSizeToGrowTooSmall, maxSizeToGrowTooSmall);
    // Without a data handle nothing is read, so the call can be used for the sample's size and
    // times alone. The bytes are read before the handle is resized, which leaves the handle intact
    // when the read fails.
    if (dataOut) {
        tb::qtf::Bytes data;
        const OSErr err = ReadSample(*md, index, data);
        if (err != noErr) return Fail<OSErr>(err, err);
        SetHandleSize(dataOut, Size(data.size()));
        if (MemError() != noErr) return Fail<OSErr>(MemError(), MemError());
        if (!data.empty()) BlockMoveData(data.data(), *dataOut, Size(data.size()));
    }
    if (sampleDescriptionH) {
        const auto& d = table.descriptions[where.descriptionIndex - 1];
        SetHandleSize(reinterpret_cast<Handle>(sampleDescriptionH), Size(d.size()));
        if (MemError() != noErr) return Fail<OSErr>(MemError(), MemError());
        BlockMoveData(d.data(), *sampleDescriptionH, Size(d.size()));
    }
    if (size) *size = long(bytes);
    if (sampleTime) *sampleTime = TimeValue(start);
    if (durationPerSample) *durationPerSample = TimeValue(duration);
    if (sampleDescriptionIndex) *sampleDescriptionIndex = long(where.descriptionIndex);
    if (numberOfSamples) *numberOfSamples = 1;
    if (sampleFlags) {
        // The index is zero-based and the sync table counts from 1, hence the + 1.
        const bool sync = !table.hasSyncTable || std::find(table.syncSamples.begin(), table.syncSamples.end(),
                                                           index + 1) != table.syncSamples.end();
        *sampleFlags = sync ? 0 : mediaSampleNotSync;
    }
    SetError(noErr);
    return noErr;
}

// Changes the media's own data, which is what Describe copies when the movie is saved. A null
// color keeps the previous one.
ComponentResult MediaSetGraphicsMode(MediaHandler mh, long mode, const RGBColor* opColor) {
    MediaObject* md = MediaOfHandler(mh);
    if (!md) return badComponentInstance;
    auto& d = md->Data();
    // Sound media draws nothing: its handler has no transfer mode.
    if (d.mediaType == FOUR_CHAR_CODE("soun")) return badComponentSelector;
    d.graphicsMode = uint16_t(mode);
    if (opColor) {
        d.opColor[0] = opColor->red;
        d.opColor[1] = opColor->green;
        d.opColor[2] = opColor->blue;
    }
    return noErr;
}

ComponentResult MediaGetGraphicsMode(MediaHandler mh, long* mode, RGBColor* opColor) {
    MediaObject* md = MediaOfHandler(mh);
    if (!md) return badComponentInstance;
    const auto& d = md->Data();
    if (d.mediaType == FOUR_CHAR_CODE("soun")) return badComponentSelector;
    if (mode) *mode = d.graphicsMode;
    if (opColor) *opColor = RGBColor{d.opColor[0], d.opColor[1], d.opColor[2]};
    return noErr;
}
