// The file commands. A path names its file in full; an empty path lets the user choose the file. A
// conversion or an export makes a new file, and leaves no file when it fails.
#include "movie/commands/FileCommands.h"

#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "Resources.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"
#include "framework/SPluginResFile.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/StateSavers.h"
#include "imaging/AtomPaths.h"
#include "imaging/Handles.h"
#include "imaging/ProgressDialogs.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/MovieDialogs.h"
#include "movie/commands/FileTables.h"

namespace {

constexpr OSType kMovieCreator = FOUR_CHAR_CODE("TVOD");
// Replaces a file already there and makes no resource file, so the movie resource lives in the
// data fork. That is why movieInDataForkResID goes with these flags.
constexpr long kConvertFileFlags = createMovieFileDeleteCurFile | createMovieFileDontCreateResFile;
constexpr Size kMinSettingsSize = 32; // an atom container header and at least one atom
// The plug-in keeps its export strings under this id; SExportStrings moves them to the exporters'
// id and back.
constexpr short kExportStringsID = 11579;
constexpr short kExporterStringsID = 128; // where an exporter looks for them

// An operation stopped in progress reads as the user's cancel.
OSErr CancelAsUser(OSErr error) {
    // Other codes pass through unchanged, so callers have one cancel code to test, from a dialog
    // or from a running operation.
    return error == progressProcAborted || error == codecAbortErr ? OSErr(userCanceledErr) : error;
}

void OSTypeToString(OSType type, unsigned char* text) {
    text[0] = 4;
    for (int i = 0; i < 4; ++i)
        text[1 + i] = (unsigned char)(type >> (24 - 8 * i));
}

// The movie importer that QuickTime picks for the file.
OSErr FindImporterForFile(const FSSpec* file, long flags, Component* importer) {
    *importer = nullptr;
    // QuickTime looks up importers by data reference, so the file is wrapped in an alias for the
    // length of the call.
    AliasHandle alias = nullptr;
    OSErr error = QTNewAlias(file, &alias, true);
    if (error == noErr)
        error = GetMovieImporterForDataRef(FOUR_CHAR_CODE("alis"), reinterpret_cast<Handle>(alias), flags,
                                           importer);
    if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    // Success without a component becomes an error, so after noErr the importer is not null.
    if (error == noErr && !*importer) error = noMovieFound;
    return error;
}

const unsigned char kEmpty[1] = {0};

// A destination may not exist yet; an empty path asks the user for it.
OSErr DestinationSpec(CTextBlock* path, FSSpec* spec, ConstStr255Param title = kEmpty,
                      ConstStr255Param name = kEmpty) {
    if (path->GetLength() < 1) return ThreadedPutMovieFile(spec, title, name);
    OSErr error = CTextBlockToFSSpec(path, spec);
    // A file still to be made is expected here, so "file not found" counts as success; other
    // errors stand.
    return error == fnfErr ? OSErr(noErr) : error;
}

// The host's settings, when they hold an atom container, handed to the component.
OSErr SettingsIn(Handle* settings, ComponentInstance instance,
                 ComponentResult (*set)(ComponentInstance, Handle)) {
    // Nothing usable to hand over is not an error: the component keeps the settings it has. The
    // size is tested before the header is read.
    if (!settings || !*settings || GetHandleSize(*settings) <= kMinSettingsSize ||
        !QTAtomUtils_IsValidContainerHeader(**settings))
        return noErr;
    Handle copy = nullptr;
    // QuickTime gets its own copy, so the host's handle is untouched and the copy can be disposed
    // of whatever the call returns.
    OSErr error = CopyASIHandleToQTMLHandle(*settings, &copy);
    if (error == noErr) error = OSErr(set(instance, copy));
    if (copy) QTDisposeAtomContainer(copy);
    return error;
}

// The component's settings copied back into the host's handle.
OSErr SettingsOut(Handle* settings, ComponentInstance instance,
                  ComponentResult (*get)(ComponentInstance, Handle*)) {
    // Null means that the caller doesn't want the settings back.
    if (!settings) return noErr;
    QTAtomContainer current = nullptr;
    OSErr error = OSErr(get(instance, &current));
    if (error == noErr && current) {
        Handle out = nullptr;
        // Copied before the old handle is disposed of, so a failure leaves the host with its
        // earlier settings.
        error = CopyQTMLHandleToASIHandle(current, &out);
        if (error == noErr) {
            if (*settings) DisposeHandle(*settings);
            *settings = out;
        }
    }
    if (current) QTDisposeAtomContainer(current);
    return error;
}

// Creates the movie file as a conversion does (data fork, replacing a file there) with its movie
// resource; the movie and the open file are handed back.
OSErr CreateNewMovieFile(const FSSpec* file, short* ref, Movie* movie, short* resID) {
    // On success the caller owns both the open file and the movie, and has to close the one and
    // dispose of the other.
    OSErr error = CreateMovieFile(file, kMovieCreator, smSystemScript, kConvertFileFlags, ref, movie);
    if (error != noErr) return error;
    *resID = movieInDataForkResID;
    error = AddMovieResource(*movie, *ref, resID, nullptr);
    if (error != noErr) {
        // Undoes the creation step by step; the file is closed before it is deleted. After an
        // error the file reference is no longer usable.
        CloseMovieFile(*ref);
        DisposeMovie(*movie);
        *movie = nullptr;
        DeleteMovieFile(file);
    }
    return error;
}

// Writes the movie's resource back into the file it came from.
OSErr UpdateMovieInItsFile(CMovie* movie, const FSSpec* file) {
    short ref = 0;
    OSErr error = OpenMovieFile(file, &ref, fsRdWrPerm);
    if (error != noErr) return error;
    error = UpdateMovieResource(movie->fMovie, ref, movie->fResID, nullptr);
    CloseMovieFile(ref);
    return error;
}

// The 'STR#' of the export strings goes by the id exporters look for while one exports.
class SExportStrings {
public:
    // GetResource searches from the current resource file, so the plug-in's has to be made current
    // before this is constructed. If the strings aren't found, both ends do nothing.
    SExportStrings() {
        fStrings = GetResource(FOUR_CHAR_CODE("STR#"), kExportStringsID);
        if (fStrings) SetResInfo(fStrings, kExporterStringsID, kEmpty);
    }
    ~SExportStrings() {
        if (fStrings) SetResInfo(fStrings, kExportStringsID, nullptr);
    }
    // Not copyable, since one object alone should put the id back.
    SExportStrings(const SExportStrings&) = delete;
    SExportStrings& operator=(const SExportStrings&) = delete;

private:
    Handle fStrings = nullptr;
};

// The exporter's extension as the default name's suffix: "Untitled" or "Untitled.ext".
void DefaultExportName(ComponentInstance exporter, Str255 name) {
    static const char kUntitled[] = "Untitled";
    name[0] = 0;
    std::memcpy(name + 1, kUntitled, sizeof kUntitled - 1);
    // The terminator is left out, so the length is 8.
    name[0] = sizeof kUntitled - 1;
    OSType extension = 0;
    // No extension, or an exporter that can't tell, leaves the plain name.
    if (MovieExportGetFileNameExtension(exporter, &extension) != noErr || !extension) return;
    char ext[4];
    int length = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = char(extension >> (24 - 8 * i));
        // Stops at the first space or zero byte, so 'mov ' gives three characters.
        if (c == ' ' || c == 0) break;
        ext[length++] = c;
    }
    if (length == 0) return;
    // The length byte is raised first and then used as the index, so the full stop lands at 9 and
    // the name stays valid after each step. "Untitled.mov" ends with length 12.
    name[++name[0]] = '.';
    for (int i = 0; i < length; ++i)
        name[++name[0]] = (unsigned char)ext[i];
}

