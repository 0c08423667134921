// The movie exporters ('spit'): their settings dialog (answered by the test controls' script), their
// progress procedure, and the export. 'MooV' writes a self-contained movie through the Movie Toolbox;
// the other formats go to the media layer.
#include <vector>

#include "MacErrors.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"
#include "MediaFiles.h"
#include "internal/ComponentRegistry.h"
#include "internal/GraphicsExporter.h"
#include "quicktime/QTInternal.h"

namespace {

// Carries out the exporter component's calls. Each call first turns its component instance into
// the exporter's state, and a call on anything else fails with badComponentInstance. The progress
// procedure is stored in that state by one call and used by a later MovieExportToFile, which
// checks its arguments and then either flattens the movie or hands it to the media layer,
// depending on the subtype. The dialog's script and counter are one record shared by all
// instances, so a test sets the answer before the call that shows the dialog.
struct ExportDialogScript {
    long shown = 0;
    bool cancelNext = false;
};

ExportDialogScript& DialogScript() {
    static ExportDialogScript script;
    return script;
}

// Null means the instance is not a movie exporter, and flags is left unwritten in that case. The
// type is checked first because the state pointer is cast without any further test.
tb::ExportState* MovieExporter(ComponentInstance ci, UInt32* flags = nullptr) {
    Component c = tb::ComponentOfInstance(ci);
    ComponentDescription d;
    if (!c || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr ||
        d.componentType != MovieExportType)
        return nullptr;
    if (flags) *flags = d.componentFlags;
    return static_cast<tb::ExportState*>(tb::InstanceState(ci, d.componentType, d.componentSubType));
}

// The flatten's progress heard by the exporter's procedure as an export.
struct ExportProgress {
    MovieProgressUPP proc = nullptr;
    long refcon = 0;
};

// The flatten's own operation code (the unnamed parameter) is replaced by progressOpExportMovie.
// The refcon is the address of an ExportProgress on ExportQuickTimeMovie's stack, so this
// procedure may stay installed only while that function runs.
OSErr ExportProgressProc(Movie movie, short message, short, Fixed fraction, long refcon) {
    const auto* p = reinterpret_cast<const ExportProgress*>(refcon);
    return p && p->proc ? p->proc(movie, message, progressOpExportMovie, fraction, p->refcon) : OSErr(noErr);
}

// The movie, or only one of its tracks, flattened into the file.
OSErr ExportQuickTimeMovie(const tb::ExportState& s, const FSSpec& file, Movie movie, Track only) {
    const long count = GetMovieTrackCount(movie);
    std::vector<Boolean> enabled;
    long flatten = flattenAddMovieToDataFork | flattenForceMovieResourceBeforeMovieData;
    if (only) {
        // Track indexes start at 1, so enabled[i - 1] keeps the state of track i. With one track
        // left enabled, flattenActiveTracksOnly narrows the file to it.
        for (long i = 1; i <= count; ++i) {
            Track t = GetMovieIndTrack(movie, i);
            enabled.push_back(GetTrackEnabled(t));
            SetTrackEnabled(t, t == only);
        }
        flatten |= flattenActiveTracksOnly;
    }
    tb::qt::MovieObject* m = tb::qt::FindMovie(movie);
    if (!m) return GetMoviesError();
    // The movie's own procedure is put back after the flatten; otherwise the movie would keep a
    // refcon pointing at a dead local.
    const MovieProgressUPP savedProc = m->progressProc;
    const long savedRefcon = m->progressRefcon;
    ExportProgress progress = {s.progressProc, s.progressRefcon};
    SetMovieProgressProc(movie, s.progressProc ? ExportProgressProc : nullptr,
                         long(reinterpret_cast<intptr_t>(&progress)));
    Movie flat = FlattenMovieData(movie, flatten, &file, FOUR_CHAR_CODE("TVOD"), smSystemScript,
                                  createMovieFileDeleteCurFile | createMovieFileDontCreateResFile);
    // The error is read before the restoring and disposing calls below, since further Movie
    // Toolbox calls can replace it.
    OSErr error = flat ? OSErr(noErr) : GetMoviesError();
    SetMovieProgressProc(movie, savedProc, savedRefcon);
    if (flat) DisposeMovie(flat);
    // The vector is empty when the whole movie was exported, so nothing is touched then.
    for (size_t i = 0; i < enabled.size(); ++i)
        SetTrackEnabled(GetMovieIndTrack(movie, long(i + 1)), enabled[i]);
    return error == noErr ? OSErr(noErr) : error;
}

} // namespace

