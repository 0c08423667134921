// Text drawn by QuickTime into the current graphics world: a one-sample text track of a movie made for
// the purpose, mapped onto the destination rectangle, in the port's font and colours.
#pragma once

#include "QuickDraw.h"

OSErr QTDrawText(const void* text, long length, const Rect* destination, short justification,
                 long displayFlags);