// True when QuickTime already opens the file as a movie.
bool OpensAsMovie(const FSSpec* file) {
    // Opened for reading alone. The test loads the movie and disposes of it at once, as just the
    // fact that one came back matters.
    short ref = 0;
    if (OpenMovieFile(file, &ref, fsRdPerm) != noErr) return false;
    Movie movie = nullptr;
    short resID = 0;
    {
        // The port setter is confined to this block, so it is gone again before the file is
        // closed.
        SQTMLWMgrPortSetter port;
        NewMovieFromFile(&movie, ref, &resID, nullptr, newMovieActive, nullptr);
    }
    CloseMovieFile(ref);
    if (!movie) return false;
    DisposeMovie(movie);
    return true;
}

// Imports the source into a new movie in the destination file; the file is gone again on failure.
OSErr ImportIntoNewMovieFile(ComponentInstance importer, UInt32 importerFlags, const FSSpec* source,
                             const FSSpec* destination, long flags) {
    // The destination is created first, then the optional dialog runs, then the import. A cancel
    // in the dialog therefore has to remove the new file as well, which the common ending does.
    short ref = 0;
    Movie movie = nullptr;
    short resID = movieInDataForkResID;
    OSErr error = CreateNewMovieFile(destination, &ref, &movie, &resID);
    if (error != noErr) return error;
    // The dialog needs both the caller's request in bit 0 and an importer that has one; otherwise
    // the import goes ahead without it.
    if ((flags & 1) && (importerFlags & hasMovieImportUserInterface)) {
        Boolean cancelled = false;
        FourD::SetupMacOSEnv();
        {
            SQTMLWMgrPortSetter port;
            error = OSErr(MovieImportDoUserDialog(importer, source, nullptr, &cancelled));
        }
        FourD::Setup4DEnv();
        if (error == noErr && cancelled) error = userCanceledErr;
    }
    if (error == noErr) {
        // Belongs to this call because no CMovie exists for the new file. The importer is given
        // its address, so the procedure is taken off again before the function returns.
        ProgressState progress = {};
        MovieImportSetProgressProc(importer, CMovie::fProgressProc,
                                   long(reinterpret_cast<intptr_t>(&progress)));
        Track used = nullptr;
        TimeValue added = 0;
        long outFlags = 0;
        error = CancelAsUser(OSErr(MovieImportFile(importer, source, movie, nullptr, &used, 0, &added,
                                                   movieImportCreateTrack, &outFlags)));
        MovieImportSetProgressProc(importer, nullptr, 0);
        // An importer that stops without closing its progress leaves no window behind.
        if (progress.fDialog) CloseProgressDialog(&progress);
        // The resource added at creation described an empty movie; without this update the file
        // would not list the imported tracks.
        if (error == noErr) error = UpdateMovieResource(movie, ref, resID, nullptr);
    }
    // Closed before the deletion below, since the file can't be relied on to go while it is open.
    CloseMovieFile(ref);
    DisposeMovie(movie);
    if (error != noErr) DeleteMovieFile(destination);
    return error;
}

} // namespace

