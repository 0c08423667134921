// The track commands. Each looks up its movie (-2010) and then its track by ID (the Movie Toolbox's
// error) before touching anything. A change the controller must know about refreshes it when the
// movie is shown in a live movie area (GetLiveMovieArea); a movie in no area is changed alone.
#include "movie/commands/TrackCommands.h"

#include <cstring>

#include "FixMath.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"
#include "framework/utils/ToolboxMisc.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/VRUtils.h"
#include "movie/area/CKavimoArea.h"
#include "movie/commands/MatrixCommands.h"
#include "movie/commands/MovieCommands.h"

namespace {

// The movie and its track, or the error that stops the command.
struct TrackRef {
    // Both members stay null until LookUp fills them. Every command here uses them only after
    // LookUp has returned noErr, so none tests them again.
    CMovie* movie = nullptr;
    Track track = nullptr;
};

// Resolves the movie first, because the track ID means something only within that movie.
// invalidMovie is the -2010 of a dead reference. GetMovieTrack has no error result of its own, so
// the toolbox's error is read right after it, before another call can replace it.
OSErr LookUp(long movie, long trackID, TrackRef* ref) {
    ref->movie = CMovieFactory::LiveMovie(movie);
    if (!ref->movie) return invalidMovie;
    ref->track = GetMovieTrack(ref->movie->fMovie, trackID);
    if (OSErr error = GetMoviesError()) return error;
    // A lookup that finds nothing without saying why still names no track.
    return ref->track ? OSErr(noErr) : OSErr(invalidTrack);
}

// Tells the controller of the movie's live area, if it is shown in one, that the movie changed.
void RefreshController(const CMovie* movie) {
    // A controller does not notice changes made straight to its movie through the toolbox, so it
    // must be told to bring itself up to date. Callers do this after the change has succeeded;
    // without a live area the call does nothing.
    if (CKavimoArea* area = GetLiveMovieArea(movie)) MCMovieChanged(area->fController, movie->fMovie);
}

// Has the movie's live area, if it is shown in one, drawn again.
void InvalidateArea(const CMovie* movie) {
    if (CKavimoArea* area = GetLiveMovieArea(movie)) area->DoInvalidate();
}

// Shared body of the setters that pass on one long. The setter is a plain function pointer, so
// callers hand in lambdas without captures, which also narrow the value to the toolbox's type. The
// controller is told only when the toolbox reports no error.
long SetAndRefresh(long movie, long trackID, void (*set)(Track, long), long value) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    set(ref.track, value);
    if (OSErr error = GetMoviesError()) return error;
    RefreshController(ref.movie);
    return noErr;
}

// Shared body of both date commands. The getter has the toolbox function's own signature, so
// GetTrackCreationTime and GetTrackModificationTime are passed directly. Outputs are zeroed before
// the lookup, so they stay zero on every early return.
long TrackDate(long movie, long trackID, DateBlock* date, long* time, unsigned long (*getter)(Track)) {
    *date = DateBlock{0, 0, 0};
    *time = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    unsigned long seconds = getter(ref.track);
    // The getter answers only a number, so a failure shows up nowhere but here. Checking before
    // SplitDate keeps a meaningless count from becoming a date.
    if (OSErr error = GetMoviesError()) return error;
    SplitDate(seconds, date, time);
    return noErr;
}

// The transfer modes a track may draw with, and whether each takes the operation colour.
bool GraphicsModeTakesColor(long mode, bool* known) {
    *known = true;
    // The answer is about colour only; whether the mode is accepted at all comes back through
    // known. Mode 258 gives false with known true, 260 gives true with known true, and 262 gives
    // false with known false, which KV_SetTrackGraphicsMode turns into paramErr.
    switch (mode) {
    case srcCopy:
    case ditherCopy:
    case 256: // graphicsModePreWhiteAlpha
    case 257: // graphicsModePreBlackAlpha
    case 258: // graphicsModeComposition
    case 259: // graphicsModeStraightAlpha
    case 261: // graphicsModePreMulColorAlpha
        return false;
    case blend:
    case addPin:
    case subPin:
    case transparent:
    case 260: // graphicsModeStraightAlphaBlend
        return true;
    default:
        *known = false;
        return false;
    }
}

