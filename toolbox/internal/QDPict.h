// Pictures inside QuickDraw: the recorder an open picture keeps on its port, and the pixel-data codecs
// (PackBits on bytes and on 16-bit words) shared by recording and drawing.
#pragma once

#include <vector>

#include "QuickDraw.h"
#include "internal/ByteOrder.h"
#include "internal/QDRegions.h"

namespace tb {

struct PictRecorder {
    PicHandle pic = nullptr;
    std::vector<UInt8> data; // everything after the picture's size and frame
    Rect frame = {0, 0, 0, 0};
    // The state last recorded, so that only changes are written.
    RGBColor fg = {0, 0, 0};
    RGBColor bg = {0xFFFF, 0xFFFF, 0xFFFF};
    Point pnSize = {1, 1};
    short pnMode = patCopy;
    Pattern pnPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Pattern fillPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Pattern bkPat = {{0, 0, 0, 0, 0, 0, 0, 0}};
};

void PackBitsBytes(const UInt8* src, size_t n, std::vector<UInt8>& out);
void PackBitsWords(const UInt8* src, size_t words, std::vector<UInt8>& out);
// Unpacks exactly `n` bytes (or `words` words) from `packed` bytes; false on damaged data.
bool UnpackBitsBytes(const UInt8* packed, size_t packedSize, UInt8* dst, size_t n);
bool UnpackBitsWords(const UInt8* packed, size_t packedSize, UInt8* dst, size_t words);

// Pixel rows of an image in a picture: the rows as stored (packed or not, per the pixel map's pack
// type and row length), read into `pixels` as the unpacked pixel map of that depth (32-bit rows as
// A, R, G, B bytes). False on damaged data.
bool ReadPictPixels(BEReader& r, long rowBytes, int rows, int width, short depth, short packType,
                    short cmpCount, std::vector<UInt8>& pixels, long& outRowBytes);
// Writes pixel rows for a picture (PackBits for rows of 8 bytes or more).
void WritePictPixels(std::vector<UInt8>& out, const UInt8* rowsData, long rowBytes, int rows, int width,
                     short depth);

} // namespace tb
