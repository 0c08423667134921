// The movie commands. A movie reference is valid only while the registry holds it; every command
// clears its outputs, checks the reference (-2010) and only then calls QuickTime. A movie shown in a
// movie area with a controller has its time, volume, rate and selection changed through that
// controller (GetLiveMovieArea), with the area's event callbacks suspended.
#include "movie/commands/MovieCommands.h"

#include <cstring>

#include "FixMath.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "TextUtils.h"
#include "QTML.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/StringUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/MovieDialogs.h"
#include "movie/VRUtils.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/CKavimoAreaManager.h"
#include "movie/dialogs/OpenURLDialog.h"

namespace {

// QuickTime's answers for an operation that its progress procedure stopped: the user cancelled.
OSErr CancelAsUser(OSErr error) {
    // Both stop codes become userCanceledErr, so a caller has one value to test for. Other
    // results, noErr included, pass through unchanged.
    return error == progressProcAborted || error == codecAbortErr ? OSErr(userCanceledErr) : error;
}

CMovie* LiveMovie(long reference) {
    return CMovieFactory::LiveMovie(reference);
}

// A change sent to the controller of the area that shows the movie, kept from its event method.
long ControllerAction(CKavimoArea* area, short action, void* params) {
    // The suspension lasts until this object leaves scope, which is after MCDoAction has returned.
    // Calling the controller directly would let the area's event method react to a change made by
    // a command.
    SSuspendCallbacks suspend(area);
    return MCDoAction(area->fController, action, params);
}

long Reference(CMovie* movie) {
    return CMovieFactory::ReferenceOf(movie);
}

// A time record of the movie's time scale: the high half 0, no time base.
OSErr TimeRecordOf(Movie movie, TimeValue time, TimeRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->value.lo = UInt32(time);
    record->value.hi = 0;
    record->scale = GetMovieTimeScale(movie);
    record->base = nullptr;
    // GetMovieTimeScale returns no error code of its own, so the QuickTime error is read straight
    // after it.
    return GetMoviesError();
}

// Shared by the creation and modification commands, which differ in the getter they pass. The
// error is checked before the seconds are split, so a failed read leaves zeros and not the date
// that 0 seconds stands for, 1 January 1904.
long MovieDate(long movie, DateBlock* date, long* time, unsigned long (*getter)(Movie)) {
    *date = DateBlock{0, 0, 0};
    *time = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    unsigned long seconds = getter(m->fMovie);
    if (OSErr error = GetMoviesError()) return error;
    SplitDate(seconds, date, time);
    return noErr;
}

// Track usage bits of the preview and poster track lists.
long SetUsageTracks(long movie, CArray* trackIDs, long bit) {
    if (!trackIDs || !trackIDs->IsArrayLongint()) return paramErr;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // This pass changes nothing: it looks up the listed IDs first, so one unknown ID returns
    // invalidTrack with the movie's previous track list intact. Elements count from 1.
    long count = trackIDs->GetArraySize();
    for (long i = 1; i <= count; ++i) {
        long id = 0;
        trackIDs->At(i, id);
        if (!GetMovieTrack(m->fMovie, id)) return invalidTrack;
    }
    long tracks = GetMovieTrackCount(m->fMovie);
    // The bit is cleared on the movie's tracks before it is set on the listed ones, so the array
    // replaces the old list and an empty array leaves no track marked. The mask keeps the other
    // usage bits: a usage of 14 with bit 4 becomes 10 here, and 14 again below if the track is
    // listed.
    for (long i = 1; i <= tracks; ++i)
        if (Track t = GetMovieIndTrack(m->fMovie, i)) SetTrackUsage(t, GetTrackUsage(t) & ~bit);
    for (long i = 1; i <= count; ++i) {
        long id = 0;
        trackIDs->At(i, id);
        if (Track t = GetMovieTrack(m->fMovie, id)) SetTrackUsage(t, GetTrackUsage(t) | bit);
    }
    return noErr;
}

// Answers IDs in the movie's own track order, which may differ from the order of the array once
// given to SetUsageTracks.
long GetUsageTracks(long movie, CArray* trackIDs, long bit) {
    if (!trackIDs || !trackIDs->IsArrayLongint()) return paramErr;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // The array is emptied after the reference check, so an invalid movie leaves its contents
    // alone.
    if (OSErr error = trackIDs->SetArraySize(0)) return error;
    long tracks = GetMovieTrackCount(m->fMovie);
    for (long i = 1; i <= tracks; ++i) {
        Track t = GetMovieIndTrack(m->fMovie, i);
        if (!t || !(GetTrackUsage(t) & bit)) continue;
        // The number of matches is not known in advance, so the array grows by one for each. If
        // growing fails, the IDs found so far stay in it.
        long n = trackIDs->GetArraySize() + 1;
        if (OSErr error = trackIDs->SetArraySize(n)) return error;
        trackIDs->AtPut(n, long(GetTrackID(t)));
    }
    return noErr;
}

} // namespace

