// A movie's tracks into MPEG-4 and sound files over FFmpeg's muxers. MPEG-4: video samples of a codec
// MPEG-4 holds (H.264, MPEG-4 Visual, JPEG, PNG) and MP3 or AAC sound are copied; uncompressed frames
// are coded as MPEG-4 Visual and uncompressed sound as AAC. AIFF and WAVE: the first sound track as
// 16-bit PCM, decoded first when it is compressed. Only the movie's segment is exported.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "MacErrors.h"
#include "QuickTime.h"
#include "components/MediaFiles.h"
#include "components/posix/AVSupport.h"
#include "quicktime/QTInternal.h"
#include "quicktime/format/SampleDescriptions.h"

namespace {

using namespace tb::qt;
using tb::qtf::Bytes;
using tb::qtf::FCC;

// Writes a movie's tracks through FFmpeg's muxers. ExportMediaFile picks WriteMpeg4 or
// WriteSoundFile by format, and both map the movie's segment to a media range for each track they
// write. The sound path turns a track into 16-bit samples, cuts them and writes them in blocks,
// while the MPEG-4 path sets up a stream per track, writes the header and then copies or codes
// each track's samples. Output owns the file and the muxer: streams are added between Open and
// Start, and the trailer is written only after everything else succeeded.
struct Output {
    AVFormatContext* fFormat = nullptr;
    bool fOpened = false;
    // The file is closed before the context that holds its pointer is freed. No trailer is written
    // here, so the writers must do that themselves.
    ~Output() {
        if (!fFormat) return;
        if (fOpened) avio_closep(&fFormat->pb);
        avformat_free_context(fFormat);
    }
    bool Open(const char* muxer, const std::string& path) {
        tb::av::Quiet();
        return avformat_alloc_output_context2(&fFormat, nullptr, muxer, path.c_str()) >= 0 && fFormat;
    }
    // Call this once all streams are set up, since the header describes them. Writing it may also
    // change the streams' time bases, which is why packets are rescaled afterwards.
    bool Start(const std::string& path) {
        if (avio_open(&fFormat->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
        fOpened = true;
        return avformat_write_header(fFormat, nullptr) >= 0;
    }
};

struct Progress {
    MovieProgressUPP proc;
    long refcon;
    Movie movie;
    OSErr Report(short message, double fraction) const {
        // The fraction runs from 0 to 1 and becomes 16.16 fixed point: 0.5 is sent as 32768.
        return ReportProgress(proc, refcon, movie, message, progressOpExportMovie, Fixed(fraction * 65536.0));
    }
};

// The media times [begin, end) of a track that the movie's segment shows.
struct MediaRange {
    // The defaults cover any media time from 0 on, and Slice recognizes exactly this pair as
    // nothing to cut.
    int64_t begin = 0;
    int64_t end = INT64_MAX;
    bool Holds(int64_t time) const { return time >= begin && time < end; }
};

MediaRange RangeOf(const MovieObject& m, const TrackObject& t, TimeValue start, TimeValue duration) {
    MediaRange r;
    if (start <= 0 && uint64_t(duration) >= MovieDuration(m)) return r; // the whole movie
    EditSpan span;
    int64_t at = 0;
    // A start that maps to no media time takes the media's end, which leaves nothing to export.
    r.begin = TrackToMediaTime(t, start, at, span) ? at : int64_t(t.data.media.duration);
    // The segment's last instant is mapped, not its end, because the end may already lie outside
    // the edit. With media times equal to movie times, start 600 and duration 300 map 899 and give
    // the range [600, 900). A duration of 0 gives an empty range.
    r.end = duration > 0 && TrackToMediaTime(t, int64_t(start) + duration - 1, at, span) ? at + 1 : r.begin;
    // Edits can show media out of order, so the end may map before the beginning; the range then
    // becomes empty instead of negative.
    if (r.end < r.begin) r.end = r.begin;
    return r;
}

// The empty fallback is static, so callers can hold the returned reference. They must check its
// size before reading fields.
const Bytes& FirstDescription(const TrackObject& t) {
    static const Bytes none;
    const auto& d = t.data.media.samples.descriptions;
    return d.empty() ? none : d.front();
}

OSType FormatOf(const TrackObject& t) {
    const Bytes& d = FirstDescription(t);
    // The format code follows the description's 4-byte size. 0 stands for a description too short
    // to have one.
    return d.size() >= 8 ? tb::ReadBE32(d.data() + 4) : 0;
}

// ---- sound as 16-bit samples

struct Pcm16 {
    std::vector<int16_t> samples; // interleaved
    int channels = 0;
    int rate = 0;
};

int16_t Clamp16(double v) {
    // Values beyond full scale are limited instead of wrapping: 0.5 becomes 16384, while 2.0 gives
    // 65534 before the limit and 32767 after it.
    return int16_t(std::max(-32768.0, std::min(32767.0, std::round(v * 32767.0))));
}

// Uncompressed samples of a description's format as 16-bit values; false for another format.
bool Uncompressed(OSType format, int bits, const Bytes& in, std::vector<int16_t>& out) {
    const uint8_t* p = in.data();
    const size_t n = in.size();
    if (format == FCC("raw ") && bits == 8) {
        // These bytes are unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and 255
        // becomes 32512.
        for (size_t i = 0; i < n; ++i)
            out.push_back(int16_t((int(p[i]) - 128) << 8));
    } else if (format == FCC("twos") && bits == 8) {
        // Here the bytes are signed, so 0x80 becomes -32768 and no offset is needed.
        for (size_t i = 0; i < n; ++i)
            out.push_back(int16_t(int8_t(p[i]) << 8));
    } else if (format == FCC("twos") && bits == 16) {
        // The bound i + 2 <= n leaves out an odd byte at the end; the wider formats below guard
        // their last value in the same way.
        for (size_t i = 0; i + 2 <= n; i += 2)
            out.push_back(int16_t(tb::ReadBE16(p + i)));
    } else if (format == FCC("sowt") && bits == 16) {
        // The low byte comes first: the bytes 34 12 (hex) give 0x1234.
        for (size_t i = 0; i + 2 <= n; i += 2)
            out.push_back(int16_t(p[i] | (p[i + 1] << 8)));
    } else if (format == FCC("in24")) {
        // Only the two high bytes of each big-endian value are kept: 12 34 56 (hex) becomes
        // 0x1234.
        for (size_t i = 0; i + 3 <= n; i += 3)
            out.push_back(int16_t(tb::ReadBE16(p + i)));
    } else if (format == FCC("in32")) {
        for (size_t i = 0; i + 4 <= n; i += 4)
            out.push_back(int16_t(tb::ReadBE16(p + i)));
    } else if (format == FCC("fl32")) {
        for (size_t i = 0; i + 4 <= n; i += 4) {
            // The bytes are put in order as an integer, and memcpy then moves the same bits into
            // the float without a numeric conversion.
            uint32_t bitsOf = tb::ReadBE32(p + i);
            float f;
            std::memcpy(&f, &bitsOf, 4);
            out.push_back(Clamp16(f));
        }
    } else if (format == FCC("fl64")) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            uint64_t bitsOf = tb::ReadBE64(p + i);
            double f;
            std::memcpy(&f, &bitsOf, 8);
            out.push_back(Clamp16(f));
        }
    } else {
        return false;
    }
    return true;
}

// The sound track's samples, decoded when compressed.
OSErr SoundOf(TrackObject& t, Pcm16& pcm) {
    const Bytes& d = FirstDescription(t);
    // The size check covers the channel count at byte 24 and the sample width at byte 26, both
    // read below.
    if (d.size() < 36 || !t.media) return invalidSampleDescription;
    const OSType format = tb::ReadBE32(d.data() + 4);
    pcm.channels = tb::ReadBE16(d.data() + 24);
    const int bits = tb::ReadBE16(d.data() + 26);
    // The media's time scale serves as the sample rate. For compressed sound, the rate and channel
    // count are replaced by what the decoder reports.
    pcm.rate = int(t.data.media.timeScale);
    if (pcm.channels < 1) return invalidSampleDescription;
    const uint32_t count = t.data.media.samples.sampleCount;
    Bytes sample;
    AVCodecID codec = AV_CODEC_ID_NONE;
    if (format == FCC(".mp3")) codec = AV_CODEC_ID_MP3;
    if (format == FCC("mp4a")) codec = AV_CODEC_ID_AAC;
    if (codec == AV_CODEC_ID_NONE) {
        Bytes all;
        // The samples are joined before conversion, so a value whose bytes lie in two samples
        // still comes out whole.
        for (uint32_t i = 0; i < count; ++i) {
            if (OSErr error = ReadSample(*t.media, i, sample)) return error;
            all.insert(all.end(), sample.begin(), sample.end());
        }
        return Uncompressed(format, bits, all, pcm.samples) ? OSErr(noErr) : OSErr(featureUnsupported);
    }
    const AVCodec* decoder = avcodec_find_decoder(codec);
    AVCodecContext* c = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!c) return featureUnsupported;
    // The decoder's setup data sits in the description, not in the packets. Both temporaries live
    // until the end of this statement, so the pointer taken from the first stays valid during the
    // call.
    const Bytes config = tb::qtf::EsdsDecoderConfig(
        tb::qtf::DescriptionExtension(d, tb::qtf::SoundFieldsEnd(d), FCC("esds")).data(),
        tb::qtf::DescriptionExtension(d, tb::qtf::SoundFieldsEnd(d), FCC("esds")).size());
    if (!config.empty()) {
        // FFmpeg requires zeroed padding after the data, and its own allocator, because
        // avcodec_free_context frees this buffer.
        c->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(c->extradata, config.data(), config.size());
        c->extradata_size = int(config.size());
    }
    c->sample_rate = pcm.rate;
    av_channel_layout_default(&c->ch_layout, pcm.channels);
    OSErr error = avcodec_open2(c, decoder, nullptr) < 0 ? OSErr(featureUnsupported) : OSErr(noErr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwrContext* swr = nullptr;
    // The loop runs one turn past the last sample: that turn sends a null packet, which makes the
    // decoder give up the frames it still holds.
    for (uint32_t i = 0; i <= count && error == noErr; ++i) {
        if (i < count) {
            if ((error = ReadSample(*t.media, i, sample)) != noErr) break;
            av_new_packet(packet, int(sample.size()));
            std::memcpy(packet->data, sample.data(), sample.size());
        }
        // A damaged packet is skipped, as a player skips it.
        avcodec_send_packet(c, i < count ? packet : nullptr);
        av_packet_unref(packet);
        while (avcodec_receive_frame(c, frame) >= 0) {
            // The converter is made from the first decoded frame because the description may
            // differ from it; some AAC streams, for example, decode at twice the rate stated
            // there.
            if (!swr) {
                AVChannelLayout stereo;
                av_channel_layout_default(&stereo, frame->ch_layout.nb_channels);
                pcm.channels = frame->ch_layout.nb_channels;
                pcm.rate = frame->sample_rate;
                if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                        &frame->ch_layout, AVSampleFormat(frame->format), frame->sample_rate,
                                        0, nullptr) < 0 ||
                    swr_init(swr) < 0) {
                    error = featureUnsupported;
                    break;
                }
            }
            // Room is made for the whole frame and then cut to what the converter returned. A
            // stereo frame of 1152 samples adds 2304 values, and a negative result adds none.
            const size_t at = pcm.samples.size();
            pcm.samples.resize(at + size_t(frame->nb_samples) * size_t(pcm.channels));
            uint8_t* outPtr = reinterpret_cast<uint8_t*>(pcm.samples.data() + at);
            const int got = swr_convert(swr, &outPtr, frame->nb_samples,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            pcm.samples.resize(at + size_t(std::max(0, got)) * size_t(pcm.channels));
            av_frame_unref(frame);
        }
    }
    // The failures after the allocations leave the loop and arrive here too, and these calls
    // accept null pointers.
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    return error;
}

