// Where the controller's parts lie: the movie box, the bar under it (or wherever a detached bar was
// put), the buttons and slider inside the bar, the badge; and the calls that move and clip them.
#include <algorithm>

#include "QuickTime.h"
#include "quicktime/QTInternal.h"
#include "quicktime/controller/ControllerInternal.h"

namespace tb::mc {

namespace {

// Buttons are as wide as the bar is high, which makes them square.
constexpr short kButton = kMCBarHeight;

Rect Empty() {
    return Rect{0, 0, 0, 0};
}

// The right and bottom edges lie outside, so neighbouring parts can share an edge without both
// claiming a point: at h = 20 a part from 10 to 20 misses and one from 20 to 30 hits.
bool Contains(const Rect& r, Point p) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The caller owns the region and must dispose it; null means it could not be allocated.
RgnHandle RectRegion(const Rect& r) {
    RgnHandle rgn = NewRgn();
    if (rgn) RectRgn(rgn, &r);
    return rgn;
}

// A copy of the client's region (null stays null).
RgnHandle CopyOf(RgnHandle from) {
    if (!from) return nullptr;
    RgnHandle rgn = NewRgn();
    // A failed allocation also gives null, so a caller has to compare the result with its input to
    // tell "no region" from "out of memory", as MCSetClip does.
    if (rgn) CopyRgn(from, rgn);
    return rgn;
}

// The filter may dispose the controller during this call, so callers must not use their
// ControllerObject pointer afterwards.
void Notify(MovieController mc, short action) {
    Act(mc, action, nullptr);
}

} // namespace

// Without a movie the box is empty, so hit tests against it miss.
Rect MovieBox(const ControllerObject& c) {
    Rect box = Empty();
    if (c.movie) GetMovieBox(c.movie, &box);
    return box;
}

// The bar is stored, not derived on demand, so this has to run again after each change of an
// attached movie's box. A box with bottom 110, left 20 and right 180 gives a bar starting at 110
// with the same sides.
void AttachBar(ControllerObject& c) {
    const Rect box = MovieBox(c);
    c.bar = Rect{box.bottom, box.left, short(box.bottom + kMCBarHeight), box.right};
}

Rect Bounds(const ControllerObject& c) {
    if (!c.attached) return c.visible ? c.bar : Empty();
    Rect r = MovieBox(c);
    // Only the bottom is extended, which relies on AttachBar having put the bar directly under the
    // movie at the same width.
    if (c.visible) r.bottom = c.bar.bottom;
    return r;
}

bool HasSound(const ControllerObject& c) {
    // Asking for the first enabled track that has the audio characteristic is enough; disabled
    // sound tracks do not count.
    return c.movie && GetMovieIndTrackType(c.movie, 1, AudioMediaCharacteristic,
                                           movieTrackCharacteristic | movieTrackEnabledOnly) != nullptr;
}

// Left to right: speaker, play, the slider, step back, step forward, custom button.
BarLayout Layout(const ControllerObject& c) {
    BarLayout l;
    short left = c.bar.left, right = c.bar.right;
    const short top = c.bar.top, bottom = c.bar.bottom;
    // Each call cuts one button off the left or right end of the space still free. When less than
    // a button's width is left the rectangle stays empty and can't be hit. In a bar three buttons
    // wide with a speaker and no custom button, the speaker, play and step forward fit, while step
    // back and the slider stay empty.
    auto take = [&](Rect& r, bool fromLeft) {
        if (right - left < kButton) return;
        if (fromLeft) {
            r = Rect{top, left, bottom, short(left + kButton)};
            left = short(left + kButton);
        } else {
            r = Rect{top, short(right - kButton), bottom, right};
            right = short(right - kButton);
        }
    };
    if (c.vrController) {
        // Back, zoom out, zoom in, show hot spots, translate; the rest shows the help text.
        const struct {
            Rect* r;
            UInt32 flag;
        } buttons[] = {{&l.back, mcFlagQTVRSuppressBackBtn},
                       {&l.zoomOut, mcFlagQTVRSuppressZoomBtns},
                       {&l.zoomIn, mcFlagQTVRSuppressZoomBtns},
                       {&l.hotSpots, mcFlagQTVRSuppressHotSpotBtn},
                       {&l.translate, mcFlagQTVRSuppressTranslateBtn}};
        // Buttons close up to the left when one is suppressed. Both zoom buttons hang on the same
        // flag, so they come and go together.
        for (const auto& b : buttons)
            if (!(c.flags & b.flag)) take(*b.r, true);
        if (!(c.flags & mcFlagQTVRSuppressHelpText) && right > left) l.label = Rect{top, left, bottom, right};
        return l;
    }
    // A silent movie normally gets no speaker. It does get one when the client has set this flag's
    // state explicitly and left the suppression off.
    const bool speaker = !(c.flags & mcFlagSuppressSpeakerButton) &&
                         (HasSound(c) || (c.explicitFlags & mcFlagSuppressSpeakerButton));
    if (speaker) take(l.speaker, true);
    take(l.play, true);
    if (c.flags & mcFlagsUseCustomButton) take(l.custom, false);
    if (!(c.flags & mcFlagSuppressStepButtons)) {
        // Space is taken from the right end inwards, so step forward must come first to end up to
        // the right of step back.
        take(l.stepForward, false);
        take(l.stepBack, false);
    }
    if (right > left) l.slider = Rect{top, left, bottom, right};
    return l;
}

Rect BadgeRect(const ControllerObject& c) {
    const Rect box = MovieBox(c);
    // A movie box smaller than a button in either direction gets no badge; otherwise the badge
    // fills the bottom left corner.
    if (box.right - box.left < kButton || box.bottom - box.top < kButton) return Empty();
    return Rect{short(box.bottom - kButton), box.left, box.bottom, short(box.left + kButton)};
}

Part HitTest(const ControllerObject& c, Point where) {
    // The bar goes first because a detached one may lie over the movie. A point in the bar that
    // meets no part gives none and does not fall through to the movie behind it.
    if (c.visible && Contains(c.bar, where)) {
        const BarLayout l = Layout(c);
        if (Contains(l.speaker, where)) return Part::speaker;
        if (Contains(l.play, where)) return Part::play;
        if (Contains(l.slider, where)) return Part::slider;
        if (Contains(l.stepBack, where)) return Part::stepBack;
        if (Contains(l.stepForward, where)) return Part::stepForward;
        if (Contains(l.custom, where)) return Part::custom;
        if (Contains(l.back, where)) return Part::back;
        if (Contains(l.zoomOut, where)) return Part::zoomOut;
        if (Contains(l.zoomIn, where)) return Part::zoomIn;
        if (Contains(l.hotSpots, where)) return Part::hotSpots;
        if (Contains(l.translate, where)) return Part::translate;
        return Part::none;
    }
    // The badge appears only while the bar is hidden. It lies inside the movie box, so it has to
    // be tested before the movie.
    if (!c.visible && c.useBadge && Contains(BadgeRect(c), where)) return Part::badge;
    if (Contains(MovieBox(c), where)) return Part::movie;
    return Part::none;
}

// The slider's ends stand for time 0 and the duration; the thumb is 4 pixels wide.
TimeValue SliderTime(const ControllerObject& c, const Rect& slider, short h) {
    // The thumb's centre can travel the width less 4 pixels, starting 2 pixels in. For a slider
    // from 100 to 304 the span is 200; a press at 152 gives x = 50, and with a duration of 600 the
    // time is 150. The product is taken in 64 bits because duration times pixels can exceed 32.
    const int span = slider.right - slider.left - 4;
    if (!c.movie || span <= 0) return 0;
    const int x = std::clamp(h - slider.left - 2, 0, span);
    return TimeValue(int64_t(GetMovieDuration(c.movie)) * x / span);
}

short SliderPosition(const ControllerObject& c, const Rect& slider, TimeValue time) {
    const int span = slider.right - slider.left - 4;
    const TimeValue duration = c.movie ? GetMovieDuration(c.movie) : 0;
    // With no length to divide by, the thumb rests at the left end. Otherwise this reverses
    // SliderTime: 150 of 600 over a span of 200 is 50, plus 102 gives 152.
    if (span <= 0 || duration <= 0) return short(slider.left + 2);
    return short(slider.left + 2 + int64_t(std::clamp<TimeValue>(time, 0, duration)) * span / duration);
}

} // namespace tb::mc

