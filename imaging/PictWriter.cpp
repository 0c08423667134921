// The picture writer: one pixel map into a version 2 PICT, allocating through the picture code's
// memory suites.
#include "imaging/PictWriter.h"

#include <cstdint>
#include <cstring>

#include "imaging/PictMemSuites.h"

namespace {

// Turns a pixel map into a complete picture held in a handle, and reverses the byte order of
// pixel-map records in place. PixMapToPicture checks its arguments and picks a converter by depth;
// the converter builds a fresh header with UsualPixMapForPicture, gathers its rows in a temporary
// handle and passes both to Finish. Finish evens the length, has CreatePicture lay out the final
// bytes, and releases the temporary handle. Memory comes from two global suites, so these must be
// set before a conversion can succeed. The Swappe functions stand apart from this path.
enum { kTrailerSize = 6 };

// Suite calls that answer null or 0 when the suite is missing.
Handle SuiteNewHandle(Size size) {
    return gPictHacksHandleMemSuite ? gPictHacksHandleMemSuite->NewHandle(size) : nullptr;
}
void SuiteDisposeHandle(Handle h) {
    if (gPictHacksHandleMemSuite && h) gPictHacksHandleMemSuite->DisposeHandle(h);
}
// A missing suite reports noErr here, so this result alone does not prove that memory was
// obtained.
OSErr SuiteHandleError() {
    return gPictHacksHandleMemSuite ? gPictHacksHandleMemSuite->MemError() : OSErr(noErr);
}
Ptr SuiteNewPtr(Size size) {
    return gPictHacksPtrMemSuite ? gPictHacksPtrMemSuite->NewPtr(size) : nullptr;
}
void SuiteDisposePtr(Ptr p) {
    if (gPictHacksPtrMemSuite && p) gPictHacksPtrMemSuite->DisposePtr(p);
}
// Turns a failed allocation that left no error code into memFullErr, so a null handle is never
// reported as success.
OSErr Failed(OSErr error) {
    return error != noErr ? error : OSErr(memFullErr);
}

// Appends values most significant byte first, whatever the host's byte order. It knows no end, so
// the buffer must be sized for everything written before the first call.
class Writer {
public:
    explicit Writer(unsigned char* p) : fP(p) {}
    void U16(uint16_t v) {
        *fP++ = uint8_t(v >> 8);
        *fP++ = uint8_t(v);
    }
    void U32(uint32_t v) {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    void R(const Rect& r) {
        U16(uint16_t(r.top));
        U16(uint16_t(r.left));
        U16(uint16_t(r.bottom));
        U16(uint16_t(r.right));
    }
    void Bytes(const void* p, size_t n) {
        // A zero length skips the copy, which lets CreatePicture pass a null colour table.
        if (n) std::memcpy(fP, p, n);
        fP += n;
    }

private:
    unsigned char* fP;
};

uint32_t PointerBits(const void* p) {
    return uint32_t(uintptr_t(p));
}

// Rows packed one by one behind their byte counts (a word when a row is over 250 bytes).
long PackRow(unsigned char* row, long rowBytes, long countRowBytes, unsigned char* out) {
    // The width of the count follows countRowBytes, the row size declared in the header, not the
    // bytes packed here. A 63-pixel row of three planes packs 189 bytes but declares 252, so it
    // takes a word.
    unsigned char* counted = out + (countRowBytes > 250 ? 2 : 1);
    Ptr src = reinterpret_cast<Ptr>(row);
    Ptr dst = reinterpret_cast<Ptr>(counted);
    // PackBits advances both pointers, so the packed length is the distance dst has moved.
    PackBits(&src, &dst, short(rowBytes));
    long packed = long(reinterpret_cast<unsigned char*>(dst) - counted);
    if (countRowBytes > 250) {
        out[0] = uint8_t(packed >> 8);
        out[1] = uint8_t(packed);
        return packed + 2;
    }
    // One byte is enough: a row of 250 bytes grows to at most 252 when nothing in it repeats.
    out[0] = uint8_t(packed);
    return packed + 1;
}

// The pixel buffer of `rows` rows of at most `perRow` bytes each.
Handle NewPixelBuffer(long perRow, long rows) {
    return SuiteNewHandle(Size(perRow) * rows);
}

OSErr Finish(PicHandle* picture, unsigned char opcode, Handle pixels, long used, const void* table,
             long tableBytes, const PixMap& pm) {
    // An even length keeps the closing word on a word boundary. Three unpacked 32-bit pixels in
    // one row make 9 bytes, rounded to 10; the buffer was made for 9, so the resize has to come
    // before the copy.
    if (used & 1) ++used;
    if (gPictHacksHandleMemSuite) gPictHacksHandleMemSuite->SetHandleSize(pixels, used);
    OSErr error = CreatePicture(picture, opcode, pixels, used, table, tableBytes, &pm);
    // Finish takes over the pixel handle and releases it whether or not the picture was made, so
    // converters must not touch it afterwards.
    SuiteDisposeHandle(pixels);
    return error;
}

const unsigned char* SourceRow(const PixMap& source, long y) {
    // The mask removes the two high flag bits of rowBytes, leaving the byte distance between rows.
    return reinterpret_cast<const unsigned char*>(source.baseAddr) + y * long(source.rowBytes & 0x3FFF);
}

} // namespace

void UsualPixMapForPicture(PixMap* out, PixMapHandle source) {
    const PixMap& s = **source;
    PixMap pm{};
    long width = long(s.bounds.right) - long(s.bounds.left);
    // This value is only a number to be stored in the picture; nothing here reads through it.
    pm.baseAddr = reinterpret_cast<Ptr>(uintptr_t(0x000000FF));
    // Rows are rounded up to 4 bytes: 10 pixels of 8 bits are 80 bits, (80 + 31) / 32 is 3, giving
    // 12 bytes. Converters with another row layout overwrite this.
    pm.rowBytes = short(((width * s.pixelSize + 31) / 32) * 4);
    pm.bounds = s.bounds;
    pm.hRes = s.hRes;
    pm.vRes = s.vRes;
    pm.pixelType = s.pixelType;
    pm.pixelSize = s.pixelSize;
    pm.cmpCount = s.cmpCount;
    pm.cmpSize = s.cmpSize;
    *out = pm;
}

// *picture must be null or a valid handle on entry: null gets a new handle, anything else is
// resized and overwritten. The pixel data and colour table stay the caller's.
OSErr CreatePicture(PicHandle* picture, unsigned char opcode, Handle pixelData, long pixelBytes,
                    const void* colorTable, long colorTableBytes, const PixMap* pixMap) {
    if (!picture || !pixMap || pixelBytes < 0 || colorTableBytes < 0 || (pixelBytes > 0 && !pixelData))
        return paramErr;
    if (!colorTable) colorTableBytes = 0;
    const bool direct = opcode == 0x9A;
    // The fixed parts are 56 bytes up to and including the opcode, 46 of pixel map, 18 of
    // rectangles and transfer mode, and 2 at the end, 122 in all. Opcode 0x9A adds the 4-byte base
    // address. Any field added below must be counted here, since Writer checks no bounds.
    long pictSize = pixelBytes + colorTableBytes + (direct ? 126 : 122);
    Handle h = reinterpret_cast<Handle>(*picture);
    if (h) {
        if (gPictHacksHandleMemSuite) gPictHacksHandleMemSuite->SetHandleSize(h, pictSize + kTrailerSize);
        OSErr error = SuiteHandleError();
        if (error != noErr) return error;
    } else {
        h = SuiteNewHandle(pictSize + kTrailerSize);
        if (!h) return Failed(SuiteHandleError());
        *picture = reinterpret_cast<PicHandle>(h);
    }
    // Needed for a reused handle: without a suite the resize above is skipped and the error still
    // reads noErr.
    if (!gPictHacksHandleMemSuite) return memFullErr;
    gPictHacksHandleMemSuite->HLock(h);
    OSErr error = SuiteHandleError();
    if (error != noErr) return error;
    const PixMap& pm = *pixMap;
    // The pointer is taken only after the resize and the lock, because resizing may move the
    // block.
    Writer w(reinterpret_cast<unsigned char*>(*h));
    // Only the low 16 bits fit in this word: a picture of 70000 bytes stores 4464. Its full extent
    // has to come from the handle.
    w.U16(uint16_t(pictSize));
    w.R(pm.bounds);
    const unsigned char version[10] = {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE, 0x00, 0x00};
    w.Bytes(version, sizeof version);
    w.U32(uint32_t(pm.hRes));
    w.U32(uint32_t(pm.vRes));
    w.R(pm.bounds);
    const unsigned char clip[10] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x01, 0x00, 0x0A};
    w.Bytes(clip, sizeof clip);
    w.R(pm.bounds);
    w.U16(opcode);
    if (direct) w.U32(PointerBits(pm.baseAddr));
    w.U16(uint16_t(pm.rowBytes | 0x8000));
    w.R(pm.bounds);
    w.U16(uint16_t(pm.pmVersion));
    w.U16(uint16_t(pm.packType));
    w.U32(uint32_t(pm.packSize));
    w.U32(uint32_t(pm.hRes));
    w.U32(uint32_t(pm.vRes));
    w.U16(uint16_t(pm.pixelType));
    w.U16(uint16_t(pm.pixelSize));
    w.U16(uint16_t(pm.cmpCount));
    w.U16(uint16_t(pm.cmpSize));
    w.U32(pm.pixelFormat);
    w.U32(PointerBits(pm.pmTable));
    w.U32(PointerBits(pm.pmExt));
    w.Bytes(colorTable, size_t(colorTableBytes));
    w.R(pm.bounds);
    w.R(pm.bounds);
    w.U16(0); // srcCopy
    if (pixelBytes > 0) w.Bytes(*pixelData, size_t(pixelBytes));
    w.U16(0x00FF);
    // These zero bytes lie behind the picture proper and are not counted in its size word.
    std::memset(*h + pictSize, 0, kTrailerSize);
    gPictHacksHandleMemSuite->HUnlock(h);
    return noErr;
}

