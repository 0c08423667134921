// A QuickTime offscreen mapped through a matrix into a new one: the world's pixels decompressed
// through the matrix, its resolution the mapped pixels over the mapped points (a turn swaps them).
#include <cmath>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"
#include "imaging/posix/COffscreen.h"

namespace {

constexpr short kDitherCopy = 64;
constexpr double kOne = 65536.0;

// The rectangle's image through the matrix, and the matrix moved so that the image starts at (0, 0).
Rect MapToOrigin(MatrixRecord* matrix, Rect r) {
    TransformRect(matrix, &r, nullptr);
    TranslateMatrix(matrix, Fixed(-long(r.left) * 65536), Fixed(-long(r.top) * 65536));
    OffsetRect(&r, short(-r.left), short(-r.top));
    return r;
}

// Bounds in points at a resolution (Fixed dots per inch).
short ToPoints(short pixels, Fixed resolution) {
    return resolution > 0 ? short(std::lround(pixels * 72.0 * kOne / resolution)) : pixels;
}

Fixed ResolutionFor(short pixels, short points) {
    return points > 0 ? Fixed(std::lround(72.0 * kOne * pixels / points)) : Fixed(0x00480000);
}

} // namespace

OSErr CQTOffscreen::TransformByMatrix(CQTOffscreen** transformed, const MatrixRecord* matrix, long quality,
                                      const RGBColor* fill) {
    if (!transformed) return paramErr;
    *transformed = nullptr;
    if (!world || !givenDesc || !madeDesc || !matrix) return paramErr;
    MatrixRecord m = *matrix;
    const Rect bounds = {0, 0, height, width};
    const Rect mapped = MapToOrigin(&m, bounds);
    const short w = short(mapped.right - mapped.left), h = short(mapped.bottom - mapped.top);
    if (w <= 0 || h <= 0) return paramErr;
    // The object's own description stays as it is: the new resolution goes into a copy.
    ImageDescriptionHandle description = nullptr;
    OSErr error = GetOrigImageDesc(&description);
    if (error != noErr) return error;
    MatrixRecord scaleOnly = *matrix;
    const Rect inPoints = {0, 0, ToPoints(height, (*description)->vRes),
                           ToPoints(width, (*description)->hRes)};
    const Rect mappedPoints = MapToOrigin(&scaleOnly, inPoints);
    (*description)->hRes = ResolutionFor(w, short(mappedPoints.right - mappedPoints.left));
    (*description)->vRes = ResolutionFor(h, short(mappedPoints.bottom - mappedPoints.top));
    CQTOffscreen* made = nullptr;
    error = COffscreenFactory::NewCOffscreen(&made, description, w, h, false);
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    if (error != noErr) return error;
    if (fill) made->FillWithColor(fill);
    {
        PixMapHandle from = GetPixMapHandle(), to = made->GetPixMapHandle();
        SQTMLPixelsState fromState(world), toState(made->world);
        if (LockPixels(from) && LockPixels(to)) {
            SQTMLGWorldSetter current(made->world, nullptr);
            const long size =
                (*madeDesc)->dataSize > 0 ? long((*madeDesc)->dataSize) : GetPixRowBytes(from) * long(height);
            ImageSequence sequence = 0;
            error = DecompressSequenceBegin(&sequence, madeDesc, made->world, nullptr, nullptr, &m,
                                            kDitherCopy, nullptr, 0, CodecQ(quality), nullptr);
            if (error == noErr) {
                CodecFlags out = 0;
                error = DecompressSequenceFrameS(sequence, GetPixBaseAddr(from), size, 0, &out, nullptr);
                const OSErr ended = CDSequenceEnd(sequence);
                if (error == noErr) error = ended;
            }
        } else {
            error = paramErr;
        }
    }
    if (error != noErr) {
        delete made;
        return error;
    }
    *transformed = made;
    return noErr;
}
