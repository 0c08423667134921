// Movie files as a whole: finding and reading the movie ('moov') among the top-level atoms without
// touching the sample data ('mdat'), and writing a self-contained movie file with its data.
#pragma once

#include <functional>

#include "quicktime/format/ByteStream.h"
#include "quicktime/format/MovieData.h"

namespace tb::qtf {

// Reads the first 'moov' of the stream: the top-level atom headers and the movie atom itself, nothing
// else. noMovieFound when there is none; the error of the damage when an atom is cut off or lies.
OSErr ReadMovie(ByteStream& stream, MovieData& movie);

// The bytes of one chunk of a track, for writing (track and chunk indexes from 0).
using ChunkReader = std::function<bool(size_t track, size_t chunk, uint64_t size, Bytes& data)>;
// Called after each chunk with the fraction done (0 to 1); false stops the writing.
using WriteProgress = std::function<bool(double fraction)>;

struct WriteOptions {
    bool movieFirst = true; // the movie atom before the sample data
    bool fileType = true;   // begin with 'ftyp'
};

enum class WriteResult { ok, readFailed, writeFailed, cancelled };

// Writes the movie and the chunks the reader gives (found through the source's own offsets) into
// `out`, each track's chunks in one run. `written`, when given, receives the movie as the new file
// holds it (its own data, chunk offsets into the new file).
WriteResult WriteMovie(OutputStream& out, const MovieData& source, const ChunkReader& chunks,
                       const WriteOptions& options, const WriteProgress& progress = nullptr,
                       MovieData* written = nullptr);

} // namespace tb::qtf
