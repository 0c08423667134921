// GIF through the Windows Imaging Component: every frame of the file is an image, drawn as it appears
// in the animation (the frames before it laid down with their disposal), transparent parts white. The
// frames' places, colour tables and disposal come from the file's blocks, their colour indices from
// the decoder; comments become items.
#include <cstring>

#include "MacErrors.h"
#include "components/stills/win/WICImaging.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

constexpr OSType kComment = 0xA9636D74; // '©cmt'

// Draws one frame's colour indices onto the canvas, clipped to both the frame's own rectangle and
// the canvas. The palette holds three bytes per colour.
void LayFrame(const GIFLayout& gif, const GIFFrame& f, const wic::Frame& indices,
              std::vector<UInt8>* canvas) {
    const size_t colours = f.palette.size() / 3;
    for (unsigned y = 0; y < indices.height && int(y) < f.height; ++y) {
        const int cy = f.top + int(y);
        if (cy < 0 || cy >= gif.height) continue;
        for (unsigned x = 0; x < indices.width && int(x) < f.width; ++x) {
            const int cx = f.left + int(x);
            if (cx < 0 || cx >= gif.width) continue;
            const int index = indices.pixels[size_t(y) * indices.width + x];
            // A skipped pixel keeps what earlier frames left there. The second test also keeps an
            // index beyond the colour table from reading past the palette.
            if (index == f.transparent || size_t(index) >= colours) continue;
            // Four bytes per pixel in rows of the canvas width: on a canvas 10 wide, column 3 of
            // row 2 starts at (2 * 10 + 3) * 4 = 92.
            UInt8* p = canvas->data() + (size_t(cy) * size_t(gif.width) + size_t(cx)) * 4;
            p[0] = 0xFF, p[1] = f.palette[3 * size_t(index)], p[2] = f.palette[3 * size_t(index) + 1],
            p[3] = f.palette[3 * size_t(index) + 2];
        }
    }
}

// Prepares the canvas for the next frame. Disposal 3 brings back the canvas from before this
// frame, 2 clears the frame's rectangle to transparent, and any other value leaves the frame in
// place.
void Dispose(const GIFLayout& gif, const GIFFrame& f, const std::vector<UInt8>& before,
             std::vector<UInt8>* canvas) {
    if (f.disposal == 3) {
        *canvas = before;
    } else if (f.disposal == 2) {
        for (int y = f.top; y < f.top + f.height && y < gif.height; ++y)
            for (int x = f.left; x < f.left + f.width && x < gif.width; ++x)
                if (x >= 0 && y >= 0)
                    std::memset(canvas->data() + (size_t(y) * size_t(gif.width) + size_t(x)) * 4, 0, 4);
    }
}

} // namespace

OSErr ReadGIFStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    GIFLayout gif;
    if (ReadGIFLayout(data, size, &gif) != noErr) return codecBadDataErr;
    if (gif.width <= 0 || gif.height <= 0 || gif.width > 32767 || gif.height > 32767) return codecBadDataErr;
    out->count = long(gif.frames.size());
    if (index > out->count) return paramErr;
    out->width = short(gif.width);
    out->height = short(gif.height);
    out->depth = 8;
    out->codec = 0x67696620; // 'gif '
    for (const auto& c : gif.comments)
        out->metadata.push_back({kComment, c});
    if (!wantPixels) {
        // Only the first frame's information is requested, and its result becomes the result of
        // the call.
        wic::Frame first; // the decoder must take the file too
        return wic::Decode(wic::Container::GIF, data, size, 1, wic::Want::Info, &first);
    }
    if (!StillPixelsFit(gif.width, gif.height)) return memFullErr;
    // All zeros means fully transparent, so places no frame covers have no colour of their own.
    std::vector<UInt8> canvas(size_t(gif.width) * size_t(gif.height) * 4, 0), before;
    // Frames 1 to index are all decoded, since each is drawn over what the earlier ones left.
    OSErr error = wic::DecodeFrames(wic::Container::GIF, data, size, 1, index, wic::Want::Indices,
                                    [&](long i, wic::Frame& frame) -> OSErr {
                                        // Frame numbers start at 1. The decoder may find more
                                        // frames than the layout lists, so this must precede the
                                        // lookup below.
                                        if (size_t(i) > gif.frames.size() || frame.pixels.empty())
                                            return codecBadDataErr;
                                        const GIFFrame& f = gif.frames[size_t(i - 1)];
                                        // Taken before the frame is drawn, because disposal 3
                                        // needs the canvas without it.
                                        before = canvas;
                                        LayFrame(gif, f, frame, &canvas);
                                        // The requested frame is not disposed of, or it could
                                        // vanish from its own picture: for index 3, frames 1 and 2
                                        // are disposed of and 3 stays.
                                        if (i < index) Dispose(gif, f, before, &canvas);
                                        return noErr;
                                    });
    // The index already passed the check against the layout, so a paramErr here means the decoder
    // disagrees with the file's blocks, which is reported as bad data.
    if (error != noErr) return error == paramErr ? codecBadDataErr : error;
    CompositeOverWhite(&canvas);
    out->pixels.swap(canvas);
    return noErr;
}

} // namespace tb
