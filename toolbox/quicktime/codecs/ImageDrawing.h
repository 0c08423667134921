// Drawing a decoder's image into pixels through a matrix, within a clip: straight from the codec into
// the target's rows when the matrix only places and scales it, through QuickDraw's copy otherwise.
#pragma once

#include "internal/QDInternal.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb::icm {

struct DrawTarget {
    PixelTarget pixels;
    Bands clip; // in the target's coordinates
    RGBColor fore = {0, 0, 0};
    RGBColor back = {0xFFFF, 0xFFFF, 0xFFFF};
    // Bytes after the last row the codec may scribble on (its converters write a little past a row's
    // end): with enough, full-width images are written straight into the rows.
    size_t slack = 0;
};
constexpr size_t kConverterSlack = 256;

// The image (of that size) holds the decoder's current frame; `srcRect` is the part drawn, in image
// coordinates, and `toTarget` maps image coordinates into the target's.
OSErr DrawImage(Decoder& decoder, int width, int height, const Rect& srcRect, const qt::Affine& toTarget,
                short mode, const DrawTarget& target);

} // namespace tb::icm