// Goes from track to media to media handler, since the graphics mode belongs to the handler and
// not to the track. A null at either step without a toolbox error becomes invalidMedia, so noErr
// means the handler can be used.
OSErr HandlerOfTrack(Track track, MediaHandler* handler) {
    *handler = nullptr;
    Media media = GetTrackMedia(track);
    if (OSErr error = GetMoviesError()) return error;
    if (!media) return invalidMedia;
    *handler = GetMediaHandler(media);
    if (OSErr error = GetMoviesError()) return error;
    return *handler ? OSErr(noErr) : OSErr(invalidMedia);
}

} // namespace

long KV_GetTracks(long movie, CArray* trackIDs, CArray* trackTypes) {
    // The array kinds are checked before the movie is looked up, so a wrong kind gives paramErr
    // even for a dead reference. IDs need a longint array; types may go to a string or a text
    // array.
    if (!trackIDs || !trackIDs->IsArrayLongint()) return paramErr;
    if (!trackTypes || !(trackTypes->IsArrayString() || trackTypes->IsArrayText())) return paramErr;
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    long count = GetMovieTrackCount(m->fMovie);
    if (OSErr error = GetMoviesError()) return error;
    // Both arrays get one element per track before the loop, so entry i of one describes the same
    // track as entry i of the other. A movie without tracks leaves both at size 0.
    if (OSErr error = trackIDs->SetArraySize(count)) return error;
    if (OSErr error = trackTypes->SetArraySize(count)) return error;
    // Toolbox track indexes start at 1, and the same i addresses the array elements. A track or
    // media that cannot be had does not end the listing: its type stays 0, and a missing track
    // gets ID 0.
    for (long i = 1; i <= count; ++i) {
        Track track = GetMovieIndTrack(m->fMovie, i);
        OSType type = 0;
        if (track) {
            Media media = GetTrackMedia(track);
            if (media) GetMediaHandlerDescription(media, &type, nullptr, nullptr);
        }
        Str255 name;
        OSTypeToString(type, name);
        trackIDs->AtPut(i, long(track ? GetTrackID(track) : 0));
        // A text array holds text blocks, so the element is fetched and its text set through the
        // pointer. A string array takes the Pascal string itself.
        if (trackTypes->IsArrayText()) {
            CTextBlock* element = nullptr;
            trackTypes->At(i, &element);
            if (element) element->SetTo(name);
        } else {
            trackTypes->AtPut(i, static_cast<const unsigned char*>(name));
        }
    }
    return noErr;
}

long KV_AddTrack(long movie, long* trackID, const unsigned char* type) {
    *trackID = 0;
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    // The track starts with zero width, height and volume; the caller gives it those with the
    // other commands.
    Track track = NewMovieTrack(m->fMovie, 0, 0, 0);
    if (!track) {
        // Reading the error may reset it, so it is kept in a variable for both the test and the
        // answer. A null track with no error still has to fail, as invalidTrack.
        OSErr error = GetMoviesError();
        return error ? error : OSErr(invalidTrack);
    }
    // A movie made in memory has no default data reference: its media then has none either.
    Handle dataRef = nullptr;
    OSType dataRefType = 0;
    if (GetMovieDefaultDataRef(m->fMovie, &dataRef, &dataRefType) != noErr) dataRefType = 0;
    // The media takes the movie's time scale, so its times and the movie's count in the same
    // units. With scale 600, 300 units are half a second in both.
    Media media =
        NewTrackMedia(track, StringToOSType(type), GetMovieTimeScale(m->fMovie), dataRef, dataRefType);
    // The error is read before the data reference is disposed, so that it belongs to
    // NewTrackMedia. The handle is this function's to dispose, whether or not the media was made.
    OSErr error = GetMoviesError();
    if (dataRef) QTMLDisposeHandle(dataRef);
    if (!media || error != noErr) {
        // Without its media the new track is taken out again, so a failed command leaves no empty
        // track behind, and the ID stays 0.
        DisposeMovieTrack(track);
        return error ? error : OSErr(invalidMedia);
    }
    *trackID = long(GetTrackID(track));
    RefreshController(m);
    return noErr;
}

long KV_DeleteTrack(long movie, long trackID) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    // The track reference is dead after this call; only ref.movie is used from here on.
    DisposeMovieTrack(ref.track);
    if (OSErr error = GetMoviesError()) return error;
    RefreshController(ref.movie);
    return noErr;
}