// Only the frames of the media range (in the media's time scale) stay.
void Slice(Pcm16& pcm, const MediaRange& range, uint32_t mediaScale) {
    // An untouched range means the whole track, so the copy below is avoided.
    if (range.begin == 0 && range.end == INT64_MAX) return;
    const size_t channels = size_t(pcm.channels);
    const size_t frames = pcm.samples.size() / channels;
    // Turns a media time into a frame index within the samples: at time scale 22050 and a decoded
    // rate of 44100, time 22050 is frame 44100. The open end is handled apart because multiplying
    // INT64_MAX would overflow.
    auto frameAt = [&](int64_t t) {
        const int64_t f =
            t == INT64_MAX ? int64_t(frames) : t * pcm.rate / int64_t(std::max<uint32_t>(1, mediaScale));
        return size_t(std::min<int64_t>(std::max<int64_t>(0, f), int64_t(frames)));
    };
    // The last index is kept from falling below the first, so an empty range yields no samples
    // instead of a reversed pair of iterators.
    const size_t first = frameAt(range.begin), last = std::max(first, frameAt(range.end));
    pcm.samples = std::vector<int16_t>(pcm.samples.begin() + long(first * channels),
                                       pcm.samples.begin() + long(last * channels));
}

// A track the caller names is accepted even when disabled. Otherwise the low flag bit, which marks
// an enabled track, is required, and tracks without samples are passed over.
TrackObject* FirstTrack(MovieObject& m, Track only, OSType mediaType) {
    for (auto& t : m.tracks) {
        if (only && ToTrack(t.get()) != only) continue;
        if (!only && !(t->data.flags & 1)) continue;
        if (t->media && t->data.media.mediaType == mediaType && t->data.media.samples.sampleCount)
            return t.get();
    }
    return nullptr;
}

