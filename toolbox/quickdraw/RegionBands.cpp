// Region arithmetic on bands, and the classic inversion-point form that region handles and pictures hold.
#include <algorithm>
#include <cstring>

#include "MacMemory.h"
#include "internal/ByteOrder.h"
#include "internal/QDInternal.h"
#include "internal/QDRegions.h"

namespace tb {

namespace {

// An area is a list of bands sorted from top to bottom, each with a row range and sorted x edges
// that pair up as half-open spans; an empty list is an empty area. CombineBands does the set
// operations, and insetting and mapping are built on it. Region handles and big-endian picture
// data share one encoder and one decoder, which turn bands into rows of changed edges and back.
// The readers clear their output on failure, so a caller that ignores the result sees an empty
// area.
constexpr int kRgnEnd = 0x7FFF;

// The spans of a band list at row v (empty between bands).
const std::vector<int>* SpansAt(const Bands& a, int v) {
    for (const Band& b : a) {
        // Bands are sorted, so once v lies above a band no later band can hold it.
        if (v < b.top) return nullptr;
        if (v < b.bottom) return &b.xs;
    }
    return nullptr;
}

bool Keep(bool inA, bool inB, RgnOp op) {
    switch (op) {
    case RgnOp::Sect:
        return inA && inB;
    case RgnOp::Union:
        return inA || inB;
    case RgnOp::Diff:
        return inA && !inB;
    case RgnOp::Xor:
        return inA != inB;
    }
    return false;
}

// Sweeps both edge lists from left to right, flipping an inside flag at each edge and writing an
// edge wherever the combined answer changes. Null stands for a row with no spans.
std::vector<int> CombineSpans(const std::vector<int>* a, const std::vector<int>* b, RgnOp op) {
    static const std::vector<int> kNone;
    const std::vector<int>& xa = a ? *a : kNone;
    const std::vector<int>& xb = b ? *b : kNone;
    std::vector<int> out;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    while (i < xa.size() || j < xb.size()) {
        int x;
        if (j >= xb.size() || (i < xa.size() && xa[i] <= xb[j]))
            x = xa[i];
        else
            x = xb[j];
        // All edges at one x are consumed before the answer is tested. The union of 0..10 and
        // 10..20 therefore sees no change at 10 and gives 0..20.
        while (i < xa.size() && xa[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < xb.size() && xb[j] == x) {
            inB = !inB;
            ++j;
        }
        bool now = Keep(inA, inB, op);
        if (now != in) {
            if (!out.empty() && out.back() == x)
                out.pop_back(); // touching spans join
            else
                out.push_back(x);
            in = now;
        }
    }
    return out;
}

// Bands must arrive from top to bottom. Empty ones are dropped, and one that continues the last
// band with equal spans only lengthens it, which lets BandsAreRect recognise a rectangle by its
// single band.
void AppendBand(Bands& out, int top, int bottom, std::vector<int>&& xs) {
    if (xs.empty() || bottom <= top) return;
    if (!out.empty() && out.back().bottom == top && out.back().xs == xs) {
        out.back().bottom = bottom;
        return;
    }
    out.push_back(Band{top, bottom, std::move(xs)});
}

// Rows of the classic form: each row where the area changes, with the inversion points there.
std::vector<int> EncodeWords(const Bands& bands) {
    std::vector<int> words;
    std::vector<int> prev;
    int prevBottom = 0;
    bool first = true;
    auto emitRow = [&](int v, const std::vector<int>& before, const std::vector<int>& after) {
        std::vector<int> inv;
        // Keeps the edges found in just one of the two rows; both lists must be sorted. Going from
        // {0, 10} to {0, 20} gives {10, 20}.
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(inv));
        if (inv.empty()) return;
        words.push_back(v);
        words.insert(words.end(), inv.begin(), inv.end());
        words.push_back(kRgnEnd);
    };
    for (const Band& b : bands) {
        // A gap needs a closing row of its own at the end of the band above, after which the next
        // band starts from no edges.
        if (!first && prevBottom != b.top) {
            emitRow(prevBottom, prev, {});
            prev.clear();
        }
        emitRow(b.top, prev, b.xs);
        prev = b.xs;
        prevBottom = b.bottom;
        first = false;
    }
    // Closes the last band. For rows 0..10 with {0, 10} and 10..20 with {0, 20}, the words are 0 0
    // 10 end, 10 10 20 end, 20 0 20 end, end.
    if (!first) emitRow(prevBottom, prev, {});
    words.push_back(kRgnEnd);
    return words;
}

// Reads rows of the classic form through `next` (false at the end of the data).
template <class Next> bool DecodeWords(Next next, Bands& out) {
    out.clear();
    std::vector<int> current;
    int word;
    if (!next(word)) return false;
    int v = word;
    while (v != kRgnEnd) {
        std::vector<int> inv;
        for (;;) {
            if (!next(word)) return false;
            if (word == kRgnEnd) break;
            inv.push_back(word);
        }
        // The set operation needs sorted input, and the data is not assumed to be in order.
        std::sort(inv.begin(), inv.end());
        std::vector<int> merged;
        std::set_symmetric_difference(current.begin(), current.end(), inv.begin(), inv.end(),
                                      std::back_inserter(merged));
        current.swap(merged);
        if (!next(word)) return false;
        int nextV = word;
        if (nextV != kRgnEnd && nextV <= v) return false; // rows must go down
        if (nextV == kRgnEnd) break;
        // Edges must pair up into spans while the area continues downwards.
        if (current.size() % 2) return false;
        AppendBand(out, v, nextV, std::vector<int>(current));
        v = nextV;
    }
    return true;
}

} // namespace

Bands RectBands(int left, int top, int right, int bottom) {
    Bands b;
    // An empty or inverted rectangle gives no band at all, so code that takes the first and last
    // edge of a band finds them.
    if (left < right && top < bottom) b.push_back(Band{top, bottom, {left, right}});
    return b;
}

Bands RectBands(const Rect& r) {
    return RectBands(r.left, r.top, r.right, r.bottom);
}

Bands CombineBands(const Bands& a, const Bands& b, RgnOp op) {
    std::vector<int> ys;
    for (const Band& x : a) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    for (const Band& x : b) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    std::sort(ys.begin(), ys.end());
    // Between two neighbouring cut rows neither area changes, so one sample at the upper row
    // serves the whole strip. Rows 0..10 and 5..15 cut into 0..5, 5..10 and 10..15.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Bands out;
    for (size_t k = 0; k + 1 < ys.size(); ++k)
        AppendBand(out, ys[k], ys[k + 1], CombineSpans(SpansAt(a, ys[k]), SpansAt(b, ys[k]), op));
    return out;
}

Bands OffsetBands(const Bands& a, int dh, int dv) {
    Bands out = a;
    for (Band& b : out) {
        b.top += dv;
        b.bottom += dv;
        for (int& x : b.xs)
            x += dh;
    }
    return out;
}

// Top and bottom come from the first and last band, but left and right need a look at each band.
// An empty area gives all zeros.
Rect BandsBounds(const Bands& a) {
    Rect r = {0, 0, 0, 0};
    if (a.empty()) return r;
    int left = a[0].xs.front(), right = a[0].xs.back();
    for (const Band& b : a) {
        left = std::min(left, b.xs.front());
        right = std::max(right, b.xs.back());
    }
    r.top = SInt16(a.front().top);
    r.bottom = SInt16(a.back().bottom);
    r.left = SInt16(left);
    r.right = SInt16(right);
    return r;
}

bool BandsContain(const Bands& a, int h, int v) {
    const std::vector<int>* xs = SpansAt(a, v);
    if (!xs) return false;
    // Edges are taken in pairs, and a point on a right edge is outside.
    for (size_t i = 0; i + 1 < xs->size(); i += 2)
        if (h >= (*xs)[i] && h < (*xs)[i + 1]) return true;
    return false;
}

bool BandsAreRect(const Bands& a) {
    return a.size() == 1 && a[0].xs.size() == 2;
}

Bands InsetBands(const Bands& a, int dh, int dv) {
    // Growing by d is the union of the area moved by every offset up to d; shrinking is the complement of
    // the complement grown. Each axis is done on its own.
    if (a.empty()) return a;
    auto grow = [](const Bands& in, int gh, int gv) {
        Bands out = in;
        for (Band& b : out) {
            std::vector<int> xs;
            for (size_t i = 0; i + 1 < b.xs.size(); i += 2) {
                int l = b.xs[i] - gh, r = b.xs[i + 1] + gh;
                if (l >= r) continue;
                // Spans that meet or overlap after growing are joined: 0..4 and 6..10 grown by 1
                // become -1..5 and 5..11, stored as -1..11.
                if (!xs.empty() && l <= xs.back())
                    xs.back() = std::max(xs.back(), r);
                else {
                    xs.push_back(l);
                    xs.push_back(r);
                }
            }
            b.xs = xs;
        }
        Bands merged;
        for (Band& b : out) {
            Band g{b.top - gv, b.bottom + gv, b.xs};
            // Bands grown vertically can overlap their neighbours, so they are merged by union and
            // not simply appended.
            if (g.top < g.bottom && !g.xs.empty()) merged = CombineBands(merged, Bands{g}, RgnOp::Union);
        }
        return merged;
    };
    if (dh <= 0 && dv <= 0) return grow(a, -dh, -dv);
    Rect bounds = BandsBounds(a);
    // The frame must reach past the area on every side, or the complement would have nothing
    // outside the outer edges to grow inwards. The margins also cover a horizontal growth that
    // comes before a vertical shrink.
    int mh = std::abs(dh) + 1, mv = std::abs(dv) + 1;
    Bands frame = RectBands(bounds.left - mh, bounds.top - mv, bounds.right + mh, bounds.bottom + mv);
    Bands result = a;
    if (dh != 0) {
        Bands step = dh > 0 ? CombineBands(frame, result, RgnOp::Diff) : result;
        step = grow(step, std::abs(dh), 0);
        // Shrinking 0..10 by 2 uses the frame -3..13: the complement -3..0 and 10..13 grows to
        // -5..2 and 8..15, which leaves 2..8.
        result = dh > 0 ? CombineBands(result, step, RgnOp::Diff) : step;
    }
    if (dv != 0) {
        Bands step = dv > 0 ? CombineBands(frame, result, RgnOp::Diff) : result;
        step = grow(step, 0, std::abs(dv));
        result = dv > 0 ? CombineBands(result, step, RgnOp::Diff) : step;
    }
    return result;
}

Bands MapBands(const Bands& a, const Rect& from, const Rect& to) {
    int fw = from.right - from.left, fh = from.bottom - from.top;
    int tw = to.right - to.left, th = to.bottom - to.top;
    // An empty source rectangle gives no scale, so the area comes back unmapped.
    if (fw <= 0 || fh <= 0) return a;
    auto mapH = [&](int x) { return to.left + int((long long)(x - from.left) * tw / fw); };
    auto mapV = [&](int y) { return to.top + int((long long)(y - from.top) * th / fh); };
    Bands out;
    for (const Band& b : a) {
        Band m{mapV(b.top), mapV(b.bottom), {}};
        for (size_t i = 0; i + 1 < b.xs.size(); i += 2) {
            int l = mapH(b.xs[i]), r = mapH(b.xs[i + 1]);
            if (l < r) {
                m.xs.push_back(l);
                m.xs.push_back(r);
            }
        }
        // Rounding can make spans collapse or touch. Scaling by half turns 0..4 and 5..8 into 0..2
        // and 2..4, which the union joins to 0..4; collapsed spans and bands are left out.
        if (m.top < m.bottom && !m.xs.empty()) out = CombineBands(out, Bands{m}, RgnOp::Union);
    }
    return out;
}

// False means null, too short or malformed; a valid empty region returns true with no bands.
bool ReadRegion(RgnHandle rgn, Bands& out) {
    out.clear();
    if (!rgn) return false;
    Size size = GetHandleSize(reinterpret_cast<Handle>(rgn));
    if (size < Size(sizeof(MacRegion)) || !*rgn) return false;
    const MacRegion* r = *rgn;
    // A bare header means that the region is its bounding box, with no rows to read.
    if (size == Size(sizeof(MacRegion)) || r->rgnSize == sizeof(MacRegion)) {
        out = RectBands(r->rgnBBox);
        return true;
    }
    const UInt8* p = reinterpret_cast<const UInt8*>(*rgn) + sizeof(MacRegion);
    // The number of words comes from the handle's size, because WriteRegion caps the rgnSize field
    // at 0xFFFF for large regions.
    size_t count = size_t(size - Size(sizeof(MacRegion))) / 2, k = 0;
    auto next = [&](int& word) {
        if (k >= count) return false;
        SInt16 w;
        std::memcpy(&w, p + 2 * k++, 2);
        word = w;
        return true;
    };
    if (!DecodeWords(next, out)) {
        out.clear();
        return false;
    }
    return true;
}

Bands RegionBands(RgnHandle rgn) {
    Bands b;
    ReadRegion(rgn, b);
    return b;
}

bool WriteRegion(RgnHandle rgn, const Bands& bands) {
    if (!rgn) return false;
    Handle h = reinterpret_cast<Handle>(rgn);
    if (GetHandleSize(h) < 0 || MemError() != noErr) return false;
    std::vector<int> words;
    // Rectangles and empty areas are written as the header alone, which ReadRegion restores from
    // the box.
    if (!BandsAreRect(bands) && !bands.empty()) words = EncodeWords(bands);
    // The area of 13 words shown in EncodeWords takes 10 + 26 = 36 bytes.
    Size size = Size(sizeof(MacRegion) + 2 * words.size());
    SetHandleSize(h, size);
    if (MemError() != noErr) {
        SetQDError(MemError());
        return false;
    }
    // Resizing can move the block, so the pointer is fetched only afterwards.
    MacRegion* r = *rgn;
    r->rgnSize = UInt16(size > 0xFFFF ? 0xFFFF : size);
    r->rgnBBox = BandsBounds(bands);
    UInt8* p = reinterpret_cast<UInt8*>(*rgn) + sizeof(MacRegion);
    for (size_t k = 0; k < words.size(); ++k) {
        SInt16 w = SInt16(words[k]);
        std::memcpy(p + 2 * k, &w, 2);
    }
    return true;
}

std::vector<UInt8> EncodeRegionBE(const Bands& bands) {
    std::vector<int> words;
    if (!BandsAreRect(bands) && !bands.empty()) words = EncodeWords(bands);
    // The fixed offsets below rely on MacRegion being 10 bytes long: the size word and the four
    // box words.
    std::vector<UInt8> out(sizeof(MacRegion) + 2 * words.size());
    Rect bbox = BandsBounds(bands);
    WriteBE16(&out[0], UInt16(out.size()));
    WriteBE16(&out[2], UInt16(bbox.top));
    WriteBE16(&out[4], UInt16(bbox.left));
    WriteBE16(&out[6], UInt16(bbox.bottom));
    WriteBE16(&out[8], UInt16(bbox.right));
    for (size_t k = 0; k < words.size(); ++k)
        WriteBE16(&out[10 + 2 * k], UInt16(words[k]));
    return out;
}

bool DecodeRegionBE(const UInt8* data, size_t size, Bands& out) {
    out.clear();
    if (size < 10) return false;
    size_t rgnSize = ReadBE16(data);
    // The stored size, and not the buffer's, limits the reading below. Bytes after it are left to
    // the caller, and a size larger than the buffer is refused.
    if (rgnSize < 10 || rgnSize > size) return false;
    if (rgnSize == 10) {
        Rect r = {SInt16(ReadBE16(data + 2)), SInt16(ReadBE16(data + 4)), SInt16(ReadBE16(data + 6)),
                  SInt16(ReadBE16(data + 8))};
        out = RectBands(r);
        return true;
    }
    size_t k = 10;
    auto next = [&](int& word) {
        if (k + 2 > rgnSize) return false;
        word = SInt16(ReadBE16(data + k));
        k += 2;
        return true;
    };
    // For a region with rows, the area comes from the rows alone and the stored box is not
    // consulted.
    if (!DecodeWords(next, out)) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace tb
