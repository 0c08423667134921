// FFmpeg's demuxer and codecs, opened and closed for the media layer.
#include "components/posix/AVSupport.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace tb::av {

void Quiet() {
    static bool quiet = false;
    if (!quiet) av_log_set_level(AV_LOG_QUIET);
    quiet = true;
}

Input::~Input() {
    if (fFormat) avformat_close_input(&fFormat);
}

bool Input::Open(const std::string& path) {
    Quiet();
    if (avformat_open_input(&fFormat, path.c_str(), nullptr, nullptr) < 0) {
        fFormat = nullptr;
        return false;
    }
    return avformat_find_stream_info(fFormat, nullptr) >= 0;
}

Transcoder::~Transcoder() {
    avcodec_free_context(&fDecoder);
    avcodec_free_context(&fEncoder);
    sws_freeContext(fScaler);
    av_frame_free(&fDecoded);
    av_frame_free(&fScaled);
    av_packet_free(&fPacket);
}

bool Transcoder::Open(const AVCodecParameters* source, AVCodecID target) {
    Quiet();
    const AVCodec* decoder = avcodec_find_decoder(source->codec_id);
    const AVCodec* encoder = avcodec_find_encoder(target);
    if (!decoder || !encoder) return false;
    fDecoder = avcodec_alloc_context3(decoder);
    fEncoder = avcodec_alloc_context3(encoder);
    fDecoded = av_frame_alloc();
    fScaled = av_frame_alloc();
    fPacket = av_packet_alloc();
    if (!fDecoder || !fEncoder || !fDecoded || !fScaled || !fPacket) return false;
    if (avcodec_parameters_to_context(fDecoder, source) < 0 || avcodec_open2(fDecoder, decoder, nullptr) < 0)
        return false;
    fEncoder->width = source->width;
    fEncoder->height = source->height;
    fEncoder->time_base = AVRational{1, 25};
    if (target == AV_CODEC_ID_MJPEG) {
        fEncoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
        fEncoder->flags |= AV_CODEC_FLAG_QSCALE;
        fEncoder->global_quality = FF_QP2LAMBDA * 3;
    } else {
        fEncoder->pix_fmt = AV_PIX_FMT_RGB24;
    }
    if (avcodec_open2(fEncoder, encoder, nullptr) < 0) return false;
    fScaled->format = fEncoder->pix_fmt;
    fScaled->width = fEncoder->width;
    fScaled->height = fEncoder->height;
    return av_frame_get_buffer(fScaled, 0) >= 0;
}

bool Transcoder::Encode(AVFrame* picture, std::vector<CodedFrame>& out) {
    if (avcodec_send_frame(fEncoder, picture) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(fEncoder, fPacket);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        CodedFrame f;
        f.data.assign(fPacket->data, fPacket->data + fPacket->size);
        f.duration = fDecoded->pkt_duration;
        out.push_back(std::move(f));
        av_packet_unref(fPacket);
    }
}

bool Transcoder::Push(const AVPacket* packet, std::vector<CodedFrame>& out) {
    if (avcodec_send_packet(fDecoder, packet) < 0 && packet) return false;
    for (;;) {
        const int got = avcodec_receive_frame(fDecoder, fDecoded);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        if (got < 0) return false;
        fScaler = sws_getCachedContext(
            fScaler, fDecoded->width, fDecoded->height, AVPixelFormat(fDecoded->format), fScaled->width,
            fScaled->height, AVPixelFormat(fScaled->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!fScaler || av_frame_make_writable(fScaled) < 0) return false;
        sws_scale(fScaler, fDecoded->data, fDecoded->linesize, 0, fDecoded->height, fScaled->data,
                  fScaled->linesize);
        fScaled->pts = fNext++;
        const bool coded = Encode(fScaled, out);
        av_frame_unref(fDecoded);
        if (!coded) return false;
    }
    return true;
}

SoundDecoder::~SoundDecoder() {
    avcodec_free_context(&fDecoder);
    swr_free(&fResampler);
    av_frame_free(&fFrame);
}

bool SoundDecoder::Open(const AVCodecParameters* source) {
    Quiet();
    const AVCodec* decoder = avcodec_find_decoder(source->codec_id);
    if (!decoder || source->ch_layout.nb_channels < 1) return false;
    fDecoder = avcodec_alloc_context3(decoder);
    fFrame = av_frame_alloc();
    if (!fDecoder || !fFrame) return false;
    return avcodec_parameters_to_context(fDecoder, source) >= 0 &&
           avcodec_open2(fDecoder, decoder, nullptr) >= 0;
}

bool SoundDecoder::Push(const AVPacket* packet, std::vector<uint8_t>& out) {
    if (avcodec_send_packet(fDecoder, packet) < 0 && packet) return true; // a damaged packet is skipped
    for (;;) {
        const int got = avcodec_receive_frame(fDecoder, fFrame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        const int channels = fFrame->ch_layout.nb_channels;
        if (!fResampler) {
            AVChannelLayout layout;
            av_channel_layout_default(&layout, channels);
            if (swr_alloc_set_opts2(&fResampler, &layout, AV_SAMPLE_FMT_S16, fFrame->sample_rate,
                                    &fFrame->ch_layout, AVSampleFormat(fFrame->format), fFrame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(fResampler) < 0)
                return false;
        }
        const size_t at = out.size();
        out.resize(at + size_t(fFrame->nb_samples) * size_t(channels) * 2);
        uint8_t* to = out.data() + at;
        const int converted =
            swr_convert(fResampler, &to, fFrame->nb_samples,
                        const_cast<const uint8_t**>(fFrame->extended_data), fFrame->nb_samples);
        out.resize(at + size_t(std::max(0, converted)) * size_t(channels) * 2);
        av_frame_unref(fFrame);
    }
}

} // namespace tb::av
