// Menu Manager: the menu bar's height (tests may change it), calls that have nothing to draw, and menus
// whose items are enabled and disabled.
#include <set>
#include <vector>

#include "Menus.h"
#include "ToolboxControl.h"
#include "internal/WindowsInternal.h"

// ---- menus: items separated by ';' in AppendMenu's text, each enabled at first

struct OpaqueMenuRef {
    short id;
    std::vector<bool> enabled; // [0]: the whole menu
};

namespace {
std::set<MenuRef>& LiveMenus() {
    static std::set<MenuRef> menus;
    return menus;
}
MenuRef Live(MenuRef m) {
    return m && LiveMenus().count(m) ? m : nullptr;
}
} // namespace

namespace tb {

namespace {
short sMenuBarHeight = 22;
}

short MenuBarHeight() {
    return sMenuBarHeight;
}

void ResetMenus() {
    sMenuBarHeight = 22;
    for (MenuRef m : LiveMenus())
        delete m;
    LiveMenus().clear();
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


MenuRef NewMenu(short menuID, ConstStr255Param) {
    MenuRef m = new OpaqueMenuRef{menuID, {true}};
    LiveMenus().insert(m);
    return m;
}

void DisposeMenu(MenuRef theMenu) {
    if (!Live(theMenu)) return;
    LiveMenus().erase(theMenu);
    delete theMenu;
}

void AppendMenu(MenuRef menu, ConstStr255Param data) {
    if (!Live(menu) || !data) return;
    size_t items = 1;
    for (int i = 1; i <= data[0]; ++i)
        if (data[i] == ';') ++items;
    menu->enabled.insert(menu->enabled.end(), items, true);
}

UInt16 CountMenuItems(MenuRef theMenu) {
    return Live(theMenu) ? UInt16(theMenu->enabled.size() - 1) : 0;
}

void EnableMenuItem(MenuRef theMenu, UInt16 item) {
    if (Live(theMenu) && item < theMenu->enabled.size()) theMenu->enabled[item] = true;
}

void DisableMenuItem(MenuRef theMenu, UInt16 item) {
    if (Live(theMenu) && item < theMenu->enabled.size()) theMenu->enabled[item] = false;
}

Boolean IsMenuItemEnabled(MenuRef menu, UInt16 item) {
    return Live(menu) && item < menu->enabled.size() && menu->enabled[item] && menu->enabled[0];
}
