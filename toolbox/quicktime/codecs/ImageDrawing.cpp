// Decoded images into pixel maps: the codec writes the target's rows itself where it can (placement
// and scale, a copy mode, direct pixels, nothing clipped away); otherwise the image is decoded at its
// own size and copied (CopyPixels) or resampled through the inverse matrix.
#include "quicktime/codecs/ImageDrawing.h"

#include <cmath>
#include <cstring>

#include "MacErrors.h"

namespace tb::icm {

namespace {

// Translation in m[2][0] and m[2][1] is unrestricted. A zero or negative scale fails the test, so
// a mirrored image takes the per-pixel path.
bool IsScaleAndPlace(const qt::Affine& a) {
    return a.m[0][1] == 0 && a.m[1][0] == 0 && a.m[0][2] == 0 && a.m[1][2] == 0 && a.m[2][2] == 1 &&
           a.m[0][0] > 0 && a.m[1][1] > 0;
}

bool WholeNumber(double v) {
    // The tolerance absorbs rounding error from the matrix arithmetic: 99.9999999 counts as whole,
    // 99.99 does not. Callers still have to round before converting to an integer.
    return std::fabs(v - std::round(v)) < 1e-6;
}

// target.base points into pixels, so the two must stay together; a copied Decoded would still
// point at the first one's buffer.
struct Decoded {
    std::vector<uint8_t> pixels;
    PixelTarget target;
};

OSErr DecodeAtOwnSize(Decoder& decoder, int width, int height, Decoded& out) {
    // Four bytes a pixel with no row padding. Widening to size_t before multiplying keeps large
    // images from overflowing int.
    out.pixels.resize(size_t(width) * 4 * size_t(height));
    PixelRows rows;
    rows.base = out.pixels.data();
    rows.rowBytes = long(width) * 4;
    rows.width = width;
    rows.height = height;
    rows.depth = 32;
    const OSErr err = decoder.Convert(rows);
    out.target.base = out.pixels.data();
    out.target.rowBytes = rows.rowBytes;
    out.target.bounds = Rect{0, 0, short(height), short(width)};
    out.target.depth = 32;
    out.target.direct = true;
    return err;
}

} // namespace

OSErr DrawImage(Decoder& decoder, int width, int height, const Rect& srcRect, const qt::Affine& toTarget,
                short mode, const DrawTarget& target) {
    if (!decoder.HasFrame() || width <= 0 || height <= 0) return paramErr;
    const PixelTarget& t = target.pixels;
    double left = srcRect.left, top = srcRect.top, right = srcRect.right, bottom = srcRect.bottom;
    // From here on the four edges are the bounds of srcRect in target coordinates.
    qt::TransformBounds(toTarget, left, top, right, bottom);
    const bool placed = IsScaleAndPlace(toTarget);
    // Masking out ditherCopy lets srcCopy with dithering count as a plain copy too.
    const bool copyMode = (mode & ~ditherCopy) == srcCopy;
    // Convert scales the whole frame into the rows it is given and has no way to crop, so the
    // direct path needs srcRect to be the full image, and edges that fall exactly on pixels.
    if (placed && copyMode && WholeNumber(left) && WholeNumber(top) && WholeNumber(right) &&
        WholeNumber(bottom) && srcRect.left == 0 && srcRect.top == 0 && srcRect.right == width &&
        srcRect.bottom == height && t.direct && !t.packed24 && (t.depth == 32 || t.depth == 16)) {
        const Rect dst = {short(std::lround(top)), short(std::lround(left)), short(std::lround(bottom)),
                          short(std::lround(right))};
        // The codec knows nothing of the clip, so what is left of dst after clipping must be one
        // rectangle equal to dst itself.
        const Bands visible = CombineBands(RectBands(dst), target.clip, RgnOp::Sect);
        const Rect shown = BandsBounds(visible);
        if (dst.right > dst.left && dst.bottom > dst.top && BandsAreRect(visible) &&
            EqualRect(&shown, &dst) && dst.left >= t.bounds.left && dst.top >= t.bounds.top &&
            dst.right <= t.bounds.right && dst.bottom <= t.bounds.bottom) {
            const long bpp = t.depth / 8;
            // Address of dst's top left pixel. With 32-bit pixels, bounds.left 10 and dst.left 12,
            // it lies 8 bytes into its row.
            UInt8* first =
                t.base + long(dst.top - t.bounds.top) * t.rowBytes + long(dst.left - t.bounds.left) * bpp;
            PixelRows rows;
            rows.rowBytes = t.rowBytes;
            rows.width = dst.right - dst.left;
            rows.height = dst.bottom - dst.top;
            rows.depth = t.depth;
            // What a row's converter writes past its end lands on the next row, written after it, or
            // on the slack after the last.
            const bool fullWidth = dst.left == t.bounds.left && dst.right == t.bounds.right;
            if (fullWidth && dst.bottom == t.bounds.bottom ? target.slack >= kConverterSlack : fullWidth) {
                rows.base = first;
                return decoder.Convert(rows);
            }
            // The scratch rows use the target's own stride, with slack after the last one. Only
            // the visible width is copied out, so overrun never reaches neighbouring pixels, and a
            // failed Convert leaves the target untouched.
            std::vector<UInt8> scratch(size_t(rows.rowBytes) * size_t(rows.height) + kConverterSlack);
            rows.base = scratch.data();
            const OSErr err = decoder.Convert(rows);
            if (err != noErr) return err;
            for (int y = 0; y < rows.height; ++y)
                std::memcpy(first + long(y) * t.rowBytes, scratch.data() + long(y) * rows.rowBytes,
                            size_t(rows.width) * size_t(bpp));
            return noErr;
        }
    }
    Decoded image;
    OSErr err = DecodeAtOwnSize(decoder, width, height, image);
    if (err != noErr) return err;
    if (placed) {
        const Rect dst = {short(std::lround(top)), short(std::lround(left)), short(std::lround(bottom)),
                          short(std::lround(right))};
        CopyPixels(image.target, t, srcRect, dst, mode, &target.clip, target.fore, target.back);
        return noErr;
    }
    // Any other matrix: each target pixel takes the image pixel under it.
    qt::Affine inverse;
    // A matrix without an inverse flattens the image to nothing, so there is nothing to draw and
    // that is no error.
    if (!toTarget.Inverse(inverse)) return noErr;
    // Rounding outwards keeps partly covered pixels in the box: 10.3 to 20.2 becomes 10 to 21.
    const Rect box = {short(std::floor(top)), short(std::floor(left)), short(std::ceil(bottom)),
                      short(std::ceil(right))};
    // Intersecting with the target's bounds as well as the clip keeps WriteValue inside the
    // target's rows.
    const Bands area = CombineBands(CombineBands(RectBands(box), RectBands(t.bounds), RgnOp::Sect),
                                    target.clip, RgnOp::Sect);
    // A band's xs hold start and end pairs, ends excluded: {2, 5, 9, 12} covers columns 2 to 4 and
    // 9 to 11.
    for (const Band& b : area)
        for (int v = b.top; v < b.bottom; ++v)
            for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
                for (int h = b.xs[i]; h < b.xs[i + 1]; ++h) {
                    double sx = 0, sy = 0;
                    // The pixel's centre is mapped back, not its corner, hence the added halves.
                    if (!inverse.Apply(h + 0.5, v + 0.5, sx, sy)) continue;
                    if (sx < srcRect.left || sy < srcRect.top || sx >= srcRect.right || sy >= srcRect.bottom)
                        continue;
                    // Dropping the fraction picks the pixel containing the point. Bytes run A, R,
                    // G, B, so colour starts at p[1].
                    const uint8_t* p =
                        image.pixels.data() + size_t(sy) * size_t(image.target.rowBytes) + size_t(sx) * 4;
                    // Multiplying by 257 repeats the byte, so 0xFF becomes 0xFFFF and 0x80 becomes
                    // 0x8080.
                    const RGBColor c = {UInt16(p[1] * 257), UInt16(p[2] * 257), UInt16(p[3] * 257)};
                    WriteValue(t, h, v, RGBToValue(t, c));
                }
    return noErr;
}

} // namespace tb::icm
