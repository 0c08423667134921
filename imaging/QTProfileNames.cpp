// Profile names through ColorSync: the profile's data opened where they lie, its description read.
#include <cstring>

#include "ColorSync.h"
#include "MacMemory.h"
#include "QTML.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"
#include "imaging/QTCatalogues.h"

OSErr QTUtils_GetProfileName(Handle profile, Str255 name) {
    if (name) name[0] = 0;
    if (!profile || !name) return paramErr;
    // A profile location in memory carries no size: data shorter than the size its header gives
    // are refused before ColorSync reads them.
    const Size size = QTMLGetHandleSize(profile);
    if (!*profile || size < 128) return OSErr(cmProfileError);
    const UInt8* p = reinterpret_cast<const UInt8*>(*profile);
    const UInt32 declared = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
    if (declared > UInt32(size)) return OSErr(cmProfileError);
    SQTMLHandleLocker lock(profile);
    CMProfileLocation location;
    std::memset(&location, 0, sizeof location);
    location.locType = cmPtrBasedProfile;
    location.u.ptrLoc.p = *profile;
    CMProfileRef ref = nullptr;
    CMError error = CMOpenProfile(&ref, &location);
    if (error != noErr) return OSErr(error);
    ScriptCode script = 0;
    error = CMGetScriptProfileDescription(ref, name, &script);
    CMCloseProfile(ref);
    return OSErr(error);
}

OSErr QTUtils_GetProfileNameC(Handle profile, char* name) {
    Str255 p;
    OSErr error = QTUtils_GetProfileName(profile, p);
    if (name) CopyP2CStr(p, name);
    return error;
}
