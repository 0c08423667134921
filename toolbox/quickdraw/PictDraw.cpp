// DrawPicture: plays a version 1 or version 2 picture into the current port, scaled from its frame to
// the destination rectangle, through the port's bottleneck procedures. A port with a picture-reading
// procedure of its own hands over everything after the picture's size and frame through it. Every read
// is bounded; a damaged picture stops playback with QDError set, never reading past its end.
#include <cmath>
#include <cstring>

#include "MacMemory.h"
#include "Movies.h"
#include "internal/QDInternal.h"
#include "internal/QDPict.h"

namespace tb {

namespace {

// Playback stops when a picture read through a procedure claims more than this.
constexpr size_t kMaxPulledPicture = 64u * 1024 * 1024;

// The picture being played, from which StdGetPic hands out the bytes after its size and frame.
struct PlayingPicture {
    // Null while no picture is playing; StdGetPic then answers with zeros and sets overrun.
    const std::vector<UInt8>* data = nullptr;
    // DrawPicture starts this at sizeof(Picture), so the first byte handed out is the first byte
    // of the version opcode.
    size_t position = 0;
    bool overrun = false; // StdGetPic was asked for bytes past the end
};
// One global serves all playback, so DrawPicture saves the outer value and puts it back on its way
// out; that lets a bottleneck procedure draw another picture in the middle of this one.
PlayingPicture sPlaying;

// The picture's bytes: the handle's, or those the port's reading procedure has handed over so far
// (asked for as they are needed).
class PictSource {
public:
    PictSource(const UInt8* data, size_t size) : fBuf(data, data + size) {}

    void SetPull(QDGetPicProcPtr pull) { fPull = pull; }
    size_t Position() const { return fPos; }
    bool ok() const { return fOk; }
    const UInt8* Data() const { return fBuf.data(); }

    // Going back within the bytes already held succeeds even after a failure, and going past them
    // pulls more. The position stays at or below fBuf.size(), so pos - fPos cannot wrap when Need
    // is called.
    bool Seek(size_t pos) {
        if (pos > fBuf.size() && !Need(pos - fPos)) return false;
        fPos = pos;
        return true;
    }
    bool Skip(size_t n) { return Need(n) ? (fPos += n, true) : false; }
    // This and the wider readers return 0 when the bytes cannot be had, and the failure sticks.
    // Callers can therefore read a run of fields and test ok() once, before they act on the
    // values.
    UInt8 U8() { return Need(1) ? fBuf[fPos++] : 0; }
    UInt16 U16() {
        if (!Need(2)) return 0;
        fPos += 2;
        return ReadBE16(&fBuf[fPos - 2]);
    }
    UInt32 U32() {
        if (!Need(4)) return 0;
        fPos += 4;
        return ReadBE32(&fBuf[fPos - 4]);
    }
    SInt8 S8() { return SInt8(U8()); }
    SInt16 S16() { return SInt16(U16()); }
    SInt32 S32() { return SInt32(U32()); }
    // The next n bytes, valid until the next read.
    const UInt8* Bytes(size_t n) {
        if (!Need(n)) return nullptr;
        fPos += n;
        return fBuf.data() + fPos - n;
    }
    // Makes sure n bytes from the position are at hand.
    bool Need(size_t n) {
        if (!fOk) return false;
        // The position never exceeds the buffer size, so this subtraction cannot wrap; n is
        // compared with what is left instead of being added to fPos, where a huge n could
        // overflow.
        if (n <= fBuf.size() - fPos) return true;
        size_t missing = n - (fBuf.size() - fPos);
        // Without a reading procedure the buffer is the whole picture, so a shortfall is final.
        // With one, the total held is capped before anything is allocated, so a false length
        // cannot force a huge resize.
        if (!fPull || missing > kMaxPulledPicture - fBuf.size()) return Fail();
        while (missing > 0) {
            // The procedure takes its count as a short, so large requests are split: 70000 missing
            // bytes are asked for as 32767, 32767 and 4466.
            size_t piece = missing < 0x7FFF ? missing : 0x7FFF;
            size_t old = fBuf.size();
            // Growing the buffer can move it, which is why pointers from Bytes and Data must be
            // fetched again after any call that may pull.
            fBuf.resize(old + piece);
            fPull(fBuf.data() + old, short(piece));
            // The procedure returns nothing, so the flag set by StdGetPic is the one sign that a
            // procedure relying on it ran off the end.
            if (sPlaying.overrun) return Fail();
            missing -= piece;
        }
        return true;
    }

private:
    // Nothing sets fOk back to true: after one failed read every later Need fails, and Run stops
    // at its next check.
    bool Fail() {
        fOk = false;
        return false;
    }
    std::vector<UInt8> fBuf;
    size_t fPos = 0;
    bool fOk = true;
    QDGetPicProcPtr fPull = nullptr;
};

// The bytes of an image's pixel rows as stored, without reading them; 0 when they cannot be had.
size_t PixelDataLength(PictSource& r, long rowBytes, int rows, int width, short depth, short packType) {
    size_t start = r.Position();
    size_t length = 0;
    // These rows are stored unpacked, so the length is a plain product. With 32-bit pixels and
    // packing type 2 a row holds three bytes per pixel: 10 rows of 20 pixels take 600 bytes
    // whatever rowBytes says.
    if (rowBytes < 8 || packType == 1 || (depth == 32 && packType == 2)) {
        length = size_t(rows) * (depth == 32 && packType == 2 ? size_t(width) * 3 : size_t(rowBytes));
        return r.Need(length) ? length : 0;
    }
    // Packed rows each start with their own byte count, one byte wide up to a rowBytes of 250 and
    // two bytes above it. The total is known only by stepping over every row, which also pulls the
    // rows into the buffer.
    for (int y = 0; y < rows && r.ok(); ++y) {
        size_t count = rowBytes > 250 ? r.U16() : r.U8();
        r.Skip(count);
    }
    length = r.Position() - start;
    // The result is taken before going back, and the bytes walked over stay in the buffer, so
    // decoding them afterwards does not call the reading procedure again.
    bool ok = r.ok();
    r.Seek(start);
    return ok ? length : 0;
}

// The state of one playback. Coordinates are kept as the picture gives them and mapped from frame
// to dst at the moment of drawing; the port's own fields hold the rest of the state, such as pen,
// patterns, colours and clip.
struct Player {
    PictSource r;
    bool v2 = false;
    Rect frame;
    Rect dst;
    GrafPtr port;
    Bands baseClip; // the port's clip before playback, mapped pictures' clips are intersected with it
    // The last rectangle read, still in picture coordinates. Rectangles, rounded rectangles, ovals
    // and arcs share it, so a "same" opcode of one kind can reuse the rectangle of another.
    Rect lastRect = {0, 0, 0, 0};
    // Set by opcode 0x000B and used by the rounded rectangles that follow; zero until then.
    Point ovalSize = {0, 0};
    bool failed = false;

