// QuickTime 7's audio-metering calls, bound when first used: older QuickTime for Windows lacks them, so
// the plug-in must load without them. The client library is loaded once and kept; each entry is looked
// up once and kept.
#include <windows.h>

#include "platform/win32qt/Win32Bridges.h"

namespace {

typedef OSErr (*VolumeMeteringProc)(Movie, FourCharCode, Boolean);
typedef OSErr (*FrequencyBandsProc)(Movie, FourCharCode, UInt32*);

HMODULE sClient = nullptr;
bool sVolumeLookedUp = false;
bool sBandsLookedUp = false;
VolumeMeteringProc sVolumeMetering = nullptr;
FrequencyBandsProc sFrequencyBands = nullptr;

// A missing library is looked for again at the next call (QuickTime may be installed meanwhile). Only
// the system's folders and the host program's are searched, never the current folder.
HMODULE Client() {
    if (!sClient)
        sClient = LoadLibraryExA("QTMLClient.dll", nullptr,
                                 LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return sClient;
}

template <class Proc> Proc Entry(const char* name, bool& lookedUp, Proc& proc) {
    if (lookedUp) return proc;
    HMODULE client = Client();
    if (!client) return nullptr;
    proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(client, name)));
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
