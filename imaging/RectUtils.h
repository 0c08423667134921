// Rectangle and port utilities: building, centring, fitting (keeping the aspect ratio), clamping and
// thumbnail sizing of QuickDraw rectangles with the Toolbox's fixed-point arithmetic, and two port queries.
#pragma once

#include "QuickDraw.h"

void SetUpRect(Rect* rect, short left, short top, short right, short bottom);
void CenterRectInRect(const Rect* outer, Rect* inner);
// The source's size fitted into the box without enlarging it, at the box's corner or centred.
void FitRectScaledProp(const Rect* source, const Rect* box, Rect* result, Boolean center, Fixed* scale);
// The source's size scaled to fit inside the box, or to cover it.
void XFitRectScaledProp(const Rect* source, const Rect* box, Rect* result, Boolean center, Boolean cover,
                        Fixed* scale);
void FitRectTruncated(const Rect* source, const Rect* box, Rect* result, Boolean center);
void ConstrainRect(const Rect* bounds, Rect* rect);
void CalcThumbnailSize(short imageWidth, short imageHeight, Fixed hRes, Fixed vRes, short maxWidth,
                       short maxHeight, short* width, short* height, Fixed* hScale, Fixed* vScale);
Boolean IsColorGrafPort(GrafPtr port);
short GetPortPixelDepth(GrafPtr port);
