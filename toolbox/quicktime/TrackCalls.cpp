// Tracks: finding them by index, type, characteristic and ID; their header properties; their edits
// (offset, inserted media) and the interesting times of their samples.
#include <algorithm>
#include <cmath>

#include "QuickTime.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

// Track calls look up their object, read or change its stored data and record a result with
// SetError. Timing rests on a list of edits, which EffectiveEdits supplies even for tracks that
// store none: edit durations count in the movie's time scale, edit media times in the media's, and
// a negative media time marks a gap. TrackToMediaTime walks that list, and the interesting-time
// search builds on both. Calls that change the edits must store the list, set hasEdits, add up the
// track's duration and then recompute the movie's.
bool IsVisual(OSType type) {
    switch (type) {
    case VideoMediaType:
    case TextMediaType:
    case SpriteMediaType:
    case kQTVRQTVRType:
    case QTVRPanoramaType:
    case QTVRObjectType:
    case MPEGMediaType:
        return true;
    default:
        return false;
    }
}

// MPEG media answer to both the visual and the audio characteristic, as one track can carry both.
// An unknown characteristic matches nothing.
bool MediaHas(OSType type, OSType characteristic) {
    switch (characteristic) {
    case VisualMediaCharacteristic:
        return IsVisual(type);
    case AudioMediaCharacteristic:
        return type == SoundMediaType || type == MusicMediaType || type == MPEGMediaType;
    case kCharacteristicHasVideoFrameRate:
        return type == VideoMediaType || type == MPEGMediaType;
    case kCharacteristicIsAnMpegTrack:
        return type == MPEGMediaType;
    case kCharacteristicProvidesActions:
        return type == SpriteMediaType;
    default:
        return false;
    }
}

namespace {

// Rounds down, also below zero: 1001 from scale 30000 to 600 is 20.02 and gives 20, while -1 from
// 600 to 30 gives -1 and not 0. A zero source scale returns the value unchanged, which avoids
// dividing by it.
int64_t Rescale(int64_t v, uint32_t from, uint32_t to) {
    if (from == to || from == 0) return v;
    return int64_t(std::floor(double(v) * to / from));
}

// Media without a time scale count as 600 units per second.
uint32_t MediaScale(const TrackObject& t) {
    return t.data.media.timeScale ? t.data.media.timeScale : 600;
}

uint32_t MovieScale(const TrackObject& t) {
    return t.movie->header.timeScale;
}

} // namespace

std::vector<qtf::EditEntry> EffectiveEdits(const TrackObject& t) {
    // Without an edit list, a track of some duration shows its media from the start; a new track
    // shows nothing until media is inserted into it.
    if (t.data.hasEdits) return t.data.edits;
    // An empty list makes time lookups fail and lets InsertMediaIntoTrack start from nothing.
    if (t.data.duration == 0) return {};
    // The rate 0x10000 is 1.0 in fixed point.
    return {qtf::EditEntry{t.data.duration, 0, 0x10000}};
}

// Also hands back the edit that was hit, so callers can clip to it. With a gap of 300 and then 600
// units from media time 0, track time 400 lies 100 into the second edit; at movie scale 600 and
// media scale 30000 that is media time 5000.
bool TrackToMediaTime(const TrackObject& t, int64_t trackTime, int64_t& mediaTime, EditSpan& edit) {
    int64_t start = 0;
    for (const auto& e : EffectiveEdits(t)) {
        const int64_t end = start + int64_t(e.duration);
        // The end is exclusive, so a time on a boundary belongs to the later edit and an edit of
        // no length is never hit.
        if (trackTime >= start && trackTime < end) {
            if (e.mediaTime < 0) return false;
            edit = {start, end, e.mediaTime};
            mediaTime = e.mediaTime + Rescale(trackTime - start, MovieScale(t), MediaScale(t));
            return true;
        }
        start = end;
    }
    return false;
}

} // namespace tb::qt

using namespace tb::qt;

// Declares the local `t` from a parameter that must be named theTrack. Functions returning void
// pass an empty argument. Like any macro of two statements, it must stand at the top of the body.
#define TRACK_OR_RETURN(value)                                                                               \
    TrackObject* t = FindTrack(theTrack);                                                                    \
    if (!t) return value

