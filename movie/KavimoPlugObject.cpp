// The product's plug-in object in every build: its description record, the one instance every selector
// reaches, and which commands need QuickTime. The start-up and shut-down orders are per build.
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

bool KavimoPlug::CommandNeedsQuickTime(long selector, CXParam*, CXResult*) {
    if (selector < 1 || selector > long(fPlugInfo->fCommandCount)) return false;
    GlueProc glue = fPlugInfo->fCommands[selector - 1].fGlue;
    return glue != nullptr && glue != KV_GetVersion_Glue;
}
