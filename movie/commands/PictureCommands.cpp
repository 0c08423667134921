// The frame and poster picture commands: QuickTime's picture of the movie is redrawn through a picture
// importer into an offscreen of its natural size, so that compressed frames come back as plain pixels.
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/OffscreenUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/commands/MovieCommands.h"
#include "movie/commands/PictureCommands.h"

namespace {

const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const long kLosslessQuality = 1024;

short ReadBE16(const UInt8* p) {
    return short((p[0] << 8) | p[1]);
}

// Shared tail of both commands: the picture made plain, handed over as a host picture, then disposed.
long HandOver(PicHandle qtPicture, PicHandle* picture) {
    if (!qtPicture) return GetMoviesError();
    OSErr error = DecompressQTMLPict(&qtPicture);
    if (error == noErr) error = QTMLPictToASIPict(qtPicture, picture);
    if (qtPicture) QTMLDisposeHandle(reinterpret_cast<Handle>(qtPicture));
    return error;
}

// The output emptied: a picture already there is the host's and goes back to it.
void ClearOutput(PicHandle* picture) {
    if (*picture) DisposeHandle(reinterpret_cast<Handle>(*picture));
    *picture = nullptr;
}

} // namespace

OSErr DecompressQTMLPict(PicHandle* picture) {
    if (!picture || !*picture || !**picture) return paramErr;
    Handle h = reinterpret_cast<Handle>(*picture);
    if (QTMLGetHandleSize(h) < 10) return paramErr;
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    const short top = ReadBE16(p + 2), left = ReadBE16(p + 4), bottom = ReadBE16(p + 6),
                right = ReadBE16(p + 8);
    if (top >= bottom || left >= right) return noErr;

    CImporter* importer = nullptr;
    OSErr error = CImporterFactory::NewImporterForPict(*picture, &importer);
    Rect natural = {0, 0, 0, 0};
    GWorldPtr world = nullptr;
    if (error == noErr) error = importer->GetNaturalBounds(&natural);
    if (error == noErr) {
        ImageDescriptionHandle description = nullptr;
        error = importer->GetImageDesc(&description);
        if (error == noErr)
            error = COffscreenUtils::NewOffscreen(&world, description, short(natural.right - natural.left),
                                                  short(natural.bottom - natural.top), true);
        if (description) QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    }
    if (error == noErr) error = importer->DrawOnOffscreen(world, kLosslessQuality, 0, &kWhite);
    CImporterFactory::DestroyImporter(importer);
    if (error != noErr) {
        if (world) QTMLDisposeGWorld(world);
        return error;
    }
    PicHandle made = nullptr;
    error = COffscreenUtils::OffscreenToPict(&made, world, nullptr, true);
    QTMLDisposeGWorld(world);
    if (error != noErr) return error;
    QTMLDisposeHandle(h);
    *picture = made;
    return noErr;
}

long KV_GetPosterPict(long movie, PicHandle* picture) {
    ClearOutput(picture);
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    return HandOver(GetMoviePosterPict(m->fMovie), picture);
}

long KV_GetMoviePict(long movie, long time, PicHandle* picture) {
    ClearOutput(picture);
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    return HandOver(GetMoviePict(m->fMovie, TimeValue(time)), picture);
}
