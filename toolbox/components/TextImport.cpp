// A text file as a text track: each line a sample of two seconds, in a box as wide as the longest line.
#include "TextImport.h"

#include <fstream>
#include <string>
#include <vector>

#include "MacErrors.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"

namespace {

// Turns a text file into timed text samples in a movie track. ReadLines loads the whole file
// first, because the box is sized from the longest line before any sample is added. ImportTextFile
// then finds or makes the track and its media, adds one sample per line inside a media edit
// session, and finally inserts the new media time into the track. On failure a track made here is
// disposed of, while a caller's track is left in place.
constexpr TimeScale kTextTimeScale = 600;
// 1200 units at 600 a second make the two seconds of a line.
constexpr TimeValue kLineDuration = 1200;
constexpr short kFontSize = 12;
constexpr long kMaxLine = 0x7FFF; // a text sample's length is a 16-bit count

OSErr ReadLines(const FSSpec& file, std::vector<std::string>& lines) {
    std::string path;
    OSErr error = tb::qt::SpecToPath(file, path);
    if (error != noErr) return error;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fnfErr;
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so the carriage return of a CR LF ending is still there and
        // is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (long(line.size()) > kMaxLine) line.resize(size_t(kMaxLine));
        lines.push_back(line);
    }
    // The loop ends through a failed read at the end of the file as well, so only bad() signals a
    // real read error.
    return in.bad() ? ioErr : noErr;
}

} // namespace

namespace tb {

OSErr ImportTextFile(const FSSpec& file, Movie movie, Track target, TimeValue atTime, MovieProgressUPP proc,
                     long refcon, Track* usedTrack, TimeValue* addedDuration) {
    if (usedTrack) *usedTrack = nullptr;
    if (addedDuration) *addedDuration = 0;
    std::vector<std::string> lines;
    OSErr error = ReadLines(file, lines);
    if (error != noErr) return error;
    if (lines.empty()) return noMovieFound; // nothing to import
    // Starting from 1 gives a file of blank lines a box 15 wide (1 * 7 + 8). A 20-character line
    // gives 148, and from 146 characters on the cap of 1024 applies.
    size_t widest = 1;
    for (const std::string& l : lines)
        widest = std::max(widest, l.size());
    const short width = short(std::min<size_t>(widest * 7 + 8, 1024));
    const short height = kFontSize + 8;

    Track track = target;
    if (!track) track = NewMovieTrack(movie, Fixed(width) << 16, Fixed(height) << 16, 0);
    if (!track) return GetMoviesError();
    Media media = GetTrackMedia(track);
    // Only a track made here gets a new media. A target without one ends in an error instead of
    // being changed.
    if (!media && !target) media = NewTrackMedia(track, TextMediaType, kTextTimeScale, nullptr, 0);
    if (!media) error = GetMoviesError() ? GetMoviesError() : invalidMedia;

    TimeValue added = 0;
    if (error == noErr)
        error = tb::qt::ReportProgress(proc, refcon, movie, movieProgressOpen, progressOpImportMovie, 0);
    if (error == noErr) error = BeginMediaEdits(media);
    if (error == noErr) {
        MediaHandler handler = GetMediaHandler(media);
        Rect box = {0, 0, height, width};
        for (size_t i = 0; i < lines.size() && error == noErr; ++i) {
            std::string& l = lines[i];
            error = OSErr(TextMediaAddTextSample(handler, l.empty() ? nullptr : &l[0],
                                                 (unsigned long)l.size(), 0, kFontSize, 0, nullptr, nullptr,
                                                 0, &box, 0, 0, 0, 0, nullptr, kLineDuration, nullptr));
            // The fraction is 16.16 fixed point: after the first of 4 lines it is 0x4000, a
            // quarter. An error returned by the procedure ends the loop.
            if (error == noErr)
                error =
                    tb::qt::ReportProgress(proc, refcon, movie, movieProgressUpdatePercent,
                                           progressOpImportMovie, Fixed((i + 1) * 0x10000 / lines.size()));
            if (error == noErr) added += kLineDuration;
        }
        // Runs after a failed or stopped loop too, so that the edit session begun above is closed.
        EndMediaEdits(media);
    }
    // The close message is sent after failures as well, and its result is ignored so that it
    // cannot replace the earlier error.
    tb::qt::ReportProgress(proc, refcon, movie, movieProgressClose, progressOpImportMovie, 0x10000);
    if (error == noErr) {
        const TimeValue start = atTime < 0 ? 0 : atTime;
        error = InsertMediaIntoTrack(track, start, 0, added, 0x10000);
    }
    if (error != noErr) {
        if (!target) DisposeMovieTrack(track);
        return error;
    }
    if (usedTrack) *usedTrack = track;
    // The added duration in the movie's time scale.
    if (addedDuration) *addedDuration = TimeValue(SInt64(added) * GetMovieTimeScale(movie) / kTextTimeScale);
    return noErr;
}

} // namespace tb
