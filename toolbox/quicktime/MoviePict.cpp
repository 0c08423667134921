// Pictures of a movie's frames: the visible uncompressed video tracks ('raw ', 24 or 32 bits) at a
// time, composed back to front through their matrices into the movie box, as a version 2 PICT with one
// DirectBitsRect. No frame at that time: no picture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"

namespace {

using namespace tb::qt;
using tb::qtf::Bytes;

constexpr long kMaxRowBytes = 0x3FFF; // what a pixel map's rowBytes holds

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

// The image of a video sample: 'raw ' pixels, rows of width * depth / 8 bytes (padded rows allowed).
bool DrawFrame(const TrackObject& t, const Bytes& description, const Bytes& sample, const Affine& toCanvas,
               Canvas& canvas) {
    if (description.size() < 86 || tb::ReadBE32(description.data() + 4) != kRawCodecType) return false;
    const int width = int16_t(tb::ReadBE16(description.data() + 32));
    const int height = int16_t(tb::ReadBE16(description.data() + 34));
    const int depth = int16_t(tb::ReadBE16(description.data() + 82));
    if (width <= 0 || height <= 0 || (depth != 32 && depth != 24)) return false;
    const size_t bpp = size_t(depth / 8);
    const size_t minRow = size_t(width) * bpp;
    if (sample.size() < minRow * size_t(height)) return false;
    const size_t rowBytes =
        sample.size() / size_t(height) >= minRow ? sample.size() / size_t(height) : minRow;

    // Image pixels -> track box -> movie -> canvas; each canvas pixel samples the image through the inverse.
    Affine toTrack = Affine::Identity();
    const double tw = FixedToDouble(t.data.width), th = FixedToDouble(t.data.height);
    toTrack.m[0][0] = tw > 0 ? tw / width : 1.0;
    toTrack.m[1][1] = th > 0 ? th / height : 1.0;
    const Affine full = toTrack * toCanvas;
    Affine inverse;
    if (!full.Inverse(inverse)) return false;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            double sx = 0, sy = 0;
            if (!inverse.Apply(x + 0.5, y + 0.5, sx, sy)) continue;
            if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            const uint8_t* p = sample.data() + size_t(sy) * rowBytes + size_t(sx) * bpp;
            const uint32_t rgb = depth == 32 ? (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                                             : (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)] = rgb;
        }
    return true;
}

void AppendRect(Bytes& out, int top, int left, int bottom, int right) {
    for (const int v : {top, left, bottom, right})
        tb::AppendBE16(out, uint16_t(int16_t(v)));
}

PicHandle MakePict(const Canvas& c, const Rect& frame) {
    Bytes out;
    tb::AppendBE16(out, 0); // size, set below
    AppendRect(out, frame.top, frame.left, frame.bottom, frame.right);
    tb::AppendBE16(out, 0x0011); // version
    tb::AppendBE16(out, 0x02FF);
    tb::AppendBE16(out, 0x0C00); // extended version 2 header
    tb::AppendBE16(out, 0xFFFE);
    tb::AppendBE16(out, 0);
    tb::AppendBE32(out, 0x00480000); // 72 dpi
    tb::AppendBE32(out, 0x00480000);
    AppendRect(out, frame.top, frame.left, frame.bottom, frame.right);
    tb::AppendBE32(out, 0);
    tb::AppendBE16(out, 0x0001); // clip to the frame
    tb::AppendBE16(out, 10);
    AppendRect(out, frame.top, frame.left, frame.bottom, frame.right);
    tb::AppendBE16(out, 0x009A); // DirectBitsRect
    tb::AppendBE32(out, 0x000000FF);
    const long rowBytes = long(c.width) * 4;
    tb::AppendBE16(out, uint16_t(0x8000 | rowBytes));
    AppendRect(out, 0, 0, c.height, c.width);
    tb::AppendBE16(out, 0);          // pmVersion
    tb::AppendBE16(out, 1);          // packType: rows as they are
    tb::AppendBE32(out, 0);          // packSize
    tb::AppendBE32(out, 0x00480000); // hRes
    tb::AppendBE32(out, 0x00480000); // vRes
    tb::AppendBE16(out, 16);         // RGBDirect
    tb::AppendBE16(out, 32);         // pixelSize
    tb::AppendBE16(out, 3);          // cmpCount
    tb::AppendBE16(out, 8);          // cmpSize
    tb::AppendBE32(out, 0);          // planeBytes
    tb::AppendBE32(out, 0);          // pmTable
    tb::AppendBE32(out, 0);          // pmReserved
    AppendRect(out, 0, 0, c.height, c.width);
    AppendRect(out, frame.top, frame.left, frame.bottom, frame.right);
    tb::AppendBE16(out, 0); // srcCopy
    for (const uint32_t px : c.pixels)
        tb::AppendBE32(out, px);
    tb::AppendBE16(out, 0x00FF); // end
    tb::WriteBE16(out.data(), uint16_t(out.size()));
    Handle h = NewHandle(Size(out.size()));
    if (!h) return nullptr;
    std::memcpy(*h, out.data(), out.size());
    return reinterpret_cast<PicHandle>(h);
}