OSErr WriteSoundFile(OSType format, const std::string& path, MovieObject& m, Track only, TimeValue start,
                     TimeValue duration, const Progress& progress) {
    TrackObject* t = FirstTrack(m, only, SoundMediaType);
    if (!t) return invalidTrack;
    Pcm16 pcm;
    // Decoding and cutting come before the output is opened, so a track that cannot be decoded
    // leaves no file behind.
    if (OSErr error = SoundOf(*t, pcm)) return error;
    Slice(pcm, RangeOf(m, *t, start, duration), t->data.media.timeScale);
    const bool wave = format == FCC("WAVE");
    Output out;
    if (!out.Open(wave ? "wav" : "aiff", path)) return ioErr;
    AVStream* st = avformat_new_stream(out.fFormat, nullptr);
    if (!st) return memFullErr;
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = wave ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_S16BE;
    st->codecpar->sample_rate = pcm.rate;
    av_channel_layout_default(&st->codecpar->ch_layout, pcm.channels);
    st->codecpar->bits_per_coded_sample = 16;
    st->codecpar->block_align = 2 * pcm.channels;
    // One tick per sample frame, so a packet's time is simply the index of its first frame.
    st->time_base = AVRational{1, pcm.rate};
    if (!out.Start(path)) return ioErr;
    // SoundOf rejects a channel count below 1, which keeps this division valid. With no frames the
    // loop is skipped, and so is the division by frames in its progress report.
    const size_t frames = pcm.samples.size() / size_t(pcm.channels);
    // The block size also sets how often progress is reported: 10000 frames go out as 4096, 4096
    // and 1808.
    const size_t step = 4096;
    AVPacket* packet = av_packet_alloc();
    OSErr error = packet ? noErr : memFullErr;
    for (size_t at = 0; at < frames && error == noErr; at += step) {
        const size_t n = std::min(step, frames - at);
        av_new_packet(packet, int(n * 2 * size_t(pcm.channels)));
        for (size_t i = 0; i < n * size_t(pcm.channels); ++i) {
            const uint16_t v = uint16_t(pcm.samples[at * size_t(pcm.channels) + i]);
            // WAVE stores the low byte first and AIFF the high byte: 0x1234 is written as 34 12 or
            // as 12 34 (hex). Placing the bytes by hand makes the result independent of the host's
            // byte order.
            packet->data[2 * i + (wave ? 0 : 1)] = uint8_t(v);
            packet->data[2 * i + (wave ? 1 : 0)] = uint8_t(v >> 8);
        }
        packet->pts = packet->dts = int64_t(at);
        packet->duration = int64_t(n);
        packet->stream_index = st->index;
        if (av_write_frame(out.fFormat, packet) < 0) error = ioErr;
        av_packet_unref(packet);
        // An error returned by the progress procedure ends the loop and becomes the result of the
        // export.
        if (error == noErr)
            error = progress.Report(movieProgressUpdatePercent, double(at + n) / double(frames));
    }
    av_packet_free(&packet);
    // The trailer completes the sizes in the header, so it is left out after an error.
    if (error == noErr && av_write_trailer(out.fFormat) < 0) error = ioErr;
    return error;
}

