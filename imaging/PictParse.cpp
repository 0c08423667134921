// The validating picture walk and its opcode tables.
#include "imaging/PictParse.h"

#include "MacMemory.h"

// Checks a version 2 picture by stepping over it opcode by opcode, without drawing anything.
// ParsePict runs the loop: it checks the header, reads an opcode, finds its row in this table, and
// lets the row's procedure or length code move the stream past the data. Two-byte opcodes go by
// range instead. The stream position is the state all steps share, so each must leave it just past
// its own data, or the next opcode is read from the middle of something. A BitsRect that holds a
// pixel map ends the walk early, as a success.
const PictOpDef gLowPictOpcodes[kLowPictOpcodeCount] = {
    {0x00, "NOP", 0, nullptr},
    {0x01, "Clip", -1, SkipRegion},
    {0x02, "BkPat", 8, nullptr},
    {0x03, "TxFont", 2, nullptr},
    {0x04, "TxFace", 1, nullptr},
    {0x05, "TxMode", 2, nullptr},
    {0x06, "SpExtra", 4, nullptr},
    {0x07, "PnSize", 4, nullptr},
    {0x08, "PnMode", 2, nullptr},
    {0x09, "PnPat", 8, nullptr},
    {0x0A, "FillPat", 8, nullptr},
    {0x0B, "OvSize", 4, nullptr},
    {0x0C, "Origin", 4, nullptr},
    {0x0D, "TxSize", 2, nullptr},
    {0x0E, "FgColor", 4, nullptr},
    {0x0F, "BkColor", 4, nullptr},
    {0x10, "TxRatio", 8, nullptr},
    {0x11, "VersionOp", 1, nullptr},
    {0x12, "BkPixPat", -1, nullptr},
    {0x13, "PnPixPat", -1, nullptr},
    {0x14, "FillPixPat", -1, nullptr},
    {0x15, "PnLocHFrac", 2, nullptr},
    {0x16, "ChExtra", 2, nullptr},
    {0x17, "Reserved", -4, nullptr},
    {0x18, "Reserved", -4, nullptr},
    {0x19, "Reserved", -4, nullptr},
    {0x1A, "RGBFgCol", 6, nullptr},
    {0x1B, "RGBBkCol", 6, nullptr},
    {0x1C, "HiliteMode", 0, nullptr},
    {0x1D, "HiliteColor", 6, nullptr},
    {0x1E, "DefHilite", 0, nullptr},
    {0x1F, "OpColor", 6, nullptr},
    {0x20, "Line", 8, nullptr},
    {0x21, "LineFrom", 4, nullptr},
    {0x22, "ShortLine", 6, nullptr},
    {0x23, "ShortLineFrom", 2, nullptr},
    {0x24, "Reserved", -2, nullptr},
    {0x25, "Reserved", -2, nullptr},
    {0x26, "Reserved", -2, nullptr},
    {0x27, "Reserved", -2, nullptr},
    {0x28, "LongText", -1, SkipLongText},
    {0x29, "DHText", -1, SkipDHText},
    {0x2A, "DVText", -1, SkipDVText},
    {0x2B, "DHDVText", -1, SkipDHDVText},
    {0x2C, "fontName", -2, nullptr},
    {0x2D, "lineJustify", 10, nullptr},
    {0x2E, "glyphState", 8, nullptr},
    {0x2F, "Reserved", -2, nullptr},
    {0x30, "frameRect", 8, nullptr},
    {0x31, "paintRect", 8, nullptr},
    {0x32, "eraseRect", 8, nullptr},
    {0x33, "invertRect", 8, nullptr},
    {0x34, "fillRect", 8, nullptr},
    {0x35, "Reserved", 8, nullptr},
    {0x36, "Reserved", 8, nullptr},
    {0x37, "Reserved", 8, nullptr},
    {0x38, "frameSameRect", 0, nullptr},
    {0x39, "paintSameRect", 0, nullptr},
    {0x3A, "eraseSameRect", 0, nullptr},
    {0x3B, "invertSameRect", 0, nullptr},
    {0x3C, "fillSameRect", 0, nullptr},
    {0x3D, "Reserved", 0, nullptr},
    {0x3E, "Reserved", 0, nullptr},
    {0x3F, "Reserved", 0, nullptr},
    {0x40, "frameRRect", 8, nullptr},
    {0x41, "paintRRect", 8, nullptr},
    {0x42, "eraseRRect", 8, nullptr},
    {0x43, "invertRRect", 8, nullptr},
    {0x44, "fillRRect", 8, nullptr},
    {0x45, "Reserved", 8, nullptr},
    {0x46, "Reserved", 8, nullptr},
    {0x47, "Reserved", 8, nullptr},
    {0x48, "frameSameRRect", 0, nullptr},
    {0x49, "paintSameRRect", 0, nullptr},
    {0x4A, "eraseSameRRect", 0, nullptr},
    {0x4B, "invertSameRRect", 0, nullptr},
    {0x4C, "fillSameRRect", 0, nullptr},
    {0x4D, "Reserved", 0, nullptr},
    {0x4E, "Reserved", 0, nullptr},
    {0x4F, "Reserved", 0, nullptr},
    {0x50, "frameOval", 8, nullptr},
    {0x51, "paintOval", 8, nullptr},
    {0x52, "eraseOval", 8, nullptr},
    {0x53, "invertOval", 8, nullptr},
    {0x54, "fillOval", 8, nullptr},
    {0x55, "Reserved", 8, nullptr},
    {0x56, "Reserved", 8, nullptr},
    {0x57, "Reserved", 8, nullptr},
    {0x58, "frameSameOval", 0, nullptr},
    {0x59, "paintSameOval", 0, nullptr},
    {0x5A, "eraseSameOval", 0, nullptr},
    {0x5B, "invertSameOval", 0, nullptr},
    {0x5C, "fillSameOval", 0, nullptr},
    {0x5D, "Reserved", 0, nullptr},
    {0x5E, "Reserved", 0, nullptr},
    {0x5F, "Reserved", 0, nullptr},
    {0x60, "frameArc", 12, nullptr},
    {0x61, "paintArc", 12, nullptr},
    {0x62, "eraseArc", 12, nullptr},
    {0x63, "invertArc", 12, nullptr},
    {0x64, "fillArc", 12, nullptr},
    {0x65, "Reserved", 12, nullptr},
    {0x66, "Reserved", 12, nullptr},
    {0x67, "Reserved", 12, nullptr},
    {0x68, "frameSameArc", 4, nullptr},
    {0x69, "paintSameArc", 4, nullptr},
    {0x6A, "eraseSameArc", 4, nullptr},
    {0x6B, "invertSameArc", 4, nullptr},
    {0x6C, "fillSameArc", 4, nullptr},
    {0x6D, "Reserved", 4, nullptr},
    {0x6E, "Reserved", 4, nullptr},
    {0x6F, "Reserved", 4, nullptr},
    {0x70, "framePoly", -1, SkipPolygon},
    {0x71, "paintPoly", -1, SkipPolygon},
    {0x72, "erasePoly", -1, SkipPolygon},
    {0x73, "invertPoly", -1, SkipPolygon},
    {0x74, "fillPoly", -1, SkipPolygon},
    {0x75, "Reserved", -1, SkipPolygon},
    {0x76, "Reserved", -1, SkipPolygon},
    {0x77, "Reserved", -1, SkipPolygon},
    {0x78, "frameSamePoly", 0, nullptr},
    {0x79, "paintSamePoly", 0, nullptr},
    {0x7A, "eraseSamePoly", 0, nullptr},
    {0x7B, "invertSamePoly", 0, nullptr},
    {0x7C, "fillSamePoly", 0, nullptr},
    {0x7D, "Reserved", 0, nullptr},
    {0x7E, "Reserved", 0, nullptr},
    {0x7F, "Reserved", 0, nullptr},
    {0x80, "frameRgn", -1, SkipRegion},
    {0x81, "paintRgn", -1, SkipRegion},
    {0x82, "eraseRgn", -1, SkipRegion},
    {0x83, "invertRgn", -1, SkipRegion},
    {0x84, "fillRgn", -1, SkipRegion},
    {0x85, "Reserved", -1, SkipRegion},
    {0x86, "Reserved", -1, SkipRegion},
    {0x87, "Reserved", -1, SkipRegion},
    {0x88, "frameSameRgn", 0, nullptr},
    {0x89, "paintSameRgn", 0, nullptr},
    {0x8A, "eraseSameRgn", 0, nullptr},
    {0x8B, "invertSameRgn", 0, nullptr},
    {0x8C, "fillSameRgn", 0, nullptr},
    {0x8D, "Reserved", 0, nullptr},
    {0x8E, "Reserved", 0, nullptr},
    {0x8F, "Reserved", 0, nullptr},
    {0x90, "BitsRect", -1, ReadBitsRect},
    {0x91, "BitsRgn", -1, ReadBitsRgn},
    {0x92, "Reserved", -2, nullptr},
    {0x93, "Reserved", -2, nullptr},
    {0x94, "Reserved", -2, nullptr},
    {0x95, "Reserved", -2, nullptr},
    {0x96, "Reserved", -2, nullptr},
    {0x97, "Reserved", -2, nullptr},
    {0x98, "PackBitsRect", -1, ReadPackBitsRect},
    {0x99, "PackBitsRgn", -1, ReadPackBitsRgn},
    {0x9A, "DirectBitsRect", -1, ReadDirectBitsRect},
    {0x9B, "DirectBitsRgn", -1, ReadDirectBitsRgn},
    {0x9C, "Reserved", -2, nullptr},
    {0x9D, "Reserved", -2, nullptr},
    {0x9E, "Reserved", -2, nullptr},
    {0x9F, "Reserved", -2, nullptr},
    {0xA0, "ShortComment", 2, nullptr},
    {0xA1, "LongComment", -1, SkipLongComment},
    {0xA2, "Reserved", -2, nullptr},
    {0xA3, "Undefined", -4, nullptr},
    {0xA4, "Undefined", -4, nullptr},
    {0xA5, "Undefined", -4, nullptr},
    {0xA6, "Undefined", -4, nullptr},
    {0xA7, "Undefined", -4, nullptr},
    {0xA8, "Undefined", -4, nullptr},
    {0xA9, "Undefined", -4, nullptr},
    {0xAA, "Undefined", -4, nullptr},
    {0xAB, "Undefined", -4, nullptr},
    {0xAC, "Undefined", -4, nullptr},
    {0xAD, "Undefined", -4, nullptr},
    {0xAE, "Undefined", -4, nullptr},
    {0xAF, "Reserved", -2, nullptr},
    {0xB0, "Reserved", 0, nullptr},
    {0xB1, "Undefined", -4, nullptr},
    {0xB2, "Undefined", -4, nullptr},
    {0xB3, "Undefined", -4, nullptr},
    {0xB4, "Undefined", -4, nullptr},
    {0xB5, "Undefined", -4, nullptr},
    {0xB6, "Undefined", -4, nullptr},
    {0xB7, "Undefined", -4, nullptr},
    {0xB8, "Undefined", -4, nullptr},
    {0xB9, "Undefined", -4, nullptr},
    {0xBA, "Undefined", -4, nullptr},
    {0xBB, "Undefined", -4, nullptr},
    {0xBC, "Undefined", -4, nullptr},
    {0xBD, "Undefined", -4, nullptr},
    {0xBE, "Undefined", -4, nullptr},
    {0xBF, "Undefined", -4, nullptr},
    {0xC0, "Undefined", -4, nullptr},
    {0xC1, "Undefined", -4, nullptr},
    {0xC2, "Undefined", -4, nullptr},
    {0xC3, "Undefined", -4, nullptr},
    {0xC4, "Undefined", -4, nullptr},
    {0xC5, "Undefined", -4, nullptr},
    {0xC6, "Undefined", -4, nullptr},
    {0xC7, "Undefined", -4, nullptr},
    {0xC8, "Undefined", -4, nullptr},
    {0xC9, "Undefined", -4, nullptr},
    {0xCA, "Undefined", -4, nullptr},
    {0xCB, "Undefined", -4, nullptr},
    {0xCC, "Undefined", -4, nullptr},
    {0xCD, "Undefined", -4, nullptr},
    {0xCE, "Undefined", -4, nullptr},
    {0xCF, "Reserved", 0, nullptr},
    {0xD0, "Reserved", -3, nullptr},
    {0xD1, "Undefined", -4, nullptr},
    {0xD2, "Undefined", -4, nullptr},
    {0xD3, "Undefined", -4, nullptr},
    {0xD4, "Undefined", -4, nullptr},
    {0xD5, "Undefined", -4, nullptr},
    {0xD6, "Undefined", -4, nullptr},
    {0xD7, "Undefined", -4, nullptr},
    {0xD8, "Undefined", -4, nullptr},
    {0xD9, "Undefined", -4, nullptr},
    {0xDA, "Undefined", -4, nullptr},
    {0xDB, "Undefined", -4, nullptr},
    {0xDC, "Undefined", -4, nullptr},
    {0xDD, "Undefined", -4, nullptr},
    {0xDE, "Undefined", -4, nullptr},
    {0xDF, "Undefined", -4, nullptr},
    {0xF0, "Undefined", -4, nullptr},
    {0xF1, "Undefined", -4, nullptr},
    {0xF2, "Undefined", -4, nullptr},
    {0xF3, "Undefined", -4, nullptr},
    {0xF4, "Undefined", -4, nullptr},
    {0xF5, "Undefined", -4, nullptr},
    {0xF6, "Undefined", -4, nullptr},
    {0xF7, "Undefined", -4, nullptr},
    {0xF8, "Undefined", -4, nullptr},
    {0xF9, "Undefined", -4, nullptr},
    {0xFA, "Undefined", -4, nullptr},
    {0xFB, "Undefined", -4, nullptr},
    {0xFC, "Undefined", -4, nullptr},
    {0xFD, "Undefined", -4, nullptr},
    {0xFE, "Reserved", -3, nullptr},
    {0xFF, "OpEndPic", 2, nullptr},
};

