// MCDoAction: every action passes the client's filter first, then the controller performs it on its
// movie. Actions that carry a value take it in `params` itself; the getters write through it.
#include <cstring>

#include "QuickTime.h"
#include "quicktime/controller/ControllerInternal.h"

namespace tb::mc {

namespace {

// Carries out controller actions in two stages: Act looks up the controller and offers the action
// to the client's filter, and Perform does the work if the filter leaves it. Perform first deals
// with notifications and settings that need no movie, then with the actions that do. ByValue and
// Put are the two ends of the parameter convention, one reading a value out of the pointer itself,
// the other writing through it. TogglePlay also goes through Act, so the filter sees a play
// started that way like one asked for by MCDoAction.
template <typename T> T ByValue(void* params) {
    return T(reinterpret_cast<intptr_t>(params));
}

// Writes exactly sizeof(T) bytes, so T must match the variable the client passes: one byte for a
// Boolean, two for a volume. The copy puts no alignment demand on the pointer.
template <typename T> ComponentResult Put(void* params, T value) {
    if (!params) return paramErr;
    std::memcpy(params, &value, sizeof value);
    return noErr;
}

// Converts a record to the movie's time scale: 300 at scale 100 in a movie of scale 600 becomes
// 300 * 600 / 100 = 1800. A record with a scale of zero or less is taken to be in the movie's
// scale already.
TimeValue RecordTime(Movie movie, const TimeRecord& r) {
    const int64_t v = int64_t((uint64_t(uint32_t(r.value.hi)) << 32) | r.value.lo);
    const TimeScale scale = GetMovieTimeScale(movie);
    if (r.scale <= 0 || r.scale == scale) return TimeValue(v);
    return TimeValue(v * scale / r.scale);
}

ComponentResult PutRecord(Movie movie, void* params, TimeValue t) {
    if (!params) return paramErr;
    TimeRecord r{};
    r.value.lo = UInt32(t);
    // The high half repeats the sign, so that -1 is still -1 when both halves are read as one
    // 64-bit value.
    r.value.hi = t < 0 ? -1 : 0;
    r.scale = GetMovieTimeScale(movie);
    r.base = nullptr;
    std::memcpy(params, &r, sizeof r);
    return noErr;
}

void ApplyLooping(ControllerObject& c) {
    long hints = c.looping ? hintsLoop : 0;
    if (c.looping && c.palindrome) hints |= hintsPalindrome;
    // The mask names both hints, so a hint absent from `hints` is switched off. The palindrome
    // setting is remembered while looping is off but takes effect only along with it.
    SetMoviePlayHints(c.movie, hints, hintsLoop | hintsPalindrome);
}

// Playing the selection only: the selection becomes the movie's active segment.
void ApplyPlaySelection(ControllerObject& c) {
    TimeValue start = 0, duration = 0;
    GetMovieSelection(c.movie, &start, &duration);
    // A start of -1 makes the whole movie active again. That is also the outcome for an empty
    // selection, which would leave nothing to play.
    if (c.playSelection && duration > 0)
        SetMovieActiveSegment(c.movie, start, duration);
    else
        SetMovieActiveSegment(c.movie, -1, 0);
}

ComponentResult Play(ControllerObject& c, Fixed rate) {
    // Neither stopping nor a looping movie needs the rewind; a loop wraps around by itself.
    if (rate != 0 && !c.looping) {
        // Play from the start again when the movie sits at the end it would run into.
        TimeValue lo = 0, hi = GetMovieDuration(c.movie);
        TimeValue start = 0, duration = 0;
        GetMovieActiveSegment(c.movie, &start, &duration);
        // A negative start means no active segment is set, and the bounds stay those of the whole
        // movie. With a segment at 600 lasting 300, playing forward from 900 jumps back to 600,
        // and playing backward from 600 jumps to 900.
        if (start >= 0) {
            lo = start;
            hi = start + duration;
        }
        const TimeValue now = GetMovieTime(c.movie, nullptr);
        if (rate > 0 && now >= hi) SetMovieTimeValue(c.movie, lo);
        if (rate < 0 && now <= lo) SetMovieTimeValue(c.movie, hi);
    }
    SetMovieRate(c.movie, rate);
    return GetMoviesError();
}

// One frame of the first visual track per step (a tenth of a second without one); the movie stops.
ComponentResult Step(ControllerObject& c, long steps) {
    // Stopped before the time is read, so the steps count from a position that no longer moves.
    SetMovieRate(c.movie, 0);
    TimeValue t = GetMovieTime(c.movie, nullptr);
    Track visual = GetMovieIndTrackType(c.movie, 1, VisualMediaCharacteristic,
                                        movieTrackCharacteristic | movieTrackEnabledOnly);
    const TimeValue duration = GetMovieDuration(c.movie);
    for (long n = steps < 0 ? -steps : steps; n > 0; --n) {
        TimeValue next = -1, length = 0;
        if (visual) {
            // With frames starting every 100 units and t at 200, the backward search begins at 199
            // and finds 100; begun at 200 with nextTimeEdgeOK it would find 200 itself. From the
            // middle of a frame, one step back goes to that frame's own start.
            if (steps > 0)
                GetTrackNextInterestingTime(visual, nextTimeMediaSample, t, 0x10000, &next, &length);
            else if (t > 0) // the start of the frame just before t
                GetTrackNextInterestingTime(visual, nextTimeMediaSample | nextTimeEdgeOK, t - 1, -0x10000,
                                            &next, &length);
        } else {
            const TimeValue tenth = GetMovieTimeScale(c.movie) / 10;
            next = steps > 0 ? t + tenth : t - tenth;
        }
        // Negative means that no further frame was found, or that a tenth of a second back passed
        // the start; the step then ends at the movie's edge.
        if (next < 0) next = steps > 0 ? duration : 0;
        if (next > duration) next = duration;
        // No progress is possible at the edge, so a large step count ends here early.
        if (next == t) break;
        t = next;
    }
    // The movie's time is set once, after all the steps are counted.
    SetMovieTimeValue(c.movie, t);
    return GetMoviesError();
}

} // namespace

ComponentResult Perform(MovieController mc, ControllerObject& c, short action, void* params) {
    Movie m = c.movie;
    switch (action) {
    case mcActionIdle:
    case mcActionDraw:
    case mcActionActivate:
    case mcActionDeactivate:
    case mcActionMouseDown:
    case mcActionKey:
    case mcActionMovieClick:
    case mcActionCustomButtonClick:
    case mcActionControllerSizeChanged:
    case mcActionMovieEdited:
    case mcActionLinkToURL:
    case mcActionSuspend:
    case mcActionResume:
    case mcActionSetGrowBoxBounds:
        // Notifications: what follows them is done by the call that sent them.
        return noErr;
    case mcActionSetKeysEnabled:
        c.keysEnabled = ByValue<Boolean>(params) != 0;
        return noErr;
    case mcActionGetKeysEnabled:
        return Put<Boolean>(params, c.keysEnabled);
    case mcActionSetUseBadge:
        c.useBadge = ByValue<Boolean>(params) != 0;
        return noErr;
    case mcActionGetUseBadge:
        return Put<Boolean>(params, c.useBadge);
    case mcActionSetDragEnabled:
        c.dragEnabled = ByValue<Boolean>(params) != 0;
        return noErr;
    case mcActionGetDragEnabled:
        return Put<Boolean>(params, c.dragEnabled);
    case mcActionSetPlayEveryFrame:
        c.playEveryFrame = ByValue<Boolean>(params) != 0;
        return noErr;
    case mcActionGetPlayEveryFrame:
        return Put<Boolean>(params, c.playEveryFrame);
    case mcActionSetFlags: {
        const UInt32 value = ByValue<UInt32>(params);
        // One bit of the value chooses which of two flag words is replaced. It is stripped before
        // storing, so explicitFlags does not contain it.
        if (value & kQTVRExplicitFlagSet)
            c.explicitFlags = value & ~kQTVRExplicitFlagSet;
        else
            c.flags = value;
        return noErr;
    }
    case mcActionGetFlags: {
        if (!params) return paramErr;
        // `params` is both input and output: the client's value says which flag word it wants, and
        // is then overwritten with it.
        UInt32 asked;
        std::memcpy(&asked, params, sizeof asked);
        return Put<UInt32>(params, (asked & kQTVRExplicitFlagSet) ? c.explicitFlags : c.flags);
    }
    default:
        break;
    }
    // The remaining actions work on the movie. Without one even an unknown action returns
    // paramErr, not badComponentSelector.
    if (!m) return paramErr;
    switch (action) {
    case mcActionPlay:
    case mcActionPrerollAndPlay:
        return Play(c, ByValue<Fixed>(params));
    case mcActionGetPlayRate:
        return Put<Fixed>(params, GetMovieRate(m));
    case mcActionGoToTime: {
        if (!params) return paramErr;
        TimeRecord r;
        std::memcpy(&r, params, sizeof r);
        SetMovieTime(m, &r);
        return GetMoviesError();
    }
    case mcActionSetVolume:
        SetMovieVolume(m, ByValue<short>(params));
        return GetMoviesError();
    case mcActionGetVolume:
        return Put<short>(params, GetMovieVolume(m));
    case mcActionStep:
        return Step(c, ByValue<short>(params));
    case mcActionSetLooping:
        c.looping = ByValue<Boolean>(params) != 0;
        ApplyLooping(c);
        return noErr;
    case mcActionGetLooping:
        return Put<Boolean>(params, c.looping);
    case mcActionSetLoopIsPalindrome:
        c.palindrome = ByValue<Boolean>(params) != 0;
        ApplyLooping(c);
        return noErr;
    case mcActionGetLoopIsPalindrome:
        return Put<Boolean>(params, c.palindrome);
    case mcActionSetSelectionBegin:
    case mcActionSetSelectionDuration: {
        if (!params) return paramErr;
        TimeRecord r;
        std::memcpy(&r, params, sizeof r);
        TimeValue start = 0, duration = 0;
        // Both values are read first because SetMovieSelection takes them together; the one not
        // being changed is passed back as it was.
        GetMovieSelection(m, &start, &duration);
        (action == mcActionSetSelectionBegin ? start : duration) = RecordTime(m, r);
        SetMovieSelection(m, start, duration);
        // A segment the client set itself stays unless the selection is being played.
        if (GetMoviesError() == noErr && c.playSelection) ApplyPlaySelection(c);
        return GetMoviesError();
    }
    case mcActionGetSelectionBegin:
    case mcActionGetSelectionDuration: {
        TimeValue start = 0, duration = 0;
        GetMovieSelection(m, &start, &duration);
        return PutRecord(m, params, action == mcActionGetSelectionBegin ? start : duration);
    }
    case mcActionSetPlaySelection:
        c.playSelection = ByValue<Boolean>(params) != 0;
        // Called for both settings, since switching it off has to lift the active segment again.
        ApplyPlaySelection(c);
        return noErr;
    case mcActionGetPlaySelection:
        return Put<Boolean>(params, c.playSelection);
    case mcActionBadgeClick: {
        // A null `params` counts as consent; a false Boolean there keeps the bar hidden.
        Boolean go = true;
        if (params) std::memcpy(&go, params, sizeof go);
        if (go) MCSetVisible(mc, true);
        return noErr;
    }
    default:
        return badComponentSelector;
    }
}

// `handled` tells a caller such as MCDraw whether to go on with its own part, as noErr alone does
// not separate an action the filter took from one performed here. It is also set when the
// controller is gone, so that the caller stops.
ComponentResult Act(MovieController mc, short action, void* params, bool* handled) {
    if (handled) *handled = false;
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (c->filter) {
        const Boolean taken = c->filter(mc, action, params, c->refCon);
        // The filter may have disposed of the controller.
        c = Find(mc);
        if (!c) {
            if (handled) *handled = true;
            return noErr;
        }
        if (taken) {
            if (handled) *handled = true;
            return noErr;
        }
    }
    return Perform(mc, *c, action, params);
}

bool IsPlaying(const ControllerObject& c) {
    return c.movie && GetMovieRate(c.movie) != 0;
}

ComponentResult TogglePlay(MovieController mc) {
    ControllerObject* c = Find(mc);
    if (!c || !c->movie) return paramErr;
    Fixed rate = 0;
    if (!IsPlaying(*c)) {
        // A preferred rate of zero would leave the movie standing, so normal speed is used:
        // 0x10000 is 1.0 as a Fixed.
        rate = GetMoviePreferredRate(c->movie);
        if (rate == 0) rate = 0x10000;
    }
    // The rate travels in the pointer's own bits, as the play action reads it with ByValue<Fixed>.
    return Act(mc, mcActionPlay, reinterpret_cast<void*>(intptr_t(rate)));
}

} // namespace tb::mc

ComponentResult MCDoAction(MovieController mc, short action, void* params) {
    return tb::mc::Act(mc, action, params);
}
