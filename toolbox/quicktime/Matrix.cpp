// The matrix calls. A point (x, y) maps to (x, y, 1) * M, divided by the third coordinate.
#include <algorithm>
#include <cmath>

#include "QuickTime.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"

namespace tb::qt {

namespace {
constexpr double kFixedOne = 65536.0;
constexpr double kFractOne = 1073741824.0;

int32_t ToFract(double v) {
    const double s = std::round(v * kFractOne);
    // 30 fraction bits leave a range from -2 to just under 2, so 1.0 becomes 0x40000000 and 2.5 is
    // held at 2147483647. The clamp must come before the cast, because converting an out-of-range
    // double to an integer is undefined.
    return int32_t(std::clamp(s, -2147483648.0, 2147483647.0));
}
} // namespace

Fixed DoubleToFixed(double v) {
    const double s = std::round(v * kFixedOne);
    // 1.5 becomes 98304, while 40000 exceeds the 16.16 range and is held just under 32768.
    return Fixed(std::clamp(s, -2147483648.0, 2147483647.0));
}

Affine Affine::FromRecord(const MatrixRecord& r) {
    Affine a;
    for (int i = 0; i < 3; ++i) {
        a.m[i][0] = r.matrix[i][0] / kFixedOne;
        a.m[i][1] = r.matrix[i][1] / kFixedOne;
        a.m[i][2] = r.matrix[i][2] / kFractOne;
    }
    return a;
}

// The nine stored values run row by row, so index 5 is row 1, column 2. RecordToStored uses the
// same order.
MatrixRecord StoredToRecord(const std::array<int32_t, 9>& stored) {
    MatrixRecord r;
    for (int i = 0; i < 9; ++i)
        r.matrix[i / 3][i % 3] = stored[size_t(i)];
    return r;
}

void RecordToStored(const MatrixRecord& record, std::array<int32_t, 9>& stored) {
    for (int i = 0; i < 9; ++i)
        stored[size_t(i)] = record.matrix[i / 3][i % 3];
}

Affine Affine::FromStored(const std::array<int32_t, 9>& v) {
    return FromRecord(StoredToRecord(v));
}

MatrixRecord Affine::ToRecord() const {
    MatrixRecord r;
    for (int i = 0; i < 3; ++i) {
        r.matrix[i][0] = DoubleToFixed(m[i][0]);
        r.matrix[i][1] = DoubleToFixed(m[i][1]);
        r.matrix[i][2] = ToFract(m[i][2]);
    }
    return r;
}

Affine Affine::Identity() {
    return Affine{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// Applies this matrix first and b second, so swapping the operands changes the result.
Affine Affine::operator*(const Affine& b) const {
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += m[i][k] * b.m[k][j];
        }
    return r;
}

bool Affine::Apply(double x, double y, double& ox, double& oy) const {
    const double w = x * m[0][2] + y * m[1][2] + m[2][2];
    // Such a point has no finite image. The outputs are then left untouched, so callers must check
    // the result or set them beforehand.
    if (std::fabs(w) < 1e-12) return false;
    ox = (x * m[0][0] + y * m[1][0] + m[2][0]) / w;
    oy = (x * m[0][1] + y * m[1][1] + m[2][1]) / w;
    return true;
}

bool Affine::Inverse(Affine& out) const {
    const auto& a = m;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // A matrix that flattens the plane has no inverse; out is left as it was.
    if (std::fabs(det) < 1e-12) return false;
    // The adjugate divided by the determinant. The entries of a are read while out is written, so
    // out must not be this same matrix.
    out.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    out.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    out.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return true;
}

void TransformBounds(const Affine& a, double& left, double& top, double& right, double& bottom) {
    // The corners are copied before the in-out parameters are overwritten. All four are needed,
    // because a turn or skew can make any of them an extreme: a quarter turn takes left 0, top 0,
    // right 10, bottom 20 to left -20, top 0, right 0, bottom 10.
    const double xs[4] = {left, right, right, left};
    const double ys[4] = {top, top, bottom, bottom};
    double l = 0, t = 0, r = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        a.Apply(xs[i], ys[i], x, y);
        if (i == 0 || x < l) l = x;
        if (i == 0 || x > r) r = x;
        if (i == 0 || y < t) t = y;
        if (i == 0 || y > b) b = y;
    }
    left = l;
    top = t;
    right = r;
    bottom = b;
}

} // namespace tb::qt

using namespace tb::qt;