PicHandle MoviePicture(MovieObject& m, int64_t time, uint32_t usage) {
    Rect box;
    GetMovieBox(ToMovie(&m), &box);
    Canvas c;
    c.width = box.right - box.left;
    c.height = box.bottom - box.top;
    if (c.width <= 0 || c.height <= 0) return Fail<PicHandle>(noErr, nullptr);
    if (long(c.width) * 4 > kMaxRowBytes) return Fail<PicHandle>(invalidRect, nullptr);
    c.pixels.assign(size_t(c.width) * size_t(c.height), 0x00FFFFFF);

    std::vector<TrackObject*> tracks;
    for (const auto& t : m.tracks)
        if ((t->data.flags & 1) && (t->data.flags & usage) && t->media &&
            t->data.media.mediaType == VideoMediaType)
            tracks.push_back(t.get());
    // Higher layers lie behind: draw them first.
    std::stable_sort(tracks.begin(), tracks.end(), [](const TrackObject* a, const TrackObject* b) {
        return a->data.layer > b->data.layer;
    });

    Affine toCanvas = Affine::FromStored(m.header.matrix);
    Affine shift = Affine::Identity();
    shift.m[2][0] = -box.left;
    shift.m[2][1] = -box.top;
    toCanvas = toCanvas * shift;

    bool drew = false;
    for (TrackObject* t : tracks) {
        int64_t mediaTime = 0;
        EditSpan edit;
        if (!TrackToMediaTime(*t, time, mediaTime, edit)) continue;
        const auto& table = t->data.media.samples;
        uint32_t index = 0, duration = 0;
        uint64_t start = 0;
        tb::qtf::SampleTable::Location where;
        if (!table.SampleAtTime(uint64_t(mediaTime), index, start, duration) || !table.Locate(index, where))
            continue;
        Bytes sample;
        const OSErr err = ReadSample(*t->media, index, sample);
        if (err != noErr) return Fail<PicHandle>(err, nullptr);
        const Affine trackToCanvas = Affine::FromStored(t->data.matrix) * toCanvas;
        drew =
            DrawFrame(*t, table.descriptions[where.descriptionIndex - 1], sample, trackToCanvas, c) || drew;
    }
    if (!drew) return Fail<PicHandle>(noErr, nullptr);
    PicHandle pict = MakePict(c, box);
    return Fail<PicHandle>(pict ? noErr : memFullErr, pict);
}

} // namespace

PicHandle GetMoviePict(Movie theMovie, TimeValue time) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    return MoviePicture(*m, time, trackUsageInMovie);
}

PicHandle GetMoviePosterPict(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    return MoviePicture(*m, m->header.posterTime, trackUsageInPoster);
}