// ---- MPEG-4

struct Coded {
    AVCodecContext* fContext = nullptr;
    // A copied track has no encoder; freeing a null context does nothing.
    ~Coded() { avcodec_free_context(&fContext); }
};

// Sends one frame to the encoder and writes the packets it has ready, which may be none. A null
// frame ends the stream and brings out the packets held back; the encoder takes no more frames
// after that.
OSErr Drain(AVCodecContext* c, AVFormatContext* f, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(c, frame) < 0) return ioErr;
    AVPacket* p = av_packet_alloc();
    OSErr error = noErr;
    while (error == noErr && avcodec_receive_packet(c, p) >= 0) {
        // Packets come in the encoder's time base and must go out in the stream's: time 300 at
        // 1/600 becomes 6000 at 1/12000.
        av_packet_rescale_ts(p, c->time_base, st->time_base);
        p->stream_index = st->index;
        // The muxer takes over the packet's data and leaves the packet blank, so it can be used
        // again without being released here.
        if (av_interleaved_write_frame(f, p) < 0) error = ioErr;
    }
    av_packet_free(&p);
    return error;
}

// A track written to the MPEG-4 file: its samples copied, or its pictures or sound coded.
struct Mp4Track {
    TrackObject* track = nullptr;
    // Belongs to the muxer's context, unlike the encoder, which is freed with this record.
    AVStream* stream = nullptr;
    Coded encoder;
    // When neither this flag nor pcm is set, the track's samples are copied as they are.
    bool rawVideo = false;
    bool pcm = false;
    MediaRange range;
};