namespace {

Affine Translation(double dx, double dy) {
    Affine t = Affine::Identity();
    t.m[2][0] = dx;
    t.m[2][1] = dy;
    return t;
}

// M := M * T(-about) * step * T(about): the step applied about a point, after what M already does.
void ApplyAbout(MatrixRecord* m, const Affine& step, Fixed aboutX, Fixed aboutY) {
    const double ax = FixedToDouble(aboutX), ay = FixedToDouble(aboutY);
    *m = (Affine::FromRecord(*m) * Translation(-ax, -ay) * step * Translation(ax, ay)).ToRecord();
}

// The sine and cosine of an angle in degrees, exact at multiples of 90.
void SinCos(double degrees, double& s, double& c) {
    const double turns = std::fmod(degrees, 360.0);
    const double q = turns / 90.0;
    // The exact values keep quarter turns free of rounding residue. One step of a 16.16 angle is
    // about 1.7e-7 quarter turns, far above this tolerance, so neighbouring angles are not
    // snapped.
    if (std::fabs(q - std::round(q)) < 1e-9) {
        static const double sines[4] = {0, 1, 0, -1};
        // A negative remainder is brought into 0 to 3: -90 degrees gives q = -1 and k = 3, so the
        // sine is -1 and the cosine, one place further on, is 0.
        const int k = ((int(std::lround(q)) % 4) + 4) % 4;
        s = sines[k];
        c = sines[(k + 1) % 4];
        return;
    }
    const double r = degrees * (3.14159265358979323846 / 180.0);
    s = std::sin(r);
    c = std::cos(r);
}

bool AxisAligned(const double (&x)[4], const double (&y)[4]) {
    // Corners in order; aligned when every edge is horizontal or vertical.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        // An edge that moves in both x and y is slanted; the tolerance absorbs rounding in the
        // arithmetic.
        if (std::fabs(x[i] - x[j]) > 1e-6 && std::fabs(y[i] - y[j]) > 1e-6) return false;
    }
    return true;
}

// The four corners of a rectangle through the matrix, their bounding box, and whether it stayed a
// rectangle with horizontal and vertical sides.
bool MapRect(const MatrixRecord* matrix, double& l, double& t, double& r, double& b, FixedPoint* points) {
    const Affine a = Affine::FromRecord(*matrix);
    // Corners go top left, top right, bottom right, bottom left. AxisAligned relies on neighbours
    // sharing an edge, and points receives them in this order.
    double xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i)
        a.Apply(xs[i], ys[i], xs[i], ys[i]);
    if (points)
        for (int i = 0; i < 4; ++i)
            points[i] = {DoubleToFixed(xs[i]), DoubleToFixed(ys[i])};
    l = *std::min_element(xs, xs + 4);
    r = *std::max_element(xs, xs + 4);
    t = *std::min_element(ys, ys + 4);
    b = *std::max_element(ys, ys + 4);
    return AxisAligned(xs, ys);
}

SInt16 ToShort(double v) {
    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and holds the result within
    // 16 bits.
    return SInt16(std::clamp(std::round(v), -32768.0, 32767.0));
}

} // namespace

void SetIdentityMatrix(MatrixRecord* matrix) {
    if (matrix) *matrix = Affine::Identity().ToRecord();
}

void CopyMatrix(const MatrixRecord* m1, MatrixRecord* m2) {
    if (m1 && m2) *m2 = *m1;
}

Boolean EqualMatrix(const MatrixRecord* m1, const MatrixRecord* m2) {
    // Null equals nothing, not even another null. The comparison is on the stored integers, with
    // no tolerance.
    if (!m1 || !m2) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m1->matrix[i][j] != m2->matrix[i][j]) return false;
    return true;
}

short GetMatrixType(const MatrixRecord* m) {
    if (!m) return 0;
    const auto& v = m->matrix;
    // The tests run from the most general type down. They compare stored integers exactly, so one
    // unit of difference already changes the type.
    if (v[0][2] != 0 || v[1][2] != 0 || v[2][2] != 0x40000000) return 6; // perspective
    const bool translates = v[2][0] != 0 || v[2][1] != 0;
    if (v[0][1] != 0 || v[1][0] != 0) return translates ? 5 : 4; // linear
    const bool scales = v[0][0] != 0x10000 || v[1][1] != 0x10000;
    // Gives 0 for identity, 1 for translation, 2 for scaling and 3 for both.
    return short((scales ? 2 : 0) + (translates ? 1 : 0));
}

// The shift follows what the matrix already does and is not scaled by it: with a scale of 2,
// moving by 10 sends x = 3 to 16.
void TranslateMatrix(MatrixRecord* m, Fixed deltaH, Fixed deltaV) {
    if (!m) return;
    *m = (Affine::FromRecord(*m) * Translation(FixedToDouble(deltaH), FixedToDouble(deltaV))).ToRecord();
}

