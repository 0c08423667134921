// The opcode walk behind the image-description repair.
#include "imaging/PictScan.h"

#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"

// Walks a picture held in memory up to its first image and, depending on the mode, fetches the
// colour table, fetches the QuickTime depth, or corrects the component size in place. The three
// HackPict functions each wrap the data in a stream, pack their result pointers into a record and
// call HackPICTImage, which steps over everything else and hands the image opcode to BitsOpcode or
// QuickTimeOpcode. Nothing reports failure: if the walk stops early, the results keep the values
// the caller gave them, so callers should set them beforehand.
#define R(n)                                                                                                 \
    { "reserved", n, "reserved for Apple use" }
// Indexed directly by opcode, so the rows must stay in order without gaps, 0x00 to 0xA1. A length
// of -1 means a 16-bit length comes before the data. Opcodes with other variable data show 0 here
// and must be handled in HackPICTImage before the table is consulted.
const PictOpcodeInfo codes[0xA2] = {
    {"NOP", 0, "nop"},
    {"Clip", 0, "clip"},
    {"BkPat", 8, "background pattern"},
    {"TxFont", 2, "text font (word)"},
    {"TxFace", 1, "text face (byte)"},
    {"TxMode", 2, "text mode (word)"},
    {"SpExtra", 4, "space extra (fixed point)"},
    {"PnSize", 4, "pen size (point)"},
    {"PnMode", 2, "pen mode (word)"},
    {"PnPat", 8, "pen pattern"},
    {"FillPat", 8, "fill pattern"},
    {"OvSize", 4, "oval size (point)"},
    {"Origin", 4, "dh, dv (word)"},
    {"TxSize", 2, "text size (word)"},
    {"FgColor", 4, "foreground color (long)"},
    {"BkColor", 4, "background color (long)"},
    {"TxRatio", 8, "numerator (point), denominator (point)"},
    {"Version", 1, "version (byte)"},
    {"BkPixPat", 0, "color background pattern"},
    {"PnPixPat", 0, "color pen pattern"},
    {"FillPixPat", 0, "color fill pattern"},
    {"PnLocHFrac", 2, "fractional pen position"},
    {"ChExtra", 2, "extra for each character"},
    R(0),
    R(0),
    R(0),
    {"RGBFgCol", 6, "RGB foreColor"},
    {"RGBBkCol", 6, "RGB backColor"},
    {"HiliteMode", 0, "hilite mode flag"},
    {"HiliteColor", 6, "RGB hilite color"},
    {"DefHilite", 0, "use default hilite color"},
    {"OpColor", 6, "RGB OpColor for arithmetic modes"},
    {"Line", 8, "pnLoc (point), newPt (point)"},
    {"LineFrom", 4, "newPt (point)"},
    {"ShortLine", 6, "pnLoc (point, dh, dv (-128 .. 127))"},
    {"ShortLineFrom", 2, "dh, dv (-128 .. 127)"},
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    {"LongText", 0, "txLoc (point), count (0..255), text"},
    {"DHText", 0, "dh (0..255), count (0..255), text"},
    {"DVText", 0, "dv (0..255), count (0..255), text"},
    {"DHDVText", 0, "dh, dv (0..255), count (0..255), text"},
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    {"frameRect", 8, "rect"},
    {"paintRect", 8, "rect"},
    {"eraseRect", 8, "rect"},
    {"invertRect", 8, "rect"},
    {"fillRect", 8, "rect"},
    R(8),
    R(8),
    R(8),
    {"frameSameRect", 0, "rect"},
    {"paintSameRect", 0, "rect"},
    {"eraseSameRect", 0, "rect"},
    {"invertSameRect", 0, "rect"},
    {"fillSameRect", 0, "rect"},
    R(0),
    R(0),
    R(0),
    {"frameRRect", 8, "rect (oval size from OvSize)"},
    {"paintRRect", 8, "rect"},
    {"eraseRRect", 8, "rect"},
    {"invertRRect", 8, "rect"},
    {"fillRRrect", 8, "rect"},
    R(8),
    R(8),
    R(8),
    {"frameSameRRect", 0, "rect"},
    {"paintSameRRect", 0, "rect"},
    {"eraseSameRRect", 0, "rect"},
    {"invertSameRRect", 0, "rect"},
    {"fillSameRRect", 0, "rect"},
    R(0),
    R(0),
    R(0),
    {"frameOval", 8, "rect"},
    {"paintOval", 8, "rect"},
    {"eraseOval", 8, "rect"},
    {"invertOval", 8, "rect"},
    {"fillOval", 8, "rect"},
    R(8),
    R(8),
    R(8),
    {"frameSameOval", 0, "rect"},
    {"paintSameOval", 0, "rect"},
    {"eraseSameOval", 0, "rect"},
    {"invertSameOval", 0, "rect"},
    {"fillSameOval", 0, "rect"},
    R(0),
    R(0),
    R(0),
    {"frameArc", 12, "rect, startAngle, arcAngle"},
    {"paintArc", 12, "rect, startAngle, arcAngle"},
    {"eraseArc", 12, "rect, startAngle, arcAngle"},
    {"invertArc", 12, "rect, startAngle, arcAngle"},
    {"fillArc", 12, "rect, startAngle, arcAngle"},
    R(12),
    R(12),
    R(12),
    {"frameSameArc", 4, "startAngle, arcAngle"},
    {"paintSameArc", 4, "startAngle, arcAngle"},
    {"eraseSameArc", 4, "startAngle, arcAngle"},
    {"invertSameArc", 4, "startAngle, arcAngle"},
    {"fillSameArc", 4, "startAngle, arcAngle"},
    R(4),
    R(4),
    R(4),
    {"framePoly", 0, "poly"},
    {"paintPoly", 0, "poly"},
    {"erasePoly", 0, "poly"},
    {"invertPoly", 0, "poly"},
    {"fillPoly", 0, "poly"},
    R(0),
    R(0),
    R(0),
    {"frameSamePoly", 0, "poly (NYI)"},
    {"paintSamePoly", 0, "poly (NYI)"},
    {"eraseSamePoly", 0, "poly (NYI)"},
    {"invertSamePoly", 0, "poly (NYI)"},
    {"fillSamePoly", 0, "poly (NYI)"},
    R(0),
    R(0),
    R(0),
    {"frameRgn", 0, "region"},
    {"paintRgn", 0, "region"},
    {"eraseRgn", 0, "region"},
    {"invertRgn", 0, "region"},
    {"fillRgn", 0, "region"},
    R(0),
    R(0),
    R(0),
    {"frameSameRgn", 0, "region (NYI)"},
    {"paintSameRgn", 0, "region (NYI)"},
    {"eraseSameRgn", 0, "region (NYI)"},
    {"invertSameRgn", 0, "region (NYI)"},
    {"fillSameRgn", 0, "region (NYI)"},
    R(0),
    R(0),
    R(0),
    {"BitsRect", 0, "copybits, rect clipped"},
    {"BitsRgn", 0, "copybits, rgn clipped"},
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    {"PackBitsRect", 0, "packed copybits, rect clipped"},
    {"PackBitsRgn", 0, "packed copybits, rgn clipped"},
    {"Opcode_9A", 0, "the mysterious opcode 9A"},
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    R(-1),
    {"ShortComment", 2, "kind (word)"},
    {"LongComment", 0, "kind (word), size (word), data"},
};
#undef R

