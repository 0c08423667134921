// The native build's codecs, on FFmpeg's libavcodec (decoding, encoding) and libswscale (every pixel
// format into QuickDraw's direct rows and back, scaled on the way).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <climits>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <thread>

#include "MacErrors.h"
#include "internal/ByteOrder.h"
#include "quicktime/codecs/CodecEngine.h"

namespace tb::icm {

namespace {

// One image kind and how libavcodec handles it. A configAtom of 0 means no configuration extension
// is looked for.
struct Entry {
    OSType type;
    const char* name;
    AVCodecID id;
    AVPixelFormat rawFormat; // the rows of a raw YUV kind; AV_PIX_FMT_NONE otherwise
    OSType configAtom;       // the extension that holds the codec's configuration
    bool encodes;
};

// The array reference takes exactly four characters and the terminator, so a code of another
// length does not compile.
constexpr OSType F(const char (&s)[5]) {
    return FOUR_CHAR_CODE(s);
}

// Several types may share one codec id; the type itself still reaches the codec as its tag. A row
// here does not promise that the linked libavcodec has the codec: PlatformCodecs and OpenContext
// ask for that.
const Entry kEntries[] = {
    {F("jpeg"), "Photo - JPEG", AV_CODEC_ID_MJPEG, AV_PIX_FMT_NONE, 0, true},
    {F("mjpa"), "Motion JPEG A", AV_CODEC_ID_MJPEG, AV_PIX_FMT_NONE, 0, false},
    {F("mjpb"), "Motion JPEG B", AV_CODEC_ID_MJPEGB, AV_PIX_FMT_NONE, 0, false},
    {F("png "), "PNG", AV_CODEC_ID_PNG, AV_PIX_FMT_NONE, 0, true},
    {F("avc1"), "H.264", AV_CODEC_ID_H264, AV_PIX_FMT_NONE, F("avcC"), false},
    {F("hvc1"), "HEVC", AV_CODEC_ID_HEVC, AV_PIX_FMT_NONE, F("hvcC"), false},
    {F("hev1"), "HEVC", AV_CODEC_ID_HEVC, AV_PIX_FMT_NONE, F("hvcC"), false},
    {F("mp4v"), "MPEG-4 Video", AV_CODEC_ID_MPEG4, AV_PIX_FMT_NONE, F("esds"), false},
    {F("rle "), "Animation", AV_CODEC_ID_QTRLE, AV_PIX_FMT_NONE, 0, false},
    {F("cvid"), "Cinepak", AV_CODEC_ID_CINEPAK, AV_PIX_FMT_NONE, 0, false},
    {F("apcn"), "Apple ProRes 422", AV_CODEC_ID_PRORES, AV_PIX_FMT_NONE, 0, false},
    {F("apch"), "Apple ProRes 422 HQ", AV_CODEC_ID_PRORES, AV_PIX_FMT_NONE, 0, false},
    {F("apcs"), "Apple ProRes 422 LT", AV_CODEC_ID_PRORES, AV_PIX_FMT_NONE, 0, false},
    {F("apco"), "Apple ProRes 422 Proxy", AV_CODEC_ID_PRORES, AV_PIX_FMT_NONE, 0, false},
    {F("ap4h"), "Apple ProRes 4444", AV_CODEC_ID_PRORES, AV_PIX_FMT_NONE, 0, false},
    {F("2vuy"), "Component Y'CbCr 8-bit 4:2:2", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_UYVY422, 0, false},
    {F("yuv2"), "Component Video", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUYV422, 0, false},
    {F("yuvs"), "Component Y'CbCr 8-bit 4:2:2 (yuvs)", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUYV422, 0, false},
    {F("v308"), "Component Y'CbCr 8-bit 4:4:4", AV_CODEC_ID_V308, AV_PIX_FMT_NONE, 0, false},
    {F("v408"), "Component Y'CbCrA 8-bit 4:4:4:4", AV_CODEC_ID_V408, AV_PIX_FMT_NONE, 0, false},
    {F("v210"), "Component Y'CbCr 10-bit 4:2:2", AV_CODEC_ID_V210, AV_PIX_FMT_NONE, 0, false},
};

const Entry* Find(OSType type) {
    for (const Entry& e : kEntries)
        if (e.type == type) return &e;
    return nullptr;
}

// The log level is global to the process, so it is set once even when several threads create
// decoders or encode together.
void Quiet() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The codec's tag as libavcodec keeps it (the first character in the low byte).
unsigned CodecTag(OSType type) {
    // Reverses the four bytes: 'avc1', 0x61766331, becomes 0x31637661.
    return unsigned(((type >> 24) & 0xFF) | ((type >> 8) & 0xFF00) | ((type << 8) & 0xFF0000) | (type << 24));
}

// An MPEG-4 descriptor's length: up to four bytes of seven bits.
bool DescriptorLength(tb::BEReader& r, uint32_t& length) {
    length = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = r.U8();
        if (!r.ok()) return false;
        // The high bit of a byte says another follows. 0x81 0x00 gives 1 x 128 + 0 = 128, and the
        // padded form 0x80 0x80 0x80 0x22 gives 34. Reading stops after the fourth byte whatever
        // its high bit.
        length = (length << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

// The decoder-specific information of an 'esds' payload (version and flags, then the descriptors).
bool EsdsConfig(const uint8_t* data, size_t size, std::vector<uint8_t>& config) {
    tb::BEReader r(data, size);
    r.Skip(4);
    uint32_t length = 0;
    // The elementary stream descriptor. Its length is read only to step over it; the fields that
    // follow are taken in order.
    if (r.U8() != 0x03 || !DescriptorLength(r, length)) return false;
    r.Skip(2); // ES_ID
    const uint8_t flags = r.U8();
    // Each flag announces an optional field that must be skipped to stay aligned: a 2-byte stream
    // dependency, a URL preceded by its length byte, and a 2-byte clock reference.
    if (flags & 0x80) r.Skip(2);
    if (flags & 0x40) r.Skip(r.U8());
    if (flags & 0x20) r.Skip(2);
    // The decoder configuration descriptor, nested in the first one.
    if (r.U8() != 0x04 || !DescriptorLength(r, length)) return false;
    r.Skip(13); // object type, stream type, buffer size, bit rates
    if (!r.ok()) return false;
    // Success with config left as it was, so the codec is opened without extra data.
    if (r.Remaining() == 0) return true; // no decoder-specific information
    // The length is checked against what remains before the bytes are taken, so a damaged
    // descriptor fails here.
    if (r.U8() != 0x05 || !DescriptorLength(r, length) || length > r.Remaining()) return false;
    const uint8_t* p = r.Bytes(length);
    if (!p) return false;
    config.assign(p, p + length);
    return true;
}

// The YUVJ formats are the ordinary ones with full range implied, so they are split into the plain
// format and a flag. For other formats fullRange is not written: the caller must set it
// beforehand.
AVPixelFormat FullRangeOf(AVPixelFormat f, int& fullRange) {
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = 1;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = 1;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = 1;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = 1;
        return AV_PIX_FMT_YUV440P;
    default:
        return f;
    }
}

// Spaces not listed, the unspecified one included, use libswscale's default coefficients.
int ColourSpace(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    default:
        return SWS_CS_DEFAULT;
    }
}

// A libswscale converter, kept for the next image of the same shape, with the colour details it was
// given (set again only when they change: setting them resets the converter).
struct Converter {
    SwsContext* sws = nullptr;
    int space = -1, fromFull = -1, toFull = -1;
    ~Converter() { sws_freeContext(sws); }
};

bool IsYUV(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    // Grey formats have fewer than three components and are left out, as are RGB and palette
    // formats.
    return d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && d->nb_components >= 3;
}

OSErr Scale(Converter& c, int sw, int sh, AVPixelFormat from, AVColorSpace space, int fromFull,
            const uint8_t* const src[], const int srcStride[], int dw, int dh, AVPixelFormat to, int toFull,
            uint8_t* const dst[], const int dstStride[]) {
    int full = fromFull;
    // Ranges are settled before the context is requested, so a YUVJ format and its plain twin at
    // full range lead to the same converter.
    from = FullRangeOf(from, full);
    int outFull = toFull;
    to = FullRangeOf(to, outFull);
    // At equal sizes there is nothing to interpolate, so point sampling does; otherwise bilinear.
    const int flags = (sw == dw && sh == dh) ? SWS_POINT : SWS_BILINEAR;
    SwsContext* before = c.sws;
    // Returns the same context while sizes, formats and flags match, and otherwise frees it and
    // builds another. The result must replace c.sws even when null, since the old pointer may be
    // gone.
    c.sws = sws_getCachedContext(c.sws, sw, sh, from, dw, dh, to, flags, nullptr, nullptr, nullptr);
    if (!c.sws) return codecErr;
    if (c.sws != before) c.space = c.fromFull = c.toFull = -1;
    const int cs = ColourSpace(space);
    // Matrix and range matter only when one side is YUV; RGB to RGB skips them.
    if ((IsYUV(from) || IsYUV(to)) && (cs != c.space || full != c.fromFull || outFull != c.toFull)) {
        // Brightness 0, with contrast and saturation at 1.0 in 16.16 fixed point, leaves the
        // colours unadjusted.
        sws_setColorspaceDetails(c.sws, sws_getCoefficients(cs), full, sws_getCoefficients(SWS_CS_DEFAULT),
                                 outFull, 0, 1 << 16, 1 << 16);
        c.space = cs, c.fromFull = full, c.toFull = outFull;
    }
    // sws_scale returns the number of rows written, so zero counts as failure too.
    return sws_scale(c.sws, src, srcStride, 0, sh, dst, dstStride) > 0 ? noErr : codecErr;
}

// Anything but 16 is taken as 32-bit ARGB; Convert has refused other depths before asking.
AVPixelFormat RowsFormat(int depth) {
    return depth == 16 ? AV_PIX_FMT_RGB555BE : AV_PIX_FMT_ARGB;
}

class AVDecoder : public Decoder {
public:
    // These free functions accept null pointers, so a decoder whose Open stopped halfway is
    // destroyed the same way.
    ~AVDecoder() override {
        av_frame_free(&fFrame);
        av_frame_free(&fScratch);
        av_packet_free(&fPacket);
        avcodec_free_context(&fContext);
    }

