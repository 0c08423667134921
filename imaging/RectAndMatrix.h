// One transform applied to a matrix about the origin, the result moved back so the transformed
// rectangle starts at (0, 0); the rectangle becomes its own image.
#pragma once

#include "Movies.h"

// Mode 1 mirrors left to right, 2 turns upside down, 3 both; any other mode changes nothing.
void FlipRectAndMatrix(Rect* rect, MatrixRecord* matrix, long mode);
void RotateRectAndMatrix(Rect* rect, MatrixRecord* matrix, Fixed degrees);
void ResizeRectAndMatrix(Rect* rect, MatrixRecord* matrix, Fixed scaleX, Fixed scaleY);