namespace {

// Size of an image description's fixed part as stored, from idSize through clutID: 50 bytes up to
// the name, 32 for the name, 4 for depth and clutID.
enum { kPictDescriptionSize = 86 };

// Moves on by n bytes, never past the end.
void Skip(BlobStream* s, unsigned long long n) {
    // The sum is made in 64 bits because unsigned long may have only 32: at position 100, a length
    // of 0xFFFFFFF0 would wrap round to 84 and send the walk backwards. Here it stops at the end,
    // which also ends the caller's loop.
    unsigned long long to = (unsigned long long)s->position + n;
    SeekBlobStream(s, to > s->size ? s->size : (unsigned long)to);
}

// The length is read as the argument, before Skip looks at the position, so the distance counts
// from just after the length field.
void SkipShortLength(BlobStream* s) {
    Skip(s, ReadMSBFirstShortFromBlobStream(s));
}

void SkipLongLength(BlobStream* s) {
    Skip(s, ReadMSBFirstLongFromBlobStream(s));
}

// Regions and polygons: a size that counts its own two bytes.
void SkipSizedShape(BlobStream* s) {
    unsigned short size = ReadMSBFirstShortFromBlobStream(s);
    // A size of 10 moves 8 further bytes. Sizes 0 and 1 could not even cover the size word and
    // would wrap in the subtraction, so they move nothing.
    if (size >= 2) Skip(s, size - 2u);
}

void SkipCountedText(BlobStream* s, unsigned long before) {
    Skip(s, before);
    long count = ReadByteFromBlobStream(s);
    // The signed count lets zero and negative results through without moving.
    if (count > 0) Skip(s, (unsigned long)count);
}

// A pixel pattern; false when the walk cannot go on.
bool SkipPixPat(BlobStream* s) {
    unsigned short type = ReadMSBFirstShortFromBlobStream(s);
    // The 8-byte one-bit pattern is present in both types.
    Skip(s, 8);
    if (type == 2) {
        Skip(s, 6);
        return true;
    }
    // With an unknown type the length is unknown too, so the caller has to give up the walk.
    if (type != 1) return false;
    unsigned short rowBytes = ReadMSBFirstShortFromBlobStream(s);
    short top = (short)ReadMSBFirstShortFromBlobStream(s);
    // Left, and further down right, are read only to move on; the row count needs just top and
    // bottom.
    ReadMSBFirstShortFromBlobStream(s);
    short bottom = (short)ReadMSBFirstShortFromBlobStream(s);
    ReadMSBFirstShortFromBlobStream(s);
    Skip(s, 36); // the rest of the pixel map
    // The colour table's seed and flags.
    Skip(s, 4 + 2);
    unsigned short tableSize = ReadMSBFirstShortFromBlobStream(s);
    // The table stores its entry count less one, and each entry takes 8 bytes: 255 means 256
    // entries and 2048 bytes.
    Skip(s, ((unsigned long long)tableSize + 1) * 8);
    unsigned long rb = rowBytes & 0x7FFF;
    long rows = long(bottom) - long(top);
    if (rows <= 0) return true;
    // Rows under 8 bytes are stored unpacked, without counts.
    if (rb < 8) {
        Skip(s, (unsigned long long)rb * (unsigned long long)rows);
        return true;
    }
    // The position test ends the loop once the data runs out, however many rows the bounds claim.
    for (long row = 0; row < rows && s->position < s->size; ++row) {
        // Row sizes above 250 put a two-byte count before each packed row, smaller ones a single
        // byte.
        unsigned long count =
            rb > 250 ? ReadMSBFirstShortFromBlobStream(s) : (unsigned long)ReadByteFromBlobStream(s);
        Skip(s, count);
    }
    return true;
}

// The part of a pixel map that follows its bounds, 36 bytes in the picture. The struct is never
// copied whole: the two functions below move it field by field, so its layout in memory does not
// matter.
struct PixMapFields {
    unsigned short pmVersion, packType;
    unsigned long packSize, hRes, vRes;
    unsigned short pixelType, pixelSize, cmpCount, cmpSize;
    unsigned long planeBytes, pmTable, pmReserved;
};

void ReadPixMapFields(BlobStream* s, PixMapFields& f) {
    f.pmVersion = ReadMSBFirstShortFromBlobStream(s);
    f.packType = ReadMSBFirstShortFromBlobStream(s);
    f.packSize = ReadMSBFirstLongFromBlobStream(s);
    f.hRes = ReadMSBFirstLongFromBlobStream(s);
    f.vRes = ReadMSBFirstLongFromBlobStream(s);
    f.pixelType = ReadMSBFirstShortFromBlobStream(s);
    f.pixelSize = ReadMSBFirstShortFromBlobStream(s);
    f.cmpCount = ReadMSBFirstShortFromBlobStream(s);
    f.cmpSize = ReadMSBFirstShortFromBlobStream(s);
    f.planeBytes = ReadMSBFirstLongFromBlobStream(s);
    f.pmTable = ReadMSBFirstLongFromBlobStream(s);
    f.pmReserved = ReadMSBFirstLongFromBlobStream(s);
}

// Must mirror ReadPixMapFields in order and width, since it writes over the same 36 bytes and the
// unchanged fields have to land where they came from.
void WritePixMapFields(BlobStream* s, const PixMapFields& f) {
    WriteMSBFirstShortToBlobStream(s, f.pmVersion);
    WriteMSBFirstShortToBlobStream(s, f.packType);
    WriteMSBFirstLongToBlobStream(s, f.packSize);
    WriteMSBFirstLongToBlobStream(s, f.hRes);
    WriteMSBFirstLongToBlobStream(s, f.vRes);
    WriteMSBFirstShortToBlobStream(s, f.pixelType);
    WriteMSBFirstShortToBlobStream(s, f.pixelSize);
    WriteMSBFirstShortToBlobStream(s, f.cmpCount);
    WriteMSBFirstShortToBlobStream(s, f.cmpSize);
    WriteMSBFirstLongToBlobStream(s, f.planeBytes);
    WriteMSBFirstLongToBlobStream(s, f.pmTable);
    WriteMSBFirstLongToBlobStream(s, f.pmReserved);
}

// Handles the first bits opcode, where the walk ends, so it may leave the position anywhere. The
// mode decides whether it corrects the map, reads the table, or has no effect.
void BitsOpcode(BlobStream* s, unsigned short opcode, long mode, void* record) {
    if (opcode == 0x9A) {
        ReadMSBFirstLongFromBlobStream(s); // base address
        ReadMSBFirstShortFromBlobStream(s);
    } else if (!(ReadMSBFirstShortFromBlobStream(s) & 0x8000)) {
        return; // a one-bit bit map
    }
    Skip(s, 8); // bounds
    // Remembered so that a corrected map can be written back over itself.
    unsigned long noted = TellBlobStream(s);
    PixMapFields f;
    ReadPixMapFields(s, f);
    // Affects only 24 and 32-bit pixels of three or four components that claim more than 8 bits
    // each. A component size of 32 becomes 8, while 5 or 8 stays. The comparison is signed, so
    // values from 0x8000 up are left alone.
    if (mode == kHackDirectBitsComponentSize && (f.pixelSize == 24 || f.pixelSize == 32) &&
        (f.cmpCount == 3 || f.cmpCount == 4) && short(f.cmpSize) > 8) {
        unsigned long after = TellBlobStream(s);
        SeekBlobStream(s, noted);
        f.cmpSize = 8;
        WritePixMapFields(s, f);
        SeekBlobStream(s, after);
    }
    // Direct pixels have no colour table to read.
    if (opcode == 0x9A) return;
    unsigned long seed = ReadMSBFirstLongFromBlobStream(s);
    HackColorTableRecord* out =
        mode == kHackGetColorTable ? static_cast<HackColorTableRecord*>(record) : nullptr;
    // Stored before the table is checked, so a caller can get a seed without a table.
    if (out && out->seed) *out->seed = long(seed);
    unsigned short flags = ReadMSBFirstShortFromBlobStream(s);
    unsigned short size = ReadMSBFirstShortFromBlobStream(s);
    if (!out) return;
    // The stored size is the index of the last entry.
    unsigned long n = (unsigned long)size + 1;
    // Beyond 32767 entries the table cannot be counted; a table cut short by the end of the data
    // would hold entries that are not in the picture.
    if (n > 32767 || (unsigned long long)n * 8 > s->size - s->position) return;
    // The new table gets a fresh seed of its own; the picture's seed travels only through the
    // record.
    CTabHandle table = NewQTMLColorTable(short(n));
    if (!table) return;
    {
        // Keeps the block in place while `entries` points into it. The inner scope ends the lock
        // before the table is handed over or disposed of.
        SQTMLHandleLocker lock(reinterpret_cast<Handle>(table));
        ColorSpec* entries = (**table).ctTable;
        for (unsigned long i = 0; i < n; ++i) {
            unsigned short value = ReadMSBFirstShortFromBlobStream(s);
            // With the top flag bit set, an entry's value is its position. Otherwise the stored
            // value is reduced to stay below n: with 16 entries, 20 becomes 4.
            entries[i].value = short((flags & 0x8000) ? i : value % n);
            entries[i].rgb.red = ReadMSBFirstShortFromBlobStream(s);
            entries[i].rgb.green = ReadMSBFirstShortFromBlobStream(s);
            entries[i].rgb.blue = ReadMSBFirstShortFromBlobStream(s);
        }
    }
    // From here the caller owns the table; with nowhere to put it, it is freed at once.
    if (out->table)
        *out->table = table;
    else
        QTMLDisposeCTable(table);
}

// Reads a compressed QuickTime opcode as far as its image description, which lies behind the matte
// and mask data. Each result pointer may be null. The table is made only when clutID is 0, the
// value for a description that carries its own table.
void QuickTimeOpcode(BlobStream* s, HackQTDepthRecord* out) {
    ReadMSBFirstLongFromBlobStream(s);  // data length
    ReadMSBFirstShortFromBlobStream(s); // version
    Skip(s, 9 * 4);                     // matrix
    long matteSize = long(ReadMSBFirstLongFromBlobStream(s));
    Skip(s, 8 + 2 + 8 + 4); // matte rectangle, mode, source rectangle, accuracy
    long maskSize = long(ReadMSBFirstLongFromBlobStream(s));
    // Negative sizes would convert to huge unsigned ones in the sum below.
    if (matteSize < 0 || maskSize < 0) return;
    unsigned long long start =
        (unsigned long long)s->position + (unsigned long)matteSize + (unsigned long)maskSize;
    // The whole fixed part has to be present, or no result is set.
    if (start + kPictDescriptionSize > s->size) return;
    SeekBlobStream(s, (unsigned long)start);
    ImageDescription d;
    d.idSize = long(ReadMSBFirstLongFromBlobStream(s));
    d.cType = ReadMSBFirstLongFromBlobStream(s);
    d.resvd1 = long(ReadMSBFirstLongFromBlobStream(s));
    d.resvd2 = short(ReadMSBFirstShortFromBlobStream(s));
    d.dataRefIndex = short(ReadMSBFirstShortFromBlobStream(s));
    d.version = short(ReadMSBFirstShortFromBlobStream(s));
    d.revisionLevel = short(ReadMSBFirstShortFromBlobStream(s));
    d.vendor = ReadMSBFirstLongFromBlobStream(s);
    d.temporalQuality = ReadMSBFirstLongFromBlobStream(s);
    d.spatialQuality = ReadMSBFirstLongFromBlobStream(s);
    d.width = short(ReadMSBFirstShortFromBlobStream(s));
    d.height = short(ReadMSBFirstShortFromBlobStream(s));
    d.hRes = Fixed(ReadMSBFirstLongFromBlobStream(s));
    d.vRes = Fixed(ReadMSBFirstLongFromBlobStream(s));
    d.dataSize = long(ReadMSBFirstLongFromBlobStream(s));
    d.frameCount = short(ReadMSBFirstShortFromBlobStream(s));
    ReadFromBlobStream(s, sizeof(d.name), d.name);
    d.depth = short(ReadMSBFirstShortFromBlobStream(s));
    d.clutID = short(ReadMSBFirstShortFromBlobStream(s));
    if (out->depth) *out->depth = d.depth;
    if (out->clutID) *out->clutID = d.clutID;
    if (!out->table || d.clutID != 0) return;
    // A smaller handle could not hold the 86 bytes copied into it below.
    if (d.idSize < kPictDescriptionSize) return;
    // Cleared, so that whatever the picture is too short to supply reads as zero.
    Handle h = QTMLNewHandleClear(d.idSize);
    if (!h) return;
    unsigned long available = s->size - (unsigned long)start;
    // idSize comes from the picture and may exceed what is left of it, so the copy takes the
    // smaller of the two.
    unsigned long copied = (unsigned long)d.idSize < available ? (unsigned long)d.idSize : available;
    std::memcpy(*h, s->data + start, copied);
    // Must follow the raw copy: it replaces the big-endian fixed fields with the values decoded
    // into `d`, while the extra data behind them stays as stored.
    std::memcpy(*h, &d, kPictDescriptionSize);
    GetImageDescriptionCTable(reinterpret_cast<ImageDescriptionHandle>(h), out->table);
    QTMLDisposeHandle(h);
}

} // namespace

