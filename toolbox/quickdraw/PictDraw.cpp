// DrawPicture: plays a version 1 or version 2 picture into the current port, scaled from its frame to
// the destination rectangle, through the port's bottleneck procedures. Every read is bounded by the
// picture's handle; a damaged picture stops playback with QDError set, never reading past its end.
#include <cstring>

#include "MacMemory.h"
#include "internal/QDInternal.h"
#include "internal/QDPict.h"

namespace tb {

namespace {

struct Player {
    BEReader r;
    bool v2 = false;
    Rect frame;
    Rect dst;
    GrafPtr port;
    Bands baseClip; // the port's clip before playback, mapped pictures' clips are intersected with it
    Rect lastRect = {0, 0, 0, 0};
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
    UInt16 ReadOpcode() {
        if (!v2) return r.U8();
        if (r.Position() % 2) r.Skip(1);
        return r.U16();
    }
    bool SkipBytes(size_t n) { return r.Skip(n); }
    bool ReadRegionData(Bands& out) {
        size_t start = r.Position();
        UInt16 size = r.U16();
        if (!r.ok() || size < 10) return false;
        r.Seek(start);
        const UInt8* p = r.Bytes(size);
        return p && DecodeRegionBE(p, size, out);
    }
    bool SkipRegion() {
        UInt16 size = r.U16();
        return size >= 2 && r.Skip(size - 2u);
    }
    bool SkipPolygon() {
        UInt16 size = r.U16();
        return size >= 2 && r.Skip(size - 2u);
    }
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
            Bands area = RoundRectBands(m, ovalSize.h, ovalSize.v);
            if (verb == kQDGrafVerbFrame) {
                Rect in = m;
                InsetRect(&in, port->pnSize.h, port->pnSize.v);
                area = FrameOf(area, RoundRectBands(in, ovalSize.h - 2 * port->pnSize.h,
                                                    ovalSize.v - 2 * port->pnSize.v));
            }
            DrawShape(verb, area, nullptr);
            break;
        }
        default: {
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
    bool Pixels(UInt16 op);
    bool PixPat();
    bool Run();
};

bool Player::PixPat() {
    UInt16 type = r.U16();
    r.Skip(8); // the 1-bit pattern
    if (type == 2) return r.Skip(6);
    if (type != 1) return r.ok();
    // A pixel-map pattern: its map, table and rows, read only to be skipped.
    long rowBytes = r.U16() & 0x3FFF;
    Rect bounds = ReadRect();
    r.Skip(2);
    short packType = r.S16();
    r.Skip(4 + 8 + 2);
    short depth = r.S16();
    short cmpCount = r.S16();
    r.Skip(2 + 12);
    r.Skip(4 + 2);
    long count = long(r.S16()) + 1;
    if (!r.ok() || count < 0 || count > 256) return false;
    r.Skip(size_t(count) * 8);
    std::vector<UInt8> pixels;
    long outRowBytes;
    int width = bounds.right - bounds.left, rows = bounds.bottom - bounds.top;
    if (width <= 0 || rows <= 0) return r.ok();
    return ReadPictPixels(r, rowBytes, rows, width, depth, packType, cmpCount, pixels, outRowBytes) && r.ok();
}

bool Player::Pixels(UInt16 op) {
    const bool direct = op == kPictOpDirectBitsRect || op == kPictOpDirectBitsRgn;
    const bool withRegion = op & 1;
    if (direct) r.Skip(4); // baseAddr
    UInt16 rawRowBytes = r.U16();
    bool pixMap = (rawRowBytes & 0x8000) != 0 || direct;
    long rowBytes = rawRowBytes & 0x3FFF;
    Rect bounds = ReadRect();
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
    bool good = r.ok() && width > 0 && rows > 0 &&
                (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32);
    std::vector<UInt8> pixels;
    long outRowBytes = 0;
    if (good) good = ReadPictPixels(r, rowBytes, rows, width, depth, packType, cmpCount, pixels, outRowBytes);
    if (good) {
        PixMap pm{};
        pm.baseAddr = reinterpret_cast<Ptr>(pixels.data());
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

bool Player::Run() {
    for (;;) {
        UInt16 op = ReadOpcode();
        if (!r.ok()) return false;
        if (op == kPictOpEndPic) return true;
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
            Point zero = {0, 0};
            MapPt(&zero, &frame, &dst);
            Point m = MapPoint(p);
            port->pnSize = Point{SInt16(m.v - zero.v), SInt16(m.h - zero.h)};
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
            r.Skip(4);
            UInt8 n = r.U8();
            r.Skip(n);
            break;
        }
        case 0x0029:
        case 0x002A: {
            r.Skip(1);
            UInt8 n = r.U8();
            r.Skip(n);
            break;
        }
        case 0x002B: {
            r.Skip(2);
            UInt8 n = r.U8();
            r.Skip(n);
            break;
        }
        case 0x0060:
        case 0x0061:
        case 0x0062:
        case 0x0063:
        case 0x0064:
        case 0x0065:
        case 0x0066:
        case 0x0067:
            r.Skip(12);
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
                Handle h = nullptr;
                if (size) PtrToHand(p, &h, size);
                port->procs.commentProc(kind, short(size), h);
                if (h) DisposeHandle(h);
            }
            break;
        }
        default:
            if (op >= 0x0068 && op <= 0x006F)
                r.Skip(4);
            else if (op >= 0x0070 && op <= 0x0077) {
                if (!SkipPolygon()) return false;
            } else if (op >= 0x0080 && op <= 0x0087) {
                // Region shapes: drawn through the region bottleneck.
                Bands b;
                if (!ReadRegionData(b)) return false;
                int verb = op & 7;
                if (verb <= 4) DrawShape(short(verb), MapBands(b, frame, dst), nullptr);
            } else if ((op >= 0x0078 && op <= 0x007F) || (op >= 0x0088 && op <= 0x008F) ||
                       (op >= 0x00B0 && op <= 0x00CF) || (op >= 0x8000 && op <= 0x80FF)) {
                // Reserved, no data.
            } else if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002C && op <= 0x002F) ||
                       (op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
                       (op >= 0x00A2 && op <= 0x00AF)) {
                UInt16 n = r.U16();
                r.Skip(n);
            } else if ((op >= 0x00D0 && op <= 0x00FE) || op >= 0x8100) {
                UInt32 n = r.U32();
                r.Skip(n);
            } else if (op >= 0x0100 && op <= 0x7FFF) {
                r.Skip(size_t(op >> 8) * 2);
            } else {
                return false;
            }
            break;
        }
        if (!r.ok()) return false;
    }
}

} // namespace

} // namespace tb

