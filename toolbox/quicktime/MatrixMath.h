// Matrix arithmetic shared by the matrix calls, the movie box and movie pictures: QuickTime's row-vector
// 3x3 matrices (columns 0 and 1 in 16.16, column 2 in 2.30) as doubles.
#pragma once

#include <array>
#include <cstdint>

#include "QuickTime.h"

namespace tb::qt {

struct Affine {
    double m[3][3];
    static Affine FromRecord(const MatrixRecord& r);
    static Affine FromStored(const std::array<int32_t, 9>& v);
    MatrixRecord ToRecord() const;
    static Affine Identity();
    Affine operator*(const Affine& b) const;
    // (x, y) through the matrix; false when it maps to infinity.
    bool Apply(double x, double y, double& ox, double& oy) const;
    bool Inverse(Affine& out) const;
};

// Between a matrix as the movie file stores it (row by row) and QuickTime's record.
MatrixRecord StoredToRecord(const std::array<int32_t, 9>& stored);
void RecordToStored(const MatrixRecord& record, std::array<int32_t, 9>& stored);

// The bounding box of a rectangle (left, top, right, bottom) through a matrix.
void TransformBounds(const Affine& a, double& left, double& top, double& right, double& bottom);

Fixed DoubleToFixed(double v);
inline double FixedToDouble(Fixed f) {
    return double(f) / 65536.0;
}

} // namespace tb::qt
