// The movies' clock and the time calls. A movie's time runs at its rate over the toolbox clock (real
// time, or the manual clock of the tests) and stops at the end of its active segment (or wraps when it
// loops); times in time records are converted from their own time scale.
#include <chrono>
#include <cmath>
#include <ctime>

#include "QuickTime.h"
#include "ToolboxControl.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

// Keeps a movie's time as an anchor, a movie time paired with the clock reading at which it held,
// and computes the present time from the clock elapsed since then. CurrentTime does that
// arithmetic and also writes: when it finds that the segment has run out, it re-anchors the movie
// there and zeroes its rate. The calls that change time, rate or time scale set a new anchor, so
// the old rate no longer counts. The public calls look the movie up, work through these helpers
// and record an error code.
int64_t NowMs() {
    if (State().manualClock) return State().manualMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Unix time 0 becomes 2082844800. The unsigned 32-bit result wraps in February 2040.
uint32_t MacSecondsNow() {
    constexpr int64_t kUnixTo1904 = 2082844800; // seconds from 1904 to 1970
    return uint32_t(int64_t(std::time(nullptr)) + kUnixTo1904);
}

namespace {

// Bounds in movie time units. A negative activeStart means that no segment is set, and the whole
// movie counts.
void Segment(const MovieObject& m, int64_t& lo, int64_t& hi) {
    if (m.activeStart >= 0) {
        lo = m.activeStart;
        hi = lo + m.activeDuration;
    } else {
        lo = 0;
        hi = int64_t(MovieDuration(m));
    }
}

} // namespace

int64_t CurrentTime(MovieObject& m) {
    // A stopped movie stands at its anchor, wherever that is: the segment bounds are not applied
    // to it.
    if (m.rate == 0) return m.anchorTime;
    const int64_t now = NowMs();
    const double seconds = double(now - m.anchorMs) / 1000.0;
    // The rate is 16.16 fixed point, so 65536 is normal speed. At that rate and a time scale of
    // 600, 1500 ms add 1.5 * 1.0 * 600 = 900 units. Floor rounds down for negative rates too.
    int64_t t = m.anchorTime + int64_t(std::floor(seconds * (double(m.rate) / 65536.0) * m.header.timeScale));
    int64_t lo, hi;
    Segment(m, lo, hi);
    // An empty segment can't loop: a span of 0 would make the remainders below divide by zero.
    if ((m.playHints & hintsLoop) && hi > lo) {
        const int64_t span = hi - lo;
        if (m.playHints & hintsPalindrome) {
            // Back and forth: forward over even spans, backward over odd ones.
            const int64_t at = (((t - lo) % (2 * span)) + 2 * span) % (2 * span);
            // With lo 100 and hi 400, a raw time of 450 lies 350 into the 600-unit round trip, so
            // the result is 100 + (600 - 350) = 350.
            return lo + (at <= span ? at : 2 * span - at);
        }
        // The second remainder handles times before lo, where C++ gives a negative one. With lo
        // 100 and hi 400, a raw time of 50 gives -50, then 250, and so 350; 450 gives 150. The
        // anchor stays as it was.
        t = lo + (((t - lo) % span) + span) % span;
        return t;
    }
    if ((m.rate > 0 && t >= hi) || (m.rate < 0 && t <= lo)) {
        // Played to the end of its segment: the movie stops there.
        m.anchorTime = m.rate > 0 ? hi : lo;
        // Uses the same clock reading the time was computed from, so anchor and time agree.
        m.anchorMs = now;
        m.rate = 0;
        return m.anchorTime;
    }
    return t;
}

// Clamps to the whole movie, not to the active segment. The rate is kept, so a running movie goes
// on from the new time.
void SetCurrentTime(MovieObject& m, int64_t time) {
    const int64_t duration = int64_t(MovieDuration(m));
    if (time < 0) time = 0;
    if (time > duration) time = duration;
    m.anchorTime = time;
    m.anchorMs = NowMs();
}

void SetRate(MovieObject& m, Fixed rate) {
    // The time must be taken while the old rate is still set; otherwise the stretch already played
    // would be recomputed at the new rate.
    m.anchorTime = CurrentTime(m);
    m.anchorMs = NowMs();
    m.rate = rate;
    CurrentTime(m); // a movie already at its end stops at once
}

} // namespace tb::qt

using namespace tb::qt;

namespace {

int64_t WideValue(const CompTimeValue& v) {
    // Joins the halves as unsigned bits and only then reads the sign: hi 1 and lo 5 give
    // 4294967301, hi -1 with all bits of lo set gives -1.
    return int64_t((uint64_t(uint32_t(v.hi)) << 32) | v.lo);
}

// A time record's value in the movie's time scale (a record without a scale is in the movie's).
int64_t InMovieScale(const MovieObject& m, const TimeRecord& r) {
    const int64_t v = WideValue(r.value);
    if (r.scale <= 0 || uint32_t(r.scale) == m.header.timeScale) return v;
    // A value of 90 at scale 30 in a movie of scale 600 becomes 90 * 600 / 30 = 1800. Fractions
    // round down.
    return int64_t(std::floor(double(v) * m.header.timeScale / r.scale));
}

} // namespace

TimeScale GetMovieTimeScale(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return 0;
    SetError(noErr);
    return TimeScale(m->header.timeScale);
}

