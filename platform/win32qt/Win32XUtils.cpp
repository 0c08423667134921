// What the Mac build's utilities do that this build has nothing for, and the window invalidation the
// Mac build asks of the Window Manager, done through the window's port.
#include "MacWindows.h"
#include "QuickDraw.h"
#include "framework/utils/StateSavers.h"
#include "platform/win32qt/Win32Bridges.h"

OSStatus InvalidateWindowRect(WindowRef window, const Rect* bounds) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GetWindowPort(window));
    InvalRect(bounds);
    SetPort(saved);
    return noErr;
}

Boolean IsRunningUnderRosetta() {
    return false;
}

void InitXUtils() {}

void DeinitXUtils() {
    DisposeSharedWMgrPort();
}