// Splits a Macintosh date, counted in seconds from the start of 1904, into a calendar date and the
// seconds since midnight. A time of 13:45:30 gives 13 * 3600 + 45 * 60 + 30 = 49530.
void SplitDate(unsigned long seconds, DateBlock* date, long* time) {
    DateTimeRec d;
    SecondsToDate(seconds, &d);
    date->fDay = d.day;
    date->fMonth = d.month;
    date->fYear = d.year;
    *time = long(d.hour) * 3600 + long(d.minute) * 60 + long(d.second);
}

// The path is both input and output. Its content selects the mode: the single character 1, empty,
// or a real path; after the last two it holds the full path of the file that was opened. The
// reference is handed out at the very end, so an error there leaves it 0.
long KV_NewMovieFromFile(long* movie, CTextBlock* path) {
    *movie = 0;
    // A text of the single character 1 asks for an empty movie.
    if (path->GetLength() == 1 && path->GetChar(1) == 1) {
        CMovie* made = nullptr;
        OSErr error = CMovieFactory::CreateMovie(&made);
        *movie = Reference(made);
        return error;
    }
    FSSpec spec;
    if (path->GetLength() < 1) {
        // An empty text lets the user choose the file.
        if (OSErr error = ShowMovieOpenDialog(&spec)) return error;
    } else if (OSErr error = CTextBlockToFSSpec(path, &spec)) {
        return error;
    }
    // From here on a movie may exist, so a failure after its creation has to destroy it before
    // returning.
    CMovie* made = nullptr;
    OSErr error = CancelAsUser(CMovieFactory::CreateMovieFromFile(&spec, &made));
    if (error != noErr) return error;
    // A path that cannot be written back fails the open: the caller would not know the file.
    if ((error = FSSpecToCTextBlock(&spec, path))) {
        CMovieFactory::DestroyMovie(made);
        return error;
    }
    *movie = Reference(made);
    return noErr;
}

