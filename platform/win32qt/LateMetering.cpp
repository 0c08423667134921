// QuickTime 7's audio-metering calls, bound when first used: older QuickTime for Windows lacks them, so
// the plug-in must load without them. Each entry is looked up once in the client library and kept.
#include "platform/win32qt/QTMLClient.h"
#include "platform/win32qt/Win32Bridges.h"

namespace {

typedef OSErr (*VolumeMeteringProc)(Movie, FourCharCode, Boolean);
typedef OSErr (*FrequencyBandsProc)(Movie, FourCharCode, UInt32*);

bool sVolumeLookedUp = false;
bool sBandsLookedUp = false;
VolumeMeteringProc sVolumeMetering = nullptr;
FrequencyBandsProc sFrequencyBands = nullptr;

// Without the library nothing is remembered, so a later call looks again.
template <class Proc> Proc Entry(const char* name, bool& lookedUp, Proc& proc) {
    if (lookedUp) return proc;
    void* client = QTMLClientLibrary();
    if (!client) return nullptr;
    proc = reinterpret_cast<Proc>(QTMLClientEntry(client, name));
    lookedUp = true;
    return proc;
}

} // namespace

OSErr LateSetMovieAudioVolumeMeteringEnabled(Movie movie, FourCharCode mix, Boolean enable) {
    VolumeMeteringProc proc = Entry("SetMovieAudioVolumeMeteringEnabled", sVolumeLookedUp, sVolumeMetering);
    return proc ? proc(movie, mix, enable) : qtmlDllEntryNotFoundErr;
}

OSErr LateSetMovieAudioFrequencyMeteringNumBands(Movie movie, FourCharCode mix, UInt32* bands) {
    FrequencyBandsProc proc =
        Entry("SetMovieAudioFrequencyMeteringNumBands", sBandsLookedUp, sFrequencyBands);
    return proc ? proc(movie, mix, bands) : qtmlDllEntryNotFoundErr;
}