long KV_TestMovieFile(CTextBlock* path, unsigned char* type, long* importOnly) {
    // Cleared at the start and again if the path can't be handed back, so an error leaves no half
    // answer.
    type[0] = 0;
    *importOnly = 0;
    FSSpec spec;
    if (path->GetLength() < 1) {
        if (OSErr error = ShowMovieOpenDialog(&spec)) return error;
    } else if (OSErr error = CTextBlockToFSSpec(path, &spec)) {
        return error;
    }
    FInfo info;
    if (OSErr error = FSpGetFInfo(&spec, &info)) return error;
    // A file typed as a movie needs no importer, and importOnly stays 0.
    if (info.fdType == MovieFileType) {
        OSTypeToString(MovieFileType, type);
    } else {
        Component importer = nullptr;
        if (OSErr error = FindImporterForFile(&spec, kGetMovieImporterAllowNewFile, &importer)) return error;
        ComponentDescription description;
        if (OSErr error = GetComponentInfo(importer, &description, nullptr, nullptr, nullptr)) return error;
        OSTypeToString(description.componentSubType, type);
        *importOnly = (description.componentFlags & canMovieImportInPlace) ? 0 : 1;
    }
    // Hands back the file the user chose when the path came in empty.
    if (OSErr error = FSSpecToCTextBlock(&spec, path)) {
        type[0] = 0;
        *importOnly = 0;
        return error;
    }
    return noErr;
}

