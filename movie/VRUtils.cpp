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

short VRUtils_GetControllerBarHeight(MovieController controller) {
    const Boolean wasVisible = MCGetVisible(controller) == 1;
    const Boolean wasAttached = MCIsControllerAttached(controller) == 1;
    if (!wasVisible) MCSetVisible(controller, true);
    if (wasAttached) MCSetControllerAttached(controller, false);
    Rect bounds = {0, 0, 0, 0};
    MCGetControllerBoundsRect(controller, &bounds);
    if (wasAttached) MCSetControllerAttached(controller, true);
    if (!wasVisible) MCSetVisible(controller, false);
    return short(bounds.bottom - bounds.top);
}

namespace {

long GetFlags(MovieController controller, long preset) {
    long flags = preset;
    MCDoAction(controller, mcActionGetFlags, &flags);
    return flags;
}

void SetFlags(MovieController controller, long flags) {
    MCDoAction(controller, mcActionSetFlags, reinterpret_cast<void*>(intptr_t(flags)));
}

const long kExplicit = long(kQTVRExplicitFlagSet);

// First the flag is marked as set explicitly, then the controller's own flags get it (or lose it).
void SetButton(MovieController controller, long flag, bool hide) {
    SetFlags(controller, GetFlags(controller, kExplicit) | flag | kExplicit);
    const long flags = GetFlags(controller, 0);
    SetFlags(controller, (hide ? (flags | flag) : (flags & ~flag)) & ~kExplicit);
}

} // namespace

Boolean VRUtils_IsControllerButtonVisible(MovieController controller, long flag) {
    const long flags = GetFlags(controller, 0);
    if (flag == mcFlagSuppressSpeakerButton && !QTUtils_MovieHasSoundTrack(MCGetIndMovie(controller, 0)) &&
        !(GetFlags(controller, kExplicit) & flag))
        return false;
    return (flags & flag) == 0;
}

void VRUtils_ShowControllerButton(MovieController controller, long flag) {
    SetButton(controller, flag, false);
}

void VRUtils_HideControllerButton(MovieController controller, long flag) {
    SetButton(controller, flag, true);
}

void VRUtils_ToggleControllerButton(MovieController controller, long flag) {
    if (GetFlags(controller, 0) & flag)
        VRUtils_ShowControllerButton(controller, flag);
    else
        VRUtils_HideControllerButton(controller, flag);
}

void VRUtils_ResetControllerButton(MovieController controller, long flag) {
    SetFlags(controller, (GetFlags(controller, kExplicit) | flag) & ~kExplicit);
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
