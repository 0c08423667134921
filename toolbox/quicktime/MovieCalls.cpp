// The movie's own properties: rates, volumes, selection, preview, poster, dates, activity, play hints,
// the progress procedure, the default data reference, the movie box and matrix, and audio metering.
#include <cmath>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

// This is the stored value, not a calculation: after a track's duration changes, RecomputeDuration
// has to run first.
uint64_t MovieDuration(const MovieObject& m) {
    return m.header.duration;
}

// The movie lasts as long as its longest track, and a movie without tracks gets 0.
void RecomputeDuration(MovieObject& m) {
    uint64_t d = 0;
    for (const auto& t : m.tracks)
        d = std::max(d, t->data.duration);
    m.header.duration = d;
}

namespace {

// The union of the tracks' boxes (through their matrices) that show in the movie, in movie
// coordinates before the movie matrix; false when no track shows.
bool NaturalBounds(const MovieObject& m, double& l, double& t, double& r, double& b) {
    bool any = false;
    for (const auto& track : m.tracks) {
        const auto& d = track->data;
        // A track counts when flag bit 0 and the in-movie usage flag are both set and it has a
        // positive width and height. This leaves out tracks without a picture, such as sound with
        // zero dimensions.
        if (!(d.flags & 1) || !(d.flags & trackUsageInMovie) || d.width <= 0 || d.height <= 0) continue;
        double tl = 0, tt = 0, tr = FixedToDouble(d.width), tb = FixedToDouble(d.height);
        TransformBounds(Affine::FromStored(d.matrix), tl, tt, tr, tb);
        // The first box is taken as it is. Merging it with the zeros the caller passes in would
        // stretch the union to the origin: a lone track from 100 to 420 must give a left edge of
        // 100.
        if (!any) {
            l = tl, t = tt, r = tr, b = tb;
            any = true;
        } else {
            l = std::min(l, tl), t = std::min(t, tt), r = std::max(r, tr), b = std::max(b, tb);
        }
    }
    return any;
}

// Clamps before rounding, so 40000 becomes 32767 instead of wrapping to a negative coordinate.
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
SInt16 Round16(double v) {
    return SInt16(std::lround(std::max(-32768.0, std::min(32767.0, v))));
}

} // namespace

} // namespace tb::qt

using namespace tb::qt;

// Declares m for the rest of the function and expects a parameter called theMovie. The value is
// evaluated after FindMovie has failed, so GetMoviesError() can be passed to return its error.
#define MOVIE_OR_RETURN(value)                                                                               \
    MovieObject* m = FindMovie(theMovie);                                                                    \
    if (!m) return value

Fixed GetMoviePreferredRate(Movie theMovie) {
    MOVIE_OR_RETURN(0);
    SetError(noErr);
    return m->header.preferredRate;
}

void SetMoviePreferredRate(Movie theMovie, Fixed rate) {
    MOVIE_OR_RETURN();
    m->header.preferredRate = rate;
    SetError(noErr);
}

// The current volume lives on the movie object, outside the header. Describe copies the header, so
// a saved file carries the preferred volume and not this one.
short GetMovieVolume(Movie theMovie) {
    MOVIE_OR_RETURN(0);
    SetError(noErr);
    return m->volume;
}

void SetMovieVolume(Movie theMovie, short volume) {
    MOVIE_OR_RETURN();
    m->volume = volume;
    SetError(noErr);
}

short GetMoviePreferredVolume(Movie theMovie) {
    MOVIE_OR_RETURN(0);
    SetError(noErr);
    return m->header.preferredVolume;
}

void SetMoviePreferredVolume(Movie theMovie, short volume) {
    MOVIE_OR_RETURN();
    m->header.preferredVolume = volume;
    SetError(noErr);
}

void GetMovieSelection(Movie theMovie, TimeValue* selectionTime, TimeValue* selectionDuration) {
    MOVIE_OR_RETURN();
    if (selectionTime) *selectionTime = TimeValue(m->header.selectionTime);
    if (selectionDuration) *selectionDuration = TimeValue(m->header.selectionDuration);
    SetError(noErr);
}

// Both values are checked before either is stored, so a refused call leaves the old selection
// whole. They are not compared with the movie's duration.
void SetMovieSelection(Movie theMovie, TimeValue selectionTime, TimeValue selectionDuration) {
    MOVIE_OR_RETURN();
    if (selectionTime < 0) return SetError(invalidTime);
    if (selectionDuration < 0) return SetError(invalidDuration);
    m->header.selectionTime = uint32_t(selectionTime);
    m->header.selectionDuration = uint32_t(selectionDuration);
    SetError(noErr);
}

