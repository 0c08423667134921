// The file commands. A path names its file in full; an empty path lets the user choose the file. A
// conversion makes its movie in the data fork of a new file, and leaves no file when it fails.
#include "movie/commands/FileCommands.h"

#include "MacErrors.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/StateSavers.h"
#include "imaging/ProgressDialogs.h"
#include "movie/CMovie.h"
#include "movie/MovieDialogs.h"

namespace {

constexpr OSType kMovieCreator = FOUR_CHAR_CODE("TVOD");
constexpr long kConvertFileFlags = createMovieFileDeleteCurFile | createMovieFileDontCreateResFile;

OSErr CancelAsUser(OSErr error) {
    return error == progressProcAborted ? OSErr(userCanceledErr) : error;
}

void OSTypeToString(OSType type, unsigned char* text) {
    text[0] = 4;
    for (int i = 0; i < 4; ++i)
        text[1 + i] = (unsigned char)(type >> (24 - 8 * i));
}

// The movie importer that QuickTime picks for the file.
OSErr FindImporterForFile(const FSSpec* file, long flags, Component* importer) {
    *importer = nullptr;
    AliasHandle alias = nullptr;
    OSErr error = QTNewAlias(file, &alias, true);
    if (error == noErr)
        error = GetMovieImporterForDataRef(FOUR_CHAR_CODE("alis"), reinterpret_cast<Handle>(alias), flags,
                                           importer);
    if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    if (error == noErr && !*importer) error = noMovieFound;
    return error;
}

// A destination may not exist yet; an empty path asks the user for it.
OSErr DestinationSpec(CTextBlock* path, FSSpec* spec) {
    if (path->GetLength() < 1) {
        static const unsigned char kEmpty[1] = {0};
        return ThreadedPutMovieFile(spec, kEmpty, kEmpty);
    }
    OSErr error = CTextBlockToFSSpec(path, spec);
    return error == fnfErr ? OSErr(noErr) : error;
}

// True when QuickTime already opens the file as a movie.
bool OpensAsMovie(const FSSpec* file) {
    short ref = 0;
    if (OpenMovieFile(file, &ref, fsRdPerm) != noErr) return false;
    Movie movie = nullptr;
    short resID = 0;
    {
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
    short ref = 0;
    Movie movie = nullptr;
    OSErr error =
        CreateMovieFile(destination, kMovieCreator, smSystemScript, kConvertFileFlags, &ref, &movie);
    if (error != noErr) return error;
    short resID = movieInDataForkResID;
    error = AddMovieResource(movie, ref, &resID, nullptr);
    if (error == noErr && (flags & 1) && (importerFlags & hasMovieImportUserInterface)) {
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
        if (error == noErr) error = UpdateMovieResource(movie, ref, resID, nullptr);
    }
    CloseMovieFile(ref);
    DisposeMovie(movie);
    if (error != noErr) DeleteMovieFile(destination);
    return error;
}

} // namespace

long KV_TestMovieFile(CTextBlock* path, unsigned char* type, long* importOnly) {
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
    if (OSErr error = FSSpecToCTextBlock(&spec, path)) {
        type[0] = 0;
        *importOnly = 0;
        return error;
    }
    return noErr;
}

long KV_ConvertFileToMovieFile(CTextBlock* sourcePath, CTextBlock* destinationPath, long flags,
                               long importer) {
    FSSpec source, destination;
    if (OSErr error = CTextBlockToFSSpec(sourcePath, &source)) return error;
    if (OSErr error = DestinationSpec(destinationPath, &destination)) return error;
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
    OSErr error = ImportIntoNewMovieFile(instance, description.componentFlags, &source, &destination, flags);
    CloseComponent(instance);
    if (error != noErr) return error;
    return FSSpecToCTextBlock(&destination, destinationPath);
}
