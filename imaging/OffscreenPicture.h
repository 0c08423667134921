// The platform's way of turning an offscreen's locked pixels into a picture: recorded by QuickDraw on
// the Mac, written as a pixel-map picture on 32-bit Windows. Also where temporary worlds come from.
#pragma once

#include "QuickTime.h"

// The picture (QuickTime's) of the whole world, whose pixels are locked; *picture stays NULL when no
// picture could be opened.
OSErr PictureOfLockedPixels(GWorldPtr world, ImageDescriptionHandle description, PicHandle* picture);
