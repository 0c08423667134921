// Row bytes, colours and byte order.
#include <cstring>

#include "imaging/ColorAndBytes.h"

// Works out even row sizes for pixel images, converts colours between 8 and 16 bits a channel, and
// inverts or byte-swaps memory in place, with no state kept between calls.
short CalcRowBytes(short width, short depth) {
    const long w = width;
    long bytes = 0;
    switch (depth) {
    case 1:
        bytes = (w + 7) / 8;
        break;
    case 2:
        bytes = (w + 3) / 4;
        break;
    case 4:
        bytes = (w + 1) / 2;
        break;
    case 8:
        bytes = w;
        break;
    case 16:
        bytes = 2 * w;
        break;
    // A 24-bit pixel takes four bytes like a 32-bit one, so width 10 gives 40 and not 30.
    case 24:
    case 32:
        bytes = 4 * w;
        break;
    default:
        return 0;
    }
    // Width 17 at depth 1 gives (17 + 7) / 8 = 3, which becomes 4.
    if (bytes & 1) ++bytes;
    return short(bytes);
}

short CalcPixmapRowBytes(short width, short depth) {
    return short(UInt16(CalcRowBytes(width, depth)) | 0x8000);
}

RGBColor Color32ToRGB(UInt32 color) {
    RGBColor rgb;
    // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF becomes
    // 0xFFFF.
    rgb.red = UInt16(((color >> 16) & 0xFF) * 257);
    rgb.green = UInt16(((color >> 8) & 0xFF) * 257);
    rgb.blue = UInt16((color & 0xFF) * 257);
    return rgb;
}

UInt32 RGBToColor32(const RGBColor* color) {
    if (!color) return 0;
    return (UInt32(color->red >> 8) << 16) | (UInt32(color->green >> 8) << 8) | UInt32(color->blue >> 8);
}

Boolean EqualRGB(const RGBColor* a, const RGBColor* b) {
    // Two null pointers count as equal, a null and a colour as different.
    if (!a || !b) return a == b;
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

Boolean EqualColor32(UInt32 a, UInt32 b) {
    return (a & 0x00FFFFFF) == (b & 0x00FFFFFF);
}

void invertBuffer(void* buffer, long length) {
    if (!buffer || length <= 0) return;
    UInt8* p = static_cast<UInt8*>(buffer);
    long i = 0;
    // Four bytes at a time, then the rest.
    for (; i + 4 <= length; i += 4) {
        // Copying through a local word lets the buffer start at any address, aligned or not.
        UInt32 word;
        std::memcpy(&word, p + i, 4);
        word = ~word;
        std::memcpy(p + i, &word, 4);
    }
    for (; i < length; ++i)
        p[i] = UInt8(~p[i]);
}

void SwappeShort(void* value) {
    if (!value) return;
    UInt8* b = static_cast<UInt8*>(value);
    const UInt8 t = b[0];
    b[0] = b[1];
    b[1] = t;
}

void SwappeLong(void* value) {
    if (!value) return;
    UInt8* b = static_cast<UInt8*>(value);
    UInt8 t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}
