// Between the atom tree of a movie and its description: every count is checked against the entries it
// claims, every index against what it indexes, and every chunk of the movie's own data against the
// size of the data it lies in.
#include "quicktime/format/MovieData.h"

#include <algorithm>

namespace tb::qtf {

// Multiplies in 64 bits because count and duration can each fit 32 bits while their product does
// not: 100000 samples of 100000 units come to 10,000,000,000. An empty table gives 0.
uint64_t SampleTable::TotalDuration() const {
    uint64_t total = 0;
    for (const auto& e : timeToSample)
        total += uint64_t(e.count) * e.duration;
    return total;
}

// Walks the runs with t as the media time and first as the sample number at which the current run
// begins. With runs of 3 samples of 100 and 2 samples of 50, time 360 skips the first run (t =
// 300, first = 3), then (360 - 300) / 50 = 1 gives index 4, start 350, duration 50. Time 400 is
// past the end and returns false.
bool SampleTable::SampleAtTime(uint64_t time, uint32_t& index, uint64_t& start, uint32_t& duration) const {
    uint64_t t = 0;
    uint32_t first = 0;
    for (const auto& e : timeToSample) {
        const uint64_t span = uint64_t(e.count) * e.duration;
        // Intervals are half open, so a time on a boundary belongs to the later sample. A run of
        // zero duration has an empty span and is never chosen, but its samples still advance first
        // below, which keeps later indexes right.
        if (e.count > 0 && time < t + span) {
            const uint32_t within = e.duration ? uint32_t((time - t) / e.duration) : 0;
            index = first + within;
            start = t + uint64_t(within) * e.duration;
            duration = e.duration;
            // The outputs are already set here even when the result is false, so callers must test
            // the result before using them.
            return index < sampleCount;
        }
        t += span;
        first += e.count;
    }
    return false;
}

// With three samples of duration 100 and offsets 100, 200 and 0, decoding starts are 0, 100, 200
// and display starts 100, 300, 200. At time 250 sample 0 is a candidate but ended at 200, sample 1
// starts too late, and sample 2 (200 to 300) wins. The walk can't stop early, because a later
// sample in decoding order may be shown earlier.
bool SampleTable::DisplaySampleAtTime(uint64_t time, uint32_t& index) const {
    if (compositionOffsets.empty()) return false;
    // Walk the samples in decoding order with their offsets: the latest display start not after `time`.
    int64_t best = -1;
    // Tells whether the best candidate so far still lasts at the given time. It is recomputed
    // whenever a later start takes over, so a gap between samples gives false even though index
    // has been written.
    bool found = false;
    uint64_t decode = 0;
    uint32_t sample = 0;
    size_t run = 0;
    uint32_t leftInRun = compositionOffsets[0].count;
    for (const auto& e : timeToSample)
        for (uint32_t i = 0; i < e.count && sample < sampleCount; ++i, ++sample, decode += e.duration) {
            // A loop rather than a single step, so that runs with a count of 0 are passed over.
            // Once the last run is used up, leftInRun stays 0 and any remaining samples are taken
            // with no offset.
            while (leftInRun == 0 && run + 1 < compositionOffsets.size())
                leftInRun = compositionOffsets[++run].count;
            const int64_t shown = int64_t(decode) + (leftInRun ? compositionOffsets[run].offset : 0);
            if (leftInRun) --leftInRun;
            // On equal display starts the sample later in decoding order replaces the earlier one.
            if (shown <= int64_t(time) && shown >= best) {
                best = shown;
                index = sample;
                // Shown for its own duration.
                found = int64_t(time) < shown + int64_t(e.duration);
            }
        }
    return found;
}

// The inverse of SampleAtTime: with runs of 3 samples of 100 and 2 of 50, index 4 falls in the
// second run and starts at 300 + (4 - 3) * 50 = 350.
bool SampleTable::SampleTiming(uint32_t index, uint64_t& start, uint32_t& duration) const {
    uint64_t t = 0;
    uint32_t first = 0;
    for (const auto& e : timeToSample) {
        // The sum is made in 64 bits so that a large count cannot wrap it and hide the run that
        // holds the sample.
        if (uint64_t(index) < uint64_t(first) + e.count) {
            start = t + uint64_t(index - first) * e.duration;
            duration = e.duration;
            return index < sampleCount;
        }
        t += uint64_t(e.count) * e.duration;
        first += e.count;
    }
    return false;
}

// Relies on the rules CheckSampleTable enforces: ascending first chunks and a nonzero
// samplesPerChunk, by which it divides. Take 3 chunks, with entries of 4 samples per chunk from
// chunk 1 and 2 per chunk from chunk 3. For index 9 the first entry covers 2 * 4 = 8 samples, so
// base becomes 8; the second gives chunk 2 (0-based), and the offset is that chunk's offset plus
// the size of sample 8.
bool SampleTable::Locate(uint32_t index, Location& where) const {
    if (index >= sampleCount) return false;
    uint64_t base = 0; // first sample of the current entry's chunks
    for (size_t i = 0; i < sampleToChunk.size(); ++i) {
        const auto& e = sampleToChunk[i];
        // An entry applies up to the chunk before the next entry's first one, or through the last
        // chunk of the table. Both numbers are 1-based and inclusive.
        const uint64_t lastChunk =
            i + 1 < sampleToChunk.size() ? sampleToChunk[i + 1].firstChunk - 1 : chunkOffsets.size();
        const uint64_t chunks = lastChunk + 1 - e.firstChunk;
        const uint64_t samples = chunks * e.samplesPerChunk;
        if (index < base + samples) {
            const uint64_t chunkInEntry = (index - base) / e.samplesPerChunk;
            const uint64_t firstInChunk = base + chunkInEntry * e.samplesPerChunk;
            where.chunk = uint32_t(e.firstChunk - 1 + chunkInEntry);
            where.descriptionIndex = e.descriptionIndex;
            where.offset = chunkOffsets[where.chunk];
            // Samples lie back to back in a chunk, so the sizes of those before this one are
            // added. The cost grows with the samples per chunk.
            for (uint64_t s = firstInChunk; s < index; ++s)
                where.offset += SampleSize(uint32_t(s));
            return true;
        }
        base += samples;
    }
    return false;
}

// Expands the compact sample-to-chunk entries to one run per chunk, so that run c belongs to
// chunkOffsets[c]; CheckSampleTable and LayOutChunks both pair them by position. Three chunks with
// 4 samples each from chunk 1 and 2 from chunk 3 give runs starting at samples 0, 4 and 8.
std::vector<SampleTable::ChunkRun> SampleTable::Chunks() const {
    std::vector<ChunkRun> runs;
    runs.reserve(chunkOffsets.size());
    uint32_t sample = 0;
    for (size_t i = 0; i < sampleToChunk.size(); ++i) {
        const auto& e = sampleToChunk[i];
        const size_t lastChunk =
            i + 1 < sampleToChunk.size() ? sampleToChunk[i + 1].firstChunk - 1 : chunkOffsets.size();
        for (size_t c = e.firstChunk; c <= lastChunk; ++c) {
            runs.push_back({sample, e.samplesPerChunk, e.descriptionIndex});
            sample += e.samplesPerChunk;
        }
    }
    return runs;
}

// Without a constant size, sizes must reach to the end of the run, since it is indexed directly.
uint64_t SampleTable::ChunkSize(const ChunkRun& run) const {
    if (constantSize) return uint64_t(constantSize) * run.samples;
    uint64_t size = 0;
    for (uint32_t s = run.firstSample; s < run.firstSample + run.samples; ++s)
        size += sizes[s];
    return size;
}

namespace {

// The sample table must describe exactly its samples, each chunk inside the data it names.
OSErr CheckSampleTable(const SampleTable& t, const std::vector<DataRefEntry>& dataRefs, uint64_t dataSize) {
    uint64_t timed = 0;
    for (const auto& e : t.timeToSample)
        timed += e.count;
    // The time-to-sample counts must add up to the sample count exactly, neither short nor over.
    if (timed != t.sampleCount) return invalidSampleTable;
    // A table without samples is valid whatever else it holds, so it must leave before the checks
    // that require chunks and descriptions.
    if (t.sampleCount == 0) return noErr;
    if (t.sampleToChunk.empty() || t.chunkOffsets.empty() || t.descriptions.empty())
        return invalidSampleTable;

    uint64_t covered = 0;
    for (size_t i = 0; i < t.sampleToChunk.size(); ++i) {
        const auto& e = t.sampleToChunk[i];
        // The 1-based chunk just past this entry's range. For the last entry it is the number of
        // chunks plus one, so with 3 chunks an entry starting at 3 gets next = 4 and covers one
        // chunk.
        const uint64_t next = i + 1 < t.sampleToChunk.size() ? t.sampleToChunk[i + 1].firstChunk
                                                             : uint64_t(t.chunkOffsets.size()) + 1;
        // The first entry must start at chunk 1 and each next one strictly later, so no chunk is
        // left out or covered twice. This must pass before Chunks is called below, because its
        // runs are used to index chunkOffsets and own.
        if (e.firstChunk < 1 || (i == 0 && e.firstChunk != 1) || next <= e.firstChunk ||
            next > t.chunkOffsets.size() + 1 || e.samplesPerChunk == 0 || e.descriptionIndex < 1 ||
            e.descriptionIndex > t.descriptions.size())
            return invalidSampleTable;
        covered += (next - e.firstChunk) * e.samplesPerChunk;
        if (covered > t.sampleCount) return invalidSampleTable;
    }
    if (covered != t.sampleCount) return invalidSampleTable;
    // Sync samples are 1-based: 0 is refused and sampleCount itself is accepted.
    for (const auto s : t.syncSamples)
        if (s < 1 || s > t.sampleCount) return invalidSampleTable;

    // Each description names a data reference; the movie's own data bounds its chunks.
    std::vector<bool> own(t.descriptions.size() + 1, true);
    // own is indexed by the 1-based description index, hence the extra slot and d + 1.
    for (size_t d = 0; d < t.descriptions.size(); ++d) {
        // In a sample description the data reference index follows the 4-byte size, the 4-byte
        // format and 6 reserved bytes, so the entry must be at least 16 bytes long.
        const uint16_t ref = ReadBE16(t.descriptions[d].data() + 14);
        // An empty list stands for one reference to the movie's own file, so index 1 is then the
        // one valid value.
        const size_t refs = dataRefs.empty() ? 1 : dataRefs.size();
        if (ref < 1 || ref > refs) return badDataRefIndex;
        own[d + 1] = dataRefs.empty() || dataRefs[ref - 1].SelfReference();
    }
    const auto runs = t.Chunks();
    for (size_t c = 0; c < runs.size(); ++c) {
        // Chunks in another file cannot be measured against dataSize, so they are skipped.
        if (!own[runs[c].descriptionIndex]) continue;
        const uint64_t size = t.ChunkSize(runs[c]);
        // Written as a subtraction because offset plus size could wrap around. With dataSize 1000
        // and offset 900, a size of 100 fits and 101 does not; the first test keeps the
        // subtraction from going below zero.
        if (t.chunkOffsets[c] > dataSize || size > dataSize - t.chunkOffsets[c]) return invalidSampleTable;
    }
    return noErr;
}

// Gathers the tables without judging them: an absent atom leaves its default in t, which should be
// freshly made, and MediaFromAtoms then has CheckSampleTable compare the parts.
OSErr SampleTableFromAtoms(const ContainerAtom& stbl, SampleTable& t) {
    if (const auto* stsd = stbl.Get<StsdAtom>(FCC("stsd"))) t.descriptions = stsd->fEntries;
    if (const auto* stts = stbl.Get<SttsAtom>(FCC("stts"))) t.timeToSample = stts->fEntries;
    if (const auto* stsc = stbl.Get<StscAtom>(FCC("stsc"))) t.sampleToChunk = stsc->fEntries;
    if (const auto* stsz = stbl.Get<StszAtom>(FCC("stsz"))) {
        t.constantSize = stsz->fConstantSize;
        t.sizes = stsz->fSizes;
        t.sampleCount = stsz->fSampleCount;
    }
    if (const auto* stco = stbl.Get<StcoAtom>(FCC("stco")))
        t.chunkOffsets = stco->fOffsets;
    else if (const auto* co64 = stbl.Get<StcoAtom>(FCC("co64")))
        t.chunkOffsets = co64->fOffsets;
    // The flag is kept apart from the list because a table that is present but empty names no sync
    // samples, while an absent one makes them all sync samples.
    if (const auto* stss = stbl.Get<StssAtom>(FCC("stss"))) {
        t.hasSyncTable = true;
        t.syncSamples = stss->fSamples;
    }
    // Comes after 'stsz', since it compares with sampleCount. Offsets that don't cover the samples
    // exactly are dropped rather than refused, so the movie still opens and plays in decoding
    // order.
    if (const auto* ctts = stbl.Get<CttsAtom>(FCC("ctts"))) {
        uint64_t covered = 0;
        for (const auto& e : ctts->fEntries)
            covered += e.count;
        if (covered == t.sampleCount) t.compositionOffsets = ctts->fEntries;
    }
    return noErr;
}

OSErr MediaFromAtoms(const ContainerAtom& mdia, uint64_t dataSize, MediaData& m) {
    const auto* mdhd = mdia.Get<MdhdAtom>(FCC("mdhd"));
    const auto* hdlr = mdia.Get<HdlrAtom>(FCC("hdlr"));
    // A zero time scale is refused because media times are counted in units of it.
    if (!mdhd || !hdlr || mdhd->fTimeScale == 0) return invalidMedia;
    m.creationTime = mdhd->fCreationTime;
    m.modificationTime = mdhd->fModificationTime;
    m.timeScale = mdhd->fTimeScale;
    m.duration = mdhd->fDuration;
    m.language = mdhd->fLanguage;
    m.quality = mdhd->fQuality;
    m.handlerType = hdlr->fComponentType;
    m.mediaType = hdlr->fComponentSubtype;
    m.manufacturer = hdlr->fManufacturer;
    m.handlerName = hdlr->fName;
    if (const auto* udta = mdia.Get<UserDataAtom>(FCC("udta"))) {
        m.hasUserData = true;
        m.userData = udta->fItems;
    }
    const auto* minf = mdia.Get<ContainerAtom>(FCC("minf"));
    // A media without 'minf' is accepted with an empty sample table, whereas a missing header or
    // handler is an error.
    if (!minf) return noErr;
    // The visual header is looked for first, then the base media header. With neither, as for
    // sound, the defaults of MediaData stay.
    if (const auto* vmhd = minf->Get<VmhdAtom>(FCC("vmhd"))) {
        m.graphicsMode = vmhd->fGraphicsMode;
        std::copy(vmhd->fOpColor, vmhd->fOpColor + 3, m.opColor);
    } else if (const auto* gmhd = minf->Get<ContainerAtom>(FCC("gmhd"))) {
        if (const auto* gmin = gmhd->Get<GminAtom>(FCC("gmin"))) {
            m.graphicsMode = gmin->fGraphicsMode;
            std::copy(gmin->fOpColor, gmin->fOpColor + 3, m.opColor);
        }
    }
    if (const auto* dinf = minf->Get<ContainerAtom>(FCC("dinf")))
        if (const auto* dref = dinf->Get<DrefAtom>(FCC("dref"))) m.dataRefs = dref->fEntries;
    if (const auto* stbl = minf->Get<ContainerAtom>(FCC("stbl"))) {
        const OSErr err = SampleTableFromAtoms(*stbl, m.samples);
        if (err != noErr) return err;
    }
    // Last, because it needs both the data references and the sample table. A missing 'stbl'
    // leaves sampleCount at 0, which passes.
    return CheckSampleTable(m.samples, m.dataRefs, dataSize);
}

OSErr TrackFromAtoms(const ContainerAtom& trak, uint64_t dataSize, TrackData& t) {
    const auto* tkhd = trak.Get<TkhdAtom>(FCC("tkhd"));
    if (!tkhd) return invalidTrack;
    t.flags = tkhd->fHeader.flags;
    t.creationTime = tkhd->fCreationTime;
    t.modificationTime = tkhd->fModificationTime;
    t.trackID = tkhd->fTrackID;
    t.duration = tkhd->fDuration;
    t.layer = tkhd->fLayer;
    t.alternateGroup = tkhd->fAlternateGroup;
    t.volume = tkhd->fVolume;
    t.matrix = tkhd->fMatrix;
    t.width = tkhd->fWidth;
    t.height = tkhd->fHeight;
    // Track ID 0 is not a valid ID; uniqueness among the tracks is checked by MovieFromAtoms,
    // which sees them all.
    if (t.trackID == 0) return invalidTrack;
    if (const auto* edts = trak.Get<ContainerAtom>(FCC("edts")))
        if (const auto* elst = edts->Get<ElstAtom>(FCC("elst"))) {
            // Set even when the list has no entries, so that TrackAtoms writes the edit atom back.
            t.hasEdits = true;
            t.edits = elst->fEntries;
        }
    if (const auto* udta = trak.Get<UserDataAtom>(FCC("udta"))) {
        t.hasUserData = true;
        t.userData = udta->fItems;
    }
    const auto* mdia = trak.Get<ContainerAtom>(FCC("mdia"));
    if (!mdia) return invalidMedia;
    return MediaFromAtoms(*mdia, dataSize, t.media);
}

template <typename T> std::unique_ptr<T> Make() {
    return std::make_unique<T>();
}

// Builds the children that SampleTableFromAtoms reads. The tables are copied unchecked, so the
// caller must keep them consistent.
std::unique_ptr<ContainerAtom> StblAtoms(const SampleTable& t, bool wideOffsets) {
    auto stbl = std::make_unique<ContainerAtom>(FCC("stbl"), invalidSampleTable);
    auto stsd = Make<StsdAtom>();
    stsd->fEntries = t.descriptions;
    stbl->Add(std::move(stsd));
    auto stts = Make<SttsAtom>();
    stts->fEntries = t.timeToSample;
    stbl->Add(std::move(stts));
    uint64_t offsetsCover = 0;
    for (const auto& e : t.compositionOffsets)
        offsetsCover += e.count;
    // The same coverage test as on reading, so a table that would be ignored then is not written.
    if (!t.compositionOffsets.empty() && offsetsCover == t.sampleCount) {
        auto ctts = Make<CttsAtom>();
        ctts->fEntries = t.compositionOffsets;
        stbl->Add(std::move(ctts));
    }
    // Depends on the flag, not on the list: leaving out an empty table would turn every sample
    // into a sync sample.
    if (t.hasSyncTable) {
        auto stss = Make<StssAtom>();
        stss->fSamples = t.syncSamples;
        stbl->Add(std::move(stss));
    }
    auto stsc = Make<StscAtom>();
    stsc->fEntries = t.sampleToChunk;
    stbl->Add(std::move(stsc));
    auto stsz = Make<StszAtom>();
    stsz->fConstantSize = t.constantSize;
    stsz->fSampleCount = t.sampleCount;
    // A constant size takes precedence, as it does in SampleSize, so leftover individual sizes are
    // not written with it.
    stsz->fSizes = t.constantSize ? std::vector<uint32_t>() : t.sizes;
    stbl->Add(std::move(stsz));
    auto stco = std::make_unique<StcoAtom>(wideOffsets);
    stco->fOffsets = t.chunkOffsets;
    stbl->Add(std::move(stco));
    return stbl;
}

std::unique_ptr<ContainerAtom> MediaAtoms(const MediaData& m, bool wideOffsets) {
    auto mdia = std::make_unique<ContainerAtom>(FCC("mdia"));
    auto mdhd = Make<MdhdAtom>();
    mdhd->fCreationTime = m.creationTime;
    mdhd->fModificationTime = m.modificationTime;
    mdhd->fTimeScale = m.timeScale;
    mdhd->fDuration = m.duration;
    mdhd->fLanguage = m.language;
    mdhd->fQuality = m.quality;
    mdia->Add(std::move(mdhd));
    auto hdlr = Make<HdlrAtom>();
    hdlr->fComponentType = m.handlerType;
    hdlr->fComponentSubtype = m.mediaType;
    hdlr->fManufacturer = m.manufacturer;
    hdlr->fName = m.handlerName;
    mdia->Add(std::move(hdlr));

    auto minf = std::make_unique<ContainerAtom>(FCC("minf"));
    // The media type picks the information header: 'vmhd' for video, 'smhd' for sound and 'gmhd'
    // with 'gmin' for the rest. MediaFromAtoms goes by which header is present instead, so the two
    // agree for media written here.
    if (m.mediaType == FCC("vide")) {
        auto vmhd = Make<VmhdAtom>();
        vmhd->fGraphicsMode = m.graphicsMode;
        std::copy(m.opColor, m.opColor + 3, vmhd->fOpColor);
        minf->Add(std::move(vmhd));
    } else if (m.mediaType == FCC("soun")) {
        // Carries the default balance of 0; the graphics mode and colour have no place in a sound
        // header.
        minf->Add(Make<SmhdAtom>());
    } else {
        auto gmhd = std::make_unique<ContainerAtom>(FCC("gmhd"));
        auto gmin = Make<GminAtom>();
        gmin->fGraphicsMode = m.graphicsMode;
        std::copy(m.opColor, m.opColor + 3, gmin->fOpColor);
        gmhd->Add(std::move(gmin));
        minf->Add(std::move(gmhd));
    }
    // A second handler reference, this one inside 'minf', names the data handler; the one in
    // 'mdia' above names the media handler. MediaFromAtoms takes its fields from the latter.
    auto dataHandler = Make<HdlrAtom>();
    dataHandler->fComponentType = FCC("dhlr");
    dataHandler->fComponentSubtype = FCC("alis");
    minf->Add(std::move(dataHandler));
    auto dinf = std::make_unique<ContainerAtom>(FCC("dinf"));
    auto dref = Make<DrefAtom>();
    dref->fEntries = m.dataRefs;
    // Writes out the implied self reference (a default entry is 'alis' with flag 1), so that
    // descriptions naming reference 1 have an entry to point at. Such a list reads back with one
    // entry instead of empty.
    if (dref->fEntries.empty()) dref->fEntries.push_back(DataRefEntry());
    dinf->Add(std::move(dref));
    minf->Add(std::move(dinf));
    minf->Add(StblAtoms(m.samples, wideOffsets));
    mdia->Add(std::move(minf));
    if (m.hasUserData) {
        auto udta = Make<UserDataAtom>();
        udta->fItems = m.userData;
        mdia->Add(std::move(udta));
    }
    return mdia;
}

std::unique_ptr<ContainerAtom> TrackAtoms(const TrackData& t, bool wideOffsets) {
    auto trak = std::make_unique<ContainerAtom>(FCC("trak"));
    auto tkhd = Make<TkhdAtom>();
    tkhd->fHeader.flags = t.flags;
    tkhd->fCreationTime = t.creationTime;
    tkhd->fModificationTime = t.modificationTime;
    tkhd->fTrackID = t.trackID;
    tkhd->fDuration = t.duration;
    tkhd->fLayer = t.layer;
    tkhd->fAlternateGroup = t.alternateGroup;
    tkhd->fVolume = t.volume;
    tkhd->fMatrix = t.matrix;
    tkhd->fWidth = t.width;
    tkhd->fHeight = t.height;
    trak->Add(std::move(tkhd));
    if (t.hasEdits) {
        auto edts = std::make_unique<ContainerAtom>(FCC("edts"));
        auto elst = Make<ElstAtom>();
        elst->fEntries = t.edits;
        edts->Add(std::move(elst));
        trak->Add(std::move(edts));
    }
    trak->Add(MediaAtoms(t.media, wideOffsets));
    if (t.hasUserData) {
        auto udta = Make<UserDataAtom>();
        udta->fItems = t.userData;
        trak->Add(std::move(udta));
    }
    return trak;
}

} // namespace

// Expects an empty movie: tracks are appended, and their IDs are compared with those already
// there. One bad track fails the whole movie, and what was filled in before the error stays in it.
OSErr MovieFromAtoms(const ContainerAtom& moov, uint64_t dataSize, MovieData& movie) {
    const auto* mvhd = moov.Get<MvhdAtom>(FCC("mvhd"));
    if (!mvhd || mvhd->fTimeScale == 0) return invalidMovie;
    movie.creationTime = mvhd->fCreationTime;
    movie.modificationTime = mvhd->fModificationTime;
    movie.timeScale = mvhd->fTimeScale;
    movie.duration = mvhd->fDuration;
    movie.preferredRate = mvhd->fPreferredRate;
    movie.preferredVolume = mvhd->fPreferredVolume;
    movie.matrix = mvhd->fMatrix;
    movie.previewTime = mvhd->fPreviewTime;
    movie.previewDuration = mvhd->fPreviewDuration;
    movie.posterTime = mvhd->fPosterTime;
    movie.selectionTime = mvhd->fSelectionTime;
    movie.selectionDuration = mvhd->fSelectionDuration;
    movie.currentTime = mvhd->fCurrentTime;
    movie.nextTrackID = mvhd->fNextTrackID;
    for (const auto* trak : moov.All<ContainerAtom>(FCC("trak"))) {
        TrackData track;
        const OSErr err = TrackFromAtoms(*trak, dataSize, track);
        if (err != noErr) return err;
        // Compared before the track is added, so it can't match itself.
        for (const auto& other : movie.tracks)
            if (other.trackID == track.trackID) return invalidTrack;
        movie.tracks.push_back(std::move(track));
    }
    if (const auto* udta = moov.Get<UserDataAtom>(FCC("udta"))) {
        movie.hasUserData = true;
        movie.userData = udta->fItems;
    }
    return noErr;
}

// Offsets go out exactly as the sample tables hold them. WriteMovie relies on the result's size
// depending on wideOffsets but not on the offset values: it measures the atom once with
// provisional offsets, then builds it again with the final ones.
std::unique_ptr<ContainerAtom> AtomsFromMovie(const MovieData& movie, bool wideOffsets) {
    auto moov = std::make_unique<ContainerAtom>(FCC("moov"));
    auto mvhd = Make<MvhdAtom>();
    mvhd->fCreationTime = movie.creationTime;
    mvhd->fModificationTime = movie.modificationTime;
    mvhd->fTimeScale = movie.timeScale;
    mvhd->fDuration = movie.duration;
    mvhd->fPreferredRate = movie.preferredRate;
    mvhd->fPreferredVolume = movie.preferredVolume;
    mvhd->fMatrix = movie.matrix;
    mvhd->fPreviewTime = movie.previewTime;
    mvhd->fPreviewDuration = movie.previewDuration;
    mvhd->fPosterTime = movie.posterTime;
    mvhd->fSelectionTime = movie.selectionTime;
    mvhd->fSelectionDuration = movie.selectionDuration;
    mvhd->fCurrentTime = movie.currentTime;
    mvhd->fNextTrackID = movie.nextTrackID;
    moov->Add(std::move(mvhd));
    for (const auto& t : movie.tracks)
        moov->Add(TrackAtoms(t, wideOffsets));
    if (movie.hasUserData) {
        auto udta = Make<UserDataAtom>();
        udta->fItems = movie.userData;
        moov->Add(std::move(udta));
    }
    return moov;
}

} // namespace tb::qtf