// Accepts version 1 and 2 pictures and returns silently on any other header. It stops at the first
// image it recognises, at an end opcode, at an unknown pattern type or at the end of the data.
void HackPICTImage(BlobStream* s, long mode, void* record) {
    // Ten bytes: the picture's size word and its frame.
    for (int i = 0; i < 5; ++i)
        ReadMSBFirstShortFromBlobStream(s);
    long b;
    // In version 2 the version opcode is a word whose first byte is zero.
    do {
        b = ReadByteFromBlobStream(s);
    } while (b == 0);
    if (b != 0x11) return;
    long version = ReadByteFromBlobStream(s);
    if (version == 2) {
        if (ReadByteFromBlobStream(s) != 0xFF) return;
    } else if (version != 1) {
        return;
    }
    while (s->position < s->size) {
        unsigned short op;
        if (version == 1) {
            op = (unsigned short)ReadByteFromBlobStream(s);
        } else {
            // Version 2 opcodes sit on even offsets, so an odd position means a pad byte. Version
            // 1 opcodes are single bytes and are not padded.
            if (s->position & 1) ReadByteFromBlobStream(s);
            op = ReadMSBFirstShortFromBlobStream(s);
        }
        if (op == 0x00FF || op == 0xFFFF) return;
        if (op == 0x01 || (op >= 0x80 && op <= 0x87)) {
            SkipSizedShape(s);
        } else if (op >= 0x12 && op <= 0x14) {
            if (!SkipPixPat(s)) return;
        } else if (op == 0x28) {
            SkipCountedText(s, 4);
        } else if (op == 0x29 || op == 0x2A) {
            SkipCountedText(s, 1);
        } else if (op == 0x2B) {
            SkipCountedText(s, 2);
        } else if (op >= 0x70 && op <= 0x77) {
            SkipSizedShape(s);
        } else if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A) {
            // Only the first image is looked at, so the walk need not find this opcode's end.
            BitsOpcode(s, op, mode, record);
            return;
        } else if (op == 0xA1) {
            ReadMSBFirstShortFromBlobStream(s);
            SkipShortLength(s);
        } else if (op <= 0xA1) {
            // The bound keeps the index inside the table's 0xA2 rows. The opcodes whose 0 there
            // does not give their real length were all taken by the branches above.
            if (codes[op].length == -1)
                SkipShortLength(s);
            else
                Skip(s, (unsigned long)codes[op].length);
        } else if (op <= 0xAF) {
            SkipShortLength(s);
        } else if (op <= 0xCF) {
            // no data
        } else if (op <= 0xFE) {
            SkipLongLength(s);
        } else if (op <= 0x7FFF) {
            // 0x0C00 skips 2 * 12 = 24 bytes.
            Skip(s, 2ul * (op >> 8));
        } else if (op <= 0x80FF) {
            // no data
        } else if (op == 0x8200) {
            // In the other modes a QuickTime image ends the walk, with nothing read from it.
            if (mode != kHackGetQTDepth || !record) return;
            QuickTimeOpcode(s, static_cast<HackQTDepthRecord*>(record));
            return;
        } else {
            SkipLongLength(s);
        }
    }
}

