// Start-up and shut-down order of the product.
#include "movie/KavimoPlug.h"

#include "framework/FourD.h"
#include "movie/KavimoGlueTable.h"
#include "movie/commands/VersionCommands.h"

#if !defined(KV_TARGET_WIN64)
#include "movie/CMovie.h"
#endif

#if defined(KV_TARGET_MAC)
#include "platform/mac/MacThreading.h"
#include "platform/mac/MacUtils.h"
#endif

namespace {
const UInt8 kModuleNames[128] = {};
}

PlugInfo gPlugInfo = {0, 1,   SInt32(sizeof(PlugInfo)),   "KavimoLight", 0x01628000, 11566, 0,
                      0, 360, gKavimo_GlueTable.fEntries, kModuleNames,  0};

KavimoPlug gKavimoPlug;
FourDPlug* gFourDPlug = &gKavimoPlug;

KavimoPlug::KavimoPlug() : KPlug(&gPlugInfo) {}
KavimoPlug::~KavimoPlug() {}

void KavimoPlug::Init(PackInitBlock* block) {
#if defined(KV_TARGET_MAC)
    InitXUtils();
#endif
    KPlug::Init(block);
#if defined(KV_TARGET_MAC)
    CheckHostThreadingModel();
#endif
}

void KavimoPlug::BigInit() {
    KPlug::BigInit();
#if defined(KV_TARGET_MAC)
    InstallStackSpacePatch();
#endif
#if !defined(KV_TARGET_WIN64)
    CMovie::InitCMovie();
#endif
}

void KavimoPlug::Deinit() {
#if !defined(KV_TARGET_WIN64)
    // The movies that remain are destroyed before QuickTime stops.
    if (fBigInitDone) CMovie::DeinitCMovie();
#endif
#if defined(KV_TARGET_MAC)
    DeinitXUtils();
#endif
    KPlug::Deinit();
    FourDPlug::DeinitDebugLog();
#if defined(KV_TARGET_MAC)
    RemoveStackSpacePatch();
#endif
}

bool KavimoPlug::CommandNeedsQuickTime(long selector, CXParam*, CXResult*) {
    if (selector < 1 || selector > long(fPlugInfo->fCommandCount)) return false;
    GlueProc glue = fPlugInfo->fCommands[selector - 1].fGlue;
    return glue != nullptr && glue != KV_GetVersion_Glue;
}
