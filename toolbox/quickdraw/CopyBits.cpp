// CopyBits and CopyMask: pixels between bit maps and pixel maps of any depths, scaled nearest-neighbour,
// in the source transfer modes, clipped to a mask region and, into the current port, to its clip.
#include <cstring>
#include <unordered_map>

#include "MacMemory.h"
#include "internal/QDInternal.h"

namespace tb {

namespace {

// Walks the destination's clipped bands row by row, maps each destination pixel back to a source
// pixel, and either moves the raw value or converts it through RGB and applies the transfer mode.
// CopyBits chooses the route: a destination that is the current port's own pixel map goes to the
// port's bottleneck or StdBits, which records the call and adds the port's clip, while another bit
// map is handed straight to CopyPixels. CopyMask turns the mask's inked pixels into bands and
// passes them as the clip; PlotCIcon feeds it an icon's locked data. SyncBaseAddr runs before a
// target is built from a port, because the target takes the pixel address with it.
bool SameTables(CTabHandle a, CTabHandle b) {
    if (a == b) return true;
    if (!a || !b || !*a || !*b) return false;
    Size sa = GetHandleSize(reinterpret_cast<Handle>(a)), sb = GetHandleSize(reinterpret_cast<Handle>(b));
    if (sa != sb || (**a).ctSize != (**b).ctSize) return false;
    // ctSize holds the last index, so 255 means 256 entries. Both blocks have equal sizes by now,
    // so checking the count against one of them covers both before the memory compare.
    long count = long((**a).ctSize) + 1;
    if (Size(offsetof(ColorTable, ctTable) + count * sizeof(ColorSpec)) > sa) return false;
    return std::memcmp((**a).ctTable, (**b).ctTable, count * sizeof(ColorSpec)) == 0;
}

// True when the same number means the same colour at both ends, which lets CopyPixels move values
// without going through RGB. Direct maps and plain bit maps need no table check; indexed maps must
// also agree entry by entry.
bool SameFormat(const PixelTarget& s, const PixelTarget& d) {
    if (s.depth != d.depth || s.packed24 != d.packed24 || s.bitMap != d.bitMap) return false;
    if (s.direct || s.bitMap) return true;
    return SameTables(s.table, d.table);
}

bool IsWhite(const RGBColor& c) {
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
}

bool SameColor(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

RGBColor InvertColor(const RGBColor& c) {
    return RGBColor{UInt16(~c.red), UInt16(~c.green), UInt16(~c.blue)};
}

// Converts colours to destination values, remembering the answers (indexed look-ups are slow).
class ValueCache {
public:
    // Keeps a reference, so the target has to outlive the cache. CopyPixels makes a new cache per
    // call, so answers are not carried over to a target with another table.
    explicit ValueCache(const PixelTarget& t) : fTarget(t) {}
    UInt32 Get(const RGBColor& c) {
        if (fTarget.direct) return RGBToValue(fTarget, c);
        // Three 16-bit channels fill bits 0 to 47 without overlap, so two different colours cannot
        // share a key: pure red becomes 0xFFFF00000000.
        UInt64 key = (UInt64(c.red) << 32) | (UInt64(c.green) << 16) | c.blue;
        auto it = fCache.find(key);
        if (it != fCache.end()) return it->second;
        UInt32 v = RGBToValue(fTarget, c);
        fCache.emplace(key, v);
        return v;
    }

private:
    const PixelTarget& fTarget;
    std::unordered_map<UInt64, UInt32> fCache;
};

} // namespace

// The rectangles set the scale, and `clip` is in destination coordinates; null means no clip
// beyond dstRect and the destination's bounds. Empty or inverted rectangles draw nothing, which
// also keeps the later divisions by dw and dh away from zero.
void CopyPixels(const PixelTarget& src, const PixelTarget& dst, const Rect& srcRect, const Rect& dstRect,
                short mode, const Bands* clip, const RGBColor& fore, const RGBColor& back) {
    long sw = long(srcRect.right) - srcRect.left, sh = long(srcRect.bottom) - srcRect.top;
    long dw = long(dstRect.right) - dstRect.left, dh = long(dstRect.bottom) - dstRect.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    Bands area = CombineBands(RectBands(dstRect), RectBands(dst.bounds), RgnOp::Sect);
    if (clip) area = CombineBands(area, *clip, RgnOp::Sect);
    if (area.empty()) return;
    // The dither flag is an extra bit on top of the mode. Stripping it lets srcCopy + ditherCopy
    // match srcCopy below; no dithering is done.
    mode = short(mode & ~ditherCopy);
    // A one-bit source takes the fore and back colours. With black on white the stored bits
    // already say the right thing, so the raw path stays open; with other colours it must be
    // closed.
    const bool colorize = src.depth == 1 && (!SameColor(fore, RGBColor{0, 0, 0}) || !IsWhite(back));
    const bool raw = mode == srcCopy && SameFormat(src, dst) && !colorize;
    const bool unscaled = sw == dw && sh == dh;
    // Zero for depths below a byte, which sends them to the per-pixel loop; 16 gives 2 and 32
    // gives 4.
    const int bytesPerPixel = dst.depth >= 8 && dst.depth % 8 == 0 ? dst.depth / 8 : 0;
    ValueCache cache(dst);
    const UInt32 foreValue = RGBToValue(dst, fore), backValue = RGBToValue(dst, back);
    for (const Band& b : area)
        for (int v = b.top; v < b.bottom; ++v) {
            // Rows of `area` lie inside dstRect, so the offset is not negative and the division
            // rounds down. Two source rows over four destination rows give 0, 0, 1, 1. A row that
            // lands outside the source leaves the destination as it was.
            long sy = srcRect.top + (long(v) - dstRect.top) * sh / dh;
            if (sy < src.bounds.top || sy >= src.bounds.bottom) continue;
            for (size_t i = 0; i + 1 < b.xs.size(); i += 2) {
                int left = b.xs[i], right = b.xs[i + 1];
                if (raw && unscaled && bytesPerPixel) {
                    // Whole rows of whole bytes: one move, within the source's bounds.
                    long sl = srcRect.left + (left - dstRect.left), sr = sl + (right - left);
                    // Trimming the source must shift the destination edge by the same count, or
                    // the image slides. With source bounds starting at 0, sl = -3 and left = 10,
                    // the copy starts at source 0 and destination 13.
                    if (sl < src.bounds.left) {
                        left += int(src.bounds.left - sl);
                        sl = src.bounds.left;
                    }
                    if (sr > src.bounds.right) {
                        right -= int(sr - src.bounds.right);
                        sr = src.bounds.right;
                    }
                    if (left >= right) continue;
                    const UInt8* from = src.base + (sy - src.bounds.top) * src.rowBytes +
                                        (sl - src.bounds.left) * bytesPerPixel;
                    UInt8* to = dst.base + long(v - dst.bounds.top) * dst.rowBytes +
                                long(left - dst.bounds.left) * bytesPerPixel;
                    // memmove rather than memcpy, since a copy within one pixel map can have
                    // overlapping spans in the same row.
                    std::memmove(to, from, size_t(right - left) * bytesPerPixel);
                    continue;
                }
                for (int h = left; h < right; ++h) {
                    long sx = srcRect.left + (long(h) - dstRect.left) * sw / dw;
                    if (sx < src.bounds.left || sx >= src.bounds.right) continue;
                    UInt32 sv = ReadValue(src, int(sx), int(sy));
                    if (raw) {
                        WriteValue(dst, h, v, sv);
                        continue;
                    }
                    RGBColor c = ValueToRGB(src, sv);
                    if (src.depth == 1) c = sv ? fore : back;
                    // For one-bit sources ink follows the bit, whatever colour it is given. For
                    // deeper sources anything but exact white is ink, so a very light grey still
                    // counts.
                    bool ink = src.depth == 1 ? sv != 0 : !IsWhite(c);
                    switch (mode) {
                    case srcCopy:
                        WriteValue(dst, h, v, cache.Get(c));
                        break;
                    case srcOr:
                        // A deeper source lays down its own colour here; only a one-bit source
                        // uses the fore colour.
                        if (ink) WriteValue(dst, h, v, src.depth == 1 ? foreValue : cache.Get(c));
                        break;
                    case srcXor:
                        // Xor inverts what is already in the destination; the source decides
                        // where, not with which colour.
                        if (ink) WriteValue(dst, h, v, InvertValue(dst, ReadValue(dst, h, v)));
                        break;
                    case srcBic:
                        if (ink) WriteValue(dst, h, v, backValue);
                        break;
                    case notSrcCopy:
                        WriteValue(dst, h, v, cache.Get(InvertColor(c)));
                        break;
                    case notSrcOr:
                        if (!ink) WriteValue(dst, h, v, foreValue);
                        break;
                    case notSrcXor:
                        if (!ink) WriteValue(dst, h, v, InvertValue(dst, ReadValue(dst, h, v)));
                        break;
                    case notSrcBic:
                        if (!ink) WriteValue(dst, h, v, backValue);
                        break;
                    case transparent:
                        // The match with the back colour is exact in all three channels. Clear
                        // bits of a one-bit source were given the back colour above, so they are
                        // skipped.
                        if (!SameColor(c, back)) WriteValue(dst, h, v, cache.Get(c));
                        break;
                    default: // the arithmetic modes and hilite copy
                        WriteValue(dst, h, v, cache.Get(c));
                        break;
                    }
                }
            }
        }
}

} // namespace tb

namespace {

// Compares addresses, not contents: a caller's copy of the port's bit map does not match and is
// treated as a separate destination.
bool IsPortBits(GrafPtr port, const BitMap* bits) {
    return port && port->pixMap && *port->pixMap && reinterpret_cast<const BitMap*>(*port->pixMap) == bits;
}

} // namespace

void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, short mode, RgnHandle maskRgn) {
    if (!srcBits || !srcRect || !dstRect) return;
    GrafPtr p = tb::CurrentPort();
    // Recording comes before the region test, so a call made while a region is open still reaches
    // RecordBits although no pixels are drawn.
    tb::RecordBits(p, srcBits, *srcRect, *dstRect, mode, maskRgn);
    if (p->rgnSave) return;
    tb::SyncBaseAddr(p);
    tb::PixelTarget src, dst;
    if (!tb::TargetFromBits(srcBits, src) || !tb::TargetFromPort(p, dst)) return;
    tb::Bands clip = tb::DrawClip(p);
    // The mask region can only narrow the port's clip; null leaves the clip as it is.
    if (maskRgn) clip = tb::CombineBands(clip, tb::RegionBands(maskRgn), tb::RgnOp::Sect);
    tb::CopyPixels(src, dst, *srcRect, *dstRect, mode, &clip, p->fg, p->bg);
}

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect,
              short mode, RgnHandle maskRgn) {
    if (!srcBits || !dstBits || !srcRect || !dstRect) {
        tb::SetQDError(paramErr);
        return;
    }
    tb::SetQDError(noErr);
    GrafPtr p = tb::CurrentPort();
    tb::SyncBaseAddr(p);
    if (IsPortBits(p, dstBits)) {
        // Into the current port: through its bottleneck, so pictures record it and its clip applies.
        if (p->hasProcs && p->procs.bitsProc)
            p->procs.bitsProc(srcBits, srcRect, dstRect, mode, maskRgn);
        else
            StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
        return;
    }
    tb::PixelTarget src, dst;
    if (!tb::TargetFromBits(srcBits, src) || !tb::TargetFromBits(dstBits, dst)) {
        tb::SetQDError(paramErr);
        return;
    }
    tb::Bands clip;
    // No port clip applies on this route, though the colours still come from the current port. The
    // pointer passed on tells "no mask" from "empty mask": null copies everything within bounds,
    // while an empty region blocks the whole copy.
    if (maskRgn) clip = tb::RegionBands(maskRgn);
    tb::CopyPixels(src, dst, *srcRect, *dstRect, mode, maskRgn ? &clip : nullptr, p->fg, p->bg);
}

