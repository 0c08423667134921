// The Mac OS utilities: the shared window-manager port, the scrap glue, the key map readers, waiting
// for a click, the Rosetta test's version gate and the busy cursor.
#if defined(KV_TARGET_MAC)
#include <gtest/gtest.h>

#include "Gestalt.h"
#include "Scrap.h"
#include "ToolboxControl.h"
#include "platform/mac/MacUtils.h"

namespace {

// Drives the Mac utilities on a test Toolbox whose keys, button, allocations and Gestalt answers
// are set through the TB calls, then reads the outcome back through ordinary Toolbox calls. The
// shared window-manager port is the state that outlives a call: GlueGetCWMgrPort makes it on first
// use, and DeinitXUtils or a Toolbox reset disposes it. The fixture resets before and after each
// test, so a held key or a scripted button cannot reach the next one.
class MacXUtils : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

TEST_F(MacXUtils, TheSharedWindowManagerPortIsOneWorldOf32By32At32Bits) {
    CGrafPtr first = nullptr, second = nullptr;
    GlueGetCWMgrPort(&first);
    GlueGetCWMgrPort(&second);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    Rect bounds;
    GetPortBounds(first, &bounds);
    EXPECT_EQ(0, bounds.left);
    EXPECT_EQ(32, bounds.right);
    EXPECT_EQ(32, bounds.bottom);
    EXPECT_EQ(32, GetPixDepth(GetGWorldPixMap(first)));
    TBControl_Reset(); // the platform disposed it: the next call makes a new one
    CGrafPtr again = nullptr;
    GlueGetCWMgrPort(&again);
    EXPECT_TRUE(IsValidPort(again));
}

TEST_F(MacXUtils, ShutDownDisposesTheSharedWorldAndTheNextUseMakesItAgain) {
    // The counts are taken before the port exists and compared as differences, so blocks that were
    // already live do not matter.
    const long worlds = TBQD_LiveGWorlds(), handles = TBMem_LiveHandles();
    CGrafPtr port = nullptr;
    GlueGetCWMgrPort(&port);
    EXPECT_EQ(worlds + 1, TBQD_LiveGWorlds());
    DeinitXUtils();
    EXPECT_EQ(worlds, TBQD_LiveGWorlds());
    EXPECT_EQ(handles, TBMem_LiveHandles()) << "the world's blocks go with it";
    DeinitXUtils(); // nothing left to dispose
    GlueGetCWMgrPort(&port);
    EXPECT_TRUE(IsValidPort(port));
    DeinitXUtils();
}

TEST_F(MacXUtils, AFailedWorldAnswersNullAndTheNextCallTriesAgain) {
    TBControl_Reset();
    TBMem_FailAllocations(0, -1);
    // Starting from a non-null value shows that the failed call itself writes null.
    CGrafPtr port = reinterpret_cast<CGrafPtr>(1);
    GlueGetCWMgrPort(&port);
    // Allocation must work again before the second call, which proves that the failure was not
    // remembered.
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(nullptr, port);
    GlueGetCWMgrPort(&port);
    EXPECT_NE(nullptr, port);
}

TEST_F(MacXUtils, PutScrapAddsAFlavourWithoutClearingTheScrap) {
    ClearCurrentScrap();
    EXPECT_EQ(noErr, GluePutScrap(3, FOUR_CHAR_CODE("TEXT"), "abc"));
    EXPECT_EQ(noErr, GluePutScrap(2, FOUR_CHAR_CODE("PICT"), "pq"));
    // The duplicate error shows that TEXT outlived the PICT call; had that call cleared the scrap,
    // this one would succeed.
    EXPECT_EQ(duplicateScrapFlavorErr, GluePutScrap(1, FOUR_CHAR_CODE("TEXT"), "x"));
    ScrapRef scrap;
    GetCurrentScrap(&scrap);
    char text[8] = {};
    // The size goes in as the room, 8, and comes out as the flavour's length, 3; the zeroed buffer
    // supplies the terminator that the scrap does not hold.
    Size size = sizeof text;
    EXPECT_EQ(noErr, GetScrapFlavorData(scrap, FOUR_CHAR_CODE("TEXT"), &size, text));
    EXPECT_EQ(3, size);
    EXPECT_STREQ("abc", text);
    ClearCurrentScrap();
    EXPECT_EQ(badScrapRefErr, GetScrapFlavorSize(scrap, FOUR_CHAR_CODE("TEXT"), &size)) << "a stale scrap";
}

TEST_F(MacXUtils, KeyPressedAndGetModifiersReadTheKeyMap) {
    TBEvents_SetKey(56, true);
    EXPECT_TRUE(KeyPressed(56));
    EXPECT_FALSE(KeyPressed(57));
    unsigned char map[16] = {};
    map[7] = 0x01; // bit 0 of byte 7 is key 56
    TBEvents_SetKeys(map);
    EXPECT_TRUE(KeyPressed(56));
    struct Case {
        short key;
        UInt16 modifier;
    } cases[] = {{56, 0x200}, {58, 0x800}, {55, 0x100}, {59, 0x1000}, {57, 0x400}};
    for (const Case& c : cases) {
        // Releases the previous case's key, so that each modifier is read alone.
        TBEvents_SetKeys(nullptr);
        TBEvents_SetKey(c.key, true);
        EXPECT_EQ(c.modifier, GetModifiers()) << c.key;
    }
    // Key 57 is still down from the last case, which is why 0x400 appears in the sum.
    TBEvents_SetKey(56, true);
    TBEvents_SetKey(59, true);
    EXPECT_EQ(UInt16(0x200 | 0x1000 | 0x400), GetModifiers());
}

TEST_F(MacXUtils, WaitingForAClickReturnsOnceTheButtonWentDownAndUp) {
    // The script starts with the button up, so a wait that only looked for "up" would return too
    // early.
    for (Boolean state : {false, false, true, true, false})
        TBEvents_ScriptButton(state);
    WaitUntilButtonIsPressedAndReleased();
    EXPECT_FALSE(Button());
}

TEST_F(MacXUtils, TheRosettaTestNeedsTenFourFour) {
    // The version is binary-coded decimal: 0x1043 is 10.4.3, one step below the gate, and 0x1050
    // is 10.5.0.
    TBGestalt_Set(FOUR_CHAR_CODE("sysv"), 0x1043, noErr);
    EXPECT_FALSE(IsRunningUnderRosetta());
    TBGestalt_Set(FOUR_CHAR_CODE("sysv"), 0x1050, noErr);
    EXPECT_FALSE(IsRunningUnderRosetta()) << "asked now, and this process runs natively";
    EXPECT_TRUE(is_pid_native(0));
}

TEST_F(MacXUtils, TheBusyCursorShowsTheWatchUntilItGoes) {
    {
        // The inner scope ends the object's life, and its destructor puts the arrow back.
        CBusyCursor busy(128, 10, 5);
        EXPECT_EQ(watchCursor, TBQD_CurrentCursor());
    }
    EXPECT_EQ(0, TBQD_CurrentCursor()) << "the arrow again";
}

TEST_F(MacXUtils, DebugPrintersDoNothingWithoutTheCarbonFramework) {
    InitXUtils();
    xDebugPrintControl(nullptr);
    xDebugPrintControlHierarchy(nullptr);
    DeinitXUtils();
}

} // namespace
#endif
