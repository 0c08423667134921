// QTDrawText: a movie of one text sample, drawn once and thrown away.
#include "imaging/QTDrawText.h"

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"

namespace {

// Draws a text by way of a temporary QuickTime movie. The port's font, size, style and colours are
// read first, then a movie with a single text track is built, its media kept in a memory handle.
// One pass of MoviesTask paints the sample into the caller's graphics world. The movie, its data
// and the data handler are then released and the world is set back.
enum : long { kDataHandlerWriteAccess = 8 };
constexpr TimeScale kTextTimeScale = 600;

// The first error of a run of calls.
struct FirstError {
    OSErr error = noErr;
    void Note(OSErr e) {
        // Later codes are dropped: the calls after a failure still run, and the caller learns what
        // went wrong first.
        if (error == noErr) error = e;
    }
};

} // namespace

OSErr QTDrawText(const void* text, long length, const Rect* destination, short justification,
                 long displayFlags) {
    // Empty text may come with a null pointer; only a positive length needs one.
    if (!destination || length < 0 || (length > 0 && !text)) return paramErr;
    CGrafPtr world = nullptr;
    GDHandle device = nullptr;
    QTMLGetGWorld(&world, &device);
    const short font = QTMLGetPortTextFont(world), size = QTMLGetPortTextSize(world);
    const Style face = QTMLGetPortTextFace(world);
    RGBColor fore, back;
    QTMLGetForeColor(&fore);
    QTMLGetBackColor(&back);

    // The text is laid out at the origin and the matrix carries it into place: left 100, top 50,
    // right 300, bottom 90 gives a box of 200 by 40, moved by (100, 50).
    Rect box = *destination;
    OffsetRect(&box, short(-box.left), short(-box.top));
    MatrixRecord matrix;
    RectMatrix(&matrix, &box, destination);

    Movie movie = nullptr;
    {
        SQTMLWMgrPortSetter port;
        movie = NewMovie(newMovieActive);
    }
    Handle data = QTMLNewHandle(0);
    ComponentInstance handler = nullptr;
    if (data) {
        Handle dataRef = nullptr;
        // A handle data reference is a handle holding the data handle itself, so disposing it
        // leaves the data alone.
        QTMLPtrToHand(&data, &dataRef, sizeof(Handle));
        Component c = GetDataHandler(dataRef, HandleDataHandlerSubType, kDataHandlerWriteAccess);
        if (c) OpenAComponent(c, &handler);
        if (dataRef) QTMLDisposeHandle(dataRef);
    }
    FirstError result;
    if (movie && data && handler) {
        Track track = NewMovieTrack(movie, Fixed(long(box.right) << 16), Fixed(long(box.bottom) << 16), 0);
        result.Note(GetMoviesError());
        Media media = nullptr;
        if (track) {
            SetTrackMatrix(track, &matrix);
            Handle dataRef = nullptr;
            QTMLPtrToHand(&data, &dataRef, sizeof(Handle));
            media = NewTrackMedia(track, TextMediaType, kTextTimeScale, dataRef, HandleDataHandlerSubType);
            result.Note(GetMoviesError());
            if (dataRef) QTMLDisposeHandle(dataRef);
        }
        if (media) {
            result.Note(SetMediaDataHandler(media, 1, handler));
            // Samples can be added only between BeginMediaEdits and EndMediaEdits.
            result.Note(BeginMediaEdits(media));
            // One second of the movie, in the media's time.
            TimeValue duration =
                TimeValue(long(GetMovieTimeScale(movie)) * kTextTimeScale / GetMovieTimeScale(movie));
            RGBColor textColor = fore, backColor = back;
            TimeValue sampleTime = 0;
            result.Note(OSErr(TextMediaAddTextSample(
                GetMediaHandler(media), static_cast<Ptr>(const_cast<void*>(text)), (unsigned long)length,
                font, size, face, &textColor, &backColor, justification, &box, displayFlags, 0, 0, 0, nullptr,
                duration, &sampleTime)));
            result.Note(EndMediaEdits(media));
            // The sample shows only once the track refers to it; 0x00010000 is a rate of 1.0.
            result.Note(InsertMediaIntoTrack(track, 0, sampleTime, duration, 0x00010000));
            SetMovieTimeValue(movie, 0);
            SetTrackGWorld(track, world, device, nullptr, 0);
            // A new region is empty, so the movie's own display is clipped to nothing; the text
            // goes to the track's world.
            RgnHandle clip = QTMLNewRgn();
            SetMovieDisplayClipRgn(movie, clip);
            if (clip) QTMLDisposeRgn(clip);
            MoviesTask(movie, 0);
            result.Note(GetMoviesError());
        }
    }
    if (handler) CloseComponent(handler);
    if (movie) DisposeMovie(movie);
    // The media refers to this handle, so it outlives the movie.
    if (data) QTMLDisposeHandle(data);
    QTMLSetGWorld(world, device);
    return result.error;
}
