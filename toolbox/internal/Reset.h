// Each manager's reset, called by TBControl_Reset so that a test starts from a fresh platform.
#pragma once

namespace tb {
void ResetMemory();
void ResetGestalt();
void ResetProcesses();
void ResetQuickTime();
void ResetAPE();
void ResetDialogs();
void ResetResources();
void ResetFiles();
void ResetCoreFoundation();
void ResetQuickDraw();
void ResetWindows(); // windows, their controls and dialogs
void ResetEvents();
void ResetScrap();
void ResetComponents();
#if defined(_WIN32)
void ResetNativeRegions(); // the host library's native regions
#endif
void ResetQTMLFileDialogs(); // QuickTime for Windows' standard file dialogs
void ResetAppleEvents();
void ResetNavigation();
// QuickTime and its components (on win32 they live in QTMLGLUE.DLL, which resets its own).
void ResetQuickTimeLayer();
void ResetPortAssociations(); // QuickTime for Windows' ports of native windows
} // namespace tb