// Converts with the importer given, or with QuickTime's choice when it is 0. Bit 0 of the flags
// asks for the importer's dialog. On success destinationPath names the file written, also when the
// user chose it.
long KV_ConvertFileToMovieFile(CTextBlock* sourcePath, CTextBlock* destinationPath, long flags,
                               long importer) {
    FSSpec source, destination;
    if (OSErr error = CTextBlockToFSSpec(sourcePath, &source)) return error;
    if (OSErr error = DestinationSpec(destinationPath, &destination)) return error;
    // A file that already opens as a movie is refused with cantFindHandler. This comes before the
    // destination is created, so an existing file there is not replaced for nothing.
    if (OpensAsMovie(&source)) return cantFindHandler;
    Component component = reinterpret_cast<Component>(intptr_t(importer));
    if (!component) {
        if (OSErr error = FindImporterForFile(&source, kGetMovieImporterAllowNewFile, &component))
            return error;
    }
    ComponentDescription description;
    if (OSErr error = GetComponentInfo(component, &description, nullptr, nullptr, nullptr)) return error;
    ComponentInstance instance = nullptr;
    if (OSErr error = OpenAComponent(component, &instance)) return error;
    // The instance stays open through the import and is closed on success and failure alike before
    // the result is examined.
    OSErr error = ImportIntoNewMovieFile(instance, description.componentFlags, &source, &destination, flags);
    CloseComponent(instance);
    if (error != noErr) return error;
    return FSSpecToCTextBlock(&destination, destinationPath);
}

long KV_DeleteMovieFile(CTextBlock* path) {
    FSSpec spec;
    // Unlike a destination, the file has to exist, so "file not found" is returned here.
    if (OSErr error = CTextBlockToFSSpec(path, &spec)) return error;
    return DeleteMovieFile(&spec);
}

long KV_CreateRefMovieFile(long* result, CArray*, CArray*) {
    if (result) *result = 0;
    return noErr;
}

long KV_SaveMovie(long movie) {
    // The number from the host is looked up rather than cast, so one that matches no live movie
    // ends as invalidMovie.
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    FSSpec file;
    if (OSErr error = m->GetFileSpec(&file)) return error;
    return UpdateMovieInItsFile(m, &file);
}

long KV_SaveMovieInFile(long movie, CTextBlock* path, long) {
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    FSSpec destination;
    if (OSErr error = DestinationSpec(path, &destination)) return error;
    // A movie that can't name its file also gives noErr here, whereas KV_SaveMovie returns the
    // error.
    FSSpec own;
    // Only the movie's own file is written; any other destination is left alone.
    if (m->GetFileSpec(&own) != noErr || !SameQTMLFile(&own, &destination)) return noErr;
    return UpdateMovieInItsFile(m, &own);
}

long KV_NewMovieFile(CTextBlock* path) {
    // Both strings begin with an octal length byte: \016 is 14 characters and \014 is 12. Change
    // the byte along with the text.
    static const unsigned char kTitle[] = "\016Save movie as:";
    static const unsigned char kName[] = "\014Untitled.mov";
    FSSpec destination;
    if (OSErr error = DestinationSpec(path, &destination, kTitle, kName)) return error;
    short ref = 0;
    Movie movie = nullptr;
    short resID = movieInDataForkResID;
    if (OSErr error = CreateNewMovieFile(&destination, &ref, &movie, &resID)) return error;
    // The file itself is the result: it holds an empty movie, and neither the open file nor the
    // movie is kept.
    CloseMovieFile(ref);
    DisposeMovie(movie);
    return FSSpecToCTextBlock(&destination, path);
}

long KV_FlattenMovie(long movie, CTextBlock* path, long flags) {
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    FSSpec destination;
    if (OSErr error = DestinationSpec(path, &destination)) return CancelAsUser(error);
    // The movie resource goes in the data fork ahead of the media data. Bit 0 of the caller's
    // flags adds compression of that resource and bit 1 leaves out inactive tracks, so 3 does
    // both.
    long flatten = flattenAddMovieToDataFork | flattenForceMovieResourceBeforeMovieData;
    if (flags & 1) flatten |= flattenCompressMovieResource;
    if (flags & 2) flatten |= flattenActiveTracksOnly;
    Movie flat =
        FlattenMovieData(m->fMovie, flatten, &destination, kMovieCreator, smSystemScript, kConvertFileFlags);
    if (!flat) {
        // FlattenMovieData reports failure by a null movie. The reason is asked for separately,
        // with invalidMovie standing in when there is none, so a failure can't return noErr.
        OSErr error = GetMoviesError();
        return CancelAsUser(error != noErr ? error : OSErr(invalidMovie));
    }
    // The flattened file is what was wanted, so the movie returned for it is released at once.
    DisposeMovie(flat);
    return FSSpecToCTextBlock(&destination, path);
}

