// Menu Manager: only the menu bar's height (tests may change it) and calls that have nothing to draw.
#include "Menus.h"
#include "ToolboxControl.h"
#include "internal/WindowsInternal.h"

namespace tb {

namespace {
short sMenuBarHeight = 22;
}

short MenuBarHeight() {
    return sMenuBarHeight;
}

void ResetMenus() {
    sMenuBarHeight = 22;
}

} // namespace tb

short GetMBarHeight(void) {
    return tb::MenuBarHeight();
}

void DrawMenuBar(void) {}

void InvalMenuBar(void) {}

void HiliteMenu(short menuID) {
    (void)menuID;
}

Boolean IsMenuBarVisible(void) {
    return tb::MenuBarHeight() > 0;
}

long MenuSelect(Point startPt) {
    (void)startPt;
    return 0; // no menus: nothing chosen
}

long MenuEvent(const EventRecord* inEvent) {
    (void)inEvent;
    return 0;
}

void TBMenus_SetMBarHeight(short height) {
    if (height >= 0) tb::sMenuBarHeight = height;
}
