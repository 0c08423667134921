// The Image Compression Manager: images of any codec this build has decompressed into pixel maps
// (through a rectangle or a matrix, within the port's clip and an optional mask, and recorded into a
// picture open on the current port), pixel maps compressed at a quality, the largest compressed size,
// and decompression sequences that keep one codec open from frame to frame. A picture's compressed
// QuickTime images are drawn through here too.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "internal/QDInternal.h"
#include "internal/QDPict.h"
#include "quicktime/MatrixMath.h"
#include "quicktime/QTInternal.h"
#include "quicktime/codecs/ImageDrawing.h"

namespace {

using tb::icm::Decoder;
using tb::icm::ImageFormat;
using tb::qt::Affine;

// Decodes compressed images into pixel maps, encodes pixel maps into a caller's buffer, and keeps
// decoders open between the frames of a sequence. One-shot draws check the description with
// FormatOf and go through Decompress, which finds the destination with TargetOf, decodes and
// draws. Sequence frames go through DrawSequenceFrame, on a decoder opened when the sequence
// began. Both compression calls share Compress, which reads its source through RowsOf. Open
// sequences sit in one table keyed by id, so a sequence must be begun before frames are sent and
// stays open until it is ended.
constexpr size_t kDescSize = sizeof(ImageDescription);
constexpr OSType kRaw = FOUR_CHAR_CODE("raw ");

// The public calls return through here, so SetError sees the same result as the caller, noErr
// included.
OSErr Answer(OSErr err) {
    tb::qt::SetError(err);
    return err;
}

// The handle's real size is checked before any field is read, since a shorter block would not hold
// them all. After noErr callers can rely on a positive width and height.
OSErr FormatOf(ImageDescriptionHandle desc, ImageFormat& f) {
    if (!desc || !*desc) return paramErr;
    const Size size = GetHandleSize(reinterpret_cast<Handle>(desc));
    if (size < Size(kDescSize)) return badImageDescription;
    const ImageDescription& d = **desc;
    f.type = d.cType;
    f.width = d.width;
    f.height = d.height;
    f.depth = d.depth;
    // idSize counts only when it covers the fixed structure and fits in the handle. Otherwise the
    // extensions run to the handle's real end, so an idSize that is too large cannot make the copy
    // read past the block.
    const size_t end = d.idSize >= SInt32(kDescSize) && d.idSize <= size ? size_t(d.idSize) : size_t(size);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*desc);
    f.extensions.assign(bytes + kDescSize, bytes + end);
    return f.width > 0 && f.height > 0 ? noErr : badImageDescription;
}

// The bytes of an image: the description's data size, or for 'raw ' the rows it describes, padded
// to whole 32-bit words as a pixel map's are.
size_t DataSizeOf(ImageDescriptionHandle desc, const ImageFormat& f) {
    if ((**desc).dataSize > 0) return size_t((**desc).dataSize);
    if (f.type == kRaw) {
        const size_t bits = size_t(f.depth > 32 ? f.depth - 32 : f.depth); // grey depths count their bits
        // Each row is rounded up to four bytes: 10 pixels at 16 bits are 160 bits, (160 + 31) / 32
        // = 5 words, so 20 bytes a row.
        return (size_t(f.width) * bits + 31) / 32 * 4 * size_t(f.height);
    }
    // The dimensions of another codec's image do not give its length. Decompress answers paramErr
    // for a size of 0, but FDecompressImage first tries its bufferSize instead.
    return 0;
}

// Where a pixel map's drawing goes: its pixels, and when it is a live port's, that port's clip and colours.
bool TargetOf(PixMapHandle dst, RgnHandle mask, tb::icm::DrawTarget& t, GrafPtr& port) {
    if (!dst || !*dst) return false;
    port = tb::PortOfPixMap(dst);
    if (port) {
        tb::SyncBaseAddr(port);
        if (!tb::TargetFromPort(port, t.pixels)) return false;
        t.clip = tb::DrawClip(port);
        t.fore = port->fg;
        t.back = port->bg;
    } else {
        // A pixel map that belongs to no port is clipped to its own bounds, and the colours stay
        // as DrawTarget has them.
        if (!tb::TargetFromBits(reinterpret_cast<const BitMap*>(*dst), t.pixels)) return false;
        t.clip = tb::RectBands(t.pixels.bounds);
    }
    // The mask is intersected with the clip, so it can narrow the drawing but not widen it.
    if (mask) t.clip = tb::CombineBands(t.clip, tb::RegionBands(mask), tb::RgnOp::Sect);
    return t.pixels.base != nullptr;
}

