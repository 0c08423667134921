// The design-mode picture shared by the movie area and the video-capture area.
#include "movie/area/AreaPlaceholder.h"

#include <cstdio>
#include <cstring>

#include "framework/FourDPlug.h"
#include "framework/utils/StateSavers.h"

namespace {

// Paints a static text card with QuickDraw: DrawAreaPlaceholder erases the rectangle, has DrawLine
// write four lines at fixed distances below its top, and draws the frame last. DrawLine turns each
// C string into the length-prefixed form DrawString takes, cutting it at 255 bytes because the
// length has to fit in one byte.
void DrawLine(short h, short v, const char* text) {
    unsigned char p[256];
    const size_t n = std::strlen(text) > 255 ? 255 : std::strlen(text);
    p[0] = UInt8(n);
    std::memcpy(p + 1, text, n);
    MoveTo(h, v);
    DrawString(p);
}

} // namespace

void DrawAreaPlaceholder(const Rect* rect, const unsigned char* name, const char* caption) {
    if (!rect) return;
    STextState text;
    TextFont(applFont);
    TextSize(9);
    EraseRect(rect);
    char line[600];
    char product[256] = "";
    if (gFourDPlug) gFourDPlug->GetProductFullNameC(product);
    const short h = short(rect->left + 4);
    DrawLine(h, short(rect->top + 14), product);
    DrawLine(h, short(rect->top + 62), caption);
    // The name carries its length in its first byte and need not end in a zero, so that byte
    // bounds the copy.
    std::snprintf(line, sizeof line, "Variable: %.*s", name ? int(name[0]) : 0,
                  name ? reinterpret_cast<const char*>(name + 1) : "");
    DrawLine(h, short(rect->top + 74), line);
    std::snprintf(line, sizeof line, "Width x Height = %d x %d", rect->right - rect->left,
                  rect->bottom - rect->top);
    DrawLine(h, short(rect->top + 86), line);
    FrameRect(rect);
}
