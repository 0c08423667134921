// Profile descriptions through lcms2.
#include <lcms2.h>

#include "ColorSync.h"
#include "internal/ProfileNames.h"

namespace tb {

bool ProfileDescription(const std::vector<UInt8>& profile, std::string* name, long* error) {
    cmsHPROFILE p = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    if (!p) {
        *error = cmProfileError;
        return false;
    }
    char text[512] = {};
    cmsUInt32Number n = cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(p);
    if (n == 0) {
        *error = cmElementTagNotFound;
        return false;
    }
    // lcms2 answers ASCII; anything else it has replaced already.
    *name = text;
    return true;
}

} // namespace tb
