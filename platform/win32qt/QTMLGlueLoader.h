// The 32-bit build's loader of QuickTime's glue library: the folders it searches and its start-up
// errors. QTML_Init and QTML_Deinit (framework/KPlug.h) are its entry points.
#pragma once

#include <windows.h>

#include "QTMLGlue.h"

enum : long {
    kQTMLGlueNotFoundErr = 0x10001, // no "QTMLGLUE.DLL" in any folder searched
    kQTMLGlueNoEntryErr = 0x10002,  // the library has no "__InitQTMLGlue"
};

extern QTMLGlueTable gQTMLGlueTable;

// folder + "QTMLGLUE.DLL", loaded by that absolute path (null for a folder that is not absolute).
HMODULE LoadQTMLGlueFromFolder(const char* folder);
// The first of folder + "Plugins\", "Win4DX\", "Resources\" and "Extras\" that holds the library.
HMODULE LoadQTMLGlueFromSubfolders(const char* folder);
// The search of the lazy start: around a plug-in in a bundle, the installation's folders (never a
// drive's or a share's root); then the plug-in's own folder; then the host program's folder.
HMODULE FindQTMLGlue(const char* pluginFolder, const char* hostPath);
