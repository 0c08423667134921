// The picture a plug-in area shows in the form editor (design mode): the product's name and version,
// a caption, the area's name and its size, in a frame.
#pragma once

#include "QuickDraw.h"

void DrawAreaPlaceholder(const Rect* rect, const unsigned char* name, const char* caption);
