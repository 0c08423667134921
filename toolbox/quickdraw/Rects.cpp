// Points and rectangles: QuickDraw's coordinate arithmetic (half-open rectangles, 16-bit values).
#include "internal/QDInternal.h"

// Each call works on its arguments alone and keeps no state. Point and Rect list the vertical
// value first, so arguments given as h, v are swapped on the way in. Sums are computed as int and
// cut back to 16 bits, which means that results past the range wrap. Null pointers make a call do
// nothing or answer false, except that EmptyRect counts null as empty.
void SetPt(Point* pt, short h, short v) {
    if (pt) *pt = Point{v, h};
}

Boolean EqualPt(Point pt1, Point pt2) {
    return pt1.h == pt2.h && pt1.v == pt2.v;
}

void AddPt(Point src, Point* dst) {
    if (!dst) return;
    dst->h = SInt16(dst->h + src.h);
    dst->v = SInt16(dst->v + src.v);
}

void SubPt(Point src, Point* dst) {
    if (!dst) return;
    dst->h = SInt16(dst->h - src.h);
    dst->v = SInt16(dst->v - src.v);
}

void SetRect(Rect* r, short left, short top, short right, short bottom) {
    if (r) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, short dh, short dv) {
    if (!r) return;
    r->left = SInt16(r->left + dh);
    r->right = SInt16(r->right + dh);
    r->top = SInt16(r->top + dv);
    r->bottom = SInt16(r->bottom + dv);
}

void InsetRect(Rect* r, short dh, short dv) {
    if (!r) return;
    r->left = SInt16(r->left + dh);
    r->right = SInt16(r->right - dh);
    r->top = SInt16(r->top + dv);
    r->bottom = SInt16(r->bottom - dv);
    // A rectangle inset to nothing becomes all zeros and loses its position: a width of 10 inset
    // by 5 on both sides has left equal to right.
    if (r->right <= r->left || r->bottom <= r->top) *r = Rect{0, 0, 0, 0};
}

Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
    if (!src1 || !src2) return false;
    // The result is built in a local, so dstRect may be one of the sources.
    Rect r;
    r.left = src1->left > src2->left ? src1->left : src2->left;
    r.top = src1->top > src2->top ? src1->top : src2->top;
    r.right = src1->right < src2->right ? src1->right : src2->right;
    r.bottom = src1->bottom < src2->bottom ? src1->bottom : src2->bottom;
    // Rectangles that only touch do not intersect: 0 to 10 and 10 to 20 give left = right = 10.
    bool any = r.left < r.right && r.top < r.bottom;
    if (!any) r = Rect{0, 0, 0, 0};
    if (dstRect) *dstRect = r;
    return any;
}

// Edges are compared as they stand, even for an empty source: all zeros joined with 10, 10, 20, 20
// reaches from 0 to 20.
void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
    if (!src1 || !src2 || !dstRect) return;
    Rect r;
    r.left = src1->left < src2->left ? src1->left : src2->left;
    r.top = src1->top < src2->top ? src1->top : src2->top;
    r.right = src1->right > src2->right ? src1->right : src2->right;
    r.bottom = src1->bottom > src2->bottom ? src1->bottom : src2->bottom;
    *dstRect = r;
}

Boolean EqualRect(const Rect* rect1, const Rect* rect2) {
    if (!rect1 || !rect2) return false;
    return rect1->top == rect2->top && rect1->left == rect2->left && rect1->bottom == rect2->bottom &&
           rect1->right == rect2->right;
}

Boolean EmptyRect(const Rect* r) {
    return !r || r->bottom <= r->top || r->right <= r->left;
}

Boolean PtInRect(Point pt, const Rect* r) {
    return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

// The points may come in any order. The larger values become the right and bottom edges, so
// PtInRect does not count them as inside.
void Pt2Rect(Point pt1, Point pt2, Rect* dstRect) {
    if (!dstRect) return;
    dstRect->left = pt1.h < pt2.h ? pt1.h : pt2.h;
    dstRect->right = pt1.h > pt2.h ? pt1.h : pt2.h;
    dstRect->top = pt1.v < pt2.v ? pt1.v : pt2.v;
    dstRect->bottom = pt1.v > pt2.v ? pt1.v : pt2.v;
}

void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect) {
    if (!pt || !srcRect || !dstRect) return;
    long sw = long(srcRect->right) - srcRect->left, sh = long(srcRect->bottom) - srcRect->top;
    long dw = long(dstRect->right) - dstRect->left, dh = long(dstRect->bottom) - dstRect->top;
    // A source without width or height cannot be scaled, and the point is left unchanged.
    if (sw == 0 || sh == 0) return;
    // Works in long so the product does not overflow 16 bits: mapping 0..100 to 10..60 takes 30 to
    // 10 + 30 * 50 / 100 = 25.
    pt->h = SInt16(dstRect->left + (long(pt->h) - srcRect->left) * dw / sw);
    pt->v = SInt16(dstRect->top + (long(pt->v) - srcRect->top) * dh / sh);
}

void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect) {
    if (!r) return;
    Point tl = {r->top, r->left}, br = {r->bottom, r->right};
    MapPt(&tl, srcRect, dstRect);
    MapPt(&br, srcRect, dstRect);
    *r = Rect{tl.v, tl.h, br.v, br.h};
}
