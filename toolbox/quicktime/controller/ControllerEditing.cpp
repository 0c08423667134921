// Editing through the controller: cut, copy, clear and paste of the movie's selection, done on the
// tracks' edit lists (the samples stay where they are), and one level of undo.
#include <algorithm>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"
#include "quicktime/controller/ControllerInternal.h"

namespace tb::mc {

namespace {

using qtf::EditEntry;
using Edits = std::vector<EditEntry>;

int64_t ToMedia(int64_t v, const qt::TrackObject& t) {
    const uint32_t movieScale = t.movie->header.timeScale ? t.movie->header.timeScale : 600;
    const uint32_t mediaScale = t.data.media.timeScale ? t.data.media.timeScale : movieScale;
    return v * int64_t(mediaScale) / int64_t(movieScale);
}

// The part of the edits over [from, to) (movie time), and what remains once it is taken out.
void Split(const qt::TrackObject& t, const Edits& edits, uint64_t from, uint64_t to, Edits& inside,
           Edits& outside) {
    uint64_t pos = 0;
    for (const EditEntry& e : edits) {
        const uint64_t end = pos + e.duration;
        auto piece = [&](uint64_t a, uint64_t b, Edits& into) {
            if (b <= a) return;
            EditEntry p = e;
            p.duration = b - a;
            if (p.mediaTime >= 0) p.mediaTime += ToMedia(int64_t(a - pos), t);
            into.push_back(p);
        };
        piece(pos, std::min(end, from), outside);
        piece(std::max(pos, from), std::min(end, to), inside);
        piece(std::max(pos, to), end, outside);
        pos = end;
    }
    // A selection past the end of a shorter track takes nothing from it.
}

uint64_t Length(const Edits& edits) {
    uint64_t n = 0;
    for (const EditEntry& e : edits)
        n += e.duration;
    return n;
}

void SetEdits(qt::TrackObject& t, Edits edits) {
    t.data.duration = Length(edits);
    t.data.edits = std::move(edits);
    t.data.hasEdits = true;
}

EditSnapshot Snapshot(const qt::MovieObject& m) {
    EditSnapshot s;
    for (const auto& t : m.tracks) {
        s.edits.push_back(t->data.edits);
        s.durations.push_back(t->data.duration);
        s.hadEdits.push_back(t->data.hasEdits);
    }
    s.selectionTime = TimeValue(m.header.selectionTime);
    s.selectionDuration = TimeValue(m.header.selectionDuration);
    return s;
}

void Restore(qt::MovieObject& m, const EditSnapshot& s) {
    for (size_t i = 0; i < m.tracks.size(); ++i) {
        auto& d = m.tracks[i]->data;
        if (i < s.edits.size()) {
            d.edits = s.edits[i];
            d.duration = s.durations[i];
            d.hasEdits = s.hadEdits[i];
        } else {
            // A track an edit added plays nothing once the edit is undone.
            d.edits.clear();
            d.duration = 0;
            d.hasEdits = true;
        }
    }
    m.header.selectionTime = uint32_t(s.selectionTime);
    m.header.selectionDuration = uint32_t(s.selectionDuration);
    qt::RecomputeDuration(m);
    qt::SetCurrentTime(m, qt::CurrentTime(m));
}

// The controller's movie, when editing is on and the movie is still alive.
qt::MovieObject* EditableMovie(ControllerObject* c) {
    if (!c || !c->editing || !c->movie) return nullptr;
    return qt::FindMovie(c->movie);
}

// A new movie holding the selection of `m`, over the same sample data.
qt::MovieObject* CopySelection(qt::MovieObject& m) {
    const uint64_t from = m.header.selectionTime, to = from + m.header.selectionDuration;
    std::vector<qt::TrackObject*> tracks;
    for (auto& t : m.tracks)
        tracks.push_back(t.get());
    qtf::MovieData data = qt::Describe(m, tracks);
    for (size_t i = 0; i < tracks.size(); ++i) {
        Edits inside, outside;
        Split(*tracks[i], qt::EffectiveEdits(*tracks[i]), from, to, inside, outside);
        data.tracks[i].duration = Length(inside);
        data.tracks[i].edits = std::move(inside);
        data.tracks[i].hasEdits = true;
    }
    data.selectionTime = 0;
    data.selectionDuration = 0;
    data.currentTime = 0;
    qt::MovieObject* copy = qt::CreateMovieFromData(std::move(data), m.source);
    copy->sourcePath = m.sourcePath;
    copy->defaultDataRef = m.defaultDataRef;
    copy->defaultDataRefType = m.defaultDataRefType;
    copy->hasDefaultDataRef = m.hasDefaultDataRef;
    // Samples a media holds in memory go with the copy.
    for (size_t i = 0; i < tracks.size() && i < copy->tracks.size(); ++i)
        if (tracks[i]->media && copy->tracks[i]->media) {
            copy->tracks[i]->media->store = tracks[i]->media->store;
            copy->tracks[i]->media->chunkInStore = tracks[i]->media->chunkInStore;
        }
    qt::RecomputeDuration(*copy);
    return copy;
}

// Takes the selection out of every track.
void ClearSelection(qt::MovieObject& m) {
    const uint64_t from = m.header.selectionTime, to = from + m.header.selectionDuration;
    for (auto& t : m.tracks) {
        Edits inside, outside;
        Split(*t, qt::EffectiveEdits(*t), from, to, inside, outside);
        SetEdits(*t, std::move(outside));
    }
    m.header.selectionDuration = 0;
    qt::RecomputeDuration(m);
    qt::SetCurrentTime(m, int64_t(from));
}

void Edited(MovieController mc, ControllerObject& c, EditSnapshot&& before) {
    c.undo = std::move(before);
    c.canUndo = true;
    if (c.attached) AttachBar(c);
    Act(mc, mcActionMovieEdited, nullptr);
}

bool HasSelection(const qt::MovieObject& m) {
    return m.header.selectionDuration > 0;
}

int64_t Rescale(int64_t v, uint32_t from, uint32_t to) {
    return from ? v * int64_t(to) / int64_t(from) : v;
}

// The samples a media time range of `from` covers, copied to the end of `into` (a media of the same
// time scale): the edit that plays them there, in the destination movie's time scale.
OSErr CopySamples(qt::TrackObject& from, qt::TrackObject& into, const EditEntry& e, uint32_t srcScale,
                  uint32_t dstScale, EditEntry& piece) {
    piece = EditEntry{uint64_t(Rescale(int64_t(e.duration), srcScale, dstScale)), -1, e.rate};
    if (e.mediaTime < 0) return noErr;
    const uint32_t mediaScale = from.data.media.timeScale;
    const int64_t end = e.mediaTime + Rescale(int64_t(e.duration), srcScale, mediaScale);
    Media source = qt::ToMedia(from.media.get()), target = qt::ToMedia(into.media.get());
    Handle data = NewHandle(0);
    Handle description = NewHandle(0);
    if (!data || !description) {
        if (data) DisposeHandle(data);
        return memFullErr;
    }
    OSErr err = BeginMediaEdits(target);
    for (int64_t t = e.mediaTime; err == noErr && t < end;) {
        long size = 0, count = 0, index = 0;
        TimeValue start = 0, each = 0, added = 0;
        short flags = 0;
        err =
            GetMediaSample(source, data, 0, &size, TimeValue(t), &start, &each,
                           reinterpret_cast<SampleDescriptionHandle>(description), &index, 1, &count, &flags);
        if (err != noErr) break;
        err = AddMediaSample(target, data, 0, (unsigned long)size, each,
                             reinterpret_cast<SampleDescriptionHandle>(description), 1, flags, &added);
        if (err != noErr) break;
        if (piece.mediaTime < 0) piece.mediaTime = added + (t - start);
        if (each <= 0) break;
        t = start + each;
    }
    if (err == noErr) err = EndMediaEdits(target);
    DisposeHandle(data);
    DisposeHandle(description);
    return err;
}

// Another movie's tracks go into tracks of this movie of the same media type and media time scale
// (new tracks where there are none), their samples copied; the other tracks get an empty stretch.
OSErr PasteForeign(qt::MovieObject& m, qt::MovieObject& src, uint64_t at, uint64_t& length) {
    const uint32_t srcScale = src.header.timeScale, dstScale = m.header.timeScale;
    length = uint64_t(Rescale(int64_t(qt::MovieDuration(src)), srcScale, dstScale));
    std::vector<std::pair<qt::TrackObject*, Edits>> pieces;
    for (auto& from : src.tracks) {
        if (!from->media) continue;
        qt::TrackObject* into = nullptr;
        for (auto& t : m.tracks) {
            bool used = false;
            for (auto& p : pieces)
                used = used || p.first == t.get();
            if (!used && t->media && t->data.media.mediaType == from->data.media.mediaType &&
                t->data.media.timeScale == from->data.media.timeScale) {
                into = t.get();
                break;
            }
        }
        if (!into) {
            Track track =
                NewMovieTrack(qt::ToMovie(&m), from->data.width, from->data.height, from->data.volume);
            if (!track) return GetMoviesError();
            if (!NewTrackMedia(track, from->data.media.mediaType, TimeScale(from->data.media.timeScale),
                               nullptr, 0))
                return GetMoviesError();
            into = qt::FindTrack(track);
            into->data.matrix = from->data.matrix;
        }
        Edits piece;
        for (const EditEntry& e : qt::EffectiveEdits(*from)) {
            EditEntry copied;
            const OSErr err = CopySamples(*from, *into, e, srcScale, dstScale, copied);
            if (err != noErr) return err;
            piece.push_back(copied);
        }
        pieces.push_back({into, std::move(piece)});
    }
    for (auto& t : m.tracks) {
        Edits head, tail, piece;
        Split(*t, qt::EffectiveEdits(*t), 0, at, head, tail);
        if (Length(head) < at) head.push_back({at - Length(head), -1, 0x10000});
        for (auto& p : pieces)
            if (p.first == t.get()) piece = p.second;
        if (Length(piece) < length) piece.push_back({length - Length(piece), -1, 0x10000});
        head.insert(head.end(), piece.begin(), piece.end());
        head.insert(head.end(), tail.begin(), tail.end());
        SetEdits(*t, std::move(head));
    }
    return noErr;
}

} // namespace

} // namespace tb::mc