// Follows KV_NewMovieFromFile, but passes the address as a null-terminated buffer that is owned
// here and released on the common exit. The text receives the address back, which matters when the
// user typed it in the dialog.
long KV_NewMovieFromURL(long* movie, CTextBlock* url) {
    *movie = 0;
    long length = url->GetLength();
    Ptr buffer = nullptr;
    if (length < 1) {
        // An empty text asks the user for the address.
        Handle typed = nullptr;
        // Cancelling and confirming an empty address count as the same answer. The handle can
        // exist in the second case, so it is released before returning.
        if (!GetURLDialog(&typed) || !typed || GetHandleSize(typed) == 0) {
            if (typed) DisposeHandle(typed);
            return userCanceledErr;
        }
        length = GetHandleSize(typed);
        // One byte more than the text leaves room for the closing null.
        buffer = NewPtrClear(length + 1);
        // The handle is dereferenced after the allocation, not before, because allocating memory
        // may move the block it refers to.
        if (buffer) std::memcpy(buffer, *typed, size_t(length));
        DisposeHandle(typed);
    } else {
        buffer = NewPtrClear(length + 1);
        if (buffer) url->CopyTo(static_cast<void*>(buffer));
    }
    if (!buffer) {
        // MemError reports on the latest Memory Manager call, which after the dialog is
        // DisposeHandle, so it can be 0 although the allocation failed. memFullErr then keeps a
        // missing buffer from being answered as success.
        OSErr error = MemError();
        return error ? error : memFullErr;
    }
    buffer[length] = 0;
    CMovie* made = nullptr;
    OSErr error = CancelAsUser(CMovieFactory::CreateMovieFromURL(buffer, length, &made));
    // The reference is given out once the address has been written back. If that fails the new
    // movie is destroyed, since the caller would have no reference with which to free it.
    if (error == noErr) error = url->SetTo(buffer, short(length));
    if (error == noErr)
        *movie = Reference(made);
    else
        CMovieFactory::DestroyMovie(made);
    DisposePtr(buffer);
    return error;
}

long KV_FreeMovie(long* movie) {
    CMovie* m = LiveMovie(*movie);
    if (!m) return invalidMovie;
    // An area still uses this movie, so freeing it is refused and the caller's reference stays
    // valid. The reference is zeroed after a real destruction.
    if (m->fOwnerArea) return kMovieShownInAreaErr;
    CMovieFactory::DestroyMovie(m);
    *movie = 0;
    return noErr;
}

long KV_IsVRMovie(long movie, long* isVR) {
    *isVR = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // For a movie in an area, the area's own QTVR instance decides. Otherwise the movie itself is
    // inspected, and it must have both a VR track and the VR controller to count.
    if (CKavimoArea* area = CKavimoAreaManager::GetAreaFromMovie(m)) {
        *isVR = area->fQTVRInstance ? 1 : 0;
        return noErr;
    }
    *isVR = VRUtils_GetFirstVRTrack(m->fMovie) && VRUtils_HasQTVRMovieController(m->fMovie) ? 1 : 0;
    return noErr;
}

long KV_GetMovieDimensions(long movie, double* width, double* height) {
    *width = 0.0;
    *height = 0.0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    Fixed w = 0, h = 0;
    m->GetDimensions(&w, &h);
    *width = Fix2X(w);
    *height = Fix2X(h);
    return noErr;
}

long KV_SetSoundVolume(long movie, long volume) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // Action 14 carries the volume inside the pointer argument, while action 15 in
    // KV_GetSoundVolume passes the address of a short. Masking to 16 bits and converting to short
    // keeps the sign: -256 becomes 0xFF00 and then -256 again. QuickTime uses negative volumes for
    // a muted movie that remembers its level.
    if (CKavimoArea* area = GetLiveMovieArea(m))
        return ControllerAction(area, 14, reinterpret_cast<void*>(intptr_t(short(volume & 0xFFFF))));
    SetMovieVolume(m->fMovie, short(volume & 0xFFFF));
    return GetMoviesError();
}

long KV_GetSoundVolume(long movie, long* volume) {
    *volume = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    if (CKavimoArea* area = GetLiveMovieArea(m)) {
        // The controller writes two bytes through this address, so it must point to a short and
        // not to the caller's long. Widening it afterwards preserves a negative volume.
        short v = 0;
        long result = ControllerAction(area, 15, &v);
        *volume = v;
        return result;
    }
    *volume = GetMovieVolume(m->fMovie);
    return GetMoviesError();
}

long KV_GetRate(long movie, double* rate) {
    *rate = 0.0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    if (CKavimoArea* area = GetLiveMovieArea(m)) {
        // Rates are 16.16 fixed-point, so 0x00018000 is answered as 1.5, and a negative rate means
        // backward play.
        Fixed r = 0;
        long result = ControllerAction(area, 42, &r);
        *rate = Fix2X(r);
        return result;
    }
    *rate = Fix2X(GetMovieRate(m->fMovie));
    return noErr;
}