// Decodes one image and draws it; recorded first into a picture open on the destination's port.
OSErr Decompress(const UInt8* data, size_t size, ImageDescriptionHandle desc, PixMapHandle dst,
                 const Rect* srcRect, const Affine& matrix, short mode, RgnHandle mask) {
    ImageFormat f;
    OSErr err = FormatOf(desc, f);
    if (err != noErr) return err;
    if (!data || size == 0) return paramErr;
    const Rect whole = {0, 0, short(f.height), short(f.width)};
    Rect part = whole;
    // A source rectangle that misses the image draws nothing and still counts as success;
    // DecompressSequenceBeginS answers paramErr for the same case.
    if (srcRect && !SectRect(srcRect, &whole, &part)) return noErr;
    tb::icm::DrawTarget target;
    GrafPtr port = nullptr;
    if (!TargetOf(dst, mask, target, port)) return paramErr;
    // Recording comes before the decoder is made, so the picture receives the image even when
    // decoding then fails. It is given the clipped part, not the caller's rectangle.
    if (port && port == tb::CurrentPort() && port->picSave) {
        const MatrixRecord record = matrix.ToRecord();
        tb::RecordQuickTimeImage(port, record, desc, data, long(size), part, mode, mask);
    }
    std::unique_ptr<Decoder> decoder = tb::icm::NewDecoder(f, err);
    if (!decoder) return err;
    err = tb::icm::DecodeOne(*decoder, data, size);
    if (err != noErr) return err;
    return tb::icm::DrawImage(*decoder, f.width, f.height, part, matrix, mode, target);
}

// The matrix that maps one rectangle onto another.
Affine RectMapping(const Rect& from, const Rect& to) {
    Affine a = Affine::Identity();
    const double fw = from.right - from.left, fh = from.bottom - from.top;
    // Mapping left 10, right 30 onto left 100, right 160 gives a scale of 60 / 20 = 3 and an
    // offset of 100 - 10 * 3 = 70, so 10 goes to 100 and 30 to 160. An empty side keeps a scale of
    // 1 to avoid dividing by zero.
    a.m[0][0] = fw > 0 ? (to.right - to.left) / fw : 1.0;
    a.m[1][1] = fh > 0 ? (to.bottom - to.top) / fh : 1.0;
    a.m[2][0] = to.left - from.left * a.m[0][0];
    a.m[2][1] = to.top - from.top * a.m[1][1];
    return a;
}

// A pixel map's pixels as 32-bit rows (a copy unless they already are).
struct SourceRows {
    // rows.base points either into this buffer or straight at the source pixel map, so the struct
    // and the map must both outlast the use of rows.
    std::vector<UInt8> copy;
    tb::icm::PixelRows rows;
};

