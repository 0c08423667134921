// The highlight colour of the low-memory globals: what text selections are drawn with.
#include "QuickDraw.h"

namespace {
RGBColor sHilite = {0xCCCC, 0xCCCC, 0xFFFF};
} // namespace

void LMGetHiliteRGB(RGBColor* hiliteRGBValue) {
    if (hiliteRGBValue) *hiliteRGBValue = sHilite;
}

void LMSetHiliteRGB(const RGBColor* hiliteRGBValue) {
    if (hiliteRGBValue) sHilite = *hiliteRGBValue;
}