using namespace tb::mc;

ComponentResult MCSetControllerAttached(MovieController mc, Boolean attach) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    c->attached = attach != 0;
    // Attaching moves the bar back under the movie at once; detaching leaves it where it was.
    if (c->attached) AttachBar(*c);
    return noErr;
}

ComponentResult MCIsControllerAttached(MovieController mc) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    return c->attached ? 1 : 0;
}

ComponentResult MCGetControllerBoundsRect(MovieController mc, Rect* bounds) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (!bounds) return paramErr;
    *bounds = Bounds(*c);
    return noErr;
}

// Attached, the movie takes the rectangle less the bar; detached, the bar goes there (its height is
// the bar's own whatever the rectangle's).
ComponentResult MCSetControllerBoundsRect(MovieController mc, const Rect* bounds) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (!bounds) return paramErr;
    Rect r = *bounds;
    // An inverted rectangle is reduced to an empty one, so the code below never sees a negative
    // width or height.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (!c->attached) {
        // An empty rectangle shrinks a detached bar to a point instead of giving it the standard
        // height, so no part of it can be hit.
        if (r.right == r.left || r.bottom == r.top)
            c->bar = Rect{r.top, r.left, r.top, r.left};
        else
            c->bar = Rect{r.top, r.left, short(r.top + kMCBarHeight), r.right};
        return noErr;
    }
    if (!c->movie) return paramErr;
    Rect box = r;
    // A hidden bar takes no space, so the movie gets the full rectangle. When the rectangle is
    // lower than the bar, the movie box ends up with no height but not inverted.
    if (c->visible) box.bottom = short(std::max<int>(r.top, r.bottom - kMCBarHeight));
    SetMovieBox(c->movie, &box);
    // This must follow SetMovieBox, since it reads the new box back from the movie.
    AttachBar(*c);
    return GetMoviesError();
}