long GetMovieTrackCount(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return 0;
    SetError(noErr);
    return long(m->tracks.size());
}

Track GetMovieIndTrack(Movie theMovie, long index) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    // Indexes count from 1, so 0 is an error.
    if (index < 1 || size_t(index) > m->tracks.size()) return Fail<Track>(badTrackIndex, nullptr);
    SetError(noErr);
    return ToTrack(m->tracks[size_t(index - 1)].get());
}

// The index counts matching tracks only: with sound, video, video, index 2 for video is the third
// track. Finding none answers null but records noErr, unlike GetMovieIndTrack and GetMovieTrack.
Track GetMovieIndTrackType(Movie theMovie, long index, OSType trackType, long flags) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    long found = 0;
    for (const auto& track : m->tracks) {
        const auto& d = track->data;
        // Bit 0 of the track flags means enabled; skipped tracks don't use up an index.
        if ((flags & movieTrackEnabledOnly) && !(d.flags & 1)) continue;
        const bool match = (flags & movieTrackCharacteristic) ? MediaHas(d.media.mediaType, trackType)
                                                              : d.media.mediaType == trackType;
        if (match && ++found == index) {
            SetError(noErr);
            return ToTrack(track.get());
        }
    }
    SetError(noErr);
    return nullptr;
}

Track GetMovieTrack(Movie theMovie, long trackID) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    for (const auto& track : m->tracks)
        if (track->data.trackID == uint32_t(trackID)) {
            SetError(noErr);
            return ToTrack(track.get());
        }
    return Fail<Track>(trackIDNotFound, nullptr);
}

Track QTVRGetQTVRTrack(Movie theMovie, long index) {
    return GetMovieIndTrackType(theMovie, index, kQTVRQTVRType, movieTrackMediaType);
}

Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short trackVolume) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    if (width < 0 || height < 0) return Fail<Track>(paramErr, nullptr);
    tb::qtf::TrackData d;
    uint32_t id = m->header.nextTrackID;
    // The header's next ID may lag behind the tracks, so the new ID is raised above every existing
    // one. A next ID of 2 with tracks 1 and 5 gives 6, and the header then holds 7.
    for (const auto& track : m->tracks)
        id = std::max(id, track->data.trackID + 1);
    // Zero is not a valid track ID, so 1 takes its place.
    d.trackID = id ? id : 1;
    m->header.nextTrackID = d.trackID + 1;
    d.creationTime = d.modificationTime = MacSecondsNow();
    d.width = width;
    d.height = height;
    d.volume = trackVolume;
    TrackObject* t = AddTrackObject(*m, std::move(d), false);
    SetError(noErr);
    return ToTrack(t);
}

void DisposeMovieTrack(Track theTrack) {
    TRACK_OR_RETURN();
    // Read now, because erasing the track from the list frees the object t points to. After that,
    // neither t nor theTrack may be used.
    MovieObject* m = t->movie;
    DestroyTrackObject(t);
    m->tracks.erase(std::remove_if(m->tracks.begin(), m->tracks.end(),
                                   [t](const std::unique_ptr<TrackObject>& p) { return p.get() == t; }),
                    m->tracks.end());
    // Must follow the removal, or the old track would still count towards the movie's length.
    RecomputeDuration(*m);
    SetError(noErr);
}

long GetTrackID(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return long(t->data.trackID);
}

Movie GetTrackMovie(Track theTrack) {
    TRACK_OR_RETURN(nullptr);
    SetError(noErr);
    return ToMovie(t->movie);
}

Boolean GetTrackEnabled(Track theTrack) {
    TRACK_OR_RETURN(false);
    SetError(noErr);
    return (t->data.flags & 1) != 0;
}

void SetTrackEnabled(Track theTrack, Boolean isEnabled) {
    TRACK_OR_RETURN();
    // Changes bit 0 alone, since the usage bits share this word.
    t->data.flags = isEnabled ? (t->data.flags | 1) : (t->data.flags & ~1u);
    SetError(noErr);
}

