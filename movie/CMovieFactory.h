// CMovieFactory: makes, registers and destroys every CMovie. A movie reference (the longint 4D holds)
// is the address of a CMovie, valid exactly while that address is in the registry.
#pragma once

#include "Files.h"
#include "Movies.h"

class CMovie;
struct generic_list;

class CMovieFactory {
public:
    // Each sets *movie to null first and hands the new object over only once it is registered. A
    // failed creation leaves nothing behind: no object, no movie, no handle.
    static OSErr CreateMovie(CMovie** movie);
    static OSErr CreateMovieFromDataRef(Handle dataRef, OSType dataRefType, CMovie** movie);
    static OSErr CreateMovieFromURL(const char* url, long length, CMovie** movie);
    static OSErr CreateMovieFromFile(const FSSpec* spec, CMovie** movie);

    static Boolean IsAMovie(const void* movie);
    // The movie a reference names, or null when it is not a live movie.
    static CMovie* LiveMovie(long reference);
    static long ReferenceOf(CMovie* movie);
    // Unregisters and deletes a registered movie; anything else is left alone.
    static void DestroyMovie(CMovie* movie);
    static void LinkMovie(CMovie* movie);
    static void UnlinkMovie(CMovie* movie);

    static void InitFactory();
    static void DeinitFactory();
    static void _DestroyMovie(void* movie, void* ignored);

    static generic_list* fMovies; // in creation order

private:
    CMovieFactory() = delete;
};