OSErr RowsOf(PixMapHandle src, const Rect* srcRect, SourceRows& out) {
    if (!src || !*src) return paramErr;
    tb::PixelTarget t;
    GrafPtr port = tb::PortOfPixMap(src);
    if (port) tb::SyncBaseAddr(port);
    if (!tb::TargetFromBits(reinterpret_cast<const BitMap*>(*src), t) || !t.base) return paramErr;
    Rect part = t.bounds;
    if (srcRect && !SectRect(srcRect, &t.bounds, &part)) return paramErr;
    const int width = part.right - part.left, height = part.bottom - part.top;
    if (width <= 0 || height <= 0) return paramErr;
    out.rows.width = width;
    out.rows.height = height;
    out.rows.depth = 32;
    // Only unpacked direct 32-bit pixels are used in place. The base moves to the part's first
    // pixel and the map's own rowBytes is kept, so rows can lie further apart than width * 4.
    if (t.depth == 32 && t.direct && !t.packed24) {
        out.rows.base =
            t.base + long(part.top - t.bounds.top) * t.rowBytes + long(part.left - t.bounds.left) * 4;
        out.rows.rowBytes = t.rowBytes;
        return noErr;
    }
    out.copy.resize(size_t(width) * 4 * size_t(height));
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h) {
            const RGBColor c = tb::ValueToRGB(t, tb::ReadValue(t, part.left + h, part.top + v));
            UInt8* p = out.copy.data() + (size_t(v) * size_t(width) + size_t(h)) * 4;
            // RGBColor components have 16 bits and the shift keeps the high byte: 0xABCD becomes
            // 0xAB.
            p[0] = 0xFF, p[1] = UInt8(c.red >> 8), p[2] = UInt8(c.green >> 8), p[3] = UInt8(c.blue >> 8);
        }
    out.rows.base = out.copy.data();
    out.rows.rowBytes = long(width) * 4;
    return noErr;
}

void SetName(ImageDescription& d, OSType type) {
    for (const tb::icm::CodecInfo& c : tb::icm::Codecs())
        if (c.type == type) {
            // The name is a Pascal string: a length byte, then at most 31 characters. An unlisted
            // type leaves it empty, because Compress has cleared the description.
            const size_t n = std::min<size_t>(std::strlen(c.name), 31);
            d.name[0] = UInt8(n);
            std::memcpy(d.name + 1, c.name, n);
        }
}

// Encodes into a temporary buffer first, so a failed encode or codecSizeErr leaves desc and data
// as they were. A bufferSize of 0, which CompressImage passes, means no limit is checked, and data
// must then have room for whatever the codec produces.
OSErr Compress(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType type, long bufferSize,
               ImageDescriptionHandle desc, Ptr data) {
    if (!desc || !data) return paramErr;
    SourceRows rows;
    OSErr err = RowsOf(src, srcRect, rows);
    if (err != noErr) return err;
    std::vector<UInt8> out;
    short depth = 32;
    err = tb::icm::Encode(type, rows.rows, quality, out, depth);
    if (err != noErr) return err;
    if (bufferSize > 0 && long(out.size()) > bufferSize) return codecSizeErr;
    Handle h = reinterpret_cast<Handle>(desc);
    // Resizing drops any old extensions. It can also move the block, so *desc is read only
    // afterwards.
    SetHandleSize(h, Size(kDescSize));
    if (MemError() != noErr) return MemError();
    std::memset(*h, 0, kDescSize);
    ImageDescription& d = **desc;
    d.idSize = SInt32(kDescSize);
    d.cType = type;
    d.vendor = FOUR_CHAR_CODE("appl");
    d.spatialQuality = quality;
    d.width = SInt16(rows.rows.width);
    d.height = SInt16(rows.rows.height);
    // A map without a resolution gets 72 in 16.16 fixed point (0x48 = 72).
    d.hRes = (**src).hRes ? (**src).hRes : 0x00480000;
    d.vRes = (**src).vRes ? (**src).vRes : 0x00480000;
    d.dataSize = SInt32(out.size());
    d.frameCount = 1;
    d.depth = depth;
    d.clutID = -1;
    SetName(d, type);
    std::memcpy(data, out.data(), out.size());
    return noErr;
}

// ---- sequences
struct Sequence {
    std::unique_ptr<Decoder> decoder;
    ImageFormat format;
    CGrafPtr port = nullptr;
    Rect srcRect = {0, 0, 0, 0};
    Affine matrix = Affine::Identity();
    short mode = srcCopy;
    // This is the caller's handle, not a copy of the region. It must stay valid while the sequence
    // is open, and a change to the region shows in later frames.
    RgnHandle mask = nullptr;
    // Numbers the frames sent to the decoder. It rises even when Send fails, so a rejected frame
    // uses up a number.
    int64_t frames = 0;
};

struct Sequences {
    // Owns the sequences: erasing an entry destroys its decoder too.
    std::unordered_map<ImageSequence, std::unique_ptr<Sequence>> open;
    ImageSequence next = 0x49430000;
};