void GetMoviePreviewTime(Movie theMovie, TimeValue* previewTime, TimeValue* previewDuration) {
    MOVIE_OR_RETURN();
    if (previewTime) *previewTime = TimeValue(m->header.previewTime);
    if (previewDuration) *previewDuration = TimeValue(m->header.previewDuration);
    SetError(noErr);
}

// Follows the same rule as the selection: a negative time or duration changes nothing.
void SetMoviePreviewTime(Movie theMovie, TimeValue previewTime, TimeValue previewDuration) {
    MOVIE_OR_RETURN();
    if (previewTime < 0) return SetError(invalidTime);
    if (previewDuration < 0) return SetError(invalidDuration);
    m->header.previewTime = uint32_t(previewTime);
    m->header.previewDuration = uint32_t(previewDuration);
    SetError(noErr);
}

TimeValue GetMoviePosterTime(Movie theMovie) {
    MOVIE_OR_RETURN(0);
    SetError(noErr);
    return TimeValue(m->header.posterTime);
}

void SetMoviePosterTime(Movie theMovie, TimeValue posterTime) {
    MOVIE_OR_RETURN();
    if (posterTime < 0) return SetError(invalidTime);
    m->header.posterTime = uint32_t(posterTime);
    SetError(noErr);
}

unsigned long GetMovieCreationTime(Movie theMovie) {
    MOVIE_OR_RETURN(0);
    SetError(noErr);
    return (unsigned long)(m->header.creationTime);
}

unsigned long GetMovieModificationTime(Movie theMovie) {
    MOVIE_OR_RETURN(0);
    SetError(noErr);
    return (unsigned long)(m->header.modificationTime);
}

Boolean GetMovieActive(Movie theMovie) {
    MOVIE_OR_RETURN(false);
    SetError(noErr);
    return m->active;
}

void SetMovieActive(Movie theMovie, Boolean active) {
    MOVIE_OR_RETURN();
    // Any nonzero byte counts as true.
    m->active = active != 0;
    SetError(noErr);
}

void SetMoviePlayHints(Movie theMovie, long flags, long flagsMask) {
    MOVIE_OR_RETURN();
    // The current time is taken before the hints change and becomes the new anchor, together with
    // the present clock. Time already played is thus settled under the old hints, and the new ones
    // apply from here on.
    m->anchorTime = CurrentTime(*m);
    m->anchorMs = NowMs();
    // Bits outside the mask survive. With hints 5, mask 3 and flags 2, the result is 4 | 2 = 6.
    m->playHints = (m->playHints & ~flagsMask) | (flags & flagsMask);
    SetError(noErr);
}

// A null movie is a valid argument here, so it is tested before the lookup that would reject it.
// Removing a procedure also clears its refcon.
void SetMovieProgressProc(Movie theMovie, MovieProgressUPP p, long refcon) {
    if (!theMovie) {
        // Without a movie: the procedure that hears the loading of movies being made.
        State().defaultProgressProc = p;
        State().defaultProgressRefcon = p ? refcon : 0;
        return SetError(noErr);
    }
    MOVIE_OR_RETURN();
    m->progressProc = p;
    m->progressRefcon = p ? refcon : 0;
    SetError(noErr);
}

// The bytes are copied, so the caller keeps its handle and may dispose of it afterwards.
OSErr SetMovieDefaultDataRef(Movie theMovie, Handle dataRef, OSType dataRefType) {
    MOVIE_OR_RETURN(GetMoviesError());
    if (!dataRef || !IsHandleValid(dataRef)) return Fail<OSErr>(paramErr, paramErr);
    const Size size = GetHandleSize(dataRef);
    m->defaultDataRef.assign(reinterpret_cast<const uint8_t*>(*dataRef),
                             reinterpret_cast<const uint8_t*>(*dataRef) + size);
    m->defaultDataRefType = dataRefType;
    m->hasDefaultDataRef = true;
    SetError(noErr);
    return noErr;
}

// Hands out a fresh handle that the caller must dispose of. The outputs are cleared first, and the
// type is filled in last, so a failed allocation leaves a null handle and a type of 0.
OSErr GetMovieDefaultDataRef(Movie theMovie, Handle* dataRef, OSType* dataRefType) {
    if (dataRef) *dataRef = nullptr;
    if (dataRefType) *dataRefType = 0;
    MOVIE_OR_RETURN(GetMoviesError());
    if (!m->hasDefaultDataRef) return Fail<OSErr>(noDefaultDataRef, noDefaultDataRef);
    if (dataRef) {
        *dataRef = NewHandle(Size(m->defaultDataRef.size()));
        if (!*dataRef) return Fail<OSErr>(memFullErr, memFullErr);
        if (!m->defaultDataRef.empty())
            BlockMoveData(m->defaultDataRef.data(), **dataRef, Size(m->defaultDataRef.size()));
    }
    if (dataRefType) *dataRefType = m->defaultDataRefType;
    SetError(noErr);
    return noErr;
}

