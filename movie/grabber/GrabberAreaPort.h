// The video-capture area's platform side: the port its sequence grabber draws the preview in.
#pragma once

#include "QuickDraw.h"

class CKGrabberArea;

// The grabber's port for the area (made on the first call, null when there can be none).
CGrafPtr GrabberAreaPort_Bind(CKGrabberArea* area);
void GrabberAreaPort_Release(CKGrabberArea* area);