// Sample opcodes from the two-byte ranges. The rows 0x0BFF, 0x0C00 and 0x7F00 carry 22, 24 and 254
// bytes, two for each unit of the high byte, which is what SkipExtended computes. ParsePict goes
// through that function, so a changed length here does not alter the walk.
const PictOpDef gExtPictOpcodes[kExtPictOpcodeCount] = {
    {0x0100, "Reserved", 2, nullptr},
    {0x01FF, "Reserved", 2, nullptr},
    {0x0200, "Reserved", 4, nullptr},
    {0x02FF, "Version", 2, nullptr},
    {0x0BFF, "Reserved", 22, nullptr},
    {0x0C00, "HeaderOp", 24, nullptr},
    {0x0C01, "Reserved", 24, nullptr},
    {0x7F00, "Reserved", 254, nullptr},
    {0x7FFF, "Reserved", 254, nullptr},
    {0x8000, "Reserved", 0, nullptr},
    {0x80FF, "Reserved", 0, nullptr},
    {0x8100, "Reserved", -3, nullptr},
    {0x8200, "CompressedQuickTime", -3, nullptr},
    {0x8201, "UncompressedQuickTime", -3, nullptr},
    {0xFFFF, "Reserved", -3, nullptr},
    {0x0000, "None", 0, nullptr},
};