    Player(const UInt8* data, size_t size) : r(data, size) {}

    Rect ReadRect() {
        Rect rc;
        rc.top = r.S16();
        rc.left = r.S16();
        rc.bottom = r.S16();
        rc.right = r.S16();
        return rc;
    }
    Point ReadPoint() {
        Point p;
        p.v = r.S16();
        p.h = r.S16();
        return p;
    }
    Rect Map(const Rect& rc) const {
        Rect m = rc;
        MapRect(&m, &frame, &dst);
        return m;
    }
    Point MapPoint(const Point& p) const {
        Point m = p;
        MapPt(&m, &frame, &dst);
        return m;
    }
    RGBColor ReadColor() {
        RGBColor c;
        c.red = r.U16();
        c.green = r.U16();
        c.blue = r.U16();
        return c;
    }
    // Version 1 opcodes are one byte anywhere; version 2 opcodes are two bytes at an even offset
    // from the picture's start. Data ending at offset 37 is followed by one pad byte, and the next
    // opcode is read at 38.
    UInt16 ReadOpcode() {
        if (!v2) return r.U8();
        if (r.Position() % 2) r.Skip(1);
        return r.U16();
    }
    bool SkipBytes(size_t n) { return r.Skip(n); }
    bool ReadRegionData(Bands& out) {
        size_t start = r.Position();
        UInt16 size = r.U16();
        // The size word counts itself and the bounding rectangle, 2 + 8 bytes, so nothing below 10
        // can be a region. The reader then goes back to the size word because the decoder takes
        // the whole record.
        if (!r.ok() || size < 10) return false;
        r.Seek(start);
        const UInt8* p = r.Bytes(size);
        return p && DecodeRegionBE(p, size, out);
    }
    bool SkipRegion() {
        UInt16 size = r.U16();
        return size >= 2 && r.Skip(size - 2u);
    }
    // Maps the rectangle, then lets the port's own procedure for that kind of shape replace the
    // drawing. The verb is 0 to 4, as Run filters out the others.
    void Shape(short verb, const Rect& pictRect, int kind) {
        Rect m = Map(pictRect);
        switch (kind) {
        case 0:
            if (port->hasProcs && port->procs.rectProc)
                port->procs.rectProc(verb, &m);
            else
                StdRect(verb, &m);
            break;
        case 1: {
            if (port->hasProcs && port->procs.rRectProc) {
                port->procs.rRectProc(verb, &m, ovalSize.h, ovalSize.v);
                break;
            }
            Bands area = RoundRectBands(m, ovalSize.h, ovalSize.v);
            if (verb == kQDGrafVerbFrame) {
                // A frame lies between the outer shape and one inset by the pen on each side. The
                // corner ovals shrink by the pen twice, once per side: a 20 by 20 oval with a 2 by
                // 2 pen leaves 16 by 16 inside.
                Rect in = m;
                InsetRect(&in, port->pnSize.h, port->pnSize.v);
                area = FrameOf(area, RoundRectBands(in, ovalSize.h - 2 * port->pnSize.h,
                                                    ovalSize.v - 2 * port->pnSize.v));
            }
            DrawShape(verb, area, nullptr);
            break;
        }
        default: {
            if (port->hasProcs && port->procs.ovalProc) {
                port->procs.ovalProc(verb, &m);
                break;
            }
            Bands area = OvalBands(m);
            if (verb == kQDGrafVerbFrame) {
                Rect in = m;
                InsetRect(&in, port->pnSize.h, port->pnSize.v);
                area = FrameOf(area, OvalBands(in));
            }
            DrawShape(verb, area, nullptr);
            break;
        }
        }
    }
    // Text, arcs, polygons and regions reach only a port's own procedures (the layer draws no glyphs,
    // arcs or polygons).
    void Text(size_t count) {
        // The characters are consumed whether or not anyone draws them, otherwise the next opcode
        // would be read from the middle of the text.
        const UInt8* text = r.Bytes(count);
        if (text && count > 0 && port->hasProcs && port->procs.textProc) {
            Point one = {1, 1};
            port->procs.textProc(short(count), text, one, one);
        }
    }
    void Arc(UInt16 op) {
        // Opcodes 0x60 to 0x67 carry a rectangle; 0x68 to 0x6F use the previous one and carry just
        // the two angles.
        if (op < 0x68) lastRect = ReadRect();
        short start = r.S16(), angle = r.S16();
        // The low three bits select the verb. Values 5 to 7 have their data read like the rest but
        // draw nothing.
        int verb = op & 7;
        if (r.ok() && verb <= 4 && port->hasProcs && port->procs.arcProc) {
            Rect m = Map(lastRect);
            port->procs.arcProc(short(verb), &m, start, angle);
        }
    }
    // The size word counts itself, so the reader goes back and takes the record whole. False means
    // damaged data and ends playback; a failed allocation merely leaves this polygon out.
    bool Polygon(UInt16 op) {
        size_t start = r.Position();
        UInt16 size = r.U16();
        if (!r.ok() || size < 2 || !r.Seek(start)) return false;
        const UInt8* p = r.Bytes(size);
        if (!p) return false;
        int verb = op & 7;
        if (verb <= 4 && port->hasProcs && port->procs.polyProc) {
            Handle poly = nullptr;
            if (PtrToHand(p, &poly, size) == noErr) {
                port->procs.polyProc(short(verb), poly);
                // The handle belongs to this method and lives for the call alone, so a procedure
                // that wants the polygon later has to copy it.
                DisposeHandle(poly);
            }
        }
        return true;
    }
    // The region is decoded before the verb is tested, so an unused verb still leaves the reader
    // at the next opcode. A port's procedure gets a temporary region already mapped to the
    // destination.
    bool RegionShape(UInt16 op) {
        Bands b;
        if (!ReadRegionData(b)) return false;
        int verb = op & 7;
        if (verb > 4) return true;
        Bands mapped = MapBands(b, frame, dst);
        if (port->hasProcs && port->procs.rgnProc) {
            RgnHandle rgn = NewRgn();
            if (rgn) {
                WriteRegion(rgn, mapped);
                port->procs.rgnProc(short(verb), rgn);
                DisposeRgn(rgn);
            }
        } else {
            DrawShape(short(verb), mapped, nullptr);
        }
        return true;
    }
    bool ReadRows(long rowBytes, int rows, int width, short depth, short packType, short cmpCount,
                  std::vector<UInt8>& pixels, long& outRowBytes) {
        if (rowBytes <= 0 || rows <= 0 || width <= 0) return false;
        // The length is measured first because this may pull bytes and move the buffer. Only
        // afterwards is r.Data() taken, so the row reader works on one settled stretch of memory
        // with a known end.
        size_t length = PixelDataLength(r, rowBytes, rows, width, depth, packType);
        if (!length) return false;
        BEReader rowsReader(r.Data() + r.Position(), length);
        if (!ReadPictPixels(rowsReader, rowBytes, rows, width, depth, packType, cmpCount, pixels,
                            outRowBytes))
            return false;
        // The decoder had its own reader, so the picture's position is moved on here by what it
        // consumed.
        return r.Skip(rowsReader.Position());
    }
    bool CompressedQuickTime();
    bool Pixels(UInt16 op);
    bool PixPat();
    bool Run();
};

// Nothing is kept from the pattern; the parsing exists because its length is not stored and has to
// be worked out field by field.
bool Player::PixPat() {
    UInt16 type = r.U16();
    r.Skip(8); // the 1-bit pattern
    // Type 2 is followed by one colour of three words, hence 6 bytes. Types other than 1 and 2 end
    // after the 1-bit pattern.
    if (type == 2) return r.Skip(6);
    if (type != 1) return r.ok();
    // A pixel-map pattern: its map, table and rows, read only to be skipped.
    long rowBytes = r.U16() & 0x3FFF;
    Rect bounds = ReadRect();
    r.Skip(2);
    short packType = r.S16();
    // The pack size, both resolutions and the pixel type, in the same order as in Pixels.
    r.Skip(4 + 8 + 2);
    short depth = r.S16();
    short cmpCount = r.S16();
    r.Skip(2 + 12);
    r.Skip(4 + 2);
    // The table stores its entry count less one: 255 means 256 entries. A stored -1 gives zero
    // entries, which is accepted here, where the table is just skipped, but refused in Pixels.
    long count = long(r.S16()) + 1;
    if (!r.ok() || count < 0 || count > 256) return false;
    // Each entry is four words: a value and three colour components.
    r.Skip(size_t(count) * 8);
    std::vector<UInt8> pixels;
    long outRowBytes;
    int width = bounds.right - bounds.left, rows = bounds.bottom - bounds.top;
    if (width <= 0 || rows <= 0) return r.ok();
    return ReadRows(rowBytes, rows, width, depth, packType, cmpCount, pixels, outRowBytes);
}

// Reads the map, the optional colour table, the rectangles, mode and mask, then the rows, strictly
// in stored order. Drawing happens after all of it has been read; false ends playback, and the
// colour table is released on every way out once allocated.
bool Player::Pixels(UInt16 op) {
    const bool direct = op == kPictOpDirectBitsRect || op == kPictOpDirectBitsRgn;
    const bool withRegion = op & 1;
    if (direct) r.Skip(4); // baseAddr
    UInt16 rawRowBytes = r.U16();
    // The top bit of rowBytes tells a pixel map from a 1-bit bitmap, and direct images are pixel
    // maps regardless. For example 0x8050 is a pixel map with rows of 80 bytes, since the mask
    // below drops the top two bits.
    bool pixMap = (rawRowBytes & 0x8000) != 0 || direct;
    long rowBytes = rawRowBytes & 0x3FFF;
    Rect bounds = ReadRect();
    // The values for a plain bitmap, which stores none of these fields.
    short depth = 1, packType = 0, cmpCount = 1;
    CTabHandle table = nullptr;
    if (pixMap) {
        r.Skip(2); // pmVersion
        packType = r.S16();
        r.Skip(4 + 4 + 4 + 2); // packSize, hRes, vRes, pixelType
        depth = r.S16();
        cmpCount = r.S16();
        r.Skip(2 + 4 + 4 + 4); // cmpSize, planeBytes, pmTable, pmReserved
        if (!r.ok()) return false;
        // Direct pixels carry their own colours, so these opcodes store no table and the handle
        // stays null.
        if (!direct) {
            r.Skip(4);
            UInt16 flags = r.U16();
            long count = long(r.S16()) + 1;
            if (!r.ok() || count <= 0 || count > 256) return false;
            table = reinterpret_cast<CTabHandle>(
                NewHandleClear(Size(offsetof(ColorTable, ctTable) + count * sizeof(ColorSpec))));
            if (!table) return false;
            (**table).ctFlags = SInt16(flags);
            (**table).ctSize = SInt16(count - 1);
            // A read failing here fills the remaining entries with zeros; the r.ok() test ahead of
            // the rows catches it before anything is drawn.
            for (long i = 0; i < count; ++i) {
                (**table).ctTable[i].value = r.S16();
                (**table).ctTable[i].rgb = ReadColor();
            }
        }
    }
    Rect srcRect = ReadRect();
    Rect dstRect = ReadRect();
    short mode = r.S16();
    Bands mask;
    bool hasMask = false;
    if (withRegion) {
        if (!ReadRegionData(mask)) {
            if (table) DisposeHandle(reinterpret_cast<Handle>(table));
            return false;
        }
        hasMask = true;
    }
    int width = bounds.right - bounds.left, rows = bounds.bottom - bounds.top;
    // Other depths or empty bounds end playback, because the length of the rows, and so the place
    // of the next opcode, cannot be worked out from them.
    bool good = r.ok() && width > 0 && rows > 0 &&
                (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32);
    std::vector<UInt8> pixels;
    long outRowBytes = 0;
    if (good) good = ReadRows(rowBytes, rows, width, depth, packType, cmpCount, pixels, outRowBytes);
    if (good) {
        // The map borrows the pixels vector and the colour table, both gone when this method
        // returns, so it is good just for the call that draws it.
        PixMap pm{};
        pm.baseAddr = reinterpret_cast<Ptr>(pixels.data());
        // The top bit has to be set again: the map is passed on as a BitMap pointer, and that bit
        // is how the receiver tells a PixMap from a BitMap. The length is that of the unpacked
        // rows, not the one stored in the picture.
        pm.rowBytes = SInt16(0x8000 | outRowBytes);
        pm.bounds = bounds;
        pm.pixelType = depth >= 16 ? RGBDirect : 0;
        pm.pixelSize = depth;
        pm.cmpCount = depth >= 16 ? 3 : 1;
        pm.cmpSize = depth == 16 ? 5 : depth == 32 ? 8 : depth;
        pm.pixelFormat = depth == 32 ? k32ARGBPixelFormat : depth == 16 ? k16BE555PixelFormat : OSType(depth);
        pm.pmTable = table;
        BitMap bm{};
        const BitMap* bits = reinterpret_cast<const BitMap*>(&pm);
        // A 1-bit image goes out as a real BitMap, with the top bit clear and the same pixel
        // memory.
        if (!pixMap) {
            bm.baseAddr = pm.baseAddr;
            bm.rowBytes = SInt16(outRowBytes);
            bm.bounds = bounds;
            bits = &bm;
        }
        Rect to = Map(dstRect);
        RgnHandle maskRgn = nullptr;
        if (hasMask) {
            maskRgn = NewRgn();
            if (maskRgn) WriteRegion(maskRgn, MapBands(mask, frame, dst));
        }
        if (port->hasProcs && port->procs.bitsProc)
            port->procs.bitsProc(bits, &srcRect, &to, mode, maskRgn);
        else
            StdBits(bits, &srcRect, &to, mode, maskRgn);
        if (maskRgn) DisposeRgn(maskRgn);
    }
    if (table) DisposeHandle(reinterpret_cast<Handle>(table));
    return good;
}

// A compressed QuickTime image: handed to the port's pixel procedure (newProc1) as a compressed pixel
// map whose description GetCompressedPixMapInfo answers; without one the image is stepped over.
bool Player::CompressedQuickTime() {
    UInt32 length = r.U32();
    // The whole record is taken at once, which puts the reader at the next opcode. That is why the
    // later exits return true: an image that makes no sense is left out and the picture plays on.
    const UInt8* p = r.Bytes(length);
    if (!p) return false;
    auto proc = port->hasProcs ? reinterpret_cast<StdPixProcPtr>(port->procs.newProc1) : nullptr;
    const CompressedImageDrawer drawer = GetCompressedImageDrawer();
    if (!proc && !drawer) return true;
    BEReader q(p, length);
    q.Skip(2); // version
    MatrixRecord matrix;
    for (auto& row : matrix.matrix)
        for (Fixed& f : row)
            f = Fixed(q.S32());
    UInt32 matteSize = q.U32();
    q.Skip(8);
    short mode = q.S16();
    Rect srcRect;
    srcRect.top = q.S16();
    srcRect.left = q.S16();
    srcRect.bottom = q.S16();
    srcRect.right = q.S16();
    q.Skip(4);
    UInt32 maskSize = q.U32();
    // The fixed fields before this point take 68 bytes, and the matte and mask data lie between
    // them and the image description. Without either, the description starts at offset 68.
    q.Skip(matteSize);
    q.Skip(maskSize);
    size_t descStart = q.Position();
    const UInt8* d = q.Bytes(sizeof(ImageDescription));
    if (!q.ok()) return true;
    UInt32 idSize = ReadBE32(d);
    // A description may be longer than the structure, as extensions can follow it, but it must end
    // inside the record. descStart is at most length because q is still good, so the subtraction
    // cannot wrap.
    if (idSize < sizeof(ImageDescription) || idSize > length - descStart) return true;
    UInt32 dataSize = ReadBE32(d + 44);
    // A data size larger than the rest of the record is cut down to it. With a length of 1000, a
    // start of 68 and a description of 86 bytes, at most 846 bytes remain.
    if (dataSize > length - descStart - idSize) dataSize = UInt32(length - descStart - idSize);
    Handle desc = NewHandle(Size(idSize));
    if (!desc) return true;
    std::memcpy(*desc, p + descStart, idSize);
    // The fields are big-endian in the picture, so this must come before the width and height are
    // read for the bounds below.
    ImageDescriptionToNative(reinterpret_cast<ImageDescription*>(*desc));
    CompressedPixMap image;
    image.description = reinterpret_cast<ImageDescriptionHandle>(desc);
    // Points into the picture's buffer without copying, so it holds only until the next read from
    // r; the drawing call below comes before that.
    image.data = p + descStart + idSize;
    image.dataSize = long(dataSize);
    PixMap pm{};
    pm.rowBytes = SInt16(0x8000);
    pm.bounds = Rect{0, 0, (**image.description).height, (**image.description).width};
    pm.pixelFormat = kCompressedPixMapFormat;
    // The map has no pixels of its own: its format marks it as compressed, and this pointer to a
    // local leads to the description and data during the call.
    pm.pmExt = &image;
    if (proc) {
        proc(&pm, &srcRect, &matrix, mode, nullptr, nullptr, nullptr, 0);
    } else {
        // The image's matrix is in the picture's coordinates: on to where the picture is drawn.
        MatrixRecord placed = matrix;
        const double fw = frame.right - frame.left, fh = frame.bottom - frame.top;
        const double sx = fw > 0 ? (dst.right - dst.left) / fw : 1.0,
                     sy = fh > 0 ? (dst.bottom - dst.top) / fh : 1.0;
        // The first two columns are 16.16 fixed point and the third is 2.30, hence the divisors.
        // Taking the offsets times z moves only the rows that translate: with frame left 10, dst
        // left 50 and a scale of 2, a translation of 10 becomes (10 - 10) * 2 + 50 = 50.
        for (int row = 0; row < 3; ++row) {
            const double x = placed.matrix[row][0] / 65536.0, y = placed.matrix[row][1] / 65536.0;
            const double z = placed.matrix[row][2] / 1073741824.0;
            placed.matrix[row][0] = Fixed(std::lround(((x - frame.left * z) * sx + dst.left * z) * 65536.0));
            placed.matrix[row][1] = Fixed(std::lround(((y - frame.top * z) * sy + dst.top * z) * 65536.0));
        }
        drawer(port, image, srcRect, placed, mode);
    }
    DisposeHandle(desc);
    return true;
}

// Plays opcodes until the end opcode, the one way to return true. Each case must consume exactly
// its opcode's data, even when it draws nothing, or everything after it is misread.
bool Player::Run() {
    for (;;) {
        UInt16 op = ReadOpcode();
        // A failed read returns 0, which would pass for an ordinary opcode, so this test has to
        // come first.
        if (!r.ok()) return false;
        if (op == kPictOpEndPic) return true;
        // The opcode itself holds kind, verb and reuse of the rectangle: 0x4A gives kind (0x4A -
        // 0x30) >> 4 = 1, verb 2, and bit 3 set, so a rounded rectangle is drawn with verb 2 in
        // the last rectangle.
        if (op >= 0x0030 && op <= 0x005F) {
            int kind = (op - 0x30) >> 4; // 0 rect, 1 rounded rect, 2 oval
            int verb = op & 7;
            bool same = op & 8;
            if (!same) lastRect = ReadRect();
            if (!r.ok()) return false;
            if (verb <= 4) Shape(short(verb), lastRect, kind);
            continue;
        }
        switch (op) {
        case kPictOpNOP:
        case 0x0017:
        case 0x0018:
        case 0x0019:
        case 0x001C:
        case 0x001E:
            break;
        case kPictOpClipRgn: {
            Bands clip;
            if (!ReadRegionData(clip)) return false;
            // Intersects with the clip from before playback, not the current one, so a later clip
            // can be larger than an earlier one while still staying inside the caller's.
            port->clipRgn = CombineBands(MapBands(clip, frame, dst), baseClip, RgnOp::Sect);
            break;
        }
        case 0x0003:
            port->txFont = r.S16();
            break;
        case 0x0004:
            port->txFace = r.U8();
            break;
        case 0x0005:
            port->txMode = r.S16();
            break;
        case 0x0007: {
            Point p = ReadPoint();
            // MapPt moves as well as scales, so the mapped origin is subtracted to leave the scale
            // alone. Drawn at half size with the destination at 50, a pen of 4 maps to 52, and 52
            // - 50 gives 2.
            Point zero = {0, 0};
            MapPt(&zero, &frame, &dst);
            Point m = MapPoint(p);
            port->pnSize = Point{SInt16(m.v - zero.v), SInt16(m.h - zero.h)};
            // A visible pen must not vanish when the picture is shrunk, so it is held at one pixel
            // or more; a pen stored as 0 stays 0.
            if (port->pnSize.h < 1 && p.h > 0) port->pnSize.h = 1;
            if (port->pnSize.v < 1 && p.v > 0) port->pnSize.v = 1;
            break;
        }
        case 0x0008:
            port->pnMode = r.S16();
            break;
        case 0x0002:
        case 0x0009:
        case 0x000A: {
            const UInt8* p = r.Bytes(8);
            if (!p) return false;
            std::memcpy(op == 0x0002   ? port->bkPat.pat
                        : op == 0x0009 ? port->pnPat.pat
                                       : port->fillPat.pat,
                        p, 8);
            break;
        }
        case 0x000B:
            ovalSize = ReadPoint();
            break;
        case 0x000C:
        case 0x0006:
        case 0x000E:
        case 0x000F:
            if (op == 0x000E || op == 0x000F) {
                long color = r.S32();
                if (op == 0x000E)
                    ForeColor(color);
                else
                    BackColor(color);
            } else {
                r.Skip(4);
            }
            break;
        case 0x000D:
            port->txSize = r.S16();
            break;
        case 0x0010:
            r.Skip(8);
            break;
        case kPictOpVersion:
            // DrawPicture goes back to the version opcode before Run, so it arrives here like any
            // other, with one data byte in version 1 and two in version 2.
            r.Skip(v2 ? 2 : 1);
            break;
        case 0x0012:
        case 0x0013:
        case 0x0014:
            if (!PixPat()) return false;
            break;
        case 0x0015:
        case 0x0016:
            r.Skip(2);
            break;
        case kPictOpRGBFgCol:
            port->fg = ReadColor();
            break;
        case kPictOpRGBBkCol:
            port->bg = ReadColor();
            break;
        case 0x001D:
        case 0x001F:
            r.Skip(6);
            break;
        case 0x0020: {
            // The two reads are separate declarators and so happen in order, start before end.
            // LineTo leaves the pen at the end point, from which opcode 0x0021 continues.
            Point a = MapPoint(ReadPoint()), b = MapPoint(ReadPoint());
            MoveTo(a.h, a.v);
            LineTo(b.h, b.v);
            break;
        }
        case 0x0021: {
            Point b = MapPoint(ReadPoint());
            LineTo(b.h, b.v);
            break;
        }
        case 0x0022: {
            Point a = ReadPoint();
            SInt8 dh = r.S8(), dv = r.S8();
            // The offsets are in picture units, so they are added before mapping and scale along
            // with the start point.
            Point b = {SInt16(a.v + dv), SInt16(a.h + dh)};
            a = MapPoint(a);
            b = MapPoint(b);
            MoveTo(a.h, a.v);
            LineTo(b.h, b.v);
            break;
        }
        case 0x0023: {
            SInt8 dh = r.S8(), dv = r.S8();
            Line(dh, dv);
            break;
        }
        case 0x0028: {
            // The text position is stepped over because Text passes none on; the opcodes below
            // differ in how many position bytes come before the count.
            r.Skip(4);
            Text(r.U8());
            break;
        }
        case 0x0029:
        case 0x002A: {
            r.Skip(1);
            Text(r.U8());
            break;
        }
        case 0x002B: {
            r.Skip(2);
            Text(r.U8());
            break;
        }
        case 0x8200:
            if (!CompressedQuickTime()) return false;
            break;
        case kPictOpBitsRect:
        case kPictOpBitsRgn:
        case kPictOpPackBitsRect:
        case kPictOpPackBitsRgn:
        case kPictOpDirectBitsRect:
        case kPictOpDirectBitsRgn:
            if (!Pixels(op)) return false;
            break;
        case kPictOpShortComment: {
            short kind = r.S16();
            // Checked before the call so that a cut-off comment is not reported as kind 0.
            if (!r.ok()) return false;
            if (port->hasProcs && port->procs.commentProc) port->procs.commentProc(kind, 0, nullptr);
            break;
        }
        case kPictOpLongComment: {
            short kind = r.S16();
            UInt16 size = r.U16();
            const UInt8* p = r.Bytes(size);
            if (!p) return false;
            if (port->hasProcs && port->procs.commentProc) {
                // Stays null for an empty comment. The procedure borrows the handle, which is
                // disposed of as soon as it returns.
                Handle h = nullptr;
                if (size) PtrToHand(p, &h, size);
                port->procs.commentProc(kind, short(size), h);
                if (h) DisposeHandle(h);
            }
            break;
        }
        default:
            if (op >= 0x0060 && op <= 0x006F)
                Arc(op);
            else if (op >= 0x0070 && op <= 0x0077) {
                if (!Polygon(op)) return false;
            } else if (op >= 0x0080 && op <= 0x0087) {
                if (!RegionShape(op)) return false;
            } else if ((op >= 0x0078 && op <= 0x007F) || (op >= 0x0088 && op <= 0x008F) ||
                       (op >= 0x00B0 && op <= 0x00CF) || (op >= 0x8000 && op <= 0x80FF)) {
                // Reserved, no data.
            } else if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002C && op <= 0x002F) ||
                       (op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
                       (op >= 0x00A2 && op <= 0x00AF)) {
                // These ranges give their data length in a word, so unknown opcodes among them can
                // be stepped over.
                UInt16 n = r.U16();
                r.Skip(n);
            } else if ((op >= 0x00D0 && op <= 0x00FE) || op >= 0x8100) {
                // These give the length in four bytes. Opcode 0x8200 also falls in the range but
                // has its own case above.
                UInt32 n = r.U32();
                r.Skip(n);
            } else if (op >= 0x0100 && op <= 0x7FFF) {
                // The high byte is the data length in words: 0x0C00 is followed by 0x0C * 2 = 24
                // bytes.
                r.Skip(size_t(op >> 8) * 2);
            } else {
                return false;
            }
            break;
        }
        // Covers the cases above that read without checking. Zeros they may have put in the port
        // do no lasting harm, since DrawPicture restores those fields.
        if (!r.ok()) return false;
    }
}

} // namespace

