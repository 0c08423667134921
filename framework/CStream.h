// Byte streams with typed records in a fixed big-endian encoding: the abstract CStream, CHandleStream
// over a growable memory handle it borrows, and CFileStream over a file's data fork it opens.
#pragma once

#include "Files.h"
#include "framework/CTextBlock.h"

class CStream {
public:
    virtual long GetPosition();
    virtual OSErr SetPosition(long position);
    virtual long GetSize();
    virtual OSErr SetSize(long size);
    virtual OSErr WriteData(void* buffer, long count);
    virtual OSErr ReadData(void* buffer, long count);

    // Records; each stops at its first error, and a pad (one byte when the position is odd) follows
    // only a record that succeeded.
    OSErr Write(long value);
    OSErr Read(long* value);
    OSErr Write(short value);
    OSErr Read(short* value);
    OSErr Write(unsigned char* text, unsigned char pad);
    OSErr Read(unsigned char* text, unsigned char pad); // the buffer holds 256 bytes
    OSErr Write(CTextBlock* text, unsigned char pad);
    OSErr Read(CTextBlock* text, unsigned char pad);
    OSErr Write(char** handle, unsigned char pad);
    OSErr Read(char*** handle, unsigned char pad);
    OSErr Write(DateBlock* date);
    OSErr Read(DateBlock* date);
    OSErr WriteWordAlign();
    OSErr ReadWordAlign();

protected:
    // Not virtual: a stream is never deleted through this class.
    ~CStream() = default;
};

class CHandleStream : public CStream {
public:
    // The handle stays the caller's; it is unpurgeable while the stream lives.
    CHandleStream(Handle handle, long growth);
    // Cuts the handle at the position and gives it back its earlier state.
    virtual ~CHandleStream();
    CHandleStream(const CHandleStream&) = delete;
    CHandleStream& operator=(const CHandleStream&) = delete;

    long GetPosition() override;
    OSErr SetPosition(long position) override;
    long GetSize() override;
    OSErr SetSize(long size) override;
    OSErr WriteData(void* buffer, long count) override;
    OSErr ReadData(void* buffer, long count) override;
    long GrowthSize(long needed) const;

private:
    Handle fHandle;
    long fPosition;
    long fSize;
    long fGrowth;
    SInt8 fSavedState;
};

class CFileStream : public CStream {
public:
    enum { kClosed = 32767 };
    // A length-prefixed path; a missing file is created. Failures leave the stream closed.
    explicit CFileStream(unsigned char* path);
    virtual ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    long GetPosition() override;
    OSErr SetPosition(long position) override;
    long GetSize() override;
    OSErr SetSize(long size) override;
    OSErr WriteData(void* buffer, long count) override;
    OSErr ReadData(void* buffer, long count) override;

private:
    short fRefNum;
};