namespace {

// The walk's own end: a pixel image read far enough.
constexpr OSErr kWalkDone = userCanceledErr;

// Steps over a text opcode's data: a fixed lead of `before` bytes, a one-byte count, then that
// many characters. With a lead of 1 and a count of 5 it moves 7 bytes. A count of zero is an empty
// string and moves nothing more.
OSErr SkipCounted(DataStream* s, unsigned long before) {
    OSErr error = s->ReadData(nullptr, before);
    unsigned char count = 0;
    if (error == noErr) error = s->ReadData(&count, 1);
    if (error == noErr) error = s->ReadData(nullptr, count);
    return error;
}

// A region's data after its opcode: a size that counts itself.
OSErr SkipRegionData(DataStream* s) {
    unsigned short size;
    // A size word that cannot be read is reported as bad data, whatever error the stream gave.
    if (s->ReadUInt16(&size) != noErr) return codecBadDataErr;
    // Ten is the size word plus the 8-byte bounding box, so a plain rectangular region of size 10
    // skips 8 more bytes. A smaller size skips nothing, which also keeps the subtraction from
    // wrapping below zero.
    return size < 10 ? OSErr(noErr) : s->ReadData(nullptr, size - 2u);
}

// The bytes of pixel rows as stored: unpacked rows, or rows each behind a byte count.
OSErr SkipRows(DataStream* s, unsigned long rowBytes, long rows, unsigned long unpackedRowBytes,
               bool packed) {
    // Empty or inverted bounds have no rows. Without this test a negative count would turn into a
    // huge unsigned one in the product below.
    if (rows <= 0) return noErr;
    if (!packed) return s->ReadData(nullptr, unpackedRowBytes * (unsigned long)rows);
    for (long row = 0; row < rows; ++row) {
        unsigned short count = 0;
        OSErr error;
        // The width of each row's count depends on the unpacked row size: two bytes above 250, one
        // byte otherwise. Rows of 300 bytes have a word in front, rows of 100 a single byte. The
        // wrong width would put every later row out of step.
        if (rowBytes > 250) {
            error = s->ReadUInt16(&count);
        } else {
            unsigned char c = 0;
            error = s->ReadData(&c, 1);
            count = c;
        }
        if (error == noErr) error = s->ReadData(nullptr, count);
        // The first row that runs past the end stops the loop, so a false row count costs no
        // further passes.
        if (error != noErr) return error;
    }
    return noErr;
}

// Steps over a whole image of a bits opcode: its map, table, rectangles, mode, mask and rows.
OSErr SkipImage(DataStream* s, unsigned short opcode) {
    // The direct opcodes store a 4-byte base address before the row bytes, and the others do not.
    const bool direct = opcode == 0x9A || opcode == 0x9B;
    OSErr error = direct ? s->ReadData(nullptr, 4) : noErr;
    unsigned short rawRowBytes = 0;
    if (error == noErr) error = s->ReadUInt16(&rawRowBytes);
    // Puts the row bytes back after peeking at them, since they are read again as part of the map.
    // The position moves back only if the read succeeded.
    s->SetPosition(s->GetPosition() - (error == noErr ? 2 : 0));
    if (error != noErr) return error;
    Rect bounds;
    short packType = 0, pixelSize = 1;
    // The top bit of the row bytes tells a pixel map from a one-bit bit map. Direct opcodes are
    // always read as pixel maps, whatever that bit says.
    if (direct || (rawRowBytes & 0x8000)) {
        PixMap pm;
        error = s->ReadPixMapNoBaseAddr(&pm);
        // Direct pixels hold their colours themselves, so only indexed images have a table to step
        // over.
        if (error == noErr && !direct) error = s->ReadColorTable(nullptr);
        bounds = pm.bounds;
        packType = pm.packType;
        pixelSize = pm.pixelSize;
    } else {
        // A bit map is just row bytes and bounds. The pack type stays 0 and the pixel size 1, as
        // set above.
        error = s->ReadData(nullptr, 2);
        if (error == noErr) error = s->ReadRect(&bounds);
    }
    // Source rectangle, destination rectangle and transfer mode.
    if (error == noErr) error = s->ReadData(nullptr, 8 + 8 + 2);
    // The odd opcodes 0x91, 0x99 and 0x9B are the region variants, with a mask region between the
    // mode and the rows.
    if (error == noErr && (opcode & 1)) error = SkipRegionData(s);
    if (error != noErr) return error;
    // Drops the two top bits, which are flags: 0x8064 means rows of 100 bytes.
    unsigned long rowBytes = rawRowBytes & 0x3FFF;
    long rows = long(bounds.bottom) - long(bounds.top);
    long width = long(bounds.right) - long(bounds.left);
    // Pack type 2 at 32 bits stores three bytes a pixel with the pad byte left out, and no row
    // counts. An image 100 wide and 10 high therefore takes 3000 bytes, although its row bytes say
    // 400 a row.
    if (pixelSize == 32 && packType == 2)
        return SkipRows(s, rowBytes, rows, (unsigned long)(width > 0 ? width : 0) * 3, false);
    // Rows shorter than 8 bytes are stored as they are, as is everything with pack type 1; all
    // others carry a count per row.
    return SkipRows(s, rowBytes, rows, rowBytes, rowBytes >= 8 && packType != 1);
}

// Searches by value because the table has no rows for 0xE0 to 0xEF: opcode 0xF0 sits at index 224,
// so the opcode cannot serve as an index. Returns null for the opcodes in that gap.
const PictOpDef* LowRow(unsigned short opcode) {
    for (const PictOpDef& row : gLowPictOpcodes)
        if (row.opcode == opcode) return &row;
    return nullptr;
}

// Two-byte opcodes by their ranges: 0x0100-0x7FFF carry 2 bytes per high-byte unit, 0x8000-0x80FF none,
// the rest a 32-bit length.
OSErr SkipExtended(DataStream* s, unsigned short opcode) {
    // The HeaderOp, 0x0C00, gives 2 * 12 = 24 bytes.
    if (opcode <= 0x7FFF) return s->ReadData(nullptr, 2ul * (opcode >> 8));
    if (opcode <= 0x80FF) return noErr;
    unsigned long length;
    OSErr error = s->ReadUInt32(&length);
    return error == noErr ? s->ReadData(nullptr, length) : error;
}

} // namespace

