// GIF through giflib: every frame of the file is an image, drawn as it appears in the animation (the
// frames before it laid down with their disposal), transparent parts white; comments become items.
#include <cstring>

#include <gif_lib.h>

#include "MacErrors.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

// Renders one image of a GIF by replaying its frames onto a transparent canvas. ReadGIFStill first
// passes the data through ReadGIFLayout, then lets giflib pull the bytes through ReadBytes and
// decode the whole file. For each frame up to the wanted one, LayFrame draws the opaque pixels and
// Dispose prepares the canvas for the next frame. The canvas is screen-sized ARGB whose alpha is 0
// or 0xFF until it is flattened over white.
struct Source {
    const UInt8* data;
    size_t size, at;
};

// Hands over at most what is left and advances the cursor, so at never passes size. A short count
// is how giflib learns that the data ended early.
int ReadBytes(GifFileType* gif, GifByteType* into, int n) {
    auto* s = static_cast<Source*>(gif->UserData);
    size_t count = n < 0 ? 0 : size_t(n);
    if (count > s->size - s->at) count = s->size - s->at;
    std::memcpy(into, s->data + s->at, count);
    s->at += count;
    return int(count);
}

constexpr OSType kComment = 0xA9636D74; // '©cmt'

// Lays frame i onto the canvas (alpha 0 where nothing was drawn yet).
void LayFrame(const GifFileType* gif, int i, std::vector<UInt8>* canvas) {
    const SavedImage& frame = gif->SavedImages[i];
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    // These defaults describe a frame with no graphics control block: no disposal and no
    // transparent colour. NO_TRANSPARENT_COLOR is negative, so it matches no raster index.
    GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), i, &gcb);
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
        const int cy = d.Top + y;
        // A frame may reach beyond the logical screen; parts outside are skipped because the
        // canvas has no room for them.
        if (cy < 0 || cy >= gif->SHeight) continue;
        for (int x = 0; x < d.Width; ++x) {
            const int cx = d.Left + x;
            if (cx < 0 || cx >= gif->SWidth) continue;
            const int index = frame.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
            // A skipped pixel keeps what earlier frames put there, which is how a frame changes
            // only part of the picture.
            if (index == gcb.TransparentColor || !map || index >= map->ColorCount) continue;
            UInt8* p = canvas->data() + (size_t(cy) * size_t(gif->SWidth) + size_t(cx)) * 4;
            p[0] = 0xFF, p[1] = map->Colors[index].Red, p[2] = map->Colors[index].Green,
            p[3] = map->Colors[index].Blue;
        }
    }
}

// What frame i leaves for the next one.
void Dispose(const GifFileType* gif, int i, const std::vector<UInt8>& before, std::vector<UInt8>* canvas) {
    GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), i, &gcb);
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
        *canvas = before;
    } else if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
        // The frame's rectangle goes back to alpha 0, not to the file's background colour, so it
        // ends up white unless a later frame covers it. Clipping matches LayFrame's.
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        for (int y = d.Top; y < d.Top + d.Height && y < gif->SHeight; ++y)
            for (int x = d.Left; x < d.Left + d.Width && x < gif->SWidth; ++x)
                if (x >= 0 && y >= 0)
                    std::memset(canvas->data() + (size_t(y) * size_t(gif->SWidth) + size_t(x)) * 4, 0, 4);
    }
}

} // namespace

OSErr ReadGIFStill(const UInt8* data, size_t size, long index, bool wantPixels, StillImage* out) {
    GIFLayout layout; // refuses frames too large before giflib allocates for them
    if (ReadGIFLayout(data, size, &layout) != noErr) return codecBadDataErr;
    Source source = {data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadBytes, &error);
    if (!gif) return codecBadDataErr;
    // Screen sizes above 32767 are refused because width and height are stored as short.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0 ||
        gif->SWidth > 32767 || gif->SHeight > 32767) {
        DGifCloseFile(gif, &error);
        return codecBadDataErr;
    }
    out->count = gif->ImageCount;
    if (index > out->count) {
        DGifCloseFile(gif, &error);
        return paramErr;
    }
    out->width = short(gif->SWidth);
    out->height = short(gif->SHeight);
    out->depth = 8;
    out->codec = 0x67696620; // 'gif '
    // Comments are gathered from each frame's extension blocks, whichever index was asked for.
    for (int i = 0; i < gif->ImageCount; ++i)
        for (int e = 0; e < gif->SavedImages[i].ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = gif->SavedImages[i].ExtensionBlocks[e];
            if (b.Function == COMMENT_EXT_FUNC_CODE && b.ByteCount > 0)
                out->metadata.push_back({kComment, std::vector<UInt8>(b.Bytes, b.Bytes + b.ByteCount)});
        }
    if (wantPixels && !StillPixelsFit(gif->SWidth, gif->SHeight)) {
        DGifCloseFile(gif, &error);
        return memFullErr;
    }
    if (wantPixels) {
        std::vector<UInt8> canvas(size_t(gif->SWidth) * size_t(gif->SHeight) * 4, 0), before;
        for (int i = 0; i < int(index); ++i) {
            // This copy is taken before drawing because DISPOSE_PREVIOUS must bring back the
            // canvas without frame i.
            before = canvas;
            LayFrame(gif, i, &canvas);
            // The wanted frame isn't disposed of, or it could vanish from the result. For index 3,
            // frames 0, 1 and 2 are drawn and only 0 and 1 are disposed of.
            if (i + 1 < int(index)) Dispose(gif, i, before, &canvas);
        }
        CompositeOverWhite(&canvas);
        out->pixels.swap(canvas);
    }
    DGifCloseFile(gif, &error);
    return noErr;
}

} // namespace tb