long KV_SetSelection(long movie, long start, long duration) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    if (CKavimoArea* area = GetLiveMovieArea(m)) {
        // The controller takes selection bounds as time records, whereas SetMovieSelection below
        // takes plain time values. The start is sent first, and a nonzero result from it ends the
        // command before the duration is sent.
        TimeRecord begin, length;
        if (OSErr error = TimeRecordOf(m->fMovie, start, &begin)) return error;
        TimeRecordOf(m->fMovie, duration, &length);
        if (long result = ControllerAction(area, 29, &begin)) return result;
        return ControllerAction(area, 30, &length);
    }
    SetMovieSelection(m->fMovie, start, duration);
    return GetMoviesError();
}

long KV_GetSelection(long movie, long* start, long* duration) {
    *start = 0;
    *duration = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    if (CKavimoArea* area = GetLiveMovieArea(m)) {
        TimeRecord begin, length;
        // Zeroing the records makes an action that writes nothing read as 0. The low half of each
        // value is what the caller receives.
        std::memset(&begin, 0, sizeof begin);
        std::memset(&length, 0, sizeof length);
        ControllerAction(area, 53, &begin);
        ControllerAction(area, 54, &length);
        *start = long(begin.value.lo);
        *duration = long(length.value.lo);
        return noErr;
    }
    TimeValue s = 0, d = 0;
    GetMovieSelection(m->fMovie, &s, &d);
    *start = s;
    *duration = d;
    return GetMoviesError();
}

long KV_GetMovieCreationTime(long movie, DateBlock* date, long* time) {
    return MovieDate(movie, date, time, GetMovieCreationTime);
}

long KV_GetMovieModificationTime(long movie, DateBlock* date, long* time) {
    return MovieDate(movie, date, time, GetMovieModificationTime);
}

long KV_GetTimeScale(long movie, long* scale) {
    *scale = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    *scale = GetMovieTimeScale(m->fMovie);
    return GetMoviesError();
}

// The duration is counted in units of the movie's time scale: 1800 with a scale of 600, as
// KV_GetTimeScale would report it, is three seconds.
long KV_GetDuration(long movie, long* duration) {
    *duration = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    *duration = GetMovieDuration(m->fMovie);
    return GetMoviesError();
}

long KV_SetCurrentTime(long movie, long time) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    TimeRecord record;
    // Built before the area test because both routes use it: the controller's go-to-time action
    // and SetMovieTime each take the address of a time record.
    if (OSErr error = TimeRecordOf(m->fMovie, time, &record)) return error;
    if (CKavimoArea* area = GetLiveMovieArea(m)) return ControllerAction(area, 12, &record);
    SetMovieTime(m->fMovie, &record);
    return GetMoviesError();
}

long KV_GetCurrentTime(long movie, long* time) {
    *time = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    if (CKavimoArea* area = GetLiveMovieArea(m)) {
        // MCGetCurrentTime also returns the scale of its answer, so it needs somewhere to put it;
        // the command does not pass it on.
        TimeScale scale = 0;
        *time = long(MCGetCurrentTime(area->fController, &scale));
        return noErr;
    }
    TimeRecord record;
    std::memset(&record, 0, sizeof record);
    GetMovieTime(m->fMovie, &record);
    *time = long(record.value.lo);
    return GetMoviesError();
}

long KV_GetPreferredVolume(long movie, long* volume) {
    *volume = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    *volume = GetMoviePreferredVolume(m->fMovie);
    return GetMoviesError();
}

long KV_GetPreferredRate(long movie, double* rate) {
    *rate = 0.0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    Fixed preferred = GetMoviePreferredRate(m->fMovie);
    // The error is read before the conversion, so the caller's rate remains 0.0 on failure.
    if (OSErr error = GetMoviesError()) return error;
    *rate = Fix2X(preferred);
    return noErr;
}

