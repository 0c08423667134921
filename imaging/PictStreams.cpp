// The picture code's two memory readers.
#include "imaging/PictStreams.h"

#include <cstdint>
#include <cstring>

#include "MacMemory.h"

namespace {

// Moves big-endian numbers and raw bytes between variables and caller-owned memory at a moving
// offset. The blob functions ask Available how many bytes are left before they touch memory, and
// cut a transfer short instead of failing. DataStream has two families of reads over one
// fPosition: the checked ones rest on ReadData(dst, n) and pass its OSErr upward, the clamped ones
// rest on ReadData(n, dst) and show an exhausted stream by the value returned. The order of the
// arguments therefore decides how a raw read behaves at the end.
unsigned long Available(const BlobStream* s) {
    // Comparing before subtracting keeps the unsigned difference from wrapping when a seek has
    // gone past the size.
    return s->data && s->position < s->size ? s->size - s->position : 0;
}

// Reads up to `width` bytes most significant first; the missing low-order bytes are 0.
unsigned long ReadMSBFirst(BlobStream* s, int width, unsigned long allOnes) {
    unsigned long available = Available(s);
    if (available == 0) return allOnes;
    unsigned long value = 0;
    // The shift runs for missing bytes too, so a two-byte read with only 0x12 left gives 0x1200. A
    // stored 0xFFFF looks the same as the end-of-data answer; only the position tells them apart.
    for (int i = 0; i < width; ++i) {
        value <<= 8;
        if (available > 0) {
            value |= s->data[s->position++];
            --available;
        }
    }
    return value;
}

void WriteMSBFirst(BlobStream* s, int width, unsigned long value) {
    // When room runs out, the high-order bytes are already stored and the low-order ones are
    // dropped without a report.
    for (int i = width - 1; i >= 0 && Available(s) > 0; --i)
        s->data[s->position++] = (unsigned char)(value >> (8 * i));
}

} // namespace

// The long result keeps the end marker -1 distinct from a stored byte 0xFF, which comes back as
// 255.
long ReadByteFromBlobStream(BlobStream* stream) {
    if (Available(stream) == 0) return -1;
    return stream->data[stream->position++];
}

unsigned short ReadMSBFirstShortFromBlobStream(BlobStream* stream) {
    return (unsigned short)ReadMSBFirst(stream, 2, 0xFFFF);
}

unsigned long ReadMSBFirstLongFromBlobStream(BlobStream* stream) {
    return ReadMSBFirst(stream, 4, 0xFFFFFFFFUL);
}

void WriteMSBFirstShortToBlobStream(BlobStream* stream, unsigned short value) {
    WriteMSBFirst(stream, 2, value);
}

void WriteMSBFirstLongToBlobStream(BlobStream* stream, unsigned long value) {
    WriteMSBFirst(stream, 4, value);
}

// Position and result both advance by the bytes really moved: asking for 10 with 4 left copies 4
// and returns 4, so callers detect a short read by comparing the result with count.
unsigned long ReadFromBlobStream(BlobStream* stream, unsigned long count, void* buffer) {
    unsigned long n = Available(stream);
    if (count < n) n = count;
    if (n > 0) std::memcpy(buffer, stream->data + stream->position, n);
    stream->position += n;
    return n;
}

unsigned long WriteToBlobStream(BlobStream* stream, unsigned long count, const void* buffer) {
    unsigned long n = Available(stream);
    if (count < n) n = count;
    if (n > 0) std::memcpy(stream->data + stream->position, buffer, n);
    stream->position += n;
    return n;
}

unsigned long TellBlobStream(BlobStream* stream) {
    return stream->position;
}

// Any offset is accepted. Past the size, reads give their end answers and writes store nothing
// until another seek brings the position back.
void SeekBlobStream(BlobStream* stream, unsigned long position) {
    stream->position = position;
}

OSErr DataStream::ReadData(void* dst, unsigned long n) {
    // Testing n against the remainder, not adding it to the position, means a huge n cannot
    // overflow its way past the check.
    if (!fData || n > Remaining()) return eofErr;
    if (dst && n > 0) std::memcpy(dst, fData + fPosition, n);
    fPosition += n;
    return noErr;
}

OSErr DataStream::ReadUInt16(unsigned short* value) {
    unsigned char b[2];
    OSErr error = ReadData(b, 2);
    if (error == noErr && value) *value = (unsigned short)((b[0] << 8) | b[1]);
    return error;
}

OSErr DataStream::ReadSInt16(short* value) {
    unsigned short v;
    OSErr error = ReadUInt16(&v);
    if (error == noErr && value) *value = (short)v;
    return error;
}

OSErr DataStream::ReadUInt32(unsigned long* value) {
    unsigned char b[4];
    OSErr error = ReadData(b, 4);
    if (error == noErr && value)
        *value =
            ((unsigned long)b[0] << 24) | ((unsigned long)b[1] << 16) | ((unsigned long)b[2] << 8) | b[3];
    return error;
}

OSErr DataStream::ReadSInt32(long* value) {
    unsigned long v;
    OSErr error = ReadUInt32(&v);
    if (error == noErr && value) *value = (long)v;
    return error;
}

// The sides are stored as top, left, bottom, right and gathered first, so the caller's rectangle
// changes only when all four arrive. A failure part-way does not rewind: with 5 bytes left, two
// sides are consumed and the position ends 4 further on.
OSErr DataStream::ReadRect(Rect* rect) {
    short v[4];
    for (short& part : v) {
        OSErr error = ReadSInt16(&part);
        if (error != noErr) return error;
    }
    if (rect) {
        rect->top = v[0];
        rect->left = v[1];
        rect->bottom = v[2];
        rect->right = v[3];
    }
    return noErr;
}

