// The Component Manager and the standard image-compression dialog component.
#include <gtest/gtest.h>

#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "StdCompression.h"
#include "ToolboxControl.h"

// Finds a component by its description, opens it as an instance, gives it settings and drives its
// dialog without a user. The dialog's outcome comes from TBSC_SetDialogAnswer, or is a plain OK
// when no answer was set. Tests expect exact counts of live instances and dialogs, so
// TBControl_Reset runs on both sides of each test.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

TEST_F(ComponentTest, FindsTheStandardCompressionComponentAndDescribesIt) {
    // The zero fields match anything; the subtype is learnt from GetComponentInfo below.
    ComponentDescription want = {StandardCompressionType, 0, 0, 0, 0};
    EXPECT_EQ(1, CountComponents(&want));
    Component c = FindNextComponent(nullptr, &want);
    ASSERT_NE(nullptr, c);
    // The search goes on after the component passed in, so null here agrees with the count of 1.
    EXPECT_EQ(nullptr, FindNextComponent(c, &want));
    ComponentDescription cd;
    Handle name = QTMLNewHandle(0);
    ASSERT_EQ(0, GetComponentInfo(c, &cd, name, nullptr, nullptr));
    EXPECT_EQ(StandardCompressionSubType, cd.componentSubType);
    // The name is a Pascal string: the first byte is its length, read as unsigned so that lengths
    // above 127 stay positive.
    EXPECT_EQ("Standard Image Compression", std::string(*name + 1, UInt8((*name)[0])));
    QTMLDisposeHandle(name);
    EXPECT_EQ(invalidComponentID,
              GetComponentInfo(reinterpret_cast<Component>(&want), &cd, nullptr, nullptr, nullptr));
}

TEST_F(ComponentTest, InstancesAreValidatedAndClosedOnce) {
    ComponentInstance ci = OpenDefaultComponent(StandardCompressionType, StandardCompressionSubType);
    ASSERT_NE(nullptr, ci);
    EXPECT_EQ(1, TBComponents_LiveInstances());
    EXPECT_EQ(0, CloseComponent(ci));
    EXPECT_NE(0, CloseComponent(ci)) << "a closed instance is refused";
    EXPECT_EQ(0, TBComponents_LiveInstances());
    EXPECT_EQ(nullptr, OpenDefaultComponent(FOUR_CHAR_CODE("none"), 0));
    EXPECT_EQ(badComponentInstance, SCRequestImageSettings(reinterpret_cast<ComponentInstance>(&ci)));
}

TEST_F(ComponentTest, DialogKeepsSettingsOrTakesTheScriptedAnswer) {
    ComponentInstance ci = OpenDefaultComponent(StandardCompressionType, StandardCompressionSubType);
    SCSpatialSettings s = {FOUR_CHAR_CODE("jpeg"), nullptr, 24, codecNormalQuality};
    ASSERT_EQ(0, SCSetInfo(ci, scSpatialSettingsType, &s));
    Handle types = QTMLNewHandle(2 * sizeof(OSType));
    OSType list[2] = {FOUR_CHAR_CODE("jpeg"), FOUR_CHAR_CODE("raw ")};
    std::memcpy(*types, list, sizeof list);
    // The setting is passed as the address of the handle, not as the handle itself.
    ASSERT_EQ(0, SCSetInfo(ci, scCodecTypeListType, &types));

    EXPECT_EQ(0, SCRequestImageSettings(ci)) << "OK without a script keeps the settings";
    SCSpatialSettings out{};
    ASSERT_EQ(0, SCGetInfo(ci, scSpatialSettingsType, &out));
    EXPECT_EQ(FOUR_CHAR_CODE("jpeg"), OSType(out.codecType));
    // There is room for four, but the call returns the 2 types that were set.
    OSType offered[4];
    EXPECT_EQ(2, TBSC_LastOfferedTypes(offered, 4));
    EXPECT_EQ(FOUR_CHAR_CODE("raw "), offered[1]);

    // The scripted type is taken although it is not among the two offered.
    TBSC_SetDialogAnswer(false, FOUR_CHAR_CODE("png "), 32, codecHighQuality);
    EXPECT_EQ(0, SCRequestImageSettings(ci));
    SCGetInfo(ci, scSpatialSettingsType, &out);
    EXPECT_EQ(FOUR_CHAR_CODE("png "), OSType(out.codecType));
    EXPECT_EQ(32, int(out.depth));
    EXPECT_EQ(codecHighQuality, CodecQ(out.spatialQuality));

    TBSC_SetDialogAnswer(true, 0, 0, 0);
    EXPECT_EQ(scUserCancelled, SCRequestImageSettings(ci));
    // The unscripted OK, the scripted answer and the cancelled dialog each count.
    EXPECT_EQ(3, TBSC_DialogCount());
    QTMLDisposeHandle(types);
    CloseComponent(ci);
}