void ScaleMatrix(MatrixRecord* m, Fixed scaleX, Fixed scaleY, Fixed aboutX, Fixed aboutY) {
    if (!m) return;
    Affine s = Affine::Identity();
    s.m[0][0] = FixedToDouble(scaleX);
    s.m[1][1] = FixedToDouble(scaleY);
    // The point stays where it is: scaling by 2 about x = 10 leaves 10 at 10 and sends 15 to 20.
    ApplyAbout(m, s, aboutX, aboutY);
}

void RotateMatrix(MatrixRecord* m, Fixed degrees, Fixed aboutX, Fixed aboutY) {
    if (!m) return;
    double s = 0, c = 1;
    SinCos(FixedToDouble(degrees), s, c);
    Affine r = Affine::Identity();
    r.m[0][0] = c;
    // With row vectors this sends (1, 0) to (0, 1) at 90 degrees, which is clockwise on a screen
    // where y grows downward.
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    ApplyAbout(m, r, aboutX, aboutY);
}

void SkewMatrix(MatrixRecord* m, Fixed skewX, Fixed skewY, Fixed aboutX, Fixed aboutY) {
    if (!m) return;
    Affine k = Affine::Identity();
    // skewX adds a share of y to x: with 0.5, a point 10 below the fixed point moves 5 to the
    // right.
    k.m[1][0] = FixedToDouble(skewX);
    k.m[0][1] = FixedToDouble(skewY);
    ApplyAbout(m, k, aboutX, aboutY);
}

// The result goes into b and applies a first: if a moves by 10 and b scales by 2, x = 3 goes to 13
// and then 26.
void ConcatMatrix(const MatrixRecord* a, MatrixRecord* b) {
    if (!a || !b) return;
    *b = (Affine::FromRecord(*a) * Affine::FromRecord(*b)).ToRecord();
}

Boolean InverseMatrix(const MatrixRecord* m, MatrixRecord* im) {
    if (!m || !im) return false;
    // The separate local lets m and im be the same record, and im is not written when there is no
    // inverse.
    Affine inverse;
    if (!Affine::FromRecord(*m).Inverse(inverse)) return false;
    *im = inverse.ToRecord();
    return true;
}

OSErr TransformPoints(const MatrixRecord* mp, Point* pt1, long count) {
    if (!mp || (!pt1 && count > 0) || count < 0) return paramErr;
    const Affine a = Affine::FromRecord(*mp);
    for (long i = 0; i < count; ++i) {
        double x = 0, y = 0;
        // Stops at the first point without a finite image; the points before it have already been
        // replaced.
        if (!a.Apply(pt1[i].h, pt1[i].v, x, y)) return paramErr;
        pt1[i].h = ToShort(x);
        pt1[i].v = ToShort(y);
    }
    return noErr;
}

OSErr TransformFixedPoints(const MatrixRecord* m, FixedPoint* fpt, long count) {
    if (!m || (!fpt && count > 0) || count < 0) return paramErr;
    const Affine a = Affine::FromRecord(*m);
    for (long i = 0; i < count; ++i) {
        double x = 0, y = 0;
        if (!a.Apply(FixedToDouble(fpt[i].x), FixedToDouble(fpt[i].y), x, y)) return paramErr;
        fpt[i] = {DoubleToFixed(x), DoubleToFixed(y)};
    }
    return noErr;
}

Boolean TransformRect(const MatrixRecord* matrix, Rect* theRect, FixedPoint* points) {
    if (!matrix || !theRect) return false;
    double l = theRect->left, t = theRect->top, r = theRect->right, b = theRect->bottom;
    // Runs before the identity test, so points is filled in for an identity matrix too.
    const bool aligned = MapRect(matrix, l, t, r, b, points);
    // The identity leaves the rectangle as it stands, even one whose sides are out of order.
    if (GetMatrixType(matrix) == identityMatrixType) return true;
    *theRect = {ToShort(t), ToShort(l), ToShort(b), ToShort(r)};
    return aligned;
}

Boolean TransformFixedRect(const MatrixRecord* matrix, FixedRect* fr, FixedPoint* fpp) {
    if (!matrix || !fr) return false;
    double l = FixedToDouble(fr->left), t = FixedToDouble(fr->top), r = FixedToDouble(fr->right),
           b = FixedToDouble(fr->bottom);
    // There is no exception for the identity here: sides that are out of order come back sorted,
    // because MapRect returns the minimum and maximum.
    const bool aligned = MapRect(matrix, l, t, r, b, fpp);
    *fr = {DoubleToFixed(l), DoubleToFixed(t), DoubleToFixed(r), DoubleToFixed(b)};
    return aligned;
}
