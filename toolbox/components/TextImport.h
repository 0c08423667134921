// The 'TEXT' movie importer's work: a plain text file becomes a text track, one sample a line.
#pragma once

#include "Files.h"
#include "Movies.h"

namespace tb {

// Imports the file's lines into a new text track of the movie at the given time (or into the given
// text track). The progress procedure hears the import and may stop it (its error is returned, and the
// track it made is removed again).
OSErr ImportTextFile(const FSSpec& file, Movie movie, Track target, TimeValue atTime, MovieProgressUPP proc,
                     long refcon, Track* usedTrack, TimeValue* addedDuration);

} // namespace tb
