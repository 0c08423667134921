// Targeting and capturing the components of one type and subtype made by other manufacturers, and the
// report of the calls a component implements.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/ComponentUtils.h"

namespace {

const OSType kType = FOUR_CHAR_CODE("tstc");
const OSType kSubtype = FOUR_CHAR_CODE("sub ");

// Writes the highest byte first whatever the host's own order, as component resources are
// big-endian.
void PutBE32(UInt8* b, UInt32 v) {
    b[0] = UInt8(v >> 24), b[1] = UInt8(v >> 16), b[2] = UInt8(v >> 8), b[3] = UInt8(v);
}

// A component registered from a component resource of that description (a block the Component
// Manager reads, so QuickTime's).
Component Register(OSType manufacturer, UInt32 flags = 0) {
    // Only the first 16 bytes are filled. The cleared rest leaves the flags mask at zero and gives
    // the component no code, name, info or icon.
    Handle h = QTMLNewHandleClear(44);
    UInt8* b = reinterpret_cast<UInt8*>(*h);
    PutBE32(b, kType);
    PutBE32(b + 4, kSubtype);
    PutBE32(b + 8, manufacturer);
    PutBE32(b + 12, flags);
    // The false keeps the registration local to this process. The block is needed only for the
    // call and can be disposed straight after it.
    Component c = RegisterComponentResource(reinterpret_cast<ComponentResourceHandle>(h), false);
    QTMLDisposeHandle(h);
    return c;
}

// Registers three components that differ only in manufacturer. The tests act through an open
// instance of fSelf, which makes fA and fB the components of other manufacturers.
class ComponentTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        // The order of registration matters: the tests expect fB before fA in the records, and fA
        // as the first match.
        fA = Register(FOUR_CHAR_CODE("mAAA"));
        fB = Register(FOUR_CHAR_CODE("mBBB"));
        fSelf = Register(FOUR_CHAR_CODE("self"));
        ASSERT_TRUE(fA && fB && fSelf);
        ASSERT_EQ(noErr, OpenAComponent(fSelf, &fInstance));
    }
    void TearDown() override {
        EXPECT_EQ(noErr, CloseComponent(fInstance));
        TBControl_Reset();
    }
    long Visible() {
        // Zero manufacturer, flags and mask match anything, so this counts all three components
        // less those hidden by capture.
        ComponentDescription want = {kType, kSubtype, 0, 0, 0};
        return CountComponents(&want);
    }
    Component fA = nullptr, fB = nullptr, fSelf = nullptr;
    ComponentInstance fInstance = nullptr;
};

TEST_F(ComponentTargetsTest, OtherManufacturersComponentsAreTargetedFromTheLastEntryDown) {
    TargetedComponentsRecPtr record = nullptr;
    ASSERT_EQ(noErr, TargetComponentsMatchingTargetingComponent(fInstance, kType, kSubtype, 0, &record));
    ASSERT_NE(nullptr, record);
    // Three components match the type and subtype, but the caller's own is left out.
    ASSERT_EQ(2, record->count);
    EXPECT_EQ(fB, record->components[0]);
    EXPECT_EQ(fA, record->components[1]);
    TargetedComponentsRecPtr same = record;
    EXPECT_EQ(noErr, TargetComponentsMatchingTargetingComponent(fInstance, kType, kSubtype, 0, &same));
    EXPECT_EQ(record, same); // an existing record is left alone
    DisposeTargetedComponentsRecPtr(record);
    // This is an absolute count and not a difference, so it holds only while no other host pointer
    // is live. It covers both the record and its array.
    EXPECT_EQ(0, TBMem_LivePointers());

    TargetedComponentsRecPtr none = nullptr;
    EXPECT_EQ(noErr,
              TargetComponentsMatchingTargetingComponent(fInstance, FOUR_CHAR_CODE("none"), 0, 0, &none));
    // Finding no match is a success that makes no record, so callers must test the pointer as well
    // as the result.
    EXPECT_EQ(nullptr, none);
}

TEST_F(ComponentTargetsTest, CapturedComponentsAreHiddenAndTheRecordCountsItsUses) {
    CapturedComponentsRecPtr record = nullptr;
    ASSERT_EQ(noErr, CaptureComponentsMatchingCapturingComponent(fInstance, kType, kSubtype, 0, &record));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->useCount);
    ASSERT_EQ(2, record->count);
    EXPECT_EQ(fB, record->components[0]);
    EXPECT_EQ(fA, record->components[1]);
    EXPECT_EQ(1, Visible()); // only the capturer's own
    // Passing the filled record in again raises its use count from 1 to 2.
    ASSERT_EQ(noErr, CaptureComponentsMatchingCapturingComponent(fInstance, kType, kSubtype, 0, &record));
    EXPECT_EQ(2, record->useCount);
    // The use count belongs to the record and not to the components: one call frees fA although
    // the record was used twice, and a second call fails. With fB still hidden, fSelf and fA are
    // visible.
    EXPECT_EQ(noErr, UncaptureComponent(fA));
    EXPECT_EQ(componentNotCaptured, UncaptureComponent(fA));
    EXPECT_EQ(2, Visible());
    // The array is a block of its own that is reachable only through the record, so it has to go
    // first.
    DisposePtr(reinterpret_cast<Ptr>(record->components));
    DisposePtr(reinterpret_cast<Ptr>(record));
}

TEST_F(ComponentTargetsTest, TheFirstMatchingComponentIsCapturedForTheInput) {
    Component captured = nullptr;
    ASSERT_EQ(noErr, CaptureComponentMatchingInput(fInstance, kType, kSubtype, 0, &captured));
    // A single capture takes the first match, whereas the records above are filled from the last
    // one down.
    EXPECT_EQ(fA, captured);
    EXPECT_EQ(2, Visible());
    // Starting from a real component shows that a search without a match leaves the output as it
    // was.
    Component untouched = fSelf;
    EXPECT_EQ(noErr, CaptureComponentMatchingInput(fInstance, FOUR_CHAR_CODE("none"), 0, 0, &untouched));
    EXPECT_EQ(fSelf, untouched);
}

TEST_F(ComponentTargetsTest, TheReportHasOneLinePerSelector) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(nullptr, out);
    // Both ends of the range are reported, so -1 to 1 gives three lines. The null file in the next
    // call must be ignored.
    ReportSupportedComponentCalls(out, fInstance, -1, 1);
    ReportSupportedComponentCalls(nullptr, fInstance, -1, 1);
    std::rewind(out);
    std::string text;
    // The character is kept in an int so that EOF stays distinct from a byte of 0xFF.
    for (int ch; (ch = std::fgetc(out)) != EOF;)
        text += char(ch);
    std::fclose(out);
    // Selectors are printed in hexadecimal with at least four digits; -1 appears as its 32-bit
    // pattern.
    EXPECT_EQ("Call with selector no 0xffffffffl IS supported.\n"
              "Call with selector no 0x0000l IS NOT supported.\n"
              "Call with selector no 0x0001l IS NOT supported.\n",
              text);
}

} // namespace