// Either pointer may be null. The seed and table are those of the first bits opcode, if it holds
// an indexed pixel map, and the caller must dispose of the table.
void HackPictGetColorTableInfo(void* data, unsigned long size, long* seed, CTabHandle* table) {
    BlobStream s = {static_cast<unsigned char*>(data), 0, size};
    HackColorTableRecord record = {seed, table};
    HackPICTImage(&s, kHackGetColorTable, &record);
}

// Changes the caller's bytes directly. The size of the picture stays the same, since one field is
// overwritten in place.
void HackPictDirectBitsComponentSize(void* data, unsigned long size) {
    BlobStream s = {static_cast<unsigned char*>(data), 0, size};
    HackPICTImage(&s, kHackDirectBitsComponentSize, nullptr);
}

// Finds results only if a compressed QuickTime opcode comes before any bits opcode, because either
// one ends the walk.
void HackPictGetQTDepth(void* data, unsigned long size, short* depth, short* clutID, CTabHandle* table) {
    BlobStream s = {static_cast<unsigned char*>(data), 0, size};
    HackQTDepthRecord record = {depth, clutID, table};
    HackPICTImage(&s, kHackGetQTDepth, &record);
}

// Makes a table of n entries in QuickTime's memory, or returns null if n is below 1 or memory runs
// out. The caller owns it.
CTabHandle NewQTMLColorTable(short n) {
    if (n < 1) return nullptr;
    // An 8-byte header and 8 bytes an entry: 2056 bytes for 256 colours. Clearing makes every
    // colour black to begin with.
    CTabHandle table = reinterpret_cast<CTabHandle>(QTMLNewHandleClear(8 + 8 * Size(n)));
    if (!table) return nullptr;
    SQTMLHandleLocker lock(reinterpret_cast<Handle>(table));
    ColorTable* t = *table;
    t->ctSeed = GetCTSeed();
    t->ctFlags = 0;
    // The field holds the last index, not the count.
    t->ctSize = short(n - 1);
    for (short i = 0; i < n; ++i)
        t->ctTable[i].value = i;
    // White first and black last, the usual order of a QuickDraw table. With a single entry the
    // second assignment wins and it ends up black.
    t->ctTable[0].rgb = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    t->ctTable[n - 1].rgb = RGBColor{0, 0, 0};
    return table;
}