ComponentResult MCPositionController(MovieController mc, const Rect* movieRect, const Rect* controllerRect,
                                     long) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (!movieRect || !c->movie) return paramErr;
    SetMovieBox(c->movie, movieRect);
    // The presence of a controller rectangle decides the mode: with one the bar is detached and
    // placed there, without one it is attached under the movie.
    if (controllerRect) {
        c->attached = false;
        c->bar = *controllerRect;
        // Only the top and sides of the client's rectangle count. A bar without height is left so.
        if (c->bar.bottom > c->bar.top) c->bar.bottom = short(c->bar.top + kMCBarHeight);
    } else {
        c->attached = true;
        AttachBar(*c);
    }
    return GetMoviesError();
}

RgnHandle MCGetControllerBoundsRgn(MovieController mc) {
    ControllerObject* c = Find(mc);
    return c ? RectRegion(Bounds(*c)) : nullptr;
}

// What the controller draws in the window: the movie and, while it shows, the bar, within its clip.
RgnHandle MCGetWindowRgn(MovieController mc, WindowRef) {
    ControllerObject* c = Find(mc);
    if (!c) return nullptr;
    RgnHandle rgn = RectRegion(MovieBox(*c));
    if (!rgn) return nullptr;
    if (c->visible) {
        RgnHandle bar = RectRegion(c->bar);
        if (bar) {
            // A detached bar may lie apart from the movie, so the result can consist of separate
            // pieces. The region is the caller's to dispose.
            UnionRgn(rgn, bar, rgn);
            DisposeRgn(bar);
        }
    }
    if (c->clip) SectRgn(rgn, c->clip, rgn);
    return rgn;
}