OSErr DataStream::ReadPoint(Point* point) {
    short v, h;
    OSErr error = ReadSInt16(&v);
    if (error == noErr) error = ReadSInt16(&h);
    if (error == noErr && point) {
        point->v = v;
        point->h = h;
    }
    return error;
}

OSErr DataStream::ReadRGBColor(RGBColor* color) {
    unsigned short red, green, blue;
    OSErr error = ReadUInt16(&red);
    if (error == noErr) error = ReadUInt16(&green);
    if (error == noErr) error = ReadUInt16(&blue);
    if (error == noErr) {
        color->red = red;
        color->green = green;
        color->blue = blue;
    }
    return error;
}

// On success the caller owns the handle placed in *out; on failure *out is left alone. With a null
// out the table is still read through, which moves the position past it.
OSErr DataStream::ReadColorTable(ColorTable*** out) {
    long seed;
    short flags, size;
    OSErr error = ReadSInt32(&seed);
    if (error == noErr) error = ReadSInt16(&flags);
    if (error == noErr) error = ReadSInt16(&size);
    if (error != noErr) return error;
    // A size below -1 is damaged: the working handle could not even hold the table's header.
    if (size < -1) return codecBadDataErr;
    Handle working = NewHandleClear(Size(size) * 8 + 24);
    if (!working) return memFullErr;
    ColorTable* table = reinterpret_cast<ColorTable*>(*working);
    table->ctSeed = seed;
    table->ctFlags = flags;
    table->ctSize = size;
    // ctSize is the last index, not the count: 255 means 256 entries of 8 bytes each, and -1 means
    // an empty table that skips the loop.
    for (long i = 0; i <= size && error == noErr; ++i) {
        short value;
        RGBColor rgb;
        error = ReadSInt16(&value);
        if (error == noErr) error = ReadRGBColor(&rgb);
        if (error == noErr) {
            // The master pointer is fetched again for each entry because a handle's block may
            // move.
            table = reinterpret_cast<ColorTable*>(*working);
            table->ctTable[i].value = value;
            table->ctTable[i].rgb = rgb;
        }
    }
    if (error == noErr && out) {
        // HandToHand replaces the handle in copy with a duplicate, so working can be disposed on
        // success and failure alike.
        Handle copy = working;
        error = HandToHand(&copy);
        if (error == noErr) *out = reinterpret_cast<ColorTable**>(copy);
    }
    DisposeHandle(working);
    return error;
}

// Consumes 46 bytes when complete, and the caller's record is written only then. rowBytes keeps
// its high flag bits as stored.
OSErr DataStream::ReadPixMapNoBaseAddr(PixMap* pixMap) {
    PixMap pm{};
    unsigned long planeBytes = 0, table = 0, reserved = 0;
    OSErr error = ReadSInt16(&pm.rowBytes);
    if (error == noErr) error = ReadRect(&pm.bounds);
    if (error == noErr) error = ReadSInt16(&pm.pmVersion);
    if (error == noErr) error = ReadSInt16(&pm.packType);
    long packSize = 0, hRes = 0, vRes = 0;
    if (error == noErr) error = ReadSInt32(&packSize);
    if (error == noErr) error = ReadSInt32(&hRes);
    if (error == noErr) error = ReadSInt32(&vRes);
    if (error == noErr) error = ReadSInt16(&pm.pixelType);
    if (error == noErr) error = ReadSInt16(&pm.pixelSize);
    if (error == noErr) error = ReadSInt16(&pm.cmpCount);
    if (error == noErr) error = ReadSInt16(&pm.cmpSize);
    if (error == noErr) error = ReadUInt32(&planeBytes);
    if (error == noErr) error = ReadUInt32(&table);
    if (error == noErr) error = ReadUInt32(&reserved);
    if (error != noErr) return error;
    pm.packSize = packSize;
    pm.hRes = hRes;
    pm.vRes = vRes;
    // The stored planeBytes, pmTable and pmReserved land in this layout's pixelFormat, pmTable and pmExt.
    pm.pixelFormat = OSType(planeBytes);
    // These two are numbers from the stream in pointer form, not live handles; they must be
    // replaced before anyone dereferences them.
    pm.pmTable = reinterpret_cast<CTabHandle>(uintptr_t(table));
    pm.pmExt = reinterpret_cast<void*>(uintptr_t(reserved));
    pm.baseAddr = nullptr;
    *pixMap = pm;
    return noErr;
}

unsigned long DataStream::ReadData(unsigned long n, void* dst) {
    unsigned long count = fData ? Remaining() : 0;
    if (n < count) count = n;
    if (count > 0 && dst) std::memcpy(dst, fData + fPosition, count);
    fPosition += count;
    return count;
}

unsigned short DataStream::ReadUInt16() {
    unsigned char b[2] = {0, 0};
    // Only a read of no bytes counts as the end. The zeroed buffer supplies the low-order byte
    // when just one was left.
    if (ReadData(2, b) == 0) return 0xFFFF;
    return (unsigned short)((b[0] << 8) | b[1]);
}

short DataStream::ReadSInt16() {
    return (short)ReadUInt16();
}

unsigned long DataStream::ReadUInt32() {
    unsigned char b[4] = {0, 0, 0, 0};
    if (ReadData(4, b) == 0) return 0xFFFFFFFFUL;
    return ((unsigned long)b[0] << 24) | ((unsigned long)b[1] << 16) | ((unsigned long)b[2] << 8) | b[3];
}

Rect DataStream::ReadRect() {
    Rect r;
    // Separate statements fix the order of the reads. Each side for which no byte is left becomes
    // -1.
    r.top = ReadSInt16();
    r.left = ReadSInt16();
    r.bottom = ReadSInt16();
    r.right = ReadSInt16();
    return r;
}
