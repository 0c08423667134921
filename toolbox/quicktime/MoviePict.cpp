// Pictures of a movie's frames: the visible video tracks at a time, each frame decoded by its codec
// from the nearest sync sample forward (the track keeps its codec open, so the next frame costs one
// sample), composed back to front through their matrices into the movie box, as a version 2 PICT with
// one DirectBitsRect whose rows the codec writes itself. No frame at that time: no picture. A track
// whose codec this build lacks draws nothing; a damaged sample answers the codec's error.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"
#include "quicktime/codecs/ImageDrawing.h"

namespace tb::qt {

struct TrackDecoder {
    uint32_t descriptionIndex = 0; // 1-based
    qtf::Bytes description;
    uint32_t sampleCount = 0;
    icm::ImageFormat format;
    std::unique_ptr<icm::Decoder> codec;
    int64_t nextToSend = -1;       // the sample the codec takes next; -1: start again at a sync sample
    uint64_t frameFingerprint = 0; // of the sample of the frame the codec holds
};

void TrackDecoderDeleter::operator()(TrackDecoder* decoder) const {
    delete decoder;
}

} // namespace tb::qt

namespace {

using namespace tb::qt;
using tb::qtf::Bytes;

constexpr long kMaxRowBytes = 0x3FFF; // what a pixel map's rowBytes holds
// How far past the frame asked for a codec that holds frames back may be fed before it is damage.
constexpr uint32_t kReorderLimit = 32;

// FNV-1a over a sample's bytes: whether a sample still holds what was decoded from it.
uint64_t Fingerprint(const Bytes& b) {
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t c : b)
        h = (h ^ c) * 1099511628211ull;
    return h ^ b.size();
}

// The sync sample (0-based) at or before a sample.
uint32_t SyncBefore(const tb::qtf::SampleTable& table, uint32_t index) {
    if (!table.hasSyncTable) return index;
    uint32_t best = 0;
    for (const uint32_t s : table.syncSamples)
        if (s >= 1 && s - 1 <= index && s - 1 >= best) best = s - 1;
    return best;
}

// The track's codec for that description, opened anew when the description or the samples changed.
// Null without an error: this build has no codec for it.
TrackDecoder* DecoderFor(TrackObject& t, uint32_t descriptionIndex, OSErr& err) {
    err = noErr;
    const auto& table = t.data.media.samples;
    const Bytes& description = table.descriptions[descriptionIndex - 1];
    TrackDecoder* d = t.decoder.get();
    if (d && d->codec && d->descriptionIndex == descriptionIndex && d->sampleCount == table.sampleCount &&
        d->description == description)
        return d;
    t.decoder.reset(new TrackDecoder);
    d = t.decoder.get();
    d->descriptionIndex = descriptionIndex;
    d->description = description;
    d->sampleCount = table.sampleCount;
    if (!tb::icm::FormatFromSampleDescription(description.data(), description.size(), d->format)) {
        err = badImageDescription;
        return nullptr;
    }
    d->codec = tb::icm::NewDecoder(d->format, err, tb::icm::DecoderUse::Movie);
    if (!d->codec) {
        if (err == noCodecErr || err == codecUnimpErr) err = noErr;
        t.decoder.reset();
        return nullptr;
    }
    return d;
}

// Brings the track's codec to the frame of sample `index`: from the sync sample before it, or on from
// where the codec stands when that lies between the two.
OSErr DecodeSample(TrackObject& t, TrackDecoder& d, uint32_t index) {
    tb::icm::Decoder& codec = *d.codec;
    const auto& table = t.data.media.samples;
    Bytes sample;
    OSErr err = noErr;
    if (codec.HasFrame() && codec.FrameTag() == int64_t(index)) {
        // The frame the codec holds, as long as its sample still reads as it did.
        err = ReadSample(*t.media, index, sample);
        if (err != noErr) return err;
        if (Fingerprint(sample) == d.frameFingerprint) return noErr;
        d.nextToSend = -1;
    }
    const uint32_t sync = SyncBefore(table, index);
    // Going on is right when the codec stands in the frame's group, before it: at a frame it gave out,
    // or, a codec that holds frames back, fed from the sync sample but nothing given out yet.
    const bool onward = codec.HasFrame()
                            ? codec.FrameTag() < int64_t(index) && int64_t(sync) <= codec.FrameTag()
                            : d.nextToSend > int64_t(sync) && d.nextToSend <= int64_t(index);
    if (!onward || d.nextToSend < 0) {
        codec.Reset();
        d.nextToSend = sync;
    }
    bool ended = false;
    for (;;) {
        bool ready = false;
        if (d.nextToSend < int64_t(table.sampleCount) && d.nextToSend <= int64_t(index) + kReorderLimit) {
            const uint32_t i = uint32_t(d.nextToSend++);
            err = ReadSample(*t.media, i, sample);
            if (err == noErr) err = codec.Send(sample.data(), sample.size(), i);
            if (i == index) d.frameFingerprint = Fingerprint(sample);
        } else if (!ended) {
            ended = true;
            err = codec.SendEnd();
        } else {
            err = codecBadDataErr; // the frame never came out
        }
        while (err == noErr) {
            err = codec.Receive(ready);
            if (err != noErr || !ready) break;
            if (codec.FrameTag() == int64_t(index)) {
                if (ended) d.nextToSend = -1; // the codec was drained: it starts again next time
                return noErr;
            }
        }
        if (err != noErr) break;
    }
    codec.Reset();
    d.nextToSend = -1;
    return err;
}