OSErr SkipRegion(PictOpDef, DataStream* stream, void*) {
    return SkipRegionData(stream);
}

// Like a region, a polygon starts with a size that counts its own two bytes, but here the size is
// signed. Anything up to 9, negative values included, skips nothing, so the subtraction stays
// positive before the cast.
OSErr SkipPolygon(PictOpDef, DataStream* stream, void*) {
    short size;
    if (stream->ReadSInt16(&size) != noErr) return codecBadDataErr;
    return size <= 9 ? OSErr(noErr) : stream->ReadData(nullptr, (unsigned long)(size - 2));
}

// A 2-byte kind, a 2-byte size, then the data. Unlike a region's, this size does not count itself:
// a size of 6 makes 10 bytes in all.
OSErr SkipLongComment(PictOpDef, DataStream* stream, void*) {
    unsigned short size;
    OSErr error = stream->ReadData(nullptr, 2);
    if (error == noErr) error = stream->ReadUInt16(&size);
    if (error == noErr) error = stream->ReadData(nullptr, size);
    return error;
}

// The lead is the text position, a 4-byte point.
OSErr SkipLongText(PictOpDef, DataStream* stream, void*) {
    return SkipCounted(stream, 4);
}

OSErr SkipDHText(PictOpDef, DataStream* stream, void*) {
    return SkipCounted(stream, 1);
}