// Checks the movie, track, time, file and importer before opening the component, so those failures
// have nothing to clean up. A track ID of 0 means no particular track. The time is both input and
// output, and -1 asks for the end.
long KV_ImportMovieFromFile(long movie, long trackID, long* time, CTextBlock* path, long flags, long importer,
                            Handle* settings, long* addedDuration) {
    *addedDuration = 0;
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    Track track = nullptr;
    if (trackID != 0) {
        track = GetMovieTrack(m->fMovie, trackID);
        if (!track) return invalidTrack;
    }
    if (*time < -1) return invalidTime;
    FSSpec source;
    if (OSErr error = CTextBlockToFSSpec(path, &source)) return error;
    Component component = reinterpret_cast<Component>(intptr_t(importer));
    if (!component && FindImporterForFile(&source, kGetMovieImporterValidateToFind, &component) != noErr)
        return paramErr;
    ComponentDescription description;
    if (GetComponentInfo(component, &description, nullptr, nullptr, nullptr) != noErr) return paramErr;
    ComponentInstance instance = nullptr;
    if (OSErr error = OSErr(OpenAComponent(component, &instance))) return error;
    // Set before the dialog, so that the dialog opens with the caller's settings.
    OSErr error = SettingsIn(settings, instance, MovieImportSetSettingsFromAtomContainer);
    if (error == noErr && (flags & 1) && (description.componentFlags & hasMovieImportUserInterface)) {
        Boolean cancelled = false;
        FourD::SetupMacOSEnv();
        {
            SQTMLWMgrPortSetter port;
            error = OSErr(MovieImportDoUserDialog(instance, &source, nullptr, &cancelled));
        }
        FourD::Setup4DEnv();
        if (error == noErr && cancelled) error = userCanceledErr;
    }
    if (error == noErr) {
        // Bit 2 turns progress on. The state is the movie's own, so a window left open by the
        // importer can be found and closed below.
        if (flags & 4)
            MovieImportSetProgressProc(instance, CMovie::fProgressProc,
                                       long(reinterpret_cast<intptr_t>(&m->fProgressState)));
        // A given track has to be used. Nonzero flags also add the import in parallel and, without
        // a track, ask for a new one: flags of 4 and no track give parallel plus create, while
        // flags of 0 and no track give 0.
        long importFlags = track ? long(movieImportMustUseTrack) : 0L;
        if (flags != 0) importFlags |= movieImportInParallel | (track ? 0L : long(movieImportCreateTrack));
        TimeValue at = *time;
        // -1 becomes the end of the track, or of the movie if no track was given: for a movie of
        // 600 units the import starts at 600.
        if (at == -1) at = track ? GetTrackDuration(track) : GetMovieDuration(m->fMovie);
        Track used = nullptr;
        TimeValue added = 0;
        long outFlags = 0;
        error = CancelAsUser(OSErr(
            MovieImportFile(instance, &source, m->fMovie, track, &used, at, &added, importFlags, &outFlags)));
        if (flags & 4) {
            MovieImportSetProgressProc(instance, nullptr, 0);
            if (m->fProgressState.fDialog) CloseProgressDialog(&m->fProgressState);
        }
        // A cancelled import hands back its start time and settings too. The cancel stays the
        // result, since an error from SettingsOut counts just when the import succeeded.
        if (error == noErr || error == userCanceledErr) {
            *time = at;
            OSErr settingsError = SettingsOut(settings, instance, MovieImportGetSettingsAsAtomContainer);
            if (error == noErr) error = settingsError;
        }
        *addedDuration = added;
    }
    CloseComponent(instance);
    return error;
}

