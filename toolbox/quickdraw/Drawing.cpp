// Drawing shapes into a port's pixels: the clip every call honours, pattern fills in the pattern modes,
// rectangles, ovals, rounded rectangles, regions and lines, each through the port's bottleneck procedures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "internal/QDInternal.h"

namespace tb {

namespace {

// Reduces shapes to bands, which are runs of rows sharing a list of half-open spans, and paints
// them through FillArea. A public call passes a verb down to a shape routine; rectangles, regions
// and lines go to the port's own procedure when one is installed, otherwise to the Std routine.
// That routine builds the bands, gives them to the open region if one is being recorded, cuts out
// the inside for a frame, and calls DrawShape, which picks pattern and mode. Pen position, pen
// size, patterns and colours are shared state in the current port, so they must be set before the
// drawing call.
bool PatternBit(const Pattern& pat, const PixelTarget& t, int h, int v) {
    int row = (v - t.bounds.top) & 7, col = (h - t.bounds.left) & 7;
    return (pat.pat[row] >> (7 - col)) & 1;
}

bool Solid(const Pattern& pat, UInt8 byte) {
    for (UInt8 b : pat.pat)
        if (b != byte) return false;
    return true;
}

// Each row's span of an ellipse inscribed in a w x h box at (left, top), into `rows`.
void EllipseRows(int left, int top, int w, int h, std::map<int, std::vector<int>>& rows, int topLimit,
                 int bottomLimit) {
    if (w <= 0 || h <= 0) return;
    double rx = w / 2.0, ry = h / 2.0, cx = left + rx, cy = top + ry;
    for (int y = std::max(top, topLimit); y < std::min(top + h, bottomLimit); ++y) {
        // The ellipse is sampled at the row's centre. In a 4 x 4 box at the origin, row 0 gives dy
        // = -0.75 and a half width of about 1.32, so the span is 1-3; row 1 gives the full 0-4.
        double dy = (y + 0.5 - cy) / ry;
        if (dy < -1 || dy > 1) continue;
        double half = rx * std::sqrt(1 - dy * dy);
        int l = int(std::lround(cx - half)), r = int(std::lround(cx + half));
        // Rows whose span rounds away to nothing get no entry, so users of the map must cope with
        // missing rows.
        if (l < r) rows[y] = {l, r};
    }
}

} // namespace

// Accepts spans in any order, overlapping or touching, as flat start and end pairs. The map's key
// order makes the bands come out from top to bottom.
Bands BandsFromRows(std::map<int, std::vector<int>>& rows) {
    Bands out;
    for (auto& row : rows) {
        std::vector<int>& xs = row.second;
        // Sort and merge the row's spans.
        std::vector<std::pair<int, int>> spans;
        // Drops empty and inverted pairs, so they cannot upset the merge.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            if (xs[i] < xs[i + 1]) spans.push_back({xs[i], xs[i + 1]});
        std::sort(spans.begin(), spans.end());
        std::vector<int> merged;
        for (auto& s : spans) {
            // The sort puts starts in ascending order, so comparing with the last end is enough.
            // The test includes equality, which joins touching spans: 0-5, 5-8 and 2-4 become 0-8.
            if (!merged.empty() && s.first <= merged.back())
                merged.back() = std::max(merged.back(), s.second);
            else {
                merged.push_back(s.first);
                merged.push_back(s.second);
            }
        }
        if (merged.empty()) continue;
        // A row joins the band above only when it follows directly and has the same merged spans.
        // Rows 10, 11 and 12 with one shape make a single band 10-13; a missing row starts a new
        // one.
        if (!out.empty() && out.back().bottom == row.first && out.back().xs == merged)
            out.back().bottom++;
        else
            out.push_back(Band{row.first, row.first + 1, merged});
    }
    return out;
}

// The port must not be null. The pixel map's bounds come in last, so that a portRect or clip
// region larger than the map cannot lead to writes outside its pixels.
Bands DrawClip(GrafPtr port) {
    Bands clip = CombineBands(RectBands(port->portRect), port->visRgn, RgnOp::Sect);
    clip = CombineBands(clip, port->clipRgn, RgnOp::Sect);
    if (port->pixMap && *port->pixMap)
        clip = CombineBands(clip, RectBands((**port->pixMap).bounds), RgnOp::Sect);
    return clip;
}

namespace {

// Copies the pixel at `first` over the `count - 1` pixels after it (whole-byte pixels).
template <int kBytes> void RepeatPixelOf(UInt8* first, int count) {
    UInt8* const end = first + long(count) * kBytes;
    for (UInt8* p = first + kBytes; p < end; p += kBytes)
        std::memcpy(p, first, kBytes);
}

// The first pixel must already be written and count must be at least 1: with 0, count - 1 would
// turn into a huge size for memset.
void RepeatPixel(UInt8* first, int count, int bytesPerPixel) {
    switch (bytesPerPixel) {
    case 1:
        std::memset(first + 1, *first, size_t(count - 1));
        break;
    case 2:
        RepeatPixelOf<2>(first, count);
        break;
    case 3:
        RepeatPixelOf<3>(first, count);
        break;
    default:
        RepeatPixelOf<4>(first, count);
        break;
    }
}

} // namespace

// `area` is in port coordinates and is cut to DrawClip here, so callers need not clip. With
// `invert` set, the pattern, mode and colours have no effect and every pixel left in the area is
// inverted.
void FillArea(GrafPtr port, const Bands& area, const Pattern& pat, const RGBColor& fore, const RGBColor& back,
              short mode, bool invert) {
    if (!port) return;
    SyncBaseAddr(port);
    PixelTarget t;
    if (!TargetFromPort(port, t)) return;
    Bands clipped = CombineBands(area, DrawClip(port), RgnOp::Sect);
    if (clipped.empty()) return;
    // Source modes are moved up to the matching pattern modes, srcOr (1) becoming patOr (9).
    // Whatever is still outside the pattern range falls back to patCopy, so the switch below sees
    // eight modes.
    if (mode >= srcCopy && mode <= notSrcBic) mode = short(mode + patCopy);
    if (mode < patCopy || mode > notPatCopy + 3) mode = patCopy;
    const UInt32 foreValue = RGBToValue(t, fore), backValue = RGBToValue(t, back);
    const bool solidFore = Solid(pat, 0xFF), solidBack = Solid(pat, 0x00);
    const int bytesPerPixel =
        t.depth == 8 || t.depth == 16 || t.depth == 24 || t.depth == 32 ? t.depth / 8 : 0;
    // The colour choice reads: patCopy with a solid pattern gives fore and with an empty one back,
    // while notPatCopy swaps the two. The Or, Xor and Bic modes stay out because they may leave
    // pixels alone or need their old value.
    if (!invert && bytesPerPixel && (solidFore || solidBack) && (mode == patCopy || mode == notPatCopy)) {
        // One colour over whole-byte pixels (an erase, a solid paint): each span's first pixel written,
        // then its bytes repeated along the span.
        const UInt32 value = (mode == patCopy) == solidFore ? foreValue : backValue;
        for (const Band& b : clipped)
            for (int v = b.top; v < b.bottom; ++v)
                for (size_t i = 0; i + 1 < b.xs.size(); i += 2) {
                    const int left = b.xs[i], right = b.xs[i + 1];
                    if (left >= right) continue;
                    // WriteValue lays down the pixel in the target's own byte layout once; after
                    // that the bytes can be repeated without knowing it.
                    WriteValue(t, left, v, value);
                    UInt8* first = t.base + long(v - t.bounds.top) * t.rowBytes +
                                   long(left - t.bounds.left) * bytesPerPixel;
                    RepeatPixel(first, right - left, bytesPerPixel);
                }
        return;
    }
    for (const Band& b : clipped)
        for (int v = b.top; v < b.bottom; ++v)
            for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
                for (int h = b.xs[i]; h < b.xs[i + 1]; ++h) {
                    if (invert) {
                        WriteValue(t, h, v, InvertValue(t, ReadValue(t, h, v)));
                        continue;
                    }
                    // Patterns of all ones or all zeros skip the bit look-up.
                    bool bit = solidFore ? true : solidBack ? false : PatternBit(pat, t, h, v);
                    switch (mode) {
                    case patCopy:
                        WriteValue(t, h, v, bit ? foreValue : backValue);
                        break;
                    case patOr:
                        if (bit) WriteValue(t, h, v, foreValue);
                        break;
                    case patXor:
                        if (bit) WriteValue(t, h, v, InvertValue(t, ReadValue(t, h, v)));
                        break;
                    case patBic:
                        if (bit) WriteValue(t, h, v, backValue);
                        break;
                    case notPatCopy:
                        WriteValue(t, h, v, bit ? backValue : foreValue);
                        break;
                    // The offsets 1, 2 and 3 repeat Or, Xor and Bic for the pattern's clear bits.
                    // After the adjustment above, the default case is reached only by notPatCopy +
                    // 3.
                    case notPatCopy + 1:
                        if (!bit) WriteValue(t, h, v, foreValue);
                        break;
                    case notPatCopy + 2:
                        if (!bit) WriteValue(t, h, v, InvertValue(t, ReadValue(t, h, v)));
                        break;
                    default:
                        if (!bit) WriteValue(t, h, v, backValue);
                        break;
                    }
                }
}

Bands OvalBands(const Rect& r) {
    std::map<int, std::vector<int>> rows;
    EllipseRows(r.left, r.top, r.right - r.left, r.bottom - r.top, rows, r.top, r.bottom);
    return BandsFromRows(rows);
}

// Works out how far the ellipse's left edge is indented in each corner row and applies that inset
// to both sides, so the two ends mirror each other.
Bands RoundRectBands(const Rect& r, int ovalWidth, int ovalHeight) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return Bands();
    // An oval larger than the rectangle is cut to it, and a negative size becomes 0. Below 2 in
    // either direction there is no curve to draw and the plain rectangle is returned.
    ovalWidth = std::min(std::max(ovalWidth, 0), w);
    ovalHeight = std::min(std::max(ovalHeight, 0), h);
    if (ovalWidth < 2 || ovalHeight < 2) return RectBands(r);
    // The corners' rows come from an ellipse of the oval's size, stretched to the rectangle's width.
    std::map<int, std::vector<int>> corners;
    EllipseRows(r.left, r.top, ovalWidth, ovalHeight, corners, r.top, r.bottom);
    std::map<int, std::vector<int>> rows;
    // An odd oval height gives its spare row to the bottom. For height 5 the top two rows use
    // ellipse rows 0 and 1, and the last three use rows 2, 3 and 4; the rows between span the full
    // width.
    int half = ovalHeight / 2;
    for (int y = r.top; y < r.bottom; ++y) {
        int cornerRow;
        if (y < r.top + half)
            cornerRow = y;
        else if (y >= r.bottom - (ovalHeight - half))
            cornerRow = r.top + ovalHeight - (r.bottom - y);
        else {
            rows[y] = {r.left, r.right};
            continue;
        }
        auto it = corners.find(cornerRow);
        if (it == corners.end()) continue;
        int inset = it->second[0] - r.left;
        if (r.left + inset < r.right - inset) rows[y] = {r.left + inset, r.right - inset};
    }
    return BandsFromRows(rows);
}

