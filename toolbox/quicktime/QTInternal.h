// The Movie Toolbox's objects and its one state object: the registries that validate every movie,
// track, media and user-data value a caller hands in, the counts tests read, the clock, the procedures,
// the open movie files and the I/O counters.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QuickDraw.h"
#include "QuickTime.h"
#include "internal/MediaShared.h"
#include "quicktime/format/ByteStream.h"
#include "quicktime/format/MovieData.h"

namespace tb::qt {

struct MovieObject;
struct TrackObject;

// Every object a caller can name has an id that is never given out again, so a value that named a
// disposed object stays refused even when the memory is reused.
struct Named {
    uintptr_t id = 0;
};

struct UserDataObject : Named {
    qtf::UserDataList items;
};

// A media: its description lives in its track's data; samples added by AddMediaSample live in `store`.
struct MediaObject : Named {
    TrackObject* track = nullptr;
    UserDataObject userData;
    qtf::Bytes store;
    std::vector<uint8_t> chunkInStore; // per chunk: 1 when its bytes are in `store`
    bool editing = false;
    TB_MEDIA_SHARED qtf::MediaData& Data();
    const qtf::MediaData& Data() const;
};

// The codec that decodes a video track's frames, kept open from one picture of the track to the next
// (MoviePict.cpp).
struct TrackDecoder;
struct TrackDecoderDeleter {
    void operator()(TrackDecoder* decoder) const;
};

struct TrackObject : Named {
    MovieObject* movie = nullptr;
    qtf::TrackData data;
    std::unique_ptr<MediaObject> media;
    UserDataObject userData;
    // The world a text track draws into on MoviesTask (SetTrackGWorld); null: none.
    CGrafPtr world = nullptr;
    GDHandle device = nullptr;
    std::unique_ptr<TrackDecoder, TrackDecoderDeleter> decoder;
};

struct MovieObject : Named {
    qtf::MovieData header; // its tracks live in `tracks`
    std::vector<std::unique_ptr<TrackObject>> tracks;
    UserDataObject userData;
    // Where the movie's own sample data lies (null for a movie made in memory).
    std::shared_ptr<qtf::ByteStream> source;
    std::string sourcePath; // when the source is a file
    qtf::Bytes defaultDataRef;
    OSType defaultDataRefType = 0;
    bool hasDefaultDataRef = false;
    // The clock: the time at `anchorMs` of the toolbox clock, running at `rate`.
    int64_t anchorTime = 0;
    int64_t anchorMs = 0;
    Fixed rate = 0;
    TimeValue activeStart = -1; // -1: the whole movie
    TimeValue activeDuration = 0;
    short volume = 0x100;
    bool active = false;
    long playHints = 0;
    MovieProgressUPP progressProc = nullptr;
    long progressRefcon = 0;
    Boolean volumeMetering = false;
    UInt32 frequencyBands = 0;
    // The display clip's bounds (SetMovieDisplayClipRgn); an empty region clips nothing.
    bool displayClipped = false;
    Rect displayClip = {0, 0, 0, 0};
};

struct OpenMovieFileRecord {
    std::string path;
    FSSpec spec;
    SInt8 permission = 0;
};

// The last movie put on the scrap, kept over the samples it was made from: what the scrap holds is
// the movie flattened, and while it still holds those bytes a paste reaches the original samples.
struct ScrapMovie {
    bool valid = false;
    qtf::MovieData data;
    std::shared_ptr<qtf::ByteStream> source;
    std::string sourcePath;
    qtf::Bytes bytes; // what went onto the scrap
};

struct QTState {
    OSErr moviesError = noErr;
    OSErr stickyError = noErr;
    MoviesErrorUPP errorProc = nullptr;
    long errorRefcon = 0;
    OSErr enterMoviesError = noErr;
    long enterMoviesCount = 0;
    bool entered = false;
    // The progress procedure that hears loads while a movie is being made (SetMovieProgressProc of nil).
    MovieProgressUPP defaultProgressProc = nullptr;
    long defaultProgressRefcon = 0;

    std::unordered_map<uintptr_t, MovieObject*> movies;
    std::unordered_map<uintptr_t, TrackObject*> tracks;
    std::unordered_map<uintptr_t, MediaObject*> media;
    std::unordered_map<uintptr_t, UserDataObject*> userData; // every user-data list, owned or standalone
    std::unordered_set<UserDataObject*> standaloneUserData;
    uintptr_t nextId = 0x51540000; // ids step by 8 from here
    long disposedMovies = 0;

    bool manualClock = false;
    int64_t manualMs = 0;

    std::unordered_map<short, OpenMovieFileRecord> movieFiles;
    short nextMovieFileRef = kMovieFileRefNumBase;

    qtf::IOCounters io;

