// Big-endian readers over picture bytes in memory. BlobStream clamps every transfer to its size and
// answers all-ones values when nothing is left; DataStream tests the bounds first and answers eofErr.
#pragma once

#include "QuickDraw.h"

// A view of bytes the stream does not own; position and size are byte offsets from the base.
struct BlobStream {
    unsigned char* data;
    unsigned long position;
    unsigned long size;
};

long ReadByteFromBlobStream(BlobStream* stream);
unsigned short ReadMSBFirstShortFromBlobStream(BlobStream* stream);
unsigned long ReadMSBFirstLongFromBlobStream(BlobStream* stream);
void WriteMSBFirstShortToBlobStream(BlobStream* stream, unsigned short value);
void WriteMSBFirstLongToBlobStream(BlobStream* stream, unsigned long value);
unsigned long ReadFromBlobStream(BlobStream* stream, unsigned long count, void* buffer);
unsigned long WriteToBlobStream(BlobStream* stream, unsigned long count, const void* buffer);
unsigned long TellBlobStream(BlobStream* stream);
void SeekBlobStream(BlobStream* stream, unsigned long position);

class DataStream {
public:
    DataStream(const void* data, unsigned long size)
        : fData(static_cast<const unsigned char*>(data)), fSize(size) {}

    unsigned long GetPosition() const { return fPosition; }
    unsigned long GetSize() const { return fSize; }
    unsigned long Remaining() const { return fPosition < fSize ? fSize - fPosition : 0; }
    void SetPosition(unsigned long position) { fPosition = position; }

    // Checked reads: eofErr (nothing moves, nothing is stored) when too few bytes remain; a null
    // target skips the bytes.
    OSErr ReadData(void* dst, unsigned long n);
    OSErr ReadSInt16(short* value);
    OSErr ReadUInt16(unsigned short* value);
    OSErr ReadSInt32(long* value);
    OSErr ReadUInt32(unsigned long* value);
    OSErr ReadRect(Rect* rect);
    OSErr ReadPoint(Point* point);
    OSErr ReadRGBColor(RGBColor* color);
    OSErr ReadColorTable(ColorTable*** out);
    OSErr ReadPixMapNoBaseAddr(PixMap* pixMap);

    // Clamped reads: as many bytes as remain; missing low-order bytes read as 0, all ones when nothing
    // could be read.
    unsigned long ReadData(unsigned long n, void* dst);
    unsigned short ReadUInt16();
    short ReadSInt16();
    unsigned long ReadUInt32();
    Rect ReadRect();

private:
    const unsigned char* fData;
    unsigned long fPosition = 0;
    unsigned long fSize;
};