    // Gathers what OpenContext needs, then calls it. Format, entry and configuration are stored as
    // members because Reset opens the codec again from them, long after the caller's description
    // may have gone.
    OSErr Open(const ImageFormat& f, const Entry& e, bool severalAtOnce) {
        fSeveralAtOnce = severalAtOnce;
        fFrame = av_frame_alloc();
        fScratch = av_frame_alloc();
        fPacket = av_packet_alloc();
        if (!fFrame || !fScratch || !fPacket) return memFullErr;
        fFormat = f;
        fEntry = &e;
        if (e.configAtom) {
            const uint8_t* data = nullptr;
            size_t size = 0;
            if (FindExtension(f, e.configAtom, data, size)) {
                if (e.configAtom == FOUR_CHAR_CODE("esds")) {
                    if (!EsdsConfig(data, size, fConfig)) return badImageDescription;
                } else {
                    fConfig.assign(data, data + size);
                }
            } else if (e.id == AV_CODEC_ID_H264 || e.id == AV_CODEC_ID_HEVC) {
                return badImageDescription; // no parameter sets
            }
        }
        return OpenContext();
    }

    // Overwrites fContext, so it must be null on entry; Reset frees it first. After a failure a
    // half-made context may remain, which Reset or the destructor releases.
    OSErr OpenContext() {
        const AVCodec* codec = avcodec_find_decoder(fEntry->id);
        if (!codec) return noCodecErr;
        fContext = avcodec_alloc_context3(codec);
        if (!fContext) return memFullErr;
        fContext->width = fFormat.width;
        fContext->height = fFormat.height;
        fContext->codec_tag = CodecTag(fEntry->type);
        // Depths outside 1 to 32 are passed as 24: a grey depth of 40, for example, is not a bit
        // count libavcodec would understand.
        fContext->bits_per_coded_sample = fFormat.depth > 0 && fFormat.depth <= 32 ? fFormat.depth : 24;
        // Raw rows carry no description of their layout, so the codec has to be told it.
        if (fEntry->rawFormat != AV_PIX_FMT_NONE) fContext->pix_fmt = fEntry->rawFormat;
        // Damage is an error, never a concealed picture.
        fContext->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
        // A movie's H.264 and HEVC decode several frames at once; everything else one at a time (MPEG-4's
        // frame threads do not survive damage treated as an error).
        if (fSeveralAtOnce && (fEntry->id == AV_CODEC_ID_H264 || fEntry->id == AV_CODEC_ID_HEVC)) {
            // hardware_concurrency may return 0 when unknown, which becomes 1 thread; 16 cores are
            // held to 8.
            fContext->thread_count = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
            fContext->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        } else {
            fContext->thread_count = 1;
        }
        if (!fConfig.empty()) {
            // libavcodec requires extradata from its own allocator with zeroed padding after it.
            // The context then owns the block and avcodec_free_context releases it, so fConfig
            // stays a separate copy.
            fContext->extradata =
                static_cast<uint8_t*>(av_mallocz(fConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!fContext->extradata) return memFullErr;
            std::memcpy(fContext->extradata, fConfig.data(), fConfig.size());
            fContext->extradata_size = int(fConfig.size());
        }
        return avcodec_open2(fContext, codec, nullptr) < 0 ? badImageDescription : noErr;
    }

    OSErr Send(const uint8_t* data, size_t size, int64_t tag) override {
        if (!fContext) return codecErr;
        // Set before the data is checked, so even a refused packet makes the next Reset reopen the
        // codec.
        fUsed = true;
        // The packet's size is an int, so the limit leaves room for the padding below INT_MAX.
        if (!data || size == 0 || size > size_t(INT_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
            return codecBadDataErr;
        // The codecs read a little past the data: it goes into a padded buffer.
        fBuffer.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(fBuffer.data(), data, size);
        std::memset(fBuffer.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        fPacket->data = fBuffer.data();
        fPacket->size = int(size);
        // The tag travels as the timestamp. The codec may return frames in another order than they
        // were sent, and Receive reads the tag back from the frame itself.
        fPacket->pts = fPacket->dts = tag;
        const int r = avcodec_send_packet(fContext, fPacket);
        // The packet never owned fBuffer, so this only clears its fields. libavcodec copies data
        // that is not reference counted, which is why the buffer can be reused by the next Send.
        av_packet_unref(fPacket);
        return r < 0 && r != AVERROR(EAGAIN) ? codecBadDataErr : noErr;
    }

    OSErr SendEnd() override {
        fUsed = true;
        // A null packet puts the codec into draining: Receive then yields the frames still held
        // back, and the codec takes no more data until Reset.
        return !fContext || avcodec_send_packet(fContext, nullptr) < 0 ? codecErr : noErr;
    }

    OSErr Receive(bool& ready) override {
        ready = false;
        if (!fContext) return codecErr;
        // The frame arrives in fScratch, so an error or an empty result leaves the last good frame
        // in fFrame for Convert.
        const int r = avcodec_receive_frame(fContext, fScratch);
        // Needing more data and having reached the end both give noErr with ready false; callers
        // must look at ready and not only at the error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return noErr;
        if (r < 0) return codecBadDataErr;
        if (fScratch->decode_error_flags || (fScratch->flags & AV_FRAME_FLAG_CORRUPT)) {
            av_frame_unref(fScratch);
            return codecBadDataErr;
        }
        // av_frame_move_ref overwrites its destination without releasing it, so the old picture is
        // let go first.
        av_frame_unref(fFrame);
        av_frame_move_ref(fFrame, fScratch);
        // Falls back on libavcodec's own estimate when the frame has no timestamp.
        fTag = fFrame->pts != AV_NOPTS_VALUE ? fFrame->pts : fFrame->best_effort_timestamp;
        fHave = ready = true;
        return noErr;
    }

    // A codec opened anew: some (PNG) do not start cleanly again after a flush.
    void Reset() override {
        av_frame_unref(fFrame);
        fHave = false;
        // A codec that has been sent nothing since it was opened is still fresh, which spares the
        // cost of reopening.
        if (!fUsed) return;
        avcodec_free_context(&fContext);
        // If reopening fails the context is freed and left null, and Send, SendEnd and Receive
        // then answer codecErr.
        if (OpenContext() != noErr) avcodec_free_context(&fContext);
        fUsed = false;
    }
    bool HasFrame() const override { return fHave; }
    int64_t FrameTag() const override { return fTag; }

    // Leaves fFrame as it is, so one frame can be converted repeatedly, at different sizes or
    // depths.
    OSErr Convert(const PixelRows& to) override {
        if (!fHave || !to.base || to.width <= 0 || to.height <= 0) return paramErr;
        if (to.depth != 32 && to.depth != 16) return codecUnimpErr;
        // Both row formats are packed, so only the first plane and stride are used.
        uint8_t* dst[4] = {to.base, nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(to.rowBytes), 0, 0, 0};
        // Covers frames that state their range; the YUVJ formats, which imply it, are handled in
        // Scale.
        const int full = fFrame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        return Scale(fConverter, fFrame->width, fFrame->height, AVPixelFormat(fFrame->format),
                     fFrame->colorspace, full, fFrame->data, fFrame->linesize, to.width, to.height,
                     RowsFormat(to.depth), 1, dst, dstStride);
    }

private:
    AVCodecContext* fContext = nullptr;
    AVFrame* fFrame = nullptr;
    AVFrame* fScratch = nullptr;
    AVPacket* fPacket = nullptr;
    Converter fConverter;
    ImageFormat fFormat;
    // Points into kEntries, which lives as long as the program.
    const Entry* fEntry = nullptr;
    std::vector<uint8_t> fConfig;
    // Whether anything was sent since the codec was last opened.
    bool fUsed = false;
    bool fSeveralAtOnce = false;
    std::vector<uint8_t> fBuffer;
    int64_t fTag = 0;
    bool fHave = false;
};

// The JPEG quantiser scale for a quality: 1 (finest) at the top, 31 at the bottom, evenly in between on
// a logarithmic scale.
int QuantiserFor(CodecQ quality) {
    // Qualities above codecMaxQuality are capped, so q does not exceed 1.
    const double q = std::min<double>(quality, codecMaxQuality) / double(codecMaxQuality);
    // 31 to the power 1 - q: q = 0 gives 31, q = 0.5 gives 5.57, rounded to 6, and q = 1 gives 1.
    const int scale = int(std::lround(31.0 * std::pow(1.0 / 31.0, q)));
    return std::max(1, std::min(31, scale));
}

} // namespace

std::unique_ptr<Decoder> NewPlatformDecoder(const ImageFormat& format, OSErr& err, DecoderUse use) {
    Quiet();
    const Entry* e = Find(format.type);
    if (!e) {
        err = noCodecErr;
        return nullptr;
    }
    auto decoder = std::make_unique<AVDecoder>();
    // Only movie use asks for several threads, since frame threads hold frames back until more
    // packets arrive. On failure the partly opened decoder is destroyed on return and err says
    // why.
    err = decoder->Open(format, *e, use == DecoderUse::Movie);
    if (err != noErr) return nullptr;
    return decoder;
}

std::vector<CodecInfo> PlatformCodecs() {
    std::vector<CodecInfo> list;
    for (const Entry& e : kEntries) {
        // Lists only what the linked libavcodec can really do; a kind it can neither decode nor
        // encode is left out.
        const bool decodes = avcodec_find_decoder(e.id) != nullptr;
        const bool encodes = e.encodes && avcodec_find_encoder(e.id) != nullptr;
        if (decodes || encodes) list.push_back({e.type, e.name, decodes, encodes});
    }
    return list;
}

// Encodes one picture from 32-bit ARGB rows. Each stage runs only while err is noErr, so that all
// paths after allocation reach the cleanup at the end.
OSErr PlatformEncode(OSType type, const PixelRows& from, CodecQ quality, std::vector<uint8_t>& out,
                     short& depth) {
    Quiet();
    const Entry* e = Find(type);
    const AVCodec* codec = e && e->encodes ? avcodec_find_encoder(e->id) : nullptr;
    if (!codec) return noCodecErr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    Converter converter;
    OSErr err = ctx && frame && packet ? noErr : memFullErr;
    if (err == noErr) {
        ctx->width = from.width;
        ctx->height = from.height;
        // Encoders refuse to open without a time base; for a single picture the rate itself has no
        // effect.
        ctx->time_base = AVRational{1, 25};
        ctx->thread_count = 1;
        if (e->id == AV_CODEC_ID_MJPEG) {
            // Finer chroma at the high qualities.
            ctx->pix_fmt = quality >= codecHighQuality ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUVJ420P;
            ctx->color_range = AVCOL_RANGE_JPEG;
            // Asks for a fixed quantiser instead of a bit rate. global_quality is in lambda units,
            // hence the factor: quantiser 6 is passed as 6 x FF_QP2LAMBDA.
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = FF_QP2LAMBDA * QuantiserFor(quality);
            depth = 24;
        } else {
            // The PNG branch drops alpha and makes no use of quality.
            ctx->pix_fmt = AV_PIX_FMT_RGB24;
            depth = 24;
        }
        if (avcodec_open2(ctx, codec, nullptr) < 0) err = codecErr;
    }
    if (err == noErr) {
        frame->format = ctx->pix_fmt;
        frame->width = from.width;
        frame->height = from.height;
        // The quality is repeated on the frame, where the encoder reads it for each picture.
        frame->quality = ctx->global_quality;
        frame->pts = 0;
        // Format, width and height must be set by now, because the buffer's size is derived from
        // them.
        if (av_frame_get_buffer(frame, 0) < 0) err = memFullErr;
    }
    if (err == noErr) {
        const uint8_t* src[4] = {from.base, nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(from.rowBytes), 0, 0, 0};
        err = Scale(converter, from.width, from.height, AV_PIX_FMT_ARGB, AVCOL_SPC_UNSPECIFIED, 1, src,
                    srcStride, from.width, from.height, ctx->pix_fmt, 1, frame->data, frame->linesize);
    }
    // The null frame says no more pictures follow, so the encoder gives up its packet at once.
    if (err == noErr && (avcodec_send_frame(ctx, frame) < 0 || avcodec_send_frame(ctx, nullptr) < 0))
        err = codecErr;
    if (err == noErr) {
        if (avcodec_receive_packet(ctx, packet) < 0)
            err = codecErr;
        else
            out.assign(packet->data, packet->data + packet->size);
    }
    // Holds the encoder to the bound that callers can size a buffer by. out is already filled when
    // this fails, so the error must be checked before using it.
    if (err == noErr && long(out.size()) > PlatformMaxEncodedSize(type, from.width, from.height))
        err = codecSizeErr;
    // Each of these accepts null, so a failed allocation needs no case of its own. The context
    // goes last, after the frame and packet.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return err;
}

long PlatformMaxEncodedSize(OSType type, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    if (type == FOUR_CHAR_CODE("jpeg")) {
        // What the JPEG encoder allows itself per 16 x 16 block at its finest, and the headers.
        const long blocks = long((width + 15) / 16) * long((height + 15) / 16);
        return blocks * 1800 + 65536;
    }
    // Filtered RGB rows, deflate's worst case, the chunks.
    const long rows = (long(width) * 3 + 1) * height;
    return rows + rows / 256 + 65536;
}

} // namespace tb::icm
