// The host's cursor call, apart from <windows.h>, whose cursor functions share the Toolbox's names.
#include "QuickDraw.h"
#include "platform/win32qt/CBusyCursor.h"

void HostInitCursor() {
    InitCursor();
}