using namespace tb::mc;

ComponentResult MCEnableEditing(MovieController mc, Boolean enabled) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    c->editing = enabled != 0;
    if (!c->editing) c->canUndo = false;
    return noErr;
}

long MCIsEditingEnabled(MovieController mc) {
    ControllerObject* c = Find(mc);
    return c && c->editing ? 1 : 0;
}

Movie MCCopy(MovieController mc) {
    tb::qt::MovieObject* m = EditableMovie(Find(mc));
    if (!m || !HasSelection(*m)) return nullptr;
    return tb::qt::ToMovie(CopySelection(*m));
}

Movie MCCut(MovieController mc) {
    ControllerObject* c = Find(mc);
    tb::qt::MovieObject* m = EditableMovie(c);
    if (!m || !HasSelection(*m)) return nullptr;
    EditSnapshot before = Snapshot(*m);
    tb::qt::MovieObject* copy = CopySelection(*m);
    ClearSelection(*m);
    Edited(mc, *c, std::move(before));
    return tb::qt::ToMovie(copy);
}

ComponentResult MCClear(MovieController mc) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    tb::qt::MovieObject* m = EditableMovie(c);
    if (!m) return cantDoThatInCurrentMode;
    if (!HasSelection(*m)) return noErr;
    EditSnapshot before = Snapshot(*m);
    ClearSelection(*m);
    Edited(mc, *c, std::move(before));
    return noErr;
}