OSErr SkipDVText(PictOpDef, DataStream* stream, void*) {
    return SkipCounted(stream, 1);
}

// The lead is two one-byte offsets, one for each direction.
OSErr SkipDHDVText(PictOpDef, DataStream* stream, void*) {
    return SkipCounted(stream, 2);
}

// Steps over a pixel pattern. Its rows have no procedure in the table, so ParsePict calls it
// directly for 0x12 to 0x14. Type 2 is an 8-byte pattern and a 6-byte RGB colour; type 1 is the
// 8-byte pattern, a pixel map, its colour table and its rows. Other types have no known length, so
// they end the walk as bad data.
OSErr SkipPattern(PictOpDef, DataStream* stream, void*) {
    unsigned short type;
    OSErr error = stream->ReadUInt16(&type);
    if (error != noErr) return error;
    if (type == 2) return stream->ReadData(nullptr, 8 + 6);
    if (type != 1) return codecBadDataErr;
    PixMap pm;
    error = stream->ReadData(nullptr, 8);
    if (error == noErr) error = stream->ReadPixMapNoBaseAddr(&pm);
    if (error == noErr) error = stream->ReadColorTable(nullptr);
    if (error == noErr) error = _ReadPixData(stream, &pm);
    return error;
}

// Peeks at the row bytes and puts them back. A plain bit map returns noErr with nothing consumed,
// and ParsePict then has SkipImage step over it from the same position. A pixel map goes to
// _ReadPixMap, which ends the walk.
OSErr ReadBitsRect(PictOpDef, DataStream* stream, void*) {
    unsigned short rowBytes;
    OSErr error = stream->ReadUInt16(&rowBytes);
    if (error != noErr) return error;
    stream->SetPosition(stream->GetPosition() - 2);
    if (!(rowBytes & 0x8000)) return noErr;
    return _ReadPixMap(stream);
}

