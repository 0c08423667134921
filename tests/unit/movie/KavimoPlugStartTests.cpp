// The product's lazy start in process: the progress dialogs learn where their resources are (the
// plug-in's resource file on the Mac; the module and the host's main window on 32-bit Windows), and the
// shut-down that follows stops what the start began.
#include <gtest/gtest.h>

#include <memory>

#include "HostSim.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "imaging/ProgressDialogs.h"
#include "movie/KavimoPlug.h"
#include "movie/area/CKavimoAreaManager.h"
#if defined(KV_TARGET_WIN32)
#include "platform/win/WinEntry.h"
#endif

namespace {

TEST(KavimoPlugStartTest, TheLazyStartTellsTheProgressDialogsWhereTheirResourcesAre) {
    TBControl_Reset();
    auto host = std::make_unique<kvh::HostSim>();
    host->State().version = 0x0810;
    const SInt32 version = FourD::fVersion;
    const SInt16 resFile = FourD::fPackageResFile;
    FourD::fVersion = 0x0810;
    FourD::fCallBackAddress = &kvh_HostEntry;
    FourD::fCallBack11Address = nullptr;
    FourD::fPackageResFile = 77;
#if defined(KV_TARGET_WIN32)
    void* const module = gPluginInstance;
    void* const window = FourD::fProcessWindow;
    int marks[2];
    gPluginInstance = &marks[0];
    FourD::fProcessWindow = &marks[1];
#endif
    gKavimoPlug.BigInit();
    gKavimoPlug.fBigInitDone = 1;
#if defined(KV_TARGET_WIN32)
    EXPECT_EQ(&marks[0], gProgressModule);
    EXPECT_EQ(&marks[1], gProgressHostWindow);
#else
    EXPECT_EQ(77, gResFileRef);
#endif
    EXPECT_NE(nullptr, gKavimoAreaManager);
    gKavimoPlug.Deinit();
    EXPECT_EQ(nullptr, gKavimoAreaManager);
#if defined(KV_TARGET_WIN32)
    gPluginInstance = module;
    FourD::fProcessWindow = window;
#endif
    FourD::fPackageResFile = resFile;
    FourD::fVersion = version;
    FourD::fCallBackAddress = nullptr;
    host.reset();
    TBControl_Reset();
}

} // namespace
