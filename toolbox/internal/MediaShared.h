// Marks the few internal calls that the toolbox's media library (MediaLibrary.h) makes back into the
// main library: the native build exports them from it; elsewhere the mark is empty.
#pragma once

#if defined(_WIN32)
#define TB_MEDIA_SHARED
#else
#define TB_MEDIA_SHARED __attribute__((visibility("default")))
#endif
