// Cached system-version tests, the Rosetta test, framework bundles, the Carbon glue, the keyboard and
// mouse, and the busy cursor on the Mac.
#include <sys/types.h>

#include <cstddef>

#include "Events.h"
#include "Files.h"
#include "Gestalt.h"
#include "MacMemory.h"
#include "Scrap.h"
#include "platform/mac/MacUtils.h"

// The system's property calls; absent where the system has none (the answer is then "native").
extern "C" int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen)
    __attribute__((weak));
extern "C" int sysctlnametomib(const char* name, int* mibp, size_t* sizep) __attribute__((weak));
extern "C" int sysctl(int* name, unsigned namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen)
    __attribute__((weak));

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
UInt16 sIsRosetta = 0xFFFF;
GWorldPtr gCWMgrPort = nullptr;

typedef void (*DebugPrintProc)(void*);
DebugPrintProc sDebugPrintControl = nullptr;
DebugPrintProc sDebugPrintControlHierarchy = nullptr;

// The Carbon framework's debug printer of that name, looked up once it is found.
DebugPrintProc FindDebugPrinter(DebugPrintProc& cache, CFStringRef name) {
    if (cache) return cache;
    if (!gCarbonBundle) LoadFrameworkBundle(CFSTR("Carbon.framework"), &gCarbonBundle);
    if (gCarbonBundle)
        cache = reinterpret_cast<DebugPrintProc>(CFBundleGetFunctionPointerForName(gCarbonBundle, name));
    return cache;
}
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
    // The printers came from the released bundle.
    sDebugPrintControl = nullptr;
    sDebugPrintControlHierarchy = nullptr;
    // The shared world lives as long as the load; only our own 32 by 32 world is disposed.
    Rect kept = {0, 0, 0, 0};
    if (gCWMgrPort && IsValidPort(gCWMgrPort)) GetPortBounds(gCWMgrPort, &kept);
    if (kept.right == 32 && kept.bottom == 32) DisposeGWorld(gCWMgrPort);
    gCWMgrPort = nullptr;
}

Boolean is_pid_native(pid_t pid) {
    int value = 0;
    size_t size = sizeof value;
    if (pid == 0) {
        if (!sysctlbyname || sysctlbyname("sysctl.proc_native", &value, &size, nullptr, 0) != 0) return true;
        return value == 1;
    }
    int mib[12];
    size_t count = 11; // room for the process ID after the property's entries
    if (!sysctlnametomib || !sysctl || sysctlnametomib("sysctl.proc_native", mib, &count) != 0) return true;
    mib[count] = int(pid);
    if (sysctl(mib, unsigned(count + 1), &value, &size, nullptr, 0) != 0) return true;
    return value == 1;
}

Boolean IsRunningUnderRosetta() {
    if (sIsRosetta == 0xFFFF) {
        SInt32 version = 0;
        // Translation exists from 10.4.4 on; before that the answer is no, asked again next time.
        if (Gestalt(FOUR_CHAR_CODE("sysv"), &version) != noErr || version <= 0x1044) return false;
        sIsRosetta = is_pid_native(0) ? 0 : 1;
    }
    return sIsRosetta == 1;
}

void xDebugPrintControl(ControlRef control) {
    if (DebugPrintProc print = FindDebugPrinter(sDebugPrintControl, CFSTR("DebugPrintControl")))
        print(control);
}

void xDebugPrintControlHierarchy(WindowRef window) {
    if (DebugPrintProc print =
            FindDebugPrinter(sDebugPrintControlHierarchy, CFSTR("DebugPrintControlHierarchy")))
        print(window);
}

void GlueGetCWMgrPort(CGrafPtr* port) {
    // A world the platform disposed behind our back (a reset of the Toolbox) is made again; a port found
    // at its address is another one unless it is still our 32 by 32 world.
    Rect kept = {0, 0, 0, 0};
    if (gCWMgrPort && IsValidPort(gCWMgrPort)) GetPortBounds(gCWMgrPort, &kept);
    if (kept.right != 32 || kept.bottom != 32) gCWMgrPort = nullptr;
    if (!gCWMgrPort) {
        Rect bounds = {0, 0, 32, 32};
        if (NewGWorld(&gCWMgrPort, 32, &bounds, nullptr, nullptr, 0) != noErr) gCWMgrPort = nullptr;
    }
    if (port) *port = gCWMgrPort;
}

OSStatus GluePutScrap(long length, OSType flavor, const void* data) {
    ScrapRef scrap = nullptr;
    OSStatus err = GetCurrentScrap(&scrap);
    if (err != noErr) return err;
    return PutScrapFlavor(scrap, flavor, kScrapFlavorMaskNone, length, data);
}

Boolean KeyPressed(UInt16 keyCode) {
    KeyMap keys;
    GetKeys(keys);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(keys);
    if (keyCode >= 128) return false;
    return (bytes[keyCode / 8] >> (keyCode % 8)) & 1;
}

UInt16 GetModifiers() {
    KeyMap keys;
    GetKeys(keys);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(keys);
    auto down = [bytes](int code) { return (bytes[code / 8] >> (code % 8)) & 1; };
    UInt16 modifiers = 0;
    if (down(56)) modifiers |= shiftKey;
    if (down(58)) modifiers |= optionKey;
    if (down(55)) modifiers |= cmdKey;
    if (down(59)) modifiers |= controlKey;
    if (down(57)) modifiers |= alphaLock;
    return modifiers;
}

void WaitUntilButtonIsPressedAndReleased() {
    while (!Button()) {
    }
    while (Button()) {
    }
}

CBusyCursor* CBusyCursor::fCurrentTask = nullptr;

CBusyCursor::CBusyCursor(SInt16 cursorID, SInt16 delay, SInt16 interval)
    : fDeadline(SInt32(TickCount()) + delay), fCursorList(nullptr) {
    (void)cursorID, (void)interval;
    if (fCurrentTask) return;
    if (CursHandle watch = GetCursor(watchCursor)) SetCursor(*watch);
}

CBusyCursor::~CBusyCursor() {
    InitCursor();
    if (fCurrentTask == this) {
        if (fCursorList) DisposeHandle(fCursorList);
        fCursorList = nullptr;
        fCurrentTask = nullptr;
    }
}
