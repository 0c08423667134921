// TBControl_Reset: every manager back to its start-up state, so that each test begins on a fresh platform.
#include "ToolboxControl.h"
#include "internal/Reset.h"

void TBControl_Reset(void) {
    // Resources first: closing the files disposes their handles while the memory layer still counts them.
    tb::ResetResources();
    tb::ResetFiles();
    tb::ResetCoreFoundation();
    tb::ResetQuickTimeLayer();
    tb::ResetDialogs();
    // Windows before QuickDraw: a window's port and regions go with it.
    tb::ResetWindows();
#if defined(_WIN32)
    tb::ResetNativeRegions();
#endif
    tb::ResetQuickDraw();
    tb::ResetEvents();
    tb::ResetScrap();
    tb::ResetNavigation();
    tb::ResetAppleEvents();
    tb::ResetAPE();
    tb::ResetProcesses();
    tb::ResetGestalt();
    tb::ResetMemory();
}
