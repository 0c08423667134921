// Regions as the managers work on them: horizontal bands, each a run of rows with the same sorted list
// of [left, right) spans. Canonical (bands sorted, none empty, neighbours that repeat merged), so two
// equal areas have equal bands. RgnHandles hold the classic inversion-point form; these convert.
#pragma once

#include <vector>

#include "QuickDraw.h"

namespace tb {

struct Band {
    int top;
    int bottom;
    std::vector<int> xs; // pairs: left, right
    bool operator==(const Band& o) const { return top == o.top && bottom == o.bottom && xs == o.xs; }
};
typedef std::vector<Band> Bands;

enum class RgnOp { Sect, Union, Diff, Xor };

Bands RectBands(const Rect& r);
Bands RectBands(int left, int top, int right, int bottom);
Bands CombineBands(const Bands& a, const Bands& b, RgnOp op);
Bands OffsetBands(const Bands& a, int dh, int dv);
Rect BandsBounds(const Bands& a);
bool BandsContain(const Bands& a, int h, int v);
bool BandsAreRect(const Bands& a);
// Shrinks (positive) or grows (negative) an area by dh horizontally and dv vertically.
Bands InsetBands(const Bands& a, int dh, int dv);
// Maps an area from one rectangle to another (scaling each edge as MapRect scales corners).
Bands MapBands(const Bands& a, const Rect& from, const Rect& to);

// A region handle's area; false (and empty) when the handle is not a readable region.
bool ReadRegion(RgnHandle rgn, Bands& out);
Bands RegionBands(RgnHandle rgn);
// Stores an area in a region handle (resizing it); false when memory runs out (QDError is set).
bool WriteRegion(RgnHandle rgn, const Bands& bands);

// The classic region form in big-endian bytes (PICT data) and back.
std::vector<UInt8> EncodeRegionBE(const Bands& bands);
bool DecodeRegionBE(const UInt8* data, size_t size, Bands& out);

} // namespace tb
