// What the DLL entry records at process attach: the plug-in's module, path and folder (the FourD values
// of the host are kept in FourD itself).
#pragma once

extern void* gPluginInstance;
extern char gPluginFilePath[1024];
extern char gPluginFolderPath[1024];

// The host's main window, searched as the DLL entry does: a window of this process whose class name is
// the host executable's path or a prefix of it (at least one character); null when there is none.
void* FindHostWindow(const char* hostPath);