// Pastes a movie at the selection, which it replaces. A movie made over the same sample data (a cut
// or copy of this movie, or the scrap's movie while it is one) goes in as edits, track by track
// (matched by track ID); any other movie's samples are copied into this movie's media.
ComponentResult MCPaste(MovieController mc, Movie srcMovie) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    tb::qt::MovieObject* m = EditableMovie(c);
    if (!m) return cantDoThatInCurrentMode;
    if (!srcMovie) {
        // The scrap's movie, made for the paste and gone after it.
        tb::qt::MovieObject* scrap = MovieFromScrap();
        if (!scrap) return noErr;
        const Movie temporary = tb::qt::ToMovie(scrap);
        const ComponentResult result = MCPaste(mc, temporary);
        DisposeMovie(temporary);
        return result;
    }
    tb::qt::MovieObject* src = tb::qt::FindMovie(srcMovie);
    if (!src) return invalidMovie;
    if (src == m) return paramErr;
    std::vector<tb::qt::TrackObject*> matches;
    bool sameSamples = m->source && src->source == m->source;
    for (auto& from : src->tracks) {
        tb::qt::TrackObject* into = nullptr;
        for (auto& t : m->tracks)
            if (t->data.trackID == from->data.trackID) into = t.get();
        if (!into) sameSamples = false;
        matches.push_back(into);
    }
    if (!sameSamples) {
        EditSnapshot before = Snapshot(*m);
        const size_t tracksBefore = m->tracks.size();
        const uint64_t at = m->header.selectionTime;
        ClearSelection(*m);
        uint64_t length = 0;
        const OSErr err = PasteForeign(*m, *src, at, length);
        if (err != noErr) {
            // Tracks the paste added go again; the others get their edits back.
            while (m->tracks.size() > tracksBefore)
                DisposeMovieTrack(tb::qt::ToTrack(m->tracks.back().get()));
            Restore(*m, before);
            return err;
        }
        m->header.selectionTime = uint32_t(at);
        m->header.selectionDuration = uint32_t(length);
        tb::qt::RecomputeDuration(*m);
        Edited(mc, *c, std::move(before));
        return noErr;
    }
    EditSnapshot before = Snapshot(*m);
    const uint64_t at = m->header.selectionTime;
    ClearSelection(*m);
    const uint64_t length = tb::qt::MovieDuration(*src);
    for (auto& t : m->tracks) {
        Edits head, tail;
        Split(*t, tb::qt::EffectiveEdits(*t), 0, at, head, tail);
        if (Length(head) < at && !tail.empty()) head.push_back({at - Length(head), -1, 0x10000});
        Edits piece;
        for (size_t i = 0; i < matches.size(); ++i)
            if (matches[i] == t.get()) piece = tb::qt::EffectiveEdits(*src->tracks[i]);
        if (Length(piece) < length && !tail.empty()) piece.push_back({length - Length(piece), -1, 0x10000});
        head.insert(head.end(), piece.begin(), piece.end());
        head.insert(head.end(), tail.begin(), tail.end());
        SetEdits(*t, std::move(head));
    }
    m->header.selectionTime = uint32_t(at);
    m->header.selectionDuration = uint32_t(length);
    tb::qt::RecomputeDuration(*m);
    Edited(mc, *c, std::move(before));
    return noErr;
}

// Puts back what the last edit changed; a second undo redoes it.
ComponentResult MCUndo(MovieController mc) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    tb::qt::MovieObject* m = EditableMovie(c);
    if (!m) return cantDoThatInCurrentMode;
    if (!c->canUndo) return noErr;
    EditSnapshot now = Snapshot(*m);
    Restore(*m, c->undo);
    Edited(mc, *c, std::move(now));
    return noErr;
}
