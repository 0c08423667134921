// The 32-bit build's movie open dialog is not there yet: an empty path answers as a cancelled
// dialog does.
#include "MacErrors.h"
#include "movie/MovieDialogs.h"

OSErr ShowMovieOpenDialog(FSSpec*) {
    return userCanceledErr;
}
