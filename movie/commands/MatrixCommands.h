// The matrix commands: QuickTime transformation matrices held in 4D as 3 by 3 real arrays, made,
// combined and applied. Columns 1 and 2 are 16.16 fixed-point values, column 3 the 2.30 perspective
// column; rows and elements numbered 0 are not part of the matrix.
#pragma once

#include "Movies.h"

class CArray;

OSErr ArrayRealToMatrix(CArray* array, MatrixRecord* matrix);
OSErr MatrixToArrayReal(const MatrixRecord* matrix, CArray* array);

// Not registered in this edition.
long KV_SetIdentityMatrix(CArray* matrix);
long KV_TranslateMatrix(CArray* matrix, double dx, double dy);
long KV_ScaleMatrix(CArray* matrix, double sx, double sy, double aboutX, double aboutY);
long KV_RotateMatrix(CArray* matrix, double degrees, double aboutX, double aboutY);
long KV_SkewMatrix(CArray* matrix, double skewX, double skewY, double aboutX, double aboutY);
long KV_ConcatMatrix(CArray* a, CArray* b);
long KV_GetMatrixType(CArray* matrix, long* type);
long KV_TransformRect(CArray* matrix, long* left, long* top, long* right, long* bottom);