Sequences& AllSequences() {
    static Sequences s;
    return s;
}

OSErr DrawSequenceFrame(Sequence& s, const UInt8* data, long size) {
    if (!data || size <= 0) return paramErr;
    // Checked for each frame, because the port may have been disposed since the sequence began.
    if (!s.port || !tb::LivePort(reinterpret_cast<GrafPtr>(s.port))) return paramErr;
    OSErr err = s.decoder->Send(data, size_t(size), s.frames++);
    bool ready = false;
    if (err == noErr) err = s.decoder->Receive(ready);
    // The decoder can take data without having an image ready; nothing is drawn then and the
    // answer is noErr.
    if (err != noErr || !ready) return err;
    tb::icm::DrawTarget target;
    GrafPtr port = nullptr;
    // The target is built anew for each frame, so changes to the port's clip, colours or pixels
    // take effect on the next one.
    if (!TargetOf(GetPortPixMap(s.port), s.mask, target, port)) return paramErr;
    return tb::icm::DrawImage(*s.decoder, s.format.width, s.format.height, s.srcRect, s.matrix, s.mode,
                              target);
}

// A compressed QuickTime image of a picture, drawn into the port the picture plays into.
void DrawPictureImage(GrafPtr port, const tb::CompressedPixMap& image, const Rect& srcRect,
                      const MatrixRecord& matrix, short mode) {
    if (!port || !port->pixMap) return;
    // The result is dropped and does not pass through Answer. The clip still applies, since
    // TargetOf takes it from the port.
    Decompress(image.data, size_t(image.dataSize), image.description, port->pixMap, &srcRect,
               Affine::FromRecord(matrix), mode, nullptr);
}

// The variable exists for its initialiser, whose comma expression registers DrawPictureImage
// during static initialisation.
const bool sDrawerSet = (tb::SetCompressedImageDrawer(DrawPictureImage), true);

} // namespace

OSErr DecompressImage(Ptr data, ImageDescriptionHandle desc, PixMapHandle dst, const Rect* srcRect,
                      const Rect* dstRect, short mode, RgnHandle mask) {
    if (!desc || !*desc || !dst || !*dst) return Answer(paramErr);
    ImageFormat f;
    OSErr err = FormatOf(desc, f);
    if (err != noErr) return Answer(err);
    const Rect whole = {0, 0, short(f.height), short(f.width)};
    const Rect from = srcRect ? *srcRect : whole;
    const Rect to = dstRect ? *dstRect : (**dst).bounds;
    // The scale comes from the unclipped source rectangle, while Decompress clips the part to the
    // image. A source 0 to 100 wide sent to 0 to 50 therefore draws an image 80 wide at 0 to 40,
    // not stretched to 50.
    const Affine m = RectMapping(from, to);
    // The source rectangle picks the part; the matrix maps the part onto the destination.
    return Answer(Decompress(reinterpret_cast<const UInt8*>(data), DataSizeOf(desc, f), desc, dst, &from, m,
                             mode, mask));
}

OSErr FDecompressImage(Ptr data, ImageDescriptionHandle desc, PixMapHandle dst, const Rect* srcRect,
                       MatrixRecordPtr matrix, short mode, RgnHandle mask, PixMapHandle, const Rect*, CodecQ,
                       DecompressorComponent, long bufferSize, ICMDataProcRecordPtr,
                       ICMProgressProcRecordPtr) {
    if (!desc || !*desc || !dst || !*dst) return Answer(paramErr);
    ImageFormat f;
    OSErr err = FormatOf(desc, f);
    if (err != noErr) return Answer(err);
    size_t size = DataSizeOf(desc, f);
    // bufferSize stands in for an unknown size and caps a known one: 5000 described bytes with a
    // buffer of 3000 become 3000.
    if (bufferSize > 0 && (size == 0 || size_t(bufferSize) < size)) size = size_t(bufferSize);
    const Affine m = matrix ? Affine::FromRecord(*matrix) : Affine::Identity();
    return Answer(Decompress(reinterpret_cast<const UInt8*>(data), size, desc, dst, srcRect, m, mode, mask));
}

