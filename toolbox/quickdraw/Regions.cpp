// Region calls over region handles (the classic form), the port's clip region, and region recording
// between OpenRgn and CloseRgn.
#include "MacMemory.h"
#include "internal/QDInternal.h"

namespace {

using tb::Bands;
using tb::RgnOp;

// Region calls decode handles into Bands, work on those, and encode the answer back into a handle
// with tb::WriteRegion. The set operations share Combine, which reads both sources before it
// writes, so the destination may be one of the sources. The current port holds the shared state:
// SetClip and ClipRect replace its clip bands, while OpenRgn and CloseRgn bracket a recording kept
// in its rgnSave. CloseRgn must follow OpenRgn on the same port to deliver anything.
void Combine(RgnHandle a, RgnHandle b, RgnHandle dst, RgnOp op) {
    if (!dst) return;
    Bands ba, bb;
    tb::ReadRegion(a, ba);
    tb::ReadRegion(b, bb);
    tb::WriteRegion(dst, tb::CombineBands(ba, bb, op));
}

} // namespace

RgnHandle NewRgn(void) {
    RgnHandle rgn = reinterpret_cast<RgnHandle>(NewHandleClear(sizeof(MacRegion)));
    if (!rgn) {
        tb::SetQDError(memFullErr);
        return nullptr;
    }
    (**rgn).rgnSize = sizeof(MacRegion);
    tb::SetQDError(noErr);
    return rgn;
}

void DisposeRgn(RgnHandle rgn) {
    if (rgn) DisposeHandle(reinterpret_cast<Handle>(rgn));
}

void OpenRgn(void) {
    GrafPtr p = tb::CurrentPort();
    // Opening again before a close drops what was recorded so far; with no recording open this
    // deletes null, which does nothing.
    delete p->rgnSave;
    p->rgnSave = new Bands();
}

void CloseRgn(RgnHandle dstRgn) {
    GrafPtr p = tb::CurrentPort();
    // Without an open recording dstRgn keeps its contents.
    if (!p->rgnSave) return;
    tb::WriteRegion(dstRgn, *p->rgnSave);
    delete p->rgnSave;
    // Cleared so that a second close returns early and the next open does not delete freed memory.
    p->rgnSave = nullptr;
}

void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn) {
    if (!srcRgn || !dstRgn || srcRgn == dstRgn) return;
    tb::WriteRegion(dstRgn, tb::RegionBands(srcRgn));
}

void SetEmptyRgn(RgnHandle rgn) {
    tb::WriteRegion(rgn, Bands());
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom) {
    tb::WriteRegion(rgn, tb::RectBands(left, top, right, bottom));
}

void RectRgn(RgnHandle rgn, const Rect* r) {
    if (r) tb::WriteRegion(rgn, tb::RectBands(*r));
}

void OffsetRgn(RgnHandle rgn, short dh, short dv) {
    Bands b;
    // A region that cannot be read is left as it was.
    if (tb::ReadRegion(rgn, b)) tb::WriteRegion(rgn, tb::OffsetBands(b, dh, dv));
}

void InsetRgn(RgnHandle rgn, short dh, short dv) {
    Bands b;
    if (tb::ReadRegion(rgn, b)) tb::WriteRegion(rgn, tb::InsetBands(b, dh, dv));
}

void SectRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) {
    Combine(srcRgnA, srcRgnB, dstRgn, RgnOp::Sect);
}
void UnionRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) {
    Combine(srcRgnA, srcRgnB, dstRgn, RgnOp::Union);
}
void DiffRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) {
    Combine(srcRgnA, srcRgnB, dstRgn, RgnOp::Diff);
}
void XorRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) {
    Combine(srcRgnA, srcRgnB, dstRgn, RgnOp::Xor);
}

Boolean EmptyRgn(RgnHandle rgn) {
    return tb::RegionBands(rgn).empty();
}

Boolean EqualRgn(RgnHandle rgnA, RgnHandle rgnB) {
    return tb::RegionBands(rgnA) == tb::RegionBands(rgnB);
}

Boolean PtInRgn(Point pt, RgnHandle rgn) {
    return tb::BandsContain(tb::RegionBands(rgn), pt.h, pt.v);
}

Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
    if (!r) return false;
    // Tested on the bands, so a rectangle lying wholly in a hole of the region does not count as
    // inside.
    return !tb::CombineBands(tb::RectBands(*r), tb::RegionBands(rgn), RgnOp::Sect).empty();
}

Rect* GetRegionBounds(RgnHandle region, Rect* bounds) {
    if (!bounds) return bounds;
    *bounds = tb::BandsBounds(tb::RegionBands(region));
    return bounds;
}

Boolean IsRegionRectangular(RgnHandle region) {
    Bands b;
    if (!tb::ReadRegion(region, b)) return false;
    // An empty region counts as rectangular.
    return b.empty() || tb::BandsAreRect(b);
}

void GetClip(RgnHandle rgn) {
    tb::WriteRegion(rgn, tb::CurrentPort()->clipRgn);
}

void SetClip(RgnHandle rgn) {
    if (!rgn) return;
    GrafPtr p = tb::CurrentPort();
    // The port takes the bands, not the handle, so later changes to rgn leave the clip alone.
    p->clipRgn = tb::RegionBands(rgn);
    tb::RecordClip(p);
}

void ClipRect(const Rect* r) {
    if (!r) return;
    GrafPtr p = tb::CurrentPort();
    p->clipRgn = tb::RectBands(*r);
    tb::RecordClip(p);
}
