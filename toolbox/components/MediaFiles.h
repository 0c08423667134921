// The media layer of the movie importers and exporters: media files (sound, video, still images) read
// into a movie's tracks, and a movie's tracks written as MPEG-4 or sound files. The native build does
// this over FFmpeg's libraries; the Windows builds have no media layer and refuse.
#pragma once

#include "Files.h"
#include "Movies.h"

namespace tb {

// Imports the media file into the movie at the given time: one track per sound or video stream (into
// the target track instead, when given and of the stream's kind). The samples are kept where their
// codec fits a movie, else decoded and coded again. The progress procedure hears the import and may
// stop it (its error is returned, and the tracks made are removed again).
OSErr ImportMediaFile(const FSSpec& file, Movie movie, Track target, TimeValue atTime, MovieProgressUPP proc,
                      long refcon, Track* usedTrack, TimeValue* addedDuration);

// Writes the movie's segment (or one of its tracks) into the file in the exporter's format: 'MPG4',
// 'AIFF' or 'WAVE'.
OSErr ExportMediaFile(OSType format, const FSSpec& file, Movie movie, Track onlyThisTrack, TimeValue start,
                      TimeValue duration, MovieProgressUPP proc, long refcon);

} // namespace tb