// Reads a pixel map's header, table, two rectangles and mode, but not its rows. Success is
// returned as kWalkDone, which breaks the loop in ParsePict and becomes noErr there; a plain noErr
// would make ParsePict call SkipImage from the wrong position.
OSErr _ReadPixMap(DataStream* stream) {
    PixMap pm;
    ColorTable** table = nullptr;
    OSErr error = stream->ReadPixMapNoBaseAddr(&pm);
    if (error == noErr) error = stream->ReadColorTable(&table);
    // Freed before the error is looked at, so a table handed back along with an error is not
    // leaked.
    if (table) DisposeHandle(reinterpret_cast<Handle>(table));
    if (error == noErr) error = stream->ReadRect(nullptr);
    if (error == noErr) error = stream->ReadRect(nullptr);
    if (error == noErr) error = stream->ReadSInt16(nullptr);
    return error == noErr ? kWalkDone : error;
}

// Steps over a type 1 pattern's rows. The map's pack type is not consulted: rows of 8 bytes or
// more count as packed, shorter ones as plain.
OSErr _ReadPixData(DataStream* stream, PixMap* pixMap) {
    unsigned long rb = (unsigned short)pixMap->rowBytes & 0x7FFF;
    long rows = long(pixMap->bounds.bottom) - long(pixMap->bounds.top);
    return SkipRows(stream, rb, rows, rb, rb >= 8);
}