void GetTrackDimensions(Track theTrack, Fixed* width, Fixed* height) {
    TRACK_OR_RETURN();
    if (width) *width = t->data.width;
    if (height) *height = t->data.height;
    SetError(noErr);
}

void SetTrackDimensions(Track theTrack, Fixed width, Fixed height) {
    TRACK_OR_RETURN();
    if (width < 0 || height < 0) return SetError(paramErr);
    t->data.width = width;
    t->data.height = height;
    SetError(noErr);
}

void GetTrackMatrix(Track theTrack, MatrixRecord* matrix) {
    TRACK_OR_RETURN();
    if (!matrix) return SetError(paramErr);
    *matrix = tb::qt::StoredToRecord(t->data.matrix);
    SetError(noErr);
}

void SetTrackMatrix(Track theTrack, const MatrixRecord* matrix) {
    TRACK_OR_RETURN();
    // A null matrix resets the track to the identity instead of being an error.
    if (!matrix) {
        t->data.matrix = tb::qtf::IdentityMatrix();
        return SetError(noErr);
    }
    tb::qt::RecordToStored(*matrix, t->data.matrix);
    SetError(noErr);
}

long GetTrackUsage(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return long(t->data.flags & (trackUsageInMovie | trackUsageInPreview | trackUsageInPoster));
}

void SetTrackUsage(Track theTrack, long usage) {
    TRACK_OR_RETURN();
    const uint32_t mask = trackUsageInMovie | trackUsageInPreview | trackUsageInPoster;
    // Bits outside the mask are dropped from the request, and the track keeps its own, so the
    // enabled state survives.
    t->data.flags = (t->data.flags & ~mask) | (uint32_t(usage) & mask);
    SetError(noErr);
}

TimeValue GetTrackDuration(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return TimeValue(t->data.duration);
}

TimeValue GetTrackOffset(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    const auto& e = t->data.edits;
    // The offset is not stored by itself: it is the length of a gap at the head of the edit list,
    // and 0 without one.
    return t->data.hasEdits && !e.empty() && e[0].mediaTime < 0 ? TimeValue(e[0].duration) : 0;
}

// Replaces the leading gap and does not add to it. A gap of 300 before 600 units of media, set to
// 100, becomes 100 and 600, with a duration of 700. An offset of 0 just removes the gap.
void SetTrackOffset(Track theTrack, TimeValue movieOffsetTime) {
    TRACK_OR_RETURN();
    if (movieOffsetTime < 0) return SetError(invalidTime);
    // Starting from the effective edits keeps the media of a track without a stored list; the
    // implied edit becomes a real one here.
    auto edits = EffectiveEdits(*t);
    if (!edits.empty() && edits[0].mediaTime < 0) edits.erase(edits.begin());
    if (movieOffsetTime > 0)
        edits.insert(edits.begin(), tb::qtf::EditEntry{uint64_t(movieOffsetTime), -1, 0x10000});
    t->data.edits = edits;
    // Without this flag EffectiveEdits would ignore the list just stored.
    t->data.hasEdits = true;
    uint64_t d = 0;
    for (const auto& e : edits)
        d += e.duration;
    t->data.duration = d;
    RecomputeDuration(*t->movie);
    SetError(noErr);
}

short GetTrackVolume(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return t->data.volume;
}

void SetTrackVolume(Track theTrack, short volume) {
    TRACK_OR_RETURN();
    t->data.volume = volume;
    SetError(noErr);
}

short GetTrackLayer(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return t->data.layer;
}

void SetTrackLayer(Track theTrack, short layer) {
    TRACK_OR_RETURN();
    t->data.layer = layer;
    SetError(noErr);
}

unsigned long GetTrackCreationTime(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return (unsigned long)(t->data.creationTime);
}

unsigned long GetTrackModificationTime(Track theTrack) {
    TRACK_OR_RETURN(0);
    SetError(noErr);
    return (unsigned long)(t->data.modificationTime);
}

