// Media files into movies over FFmpeg's demuxers: each sound and video stream becomes a track. Samples
// whose codec a movie holds are kept as they are (PCM, MP3 and AAC sound; JPEG, H.264, MPEG-4 and PNG
// frames); other video is decoded and coded again (PNG for still images, Motion JPEG for moving
// pictures). The source file is only read.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "components/MediaFiles.h"
#include "components/posix/AVSupport.h"
#include "quicktime/QTInternal.h"
#include "quicktime/format/SampleDescriptions.h"

namespace {

using tb::qtf::Bytes;
using tb::qtf::FCC;
using tb::qtf::FourCC;

// Units per second for a still image's track; the stream's own time base isn't used for it.
constexpr TimeScale kStillTimeScale = 600;
constexpr TimeValue kStillDuration = 600; // a still image shows for a second

// How one stream goes into its track.
struct StreamImport {
    // Borrowed from the open input, which owns it, so this struct must not be used after the input
    // is closed.
    AVStream* stream = nullptr;
    bool sound = false;
    // The finished sample description as raw bytes; AddSample copies it into a fresh handle for
    // each call.
    Bytes description;
    // Units per second of the new media. For sound this is the sample rate, so one frame lasts one
    // unit.
    TimeScale timeScale = 600;
    // Stays 0 for compressed sound and for video; AddSample and MakeTrack test it to tell
    // uncompressed sound from the rest.
    uint32_t bytesPerFrame = 0; // uncompressed sound: one frame of all channels
    bool swap = false;          // uncompressed sound: little-endian samples stored big-endian
    Track track = nullptr;
    Media media = nullptr;
    bool made = false; // the track is ours (not the caller's target)
    // Counts successful AddSample calls, not sound frames. Zero means the stream gave nothing, and
    // a still image stops after the first.
    int64_t samples = 0;
    // Video coded again.
    tb::av::Transcoder transcoder;
    bool transcode = false;
};

// The sound formats a movie keeps: the description's format, bits and whether it must be swapped.
bool PcmFormat(AVCodecID id, FourCC& format, uint16_t& bits, bool& swap) {
    swap = false;
    switch (id) {
    case AV_CODEC_ID_PCM_S16LE:
        format = FCC("sowt"), bits = 16;
        return true;
    case AV_CODEC_ID_PCM_S16BE:
        format = FCC("twos"), bits = 16;
        return true;
    case AV_CODEC_ID_PCM_U8:
        format = FCC("raw "), bits = 8;
        return true;
    case AV_CODEC_ID_PCM_S8:
        format = FCC("twos"), bits = 8;
        return true;
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S24LE:
        format = FCC("in24"), bits = 24, swap = id == AV_CODEC_ID_PCM_S24LE;
        return true;
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_S32LE:
        format = FCC("in32"), bits = 32, swap = id == AV_CODEC_ID_PCM_S32LE;
        return true;
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F32LE:
        format = FCC("fl32"), bits = 32, swap = id == AV_CODEC_ID_PCM_F32LE;
        return true;
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_F64LE:
        format = FCC("fl64"), bits = 64, swap = id == AV_CODEC_ID_PCM_F64LE;
        return true;
    default:
        return false;
    }
}

// Gives an empty vector when the codec has no setup data, so callers can test empty() without
// looking at the pointer.
Bytes Extradata(const AVCodecParameters* p) {
    return p->extradata && p->extradata_size > 0 ? Bytes(p->extradata, p->extradata + p->extradata_size)
                                                 : Bytes();
}

// The sound description of the stream; false when its codec has no place in a movie.
bool PlanSound(StreamImport& s) {
    const AVCodecParameters* p = s.stream->codecpar;
    const int channels = p->ch_layout.nb_channels;
    // The channel count must fit the 16-bit field it is cast to below, and the rate becomes the
    // time scale, which cannot be zero.
    if (channels < 1 || channels > 0xFFFF || p->sample_rate < 1) return false;
    tb::qtf::SoundFormat f;
    f.channels = uint16_t(channels);
    f.sampleRate = uint32_t(p->sample_rate);
    s.timeScale = TimeScale(p->sample_rate);
    uint16_t bits = 16;
    if (PcmFormat(p->codec_id, f.format, bits, s.swap)) {
        f.sampleSize = bits;
        // Stereo 16-bit sound gives 2 * (16 / 8) = 4 bytes for a frame.
        s.bytesPerFrame = uint32_t(channels) * (bits / 8);
        s.description = tb::qtf::SoundDescriptionBytes(f);
        return true;
    }
    f.compressed = true;
    // The demuxer may not know the frame size and leave it 0; AAC then falls back to 1024 below.
    f.framesPerPacket = uint32_t(std::max(0, p->frame_size));
    if (p->codec_id == AV_CODEC_ID_MP3) {
        f.format = FCC(".mp3");
        s.description = tb::qtf::SoundDescriptionBytes(f);
        return true;
    }
    if (p->codec_id == AV_CODEC_ID_AAC) {
        f.format = FCC("mp4a");
        if (!f.framesPerPacket) f.framesPerPacket = 1024;
        s.description = tb::qtf::SoundDescriptionBytes(f, tb::qtf::EsdsAtom(0x40, 0x05, Extradata(p)));
        return true;
    }
    return false;
}

// The image description of the stream, kept or coded again; false when it cannot be decoded.
bool PlanVideo(StreamImport& s, bool still) {
    const AVCodecParameters* p = s.stream->codecpar;
    // The upper limit keeps the size within the signed 16-bit whole part of a Fixed, since
    // MakeTrack shifts width and height left by 16.
    if (p->width < 1 || p->height < 1 || p->width > 0x7FFF || p->height > 0x7FFF) return false;
    const uint16_t w = uint16_t(p->width), h = uint16_t(p->height);
    const Bytes extra = Extradata(p);
    const AVRational tb = s.stream->time_base;
    // A time base of 1/90000 gives a time scale of 90000 and durations carry over exactly. One
    // such as 1001/30000 is no whole number of units per second, so it falls back to 600 and
    // durations are rounded.
    s.timeScale = tb.num == 1 && tb.den > 0 && tb.den <= 1000000 ? TimeScale(tb.den) : 600;
    if (still) s.timeScale = kStillTimeScale;
    switch (p->codec_id) {
    case AV_CODEC_ID_MJPEG:
        s.description = tb::qtf::ImageDescriptionBytes(FCC("jpeg"), w, h, "Photo - JPEG");
        return true;
    case AV_CODEC_ID_PNG:
        s.description = tb::qtf::ImageDescriptionBytes(FCC("png "), w, h, "PNG", 32);
        return true;
    case AV_CODEC_ID_H264:
        if (!extra.empty() && extra[0] == 1) { // an 'avcC' record: the samples are as a movie keeps them
            s.description = tb::qtf::ImageDescriptionBytes(FCC("avc1"), w, h, "H.264", 24,
                                                           tb::qtf::AtomBytes(FCC("avcC"), extra));
            return true;
        }
        // H.264 without such a record leaves the switch and is decoded and coded again like any
        // other codec.
        break;
    case AV_CODEC_ID_MPEG4:
        s.description = tb::qtf::ImageDescriptionBytes(FCC("mp4v"), w, h, "MPEG-4 Video", 24,
                                                       tb::qtf::EsdsAtom(0x20, 0x04, extra));
        return true;
    default:
        break;
    }
    const bool png = still;
    // Open is tried before transcode is set, so a stream that cannot be decoded is left out by the
    // caller and the others still go in.
    if (!s.transcoder.Open(p, png ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG)) return false;
    s.transcode = true;
    s.description = png ? tb::qtf::ImageDescriptionBytes(FCC("png "), w, h, "PNG", 32)
                        : tb::qtf::ImageDescriptionBytes(FCC("jpeg"), w, h, "Photo - JPEG");
    return true;
}

// A still image: one picture of an image format.
bool IsStill(const AVFormatContext* f) {
    const std::string name = f->iformat->name;
    return name == "image2" || name == "gif" ||
           (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

// One handle used again for sample after sample, to save a new allocation each time. It owns the
// handle: callers must not dispose of what Fill returns, and the next Fill overwrites it.
class HandleBuffer {
public:
    ~HandleBuffer() {
        if (fHandle) DisposeHandle(fHandle);
    }
    Handle Fill(const uint8_t* data, size_t size) {
        if (!fHandle)
            fHandle = NewHandle(Size(size));
        else
            SetHandleSize(fHandle, Size(size));
        // The handle itself stays non-null when SetHandleSize fails, so MemError has to be checked
        // as well.
        if (!fHandle || MemError() != noErr) return nullptr;
        if (size) std::copy(data, data + size, reinterpret_cast<uint8_t*>(*fHandle));
        return fHandle;
    }

private:
    Handle fHandle = nullptr;
};

// The duration of a packet in the media's time scale (at least 1).
TimeValue PacketDuration(const StreamImport& s, int64_t duration) {
    AVRational rate = s.stream->avg_frame_rate;
    if (duration <= 0 && rate.num > 0 && rate.den > 0)
        duration = av_rescale_q(1, AVRational{rate.den, rate.num}, s.stream->time_base);
    if (duration <= 0) return s.sound ? 1 : TimeValue(s.timeScale / 25 > 0 ? s.timeScale / 25 : 1);
    const int64_t d = av_rescale_q(duration, s.stream->time_base, AVRational{1, int(s.timeScale)});
    // A very short packet could round down to 0, so it is raised to one unit.
    return TimeValue(std::max<int64_t>(1, d));
}

// Copies the data into the shared buffer and adds it with a description handle made for this call
// and disposed of at the end. Uncompressed sound goes in as many one-unit samples, so duration and
// sync are not used for it; anything else is one sample of the given duration.
OSErr AddSample(StreamImport& s, HandleBuffer& buffer, const uint8_t* data, size_t size, TimeValue duration,
                bool sync) {
    Handle h = buffer.Fill(data, size);
    if (!h) return memFullErr;
    SampleDescriptionHandle d = nullptr;
    Handle dh = NewHandle(Size(s.description.size()));
    if (!dh) return memFullErr;
    std::copy(s.description.begin(), s.description.end(), reinterpret_cast<uint8_t*>(*dh));
    d = reinterpret_cast<SampleDescriptionHandle>(dh);
    OSErr error = noErr;
    if (s.sound && s.bytesPerFrame) {
        // A 4096-byte packet of 16-bit stereo holds 4096 / 4 = 1024 frames. Bytes after the last
        // whole frame are not added.
        const long frames = long(size / s.bytesPerFrame);
        if (frames > 0) {
            if (s.swap) {
                // The width of one channel's sample: 24-bit stereo has 6 / 2 = 3 bytes, and 01 02
                // 03 becomes 03 02 01. The swap is done in the handle's copy, so the packet's data
                // is unchanged.
                const size_t width = s.bytesPerFrame / s.stream->codecpar->ch_layout.nb_channels;
                uint8_t* p = reinterpret_cast<uint8_t*>(*h);
                for (size_t i = 0; i + width <= size; i += width)
                    std::reverse(p + i, p + i + width);
            }
            error = AddMediaSample(s.media, h, 0, (unsigned long)(frames * long(s.bytesPerFrame)), 1, d,
                                   frames, 0, nullptr);
        }
    } else {
        error = AddMediaSample(s.media, h, 0, (unsigned long)size, duration, d, 1,
                               sync ? 0 : mediaSampleNotSync, nullptr);
    }
    DisposeHandle(dh);
    if (error == noErr) ++s.samples;
    return error;
}

// Finds or makes the track and media, then opens the media for edits; samples can be added only
// after this. The import later closes the edits of each stream that has a media.
OSErr MakeTrack(StreamImport& s, Movie movie, Track target) {
    const OSType kind = s.sound ? SoundMediaType : VideoMediaType;
    if (target) {
        Media media = GetTrackMedia(target);
        OSType type = 0;
        if (media) GetMediaHandlerDescription(media, &type, nullptr, nullptr);
        if (!media || type != kind) return mediaTypesDontMatch;
        // Uncompressed sound counts time in frames, one unit each, so it can join a media only
        // when that media's time scale equals the sample rate.
        if (GetMediaTimeScale(media) != s.timeScale && s.bytesPerFrame) return mediaTypesDontMatch;
        s.track = target;
        s.media = media;
        return BeginMediaEdits(media);
    }
    const AVCodecParameters* p = s.stream->codecpar;
    const Fixed w = s.sound ? 0 : Fixed(p->width) << 16, h = s.sound ? 0 : Fixed(p->height) << 16;
    s.track = NewMovieTrack(movie, w, h, s.sound ? short(0x100) : short(0));
    // The fallback code makes sure a missing track is never returned as noErr.
    if (!s.track) return GetMoviesError() ? GetMoviesError() : OSErr(invalidTrack);
    // Set before the media is made, so that the import's cleanup removes the track if
    // NewTrackMedia fails.
    s.made = true;
    s.media = NewTrackMedia(s.track, kind, s.timeScale, nullptr, 0);
    if (!s.media) return GetMoviesError() ? GetMoviesError() : OSErr(invalidMedia);
    return BeginMediaEdits(s.media);
}

// Decodes the packet (null: the end) and adds the frames coded again.
OSErr AddTranscoded(StreamImport& s, HandleBuffer& buffer, const AVPacket* packet, bool still) {
    std::vector<tb::av::CodedFrame> out;
    if (!s.transcoder.Push(packet, out)) return codecBadDataErr;
    for (const tb::av::CodedFrame& f : out) {
        // A still image keeps its first frame, even if one call yields more.
        if (still && s.samples > 0) break;
        const TimeValue d = still ? kStillDuration : PacketDuration(s, f.duration);
        // PNG and JPEG frames stand alone, so each is marked as a sync sample.
        if (OSErr error = AddSample(s, buffer, f.data.data(), f.data.size(), d, true)) return error;
    }
    return noErr;
}

// Samples of one size (sound frames) keep that one size, not a size per sample.
void CompactSizes(Media media) {
    tb::qt::MediaObject* m = tb::qt::FindMedia(media);
    if (!m) return;
    auto& t = m->Data().samples;
    // A constantSize of 0 means the sizes are listed one by one, so a size of 0 cannot be stored
    // this way and such a list is left alone.
    if (t.constantSize || t.sizes.empty() || t.sizes.front() == 0) return;
    if (!std::all_of(t.sizes.begin(), t.sizes.end(), [&](uint32_t n) { return n == t.sizes.front(); }))
        return;
    // A list of 4, 4, 4 becomes a constantSize of 4 and an empty list.
    t.constantSize = t.sizes.front();
    t.sizes.clear();
}

} // namespace

namespace tb {

// Plans each stream, makes the tracks, feeds the packets in file order, then inserts the finished
// media into the tracks. The first error stops the reading, but edits are still closed and the
// tracks made here are removed. A negative atTime means the start of the movie.
OSErr ImportMediaFile(const FSSpec& file, Movie movie, Track target, TimeValue atTime, MovieProgressUPP proc,
                      long refcon, Track* usedTrack, TimeValue* addedDuration) {
    if (usedTrack) *usedTrack = nullptr;
    if (addedDuration) *addedDuration = 0;
    std::string path;
    if (OSErr error = qt::SpecToPath(file, path)) return error;
    av::Input input;
    if (!input.Open(path)) return noMovieFound;
    AVFormatContext* f = input.fFormat;
    const bool still = IsStill(f);

    // Indexed by the file's stream number, so a packet finds its plan directly; a null entry is a
    // stream that is not imported.
    std::vector<std::unique_ptr<StreamImport>> streams(f->nb_streams);
    OSType targetKind = 0;
    if (target && GetTrackMedia(target))
        GetMediaHandlerDescription(GetTrackMedia(target), &targetKind, nullptr, nullptr);
    bool any = false;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        AVStream* st = f->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue; // cover art is not a video track
        auto s = std::make_unique<StreamImport>();
        s->stream = st;
        s->sound = type == AVMEDIA_TYPE_AUDIO;
        // A target track takes one stream: the first of its kind that can be planned. Since any is
        // set only after planning succeeds, a later stream may step in for one that failed.
        if (target && (any || targetKind != (s->sound ? SoundMediaType : VideoMediaType))) continue;
        if (!(s->sound ? PlanSound(*s) : PlanVideo(*s, still))) continue;
        streams[i] = std::move(s);
        any = true;
    }
    if (!any) return target ? OSErr(mediaTypesDontMatch) : OSErr(featureUnsupported);

    OSErr error = qt::ReportProgress(proc, refcon, movie, movieProgressOpen, progressOpImportMovie, 0);
    for (auto& s : streams)
        if (s && error == noErr) error = MakeTrack(*s, movie, target);

    HandleBuffer buffer;
    // Some demuxers have no single open file here; the size is then 0 and no percentage is
    // reported.
    const int64_t size = f->pb ? avio_size(f->pb) : 0;
    int64_t reported = 0;
    AVPacket* packet = av_packet_alloc();
    if (!packet && error == noErr) error = memFullErr;
    while (error == noErr) {
        const int read = av_read_frame(f, packet);
        // The end of the file is the normal way out; any other read error fails the whole import.
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            error = noMovieFound;
            break;
        }
        StreamImport* s = packet->stream_index >= 0 && unsigned(packet->stream_index) < streams.size()
                              ? streams[size_t(packet->stream_index)].get()
                              : nullptr;
        // Once a still image has its sample, further packets of that stream are read but dropped.
        if (s && !(still && s->samples > 0)) {
            if (s->transcode)
                error = AddTranscoded(*s, buffer, packet, still);
            else
                error = AddSample(*s, buffer, packet->data, size_t(packet->size),
                                  still ? kStillDuration : PacketDuration(*s, packet->duration),
                                  (packet->flags & AV_PKT_FLAG_KEY) != 0 || s->sound);
        }
        // Releases the packet's data on every turn, failed or not, before the next read fills it
        // again.
        av_packet_unref(packet);
        const int64_t at = f->pb ? avio_tell(f->pb) : 0;
        // Reports once at least a hundredth of the file has been read since the last report: with
        // 5000 bytes, every 50 or more. The callback's result goes into error, so it can end the
        // import.
        if (error == noErr && size > 0 && (at - reported) * 100 >= size) {
            reported = at;
            // The fraction done as a Fixed: half the file gives 0x8000. The min keeps it from
            // going past 1.
            error = qt::ReportProgress(proc, refcon, movie, movieProgressUpdatePercent, progressOpImportMovie,
                                       Fixed(std::min<int64_t>(at, size) * 0x10000 / size));
        }
    }
    // Must come after the last packet and before the edits are closed, or frames still held by the
    // transcoder would be lost.
    for (auto& s : streams)
        if (s && s->transcode && error == noErr) error = AddTranscoded(*s, buffer, nullptr, still);
    av_packet_free(&packet);
    // Sent after a failure too, so the callback gets its close; its result is ignored.
    qt::ReportProgress(proc, refcon, movie, movieProgressClose, progressOpImportMovie, 0x10000);

    TimeValue added = 0;
    Track first = nullptr;
    const TimeValue start = atTime < 0 ? 0 : atTime;
    for (auto& s : streams) {
        if (!s || !s->media) continue;
        // Comes before the error test, so edits are closed on each media even when the import has
        // failed.
        EndMediaEdits(s->media);
        if (error != noErr) continue;
        CompactSizes(s->media);
        if (s->samples == 0) continue;
        const TimeValue mediaDuration = GetMediaDuration(s->media);
        error = InsertMediaIntoTrack(s->track, start, 0, mediaDuration, 0x10000);
        // Turns media units into movie units: 88200 units at 44100 in a movie of time scale 600
        // make 1200. The product is taken in 64 bits because it can pass 32 bits on long media.
        const TimeValue inMovie = TimeValue(int64_t(mediaDuration) * GetMovieTimeScale(movie) /
                                            std::max<TimeScale>(1, s->timeScale));
        // The tracks run side by side from the same start, so the longest one counts, not the sum.
        added = std::max(added, inMovie);
        if (!first) first = s->track;
    }
    if (error == noErr && !first) error = noMovieFound; // nothing in the file to import
    if (error != noErr) {
        // Only tracks made here are removed; the caller's target is never disposed of.
        for (auto& s : streams)
            if (s && s->made && s->track) DisposeMovieTrack(s->track);
        return error;
    }
    // A stream that was planned but gave no samples would leave an empty track, so its track is
    // taken out again.
    for (auto& s : streams)
        if (s && s->made && s->samples == 0 && s->track) DisposeMovieTrack(s->track);
    if (usedTrack) *usedTrack = first;
    if (addedDuration) *addedDuration = added;
    return noErr;
}

} // namespace tb