long KV_GetPreviewTime(long movie, long* start, long* duration) {
    *start = 0;
    *duration = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // QuickTime writes through TimeValue pointers, so locals receive the values and are then
    // assigned to the caller's longs.
    TimeValue s = 0, d = 0;
    GetMoviePreviewTime(m->fMovie, &s, &d);
    *start = s;
    *duration = d;
    return GetMoviesError();
}

long KV_GetPosterTime(long movie, long* time) {
    *time = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    *time = GetMoviePosterTime(m->fMovie);
    return GetMoviesError();
}

// Not registered in this edition.

long KV_NewMovie(long* movie) {
    CMovie* made = nullptr;
    OSErr error = CMovieFactory::CreateMovie(&made);
    *movie = Reference(made);
    return error;
}

long KV_NewMovieFromBLOB(long*, Handle) {
    return noErr;
}

long KV_NewMovieFromScrap(long*) {
    return noErr;
}

long KV_SetTimeScale(long, long) {
    return noErr;
}

// Changes the setting stored with the movie; the volume it is playing at now is the business of
// KV_SetSoundVolume. That is why no controller is involved.
long KV_SetPreferredVolume(long movie, short volume) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    SetMoviePreferredVolume(m->fMovie, volume);
    return GetMoviesError();
}

long KV_SetPreferredRate(long movie, double rate) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // The rate is rounded to 16.16 fixed-point, so reading it back can differ slightly: 0.1 has no
    // exact form there.
    SetMoviePreferredRate(m->fMovie, X2Fix(rate));
    return GetMoviesError();
}

long KV_SetPreviewTime(long movie, long start, long duration) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    SetMoviePreviewTime(m->fMovie, start, duration);
    return GetMoviesError();
}

long KV_SetPosterTime(long movie, long time) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    SetMoviePosterTime(m->fMovie, time);
    return GetMoviesError();
}

long KV_SetActiveSegment(long movie, long start, long duration) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    // QuickTime takes a start of -1 to mean that the whole movie is active.
    SetMovieActiveSegment(m->fMovie, start, duration);
    return GetMoviesError();
}

long KV_GetActiveSegment(long movie, long* start, long* duration) {
    *start = 0;
    *duration = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    TimeValue s = 0, d = 0;
    GetMovieActiveSegment(m->fMovie, &s, &d);
    *start = s;
    *duration = d;
    return GetMoviesError();
}

long KV_GetMovieFrameRate(long movie, double* rate) {
    *rate = 0.0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    Fixed fps = 0;
    if (OSErr error = GetMovieFPS(m->fMovie, &fps)) return error;
    *rate = Fix2X(fps);
    return noErr;
}

long KV_GetMovieControllerType(long movie, unsigned char* type) {
    // A first byte of 0 makes the answer an empty string, which is what the caller keeps on the
    // early returns below.
    type[0] = 0;
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    UserData userData = GetMovieUserData(m->fMovie);
    if (!userData) return GetMoviesError();
    UInt8 bytes[4] = {0, 0, 0, 0};
    OSErr error = GetUserDataItem(userData, bytes, 4, kUserDataMovieControllerType, 0);
    if (error != noErr) return error;
    // The code is stored with its first character in the first byte. Building the value by shifts
    // gives the same OSType on either byte order, which a plain copy of the four bytes would not.
    // KV_SetMovieControllerType splits it in the same order.
    OSType value = (OSType(bytes[0]) << 24) | (OSType(bytes[1]) << 16) | (OSType(bytes[2]) << 8) | bytes[3];
    OSTypeToString(value, type);
    return noErr;
}