void DrawPicture(PicHandle myPicture, const Rect* dstRect) {
    if (!myPicture || !*myPicture || !dstRect) {
        tb::SetQDError(paramErr);
        return;
    }
    Size size = GetHandleSize(reinterpret_cast<Handle>(myPicture));
    if (MemError() != noErr || size < Size(sizeof(Picture) + 2)) {
        tb::SetQDError(paramErr);
        return;
    }
    // Play from a copy: a bottleneck may move or change the picture's handle.
    std::vector<UInt8> data(reinterpret_cast<const UInt8*>(*myPicture),
                            reinterpret_cast<const UInt8*>(*myPicture) + size);
    tb::Player player(data.data(), data.size());
    player.r.Seek(2);
    player.frame = player.ReadRect();
    player.dst = *dstRect;
    player.port = tb::CurrentPort();
    GrafPtr port = player.port;
    // Version: 0x11 0x01 (version 1), or 0x0011 0x02FF (version 2).
    const UInt8* head = data.data() + sizeof(Picture);
    if (head[0] == 0x11 && head[1] == 0x01) {
        player.v2 = false;
    } else if (size >= Size(sizeof(Picture) + 4) && head[0] == 0x00 && head[1] == 0x11 && head[2] == 0x02 &&
               head[3] == 0xFF) {
        player.v2 = true;
    } else {
        tb::SetQDError(paramErr);
        return;
    }
    if (EmptyRect(&player.frame)) {
        tb::SetQDError(paramErr);
        return;
    }
    // The port's drawing state is the picture's while it plays, and the caller's again after.
    OpaqueGrafPtr saved = *port;
    player.baseClip = port->clipRgn;
    port->pnSize = Point{1, 1};
    port->pnMode = patCopy;
    GetQDGlobalsBlack(&port->pnPat);
    bool ok = player.Run();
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
    tb::SetQDError(ok ? noErr : paramErr);
}

void StdGetPic(void* dataPtr, short byteCount) {
    if (dataPtr && byteCount > 0) std::memset(dataPtr, 0, size_t(byteCount));
}
