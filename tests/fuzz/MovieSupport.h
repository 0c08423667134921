// Movies of the movie and VR targets: a movie made from the input's bytes through a handle data
// reference, as the plug-in opens a movie held in memory.
#pragma once

#include <cstdint>
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"

namespace fuzz {

// QuickTime is entered once, from LLVMFuzzerInitialize, so the handles it keeps are not counted
// as an input's.
inline void EnterMoviesOnce() {
    static const bool entered = EnterMovies() == noErr;
    (void)entered;
}

// Owns the data handle and the movie made of it.
class HandleMovie {
public:
    HandleMovie(const uint8_t* data, size_t size) {
        fData = QTMLNewHandle(Size(size));
        if (!fData) return;
        if (size) std::memcpy(*fData, data, size);
        Handle ref = QTMLNewHandle(sizeof(Handle));
        if (!ref) return;
        std::memcpy(*ref, &fData, sizeof(Handle));
        short id = 0;
        if (NewMovieFromDataRef(&fMovie, 0, &id, ref, HandleDataHandlerSubType) != noErr) fMovie = nullptr;
        QTMLDisposeHandle(ref);
    }
    ~HandleMovie() {
        if (fMovie) DisposeMovie(fMovie);
        if (fData) QTMLDisposeHandle(fData);
    }
    HandleMovie(const HandleMovie&) = delete;
    HandleMovie& operator=(const HandleMovie&) = delete;

    Movie Get() const { return fMovie; }

private:
    Handle fData = nullptr;
    Movie fMovie = nullptr;
};

} // namespace fuzz
