// The byte streams.
#include "framework/CStream.h"

#include <cstring>

#include "MacMemory.h"

namespace {

// Handles locked for a scope, as they were found afterwards.
class SLock {
public:
    // The state is taken before locking, so a handle that was already locked stays locked after
    // the scope ends. A null handle is accepted and ignored.
    explicit SLock(Handle h) : fHandle(h), fState(h ? HGetState(h) : 0) {
        if (h) HLock(h);
    }
    ~SLock() {
        if (fHandle) HSetState(fHandle, fState);
    }
    // A copy would restore the handle's state at its own end, while the first object still relied
    // on the lock.
    SLock(const SLock&) = delete;
    SLock& operator=(const SLock&) = delete;

private:
    Handle fHandle;
    SInt8 fState;
};

// Takes the record's result so far, letting callers finish with one return. An earlier error
// passes through and no pad byte is moved.
OSErr Pad(CStream* s, OSErr error, unsigned char pad, bool writing) {
    if (error != noErr || !pad) return error;
    return writing ? s->WriteWordAlign() : s->ReadWordAlign();
}

} // namespace

// The base operations succeed without moving data. A position of 0 is even, so a stream that keeps
// this default never gets a pad byte.
long CStream::GetPosition() {
    return 0;
}
OSErr CStream::SetPosition(long) {
    return noErr;
}
long CStream::GetSize() {
    return 0;
}
OSErr CStream::SetSize(long) {
    return noErr;
}
OSErr CStream::WriteData(void*, long) {
    return noErr;
}
OSErr CStream::ReadData(void*, long) {
    return noErr;
}

// Shifting fixes the byte order whatever the machine's own is: 0x01020304 goes out as 1, 2, 3, 4.
// Only the low 32 bits are written.
OSErr CStream::Write(long value) {
    unsigned char b[4] = {(unsigned char)(value >> 24), (unsigned char)(value >> 16),
                          (unsigned char)(value >> 8), (unsigned char)value};
    return WriteData(b, 4);
}

OSErr CStream::Read(long* value) {
    unsigned char b[4];
    OSErr error = ReadData(b, 4);
    if (error == noErr)
        *value = long(((unsigned long)b[0] << 24) | ((unsigned long)b[1] << 16) | ((unsigned long)b[2] << 8) |
                      b[3]);
    return error;
}

OSErr CStream::Write(short value) {
    unsigned char b[2] = {(unsigned char)(value >> 8), (unsigned char)value};
    return WriteData(b, 2);
}

OSErr CStream::Read(short* value) {
    unsigned char b[2];
    OSErr error = ReadData(b, 2);
    // The cast restores the sign: bytes 0xFF and 0xFE combine to 65534, which becomes -2. After an
    // error the caller's value is unchanged.
    if (error == noErr) *value = short((b[0] << 8) | b[1]);
    return error;
}

// The length byte is part of the data, so "ab" writes 3 bytes. Starting from an even position, a
// pad then brings the total to 4.
OSErr CStream::Write(unsigned char* text, unsigned char pad) {
    return Pad(this, WriteData(text, 1 + long(text[0])), pad, true);
}

OSErr CStream::Read(unsigned char* text, unsigned char pad) {
    unsigned char length;
    OSErr error = ReadData(&length, 1);
    if (error == noErr) error = ReadData(text + 1, length);
    // The length is stored last, so a failed read keeps the old length byte, though the characters
    // behind it may already be overwritten.
    if (error == noErr) text[0] = length;
    return Pad(this, error, pad, false);
}

OSErr CStream::Write(CTextBlock* text, unsigned char pad) {
    short length = text->GetLength();
    OSErr error = Write(length);
    if (error == noErr && length > 0) {
        // WriteData receives a raw pointer into the block. A handle stream may resize its own
        // handle during the call and move memory, so the block must stay locked.
        SLock lock(text->fHandle);
        error = WriteData(*text->fHandle, length);
    }
    return Pad(this, error, pad, true);
}

OSErr CStream::Read(CTextBlock* text, unsigned char pad) {
    short length;
    OSErr error = Read(&length);
    if (error == noErr) error = text->SetLength(length);
    // A record may hold more than a text keeps (32000): the rest is read past, not stored.
    long kept = error == noErr && length > 0 ? text->GetLength() : 0;
    if (kept > 0) {
        SLock lock(text->fHandle);
        error = ReadData(*text->fHandle, kept);
    }
    // Reading past the excess keeps the stream at the start of the next record. A length of 32700
    // keeps 32000 and skips 700 in steps of 256, 256 and 188.
    for (long left = error == noErr && length > 0 ? length - kept : 0; left > 0 && error == noErr;) {
        char skipped[256];
        long n = left < long(sizeof skipped) ? left : long(sizeof skipped);
        error = ReadData(skipped, n);
        left -= n;
    }
    return Pad(this, error, pad, false);
}

OSErr CStream::Write(char** handle, unsigned char pad) {
    if (!handle) return Write(long(0));
    // Handles carry a 32-bit length, whereas texts carry a 16-bit one, so the two record types
    // cannot be read in place of each other.
    long length = long(GetHandleSize(handle));
    OSErr error = Write(length);
    if (error == noErr && length > 0) {
        SLock lock(handle);
        error = WriteData(*handle, length);
    }
    return Pad(this, error, pad, true);
}