void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect) {
    tb::PixelTarget src, mask, dst;
    if (!srcRect || !maskRect || !dstRect || !tb::TargetFromBits(srcBits, src) ||
        !tb::TargetFromBits(maskBits, mask) || !tb::TargetFromBits(dstBits, dst))
        return;
    // The mask's inked pixels, mapped to the destination, are the clip of a plain copy.
    std::map<int, std::vector<int>> rows;
    long mw = long(maskRect->right) - maskRect->left, mh = long(maskRect->bottom) - maskRect->top;
    long dw = long(dstRect->right) - dstRect->left, dh = long(dstRect->bottom) - dstRect->top;
    if (mw <= 0 || mh <= 0 || dw <= 0 || dh <= 0) return;
    for (int v = dstRect->top; v < dstRect->bottom; ++v) {
        // The mask is scaled on its own, independently of the source: a 16-row mask over 32 rows
        // sends destination offset 5 to mask offset 2.
        long my = maskRect->top + (long(v) - dstRect->top) * mh / dh;
        if (my < mask.bounds.top || my >= mask.bounds.bottom) continue;
        for (int h = dstRect->left; h < dstRect->right; ++h) {
            long mx = maskRect->left + (long(h) - dstRect->left) * mw / dw;
            if (mx < mask.bounds.left || mx >= mask.bounds.right) continue;
            UInt32 value = tb::ReadValue(mask, int(mx), int(my));
            RGBColor c = tb::ValueToRGB(mask, value);
            bool ink = mask.bitMap ? value != 0 : !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
            if (!ink) continue;
            std::vector<int>& row = rows[v];
            // h rises through the row, so an inked pixel that touches the last span extends it.
            // Pixels 3, 4, 5 and 8 become the pairs 3-6 and 8-9.
            if (!row.empty() && row.back() == h)
                row.back() = h + 1;
            else {
                row.push_back(h);
                row.push_back(h + 1);
            }
        }
    }
    tb::Bands clip = tb::BandsFromRows(rows);
    GrafPtr p = tb::CurrentPort();
    if (IsPortBits(p, dstBits)) clip = tb::CombineBands(clip, tb::DrawClip(p), tb::RgnOp::Sect);
    // Black and white are passed instead of the port's colours, so a one-bit source is copied
    // uncoloured.
    tb::CopyPixels(src, dst, *srcRect, *dstRect, srcCopy, &clip, RGBColor{0, 0, 0},
                   RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
}

void PlotCIcon(const Rect* theRect, CIconHandle theIcon) {
    if (!theRect || !theIcon || !*theIcon || !(**theIcon).iconData) return;
    Handle data = (**theIcon).iconData;
    Handle iconHandle = reinterpret_cast<Handle>(theIcon);
    // The states are saved before locking and put back at the end, so handles that the caller had
    // already locked stay locked.
    SInt8 state = HGetState(data), iconState = HGetState(iconHandle);
    HLock(data);
    HLock(iconHandle);
    CIcon& icon = **theIcon;
    // The pixel map and mask are local copies given real base addresses, leaving the icon's own
    // fields untouched. Those addresses and the `icon` reference hold only while both blocks are
    // locked, so the unlocking comes after CopyMask.
    PixMap pixels = icon.iconPMap;
    pixels.baseAddr = *data;
    BitMap mask = icon.iconMask;
    mask.baseAddr = reinterpret_cast<Ptr>(icon.iconMaskData);
    GrafPtr port = tb::CurrentPort();
    CopyMask(reinterpret_cast<const BitMap*>(&pixels), &mask, GetPortBitMapForCopyBits(port), &pixels.bounds,
             &mask.bounds, theRect);
    HSetState(iconHandle, iconState);
    HSetState(data, state);
}
