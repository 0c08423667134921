// Image descriptions for pixel maps ('raw ' images of the map's depth; an indexed map's own colour
// table travels in a 'clut' extension, a grey ramp becomes the grey depths 33 to 40), the colour
// table of a description, and the description of a compressed image a picture hands to a port.
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "internal/ByteOrder.h"
#include "internal/QDInternal.h"
#include "internal/QDPict.h"
#include "quicktime/QTInternal.h"

namespace {

// Carries colour tables between pixel maps and image descriptions. A description is a fixed
// structure followed by extension atoms, each with a big-endian 32-bit size and a type; AppendClut
// writes the colour table atom for both the making and the setting call, and
// GetImageDescriptionCTable reads the same layout back. A grey ramp of 2, 4 or 8 bits is not
// stored when a description is made: the depth alone marks it, and the reader rebuilds a standard
// table from that depth.
constexpr OSType kClutExtension = FOUR_CHAR_CODE("clut");
constexpr OSType kRawType = FOUR_CHAR_CODE("raw ");
constexpr size_t kDescSize = sizeof(ImageDescription);

// A table whose entries run evenly from white to black with equal components.
bool IsGreyRamp(CTabHandle table, int depth) {
    if (!table || !*table) return false;
    const ColorTable& t = **table;
    long n = long(t.ctSize) + 1;
    // The table must fill the depth exactly: 16 entries for depth 4.
    if (n != (1L << depth)) return false;
    for (long i = 0; i < n; ++i) {
        const RGBColor& c = t.ctTable[i].rgb;
        // 0xFFFF divides evenly by 1, 3, 15 and 255, so the ramp ends at exactly 0. At depth 4 the
        // step is 0x1111, which makes entry 1 0xEEEE and entry 15 zero.
        UInt16 want = UInt16(0xFFFF - (0xFFFF / (n - 1)) * i);
        if (c.red != c.green || c.green != c.blue || c.red != want) return false;
    }
    return true;
}

// A 'clut' extension holding the table.
void AppendClut(std::vector<UInt8>& ext, const ColorTable& t) {
    const long n = long(t.ctSize) + 1;
    // 8 bytes of atom header, 8 of seed, flags and last index, then 8 for each entry: 4 entries
    // make 48 bytes. Callers check that the count is 1 to 256 before they come here.
    tb::AppendBE32(ext, UInt32(16 + n * 8));
    tb::AppendBE32(ext, kClutExtension);
    tb::AppendBE32(ext, UInt32(t.ctSeed));
    tb::AppendBE16(ext, UInt16(t.ctFlags));
    tb::AppendBE16(ext, UInt16(t.ctSize));
    for (long i = 0; i < n; ++i) {
        tb::AppendBE16(ext, UInt16(t.ctTable[i].value));
        tb::AppendBE16(ext, t.ctTable[i].rgb.red);
        tb::AppendBE16(ext, t.ctTable[i].rgb.green);
        tb::AppendBE16(ext, t.ctTable[i].rgb.blue);
    }
}

OSErr Answer(OSErr err) {
    tb::qt::SetError(err);
    return err;
}

} // namespace

OSErr MakeImageDescriptionForPixMap(PixMapHandle pixmap, ImageDescriptionHandle* idh) {
    if (!pixmap || !*pixmap || !idh) return Answer(paramErr);
    // Copied by value, so the fields read after NewHandleClear do not depend on the map's block
    // staying where it was.
    const PixMap pm = **pixmap;
    short depth = pm.pixelSize;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return Answer(paramErr);
    std::vector<UInt8> ext;
    short clutID = -1;
    if (depth <= 8) {
        // A black and white ramp at depth 1 does not take the grey form; its table is stored as a
        // clut like any other.
        if (IsGreyRamp(pm.pmTable, depth) && depth > 1) {
            depth = short(depth + 32);
        } else if (pm.pmTable && *pm.pmTable) {
            const ColorTable& t = **pm.pmTable;
            long n = long(t.ctSize) + 1;
            // A table with an unusable count is left out and clutID stays -1, but the description
            // is still made.
            if (n > 0 && n <= 256) {
                clutID = 0;
                AppendClut(ext, t);
            }
        }
    }
    // The cleared block leaves dataSize at 0; for 'raw ' the decompression calls then work the
    // length out from width, height and depth. The new handle passes to the caller.
    Handle h = NewHandleClear(Size(kDescSize + ext.size()));
    if (!h) return Answer(memFullErr);
    ImageDescription* d = reinterpret_cast<ImageDescription*>(*h);
    d->idSize = SInt32(kDescSize + ext.size());
    d->cType = kRawType;
    d->vendor = FOUR_CHAR_CODE("appl");
    d->width = SInt16(pm.bounds.right - pm.bounds.left);
    d->height = SInt16(pm.bounds.bottom - pm.bounds.top);
    d->hRes = pm.hRes ? pm.hRes : 0x00480000;
    d->vRes = pm.vRes ? pm.vRes : 0x00480000;
    d->frameCount = 1;
    d->depth = depth;
    d->clutID = clutID;
    if (!ext.empty()) std::memcpy(*h + kDescSize, ext.data(), ext.size());
    *idh = reinterpret_cast<ImageDescriptionHandle>(h);
    return Answer(noErr);
}

