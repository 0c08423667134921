// What the media layer shares over FFmpeg's libraries: an opened input file, and a transcoder that
// decodes a stream's packets and codes its pictures again in another format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace tb::av {

// A demuxer open on a file, its streams probed.
struct Input {
    AVFormatContext* fFormat = nullptr;
    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    bool Open(const std::string& path);
};

struct CodedFrame {
    std::vector<uint8_t> data;
    int64_t duration = 0; // in the source stream's time base, 0 when unknown
};

// Decodes one stream and codes every picture again with an intra-frame encoder (PNG, Motion JPEG).
class Transcoder {
public:
    Transcoder() = default;
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;
    bool Open(const AVCodecParameters* source, AVCodecID target);
    // Decodes the packet (null at the end) and appends the pictures it gave, coded; false on damage.
    bool Push(const AVPacket* packet, std::vector<CodedFrame>& out);

private:
    bool Encode(AVFrame* picture, std::vector<CodedFrame>& out);
    AVCodecContext* fDecoder = nullptr;
    AVCodecContext* fEncoder = nullptr;
    SwsContext* fScaler = nullptr;
    AVFrame* fDecoded = nullptr;
    AVFrame* fScaled = nullptr;
    AVPacket* fPacket = nullptr;
    int64_t fNext = 0;
};

// No messages of FFmpeg's own on the host's terminal.
void Quiet();

} // namespace tb::av