// Fills the stream's parameters when the track's samples can be copied. False sends the caller to
// an encoder; fields already set do no harm then, because OpenEncoder replaces the parameters.
bool CopyCodec(TrackObject& t, AVCodecParameters* p) {
    const Bytes& d = FirstDescription(t);
    const OSType format = FormatOf(t);
    Bytes extra;
    if (t.data.media.mediaType == VideoMediaType) {
        // This size covers the fixed image fields, among them the width at byte 32 and the height
        // at byte 34.
        if (d.size() < 86) return false;
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->width = int16_t(tb::ReadBE16(d.data() + 32));
        p->height = int16_t(tb::ReadBE16(d.data() + 34));
        if (format == FCC("avc1")) {
            p->codec_id = AV_CODEC_ID_H264;
            // The decoder configuration is stored in the description, not in the samples, and has
            // to reach the new file's header.
            extra = tb::qtf::DescriptionExtension(d, tb::qtf::kImageFieldsEnd, FCC("avcC"));
        } else if (format == FCC("mp4v")) {
            p->codec_id = AV_CODEC_ID_MPEG4;
            const Bytes esds = tb::qtf::DescriptionExtension(d, tb::qtf::kImageFieldsEnd, FCC("esds"));
            extra = tb::qtf::EsdsDecoderConfig(esds.data(), esds.size());
        } else if (format == FCC("jpeg") || format == FCC("mjpa")) {
            p->codec_id = AV_CODEC_ID_MJPEG;
        } else if (format == FCC("png ")) {
            p->codec_id = AV_CODEC_ID_PNG;
        } else {
            return false;
        }
    } else {
        if (d.size() < 36) return false;
        p->codec_type = AVMEDIA_TYPE_AUDIO;
        av_channel_layout_default(&p->ch_layout, tb::ReadBE16(d.data() + 24));
        p->sample_rate = int(t.data.media.timeScale);
        if (format == FCC(".mp3")) {
            p->codec_id = AV_CODEC_ID_MP3;
        } else if (format == FCC("mp4a")) {
            p->codec_id = AV_CODEC_ID_AAC;
            const Bytes esds = tb::qtf::DescriptionExtension(d, tb::qtf::SoundFieldsEnd(d), FCC("esds"));
            extra = tb::qtf::EsdsDecoderConfig(esds.data(), esds.size());
            // An AAC packet normally holds 1024 sample frames; the muxer is told because no
            // encoder is there to supply the figure.
            p->frame_size = 1024;
        } else {
            return false;
        }
    }
    if (!extra.empty()) {
        // The stream's parameters own this buffer and FFmpeg frees it with them, so it has to come
        // from FFmpeg's allocator, with the zeroed padding.
        p->extradata = static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(p->extradata, extra.data(), extra.size());
        p->extradata_size = int(extra.size());
    }
    return true;
}