long KV_SetTrackEnabled(long movie, long trackID, long enabled) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    Rect before;
    // Enabling or disabling a track can change the movie's box, so the box is taken on both sides
    // of the change and compared.
    GetMovieBox(ref.movie->fMovie, &before);
    // Only 1 enables; 0, 2 or -1 all disable.
    SetTrackEnabled(ref.track, enabled == 1);
    if (OSErr error = GetMoviesError()) return error;
    Rect after;
    GetMovieBox(ref.movie->fMovie, &after);
    // A movie in no area changes alone; one in an area is redrawn when its box changed.
    if (!EqualRect(&before, &after)) InvalidateArea(ref.movie);
    return noErr;
}

long KV_GetTrackEnabled(long movie, long trackID, long* enabled) {
    *enabled = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    *enabled = GetTrackEnabled(ref.track) ? 1 : 0;
    return GetMoviesError();
}

long KV_SetTrackName(long movie, long trackID, const unsigned char* name) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    return QTUtils_SetTrackName(ref.track, name);
}

long KV_GetTrackName(long movie, long trackID, unsigned char* name) {
    // A zero length byte makes the Pascal string empty, so a failed lookup hands back an empty
    // name.
    name[0] = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    QTUtils_GetTrackName(ref.track, name);
    return noErr;
}

// The usage is a set of toolbox flags passed on unchanged: 2 for the movie, 4 for the preview and
// 8 for the poster, so 10 means movie and poster.
long KV_SetTrackUsage(long movie, long trackID, long usage) {
    return SetAndRefresh(
        movie, trackID, [](Track t, long v) { SetTrackUsage(t, v); }, usage);
}

long KV_GetTrackUsage(long movie, long trackID, long* usage) {
    *usage = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    *usage = GetTrackUsage(ref.track);
    return GetMoviesError();
}

// The offset counts in the movie's time scale: at 600 units a second, 1200 starts the track two
// seconds in.
long KV_SetTrackOffset(long movie, long trackID, long offset) {
    return SetAndRefresh(
        movie, trackID, [](Track t, long v) { SetTrackOffset(t, TimeValue(v)); }, offset);
}

long KV_GetTrackOffset(long movie, long trackID, long* offset) {
    *offset = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    *offset = GetTrackOffset(ref.track);
    return GetMoviesError();
}

long KV_GetTrackDuration(long movie, long trackID, long* duration) {
    *duration = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    *duration = GetTrackDuration(ref.track);
    return GetMoviesError();
}

long KV_SetTrackDimensions(long movie, long trackID, double width, double height) {
    // Negative sizes are refused before the lookup, so they give paramErr even for a dead movie;
    // zero is accepted.
    if (width < 0.0 || height < 0.0) return paramErr;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    // The toolbox wants 16.16 fixed point: a width of 320.5 becomes 320.5 * 65536 = 21004288.
    SetTrackDimensions(ref.track, X2Fix(width), X2Fix(height));
    if (OSErr error = GetMoviesError()) return error;
    RefreshController(ref.movie);
    return noErr;
}

long KV_GetTrackDimensions(long movie, long trackID, double* width, double* height) {
    *width = 0.0;
    *height = 0.0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    // The sizes land in locals first, so an error leaves the caller's outputs at 0.
    Fixed w = 0, h = 0;
    GetTrackDimensions(ref.track, &w, &h);
    if (OSErr error = GetMoviesError()) return error;
    *width = Fix2X(w);
    *height = Fix2X(h);
    return noErr;
}

long KV_SetTrackVolume(long movie, long trackID, long volume) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    // The low 16 bits are kept and read as signed: 256 is full volume, and -256 becomes 0xFF00 and
    // then -256 again, so negative values, which mute the track, survive.
    SetTrackVolume(ref.track, short(volume & 0xFFFF));
    return GetMoviesError();
}

long KV_GetTrackVolume(long movie, long trackID, long* volume) {
    *volume = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    *volume = GetTrackVolume(ref.track);
    return GetMoviesError();
}

long KV_SetTrackMatrix(long movie, long trackID, CArray* matrix) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    MatrixRecord record;
    // The array is converted in full before the track is touched, so one that is refused leaves
    // the old matrix in place.
    if (OSErr error = ArrayRealToMatrix(matrix, &record)) return error;
    SetTrackMatrix(ref.track, &record);
    if (OSErr error = GetMoviesError()) return error;
    RefreshController(ref.movie);
    return noErr;
}

