// Rectangle and port utilities.
#include "imaging/RectUtils.h"

namespace {

// Works out where one rectangle goes inside another and answers two questions about a port. The
// fitting functions each choose a fixed-point scale and hand it to PlaceScaled, which builds the
// result with SetUpRect and CenterRectInRect. CalcThumbnailSize first evens out unequal
// resolutions, then reuses FitRectScaledProp. A null rectangle pointer makes a function return
// with its outputs untouched.
short Width(const Rect& r) {
    return short(r.right - r.left);
}

short Height(const Rect& r) {
    return short(r.bottom - r.top);
}

// The source's size under the scale, at the box's top-left corner, centred when asked.
void PlaceScaled(const Rect& source, const Rect& box, Fixed scale, Boolean center, Rect* result) {
    // The size is read before result is written, so result may be the source itself. When centring
    // it must not be the box, which is read again afterwards.
    short w = Width(source), h = Height(source);
    // Scaled sizes round to the nearest pixel: 75 at a quarter is 18.75 and gives 19.
    if (scale != fixed1) {
        w = short(Fix2Long(FixMul(scale, Long2Fix(w))));
        h = short(Fix2Long(FixMul(scale, Long2Fix(h))));
    }
    SetUpRect(result, box.left, box.top, short(box.left + w), short(box.top + h));
    if (center) CenterRectInRect(&box, result);
}

} // namespace

void SetUpRect(Rect* rect, short left, short top, short right, short bottom) {
    if (!rect) return;
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

void CenterRectInRect(const Rect* outer, Rect* inner) {
    if (!outer || !inner) return;
    short w = Width(*inner), h = Height(*inner);
    // Half the spare width goes on the left: 40 in 100 starts 30 in. An inner rectangle wider than
    // the outer gives a negative half and overhangs both sides equally.
    short left = short(outer->left + Fix2Long(FixDiv(Long2Fix(Width(*outer) - w), Long2Fix(2))));
    short top = short(outer->top + Fix2Long(FixDiv(Long2Fix(Height(*outer) - h), Long2Fix(2))));
    SetUpRect(inner, left, top, short(left + w), short(top + h));
}

void FitRectScaledProp(const Rect* source, const Rect* box, Rect* result, Boolean center, Fixed* scale) {
    if (!source || !box || !result) return;
    Fixed s = fixed1;
    Fixed horizontal = FixRatio(Width(*box), Width(*source));
    Fixed vertical = FixRatio(Height(*box), Height(*source));
    // Starting from one caps the scale, so a small source keeps its size. A 200 by 100 source in a
    // 100 by 80 box has ratios 0.5 and 0.8, takes 0.5 and becomes 100 by 50.
    if (horizontal < s) s = horizontal;
    if (vertical < s) s = vertical;
    PlaceScaled(*source, *box, s, center, result);
    if (scale) *scale = s;
}

void XFitRectScaledProp(const Rect* source, const Rect* box, Rect* result, Boolean center, Boolean cover,
                        Fixed* scale) {
    if (!source || !box || !result) return;
    Fixed horizontal = FixRatio(Width(*box), Width(*source));
    Fixed vertical = FixRatio(Height(*box), Height(*source));
    // Not capped at one, so it can enlarge: 100 by 50 in 200 by 200 has ratios 2 and 4, giving 200
    // by 100 to fit or 400 by 200 to cover.
    Fixed s = cover ? (horizontal > vertical ? horizontal : vertical)
                    : (horizontal < vertical ? horizontal : vertical);
    PlaceScaled(*source, *box, s, center, result);
    if (scale) *scale = s;
}

// Keeps the source's size whatever the box, so a larger source extends past it.
void FitRectTruncated(const Rect* source, const Rect* box, Rect* result, Boolean center) {
    if (!source || !box || !result) return;
    PlaceScaled(*source, *box, fixed1, center, result);
}

void ConstrainRect(const Rect* bounds, Rect* rect) {
    if (!bounds || !rect) return;
    // A rectangle wholly outside collapses onto the nearest edge: 120 to 150 within 0 to 100
    // becomes 100 to 100.
    if (rect->left < bounds->left)
        rect->left = bounds->left;
    else if (rect->left > bounds->right)
        rect->left = bounds->right;
    if (rect->top < bounds->top)
        rect->top = bounds->top;
    else if (rect->top > bounds->bottom)
        rect->top = bounds->bottom;
    if (rect->right > bounds->right)
        rect->right = bounds->right;
    else if (rect->right < bounds->left)
        rect->right = bounds->left;
    if (rect->bottom > bounds->bottom)
        rect->bottom = bounds->bottom;
    else if (rect->bottom < bounds->top)
        rect->bottom = bounds->top;
    // Clamping keeps the edges in order, so with ordered bounds this acts only on a rectangle that
    // came in inverted.
    if (rect->left > rect->right) rect->left = rect->right;
    if (rect->top > rect->bottom) rect->top = rect->bottom;
}

void CalcThumbnailSize(short imageWidth, short imageHeight, Fixed hRes, Fixed vRes, short maxWidth,
                       short maxHeight, short* width, short* height, Fixed* hScale, Fixed* vScale) {
    Rect box, image;
    SetUpRect(&box, 0, 0, maxWidth, maxHeight);
    SetUpRect(&image, 0, 0, imageWidth, imageHeight);
    Fixed axisH = fixed1, axisV = fixed1;
    Rect square = image;
    if (Fix2X(hRes) != Fix2X(vRes)) {
        // Square pixels: the axis of the finer resolution shrinks.
        if (Fix2X(hRes) > Fix2X(vRes)) {
            // For 200 by 100 pixels at 144 by 72 the factor is 0.5, making the image 100 by 100
            // before it is fitted.
            axisH = FixDiv(vRes, hRes);
            square.right = short(square.left + Fix2Long(FixMul(Long2Fix(Width(image)), axisH)));
        } else {
            axisV = FixDiv(hRes, vRes);
            square.bottom = short(square.top + Fix2Long(FixMul(Long2Fix(Height(image)), axisV)));
        }
    }
    Rect fitted;
    Fixed fit = fixed1;
    FitRectScaledProp(&square, &box, &fitted, false, &fit);
    if (width) *width = Width(fitted);
    if (height) *height = Height(fitted);
    // Both steps combine into one factor from original pixels to thumbnail pixels.
    if (hScale) *hScale = FixMul(fit, axisH);
    if (vScale) *vScale = FixMul(fit, axisV);
}

Boolean IsColorGrafPort(GrafPtr port) {
    // Null stands for the current port.
    if (!port) GetPort(&port);
    return IsPortColor(port);
}

short GetPortPixelDepth(GrafPtr port) {
    if (!port) GetPort(&port);
    if (!IsPortColor(port)) return 1;
    PixMapHandle pm = GetPortPixMap(port);
    return pm ? GetPixDepth(pm) : short(1);
}
