// The form editor's advanced-properties request on a movie area: the plug-in shows its properties
// dialog, and a confirmed dialog answers a new properties block that the host later hands back.
#include <gtest/gtest.h>

#include <string>

#include "HostDialogs.h"
#include "MovieTests.h"
#include "framework/CXArea.h"

namespace {

using kvh::DialogStep;

// Sends two property requests to a movie area and checks the answers: 600 runs the dialog and may
// fill an InitXStruct with a block, and 601 passes that block back. Each test scripts the dialog's
// button first, because the dialog opens and closes while the request is running.
class AreaPropsDialogTest : public MovieTest {
protected:
    // The event's message carries the pointer. For 601 that is the block itself, cast to
    // InitXStruct only to fit this parameter.
    kvh::AreaEventResult Request(UInt16 what, InitXStruct* x) {
        EventRecord e{};
        e.what = what;
        e.message = UInt32(uintptr_t(x));
        Rect r = {20, 10, 260, 330};
        return Host().SendAreaEvent(e, r, "vMovie", 0);
    }
};

TEST_F(AreaPropsDialogTest, AConfirmedDialogAnswersTheNewPropertiesBlock) {
    kvh::Dialogs(Host()).Script({DialogStep::Click("__kv_prop_ok", {{"__kv_prop_handler", "OnMovie"}})});
    InitXStruct x{};
    EXPECT_EQ(0x600, int(Request(600, &x).event.modifiers));
    kvh::HostDialog* d = kvh::Dialogs(Host()).Last();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("KV_Area_Props", d->form);
    EXPECT_EQ("vMovie", d->variables["__kv_prop_var_s"].text);
    ASSERT_NE(0u, UInt32(x.fProperties));
    ASSERT_GE(int(x.fPropertiesSize), 32);
    // Copied with its explicit size, so a zero byte inside the block does not cut the search
    // short.
    std::string block(reinterpret_cast<const char*>(uintptr_t(x.fProperties)), size_t(x.fPropertiesSize));
    EXPECT_NE(std::string::npos, block.find("KVDI"));
    EXPECT_NE(std::string::npos, block.find("OnMovie")) << "the event method is stored";
    EXPECT_EQ(0x600,
              int(Request(601, reinterpret_cast<InitXStruct*>(uintptr_t(x.fProperties))).event.modifiers))
        << "the host hands the block back for disposal";
}

TEST_F(AreaPropsDialogTest, ACancelledDialogLeavesTheStoredPropertiesAlone) {
    kvh::Dialogs(Host()).Script({DialogStep::Click("__kv_prop_cancel")});
    InitXStruct x{};
    // 0 instead of 0x600 marks the cancelled dialog, and the struct keeps its zeros.
    EXPECT_EQ(0, int(Request(600, &x).event.modifiers));
    EXPECT_EQ(0u, UInt32(x.fProperties));
    EXPECT_EQ(0, int(x.fPropertiesSize));
    EXPECT_EQ("KV_Area_Props", kvh::Dialogs(Host()).Last()->form);
}

} // namespace
