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
void ResetComponents();
} // namespace tb
