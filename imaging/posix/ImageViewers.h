// Test viewers: an importer's images shown in a document window titled "Test", one at a time, a click
// between them. The Mac build only.
#pragma once

#include "MacWindows.h"
#include "QuickTimeComponents.h"

OSErr ShowOneFrame(GraphicsImportComponent importer, WindowRef window, long image, Boolean show);
OSErr ViewGraphicsImportDraw(GraphicsImportComponent importer, long mode);
OSErr CheckImageFile(const FSSpec* file, long mode);
