// The blocks of a GIF file walked without decoding: the screen, each frame's place, colour table,
// disposal and transparent colour, and the comments. The frames' sizes are checked here so that no
// decoder is asked to allocate for a hostile one.
#include "MacErrors.h"
#include "internal/StillContainers.h"
#include "internal/StillImages.h"

namespace tb {
namespace {

struct Reader {
    const UInt8* data;
    size_t size, at = 0;
    bool Has(size_t n) const { return n <= size - at; }
    unsigned U8() { return data[at++]; }
    unsigned LE16() {
        const unsigned v = unsigned(data[at]) | unsigned(data[at + 1]) << 8;
        at += 2;
        return v;
    }
    // The data sub-blocks that follow, appended to `into` when given; false when they run past the end.
    bool SubBlocks(std::vector<UInt8>* into) {
        for (;;) {
            if (!Has(1)) return false;
            const unsigned n = U8();
            if (n == 0) return true;
            if (!Has(n)) return false;
            if (into) into->insert(into->end(), data + at, data + at + n);
            at += n;
        }
    }
};

} // namespace

OSErr ReadGIFLayout(const UInt8* data, size_t size, GIFLayout* out) {
    *out = GIFLayout();
    Reader r = {data, size};
    if (size < 13 || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') return codecBadDataErr;
    r.at = 6;
    out->width = int(r.LE16());
    out->height = int(r.LE16());
    const unsigned packed = r.U8();
    r.at += 2; // background colour, aspect
    std::vector<UInt8> screenPalette;
    if (packed & 0x80) {
        const size_t n = size_t(3) << ((packed & 7) + 1);
        if (!r.Has(n)) return codecBadDataErr;
        screenPalette.assign(data + r.at, data + r.at + n);
        r.at += n;
    }
    GIFFrame next;
    size_t allPixels = 0;
    while (r.Has(1)) {
        const unsigned kind = r.U8();
        if (kind == 0x3B) break; // trailer
        if (kind == 0x21) {
            if (!r.Has(1)) return codecBadDataErr;
            const unsigned label = r.U8();
            std::vector<UInt8> body;
            if (!r.SubBlocks(&body)) return codecBadDataErr;
            if (label == 0xF9 && body.size() >= 4) {
                next.disposal = (body[0] >> 2) & 7;
                next.transparent = (body[0] & 1) ? int(body[3]) : -1;
            } else if (label == 0xFE && !body.empty()) {
                out->comments.push_back(body);
            }
            continue;
        }
        if (kind != 0x2C || !r.Has(9)) return codecBadDataErr;
        GIFFrame frame = next;
        next = GIFFrame();
        frame.left = int(r.LE16());
        frame.top = int(r.LE16());
        frame.width = int(r.LE16());
        frame.height = int(r.LE16());
        const unsigned local = r.U8();
        const size_t framePixels = size_t(frame.width) * size_t(frame.height);
        if (framePixels > kMaxStillPixels || framePixels > 4 * kMaxStillPixels - allPixels)
            return codecBadDataErr;
        allPixels += framePixels;
        if (local & 0x80) {
            const size_t n = size_t(3) << ((local & 7) + 1);
            if (!r.Has(n)) return codecBadDataErr;
            frame.palette.assign(data + r.at, data + r.at + n);
            r.at += n;
        } else {
            frame.palette = screenPalette;
        }
        if (!r.Has(1)) return codecBadDataErr;
        r.at += 1; // the LZW code size
        if (!r.SubBlocks(nullptr)) return codecBadDataErr;
        out->frames.push_back(std::move(frame));
    }
    return out->frames.empty() ? codecBadDataErr : noErr;
}

} // namespace tb
