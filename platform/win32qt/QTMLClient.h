// QuickTime for Windows' client library "QTMLClient.dll", where the calls newer than the glue table live.
#pragma once

// The library, loaded on first success and kept; null while it cannot be loaded (each call tries again).
void* QTMLClientLibrary();
// An entry of the library, or null.
void* QTMLClientEntry(void* library, const char* name);
