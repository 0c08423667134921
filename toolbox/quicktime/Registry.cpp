// The registries of live movies, tracks, media and user-data lists: every value a caller hands in is
// looked up before use, so a disposed movie or a random value gets an error and is never touched.
// NewMovie and DisposeMovie, and the counts the tests read.
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

// Turns the opaque values callers hold into live objects and back. Creation gives each object an
// id and enters it in the maps in State(), the Find functions accept just what those maps hold,
// and destruction takes the entries out before the memory goes. The maps own nothing: a movie owns
// its tracks, a track owns its media, and DestroyMovieObject frees the movie.
qtf::MediaData& MediaObject::Data() {
    return track->data.media;
}
const qtf::MediaData& MediaObject::Data() const {
    return track->data.media;
}

namespace {

// The value is a key and is never dereferenced. A miss sets `err` through Fail; a hit leaves the
// current error alone, so the calling function still has to set its own result.
template <typename T, typename V>
T* Lookup(const std::unordered_map<uintptr_t, T*>& registry, V value, OSErr err) {
    const auto it = registry.find(reinterpret_cast<uintptr_t>(value));
    if (!value || it == registry.end()) return Fail<T*>(err, nullptr);
    return it->second;
}

} // namespace

MovieObject* FindMovie(Movie m) {
    return Lookup(State().movies, m, invalidMovie);
}

TrackObject* FindTrack(Track t) {
    return Lookup(State().tracks, t, invalidTrack);
}

MediaObject* FindMedia(Media m) {
    return Lookup(State().media, m, invalidMedia);
}

UserDataObject* FindUserData(UserData u) {
    return Lookup(State().userData, u, paramErr);
}

MovieObject* CreateMovieObject() {
    auto* m = new MovieObject();
    const uint32_t now = MacSecondsNow();
    m->header.creationTime = now;
    m->header.modificationTime = now;
    m->anchorMs = NowMs();
    // Ids step by 8: in a fresh state the first movie gets 0x51540008 and its user-data list
    // 0x51540010.
    Register(State().movies, m);
    Register(State().userData, &m->userData);
    return m;
}

TrackObject* AddTrackObject(MovieObject& movie, qtf::TrackData&& data, bool withMedia) {
    auto track = std::make_unique<TrackObject>();
    track->movie = &movie;
    track->data = std::move(data);
    // The list moves to the registered object, which from here on is its one holder; the copy in
    // `data` is emptied.
    track->userData.items = std::move(track->data.userData);
    track->data.userData.clear();
    if (withMedia) {
        track->media = std::make_unique<MediaObject>();
        track->media->track = track.get();
        track->media->userData.items = std::move(track->data.media.userData);
        track->data.media.userData.clear();
        Register(State().media, track->media.get());
        Register(State().userData, &track->media->userData);
    }
    TrackObject* t = track.get();
    Register(State().tracks, t);
    Register(State().userData, &t->userData);
    // The registered pointers survive growth of this vector, because it moves the unique_ptrs and
    // not the tracks.
    movie.tracks.push_back(std::move(track));
    return t;
}

MovieObject* CreateMovieFromData(qtf::MovieData&& data, std::shared_ptr<qtf::ByteStream> source) {
    MovieObject* m = CreateMovieObject();
    // Taken out before the header is moved, so that `header` keeps no second set of tracks beside
    // the track objects.
    std::vector<qtf::TrackData> tracks = std::move(data.tracks);
    data.tracks.clear();
    m->userData.items = std::move(data.userData);
    data.userData.clear();
    // Replaces the creation and modification times set by CreateMovieObject with those in `data`;
    // the volume and time below must therefore be read after it.
    m->header = std::move(data);
    m->source = std::move(source);
    m->volume = m->header.preferredVolume;
    m->anchorTime = m->header.currentTime;
    for (auto& t : tracks)
        AddTrackObject(*m, std::move(t), true);
    return m;
}

// Needs the track and its media still alive, since Unregister reads their ids.
void DestroyTrackObject(TrackObject* track) {
    QTState& s = State();
    if (track->media) {
        Unregister(s.media, track->media.get());
        Unregister(s.userData, &track->media->userData);
    }
    Unregister(s.userData, &track->userData);
    Unregister(s.tracks, track);
}

void DestroyMovieObject(MovieObject* movie) {
    QTState& s = State();
    for (auto& t : movie->tracks)
        DestroyTrackObject(t.get());
    Unregister(s.userData, &movie->userData);
    Unregister(s.movies, movie);
    // Frees the tracks and media too, through their unique_ptrs, so it has to come last.
    delete movie;
}

} // namespace tb::qt

using namespace tb::qt;

Movie NewMovie(long flags) {
    MovieObject* m = CreateMovieObject();
    m->active = (flags & newMovieActive) != 0;
    SetError(noErr);
    return ToMovie(m);
}

// A second call with the same value stops at FindMovie with invalidMovie and is not counted.
void DisposeMovie(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    DestroyMovieObject(m);
    ++State().disposedMovies;
    SetError(noErr);
}

long TBQT_LiveMovies(void) {
    return long(State().movies.size());
}

long TBQT_DisposedMovies(void) {
    return State().disposedMovies;
}

namespace {
// Looks up like FindMovie but sets no error, so a test's reading does not disturb the error state.
MovieObject* Peek(Movie m) {
    const auto it = State().movies.find(reinterpret_cast<uintptr_t>(m));
    return it == State().movies.end() ? nullptr : it->second;
}
} // namespace

long TBQT_MoviePlayHints(Movie theMovie) {
    MovieObject* o = Peek(theMovie);
    return o ? o->playHints : 0;
}

Boolean TBQT_MovieProgressProc(Movie theMovie, MovieProgressUPP* proc, long* refcon) {
    MovieProgressUPP p = nullptr;
    long r = 0;
    // Null asks for the default procedure; an unknown movie answers a null procedure, refcon 0 and
    // false.
    if (!theMovie) {
        p = State().defaultProgressProc;
        r = State().defaultProgressRefcon;
    } else if (MovieObject* o = Peek(theMovie)) {
        p = o->progressProc;
        r = o->progressRefcon;
    }
    if (proc) *proc = p;
    if (refcon) *refcon = r;
    return p != nullptr;
}
