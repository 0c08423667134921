// The Mac build invalidates window rectangles through the Window Manager.
#include "framework/utils/WindowInval.h"

OSStatus InvalidateWindowRect(WindowRef window, const Rect* bounds) {
    return InvalWindowRect(window, bounds);
}
