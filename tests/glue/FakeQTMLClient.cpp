// A QuickTime client library with the volume-metering call only, for the late-binding tests: its
// answer tells that the call reached it.
#include "MacTypes.h"

struct MovieRecord;

extern "C" __declspec(dllexport) OSErr
    SetMovieAudioVolumeMeteringEnabled(MovieRecord*, FourCharCode, Boolean enable) {
    return enable ? 1234 : 4321;
}
