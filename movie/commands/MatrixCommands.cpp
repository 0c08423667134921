// The matrix commands over 3 by 3 host real arrays.
#include "movie/commands/MatrixCommands.h"

#include "FixMath.h"
#include "MacErrors.h"
#include "QuickTime.h"
#include "framework/CArray.h"

namespace {

// Moves a transformation matrix between a two-dimensional real array and QuickTime's fixed-point
// MatrixRecord, leaving the arithmetic to QuickTime. Commands that alter an existing matrix go
// through ChangeMatrix, which reads the array into a local record, runs a callback on it and
// stores the result. Because the work is done on that local copy, an array that fails the read
// keeps its contents.
constexpr long kMatrixSize = 3;

bool IsRealMatrixArray(const CArray* array) {
    return array && array->IsArrayArray() && array->Get2DType() == kKindRealArray;
}

// Reads the array, applies the change and writes the result back.
template <class Change> long ChangeMatrix(CArray* array, Change change) {
    MatrixRecord m;
    if (OSErr error = ArrayRealToMatrix(array, &m)) return error;
    change(m);
    return MatrixToArrayReal(&m, array);
}

} // namespace

OSErr ArrayRealToMatrix(CArray* array, MatrixRecord* matrix) {
    if (!array || !matrix || !array->IsArrayArray()) return paramErr;
    SArrayLocker lock(array);
    if (array->Get2DType() != kKindRealArray || array->GetArraySize() != kMatrixSize) return paramErr;
    // The rows are measured before the first element is converted, so a ragged array is refused
    // with the record still untouched.
    for (long r = 1; r <= kMatrixSize; ++r)
        if (array->GetRowSize(r) != kMatrixSize) return paramErr;
    for (long r = 1; r <= kMatrixSize; ++r) {
        SArrayRowLocker rowLock(array, r);
        double x = 0, y = 0, w = 0;
        array->At(r, 1, x);
        array->At(r, 2, y);
        array->At(r, 3, w);
        // The record counts from 0, the array from 1. A 1.0 becomes 0x00010000 in the first two
        // columns but 0x40000000 in the third; X2Fix there would make the value 16384 times too
        // small.
        matrix->matrix[r - 1][0] = X2Fix(x);
        matrix->matrix[r - 1][1] = X2Fix(y);
        matrix->matrix[r - 1][2] = X2Frac(w);
    }
    return noErr;
}

OSErr MatrixToArrayReal(const MatrixRecord* matrix, CArray* array) {
    // Unlike the read, this accepts a real array of another size and resizes it below, so
    // KV_SetIdentityMatrix can fill one that is still empty.
    if (!matrix || !IsRealMatrixArray(array)) return paramErr;
    // Rows beyond the third are released; missing rows are made with the array's row kind.
    if (OSErr error = array->SetArraySize(kMatrixSize)) return error;
    for (long r = 1; r <= kMatrixSize; ++r) {
        if (array->GetRowSize(r) != kMatrixSize)
            if (OSErr error = array->SetRowSize(r, kMatrixSize)) return error;
        if (ArrayRow* row = array->RowRecord(r)) row->fCurrent = 0;
        array->AtPut(r, 1, Fix2X(matrix->matrix[r - 1][0]));
        array->AtPut(r, 2, Fix2X(matrix->matrix[r - 1][1]));
        array->AtPut(r, 3, Frac2X(matrix->matrix[r - 1][2]));
    }
    return noErr;
}

long KV_SetIdentityMatrix(CArray* matrix) {
    MatrixRecord m;
    SetIdentityMatrix(&m);
    return MatrixToArrayReal(&m, matrix);
}

long KV_TranslateMatrix(CArray* matrix, double dx, double dy) {
    return ChangeMatrix(matrix, [&](MatrixRecord& m) { TranslateMatrix(&m, X2Fix(dx), X2Fix(dy)); });
}

long KV_ScaleMatrix(CArray* matrix, double sx, double sy, double aboutX, double aboutY) {
    return ChangeMatrix(matrix, [&](MatrixRecord& m) {
        ScaleMatrix(&m, X2Fix(sx), X2Fix(sy), X2Fix(aboutX), X2Fix(aboutY));
    });
}

long KV_RotateMatrix(CArray* matrix, double degrees, double aboutX, double aboutY) {
    return ChangeMatrix(
        matrix, [&](MatrixRecord& m) { RotateMatrix(&m, X2Fix(degrees), X2Fix(aboutX), X2Fix(aboutY)); });
}

long KV_SkewMatrix(CArray* matrix, double skewX, double skewY, double aboutX, double aboutY) {
    return ChangeMatrix(matrix, [&](MatrixRecord& m) {
        SkewMatrix(&m, X2Fix(skewX), X2Fix(skewY), X2Fix(aboutX), X2Fix(aboutY));
    });
}

long KV_ConcatMatrix(CArray* a, CArray* b) {
    MatrixRecord ma;
    if (OSErr error = ArrayRealToMatrix(a, &ma)) return error;
    // The product replaces b, and a is left alone. Passing the same array twice works, since ma
    // was copied before b is written.
    return ChangeMatrix(b, [&](MatrixRecord& mb) { ConcatMatrix(&ma, &mb); });
}

long KV_GetMatrixType(CArray* matrix, long* type) {
    if (type) *type = 0;
    MatrixRecord m;
    if (OSErr error = ArrayRealToMatrix(matrix, &m)) return error;
    if (type) *type = GetMatrixType(&m);
    return noErr;
}

long KV_TransformRect(CArray* matrix, long* left, long* top, long* right, long* bottom) {
    if (!left || !top || !right || !bottom) return paramErr;
    MatrixRecord m;
    if (OSErr error = ArrayRealToMatrix(matrix, &m)) return error;
    // A Rect holds 16-bit sides in the order top, left, bottom, right, so coordinates must lie
    // within -32768 to 32767.
    Rect r = {SInt16(*top), SInt16(*left), SInt16(*bottom), SInt16(*right)};
    TransformRect(&m, &r, nullptr);
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
    return noErr;
}
