// The Windows Imaging Component as the still images and the JPEG codec use it: an image of a file in
// memory decoded to its size, resolution, depth, profile and pixels, and pixels encoded into a file.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "MacTypes.h"
#include "internal/StillImages.h"

namespace tb::wic {

enum class Container { JPEG, PNG, GIF, TIFF, BMP };

struct Frame {
    long count = 0; // frames of the file
    unsigned width = 0, height = 0;
    double dpiX = 0, dpiY = 0;
    short depth = 24;           // QuickTime's depth code of the frame's pixel format
    std::vector<UInt8> profile; // the frame's ICC profile when the decoder gives one
    std::vector<UInt8> pixels;  // ARGB (4 bytes a pixel), or the colour indices of an indexed frame
};
enum class Want { Info, ARGB, Indices };

// Frame `index` (1-based) of data in that container. Data the decoder refuses: codecBadDataErr; an index
// past the frames: paramErr; no imaging component: cantFindHandler.
// The frame is handed over also when its pixels fail (with the error), so that its size is known.
OSErr Decode(Container container, const UInt8* data, size_t size, long index, Want want, Frame* out);
// Frames first to last of one decoder, each handed to `each` in turn; its error stops the walk.
OSErr DecodeFrames(Container container, const UInt8* data, size_t size, long first, long last, Want want,
                   const std::function<OSErr(long index, Frame& frame)>& each);

struct Pixels {
    const UInt8* argb = nullptr; // 4 bytes a pixel, rows top to bottom
    unsigned width = 0, height = 0;
    bool grey = false, alpha = false;
    double dpiX = 72, dpiY = 72;
    float quality = -1; // JPEG: 0 to 1; below 0 the encoder's own
};
// The still exporters' pixels as the encoder takes them: size, grey, alpha (never with grey), resolution.
Pixels PixelsOf(const StillPixels& in);
// One frame encoded into a file's bytes; the encoder's failure: -8960.
OSErr Encode(Container container, const Pixels& in, std::vector<UInt8>* out);

} // namespace tb::wic
