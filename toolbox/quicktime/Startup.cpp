// Movie Toolbox start-up and errors: EnterMovies answers a settable error and counts its calls;
// GetMoviesError answers the last call's result, the sticky error the first failure since it was
// cleared, and the error procedure hears every failure. Also the layer's state and its reset.
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "internal/QTState.h"
#include "internal/Reset.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

// One static state holds the layer's movies, errors and counters, and the functions here read or
// change it through this accessor. Results pass through SetError, which updates the last error,
// the sticky error and the error procedure together. The TBQT_ functions let tests set the
// start-up error and read the counters.
QTState& State() {
    static QTState state;
    return state;
}

void SetError(OSErr err) {
    QTState& s = State();
    s.moviesError = err;
    if (err == noErr) return;
    // Later failures don't replace the first one. After -50 and then -108, the sticky error is
    // still -50 while moviesError is -108.
    if (s.stickyError == noErr) s.stickyError = err;
    if (s.errorProc) s.errorProc(err, s.errorRefcon);
}

void ResetState() {
    QTState& s = State();
    // Copied to a list first, so that destroying a movie can't upset a loop over the map.
    std::vector<MovieObject*> movies;
    for (const auto& entry : s.movies)
        movies.push_back(entry.second);
    for (MovieObject* m : movies)
        DestroyMovieObject(m);
    std::vector<UserDataObject*> lists(s.standaloneUserData.begin(), s.standaloneUserData.end());
    for (UserDataObject* u : lists)
        delete u;
    // Comes last: overwriting the state earlier would lose the pointers to the objects being
    // destroyed.
    s = QTState();
}

} // namespace tb::qt

namespace tb {
void SetMoviesError(OSErr err) {
    qt::SetError(err);
}

bool MoviesEntered() {
    return qt::State().entered;
}

void ResetQuickTime() {
    qt::ResetState();
}
} // namespace tb

using tb::qt::State;

OSErr EnterMovies(void) {
    auto& s = State();
    ++s.enterMoviesCount;
    // A failing start also clears the flag left by an earlier success.
    s.entered = s.enterMoviesError == noErr;
    tb::qt::SetError(s.enterMoviesError);
    return s.enterMoviesError;
}

void ExitMovies(void) {
    State().entered = false;
    tb::qt::SetError(noErr);
}

OSErr GetMoviesError(void) {
    return State().moviesError;
}

OSErr GetMoviesStickyError(void) {
    return State().stickyError;
}

void ClearMoviesStickyError(void) {
    State().stickyError = noErr;
}

void SetMoviesErrorProc(MoviesErrorUPP errProc, long refcon) {
    State().errorProc = errProc;
    State().errorRefcon = refcon;
    // Success returns from SetError before the procedure is reached, so installing one never calls
    // it.
    tb::qt::SetError(noErr);
}

MoviesErrorUPP NewMoviesErrorUPP(MoviesErrorProcPtr userRoutine) {
    return userRoutine;
}

void DisposeMoviesErrorUPP(MoviesErrorUPP) {}

MovieProgressUPP NewMovieProgressUPP(MovieProgressProcPtr userRoutine) {
    return userRoutine;
}

void DisposeMovieProgressUPP(MovieProgressUPP) {}

long TBQT_EnterMoviesCount(void) {
    return State().enterMoviesCount;
}

void TBQT_SetEnterMoviesError(OSErr err) {
    State().enterMoviesError = err;
}

void TBQT_ResetIOCounters(void) {
    State().io = tb::qtf::IOCounters();
}

long TBQT_BytesRead(void) {
    return long(State().io.bytesRead);
}

long TBQT_SampleBytesRead(void) {
    return long(State().io.sampleBytesRead);
}

long TBQT_BytesWritten(void) {
    return long(State().io.bytesWritten);
}

Boolean TBQT_MoviesErrorProc(MoviesErrorUPP* proc, long* refcon) {
    if (proc) *proc = State().errorProc;
    if (refcon) *refcon = State().errorRefcon;
    return State().errorProc != nullptr;
}