Bands FrameOf(const Bands& shape, const Bands& inner) {
    return CombineBands(shape, inner, RgnOp::Diff);
}

// A null fillPat means the port's own fill pattern. The shape routines here pass null, so FillRect
// and FillRgn must store the pattern in the port beforehand.
void DrawShape(short verb, const Bands& area, const Pattern* fillPat) {
    GrafPtr port = CurrentPort();
    if (port->rgnSave) return; // a region is being recorded: nothing is drawn
    // A negative pnVis is a hidden pen, and it suppresses erasing, filling and inverting as well
    // as framing.
    if (port->pnVis < 0) return;
    switch (verb) {
    case kQDGrafVerbFrame:
    case kQDGrafVerbPaint:
        FillArea(port, area, port->pnPat, port->fg, port->bg, port->pnMode);
        break;
    case kQDGrafVerbErase:
        // Erase, invert and fill do not follow the pen mode; frame and paint do.
        FillArea(port, area, port->bkPat, port->fg, port->bg, patCopy);
        break;
    case kQDGrafVerbInvert:
        FillArea(port, area, port->pnPat, port->fg, port->bg, patCopy, true);
        break;
    default:
        FillArea(port, area, fillPat ? *fillPat : port->fillPat, port->fg, port->bg, patCopy);
        break;
    }
}

} // namespace tb