namespace {

// A sample's start in track time and its duration in the movie's time scale, clipped to its edit.
void SampleSpan(const TrackObject& t, const EditSpan& edit, uint64_t start, uint32_t duration, int64_t& at,
                int64_t& length) {
    // Sample times come in the media's scale, while the edit's bounds are in the movie's.
    const uint32_t ms = MediaScale(t), Ms = MovieScale(t);
    at = edit.trackStart + Rescale(int64_t(start) - edit.mediaStart, ms, Ms);
    int64_t end = edit.trackStart + Rescale(int64_t(start + duration) - edit.mediaStart, ms, Ms);
    // With equal scales and an edit from 300 to 900 showing media from 50, a sample at 40 lasting
    // 20 runs from 290 to 310. Its visible part starts at 300 and lasts 10.
    at = std::max(at, edit.trackStart);
    end = std::min(end, edit.trackEnd);
    length = std::max<int64_t>(0, end - at);
}

bool IsSync(const tb::qtf::SampleTable& s, uint32_t index) {
    // Without a sync table every sample is a sync sample. The table counts samples from 1, the
    // index from 0.
    return !s.hasSyncTable ||
           std::find(s.syncSamples.begin(), s.syncSamples.end(), index + 1) != s.syncSamples.end();
}

// The interesting sample time from `time` in the direction of the rate.
bool NextSampleTime(const TrackObject& t, short flags, int64_t time, Fixed rate, int64_t& at,
                    int64_t& length) {
    const auto& table = t.data.media.samples;
    int64_t mediaTime = 0;
    EditSpan edit;
    // A time inside a gap or past the end has no sample to start from, so the search fails.
    if (!TrackToMediaTime(t, time, mediaTime, edit)) return false;
    uint32_t index = 0, duration = 0;
    uint64_t start = 0;
    if (!table.SampleAtTime(uint64_t(mediaTime), index, start, duration)) return false;
    const bool edgeOK = (flags & nextTimeEdgeOK) != 0;
    const bool syncOnly = (flags & nextTimeSyncSample) != 0;
    SampleSpan(t, edit, start, duration, at, length);
    // Steps to another sample of the same edit.
    auto moveTo = [&](int64_t i) {
        // Negative indexes are caught before the cast to unsigned; the table itself refuses an
        // index past its last sample.
        if (i < 0 || !table.SampleTiming(uint32_t(i), start, duration)) return false;
        index = uint32_t(i);
        if (int64_t(start) < edit.mediaStart) return false;
        SampleSpan(t, edit, start, duration, at, length);
        // A sample that begins at or after the edit's end is not shown by it.
        return at < edit.trackEnd;
    };
    if (rate < 0) {
        // Going back, a time inside a sample answers that sample's own start. With samples of 20
        // units, 50 gives 40, and 40 gives 20 unless edges are allowed.
        if (at == time && !edgeOK && !moveTo(int64_t(index) - 1)) return false;
        while (syncOnly && !IsSync(table, index))
            if (!moveTo(int64_t(index) - 1)) return false;
    } else {
        // Going forward, the current sample counts only when the time is exactly its start and
        // edges are allowed. With samples of 20 units, 50 gives 60, and 40 gives 60 or, with
        // edges, 40. A rate of zero also searches forward.
        if (!(at == time && edgeOK) && !moveTo(int64_t(index) + 1)) return false;
        // Keeps stepping the same way until a sync sample turns up; leaving the edit first is a
        // failure.
        while (syncOnly && !IsSync(table, index))
            if (!moveTo(int64_t(index) + 1)) return false;
    }
    return true;
}

// The next edit boundary from `time` in the direction of the rate.
bool NextEditTime(const TrackObject& t, short flags, int64_t time, Fixed rate, int64_t& at, int64_t& length) {
    const bool edgeOK = (flags & nextTimeEdgeOK) != 0;
    int64_t start = 0;
    bool found = false;
    for (const auto& e : EffectiveEdits(t)) {
        const int64_t end = start + int64_t(e.duration);
        // Tests the starts of edits, not the end of the track. For starts at 0, 300 and 900, time
        // 300 gives 900 forwards and 0 backwards, or 300 either way when edges are allowed.
        const bool hit = rate < 0 ? (start < time || (edgeOK && start == time))
                                  : (start > time || (edgeOK && start == time));
        // Edits come in rising order, so the nearest one is the first hit forwards but the last
        // hit backwards, which is why later hits overwrite earlier ones there.
        if (hit && (rate < 0 || !found)) {
            at = start;
            length = end - start;
            found = true;
        }
        start = end;
    }
    return found;
}

} // namespace