ComponentResult MCSetControllerPort(MovieController mc, CGrafPtr gp) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    c->port = gp;
    return noErr;
}

CGrafPtr MCGetControllerPort(MovieController mc) {
    ControllerObject* c = Find(mc);
    return c ? c->port : nullptr;
}

// A change of visibility changes the controller's size: the client hears of it (action 26).
ComponentResult MCSetVisible(MovieController mc, Boolean visible) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    const bool v = visible != 0;
    // Setting the state it already has sends no notice, so the client hears only of real changes.
    if (v == c->visible) return noErr;
    // The new state is stored before the notice, so a client that asks for the bounds from its
    // filter gets the new size.
    c->visible = v;
    Notify(mc, mcActionControllerSizeChanged);
    return noErr;
}

ComponentResult MCGetVisible(MovieController mc) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    return c->visible ? 1 : 0;
}

ComponentResult MCSetClip(MovieController mc, RgnHandle theClip, RgnHandle movieClip) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    RgnHandle clip = CopyOf(theClip), movie = CopyOf(movieClip);
    // Both copies are made before the old regions are given up, so running out of memory leaves
    // the previous clipping in force.
    if ((theClip && !clip) || (movieClip && !movie)) {
        if (clip) DisposeRgn(clip);
        if (movie) DisposeRgn(movie);
        return memFullErr;
    }
    if (c->clip) DisposeRgn(c->clip);
    if (c->movieClip) DisposeRgn(c->movieClip);
    c->clip = clip;
    c->movieClip = movie;
    return noErr;
}

// Copies of the clip regions, for the caller to dispose (null where there is none).
ComponentResult MCGetClip(MovieController mc, RgnHandle* theClip, RgnHandle* movieClip) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (theClip) *theClip = CopyOf(c->clip);
    if (movieClip) *movieClip = CopyOf(c->movieClip);
    return noErr;
}

// The movie's box or duration changed behind the controller's back: the bar follows an attached movie.
ComponentResult MCMovieChanged(MovieController mc, Movie m) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (m != c->movie) return paramErr;
    if (c->attached) AttachBar(*c);
    return noErr;
}

TimeValue MCGetCurrentTime(MovieController mc, TimeScale* scale) {
    ControllerObject* c = Find(mc);
    // The scale is cleared first, so a dead controller or one without a movie reports time 0 in
    // scale 0.
    if (scale) *scale = 0;
    if (!c || !c->movie) return 0;
    if (scale) *scale = GetMovieTimeScale(c->movie);
    return GetMovieTime(c->movie, nullptr);
}

ComponentResult MCGetControllerInfo(MovieController mc, long* someFlags) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (!someFlags) return paramErr;
    long f = 0;
    if (HasSound(*c)) f |= mcInfoHasSound;
    if (IsPlaying(*c)) f |= mcInfoIsPlaying;
    if (c->looping) f |= mcInfoIsLooping;
    // Palindrome is reported only together with looping, even if its own flag is set.
    if (c->looping && c->palindrome) f |= mcInfoIsInPalindrome;
    if (c->editing && c->movie) {
        f |= mcInfoEditingEnabled;
        tb::qtf::Bytes scrap;
        // The bytes themselves are discarded; paste is offered if the scrap yields a movie.
        if (ScrapMovieBytes(scrap)) f |= mcInfoPasteAvailable;
        TimeValue start = 0, duration = 0;
        GetMovieSelection(c->movie, &start, &duration);
        // A selection of zero length is a mere insertion point, with nothing to cut, copy or
        // clear.
        if (duration > 0) f |= mcInfoCutAvailable | mcInfoCopyAvailable | mcInfoClearAvailable;
        if (c->canUndo) f |= mcInfoUndoAvailable;
    }
    *someFlags = f;
    return noErr;
}
