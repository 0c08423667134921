// QuickTime VR and track helpers over the Movie Toolbox.
#include "movie/VRUtils.h"

#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "QTML.h"

namespace {
const OSType kUnknownType = 0x3F3F3F3F; // '????'
}

Track VRUtils_GetFirstVRTrack(Movie movie) {
    long count = GetMovieTrackCount(movie);
    for (long index = 1; index <= count; ++index)
        if (Track track = QTVRGetQTVRTrack(movie, index)) return track;
    return nullptr;
}

OSType VRUtils_GetControllerType(Movie movie) {
    if (!movie) return kUnknownType;
    UserData userData = GetMovieUserData(movie);
    if (!userData) return kUnknownType;
    UInt8 bytes[4];
    if (GetUserDataItem(userData, bytes, 4, kUserDataMovieControllerType, 1) != noErr) return kUnknownType;
    // Stored big-endian.
    return (OSType(bytes[0]) << 24) | (OSType(bytes[1]) << 16) | (OSType(bytes[2]) << 8) | bytes[3];
}

Boolean VRUtils_HasQTVRMovieController(Movie movie) {
    OSType type = VRUtils_GetControllerType(movie);
    return type == kQTVRQTVRType || type == FOUR_CHAR_CODE("STpn") || type == FOUR_CHAR_CODE("stna");
}

Boolean QTUtils_MovieHasSoundTrack(Movie movie) {
    return GetMovieIndTrackType(movie, 1, AudioMediaCharacteristic,
                                movieTrackCharacteristic | movieTrackEnabledOnly) != nullptr;
}

OSErr QTUtils_SetTrackName(Track track, const unsigned char* name) {
    UserData userData = GetTrackUserData(track);
    if (!userData) return GetMoviesError();
    for (short n = CountUserDataType(userData, kUserDataName); n > 0; --n)
        if (RemoveUserData(userData, kUserDataName, 1) != noErr) break;
    Handle h = nullptr;
    OSErr error = QTMLPtrToHand(name + 1, &h, name[0]);
    if (error != noErr) return error;
    error = AddUserData(userData, h, kUserDataName);
    QTMLDisposeHandle(h);
    return error;
}

void QTUtils_GetTrackName(Track track, unsigned char* name) {
    name[0] = 0;
    UserData userData = GetTrackUserData(track);
    if (!userData) return;
    Handle h = QTMLNewHandle(0);
    if (!h) return;
    if (GetUserData(userData, h, kUserDataName, 1) == noErr) {
        Size n = QTMLGetHandleSize(h);
        if (n > 255) n = 255;
        name[0] = UInt8(n);
        std::memcpy(name + 1, *h, size_t(n));
    }
    QTMLDisposeHandle(h);
}