OSErr IndexedPixMapToPicture(PixMapHandle pixMap, PicHandle* picture, short) {
    const PixMap& source = **pixMap;
    if (!source.pmTable || !*source.pmTable || !source.baseAddr) return paramErr;
    PixMap pm;
    UsualPixMapForPicture(&pm, pixMap);
    pm.baseAddr = nullptr;
    long rows = long(source.bounds.bottom) - long(source.bounds.top);
    long sourceRowBytes = source.rowBytes & 0x3FFF;
    long r = pm.rowBytes;
    // Readers take rows of 8 bytes or more as packed.
    const bool packed = r >= 8;
    pm.packType = packed ? 0 : 1;
    unsigned char opcode = packed ? 0x98 : 0x90;
    if (rows < 0) rows = 0;
    // Room for the worst case of each row: PackBits adds at most one flag byte per 127 bytes, and
    // the count takes up to 2. For r = 256 that is 3 + 256 + 2 = 261.
    Handle pixels = NewPixelBuffer((r + 126) / 127 + r + 2, rows > 0 ? rows : 1);
    if (!pixels) return memFullErr;
    Ptr row = SuiteNewPtr(r);
    if (!row) {
        SuiteDisposeHandle(pixels);
        return memFullErr;
    }
    long used = 0;
    // A non-null buffer proves the handle suite is present, so it is called directly here. The
    // lock holds the block still while out points into it.
    gPictHacksHandleMemSuite->HLock(pixels);
    for (long y = 0; y < rows; ++y) {
        // The source row, cut or padded with zeros to whole words.
        std::memset(row, 0, size_t(r));
        // With 10 source bytes and r = 12, ten are copied and two stay zero; a longer source row
        // loses its tail.
        std::memcpy(row, SourceRow(source, y), size_t(sourceRowBytes < r ? sourceRowBytes : r));
        unsigned char* out = reinterpret_cast<unsigned char*>(*pixels) + used;
        if (packed) {
            used += PackRow(reinterpret_cast<unsigned char*>(row), r, r, out);
        } else {
            std::memcpy(out, row, size_t(r));
            used += r;
        }
    }
    gPictHacksHandleMemSuite->HUnlock(pixels);
    SuiteDisposePtr(row);

    const ColorTable& t = **source.pmTable;
    long n = t.ctSize;
    // An 8-byte header and 8 bytes per entry: ctSize 255 gives 2056.
    long tableBytes = (n + 1) * 8 + 8;
    unsigned char* table = reinterpret_cast<unsigned char*>(SuiteNewPtr(tableBytes));
    if (!table) {
        SuiteDisposeHandle(pixels);
        return memFullErr;
    }
    Writer w(table);
    w.U32(uint32_t(t.ctSeed));
    w.U16(0);
    w.U16(uint16_t(n));
    for (long i = 0; i <= n; ++i) {
        // Entries are renumbered by position, so the values stored in the source table do not
        // reach the picture.
        w.U16(uint16_t(i));
        w.U16(t.ctTable[i].rgb.red);
        w.U16(t.ctTable[i].rgb.green);
        w.U16(t.ctTable[i].rgb.blue);
    }
    OSErr error = Finish(picture, opcode, pixels, used, table, tableBytes, pm);
    SuiteDisposePtr(reinterpret_cast<Ptr>(table));
    return error;
}