// Exports from time 0 over the full length of the track, or of the movie when the track ID is 0.
// An empty path asks for the file after the exporter's own dialog, and on success the path names
// the file written.
long KV_ExportMovieToFile(long movie, long trackID, CTextBlock* path, long flags, long exporter,
                          Handle* settings) {
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    Track track = nullptr;
    TimeValue duration = 0;
    if (trackID != 0) {
        track = GetMovieTrack(m->fMovie, trackID);
        // Prefers QuickTime's own error; invalidTrack covers the case where it reports none.
        if (!track) return GetMoviesError() ? GetMoviesError() : OSErr(invalidTrack);
        duration = GetTrackDuration(track);
    } else {
        duration = GetMovieDuration(m->fMovie);
    }
    // The duration calls return just a number, so their failure has to be asked for here.
    if (OSErr error = GetMoviesError()) return error;
    Component component = reinterpret_cast<Component>(intptr_t(exporter));
    // There is no default exporter: unlike the import commands, 0 is an error.
    if (!component) return paramErr;
    ComponentDescription description;
    if (OSErr error = GetComponentInfo(component, &description, nullptr, nullptr, nullptr)) return error;
    ComponentInstance instance = nullptr;
    if (OSErr error = OSErr(OpenAComponent(component, &instance))) return error;
    OSErr error = SettingsIn(settings, instance, MovieExportSetSettingsFromAtomContainer);
    if (error == noErr && (flags & 1) && (description.componentFlags & hasMovieExportUserInterface)) {
        Boolean cancelled = false;
        {
            SQTMLWMgrPortSetter port;
            error = OSErr(MovieExportDoUserDialog(instance, m->fMovie, track, 0, duration, &cancelled));
        }
        if (error == noErr && cancelled) error = userCanceledErr;
    }
    // The exporter's subtype doubles as the type of the file it writes, and the creator follows
    // from it.
    const OSType fileType = description.componentSubType;
    const OSType creator = CreatorForFileType(fileType);
    FSSpec destination;
    if (error == noErr) {
        if (path->GetLength() < 1) {
            Str255 name;
            // The exporter is asked for its extension now, after it has received its settings and
            // run its dialog.
            DefaultExportName(instance, name);
            error = ThreadedPutFile(&destination, fileType, creator, kEmpty, name);
        } else {
            error = CTextBlockToFSSpec(path, &destination);
            if (error == fnfErr) error = noErr;
        }
    }
    // Marks a file made by this call, so that the clean-up at the end deletes no file when an
    // earlier step failed or was cancelled.
    bool created = false;
    if (error == noErr) {
        // Done after the dialogs, so a cancel there leaves an existing file in place.
        FSpDelete(&destination); // a file of that name is replaced
        if (description.componentFlags & movieExportNeedsResourceFork) {
            FSpCreateResFile(&destination, creator, fileType, smSystemScript);
            // FSpCreateResFile returns nothing, so its outcome is read from the Resource Manager.
            error = ResError();
        } else {
            error = FSpCreate(&destination, creator, fileType, smSystemScript);
        }
        created = error == noErr;
    }
    if (error == noErr) {
        if (flags & 4)
            MovieExportSetProgressProc(instance, CMovie::fProgressProc,
                                       long(reinterpret_cast<intptr_t>(&m->fProgressState)));
        {
            // The order matters: the strings are looked up once the plug-in's resource file is
            // current, and destructors run in reverse, so their id is restored before that file is
            // switched back.
            SPluginResFile resources;
            SExportStrings strings;
            error =
                CancelAsUser(OSErr(MovieExportToFile(instance, &destination, m->fMovie, track, 0, duration)));
        }
        if (flags & 4) {
            // The exporter must not go on holding the address of the movie's progress state, and a
            // window it left open is closed here.
            MovieExportSetProgressProc(instance, nullptr, 0);
            if (m->fProgressState.fDialog) CloseProgressDialog(&m->fProgressState);
        }
    }
    // Settings come back after a successful export alone, unlike the import, which returns them
    // after a cancel too.
    if (error == noErr) error = SettingsOut(settings, instance, MovieExportGetSettingsAsAtomContainer);
    if (error == noErr) error = FSSpecToCTextBlock(&destination, path);
    // Covers the steps after the export as well: if the settings or the path can't be handed back,
    // the finished file is removed.
    if (error != noErr && created) FSpDelete(&destination);
    // Closed last, because SettingsOut above still needs the instance.
    CloseComponent(instance);
    return error;
}
