// Pictures of whole graphics worlds: an uncompressed PICT recorded from the world's own pixels, as
// QuickTime keeps it or as the host takes it (with the host picture trailer).
#pragma once

#include "QuickDraw.h"

OSErr QTMLGWorldToQTMLPict(GWorldPtr world, PicHandle* picture);
OSErr QTMLGWorldToASIPict(GWorldPtr world, PicHandle* picture);