OSErr PixMap16BitToPicture(PixMapHandle pixMap, PicHandle* picture, short) {
    const PixMap& source = **pixMap;
    if (!source.baseAddr) return paramErr;
    PixMap pm;
    UsualPixMapForPicture(&pm, pixMap);
    long width = long(source.bounds.right) - long(source.bounds.left);
    long rows = long(source.bounds.bottom) - long(source.bounds.top);
    if (width < 0) width = 0;
    if (rows < 0) rows = 0;
    // Rows are stored without padding, so the rounded rowBytes is replaced: 5 pixels take 10
    // bytes, not 12. Pixels are copied without swapping, and each source row must hold at least
    // this many bytes.
    long r = width * 2;
    pm.rowBytes = short(r);
    pm.packType = 1;
    Handle pixels = NewPixelBuffer(r, rows > 0 ? rows : 1);
    if (!pixels) return memFullErr;
    for (long y = 0; y < rows; ++y)
        std::memcpy(*pixels + y * r, SourceRow(source, y), size_t(r));
    return Finish(picture, 0x9A, pixels, r * rows, nullptr, 0, pm);
}

OSErr PixMap3X8BitToPicture(PixMapHandle pixMap, PicHandle* picture, short pack) {
    const PixMap& source = **pixMap;
    if (!source.baseAddr) return paramErr;
    PixMap pm;
    UsualPixMapForPicture(&pm, pixMap);
    const bool from24 = source.pixelSize == 24;
    long width = long(source.bounds.right) - long(source.bounds.left);
    long rows = long(source.bounds.bottom) - long(source.bounds.top);
    if (width < 0) width = 0;
    if (rows < 0) rows = 0;
    pm.cmpCount = 3;
    pm.pixelSize = 32;
    // The header declares 4 bytes a pixel although only 3 are stored; the pack type tells a reader
    // about the difference.
    long r = width * 4;
    pm.rowBytes = short(r);
    long planeBytes = 3 * width;
    // Unpacked rows hold red, green and blue a pixel: the pack type that drops the pad byte. Rows under
    // 8 bytes are never packed.
    if (r < 8) pack = 0;
    pm.packType = pack ? 4 : 2;
    long perRow = pack ? (planeBytes + 126) / 127 + planeBytes + 2 : planeBytes;
    Handle pixels = NewPixelBuffer(perRow, rows > 0 ? rows : 1);
    if (!pixels) return memFullErr;
    Ptr planes = SuiteNewPtr(planeBytes > 0 ? planeBytes : 1);
    if (!planes) {
        SuiteDisposeHandle(pixels);
        return memFullErr;
    }
    long used = 0;
    gPictHacksHandleMemSuite->HLock(pixels);
    for (long y = 0; y < rows; ++y) {
        const unsigned char* in = SourceRow(source, y);
        unsigned char* out = reinterpret_cast<unsigned char*>(*pixels) + used;
        unsigned char* p = reinterpret_cast<unsigned char*>(planes);
        for (long x = 0; x < width; ++x) {
            // A 24-bit pixel starts with its first component; a 32-bit one has a leading pad byte
            // to step over.
            const unsigned char* pixel = from24 ? in + 3 * x : in + 4 * x + 1;
            if (pack) {
                // Packing works on planes, all of one component before the next: two pixels become
                // R0 R1 G0 G1 B0 B1, which puts similar bytes side by side for PackBits.
                p[x] = pixel[0];
                p[width + x] = pixel[1];
                p[2 * width + x] = pixel[2];
            } else {
                std::memcpy(out + 3 * x, pixel, 3);
            }
        }
        used += pack ? PackRow(p, planeBytes, r, out) : planeBytes;
    }
    gPictHacksHandleMemSuite->HUnlock(pixels);
    SuiteDisposePtr(planes);
    return Finish(picture, 0x9A, pixels, used, nullptr, 0, pm);
}

