// The 32-bit build's keyboard state, read from the host library's key map.
#include <gtest/gtest.h>

#include "Events.h"
#include "ToolboxControl.h"
#include "platform/win32qt/Win32Bridges.h"

namespace {

// Presses the modifier keys one by one without releasing them, so GetModifiers must answer the
// growing sum, then releases shift and expects only its bit to go.
TEST(Win32KeyStateTest, ModifierKeysDownGiveTheirEventModifiers) {
    struct Case {
        short key;
        UInt16 modifier;
    } cases[] = {{56, shiftKey}, {58, optionKey}, {55, cmdKey}, {59, controlKey}, {57, alphaLock}};
    TBControl_Reset();
    EXPECT_EQ(0, GetModifiers());
    UInt16 all = 0;
    for (const Case& c : cases) {
        TBEvents_SetKey(c.key, true);
        EXPECT_TRUE(KeyPressed(UInt16(c.key))) << c.key;
        all |= c.modifier;
        EXPECT_EQ(all, GetModifiers()) << c.key;
    }
    TBEvents_SetKey(56, false);
    EXPECT_FALSE(KeyPressed(56));
    EXPECT_EQ(all & ~shiftKey, GetModifiers());
    // The key map has 128 bits, so 200 lies outside it and must read as up.
    EXPECT_FALSE(KeyPressed(200)) << "no such key";
    TBControl_Reset();
}

} // namespace
