// The Movie Toolbox's shared state: the last error that GetMoviesError answers. Every QuickTime call
// of the layer sets it.
#pragma once

#include "MacTypes.h"

namespace tb {
void SetMoviesError(OSErr err);
// Whether EnterMovies succeeded and ExitMovies has not run since.
bool MoviesEntered();
} // namespace tb
