// Menu Manager: the menu bar's height (tests may change it), calls that have nothing to draw, and menus
// whose items are enabled and disabled.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Menus.h"
#include "ToolboxControl.h"
#include "internal/WindowsInternal.h"

// ---- menus: items separated by ';' in AppendMenu's text, each enabled at first

struct OpaqueMenuRef {
    short id;
    // Kept the same length as texts, with item n at index n in both, so every insertion or removal
    // must touch the two together.
    std::vector<bool> enabled;      // [0]: the whole menu
    std::vector<std::string> texts; // [0]: the title
};

namespace {
std::set<MenuRef>& LiveMenus() {
    static std::set<MenuRef> menus;
    return menus;
}
// Compares the pointer with the set without dereferencing it, so a disposed menu can be passed to
// the calls below and is ignored.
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
    // Zero is allowed: IsMenuBarVisible then returns false and FindWindow no longer finds the menu
    // bar.
    if (height >= 0) tb::sMenuBarHeight = height;
}

MenuRef NewMenu(short menuID, ConstStr255Param) {
    // Slot 0 is filled at once so that the first appended item gets number 1. The title argument
    // is not stored, and the id is not checked for duplicates.
    MenuRef m = new OpaqueMenuRef{menuID, {true}, {std::string()}};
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
    std::string item;
    // The loop runs one step past the text so that its end acts as a last separator. "Cut;Copy"
    // has 8 characters: position 4 closes "Cut" and position 9 closes "Copy". An empty string adds
    // one empty item.
    for (int i = 1; i <= data[0] + 1; ++i) {
        if (i > data[0] || data[i] == ';') {
            menu->enabled.push_back(true);
            menu->texts.push_back(item);
            item.clear();
        } else {
            item.push_back(char(data[i]));
        }
    }
}

// Adds exactly one item and keeps any ';' as part of its text, unlike AppendMenu.
void AppendMenuItemText(MenuRef menu, ConstStr255Param inString) {
    if (!Live(menu) || !inString) return;
    menu->enabled.push_back(true);
    menu->texts.emplace_back(reinterpret_cast<const char*>(inString + 1), inString[0]);
}

void DeleteMenuItem(MenuRef theMenu, UInt16 item) {
    // Item 0 stands for the menu itself and cannot be deleted. Later items move down by one
    // number.
    if (!Live(theMenu) || item < 1 || item >= theMenu->enabled.size()) return;
    theMenu->enabled.erase(theMenu->enabled.begin() + item);
    theMenu->texts.erase(theMenu->texts.begin() + item);
}

void GetMenuItemText(MenuRef theMenu, UInt16 item, Str255 itemString) {
    if (!itemString) return;
    // Set before the checks, so an unknown menu or item gives an empty string.
    itemString[0] = 0;
    if (!Live(theMenu) || item < 1 || item >= theMenu->texts.size()) return;
    const std::string& text = theMenu->texts[item];
    itemString[0] = UInt8(text.size() > 255 ? 255 : text.size());
    std::memcpy(itemString + 1, text.data(), itemString[0]);
}

UInt16 CountMenuItems(MenuRef theMenu) {
    return Live(theMenu) ? UInt16(theMenu->enabled.size() - 1) : 0;
}

// Item 0 switches the whole menu and leaves the items' own flags alone, so they apply again once
// the menu is enabled.
void EnableMenuItem(MenuRef theMenu, UInt16 item) {
    if (Live(theMenu) && item < theMenu->enabled.size()) theMenu->enabled[item] = true;
}

void DisableMenuItem(MenuRef theMenu, UInt16 item) {
    if (Live(theMenu) && item < theMenu->enabled.size()) theMenu->enabled[item] = false;
}

Boolean IsMenuItemEnabled(MenuRef menu, UInt16 item) {
    // An item counts as enabled only if its menu is too; asking for item 0 tests the menu alone.
    return Live(menu) && item < menu->enabled.size() && menu->enabled[item] && menu->enabled[0];
}