void GetTrackNextInterestingTime(Track theTrack, short interestingTimeFlags, TimeValue time, Fixed rate,
                                 TimeValue* interestingTime, TimeValue* interestingDuration) {
    // Set before the track is looked up. Finding nothing still records noErr, so -1 is how the
    // caller tells.
    if (interestingTime) *interestingTime = -1;
    if (interestingDuration) *interestingDuration = 0;
    TRACK_OR_RETURN();
    int64_t at = -1, length = 0;
    bool found = false;
    // Sample flags win over edit flags when both are given.
    if (interestingTimeFlags & (nextTimeMediaSample | nextTimeSyncSample))
        found = NextSampleTime(*t, interestingTimeFlags, time, rate, at, length);
    else if (interestingTimeFlags & (nextTimeMediaEdit | nextTimeTrackEdit))
        found = NextEditTime(*t, interestingTimeFlags, time, rate, at, length);
    if (found) {
        if (interestingTime) *interestingTime = TimeValue(at);
        if (interestingDuration) *interestingDuration = TimeValue(length);
    }
    SetError(noErr);
}

OSErr InsertMediaIntoTrack(Track theTrack, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                           Fixed mediaRate) {
    TRACK_OR_RETURN(GetMoviesError());
    if (!t->media) return Fail<OSErr>(invalidMedia, invalidMedia);
    // The inserted range must lie inside the media. The sum is made in 64 bits, so two large times
    // can't wrap round and pass.
    if (mediaTime < 0 || mediaDuration < 0 ||
        uint64_t(mediaTime) + uint64_t(mediaDuration) > t->data.media.duration)
        return Fail<OSErr>(invalidDuration, invalidDuration);
    auto edits = EffectiveEdits(*t);
    uint64_t total = 0;
    for (const auto& e : edits)
        total += e.duration;
    // A negative start appends at the end of the track.
    const uint64_t at = trackStart < 0 ? total : uint64_t(trackStart);
    // Starting beyond the end needs a gap to reach it: a total of 600 and a start of 900 adds an
    // empty edit of 300.
    if (at > total) edits.push_back({at - total, -1, 0x10000});
    // Split the edit that holds the insertion point, then insert before the second half.
    uint64_t pos = 0;
    // Stays at the end of the list when the insertion point equals the total, which no edit in the
    // loop matches.
    size_t slot = edits.size();
    for (size_t i = 0; i < edits.size(); ++i) {
        if (at == pos) {
            slot = i;
            break;
        }
        // The start of the edit was ruled out above, so both halves have some length.
        if (at < pos + edits[i].duration) {
            tb::qtf::EditEntry second = edits[i];
            const uint64_t head = at - pos;
            edits[i].duration = head;
            second.duration -= head;
            // The second half resumes where the first stops. Splitting 600 units at 200, with
            // scales 600 and 30000, leaves 200 from media time 0 and 400 from media time 10000. A
            // gap keeps its negative marker in both halves.
            if (second.mediaTime >= 0)
                second.mediaTime += Rescale(int64_t(head), MovieScale(*t), MediaScale(*t));
            edits.insert(edits.begin() + long(i) + 1, second);
            slot = i + 1;
            break;
        }
        pos += edits[i].duration;
    }
    // The duration arrives in the media's scale but edits are measured in the movie's: 30000 units
    // at scale 30000 become 600 at scale 600.
    const uint64_t length = uint64_t(Rescale(mediaDuration, MediaScale(*t), MovieScale(*t)));
    // Later edits move back by this length and nothing is overwritten. A rate of 0 is taken as
    // normal speed.
    edits.insert(edits.begin() + long(slot),
                 tb::qtf::EditEntry{length, mediaTime, mediaRate ? mediaRate : 0x10000});
    t->data.edits = edits;
    t->data.hasEdits = true;
    t->data.duration = 0;
    for (const auto& e : edits)
        t->data.duration += e.duration;
    RecomputeDuration(*t->movie);
    SetError(noErr);
    return noErr;
}