void SetMovieTimeScale(Movie theMovie, TimeScale timeScale) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    if (timeScale <= 0) return SetError(paramErr);
    // Going from 600 to 1000 units a second, a time of 300 becomes 500, still half a second.
    const double k = double(timeScale) / double(m->header.timeScale);
    auto scale = [k](auto v) { return decltype(v)(std::llround(double(v) * k)); };
    // CurrentTime works in the old scale, so it has to run before header.timeScale changes at the
    // end.
    m->anchorTime = scale(CurrentTime(*m));
    m->anchorMs = NowMs();
    auto& h = m->header;
    h.duration = scale(h.duration);
    h.previewTime = scale(h.previewTime);
    h.previewDuration = scale(h.previewDuration);
    h.posterTime = scale(h.posterTime);
    h.selectionTime = scale(h.selectionTime);
    h.selectionDuration = scale(h.selectionDuration);
    // The -1 that marks a missing segment must not be scaled.
    if (m->activeStart >= 0) {
        m->activeStart = scale(m->activeStart);
        m->activeDuration = scale(m->activeDuration);
    }
    for (auto& t : m->tracks) {
        t->data.duration = scale(t->data.duration);
        for (auto& e : t->data.edits)
            e.duration = scale(e.duration);
    }
    h.timeScale = uint32_t(timeScale);
    SetError(noErr);
}

TimeValue GetMovieDuration(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return 0;
    SetError(noErr);
    return TimeValue(MovieDuration(*m));
}

// The record is optional. It receives all 64 bits of the time, split into halves, while the return
// value is narrowed to TimeValue.
TimeValue GetMovieTime(Movie theMovie, TimeRecord* currentTime) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return 0;
    const int64_t t = CurrentTime(*m);
    if (currentTime) {
        currentTime->value.lo = uint32_t(uint64_t(t));
        currentTime->value.hi = int32_t(uint64_t(t) >> 32);
        currentTime->scale = TimeScale(m->header.timeScale);
        currentTime->base = nullptr;
    }
    SetError(noErr);
    return TimeValue(t);
}

void SetMovieTime(Movie theMovie, const TimeRecord* newtime) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    if (!newtime) return SetError(paramErr);
    SetCurrentTime(*m, InMovieScale(*m, *newtime));
    SetError(noErr);
}

void SetMovieTimeValue(Movie theMovie, TimeValue newtime) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    SetCurrentTime(*m, newtime);
    SetError(noErr);
}

Fixed GetMovieRate(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return 0;
    // Called for its side effect: a movie that has reached its end since the last call gets its
    // rate zeroed here and so reports 0.
    CurrentTime(*m);
    SetError(noErr);
    return m->rate;
}

void SetMovieRate(Movie theMovie, Fixed rate) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    SetRate(*m, rate);
    SetError(noErr);
}

void StartMovie(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    m->active = true;
    // A preferred rate of zero would leave the movie standing, so normal speed, 1.0 in 16.16,
    // replaces it.
    SetRate(*m, m->header.preferredRate ? m->header.preferredRate : 0x10000);
    SetError(noErr);
}

void StopMovie(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    SetRate(*m, 0);
    SetError(noErr);
}

void GoToBeginningOfMovie(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    SetCurrentTime(*m, m->activeStart >= 0 ? m->activeStart : 0);
    SetError(noErr);
}

void GoToEndOfMovie(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    // The start is widened first so that the sum is formed in 64 bits.
    SetCurrentTime(*m, m->activeStart >= 0 ? int64_t(m->activeStart) + m->activeDuration
                                           : int64_t(MovieDuration(*m)));
    SetError(noErr);
}

Boolean IsMovieDone(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return true;
    const int64_t t = CurrentTime(*m);
    SetError(noErr);
    const int64_t end =
        m->activeStart >= 0 ? int64_t(m->activeStart) + m->activeDuration : int64_t(MovieDuration(*m));
    const int64_t start = m->activeStart >= 0 ? m->activeStart : 0;
    return m->rate >= 0 ? t >= end : t <= start;
}

void MoviesTask(Movie theMovie, long) {
    // Without a movie, the clocks of all movies are brought up to date but nothing is drawn.
    if (!theMovie) {
        for (const auto& entry : State().movies)
            CurrentTime(*entry.second);
        return SetError(noErr);
    }
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    CurrentTime(*m);
    DrawTrackWorlds(*m);
    SetError(noErr);
}

void GetMovieActiveSegment(Movie theMovie, TimeValue* startTime, TimeValue* duration) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    if (startTime) *startTime = m->activeStart;
    if (duration) *duration = m->activeStart >= 0 ? m->activeDuration : 0;
    SetError(noErr);
}

// A negative start removes the segment, whatever the duration. A negative duration with a real
// start is refused and leaves the old segment in place.
void SetMovieActiveSegment(Movie theMovie, TimeValue startTime, TimeValue duration) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return;
    if (startTime >= 0 && duration < 0) return SetError(invalidDuration);
    m->activeStart = startTime < 0 ? -1 : startTime;
    m->activeDuration = startTime < 0 ? 0 : duration;
    SetError(noErr);
}

void TBQT_UseManualClock(Boolean manual) {
    QTState& s = State();
    // Movie times are taken on the old clock before the switch and anchored to the new one after
    // it. The two clocks' readings are unrelated, so mixing them would make running movies jump.
    if (bool(manual) == s.manualClock) return;
    // Movies keep their times across the switch.
    for (const auto& entry : s.movies) {
        MovieObject& m = *entry.second;
        m.anchorTime = CurrentTime(m);
    }
    s.manualClock = manual;
    for (const auto& entry : s.movies)
        entry.second->anchorMs = NowMs();
}

void TBQT_AdvanceClock(long milliseconds) {
    State().manualMs += milliseconds;
}