// A cancel is not an error: it comes back through canceled, with noErr as the result. The flag is
// cleared first, so it reads false on the error returns too.
ComponentResult MovieExportDoUserDialog(MovieExportComponent ci, Movie theMovie, Track, TimeValue, TimeValue,
                                        Boolean* canceled) {
    if (canceled) *canceled = false;
    UInt32 flags = 0;
    if (!MovieExporter(ci, &flags)) return badComponentInstance;
    if (!(flags & hasMovieExportUserInterface)) return badComponentSelector;
    if (!theMovie) return paramErr;
    bool cancelled = tb::ShowExportDialog();
    if (canceled) *canceled = cancelled;
    return noErr;
}

ComponentResult MovieExportValidate(MovieExportComponent ci, Movie theMovie, Track onlyThisTrack,
                                    Boolean* valid) {
    if (valid) *valid = false;
    tb::ExportState* s = MovieExporter(ci);
    if (!s) return badComponentInstance;
    if (!theMovie || !valid) return paramErr;
    // A movie (or its one track) with something in it can be written.
    *valid = onlyThisTrack ? GetTrackDuration(onlyThisTrack) > 0 : GetMovieTrackCount(theMovie) > 0;
    return noErr;
}

ComponentResult MovieExportSetProgressProc(MovieExportComponent ci, MovieProgressUPP proc, long refcon) {
    tb::ExportState* s = MovieExporter(ci);
    if (!s) return badComponentInstance;
    s->progressProc = proc;
    s->progressRefcon = refcon;
    return noErr;
}

ComponentResult MovieExportToFile(MovieExportComponent ci, const FSSpec* theFile, Movie theMovie,
                                  Track onlyThisTrack, TimeValue startTime, TimeValue duration) {
    tb::ExportState* s = MovieExporter(ci);
    if (!s) return badComponentInstance;
    if (!theFile || !theMovie) return paramErr;
    // The time scale itself is not wanted; the call makes the toolbox check the movie, and
    // GetMoviesError then tells whether it was valid.
    GetMovieTimeScale(theMovie);
    if (OSErr error = GetMoviesError()) return error;
    if (onlyThisTrack && GetTrackMovie(onlyThisTrack) != theMovie) return invalidTrack;
    if (startTime < 0 || duration < 0) return paramErr;
    if (s->subtype == MovieFileType) return ExportQuickTimeMovie(*s, *theFile, theMovie, onlyThisTrack);
    return tb::ExportMediaFile(s->subtype, *theFile, theMovie, onlyThisTrack, startTime, duration,
                               s->progressProc, s->progressRefcon);
}

long TBQT_ExportDialogCount(void) {
    return DialogScript().shown;
}

void TBQT_ScriptExportDialogCancel(Boolean cancel) {
    DialogScript().cancelNext = cancel != 0;
}

namespace tb {

// The scripted cancel answers one dialog only: it is cleared as it is read, so the next dialog is
// accepted unless scripted again.
bool ShowExportDialog() {
    ExportDialogScript& script = DialogScript();
    ++script.shown;
    bool cancel = script.cancelNext;
    script.cancelNext = false;
    return cancel;
}

void ResetMovieExport() {
    DialogScript() = ExportDialogScript();
}

} // namespace tb