// The stream must already exist, as its parameters are filled here. The rate means the media's
// time scale for video, where channels is unused, and the sample rate for sound.
bool OpenEncoder(Mp4Track& m, AVFormatContext* f, AVCodecID id, int width, int height, int rate,
                 int channels) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return false;
    AVCodecContext* c = m.encoder.fContext = avcodec_alloc_context3(codec);
    if (!c) return false;
    if (id == AV_CODEC_ID_MPEG4) {
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one unit of the media's time scale, so sample times can be used as frame
        // times directly.
        c->time_base = AVRational{1, rate};
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 3;
        c->gop_size = 12;
    } else {
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = rate;
        av_channel_layout_default(&c->ch_layout, channels);
        c->bit_rate = 128000;
        c->time_base = AVRational{1, rate};
    }
    // MP4 keeps the codec's setup data in the file header. The flag must be set before the encoder
    // opens, since that is when the data is made.
    if (f->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return false;
    // Copied after opening, when the encoder has settled its frame size and setup data.
    return avcodec_parameters_from_context(m.stream->codecpar, c) >= 0;
}

// Uncompressed frames coded as MPEG-4 Visual.
OSErr CodeRawVideo(Mp4Track& m, AVFormatContext* f) {
    TrackObject& t = *m.track;
    const Bytes& d = FirstDescription(t);
    const int width = m.encoder.fContext->width, height = m.encoder.fContext->height;
    // WriteMpeg4 lets only depths 24 and 32 through, so the choice between RGB and ARGB below
    // covers both.
    const int depth = int16_t(tb::ReadBE16(d.data() + 82));
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    OSErr error = av_frame_get_buffer(frame, 0) < 0 ? OSErr(memFullErr) : OSErr(noErr);
    SwsContext* sws = sws_getContext(width, height, depth == 24 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_ARGB, width,
                                     height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) error = memFullErr;
    const auto& table = t.data.media.samples;
    Bytes sample;
    for (uint32_t i = 0; i < table.sampleCount && error == noErr; ++i) {
        uint64_t start = 0;
        uint32_t duration = 0;
        table.SampleTiming(i, start, duration);
        // A sample belongs to the segment by its start time; CopySamples uses the same test.
        if (!m.range.Holds(int64_t(start))) continue;
        if ((error = ReadSample(*t.media, i, sample)) != noErr) break;
        // The row length is derived from the sample, so padded rows work: 64 bytes over 4 rows are
        // 16 a row, enough for 5 pixels of 24 bits (15 bytes). A shorter row is refused, because
        // the scaler would read past the sample.
        const int rowBytes = int(sample.size() / size_t(height));
        if (rowBytes < width * depth / 8) {
            error = codecBadDataErr;
            break;
        }
        const uint8_t* src[1] = {sample.data()};
        const int stride[1] = {rowBytes};
        // The encoder may still refer to the previous picture's buffer, so it must not be
        // overwritten in place.
        av_frame_make_writable(frame);
        sws_scale(sws, src, stride, 0, height, frame->data, frame->linesize);
        // Times are counted from the segment's beginning: a sample at 900 in a range starting at
        // 600 is written at 300.
        frame->pts = int64_t(start) - m.range.begin;
        error = Drain(m.encoder.fContext, f, m.stream, frame);
    }
    // Brings out the pictures the encoder still holds; without it the end of the track could be
    // lost.
    if (error == noErr) error = Drain(m.encoder.fContext, f, m.stream, nullptr);
    sws_freeContext(sws);
    av_frame_free(&frame);
    return error;
}

