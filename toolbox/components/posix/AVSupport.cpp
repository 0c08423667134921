// FFmpeg's demuxer and codecs, opened and closed for the media layer.
#include "components/posix/AVSupport.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tb::av {

// Wraps FFmpeg's demuxer and codecs in objects that free what they opened. Input opens a file and
// probes its streams. Transcoder must be opened successfully before use; each pushed packet then
// passes through the decoder, the scaler and the encoder, and comes out as coded frames appended
// to the caller's list. Both silence FFmpeg's log before their first library call.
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
    // When probing fails the context stays open and the destructor closes it.
    return avformat_find_stream_info(fFormat, nullptr) >= 0;
}

// These calls accept null, so an object whose Open stopped halfway is released the same way.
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
    // Pictures are merely numbered in this time base; their real timing travels in CodedFrame's
    // duration.
    fEncoder->time_base = AVRational{1, 25};
    if (target == AV_CODEC_ID_MJPEG) {
        fEncoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
        // Fixed-quality coding: the quantizer 3 is given in FFmpeg's lambda units, hence the
        // factor.
        fEncoder->flags |= AV_CODEC_FLAG_QSCALE;
        fEncoder->global_quality = FF_QP2LAMBDA * 3;
    } else {
        fEncoder->pix_fmt = AV_PIX_FMT_RGB24;
    }
    if (avcodec_open2(fEncoder, encoder, nullptr) < 0) return false;
    // The scaled frame must match the encoder's format and size, so its buffer is allocated once
    // these are settled.
    fScaled->format = fEncoder->pix_fmt;
    fScaled->width = fEncoder->width;
    fScaled->height = fEncoder->height;
    return av_frame_get_buffer(fScaled, 0) >= 0;
}

bool Transcoder::Encode(AVFrame* picture, std::vector<CodedFrame>& out) {
    if (avcodec_send_frame(fEncoder, picture) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(fEncoder, fPacket);
        // EAGAIN means the encoder wants another picture before it gives more, so it ends the loop
        // as a success.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        CodedFrame f;
        f.data.assign(fPacket->data, fPacket->data + fPacket->size);
        // Read from the decoded frame, which Push must therefore not release until Encode has
        // returned.
        f.duration = fDecoded->pkt_duration;
        out.push_back(std::move(f));
        av_packet_unref(fPacket);
    }
}

bool Transcoder::Push(const AVPacket* packet, std::vector<CodedFrame>& out) {
    // A null packet starts draining the decoder; an error from that call is not taken as damage.
    if (avcodec_send_packet(fDecoder, packet) < 0 && packet) return false;
    for (;;) {
        const int got = avcodec_receive_frame(fDecoder, fDecoded);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        if (got < 0) return false;
        // The context is reused while the picture's size and format stay the same and is rebuilt
        // when they change, so the output keeps one size throughout.
        fScaler = sws_getCachedContext(
            fScaler, fDecoded->width, fDecoded->height, AVPixelFormat(fDecoded->format), fScaled->width,
            fScaled->height, AVPixelFormat(fScaled->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
        // The encoder may still hold a reference to the last picture's buffer, so the frame gets
        // its own copy before it is overwritten.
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

} // namespace tb::av