void AppendRect(Bytes& out, int top, int left, int bottom, int right) {
    for (const int v : {top, left, bottom, right})
        tb::AppendBE16(out, uint16_t(int16_t(v)));
}

// A DirectBitsRect picture of the frame, 32-bit rows as they are, white; its rows begin at `pixelsAt`.
PicHandle NewFramePict(int width, int height, const Rect& frame, size_t& pixelsAt) {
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
    const long rowBytes = long(width) * 4;
    tb::AppendBE16(out, uint16_t(0x8000 | rowBytes));
    AppendRect(out, 0, 0, height, width);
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
    AppendRect(out, 0, 0, height, width);
    AppendRect(out, frame.top, frame.left, frame.bottom, frame.right);
    tb::AppendBE16(out, 0); // srcCopy
    const size_t pixelBytes = size_t(rowBytes) * size_t(height);
    const size_t total = out.size() + pixelBytes + 2;
    // Room for the codec's converters past the last row; the handle is cut to size once drawn.
    Handle h = NewHandle(Size(total + tb::icm::kConverterSlack));
    if (!h) return nullptr;
    tb::WriteBE16(out.data(), uint16_t(total));
    std::memcpy(*h, out.data(), out.size());
    // White where no track draws.
    pixelsAt = out.size();
    UInt8* pixels = reinterpret_cast<UInt8*>(*h) + out.size();
    for (size_t i = 0; i < pixelBytes; i += 4) {
        pixels[i] = 0;
        pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = 0xFF;
    }
    return reinterpret_cast<PicHandle>(h);
}

PicHandle MoviePicture(MovieObject& m, int64_t time, uint32_t usage) {
    Rect box;
    GetMovieBox(ToMovie(&m), &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return Fail<PicHandle>(noErr, nullptr);
    if (long(width) * 4 > kMaxRowBytes) return Fail<PicHandle>(invalidRect, nullptr);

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

    PicHandle pict = nullptr;
    size_t pictSize = 0;
    tb::icm::DrawTarget canvas;
    OSErr err = noErr;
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
        TrackDecoder* d = DecoderFor(*t, where.descriptionIndex, err);
        if (err != noErr) break;
        if (!d) continue;
        err = DecodeSample(*t, *d, index);
        if (err != noErr) break;
        if (!pict) {
            size_t pixelsAt = 0;
            pict = NewFramePict(width, height, box, pixelsAt);
            if (!pict) {
                err = memFullErr;
                break;
            }
            HLock(reinterpret_cast<Handle>(pict));
            canvas.pixels.base = reinterpret_cast<UInt8*>(*pict) + pixelsAt;
            canvas.pixels.rowBytes = long(width) * 4;
            canvas.pixels.bounds = Rect{0, 0, short(height), short(width)};
            canvas.pixels.depth = 32;
            canvas.pixels.direct = true;
            canvas.clip = tb::RectBands(canvas.pixels.bounds);
            canvas.slack = tb::icm::kConverterSlack;
            pictSize = pixelsAt + size_t(width) * 4 * size_t(height) + 2;
        }
        // Image pixels -> track box -> movie -> canvas.
        Affine toTrack = Affine::Identity();
        const double tw = FixedToDouble(t->data.width), th = FixedToDouble(t->data.height);
        toTrack.m[0][0] = tw > 0 ? tw / d->format.width : 1.0;
        toTrack.m[1][1] = th > 0 ? th / d->format.height : 1.0;
        const Affine full = toTrack * Affine::FromStored(t->data.matrix) * toCanvas;
        const Rect whole = {0, 0, short(d->format.height), short(d->format.width)};
        err = tb::icm::DrawImage(*d->codec, d->format.width, d->format.height, whole, full, srcCopy, canvas);
        if (err != noErr) break;
        drew = true;
    }
    if (pict) {
        HUnlock(reinterpret_cast<Handle>(pict));
        SetHandleSize(reinterpret_cast<Handle>(pict), Size(pictSize));
        tb::WriteBE16(reinterpret_cast<UInt8*>(*pict) + pictSize - 2, 0x00FF); // end
    }
    if (err != noErr || !drew) {
        if (pict) DisposeHandle(reinterpret_cast<Handle>(pict));
        return Fail<PicHandle>(err, nullptr);
    }
    return Fail<PicHandle>(noErr, pict);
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