long KV_GetTrackMatrix(long movie, long trackID, CArray* matrix) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    MatrixRecord record;
    GetTrackMatrix(ref.track, &record);
    if (OSErr error = GetMoviesError()) return error;
    // The array is written only once the matrix has been read, so an earlier error leaves it as it
    // was.
    if (OSErr error = MatrixToArrayReal(&record, matrix)) return error;
    RefreshController(ref.movie);
    return noErr;
}

// The layer is narrowed to 16 signed bits, so 40000 arrives as -25536. Lower layers are drawn in
// front of higher ones.
long KV_SetTrackLayer(long movie, long trackID, long layer) {
    return SetAndRefresh(
        movie, trackID, [](Track t, long v) { SetTrackLayer(t, short(v)); }, layer);
}

long KV_GetTrackLayer(long movie, long trackID, long* layer) {
    *layer = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    *layer = GetTrackLayer(ref.track);
    return GetMoviesError();
}

long KV_SetTrackGraphicsMode(long movie, long trackID, long mode, long color) {
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    MediaHandler handler = nullptr;
    if (OSErr error = HandlerOfTrack(ref.track, &handler)) return error;
    RGBColor rgb = {0, 0, 0};
    FourD::GetRGBColor(color, &rgb);
    bool known = false;
    bool withColor = GraphicsModeTakesColor(mode, &known);
    if (!known) return paramErr;
    // Modes that ignore the colour get a null pointer instead of an unused one. This is a
    // component call, so its own result is the error and GetMoviesError is not asked.
    if (OSErr error = OSErr(MediaSetGraphicsMode(handler, mode, withColor ? &rgb : nullptr))) return error;
    RefreshController(ref.movie);
    return noErr;
}

long KV_GetTrackGraphicsMode(long movie, long trackID, long* mode, long* color) {
    *mode = 0;
    *color = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    MediaHandler handler = nullptr;
    if (OSErr error = HandlerOfTrack(ref.track, &handler)) return error;
    RGBColor rgb = {0, 0, 0};
    // The mode goes to a local, so the caller's mode stays 0 when the handler refuses.
    long got = 0;
    OSErr error = OSErr(MediaGetGraphicsMode(handler, &got, &rgb));
    // The colour is handed back whether or not the handler answered.
    *color = RGB2FourDColor(&rgb);
    if (error != noErr) return error;
    *mode = got;
    RefreshController(ref.movie);
    return noErr;
}

long KV_GetTrackCreationTime(long movie, long trackID, DateBlock* date, long* time) {
    return TrackDate(movie, trackID, date, time, GetTrackCreationTime);
}

long KV_GetTrackModificationTime(long movie, long trackID, DateBlock* date, long* time) {
    return TrackDate(movie, trackID, date, time, GetTrackModificationTime);
}

long KV_GetSampleTime(long movie, long trackID, long time, long* sampleStart, long* sampleDuration) {
    *sampleStart = -1;
    *sampleDuration = 0;
    TrackRef ref;
    if (OSErr error = LookUp(movie, trackID, &ref)) return error;
    // Looks for sample boundaries in the media and lets the starting time itself count as a hit.
    const short flags = nextTimeMediaSample | nextTimeEdgeOK;
    TimeValue start = -1, duration = 0;
    // Backwards from the time, edge included: the start of the sample that holds it.
    GetTrackNextInterestingTime(ref.track, flags, TimeValue(time), -fixed1, &start, nullptr);
    if (OSErr error = GetMoviesError()) return error;
    // Searching again from the start just found, edge included, stays on that sample and also
    // fetches its duration. With samples of 100 units from 0, time 250 gives 200 first, then 200
    // with duration 100.
    GetTrackNextInterestingTime(ref.track, flags, start, -fixed1, &start, &duration);
    *sampleStart = start;
    *sampleDuration = duration;
    return GetMoviesError();
}

long KV_SetTrackMatte(long, long, PicHandle) {
    return noErr;
}

long KV_GetTrackMatte(long, long, PicHandle) {
    return noErr;
}

long KV_SetTrackClipMask(long, long, PicHandle) {
    return noErr;
}

long KV_GetTrackClipMask(long, long, PicHandle) {
    return noErr;
}
