// Test viewers: an importer's images shown in a document window titled "Test", one at a time, a click
// between them. The Mac build only.
#pragma once

#include "MacWindows.h"
#include "Movies.h"
#include "QuickTimeComponents.h"

OSErr ShowOneFrame(GraphicsImportComponent importer, WindowRef window, long image, Boolean show);
OSErr ViewGraphicsImportDraw(GraphicsImportComponent importer, long mode);
OSErr CheckImageFile(const FSSpec* file, long mode);
// Every image's raw data decompressed by the codec into the window: method 0 in one call, method 1
// through a decompression sequence.
OSErr ViewImageUsingDecompressor(GraphicsImportComponent importer, DecompressorComponent codec, long method);
