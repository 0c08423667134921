// The 4D Server's main window and the host dialogs' windows against a fake host: the regular window
// of process 1 that shows a host dialog, on 4D Server only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ASI.h"
#include "MacWindows.h"
#include "framework/FourD.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

class FourDServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fSaved = {FourD::fProgramInfo, FourD::fMacLowMem};
        // The 32-bit build finds the window list through the host's low-memory block.
        UInt32 head = UInt32(reinterpret_cast<uintptr_t>(ASI_WindowListHead()));
        std::memcpy(fLowMem.data() + 44, &head, sizeof head);
        FourD::fMacLowMem = fLowMem.data();
    }
    void TearDown() override {
        for (WindowRef w : fWindows)
            DisposeWindow(w);
        FourD::fProgramInfo = fSaved.info;
        FourD::fMacLowMem = fSaved.lowMem;
    }
    WindowRef Window(short kind) {
        Rect r{40, 40, 100, 100};
        WindowRef w = NewCWindow(nullptr, &r, nullptr, true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
        SetWindowKind(w, kind);
        fWindows.push_back(w);
        return w;
    }
    std::vector<UInt8> fLowMem = std::vector<UInt8>(1024, 0);
    std::vector<WindowRef> fWindows;
    struct {
        SInt32 info;
        void* lowMem;
    } fSaved{};
};

TEST_F(FourDServerWindowTest, TheMainWindowIsProcessOnesRegularWindowWithADialog) {
    FakeHost host(0x067F); // below 6.8 the Mac reads kinds from the Toolbox
    WindowRef main = Window(8);
    WindowRef dialogOfOther = Window(8);
    WindowRef floating = Window(14);
    int dialog = 0;
    host.onClassic = [&](SInt32 selector, ParameterBlock& b) {
        void* w = b.handle;
        if (selector == 90) b.param1 = w == dialogOfOther ? 2 : 1;
        if (selector == 261)
            b.param1 = SInt32(reinterpret_cast<intptr_t>(
                reinterpret_cast<WindowRef>(intptr_t(b.param2)) == floating ? nullptr : &dialog));
        return 0;
    };
#if defined(KV_TARGET_WIN64)
    FourD::fProgramInfo = 1 << 25;
    EXPECT_EQ(nullptr, FourD::Get4DServerMainWindow()) << "no window list in the 64-bit build";
    (void)main;
#else
    FourD::fProgramInfo = 0;
    EXPECT_EQ(nullptr, FourD::Get4DServerMainWindow()) << "not 4D Server";
    FourD::fProgramInfo = 1 << 25;
    EXPECT_EQ(main, FourD::Get4DServerMainWindow());
    EXPECT_EQ(reinterpret_cast<FourDDialog*>(&dialog), FourD::GetFourDDialogFromWindow(main));
    EXPECT_EQ(261, host.Last().selector);
#endif
}

} // namespace
