// Turning QuickTime's picture of a movie frame into a plain pixel picture of its natural size.
#pragma once

#include "QuickDraw.h"

// A picture with compressed image data is redrawn into pixels in the same handle variable; a picture
// with an empty frame stays as it is.
OSErr DecompressQTMLPict(PicHandle* picture);