long KV_SetMovieControllerType(long movie, const unsigned char* type) {
    CMovie* m = LiveMovie(movie);
    if (!m) return invalidMovie;
    OSType value = StringToOSType(type);
    UserData userData = GetMovieUserData(m->fMovie);
    if (!userData) return GetMoviesError();
    // Later entries move down when one is removed, so index 1 is removed each time while n merely
    // counts. Old entries go first so that the new type does not end up as a second one beside
    // them.
    for (short n = CountUserDataType(userData, kUserDataMovieControllerType); n > 0; --n)
        if (RemoveUserData(userData, kUserDataMovieControllerType, 1) != noErr) break;
    // A type of 0 means removal alone: the movie is left without a stored controller type.
    if (value == 0) return noErr;
    UInt8 bytes[4] = {UInt8(value >> 24), UInt8(value >> 16), UInt8(value >> 8), UInt8(value)};
    Handle h = nullptr;
    OSErr error = QTMLPtrToHand(bytes, &h, 4);
    if (error != noErr) return error;
    error = AddUserData(userData, h, kUserDataMovieControllerType);
    // The temporary handle is released whether or not the entry was added, since the user data
    // keeps its own copy.
    QTMLDisposeHandle(h);
    return error;
}

long KV_SetPreviewTracks(long movie, CArray* trackIDs) {
    return SetUsageTracks(movie, trackIDs, trackUsageInPreview);
}
long KV_GetPreviewTracks(long movie, CArray* trackIDs) {
    return GetUsageTracks(movie, trackIDs, trackUsageInPreview);
}
long KV_SetPosterTracks(long movie, CArray* trackIDs) {
    return SetUsageTracks(movie, trackIDs, trackUsageInPoster);
}
long KV_GetPosterTracks(long movie, CArray* trackIDs) {
    return GetUsageTracks(movie, trackIDs, trackUsageInPoster);
}

OSErr GetMovieFPS(Movie movie, Fixed* fps) {
    *fps = 0;
    if (!movie) return noErr;
    // Searches by characteristic and not by media type, so the first track that has a video frame
    // rate is used, whatever kind of media it holds.
    Track track = GetMovieIndTrackType(movie, 1, kCharacteristicHasVideoFrameRate, movieTrackCharacteristic);
    // A movie without such a track, sound alone for instance, is no failure in itself: the rate
    // stays 0 and the pending QuickTime error, if there is one, is returned.
    if (!track) return GetMoviesError();
    Media media = GetTrackMedia(track);
    if (OSErr error = GetMoviesError()) return error;
    MediaHandler handler = GetMediaHandler(media);
    if (OSErr error = GetMoviesError()) return error;
    Boolean isMPEG = false;
    MediaHasCharacteristic(handler, kCharacteristicIsAnMpegTrack, &isMPEG);
    // The samples of an MPEG track need not be single frames, so counting them below would
    // mislead. The media handler is asked for the original rate, which it delivers as a Fixed; the
    // size passed in tells it how much room there is.
    if (isMPEG) {
        MoviesTask(movie, 0);
        Fixed rate = 0;
        Size size = sizeof rate;
        OSErr error = OSErr(MediaGetPublicInfo(handler, kMediaPublicInfoOriginalRate, &rate, &size));
        if (error == noErr) *fps = rate;
        return error;
    }
    long samples = GetMediaSampleCount(media);
    // Without samples there is nothing to average, and the rate stays 0.
    if (samples == 0) return GetMoviesError();
    TimeValue duration = GetMediaDuration(media);
    TimeScale scale = GetMediaTimeScale(media);
    if (OSErr error = GetMoviesError()) return error;
    // This is an average over the whole media: 300 samples lasting 6000 units at a scale of 600
    // give 300 * 600 / 6000 = 30. The scale is the media's, matching the duration, not the
    // movie's. Working in double keeps the fraction and avoids overflow of the product in 32 bits,
    // and the test guards against division by zero.
    if (duration > 0) *fps = X2Fix(double(samples) * double(scale) / double(duration));
    return noErr;
}