// Resizes the caller's handle when there is one and otherwise allocates one that the caller then
// owns. If the data read fails, the handle stays allocated and is still the caller's to dispose.
OSErr CStream::Read(char*** handle, unsigned char pad) {
    long length;
    OSErr error = Read(&length);
    // A negative length is refused before it can reach the Memory Manager as a size.
    if (error == noErr && length < 0) error = paramErr;
    if (error == noErr) {
        if (*handle) {
            SetHandleSize(*handle, length);
            error = MemError();
        } else {
            *handle = NewHandle(length);
            if (!*handle) error = memFullErr;
        }
    }
    if (error == noErr && length > 0) {
        SLock lock(*handle);
        error = ReadData(**handle, length);
    }
    return Pad(this, error, pad, false);
}

OSErr CStream::Write(DateBlock* date) {
    return WriteData(date, sizeof(DateBlock));
}

OSErr CStream::Read(DateBlock* date) {
    return ReadData(date, sizeof(DateBlock));
}

OSErr CStream::WriteWordAlign() {
    if (GetPosition() & 1) {
        unsigned char zero = 0;
        WriteData(&zero, 1);
    }
    return noErr;
}

OSErr CStream::ReadWordAlign() {
    if (GetPosition() & 1) {
        unsigned char skipped;
        ReadData(&skipped, 1);
    }
    return noErr;
}

CHandleStream::CHandleStream(Handle handle, long growth)
    : fHandle(handle), fPosition(0), fSize(0), fGrowth(growth), fSavedState(0) {
    if (handle) {
        fSize = long(GetHandleSize(handle));
        // The state must be saved before HNoPurge changes it, or the destructor would put back the
        // wrong purge setting.
        fSavedState = HGetState(handle);
        HNoPurge(handle);
    }
}

CHandleStream::~CHandleStream() {
    if (fHandle) {
        // This drops spare room left by growth. It also applies after reading: a stream stopped at
        // 40 of 100 bytes cuts the handle to 40, so move to the end first to keep everything.
        CHandleStream::SetSize(fPosition);
        HSetState(fHandle, fSavedState);
    }
}

long CHandleStream::GetPosition() {
    return fPosition;
}

long CHandleStream::GetSize() {
    return fSize;
}

OSErr CHandleStream::SetPosition(long position) {
    if (position < 0) return posErr;
    if (position > fSize) return eofErr;
    fPosition = position;
    return noErr;
}

// Resizes the block, but fSize only ever shrinks here. Growing adds room without counting it as
// content; WriteData raises fSize once bytes are there.
OSErr CHandleStream::SetSize(long size) {
    if (!fHandle) return nilHandleErr;
    SetHandleSize(fHandle, size);
    OSErr error = MemError();
    if (error != noErr) return error;
    if (fPosition > size) fPosition = size;
    if (fSize > size) fSize = size;
    return noErr;
}

long CHandleStream::GrowthSize(long needed) const {
    return needed > fGrowth ? needed : fGrowth;
}

OSErr CHandleStream::ReadData(void* buffer, long count) {
    if (count < 0) return paramErr;
    if (count == 0) return noErr;
    if (!fHandle) return nilHandleErr;
    // Never negative, because the position is kept at or below fSize. With size 10 and position 8,
    // a request for 4 copies 2 bytes, moves to 10 and answers eofErr.
    long available = fSize - fPosition;
    long n = count < available ? count : available;
    if (n > 0) std::memcpy(buffer, *fHandle + fPosition, size_t(n));
    fPosition += n;
    return n == count ? OSErr(noErr) : OSErr(eofErr);
}

OSErr CHandleStream::WriteData(void* buffer, long count) {
    if (count < 0) return paramErr;
    if (count == 0) return noErr;
    long room = fSize - fPosition;
    if (count > room) {
        // With fSize 10, position 8, count 6 and growth 100, room is 2 and 4 more are needed, so
        // the block becomes 110 bytes and fSize ends at 14. A null handle has no room, so it
        // arrives here and gets nilHandleErr.
        OSErr error = SetSize(fSize + GrowthSize(count - room));
        if (error != noErr) return error;
    }
    // The handle is dereferenced after the resize, which may have moved the block.
    std::memcpy(*fHandle + fPosition, buffer, size_t(count));
    fPosition += count;
    if (fPosition > fSize) fSize = fPosition;
    return noErr;
}

CFileStream::CFileStream(unsigned char* path) : fRefNum(kClosed) {
    FSSpec spec;
    OSErr error = FSMakeFSSpec(0, 0, path, &spec);
    // With fnfErr the spec is still filled in and names the missing file, so it can be used to
    // create it.
    if (error == fnfErr) error = FSpCreate(&spec, 0, 0, 0);
    short refNum = kClosed;
    if (error == noErr && FSpOpenDF(&spec, fsRdWrPerm, &refNum) == noErr) fRefNum = refNum;
}

CFileStream::~CFileStream() {
    if (fRefNum != kClosed) FSClose(fRefNum);
}

long CFileStream::GetPosition() {
    long position = 0;
    // A closed stream or a failed call reports 0, the same as the start of a file.
    if (fRefNum == kClosed || GetFPos(fRefNum, &position) != noErr) return 0;
    return position;
}

OSErr CFileStream::SetPosition(long position) {
    return SetFPos(fRefNum, fsFromStart, position);
}

long CFileStream::GetSize() {
    long size = 0;
    if (fRefNum == kClosed || GetEOF(fRefNum, &size) != noErr) return 0;
    return size;
}

OSErr CFileStream::SetSize(long size) {
    return SetEOF(fRefNum, size);
}

OSErr CFileStream::WriteData(void* buffer, long count) {
    // FSWrite puts the number of bytes actually written into count. That is a local copy, so
    // callers learn of a short write from the error alone.
    return FSWrite(fRefNum, &count, buffer);
}

OSErr CFileStream::ReadData(void* buffer, long count) {
    // A read that reaches the end of the file early answers eofErr, as the handle stream does.
    return FSRead(fRefNum, &count, buffer);
}
