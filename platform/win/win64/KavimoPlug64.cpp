// The product's plug-in object in the 64-bit build: the framework's start-up and shut-down only (there
// is no QuickTime and no movie subsystem to start), the same description record and command table, and
// the same rule for which commands need QuickTime.
#include "framework/FourD.h"
#include "movie/KavimoGlueTable.h"
#include "movie/KavimoPlug.h"
#include "movie/commands/VersionCommands.h"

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
    KPlug::Init(block);
}

void KavimoPlug::BigInit() {
    KPlug::BigInit();
}

void KavimoPlug::Deinit() {
    KPlug::Deinit();
    FourDPlug::DeinitDebugLog();
}

bool KavimoPlug::CommandNeedsQuickTime(long selector, CXParam*, CXResult*) {
    if (selector < 1 || selector > long(fPlugInfo->fCommandCount)) return false;
    GlueProc glue = fPlugInfo->fCommands[selector - 1].fGlue;
    return glue != nullptr && glue != KV_GetVersion_Glue;
}