namespace {
CompressedImageDrawer sCompressedImageDrawer = nullptr;
} // namespace

// Null removes the drawer; compressed images are then stepped over unless the port has a newProc1.
void SetCompressedImageDrawer(CompressedImageDrawer drawer) {
    sCompressedImageDrawer = drawer;
}

CompressedImageDrawer GetCompressedImageDrawer() {
    return sCompressedImageDrawer;
}

} // namespace tb

void DrawPicture(PicHandle myPicture, const Rect* dstRect) {
    if (!myPicture || !*myPicture || !dstRect) {
        tb::SetQDError(paramErr);
        return;
    }
    Size size = GetHandleSize(reinterpret_cast<Handle>(myPicture));
    // There must be room for the size and frame plus at least the two bytes of a version 1 opcode
    // and its number.
    if (MemError() != noErr || size < Size(sizeof(Picture) + 2)) {
        tb::SetQDError(paramErr);
        return;
    }
    GrafPtr port = tb::CurrentPort();
    // Play from a copy: a bottleneck may move or change the picture's handle. With a reading procedure
    // of the port's own, only the size and frame come from the handle.
    QDGetPicProcPtr pull = port->hasProcs ? port->procs.getPicProc : nullptr;
    // StdGetPic would hand out the same bytes from the copy made below, so they are read directly.
    if (pull == StdGetPic) pull = nullptr;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*myPicture);
    std::vector<UInt8> data(bytes, bytes + size);
    tb::PlayingPicture outer = tb::sPlaying;
    // Points at a local vector, so every return from here on must put the outer value back first.
    tb::sPlaying = tb::PlayingPicture{&data, sizeof(Picture), false};
    // With a reading procedure the buffer starts with just the size and frame, and even the
    // version bytes come through the procedure.
    tb::Player player(data.data(), pull ? sizeof(Picture) : data.size());
    player.r.SetPull(pull);
    // The picture's own size word is passed over; the handle's size sets the limit.
    player.r.Seek(2);
    player.frame = player.ReadRect();
    player.dst = *dstRect;
    player.port = port;
    // Version: 0x11 0x01 (version 1), or 0x0011 0x02FF (version 2).
    const UInt8* head = player.r.Bytes(2);
    if (head && head[0] == 0x11 && head[1] == 0x01) {
        player.v2 = false;
    } else if (head && head[0] == 0x00 && head[1] == 0x11 && (head = player.r.Bytes(2)) && head[0] == 0x02 &&
               head[1] == 0xFF) {
        player.v2 = true;
    } else {
        tb::sPlaying = outer;
        tb::SetQDError(paramErr);
        return;
    }
    // Back to the version opcode, so that Run starts at the first one. Bytes already pulled stay
    // in the buffer and are not asked for twice.
    player.r.Seek(sizeof(Picture));
    // An empty frame gives nothing to scale from.
    if (EmptyRect(&player.frame)) {
        tb::sPlaying = outer;
        tb::SetQDError(paramErr);
        return;
    }
    // The port's drawing state is the picture's while it plays, and the caller's again after.
    OpaqueGrafPtr saved = *port;
    player.baseClip = port->clipRgn;
    // Playback begins with a 1 by 1 black pen in copy mode, whatever the caller had set, so a
    // picture looks the same in any port.
    port->pnSize = Point{1, 1};
    port->pnMode = patCopy;
    GetQDGlobalsBlack(&port->pnPat);
    bool ok = player.Run();
    // Fields are put back one by one, on failure as well as success; anything else a procedure
    // changed in the port during playback stays changed.
    port->fg = saved.fg;
    port->bg = saved.bg;
    port->pnLoc = saved.pnLoc;
    port->pnSize = saved.pnSize;
    port->pnMode = saved.pnMode;
    port->pnPat = saved.pnPat;
    port->bkPat = saved.bkPat;
    port->fillPat = saved.fillPat;
    port->clipRgn = saved.clipRgn;
    port->txFont = saved.txFont;
    port->txFace = saved.txFace;
    port->txMode = saved.txMode;
    port->txSize = saved.txSize;
    tb::sPlaying = outer;
    // Set last, so errors left by the drawing calls or by a nested picture do not replace the
    // result of this one.
    tb::SetQDError(ok ? noErr : paramErr);
}

void StdGetPic(void* dataPtr, short byteCount) {
    if (!dataPtr || byteCount <= 0) return;
    // Cleared first, so a caller that runs past the end gets zeros and not whatever its buffer
    // held.
    std::memset(dataPtr, 0, size_t(byteCount));
    tb::PlayingPicture& p = tb::sPlaying;
    // A request that does not fit whole is refused whole: no partial bytes are copied and the
    // position stays where it was.
    if (!p.data || p.position + size_t(byteCount) > p.data->size()) {
        p.overrun = true;
        return;
    }
    std::memcpy(dataPtr, p.data->data() + p.position, size_t(byteCount));
    p.position += size_t(byteCount);
}