namespace {

GrafPtr Port() {
    return tb::CurrentPort();
}

// While a region is recorded a framed shape adds its whole area (nested frames make holes); true when
// the shape went there.
bool IntoRegion(short verb, const tb::Bands& shape) {
    GrafPtr p = Port();
    if (!p->rgnSave) return false;
    // Xor makes the nesting work: framing 0-10 and then 2-8 leaves a ring. Other verbs add
    // nothing, yet still report true, so they neither draw nor change the region.
    if (verb == kQDGrafVerbFrame) *p->rgnSave = tb::CombineBands(*p->rgnSave, shape, tb::RgnOp::Xor);
    return true;
}

// RecordRect is called in StdRect, not here, so an installed procedure that does not pass the call
// on to StdRect bypasses that recording.
void RectShape(short verb, const Rect* r) {
    if (!r) return;
    GrafPtr p = Port();
    if (p->hasProcs && p->procs.rectProc)
        p->procs.rectProc(verb, r);
    else
        StdRect(verb, r);
}

void RgnShape(short verb, RgnHandle rgn) {
    if (!rgn) return;
    GrafPtr p = Port();
    if (p->hasProcs && p->procs.rgnProc)
        p->procs.rgnProc(verb, rgn);
    else
        StdRgn(verb, rgn);
}

Rect Inset(const Rect& r, const Point& pen) {
    Rect inner = r;
    InsetRect(&inner, pen.h, pen.v);
    return inner;
}

void OvalShape(short verb, const Rect* r) {
    if (!r) return;
    GrafPtr p = Port();
    tb::Bands area = tb::OvalBands(*r);
    if (IntoRegion(verb, area)) return;
    // When the pen uses up the whole box, the inner oval has no rows and the frame becomes the
    // full oval.
    if (verb == kQDGrafVerbFrame) area = tb::FrameOf(area, tb::OvalBands(Inset(*r, p->pnSize)));
    tb::DrawShape(verb, area, nullptr);
}

void RoundRectShape(short verb, const Rect* r, short ow, short oh) {
    if (!r) return;
    GrafPtr p = Port();
    tb::Bands area = tb::RoundRectBands(*r, ow, oh);
    if (IntoRegion(verb, area)) return;
    // The inner corners shrink by the pen on both sides: an oval of 16 with a pen of 2 leaves 12.
    // A result below zero is clamped by RoundRectBands, which gives the hole square corners.
    if (verb == kQDGrafVerbFrame)
        area = tb::FrameOf(
            area, tb::RoundRectBands(Inset(*r, p->pnSize), ow - 2 * p->pnSize.h, oh - 2 * p->pnSize.v));
    tb::DrawShape(verb, area, nullptr);
}

} // namespace