OSErr _ReadBitMap(DataStream*) {
    return noErr;
}
// This and the four procedures after it must leave the stream untouched: their noErr makes
// ParsePict call SkipImage, which expects to start right after the opcode.
OSErr ReadBitsRgn(PictOpDef, DataStream*, void*) {
    return noErr;
}
OSErr ReadPackBitsRect(PictOpDef, DataStream*, void*) {
    return noErr;
}
OSErr ReadPackBitsRgn(PictOpDef, DataStream*, void*) {
    return noErr;
}
OSErr ReadDirectBitsRect(PictOpDef, DataStream*, void*) {
    return noErr;
}
OSErr ReadDirectBitsRgn(PictOpDef, DataStream*, void*) {
    return noErr;
}

OSErr ParsePict(char* data, unsigned long size) {
    DataStream s(data, size);
    OSErr error = s.ReadData(nullptr, 10); // size and frame
    if (error != noErr) return error;
    unsigned char b = 0;
    // Skips the zero bytes before the version opcode, which version 2 stores as the word 0x0011.
    do {
        if (s.ReadData(&b, 1) != noErr) return codecBadDataErr;
    } while (b == 0);
    if (b != 0x11) return codecBadDataErr;
    if (s.ReadData(&b, 1) != noErr) return codecBadDataErr;
    // A version 1 picture is well formed but has one-byte opcodes, so it gets the version error
    // and not the bad-data one.
    if (b == 1) return codecDataVersErr;
    if (b != 2) return codecBadDataErr;
    if (s.ReadData(&b, 1) != noErr || b != 0xFF) return codecDataVersErr;

    while (error == noErr && s.Remaining() > 0) {
        // Version 2 opcodes start on even offsets, so data of odd length is followed by a pad
        // byte. A ShortComment leaves the position even, while a DHText with 4 characters takes 6
        // bytes and one with 5 takes 7 and needs the pad.
        if ((s.GetPosition() & 1) && s.Remaining() > 1) s.ReadData(nullptr, 1);
        unsigned short opcode;
        error = s.ReadUInt16(&opcode);
        if (error != noErr) break;
        if (opcode == 0x00FF) break;
        if (opcode >= 0x0100) {
            error = SkipExtended(&s, opcode);
            continue;
        }
        const PictOpDef* row = LowRow(opcode);
        if (!row) continue; // 0xE0-0xEF: no row, like the undefined ones
        if (row->proc) {
            error = row->proc(*row, &s, nullptr);
            // Images whose procedure reads nothing are stepped over whole here.
            bool bitsOpcode = (opcode >= 0x90 && opcode <= 0x91) || (opcode >= 0x98 && opcode <= 0x9B);
            // A pixel-map BitsRect does not get here, because its kWalkDone is not noErr.
            if (error == noErr && bitsOpcode) error = SkipImage(&s, opcode);
            continue;
        }
        // Must come before the length codes: these rows hold -1 with no procedure, which would
        // move nothing and leave the pattern to be read as opcodes.
        if (opcode >= 0x12 && opcode <= 0x14) {
            error = SkipPattern(*row, &s, nullptr);
            continue;
        }
        // Codes -1 and -4 match no branch, so the walk goes on with the next word.
        if (row->length >= 0) {
            error = s.ReadData(nullptr, (unsigned long)row->length);
        } else if (row->length == -2) {
            unsigned short n;
            error = s.ReadUInt16(&n);
            if (error == noErr) error = s.ReadData(nullptr, n);
        } else if (row->length == -3) {
            unsigned long n;
            error = s.ReadUInt32(&n);
            if (error == noErr) error = s.ReadData(nullptr, n);
        }
    }
    return error == kWalkDone ? OSErr(noErr) : error;
}