// Takes the tracks' union through the movie matrix, then rounds. When no track shows, the box is
// all zeros and the matrix is not applied.
void GetMovieBox(Movie theMovie, Rect* boxRect) {
    MOVIE_OR_RETURN();
    if (!boxRect) return SetError(paramErr);
    double l = 0, t = 0, r = 0, b = 0;
    if (NaturalBounds(*m, l, t, r, b)) TransformBounds(Affine::FromStored(m->header.matrix), l, t, r, b);
    *boxRect = {Round16(t), Round16(l), Round16(b), Round16(r)};
    SetError(noErr);
}

// Builds a new matrix that maps the natural bounds onto the box. The old matrix is replaced, so
// any rotation or skew it had is lost.
void SetMovieBox(Movie theMovie, const Rect* boxRect) {
    MOVIE_OR_RETURN();
    if (!boxRect) return SetError(paramErr);
    double l = 0, t = 0, r = 0, b = 0;
    Affine a = Affine::Identity();
    // The natural bounds need a real width and height, since both are divisors below. Otherwise
    // the matrix just moves the origin to the box's corner.
    if (NaturalBounds(*m, l, t, r, b) && r > l && b > t) {
        // Scale the natural bounds onto the box, then move them there.
        a.m[0][0] = (boxRect->right - boxRect->left) / (r - l);
        a.m[1][1] = (boxRect->bottom - boxRect->top) / (b - t);
        a.m[2][0] = boxRect->left - l * a.m[0][0];
        a.m[2][1] = boxRect->top - t * a.m[1][1];
    } else {
        a.m[2][0] = boxRect->left;
        a.m[2][1] = boxRect->top;
    }
    tb::qt::RecordToStored(a.ToRecord(), m->header.matrix);
    SetError(noErr);
}

void GetMovieMatrix(Movie theMovie, MatrixRecord* matrix) {
    MOVIE_OR_RETURN();
    if (!matrix) return SetError(paramErr);
    *matrix = tb::qt::StoredToRecord(m->header.matrix);
    SetError(noErr);
}

// A null matrix resets the movie to the identity.
void SetMovieMatrix(Movie theMovie, const MatrixRecord* matrix) {
    MOVIE_OR_RETURN();
    if (!matrix) {
        m->header.matrix = tb::qtf::IdentityMatrix();
        return SetError(noErr);
    }
    tb::qt::RecordToStored(*matrix, m->header.matrix);
    SetError(noErr);
}

// The mix is checked but not stored: the movie has one switch, shared by the known mixes. A bad
// movie gives invalidMovie directly.
OSStatus SetMovieAudioVolumeMeteringEnabled(Movie theMovie, FourCharCode whatMixToMeter, Boolean enabled) {
    MOVIE_OR_RETURN(invalidMovie);
    if (!tb::qt::KnownAudioMix(whatMixToMeter)) return Fail<OSStatus>(paramErr, paramErr);
    m->volumeMetering = enabled;
    SetError(noErr);
    return noErr;
}

OSStatus GetMovieAudioVolumeMeteringEnabled(Movie theMovie, FourCharCode whatMixToMeter, Boolean* enabled) {
    MOVIE_OR_RETURN(invalidMovie);
    if (!tb::qt::KnownAudioMix(whatMixToMeter) || !enabled) return Fail<OSStatus>(paramErr, paramErr);
    *enabled = m->volumeMetering;
    SetError(noErr);
    return noErr;
}

// The band count goes in as a request and comes back as what was granted. If the limit were 32, a
// request for 40 would be stored and returned as 32. A null pointer sets the count to 0.
OSStatus SetMovieAudioFrequencyMeteringNumBands(Movie theMovie, FourCharCode whatMixToMeter,
                                                UInt32* ioNumBands) {
    MOVIE_OR_RETURN(invalidMovie);
    if (!tb::qt::KnownAudioMix(whatMixToMeter)) return Fail<OSStatus>(paramErr, paramErr);
    // Up to the most the meter grants.
    UInt32 bands = ioNumBands ? *ioNumBands : 0;
    if (bands > State().maxFrequencyBands) bands = State().maxFrequencyBands;
    m->frequencyBands = bands;
    if (ioNumBands) *ioNumBands = bands;
    SetError(noErr);
    return noErr;
}
