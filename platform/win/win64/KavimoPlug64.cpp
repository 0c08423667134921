// The product's start-up and shut-down in the 64-bit build: the framework's only, since there is no
// QuickTime and no movie subsystem to start.
#include "movie/KavimoPlug.h"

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
