// The picture of an offscreen's locked pixels, made the way each build makes it: recorded by QuickDraw
// on the Mac, built by the picture writer in the 32-bit Windows build.
#pragma once

#include "Movies.h"
#include "QuickDraw.h"

// The world is current and its pixels are locked; on an error no picture is handed out.
OSErr PixelsToPicture(GWorldPtr world, ImageDescriptionHandle description, PicHandle* picture);