// Uncompressed sound coded as AAC.
OSErr CodePcm(Mp4Track& m, AVFormatContext* f) {
    Pcm16 pcm;
    if (OSErr error = SoundOf(*m.track, pcm)) return error;
    Slice(pcm, m.range, m.track->data.media.timeScale);
    AVCodecContext* c = m.encoder.fContext;
    // The encoder states how many sample frames it takes at a time; 1024 stands in when it sets no
    // size.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    frame->format = c->sample_fmt;
    frame->nb_samples = frameSize;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    frame->sample_rate = c->sample_rate;
    OSErr error = av_frame_get_buffer(frame, 0) < 0 ? OSErr(memFullErr) : OSErr(noErr);
    const size_t channels = size_t(pcm.channels);
    const size_t frames = pcm.samples.size() / channels;
    for (size_t at = 0; at < frames && error == noErr; at += size_t(frameSize)) {
        av_frame_make_writable(frame);
        // The buffer was allocated for a full frame, and only the last block is shorter: 2500
        // frames go in as 1024, 1024 and 452.
        const size_t n = std::min(size_t(frameSize), frames - at);
        frame->nb_samples = int(n);
        // The encoder wants a separate plane of floats for each channel, so the interleaved values
        // are spread out and scaled: 16384 becomes 0.5 and -32768 becomes -1.0.
        for (size_t ch = 0; ch < channels; ++ch) {
            float* out = reinterpret_cast<float*>(frame->extended_data[ch]);
            for (size_t i = 0; i < n; ++i)
                out[i] = float(pcm.samples[(at + i) * channels + ch]) / 32768.0f;
        }
        // The encoder's time base is one sample frame, so the index itself is the time.
        frame->pts = int64_t(at);
        error = Drain(c, f, m.stream, frame);
    }
    if (error == noErr) error = Drain(c, f, m.stream, nullptr);
    av_frame_free(&frame);
    return error;
}

OSErr CopySamples(Mp4Track& m, AVFormatContext* f) {
    TrackObject& t = *m.track;
    const auto& table = t.data.media.samples;
    const AVRational mediaBase{1, int(t.data.media.timeScale)};
    AVPacket* p = av_packet_alloc();
    Bytes sample;
    OSErr error = p ? noErr : memFullErr;
    for (uint32_t i = 0; i < table.sampleCount && error == noErr; ++i) {
        uint64_t start = 0;
        uint32_t duration = 0;
        table.SampleTiming(i, start, duration);
        if (!m.range.Holds(int64_t(start))) continue;
        if ((error = ReadSample(*t.media, i, sample)) != noErr) break;
        av_new_packet(p, int(sample.size()));
        std::memcpy(p->data, sample.data(), sample.size());
        // The time is made relative to the segment and then converted, since the header may have
        // changed the stream's time base. With scale 600, range start 600 and sample time 900, a
        // stream at 1/12000 gets 6000.
        p->pts = p->dts = av_rescale_q(int64_t(start) - m.range.begin, mediaBase, m.stream->time_base);
        p->duration = av_rescale_q(int64_t(duration), mediaBase, m.stream->time_base);
        // Without a sync table every sample is a key frame. The table's numbers start at 1, hence
        // i + 1, and the search needs them in ascending order.
        const bool sync = !table.hasSyncTable ||
                          std::binary_search(table.syncSamples.begin(), table.syncSamples.end(), i + 1);
        // av_new_packet resets the flags for each sample, so the mark does not carry over to the
        // next one.
        if (sync) p->flags |= AV_PKT_FLAG_KEY;
        p->stream_index = m.stream->index;
        if (av_interleaved_write_frame(f, p) < 0) error = ioErr;
        av_packet_unref(p);
    }
    av_packet_free(&p);
    return error;
}

