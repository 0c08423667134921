// The movie registry: creation from nothing, a data reference, a URL or a file; membership; and
// destruction, one movie at a time or all of them at shut-down.
#include "movie/CMovieFactory.h"

#include <cstring>
#include <new>

#include "MacMemory.h"
#include "QuickTime.h"
#include "QTML.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/generic_list.h"
#include "imaging/ProgressDialogs.h"
#include "movie/CMovie.h"
#include "movie/commands/AudioMeteringCommands.h"

generic_list* CMovieFactory::fMovies = nullptr;

namespace {

// Deletes a movie object that failed to set up: its destruction disposes the movie once.
OSErr Abandon(CMovie* object, OSErr error) {
    delete object;
    return error;
}

// Registers a set-up object and hands it over; a registry that cannot take it loses nothing.
OSErr Register(CMovie* object, CMovie** movie) {
    CMovieFactory::LinkMovie(object);
    if (!CMovieFactory::IsAMovie(object)) return Abandon(object, memFullErr);
    *movie = object;
    return noErr;
}

} // namespace

OSErr CMovieFactory::CreateMovie(CMovie** movie) {
    *movie = nullptr;
    Movie made = nullptr;
    {
        SQTMLWMgrPortSetter port;
        made = NewMovie(newMovieActive);
    }
    if (!made) {
        OSErr error = GetMoviesError();
        return error ? error : OSErr(memFullErr);
    }
    CMovie* object = new (std::nothrow) CMovie;
    if (!object) {
        DisposeMovie(made);
        return memFullErr;
    }
    if (OSErr error = object->Initialize(made, -1)) return Abandon(object, error);
    return Register(object, movie);
}

OSErr CMovieFactory::CreateMovieFromDataRef(Handle dataRef, OSType dataRefType, CMovie** movie) {
    *movie = nullptr;
    Movie made = nullptr;
    short resID = 0;
    OSErr error;
    {
        // While it loads (a URL downloads), the movie being made reports to a progress window of its own.
        ProgressState loading = {nullptr, 0};
        SetMovieProgressProc(nullptr, CMovie::fProgressProc, long(reinterpret_cast<intptr_t>(&loading)));
        SQTMLWMgrPortSetter port;
        error = NewMovieFromDataRef(&made, newMovieActive, &resID, dataRef, dataRefType);
        SetMovieProgressProc(nullptr, nullptr, 0);
        CloseProgressDialog(&loading);
    }
    if (error != noErr || !made) {
        if (made) DisposeMovie(made);
        return error ? error : OSErr(invalidMovie);
    }
    CMovie* object = new (std::nothrow) CMovie;
    if (!object) {
        DisposeMovie(made);
        return memFullErr;
    }
    if ((error = object->Initialize(made, resID, dataRef, dataRefType))) return Abandon(object, error);
    return Register(object, movie);
}

OSErr CMovieFactory::CreateMovieFromURL(const char* url, long length, CMovie** movie) {
    *movie = nullptr;
    if (length < 0) length = 0;
    // The data reference is the URL followed by a zero byte.
    Handle dataRef = QTMLNewHandleClear(length + 1);
    if (!dataRef) return memFullErr;
    if (length > 0) std::memcpy(*dataRef, url, size_t(length));
    OSErr error = CreateMovieFromDataRef(dataRef, URLDataHandlerSubType, movie);
    QTMLDisposeHandle(dataRef);
    return error;
}

OSErr CMovieFactory::CreateMovieFromFile(const FSSpec* spec, CMovie** movie) {
    *movie = nullptr;
    AliasHandle alias = nullptr;
    OSErr error = QTNewAlias(spec, &alias, true);
    if (error == noErr)
        error = CreateMovieFromDataRef(reinterpret_cast<Handle>(alias), AliasDataHandlerSubType, movie);
    if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    return error;
}

Boolean CMovieFactory::IsAMovie(const void* movie) {
    return movie && fMovies && is_in_list(fMovies, const_cast<void*>(movie));
}

CMovie* CMovieFactory::LiveMovie(long reference) {
    CMovie* movie = reinterpret_cast<CMovie*>(intptr_t(reference));
    return IsAMovie(movie) ? movie : nullptr;
}

long CMovieFactory::ReferenceOf(CMovie* movie) {
    return long(reinterpret_cast<intptr_t>(movie));
}

void CMovieFactory::DestroyMovie(CMovie* movie) {
    if (!IsAMovie(movie)) return;
    EndVolumeMeteringSessionsForMovie(movie);
    EndFreqMeteringSessionsForMovie(movie);
    UnlinkMovie(movie);
    delete movie;
}

void CMovieFactory::LinkMovie(CMovie* movie) {
    if (!fMovies) InitFactory();
    if (fMovies) add_to_end(fMovies, movie);
}

void CMovieFactory::UnlinkMovie(CMovie* movie) {
    if (fMovies) remove_from_list(fMovies, movie);
}

void CMovieFactory::InitFactory() {
    if (!fMovies) initialize_list(&fMovies);
}

void CMovieFactory::DeinitFactory() {
    if (!fMovies) return;
    // Destroying unlinks, so the first movie is always the next one; nothing is allocated on the way.
    while (CMovie* movie = static_cast<CMovie*>(peek_at_beginning(fMovies)))
        DestroyMovie(movie);
    destroy_list(&fMovies);
    fMovies = nullptr;
}

void CMovieFactory::_DestroyMovie(void* movie, void*) {
    DestroyMovie(static_cast<CMovie*>(movie));
}
