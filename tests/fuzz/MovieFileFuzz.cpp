// The movie-file reader: a movie from a handle data reference holding the input, then the walk the
// commands make over it (the movie's values, its tracks, their media and sample descriptions, and
// the user data of all three), and a frame picture when the movie is small.
#include <cstdint>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "tests/fuzz/MovieSupport.h"

namespace {

// The user data belongs to the movie, track or media it came from, so it is not disposed of here.
// Null is accepted, which lets callers pass on what they got unchecked.
void WalkUserData(UserData ud) {
    if (!ud) return;
    OSType type = 0;
    // Each type found is the starting point for the next question, and 0 both starts and ends the
    // chain. The limit of 32 ends the walk even if the answers never reach 0.
    for (int types = 0; types < 32 && (type = OSType(GetNextUserDataType(ud, type))) != 0; ++types) {
        const short count = CountUserDataType(ud, type);
        for (short i = 1; i <= count && i <= 8; ++i) {
            // A new empty handle for each item, so nothing from the item before is left in it.
            Handle h = QTMLNewHandle(0);
            if (!h) return;
            GetUserData(ud, h, type, i);
            GetUserDataText(ud, h, type, i, 0);
            QTMLDisposeHandle(h);
            char item[16];
            // The same item once more into a fixed buffer, whose size goes along as the limit.
            GetUserDataItem(ud, item, sizeof item, type, i);
        }
    }
}

void WalkMedia(Media media) {
    if (!media) return;
    OSType mediaType = 0, manufacturer = 0;
    Str255 creator;
    GetMediaHandlerDescription(media, &mediaType, creator, &manufacturer);
    GetMediaTrack(media);
    GetMediaTimeScale(media);
    GetMediaDuration(media);
    const long samples = GetMediaSampleCount(media);
    const long descriptions = GetMediaSampleDescriptionCount(media);
    // Descriptions count from 1. Four are enough to reach the first and later ones without making
    // an input slow.
    for (long i = 1; i <= descriptions && i <= 4; ++i) {
        SampleDescriptionHandle desc = SampleDescriptionHandle(QTMLNewHandle(0));
        if (!desc) return;
        GetMediaSampleDescription(media, i, desc);
        // Just for video is the description an ImageDescription, so the cast below would be wrong
        // for other media. If the media type could not be read it is still 0 and this is skipped.
        if (mediaType == VideoMediaType) {
            CTabHandle table = nullptr;
            if (GetImageDescriptionCTable(ImageDescriptionHandle(desc), &table) == noErr && table)
                DisposeCTable(table);
        }
        QTMLDisposeHandle(Handle(desc));
    }
    // Goes from sample to sample by time: a sample at 0 that lasts 300 makes 300 the next time
    // asked for.
    TimeValue time = 0;
    for (long i = 0; i < samples && i < 4; ++i) {
        Handle data = QTMLNewHandle(0);
        if (!data) return;
        long size = 0, descIndex = 0, count = 0;
        TimeValue sampleTime = 0, duration = 0;
        short flags = 0;
        // The size is limited to 65536 bytes, so a sample that claims to be huge ends the walk
        // with an error.
        if (GetMediaSample(media, data, 1 << 16, &size, time, &sampleTime, &duration, nullptr, &descIndex, 1,
                           &count, &flags) != noErr) {
            QTMLDisposeHandle(data);
            break;
        }
        QTMLDisposeHandle(data);
        // Added in 64 bits, since time and duration from a damaged file can pass the 32-bit
        // TimeValue. A duration of 0 or less would ask for the same or an earlier sample again, so
        // the walk ends there.
        const int64_t next = int64_t(sampleTime) + duration;
        if (duration <= 0 || next > 0x7FFFFFFF) break;
        time = TimeValue(next);
    }
    MediaHandler handler = GetMediaHandler(media);
    // There may be no handler for the media's type.
    if (handler) {
        Boolean has = false;
        MediaHasCharacteristic(handler, FOUR_CHAR_CODE("eyes"), &has);
        MediaHasCharacteristic(handler, FOUR_CHAR_CODE("ears"), &has);
    }
    WalkUserData(GetMediaUserData(media));
}

void WalkTrack(Track track) {
    GetTrackID(track);
    GetTrackEnabled(track);
    GetTrackUsage(track);
    GetTrackDuration(track);
    GetTrackOffset(track);
    GetTrackVolume(track);
    GetTrackLayer(track);
    Fixed width = 0, height = 0;
    GetTrackDimensions(track, &width, &height);
    MatrixRecord matrix;
    GetTrackMatrix(track, &matrix);
    TimeValue next = 0, duration = 0;
    // Both searches go forward from time 0. The first looks for samples and may answer with the
    // start itself; the second looks for edits and lacks that flag.
    GetTrackNextInterestingTime(track, nextTimeMediaSample | nextTimeEdgeOK, 0, fixed1, &next, &duration);
    GetTrackNextInterestingTime(track, nextTimeMediaEdit, 0, fixed1, &next, &duration);
    WalkUserData(GetTrackUserData(track));
    // A track may have no media; WalkMedia returns at once on null.
    WalkMedia(GetTrackMedia(track));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterMoviesOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    {
        // The inner block is needed: the movie and its data handle are released at its end, before
        // the handles are counted. Inside the count they would look lost.
        fuzz::HandleMovie movie(data, size);
        Movie m = movie.Get();
        // Null when the bytes make no movie, in which case just the opening and clean-up are
        // tried.
        if (m) {
            GetMovieTimeScale(m);
            GetMovieDuration(m);
            GetMovieTime(m, nullptr);
            GetMoviePreferredRate(m);
            GetMoviePreferredVolume(m);
            TimeValue a = 0, b = 0;
            GetMovieSelection(m, &a, &b);
            GetMoviePreviewTime(m, &a, &b);
            GetMoviePosterTime(m);
            Rect box;
            GetMovieBox(m, &box);
            MatrixRecord matrix;
            GetMovieMatrix(m, &matrix);
            WalkUserData(GetMovieUserData(m));
            const long tracks = GetMovieTrackCount(m);
            // Tracks count from 1, and 16 at most are walked, so a file with a great many stays
            // quick.
            for (long i = 1; i <= tracks && i <= 16; ++i) {
                Track t = GetMovieIndTrack(m, i);
                if (t) WalkTrack(t);
            }
            GetMovieIndTrackType(m, 1, VideoMediaType, movieTrackMediaType);
            // A frame, when drawing it stays cheap.
            const long w = long(box.right) - box.left, h = long(box.bottom) - box.top;
            // Width and height are taken as long, since the difference of two 16-bit edges can be
            // as much as 65535. An empty or reversed box fails the first two tests.
            if (w > 0 && h > 0 && w <= 64 && h <= 64) {
                // The picture belongs to the caller, so it is disposed of here; null means that
                // none could be made.
                PicHandle pict = GetMoviePict(m, GetMoviePosterTime(m));
                if (pict) KillPicture(pict);
            }
        }
    }
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
