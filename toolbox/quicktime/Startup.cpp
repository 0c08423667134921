// Movie Toolbox start-up: EnterMovies answers a settable error and counts its calls; GetMoviesError
// answers the last Movie Toolbox error.
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "internal/QTState.h"
#include "internal/Reset.h"

namespace {

struct StartupState {
    OSErr moviesError = noErr;
    OSErr enterMoviesError = noErr;
    long enterMoviesCount = 0;
    bool entered = false;
};

StartupState& State() {
    static StartupState state;
    return state;
}

} // namespace

namespace tb {
void SetMoviesError(OSErr err) {
    State().moviesError = err;
}

bool MoviesEntered() {
    return State().entered;
}

void ResetQuickTime() {
    State() = StartupState();
}
} // namespace tb

OSErr EnterMovies(void) {
    StartupState& s = State();
    ++s.enterMoviesCount;
    s.entered = s.enterMoviesError == noErr;
    s.moviesError = s.enterMoviesError;
    return s.enterMoviesError;
}

void ExitMovies(void) {
    State().entered = false;
    tb::SetMoviesError(noErr);
}

OSErr GetMoviesError(void) {
    return State().moviesError;
}

long TBQT_EnterMoviesCount(void) {
    return State().enterMoviesCount;
}

void TBQT_SetEnterMoviesError(OSErr err) {
    State().enterMoviesError = err;
}