OSErr CompressImage(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType cType,
                    ImageDescriptionHandle desc, Ptr data) {
    return Answer(Compress(src, srcRect, quality, cType, 0, desc, data));
}

OSErr FCompressImage(PixMapHandle src, const Rect* srcRect, short, CodecQ quality, CodecType cType,
                     CompressorComponent, CTabHandle, CodecFlags, long bufferSize, ICMFlushProcRecordPtr,
                     ICMProgressProcRecordPtr, ImageDescriptionHandle desc, Ptr data) {
    return Answer(Compress(src, srcRect, quality, cType, bufferSize, desc, data));
}

OSErr GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, short, CodecQ, CodecType cType,
                            CompressorComponent, long* size) {
    if (!size) return Answer(paramErr);
    *size = 0;
    if (!src || !*src) return Answer(paramErr);
    // Clips to the bounds as RowsOf does, so the answer covers the pixels that CompressImage would
    // encode from the same arguments.
    Rect part = (**src).bounds;
    if (srcRect && !SectRect(srcRect, &(**src).bounds, &part)) return Answer(paramErr);
    if (!tb::icm::CanEncode(cType)) return Answer(noCodecErr);
    *size = tb::icm::MaxEncodedSize(cType, part.right - part.left, part.bottom - part.top);
    return Answer(*size > 0 ? noErr : paramErr);
}

OSErr DecompressSequenceBeginS(ImageSequence* seqID, ImageDescriptionHandle desc, Ptr data, long dataSize,
                               CGrafPtr port, GDHandle, const Rect* srcRect, MatrixRecordPtr matrix,
                               short mode, RgnHandle mask, CodecFlags, CodecQ, DecompressorComponent) {
    if (!seqID) return Answer(paramErr);
    *seqID = 0;
    // The sequence enters the table only after the checks and the optional first frame succeed. On
    // an earlier return the unique_ptr destroys it and the caller's id stays 0.
    auto s = std::make_unique<Sequence>();
    OSErr err = FormatOf(desc, s->format);
    if (err != noErr) return Answer(err);
    s->decoder = tb::icm::NewDecoder(s->format, err);
    if (!s->decoder) return Answer(err);
    // With no port given, the current one is chosen now, and later changes of the current port do
    // not redirect the frames.
    if (!port) GetGWorld(&port, nullptr);
    s->port = port;
    const Rect whole = {0, 0, short(s->format.height), short(s->format.width)};
    s->srcRect = whole;
    if (srcRect && !SectRect(srcRect, &whole, &s->srcRect)) return Answer(paramErr);
    if (matrix) s->matrix = Affine::FromRecord(*matrix);
    s->mode = mode;
    s->mask = mask;
    if (data && dataSize > 0) {
        err = DrawSequenceFrame(*s, reinterpret_cast<const UInt8*>(data), dataSize);
        if (err != noErr) return Answer(err);
    }
    Sequences& all = AllSequences();
    // next is raised before it is used, so the first id is 0x49430008 and the following one is 8
    // higher.
    const ImageSequence id = (all.next += 8);
    all.open[id] = std::move(s);
    *seqID = id;
    return Answer(noErr);
}

OSErr DecompressSequenceFrameWhen(ImageSequence seqID, Ptr data, long dataSize, CodecFlags,
                                  CodecFlags* outFlags, ICMCompletionProcRecordPtr,
                                  const ICMFrameTimeRecord*) {
    if (outFlags) *outFlags = 0;
    Sequences& all = AllSequences();
    auto it = all.open.find(seqID);
    if (it == all.open.end()) return Answer(paramErr);
    return Answer(DrawSequenceFrame(*it->second, reinterpret_cast<const UInt8*>(data), dataSize));
}

OSErr CDSequenceEnd(ImageSequence seqID) {
    Sequences& all = AllSequences();
    auto it = all.open.find(seqID);
    if (it == all.open.end()) return Answer(paramErr);
    // Destroys the decoder with the sequence. The port and mask are plain pointers to the caller's
    // objects and are not disposed.
    all.open.erase(it);
    return Answer(noErr);
}