    // Audio as the test controls set it: the meters' levels, the device's channels, the bands granted.
    std::vector<float> meterLevels;
    long deviceChannels = 2;
    UInt32 maxFrequencyBands = 32;
    ScrapMovie scrapMovie;
};

QTState& State();
void ResetState();

// The audio mixes the meters know.
bool KnownAudioMix(FourCharCode mix);

// ---- errors: every call ends by setting its result (which also feeds the sticky error and the
// error procedure).
void SetError(OSErr err);
template <typename T> T Fail(OSErr err, T value) {
    SetError(err);
    return value;
}

// ---- validation through the registries (invalidMovie, invalidTrack, invalidMedia, paramErr).
TB_MEDIA_SHARED MovieObject* FindMovie(Movie m);
TrackObject* FindTrack(Track t);
TB_MEDIA_SHARED MediaObject* FindMedia(Media m);
UserDataObject* FindUserData(UserData u);
inline Movie ToMovie(const MovieObject* o) {
    return o ? reinterpret_cast<Movie>(o->id) : nullptr;
}
inline Track ToTrack(const TrackObject* o) {
    return o ? reinterpret_cast<Track>(o->id) : nullptr;
}
inline Media ToMedia(const MediaObject* o) {
    return o ? reinterpret_cast<Media>(o->id) : nullptr;
}
inline UserData ToUserData(const UserDataObject* o) {
    return o ? reinterpret_cast<UserData>(o->id) : nullptr;
}
// Gives the object its id and enters it in its registry; Unregister takes it out.
template <typename T> void Register(std::unordered_map<uintptr_t, T*>& registry, T* object) {
    object->id = (State().nextId += 8);
    registry[object->id] = object;
}
template <typename T> void Unregister(std::unordered_map<uintptr_t, T*>& registry, T* object) {
    registry.erase(object->id);
}

// ---- making and disposing (registered and unregistered as a whole)
MovieObject* CreateMovieObject(); // registered, empty, dated now
// A movie from its file description and the stream that holds its data.
MovieObject* CreateMovieFromData(qtf::MovieData&& data, std::shared_ptr<qtf::ByteStream> source);
TrackObject* AddTrackObject(MovieObject& movie, qtf::TrackData&& data, bool withMedia);
void DestroyTrackObject(TrackObject* track); // unregisters it and its media; the caller erases it
void DestroyMovieObject(MovieObject* movie);

// ---- the clock
int64_t NowMs();
// The movie's time now (movie time scale), after stopping it at the end of its active segment.
int64_t CurrentTime(MovieObject& m);
void SetCurrentTime(MovieObject& m, int64_t time);
void SetRate(MovieObject& m, Fixed rate);
// Seconds since 1 January 1904 now.
uint32_t MacSecondsNow();

// Draws the movie's text tracks that have a world of their own at the movie's time (TextMedia.cpp).
void DrawTrackWorlds(MovieObject& m);

// ---- movie geometry and media
TB_MEDIA_SHARED uint64_t MovieDuration(const MovieObject& m);
void RecomputeDuration(MovieObject& m);
bool IsVisual(OSType mediaType);
bool MediaHas(OSType mediaType, OSType characteristic);
// The track time that maps into the media, as a media time; false in an empty edit or outside.
struct EditSpan {
    int64_t trackStart = 0; // movie time scale
    int64_t trackEnd = 0;
    int64_t mediaStart = 0; // media time scale
};
TB_MEDIA_SHARED bool TrackToMediaTime(const TrackObject& t, int64_t trackTime, int64_t& mediaTime,
                                      EditSpan& edit);
// The track's edits (one covering the whole media when the file has no edit list).
std::vector<qtf::EditEntry> EffectiveEdits(const TrackObject& t);
// A sample's bytes (0-based index), from the movie's source or the media's store.
TB_MEDIA_SHARED OSErr ReadSample(MediaObject& media, uint32_t index, qtf::Bytes& data);
// The chunk reader that copies the movie's samples when it is written.
bool ReadChunk(const MovieObject& m, const std::vector<TrackObject*>& tracks, size_t track, size_t chunk,
               uint64_t size, qtf::Bytes& data);
// The movie as a file would hold it (the tracks given, all when null).
qtf::MovieData Describe(const MovieObject& m, const std::vector<TrackObject*>& tracks);

// ---- data references and files. Paths of specifications go through the File Manager's exported
// calls, so the glue library of the Windows build reaches them across its boundary.
TB_MEDIA_SHARED OSErr SpecToPath(const FSSpec& spec, std::string& path);
OSErr PathToSpec(const std::string& path, FSSpec& spec);
OSErr OpenSourceFile(const std::string& path, std::shared_ptr<qtf::ByteStream>& stream);
OSErr MovieFromStream(std::shared_ptr<qtf::ByteStream> stream, MovieObject*& movie);
OSErr AliasPath(Handle alias, std::string& path);
OSErr MakeAlias(const FSSpec& spec, Handle& alias);
TB_MEDIA_SHARED OSErr ReportProgress(MovieProgressUPP proc, long refcon, Movie movie, short message,
                                     short operation, Fixed fraction);

} // namespace tb::qt