void StdRect(short verb, const Rect* r) {
    if (!r) return;
    GrafPtr p = Port();
    // Recorded before the region test, so a picture gets the rectangle even when its area goes
    // into an open region.
    tb::RecordRect(p, verb, *r);
    tb::Bands area = tb::RectBands(*r);
    if (IntoRegion(verb, area)) return;
    if (verb == kQDGrafVerbFrame) area = tb::FrameOf(area, tb::RectBands(Inset(*r, p->pnSize)));
    tb::DrawShape(verb, area, nullptr);
}

void StdRgn(short verb, RgnHandle rgn) {
    GrafPtr p = Port();
    tb::Bands area = tb::RegionBands(rgn);
    if (IntoRegion(verb, area)) return;
    if (verb == kQDGrafVerbFrame) area = tb::FrameOf(area, tb::InsetBands(area, p->pnSize.h, p->pnSize.v));
    tb::DrawShape(verb, area, nullptr);
}

void StdLine(Point newPt) {
    GrafPtr p = Port();
    Point from = p->pnLoc;
    // The pen moves before any early exit, so a line drawn with a zero-size or hidden pen still
    // changes where the next one starts.
    p->pnLoc = newPt;
    if (p->pnSize.h <= 0 || p->pnSize.v <= 0) return;
    std::map<int, std::vector<int>> rows;
    int x0 = from.h, y0 = from.v, x1 = newPt.h, y1 = newPt.v;
    // Integer line stepping with dy kept negative and one error term for both axes. From (0,0) to
    // (3,1), err starts at 2 and the pen visits (0,0), (1,0), (2,1) and (3,1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // Each stop adds the whole pen box, hanging below and to the right of the point. The boxes
        // overlap, and BandsFromRows merges them, so in Xor mode a pixel is inverted once and not
        // once per box.
        for (int y = y0; y < y0 + p->pnSize.v; ++y) {
            rows[y].push_back(x0);
            rows[y].push_back(x0 + p->pnSize.h);
        }
        // Tested after the box is added, so a line of no length still leaves one pen mark.
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    tb::DrawShape(kQDGrafVerbPaint, tb::BandsFromRows(rows), nullptr);
}

