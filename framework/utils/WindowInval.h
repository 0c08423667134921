// Invalidating a rectangle of a host window: the Window Manager's call on the Mac; on 32-bit Windows
// through the window's port, where the host's compatibility library keeps the update region.
#pragma once

#include "MacWindows.h"

OSStatus InvalidateWindowRect(WindowRef window, const Rect* bounds);
