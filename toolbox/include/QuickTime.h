// QuickTime of our platform layer: the Movie Toolbox over the QuickTime movie file format (movies,
// tracks, media, user data, movie files and data references, matrices). Types are in Movies.h.
#pragma once

#include "Files.h"
#include "Movies.h"
#include "ToolboxBinding.h"

// What the calls answer (and GetMoviesError after each of them):
//   invalidMovie, invalidTrack, invalidMedia  a value that names no live object (a disposed one too);
//                                invalidMovie also for a top-level or movie atom cut off or sized past
//                                its parent or the file, and for a damaged movie header
//   noMovieFound                 a file or handle without a movie atom
//   invalidTrack, invalidMedia, badEditList, invalidSampleDescription, invalidDataRef
//                                that atom of a track is damaged
//   invalidSampleTable           sample tables whose counts, indexes or chunks disagree with each
//                                other or with the file
//   badDataRefIndex              a sample description naming a data reference that does not exist
//   couldNotResolveDataRef       an alias whose file is gone; a URL that cannot be fetched (no
//                                server, an error status) or of another scheme than file:, http:, https:
//   endOfDataReached             a server that closed before the end of the body; sample data that
//                                can no longer be read
//   progressProcAborted          the progress procedure answered non-zero (a URL's load, a flatten)
//   cantFindHandler              a data-reference type other than 'alis', 'url ' and 'hndl'
//   userDataItemNotFound, trackIDNotFound, badTrackIndex, paramErr, and File Manager errors as they are
#define QT_FUNCTION QT_DECLARE
#include "lists/QuickTime.inc"
#undef QT_FUNCTION