// Works in two passes: all streams are set up first because the header must describe them, and
// then the tracks are written one after another. Returns made during the first pass happen before
// the file is created.
OSErr WriteMpeg4(const std::string& path, MovieObject& movie, Track only, TimeValue start, TimeValue duration,
                 const Progress& progress) {
    Output out;
    if (!out.Open("mp4", path)) return ioErr;
    // Held by pointer because each entry owns an encoder context that must not be freed through a
    // copy when the vector grows. Being declared after the output, the entries are destroyed
    // before it.
    std::vector<std::unique_ptr<Mp4Track>> tracks;
    for (auto& t : movie.tracks) {
        if (only && ToTrack(t.get()) != only) continue;
        if ((!only && !(t->data.flags & 1)) || !t->media || !t->data.media.samples.sampleCount) continue;
        const OSType type = t->data.media.mediaType;
        // Tracks of other kinds, such as text, are left out without an error.
        if (type != VideoMediaType && type != SoundMediaType) continue;
        auto m = std::make_unique<Mp4Track>();
        m->track = t.get();
        m->range = RangeOf(movie, *t, start, duration);
        m->stream = avformat_new_stream(out.fFormat, nullptr);
        if (!m->stream) return memFullErr;
        m->stream->time_base = AVRational{1, int(t->data.media.timeScale)};
        // Copying is tried first because it keeps the samples unchanged; an encoder is used only
        // when the format cannot be copied.
        if (!CopyCodec(*t, m->stream->codecpar)) {
            const Bytes& d = FirstDescription(*t);
            if (type == VideoMediaType) {
                const int depth = d.size() >= 86 ? int16_t(tb::ReadBE16(d.data() + 82)) : 0;
                // A depth of 0 stands for a description too short to read, and it is refused here
                // with the other depths the scaler is not set up for.
                if (FormatOf(*t) != kRawCodecType || (depth != 24 && depth != 32)) return featureUnsupported;
                m->rawVideo = true;
                if (!OpenEncoder(*m, out.fFormat, AV_CODEC_ID_MPEG4, int16_t(tb::ReadBE16(d.data() + 32)),
                                 int16_t(tb::ReadBE16(d.data() + 34)), int(t->data.media.timeScale), 0))
                    return featureUnsupported;
            } else {
                m->pcm = true;
                const int channels = d.size() >= 36 ? tb::ReadBE16(d.data() + 24) : 0;
                // The encoder needs at least one channel. Whether the sound's format can be read
                // is decided later, by SoundOf inside CodePcm.
                if (channels < 1 || !OpenEncoder(*m, out.fFormat, AV_CODEC_ID_AAC, 0, 0,
                                                 int(t->data.media.timeScale), channels))
                    return featureUnsupported;
            }
        }
        tracks.push_back(std::move(m));
    }
    // Nothing suitable was found, for example because every track is disabled or empty.
    if (tracks.empty()) return invalidTrack;
    if (!out.Start(path)) return ioErr;
    OSErr error = noErr;
    for (size_t i = 0; i < tracks.size() && error == noErr; ++i) {
        Mp4Track& m = *tracks[i];
        error = m.rawVideo ? CodeRawVideo(m, out.fFormat)
                : m.pcm    ? CodePcm(m, out.fFormat)
                           : CopySamples(m, out.fFormat);
        // Progress advances by whole tracks: with two, it reports 0.5 and then 1.
        if (error == noErr)
            error = progress.Report(movieProgressUpdatePercent, double(i + 1) / double(tracks.size()));
    }
    if (error == noErr && av_write_trailer(out.fFormat) < 0) error = ioErr;
    return error;
}

} // namespace

namespace tb {

OSErr ExportMediaFile(OSType format, const FSSpec& file, Movie movie, Track onlyThisTrack, TimeValue start,
                      TimeValue duration, MovieProgressUPP proc, long refcon) {
    // The movie and the path are resolved before the first report, so a failure here sends the
    // procedure neither an open nor a close message.
    MovieObject* m = FindMovie(movie);
    if (!m) return GetMoviesError();
    std::string path;
    if (OSErr error = SpecToPath(file, path)) return error;
    const Progress progress = {proc, refcon, movie};
    // An error from the open message stops the export before a file is made.
    OSErr error = progress.Report(movieProgressOpen, 0);
    if (error == noErr) {
        if (format == FCC("MPG4"))
            error = WriteMpeg4(path, *m, onlyThisTrack, start, duration, progress);
        else if (format == FCC("WAVE") || format == FCC("AIFF"))
            error = WriteSoundFile(format, path, *m, onlyThisTrack, start, duration, progress);
        else
            error = featureUnsupported;
    }
    // Sent after failures too, so that an open is matched by a close. Its result is dropped to
    // keep the export's own error.
    progress.Report(movieProgressClose, 1);
    return error;
}

} // namespace tb
