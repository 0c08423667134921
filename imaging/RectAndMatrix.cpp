// Rectangle-and-matrix transforms over the Movie Toolbox's matrix calls.
#include "imaging/RectAndMatrix.h"

#include "FixMath.h"
#include "QuickTime.h"

namespace {

// Moves the matrix so the rectangle's image starts at the origin, then maps the rectangle.
void BackToOrigin(Rect* rect, MatrixRecord* matrix) {
    Rect image = *rect;
    MatrixRecord copy = *matrix;
    TransformRect(&copy, &image, nullptr);
    TranslateMatrix(matrix, -FixRatio(image.left, 1), -FixRatio(image.top, 1));
    TransformRect(matrix, rect, nullptr);
}

} // namespace

void FlipRectAndMatrix(Rect* rect, MatrixRecord* matrix, long mode) {
    const Fixed one = 0x10000;
    Fixed sx = (mode == 1 || mode == 3) ? -one : one;
    Fixed sy = (mode == 2 || mode == 3) ? -one : one;
    ScaleMatrix(matrix, sx, sy, 0, 0);
    BackToOrigin(rect, matrix);
}

void RotateRectAndMatrix(Rect* rect, MatrixRecord* matrix, Fixed degrees) {
    RotateMatrix(matrix, degrees, 0, 0);
    BackToOrigin(rect, matrix);
}

void ResizeRectAndMatrix(Rect* rect, MatrixRecord* matrix, Fixed scaleX, Fixed scaleY) {
    ScaleMatrix(matrix, scaleX, scaleY, 0, 0);
    BackToOrigin(rect, matrix);
}