// The converters dereference the handle without a test, so the null checks belong here. pack
// affects only 24 and 32 bits; the other depths ignore it.
OSErr PixMapToPicture(PixMapHandle pixMap, PicHandle* picture, short pack) {
    if (!pixMap || !*pixMap || !picture) return paramErr;
    switch ((**pixMap).pixelSize) {
    case 1:
    case 2:
    case 4:
    case 8:
        return IndexedPixMapToPicture(pixMap, picture, pack);
    case 16:
        return PixMap16BitToPicture(pixMap, picture, pack);
    case 24:
    case 32:
        return PixMap3X8BitToPicture(pixMap, picture, pack);
    default:
        return paramErr;
    }
}

namespace {
// Works byte by byte on any two-byte field. Swapping twice restores the value, so the same call
// serves both directions.
void Swap16(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    unsigned char t = b[0];
    b[0] = b[1];
    b[1] = t;
}
void Swap32(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    unsigned char t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}
} // namespace

void SwappeRect(Rect* rect) {
    Swap16(&rect->top);
    Swap16(&rect->left);
    Swap16(&rect->bottom);
    Swap16(&rect->right);
}

void SwappePixMap(PixMap* pm) {
    // Swap32 reverses exactly four bytes, so the pointer fields must be that wide; with 8-byte
    // pointers it would reverse just half of each.
    static_assert(sizeof(Ptr) == 4, "pixel-map records are 32-bit");
    Swap32(&pm->baseAddr);
    Swap16(&pm->rowBytes);
    SwappeRect(&pm->bounds);
    Swap16(&pm->pmVersion);
    Swap16(&pm->packType);
    Swap32(&pm->packSize);
    Swap32(&pm->hRes);
    Swap32(&pm->vRes);
    Swap16(&pm->pixelType);
    Swap16(&pm->pixelSize);
    Swap16(&pm->cmpCount);
    Swap16(&pm->cmpSize);
    Swap32(&pm->pixelFormat);
    Swap32(&pm->pmTable);
    Swap32(&pm->pmExt);
}

// Only the header is reversed; the entries in ctTable keep their order. Code that needs ctSize as
// a count must read it while it is in host order.
void SwappePalette(ColorTable* table) {
    Swap32(&table->ctSeed);
    Swap16(&table->ctFlags);
    Swap16(&table->ctSize);
}
