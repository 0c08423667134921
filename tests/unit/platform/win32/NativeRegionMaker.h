// Native regions for the bridge tests.
#pragma once

#include "platform/win32qt/NativeRegionData.h"

// A new native region, the union of the rectangles (the caller deletes it).
HRGN MakeNativeRegion(const NativeRegionRect* rects, int count);
// True while the object is a live native region.
bool IsNativeRegion(void* region);