void FrameRect(const Rect* r) {
    RectShape(kQDGrafVerbFrame, r);
}
void PaintRect(const Rect* r) {
    RectShape(kQDGrafVerbPaint, r);
}
void EraseRect(const Rect* r) {
    RectShape(kQDGrafVerbErase, r);
}
void InvertRect(const Rect* r) {
    RectShape(kQDGrafVerbInvert, r);
}
void FillRect(const Rect* r, const Pattern* pat) {
    if (!r || !pat) return;
    GrafPtr p = Port();
    // The bottleneck carries a verb and a rectangle but no pattern, so the pattern travels in the
    // port and stays there afterwards. It is recorded ahead of the shape that uses it.
    p->fillPat = *pat;
    tb::RecordFillPattern(p, *pat);
    RectShape(kQDGrafVerbFill, r);
}

void FrameOval(const Rect* r) {
    OvalShape(kQDGrafVerbFrame, r);
}
void PaintOval(const Rect* r) {
    OvalShape(kQDGrafVerbPaint, r);
}
void EraseOval(const Rect* r) {
    OvalShape(kQDGrafVerbErase, r);
}
void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight) {
    RoundRectShape(kQDGrafVerbFrame, r, ovalWidth, ovalHeight);
}
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight) {
    RoundRectShape(kQDGrafVerbPaint, r, ovalWidth, ovalHeight);
}
void EraseRoundRect(const Rect* r, short ovalWidth, short ovalHeight) {
    RoundRectShape(kQDGrafVerbErase, r, ovalWidth, ovalHeight);
}

void FrameRgn(RgnHandle rgn) {
    RgnShape(kQDGrafVerbFrame, rgn);
}
void PaintRgn(RgnHandle rgn) {
    RgnShape(kQDGrafVerbPaint, rgn);
}
void EraseRgn(RgnHandle rgn) {
    RgnShape(kQDGrafVerbErase, rgn);
}
void InvertRgn(RgnHandle rgn) {
    RgnShape(kQDGrafVerbInvert, rgn);
}
void FillRgn(RgnHandle rgn, const Pattern* pat) {
    if (!rgn || !pat) return;
    Port()->fillPat = *pat;
    RgnShape(kQDGrafVerbFill, rgn);
}

void MoveTo(short h, short v) {
    Port()->pnLoc = Point{v, h};
}

void Move(short dh, short dv) {
    GrafPtr p = Port();
    p->pnLoc.h = SInt16(p->pnLoc.h + dh);
    p->pnLoc.v = SInt16(p->pnLoc.v + dv);
}

// The pen is moved by StdLine, not here; an installed lineProc that does not call it has to update
// pnLoc itself, or the next line starts from the old point.
void LineTo(short h, short v) {
    GrafPtr p = Port();
    Point to = {v, h};
    if (p->hasProcs && p->procs.lineProc)
        p->procs.lineProc(to);
    else
        StdLine(to);
}

void Line(short dh, short dv) {
    GrafPtr p = Port();
    LineTo(SInt16(p->pnLoc.h + dh), SInt16(p->pnLoc.v + dv));
}

void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn) {
    if (!r) return;
    GrafPtr p = Port();
    tb::Bands area = tb::CombineBands(tb::RectBands(*r), tb::DrawClip(p), tb::RgnOp::Sect);
    // Keeps just those target pixels whose source also lies in the visible area. Scrolling 0-10
    // right by 3 moves into 3-10 and vacates 0-3; a scroll longer than the area moves nothing and
    // vacates it all.
    tb::Bands moved = tb::CombineBands(tb::OffsetBands(area, dh, dv), area, tb::RgnOp::Sect);
    tb::PixelTarget t;
    tb::SyncBaseAddr(p);
    if (tb::TargetFromPort(p, t) && !moved.empty()) {
        std::vector<std::pair<long, UInt32>> values; // read everything first: source and target overlap
        std::vector<std::pair<int, int>> at;
        for (const tb::Band& b : moved)
            for (int v = b.top; v < b.bottom; ++v)
                for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
                    for (int h = b.xs[i]; h < b.xs[i + 1]; ++h) {
                        at.push_back({h, v});
                        values.push_back({0, tb::ReadValue(t, h - dh, v - dv)});
                    }
        for (size_t k = 0; k < at.size(); ++k)
            tb::WriteValue(t, at[k].first, at[k].second, values[k].second);
    }
    // The uncovered strip is erased with the background pattern, and the same bands go to the
    // caller's update region, so what is reported matches what was erased.
    tb::Bands vacated = tb::CombineBands(area, moved, tb::RgnOp::Diff);
    tb::FillArea(p, vacated, p->bkPat, p->fg, p->bg, patCopy);
    if (updateRgn) tb::WriteRegion(updateRgn, vacated);
}
