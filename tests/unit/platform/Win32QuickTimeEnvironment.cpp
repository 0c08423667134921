// The plug-in's units reach QuickTime through the glue's function table in the 32-bit build: the test
// program records its paths as the DLL entry would (the program stands for the plug-in's module, so the
// glue beside it is found) and starts QuickTime as the lazy start would, before every test that finds it
// stopped (a test of the plug-in's shut-down stops it), so each unit test finds the table filled.
#if defined(KV_TARGET_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include "QTMLGlue.h"
#include "framework/KPlug.h"

extern "C" int WINAPI FourDDllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

class StartQuickTime : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (!gQTMLGlue) {
            EXPECT_EQ(0, QTML_Init()) << "QTMLGLUE.DLL beside the test program starts";
        }
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { QTML_Deinit(); }
};

class QuickTimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FourDDllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        ::testing::UnitTest::GetInstance()->listeners().Append(new StartQuickTime);
    }
};

const ::testing::Environment* const sQuickTime =
    ::testing::AddGlobalTestEnvironment(new QuickTimeEnvironment);

} // namespace
#endif
