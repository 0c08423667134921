// Small Mac OS services: cached system-version tests, the Rosetta test, the plug-in's own bundle,
// framework bundles, the Carbon glue (the shared window-manager port, the scrap), the keyboard and
// mouse, and a busy cursor.
#pragma once

#include <sys/types.h>

#include "Controls.h"
#include "CoreFoundation.h"

Boolean IsMacOSX();
Boolean IsJaguarOrLater();
Boolean IsPantherOrLater();
Boolean IsTigerOrLater();
Boolean IsLeopardOrLater();
Boolean IsRunningUnderRosetta();
Boolean is_pid_native(pid_t pid);
CFBundleRef GetMyBundle();
OSStatus LoadFrameworkBundle(CFStringRef name, CFBundleRef* bundle);
void InitXUtils();
void DeinitXUtils();
void xDebugPrintControl(ControlRef control);
void xDebugPrintControlHierarchy(WindowRef window);

// The shared colour window-manager port: a 32 x 32 world of depth 32, made on first use and kept.
void GlueGetCWMgrPort(CGrafPtr* port);
// One flavour onto the current scrap (which is not cleared first).
OSStatus GluePutScrap(long length, OSType flavor, const void* data);

Boolean KeyPressed(UInt16 keyCode);
UInt16 GetModifiers();
void WaitUntilButtonIsPressedAndReleased();

// The watch cursor for a long task (the cursor list is kept for animated cursors; the watch does not turn).
class CBusyCursor {
public:
    CBusyCursor(SInt16 cursorID, SInt16 delay, SInt16 interval);
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

    static CBusyCursor* fCurrentTask;

private:
    SInt32 fDeadline;
    Handle fCursorList;
};
