// Picture recording: OpenCPicture starts an extended version 2 picture on the current port, the
// drawing calls append their opcodes (rectangles, colours, pen, clip, pixels, comments), ClosePicture
// ends it and fills the handle.
#include <cstring>

#include "MacMemory.h"
#include "internal/QDInternal.h"
#include "internal/QDPict.h"

namespace tb {

namespace {

// Padding is added when the next opcode starts, not when the previous data ends, so odd-length
// data may sit unpadded at the end of the buffer until then.
void Align(std::vector<UInt8>& d) {
    if (d.size() % 2) d.push_back(0);
}

void Op(PictRecorder& r, UInt16 op) {
    Align(r.data);
    AppendBE16(r.data, op);
}

void AppendRect(std::vector<UInt8>& d, const Rect& rc) {
    AppendBE16(d, UInt16(rc.top));
    AppendBE16(d, UInt16(rc.left));
    AppendBE16(d, UInt16(rc.bottom));
    AppendBE16(d, UInt16(rc.right));
}

void AppendColor(std::vector<UInt8>& d, const RGBColor& c) {
    AppendBE16(d, c.red);
    AppendBE16(d, c.green);
    AppendBE16(d, c.blue);
}

bool SameColor(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void AppendRegion(std::vector<UInt8>& d, const Bands& b) {
    std::vector<UInt8> rgn = EncodeRegionBE(b);
    d.insert(d.end(), rgn.begin(), rgn.end());
}

// The recorder remembers the pen state last written, and only differences from it are appended.
// Each branch must update that copy along with the opcode, or later calls would repeat or miss
// changes.
void RecordPen(GrafPtr port, PictRecorder& r) {
    if (port->pnSize.h != r.pnSize.h || port->pnSize.v != r.pnSize.v) {
        Op(r, 0x0007);
        // Vertical comes before horizontal, the order in which a Point is stored.
        AppendBE16(r.data, UInt16(port->pnSize.v));
        AppendBE16(r.data, UInt16(port->pnSize.h));
        r.pnSize = port->pnSize;
    }
    if (port->pnMode != r.pnMode) {
        Op(r, 0x0008);
        AppendBE16(r.data, UInt16(port->pnMode));
        r.pnMode = port->pnMode;
    }
    if (std::memcmp(&port->pnPat, &r.pnPat, sizeof(Pattern))) {
        Op(r, 0x0009);
        AppendBytes(r.data, port->pnPat.pat, 8);
        r.pnPat = port->pnPat;
    }
    if (std::memcmp(&port->bkPat, &r.bkPat, sizeof(Pattern))) {
        Op(r, 0x0002);
        AppendBytes(r.data, port->bkPat.pat, 8);
        r.bkPat = port->bkPat;
    }
}

} // namespace

// Like RecordPen, this writes only colours that differ from the last ones recorded. It has to run
// before a drawing opcode is started, since it may append opcodes of its own.
void RecordColors(GrafPtr port) {
    if (!port || !port->picSave) return;
    PictRecorder& r = *port->picSave;
    if (!SameColor(port->fg, r.fg)) {
        Op(r, kPictOpRGBFgCol);
        AppendColor(r.data, port->fg);
        r.fg = port->fg;
    }
    if (!SameColor(port->bg, r.bg)) {
        Op(r, kPictOpRGBBkCol);
        AppendColor(r.data, port->bg);
        r.bg = port->bg;
    }
}

void RecordFillPattern(GrafPtr port, const Pattern& pat) {
    if (!port || !port->picSave) return;
    PictRecorder& r = *port->picSave;
    if (!std::memcmp(&pat, &r.fillPat, sizeof(Pattern))) return;
    Op(r, 0x000A);
    AppendBytes(r.data, pat.pat, 8);
    r.fillPat = pat;
}

// The verb is added to the frame-rectangle opcode, so 0 to 4 select five consecutive opcodes and
// other values are ignored. Colours and pen go first, because playback applies state in stream
// order.
void RecordRect(GrafPtr port, short verb, const Rect& rc) {
    if (!port || !port->picSave || verb < 0 || verb > 4) return;
    PictRecorder& r = *port->picSave;
    RecordColors(port);
    RecordPen(port, r);
    Op(r, UInt16(kPictOpFrameRect + verb));
    AppendRect(r.data, rc);
}

// The clip is written on every call, with no comparison against an earlier one.
void RecordClip(GrafPtr port) {
    if (!port || !port->picSave) return;
    PictRecorder& r = *port->picSave;
    Op(r, kPictOpClipRgn);
    AppendRegion(r.data, port->clipRgn);
}

// Without usable data the comment is recorded in its short form, with the kind alone.
void RecordComment(GrafPtr port, short kind, short size, Handle data) {
    if (!port || !port->picSave) return;
    PictRecorder& r = *port->picSave;
    if (size <= 0 || !data || !*data) {
        Op(r, kPictOpShortComment);
        AppendBE16(r.data, UInt16(kind));
        return;
    }
    Size available = GetHandleSize(data);
    // The length is cut to what the handle holds. The narrowing is harmless, as `available` is
    // below a positive short at this point.
    if (size > available) size = short(available);
    Op(r, kPictOpLongComment);
    AppendBE16(r.data, UInt16(kind));
    AppendBE16(r.data, UInt16(size));
    AppendBytes(r.data, *data, size_t(size));
}

// Copies the visible part of the source into a private buffer, then appends one complete pixel
// opcode: header, colour table if indexed, rectangles, mode, optional mask and rows. The checks
// that can give up come before the first append, so a rejected image leaves no half-written opcode
// behind.
void RecordBits(GrafPtr port, const BitMap* srcBits, const Rect& srcRect, const Rect& dstRect, short mode,
                RgnHandle mask) {
    if (!port || !port->picSave) return;
    PictRecorder& r = *port->picSave;
    PixelTarget src;
    if (!TargetFromBits(srcBits, src)) return;
    Rect part;
    if (!SectRect(&srcRect, &src.bounds, &part)) return;
    int width = part.right - part.left, rows = part.bottom - part.top;
    // The recorded image is the source rectangle alone, at the source's own depth (24-bit buffers as 32).
    short depth = src.packed24 ? 32 : src.depth;
    // Indexed and 16-bit rows are rounded up to a whole number of words: 17 pixels at 4 bits are
    // 68 bits, which take 5 words or 10 bytes.
    long rowBytes = depth == 32 ? long(width) * 4 : ((long(width) * depth + 15) / 16) * 2;
    // The row byte count shares its word with the 0x8000 flag set below, and ReadPictPixels
    // refuses anything above 0x3FFF.
    if (rowBytes > 0x3FFE) return;
    std::vector<UInt8> pixels(size_t(rowBytes) * rows, 0);
    PixelTarget copy;
    copy.base = pixels.data();
    copy.rowBytes = rowBytes;
    copy.bounds = part;
    copy.depth = depth;
    copy.direct = depth >= 16;
    copy.bitMap = src.bitMap;
    copy.table = src.table;
    // Going pixel by pixel shifts the image so that its left edge starts on a byte boundary, even
    // when `part` begins in the middle of a source byte. Values are copied unconverted, so indices
    // still refer to the source's table. Both targets use the same coordinates because the copy's
    // bounds are `part`.
    for (int v = part.top; v < part.bottom; ++v)
        for (int h = part.left; h < part.right; ++h) {
            UInt32 value = ReadValue(src, h, v);
            WriteValue(copy, h, v, value);
        }
    RecordColors(port);
    Rect dst = dstRect;
    // Rows are recorded against the part of the source that exists: scale the destination to match.
    if (!EqualRect(&part, &srcRect)) {
        Rect mapped = part;
        MapRect(&mapped, &srcRect, &dstRect);
        dst = mapped;
    }
    bool direct = depth >= 16;
    UInt16 op = direct ? kPictOpDirectBitsRect : rowBytes < 8 ? kPictOpBitsRect : kPictOpPackBitsRect;
    // The opcode that carries a mask region directly follows its plain counterpart. The region
    // itself must then be appended after the mode.
    if (mask) ++op;
    Op(r, op);
    std::vector<UInt8>& d = r.data;
    // Only the direct opcodes have this long in front of the row bytes.
    if (direct) AppendBE32(d, 0x000000FF);
    if (src.bitMap) {
        AppendBE16(d, UInt16(rowBytes));
        AppendRect(d, part);
    } else {
        // The high bit marks a pixel map, the same flag TargetFromBits tests; a bit map's header
        // ends after its bounds.
        AppendBE16(d, UInt16(0x8000 | rowBytes));
        AppendRect(d, part);
        AppendBE16(d, 0); // pmVersion
        // The pack type has to agree with WritePictPixels, which packs 32-bit rows as planes and
        // 16-bit rows as words.
        AppendBE16(d, UInt16(depth == 32 ? 4 : depth == 16 ? 3 : 0));
        AppendBE32(d, 0);        // packSize
        AppendBE32(d, 72 << 16); // hRes
        AppendBE32(d, 72 << 16); // vRes
        AppendBE16(d, direct ? RGBDirect : 0);
        AppendBE16(d, UInt16(depth));
        // Three components for direct pixels, even at 32 bits, since the writer leaves alpha out.
        AppendBE16(d, UInt16(direct ? 3 : 1));
        AppendBE16(d, UInt16(depth == 16 ? 5 : direct ? 8 : depth));
        AppendBE32(d, 0); // planeBytes
        AppendBE32(d, 0); // pmTable
        AppendBE32(d, 0); // pmReserved
        if (!direct) {
            // The colour table: the source's, or the standard one of its depth.
            CTabHandle table = src.table;
            CTabHandle made = nullptr;
            // `made` is set only for a table created here, so the dispose below never touches the
            // source's own table.
            if (!table || !*table) table = made = NewStandardCTable(depth);
            long count = table && *table ? long((**table).ctSize) + 1 : 0;
            AppendBE32(d, table && *table ? UInt32((**table).ctSeed) : 0);
            AppendBE16(d, table && *table ? UInt16((**table).ctFlags) : 0);
            AppendBE16(d, UInt16(count - 1));
            for (long i = 0; i < count; ++i) {
                const ColorSpec& e = (**table).ctTable[i];
                // Device tables are looked up by position, so the position is written in place of
                // their value field.
                AppendBE16(d, UInt16((UInt16((**table).ctFlags) & 0x8000) ? i : e.value));
                AppendColor(d, e.rgb);
            }
            if (made) DisposeHandle(reinterpret_cast<Handle>(made));
        }
    }
    AppendRect(d, part);
    AppendRect(d, dst);
    AppendBE16(d, UInt16(mode));
    if (mask) AppendRegion(d, RegionBands(mask));
    WritePictPixels(d, pixels.data(), rowBytes, rows, width, depth);
}

// Records compressed data as it is, without decoding it. The opcode's data starts with its own
// length, which is known only once everything else has been appended.
void RecordQuickTimeImage(GrafPtr port, const MatrixRecord& matrix, ImageDescriptionHandle desc,
                          const UInt8* data, long dataSize, const Rect& srcRect, short mode, RgnHandle mask) {
    if (!port || !port->picSave || !desc || !*desc || !data || dataSize <= 0) return;
    PictRecorder& r = *port->picSave;
    const Size descSize = GetHandleSize(reinterpret_cast<Handle>(desc));
    if (descSize < Size(sizeof(ImageDescription))) return;
    std::vector<UInt8> maskBytes;
    // The mask is encoded early because its byte size is written ahead of its data.
    if (mask) maskBytes = EncodeRegionBE(RegionBands(mask));
    RecordColors(port);
    Op(r, 0x8200);
    std::vector<UInt8>& d = r.data;
    // Kept as an offset rather than a pointer, since the vector may reallocate as it grows.
    const size_t lengthAt = d.size();
    AppendBE32(d, 0);
    AppendBE16(d, 0); // version
    for (const auto& row : matrix.matrix)
        for (const Fixed f : row)
            AppendBE32(d, UInt32(f));
    AppendBE32(d, 0); // no matte
    AppendRect(d, Rect{0, 0, 0, 0});
    AppendBE16(d, UInt16(mode));
    AppendRect(d, srcRect);
    AppendBE32(d, 0); // accuracy
    AppendBE32(d, UInt32(maskBytes.size()));
    d.insert(d.end(), maskBytes.begin(), maskBytes.end());
    // A copy is adjusted so the caller's description stays unchanged. Its two size fields are set
    // from the real handle and data sizes, which keeps them in step with the bytes that follow.
    ImageDescription fixed = **desc;
    fixed.idSize = SInt32(descSize);
    fixed.dataSize = SInt32(dataSize);
    AppendImageDescriptionBE(d, fixed);
    // Whatever follows the fixed structure in the handle is appended byte for byte, without
    // conversion.
    const UInt8* extensions = reinterpret_cast<const UInt8*>(*desc) + sizeof(ImageDescription);
    d.insert(d.end(), extensions, extensions + (descSize - Size(sizeof(ImageDescription))));
    d.insert(d.end(), data, data + dataSize);
    // The length leaves out its own four bytes.
    WriteBE32(d.data() + lengthAt, UInt32(d.size() - lengthAt - 4));
}

void DisposeRecorder(GrafPtr port) {
    if (!port || !port->picSave) return;
    // A picture still open when its port goes: its handle stays the caller's, holding the empty picture.
    delete port->picSave;
    port->picSave = nullptr;
}

} // namespace tb

// Starts a recording on the current port and returns the handle at once, holding only the size and
// frame. The opcodes gather in the recorder until ClosePicture copies them in, so the caller must
// keep the handle alive until then.
PicHandle OpenCPicture(const OpenCPicParams* newHeader) {
    if (!newHeader) return nullptr;
    GrafPtr port = tb::CurrentPort();
    if (port->picSave) {
        tb::SetQDError(paramErr);
        return nullptr; // one picture at a time on a port
    }
    PicHandle pic = reinterpret_cast<PicHandle>(NewHandleClear(sizeof(Picture)));
    if (!pic) {
        tb::SetQDError(memFullErr);
        return nullptr;
    }
    // The picture's size and frame are big-endian, as all of a picture's data.
    tb::WriteBE16(*pic, sizeof(Picture));
    tb::WriteBE16(reinterpret_cast<char*>(*pic) + 2, UInt16(newHeader->srcRect.top));
    tb::WriteBE16(reinterpret_cast<char*>(*pic) + 4, UInt16(newHeader->srcRect.left));
    tb::WriteBE16(reinterpret_cast<char*>(*pic) + 6, UInt16(newHeader->srcRect.bottom));
    tb::WriteBE16(reinterpret_cast<char*>(*pic) + 8, UInt16(newHeader->srcRect.right));
    tb::PictRecorder* r = new tb::PictRecorder;
    r->pic = pic;
    r->frame = newHeader->srcRect;
    std::vector<UInt8>& d = r->data;
    tb::AppendBE16(d, kPictOpVersion);
    tb::AppendBE16(d, 0x02FF);
    tb::AppendBE16(d, kPictOpHeaderOp);
    tb::AppendBE16(d, 0xFFFE); // extended version 2
    tb::AppendBE16(d, 0);
    // A resolution of zero falls back to 72 dots per inch, in 16.16 fixed point.
    tb::AppendBE32(d, UInt32(newHeader->hRes ? newHeader->hRes : 72 << 16));
    tb::AppendBE32(d, UInt32(newHeader->vRes ? newHeader->vRes : 72 << 16));
    tb::AppendRect(d, newHeader->srcRect);
    tb::AppendBE32(d, 0);
    tb::AppendBE16(d, 0x001E); // default highlight
    tb::AppendBE16(d, kPictOpClipRgn);
    // The first clip is the picture frame, not the port's clip region; RecordClip adds later ones.
    tb::AppendRegion(d, tb::RectBands(newHeader->srcRect));
    port->picSave = r;
    // The pen is hidden while recording: shapes go into the picture, not onto the port.
    HidePen();
    tb::SetQDError(noErr);
    return pic;
}

PicHandle OpenPicture(const Rect* picFrame) {
    if (!picFrame) return nullptr;
    OpenCPicParams params = {*picFrame, 72 << 16, 72 << 16, -2, 0, 0};
    return OpenCPicture(&params);
}

// Ends the stream, grows the caller's handle and copies the opcodes in behind the header. The
// recorder is freed and the pen shown again even when the handle can't grow; the picture then
// stays as OpenCPicture left it.
void ClosePicture(void) {
    GrafPtr port = tb::CurrentPort();
    tb::PictRecorder* r = port->picSave;
    if (!r) return;
    tb::Op(*r, kPictOpEndPic);
    Handle h = reinterpret_cast<Handle>(r->pic);
    Size size = Size(sizeof(Picture) + r->data.size());
    // Resizing may move the block, so `*h` is read only afterwards.
    SetHandleSize(h, size);
    if (MemError() == noErr) {
        std::memcpy(*h + sizeof(Picture), r->data.data(), r->data.size());
        // Only the low 16 bits fit this field: a picture of 70000 bytes stores 4464. The handle's
        // own size gives the full length.
        tb::WriteBE16(*h, UInt16(size & 0xFFFF));
        tb::WriteBE16(*h + 2, UInt16(r->frame.top));
        tb::WriteBE16(*h + 4, UInt16(r->frame.left));
        tb::WriteBE16(*h + 6, UInt16(r->frame.bottom));
        tb::WriteBE16(*h + 8, UInt16(r->frame.right));
        tb::SetQDError(noErr);
    } else {
        tb::SetQDError(MemError());
    }
    delete r;
    port->picSave = nullptr;
    ShowPen();
}

void KillPicture(PicHandle myPicture) {
    if (myPicture) DisposeHandle(reinterpret_cast<Handle>(myPicture));
}

// A port's custom procedure replaces the standard one, so while recording, the comment reaches the
// picture only if that procedure passes it on, for example to StdComment.
void PicComment(short kind, short dataSize, Handle dataHandle) {
    GrafPtr p = tb::CurrentPort();
    if (p->hasProcs && p->procs.commentProc)
        p->procs.commentProc(kind, dataSize, dataHandle);
    else
        StdComment(kind, dataSize, dataHandle);
}

void StdComment(short kind, short dataSize, Handle hndl) {
    tb::RecordComment(tb::CurrentPort(), kind, dataSize, hndl);
}

// Bytes are appended as given, with no opcode and no alignment. The caller supplies well-formed
// picture data.
void StdPutPic(const void* dataPtr, short byteCount) {
    GrafPtr p = tb::CurrentPort();
    if (p->picSave && dataPtr && byteCount > 0) tb::AppendBytes(p->picSave->data, dataPtr, size_t(byteCount));
}
