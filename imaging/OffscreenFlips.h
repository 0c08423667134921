// Pixel flips and quarter turns of offscreens, for every pixel size from 1 to 32 bits: kernels over a
// PixInfo block and forms over pixel maps and graphics worlds, with the orientation states they
// compose. A class of static members of its own: the offscreen utilities do not derive from it, and no
// registered command flips or turns an image.
#pragma once

#include "QuickDraw.h"

// The pixels of a locked map: row r starts at baseAddr + r * rowBytes; pixels of 1, 2 and 4 bits are
// packed from the most significant bit.
struct PixInfo {
    Ptr baseAddr;
    long rowBytes;
    Rect bounds;
    OSType pixelFormat; // the map's pixel format, or its pixel size when that is 0
};

class COffscreenFlips {
public:
    static OSErr ValidatePixInfo(const PixInfo& info);
    static OSErr FlipPixelsHorz(const PixInfo& info);
    static OSErr FlipPixelsVert(const PixInfo& info);
    static OSErr FlipPixelsBoth(const PixInfo& info);
    // Source pixel (x, y) goes to destination (height - 1 - y, x).
    static OSErr RotatePixels90(const PixInfo& source, const PixInfo& destination);
    static OSErr RotatePixels90_BW2(const PixInfo& source, const PixInfo& destination);
    static OSErr RotatePixels90_BW(const PixInfo& source, const PixInfo& destination);

    static OSErr FlipOffscreenHorz(PixMapHandle pixMap);
    static OSErr FlipOffscreenVert(PixMapHandle pixMap);
    static OSErr FlipOffscreenBoth(PixMapHandle pixMap);
    static OSErr RotateOffscreen90(PixMapHandle source, PixMapHandle destination);
    static OSErr FlipOffscreenHorz(GWorldPtr world);
    static OSErr FlipOffscreenVert(GWorldPtr world);
    static OSErr FlipOffscreenBoth(GWorldPtr world);
    static OSErr RotateOffscreen90(GWorldPtr source, GWorldPtr destination);

    // States: flip bits in the low byte (1 horizontal, 2 vertical), 0x100 when a clockwise quarter turn
    // comes first. Each answers the state after applying the flip or the turns.
    static long TransformFlip(long state, long kind);
    static long TransformRotate(long state, long turns);
};