OSErr GetImageDescriptionCTable(ImageDescriptionHandle desc, CTabHandle* ctable) {
    if (!desc || !*desc || !ctable) return Answer(paramErr);
    *ctable = nullptr;
    Size size = GetHandleSize(reinterpret_cast<Handle>(desc));
    if (size < Size(kDescSize)) return Answer(badImageDescription);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*desc);
    long idSize = (**desc).idSize;
    // The walk stops at idSize when that is shorter than the handle, and otherwise at the handle's
    // end.
    size_t end = idSize > 0 && idSize < size ? size_t(idSize) : size_t(size);
    // Extensions: atoms of a 32-bit size and a type, each bounded by the description.
    for (size_t at = kDescSize; at + 8 <= end;) {
        UInt32 atomSize = tb::ReadBE32(bytes + at);
        // A size under 8 would stall the walk or misread the header, and one past the end would
        // leave the description. Here the walk just stops and the depth decides;
        // SetImageDescriptionCTable refuses such a description.
        if (atomSize < 8 || atomSize > end - at) break;
        if (tb::ReadBE32(bytes + at + 4) == kClutExtension && atomSize >= 16) {
            tb::BEReader r(bytes + at + 8, atomSize - 8);
            SInt32 seed = SInt32(r.U32());
            SInt16 flags = SInt16(r.U16());
            SInt16 last = SInt16(r.U16());
            long n = long(last) + 1;
            // ctSize is the last index, so the count is one more. A 48-byte atom leaves 32 bytes
            // after its headers, enough for exactly 4 entries.
            if (n <= 0 || n > 256 || size_t(n) * 8 > r.Remaining()) return Answer(badImageDescription);
            CTabHandle t = reinterpret_cast<CTabHandle>(NewHandleClear(Size(8 + n * 8)));
            if (!t) return Answer(memFullErr);
            (**t).ctSeed = seed;
            (**t).ctFlags = flags;
            (**t).ctSize = last;
            for (long i = 0; i < n; ++i) {
                (**t).ctTable[i].value = SInt16(r.U16());
                (**t).ctTable[i].rgb.red = r.U16();
                (**t).ctTable[i].rgb.green = r.U16();
                (**t).ctTable[i].rgb.blue = r.U16();
            }
            *ctable = t;
            return Answer(noErr);
        }
        at += atomSize;
    }
    // Without a clut the depth picks a standard table. For other depths, such as 16 or 32, the
    // table stays null and the answer is still noErr.
    short depth = (**desc).depth;
    if (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 33 || depth == 34 || depth == 36 ||
        depth == 40) {
        *ctable = tb::NewStandardCTable(depth);
        if (!*ctable) return Answer(memFullErr);
    }
    return Answer(noErr);
}

// Collects the extensions to keep and checks the table before resizing, so a malformed atom or a
// bad count leaves the description unchanged. A null table just removes the old clut.
OSErr SetImageDescriptionCTable(ImageDescriptionHandle desc, CTabHandle ctable) {
    Handle h = reinterpret_cast<Handle>(desc);
    if (!h || !*h) return Answer(paramErr);
    const Size size = GetHandleSize(h);
    if (size < Size(kDescSize)) return Answer(badImageDescription);
    const long idSize = (**desc).idSize;
    const size_t end = idSize > 0 && idSize < size ? size_t(idSize) : size_t(size);
    // Every extension but the old table is kept, in order; the new table goes last.
    std::vector<UInt8> kept;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
    for (size_t at = kDescSize; at + 8 <= end;) {
        UInt32 atomSize = tb::ReadBE32(bytes + at);
        if (atomSize < 8 || atomSize > end - at) return Answer(badImageDescription);
        if (tb::ReadBE32(bytes + at + 4) != kClutExtension) kept.insert(kept.end(), bytes + at, bytes + at + atomSize);
        at += atomSize;
    }
    if (ctable && *ctable) {
        const long n = long((**ctable).ctSize) + 1;
        if (n <= 0 || n > 256) return Answer(paramErr);
        AppendClut(kept, **ctable);
    }
    SetHandleSize(h, Size(kDescSize + kept.size()));
    if (MemError() != noErr) return Answer(MemError());
    // bytes may be stale after SetHandleSize, so the copy goes through *h again.
    if (!kept.empty()) std::memcpy(*h + kDescSize, kept.data(), kept.size());
    (**desc).idSize = SInt32(kDescSize + kept.size());
    if (ctable && *ctable) (**desc).clutID = 0;
    return Answer(noErr);
}

// Hands out the pixel map's own description and data pointer, not copies, so they are good only as
// long as the map's image is. Each output may be null.
OSErr GetCompressedPixMapInfo(PixMap* pix, ImageDescriptionHandle* desc, Ptr* data, long* bufferSize, void*,
                              void*) {
    if (!pix || pix->pixelFormat != tb::kCompressedPixMapFormat || !pix->pmExt) return Answer(paramErr);
    const tb::CompressedPixMap* image = static_cast<const tb::CompressedPixMap*>(pix->pmExt);
    if (desc) *desc = image->description;
    if (data) *data = reinterpret_cast<Ptr>(const_cast<UInt8*>(image->data));
    if (bufferSize) *bufferSize = image->dataSize;
    return Answer(noErr);
}

long QTGetPixMapHandleRowBytes(PixMapHandle pm) {
    // Answers 0 for a null handle and, unlike the other calls here, does not touch the QuickTime
    // error.
    return pm && *pm ? tb::RowBytesOf(*pm) : 0;
}
