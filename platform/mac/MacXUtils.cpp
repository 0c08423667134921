// Cached system-version tests and framework bundles on the Mac.
#include "Gestalt.h"
#include "platform/mac/MacUtils.h"

namespace {
CFBundleRef gCarbonBundle = nullptr;

Boolean VersionAtLeast(signed char& cache, SInt32 threshold) {
    if (cache < 0) {
        SInt32 version = 0;
        cache = (Gestalt(FOUR_CHAR_CODE("sysv"), &version) == noErr && version >= threshold) ? 1 : 0;
    }
    return cache == 1;
}
signed char sIsMacOSX = -1, sIsJaguar = -1, sIsPanther = -1, sIsTiger = -1, sIsLeopard = -1;
} // namespace

Boolean IsMacOSX() {
    return VersionAtLeast(sIsMacOSX, 0x1000);
}
Boolean IsJaguarOrLater() {
    return VersionAtLeast(sIsJaguar, 0x1020);
}
Boolean IsPantherOrLater() {
    return VersionAtLeast(sIsPanther, 0x1030);
}
Boolean IsTigerOrLater() {
    return VersionAtLeast(sIsTiger, 0x1040);
}
Boolean IsLeopardOrLater() {
    return VersionAtLeast(sIsLeopard, 0x1050);
}

OSStatus LoadFrameworkBundle(CFStringRef name, CFBundleRef* bundle) {
    if (!bundle) return -1;
    *bundle = nullptr;
    short vRefNum = 0;
    long dirID = 0;
    OSErr error = FindFolder(kOnSystemDisk, kFrameworksFolderType, kCreateFolder, &vRefNum, &dirID);
    if (error != noErr) return error;
    static const unsigned char kEmpty[1] = {0};
    FSSpec folder;
    FSRef ref;
    if (FSMakeFSSpec(vRefNum, dirID, kEmpty, &folder) != noErr || FSpMakeFSRef(&folder, &ref) != noErr)
        return -4960;
    CFURLRef base = CFURLCreateFromFSRef(kCFAllocatorDefault, &ref);
    if (!base) return -4960;
    CFURLRef url = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, base, name, false);
    CFRelease(base);
    if (!url) return -4960;
    CFBundleRef made = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (!made) return -4960;
    if (!CFBundleLoadExecutable(made)) {
        CFRelease(made);
        return -4960;
    }
    *bundle = made;
    return noErr;
}

void InitXUtils() {
    gCarbonBundle = nullptr;
}

void DeinitXUtils() {
    if (gCarbonBundle) CFRelease(gCarbonBundle);
    gCarbonBundle = nullptr;
}
