// A picture QuickTime recorded, handed over to the host as the body of a host picture (no trailer yet).
#pragma once

#include "QuickDraw.h"

// Replaces *picture, a QuickTime picture, with the same PICT in host memory (in the host's order on a
// platform whose host keeps the header in its own); on failure *picture is disposed and NULL.
OSErr HandQTMLPictToHost(PicHandle* picture);
