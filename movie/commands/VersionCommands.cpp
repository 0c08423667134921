// The version commands.
#include "movie/commands/VersionCommands.h"

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/utils/ToolboxMisc.h"
#include "movie/KavimoPlug.h"

// Answers version queries by filling string buffers supplied by the caller, from the plug-in
// object or from global version numbers, with an error code as the return value.
long KV_GetVersion(unsigned char* version, unsigned char* name) {
    gKavimoPlug.GetVersion(version, name);
    return 0;
}

long KV_GetQuickTimeVersion(unsigned char* version) {
    VersToVesr4D(gQuickTimeVersion, version);
    // The conversion above runs whatever fQTError holds, so a nonzero result does not mean that
    // version was left unwritten.
    return gKavimoPlug.fQTError;
}

long KV_GetQuickTimeVRVersion(unsigned char* version) {
    VersToVesr4D(gQuickTimeVRVersion, version);
    return 0;
}

long KV_RecordSoundToBLOB(char*** blob, long) {
    if (blob && *blob) {
        DisposeHandle(*blob);
        *blob = nullptr;
    }
    Handle probe = NewHandle(0);
    if (!probe) return memFullErr;
    DisposeHandle(probe);
    return 0;
}
