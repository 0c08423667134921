// Gestalt: the default answers, overrides and failures set by tests, and unknown selectors.
#include <gtest/gtest.h>

#include <vector>

#include "Gestalt.h"
#include "ToolboxControl.h"

namespace {

// Checks Gestalt against the table of answers behind it, which tests change through TBGestalt_Set
// and TBGestalt_Remove. That table outlives a single test, so SetUp resets it and each test starts
// from the defaults.
class GestaltTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
};

struct DefaultAnswer {
    // Four characters and the terminating zero.
    const char selector[5];
    SInt32 value;
};

TEST_F(GestaltTest, DefaultsDescribeQuickTime764OnMacOS1068) {
    const std::vector<DefaultAnswer> answers = {
        {"qtim", 0x07648000},
        {"qtvv", 0x07608000},
        {"sysv", 0x00001068},
    };
    for (const DefaultAnswer& a : answers) {
        SInt32 response = 0;
        EXPECT_EQ(noErr, Gestalt(FOUR_CHAR_CODE(a.selector), &response)) << a.selector;
        EXPECT_EQ(a.value, response) << a.selector;
    }
}

TEST_F(GestaltTest, UnknownSelectorFailsAndLeavesTheResponse) {
    // The preset value shows that a failing call does not write to the response.
    SInt32 response = 77;
    EXPECT_EQ(gestaltUndefSelectorErr, Gestalt(FOUR_CHAR_CODE("zzzz"), &response));
    EXPECT_EQ(77, response);
}

TEST_F(GestaltTest, SetOverridesAndFailsAndRemoveForgets) {
    const OSType qtim = FOUR_CHAR_CODE("qtim");
    SInt32 response = 0;
    TBGestalt_Set(qtim, 0x04008000, noErr);
    EXPECT_EQ(noErr, Gestalt(qtim, &response));
    EXPECT_EQ(0x04008000, response);

    response = 5;
    // The third argument is the result Gestalt will return; when it is an error, the value is not
    // delivered and the 5 stays.
    TBGestalt_Set(qtim, 0, -2093);
    EXPECT_EQ(-2093, Gestalt(qtim, &response));
    EXPECT_EQ(5, response);

    // Removing an overridden selector does not bring its default back: it is unknown until the
    // next reset.
    TBGestalt_Remove(qtim);
    EXPECT_EQ(gestaltUndefSelectorErr, Gestalt(qtim, &response));

    TBGestalt_Set(FOUR_CHAR_CODE("new "), 9, noErr);
    EXPECT_EQ(noErr, Gestalt(FOUR_CHAR_CODE("new "), &response));
    EXPECT_EQ(9, response);
}

TEST_F(GestaltTest, ResetRestoresTheDefaults) {
    // One default is taken away and one selector added, so the reset has to undo both kinds of
    // change.
    TBGestalt_Remove(FOUR_CHAR_CODE("qtim"));
    TBGestalt_Set(FOUR_CHAR_CODE("new "), 9, noErr);
    TBControl_Reset();
    SInt32 response = 0;
    EXPECT_EQ(noErr, Gestalt(FOUR_CHAR_CODE("qtim"), &response));
    EXPECT_EQ(0x07648000, response);
    EXPECT_EQ(gestaltUndefSelectorErr, Gestalt(FOUR_CHAR_CODE("new "), &response));
}

} // namespace
