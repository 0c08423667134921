// The previews of the open dialogs before Mac OS X, which showed none of its own: the movie open
// dialog plays the selected movie under a controller in the preview area, the image open dialog draws
// the selected image fitted into it (unless its first frame would need too much memory).
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "MovieController.h"
#include "QuickTime.h"
#include "imaging/NavDialogs.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/RectUtils.h"

MovieController gPreviewMC = nullptr;

namespace {

constexpr short kControllerBar = 16;

// The last file of the dialog's selection.
bool SelectedFile(NavCBRecPtr cb, FSSpec* file) {
    AEDescList selection;
    std::memset(&selection, 0, sizeof selection);
    if (NavCustomControl(cb->context, kNavCtlGetSelection, &selection) != noErr) return false;
    long count = 0;
    bool found = AECountItems(&selection, &count) == noErr && count > 0;
    if (found) {
        AEKeyword keyword = 0;
        DescType type = 0;
        Size size = 0;
        found =
            AEGetNthPtr(&selection, count, typeFSS, &keyword, &type, file, sizeof *file, &size) == noErr &&
            size == Size(sizeof *file);
    }
    AEDisposeDesc(&selection);
    return found;
}

bool PreviewShowing(NavCBRecPtr cb) {
    Boolean showing = false;
    return cb && NavCustomControl(cb->context, kNavCtlIsPreviewShowing, &showing) == noErr && showing;
}

// A file's number in its volume, standing for its file ID.
long FileNumber(const FSSpec& file) {
    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    Str255 name;
    std::memcpy(name, file.name, size_t(file.name[0]) + 1);
    pb.ioNamePtr = name;
    pb.ioVRefNum = file.vRefNum;
    pb.ioDirID = file.parID;
    return PBGetCatInfoSync(&pb) == noErr ? long(pb.ioDirID) : 0;
}

void DisposePreviewMovie() {
    if (gPreviewMC) DisposeMovieController(gPreviewMC);
    gPreviewMC = nullptr;
    if (gPreviewMovie) {
        StopMovie(gPreviewMovie);
        DisposeMovie(gPreviewMovie);
    }
    gPreviewMovie = nullptr;
}

} // namespace

// The controller of the preview movie, made for the dialog's preview area: the movie's natural size
// plus the controller bar, fitted into the area without enlarging.
OSErr MakePreviewController(NavCBRecPtr cb) {
    if (gPreviewMC) DisposeMovieController(gPreviewMC);
    gPreviewMC = nullptr;
    if (!gPreviewMovie) return noErr;
    Rect natural = {0, 0, 0, 0};
    GetMovieBox(gPreviewMovie, &natural);
    Rect wanted = {0, 0, short(natural.bottom - natural.top + kControllerBar),
                   short(natural.right - natural.left)};
    Rect fitted = wanted;
    Fixed scale = 0;
    FitRectScaledProp(&wanted, &cb->previewRect, &fitted, true, &scale);
    gPreviewMC = NewMovieController(gPreviewMovie, &fitted, mcTopLeftMovie);
    if (!gPreviewMC) return GetMoviesError() != noErr ? GetMoviesError() : OSErr(memFullErr);
    MCDraw(gPreviewMC, cb->window);
    return noErr;
}

Boolean NavGetMoviePreviewProc(NavCBRecPtr cb, void*) {
    if (!PreviewShowing(cb)) return false;
    FSSpec file;
    if (!SelectedFile(cb, &file)) return false;
    SetCursor(*GetCursor(watchCursor));
    OSErr error = noErr;
    const long id = FileNumber(file);
    if (id != 0 && id == gLastFileID && gPreviewMC) {
        MCDraw(gPreviewMC, cb->window);
    } else {
        gLastFileID = id;
        DisposePreviewMovie();
        short ref = 0;
        error = OpenMovieFile(&file, &ref, fsRdPerm);
        if (error == noErr) {
            short resID = 0;
            error = NewMovieFromFile(&gPreviewMovie, ref, &resID, nullptr, newMovieActive, nullptr);
            CloseMovieFile(ref);
        }
        if (error == noErr) error = MakePreviewController(cb);
    }
    InitCursor();
    return error == noErr;
}

Boolean NavGetImagePreviewProc(NavCBRecPtr cb, void*) {
    if (!PreviewShowing(cb)) return false;
    FSSpec file;
    if (!SelectedFile(cb, &file)) return false;
    SetCursor(*GetCursor(watchCursor));
    GraphicsImportComponent importer = nullptr;
    OSErr error = GetGraphicsImporterForFile(&file, &importer);
    if (error == noErr && gNavUtilsMaxPreviewPixmapSize > 0) {
        long bytes = 0;
        error = EstimateFirstFrameBytes(importer, &bytes);
        if (error == noErr && bytes > gNavUtilsMaxPreviewPixmapSize) error = userCanceledErr;
    }
    if (error == noErr) {
        Rect natural = {0, 0, 0, 0}, fitted;
        Fixed scale = 0;
        error = OSErr(GraphicsImportGetNaturalBounds(importer, &natural));
        FitRectScaledProp(&natural, &cb->previewRect, &fitted, true, &scale);
        if (error == noErr) error = OSErr(GraphicsImportSetBoundsRect(importer, &fitted));
        if (error == noErr) error = OSErr(GraphicsImportDraw(importer));
    }
    if (importer) CloseComponent(importer);
    InitCursor();
    return error == noErr;
}

// Each row padded to a multiple of 16 bytes; 24 bits take 32.
OSErr EstimateFirstFrameBytes(GraphicsImportComponent importer, long* bytes) {
    if (!bytes) return paramErr;
    *bytes = 0;
    ImageDescriptionHandle description = nullptr;
    OSErr error = OSErr(GraphicsImportGetImageDescription(importer, &description));
    if (error != noErr) return error;
    short depth = COffscreenUtils::GetImageDepth(description);
    if (depth > 32) depth = short(depth - 32);
    if (depth == 24) depth = 32;
    const long width = (*description)->width, height = (*description)->height;
    DisposeHandle(reinterpret_cast<Handle>(description));
    const long long total = ((long long)depth * width + 127) / 128 * 16 * height;
    if (total < 1) return paramErr;
    *bytes = total > 0x7FFFFFFF ? 0x7FFFFFFF : long(total);
    return noErr;
}
