// Big-endian reads and writes of the platform's file formats (resources, atoms, pictures, movies):
// raw accessors, appenders for building a byte vector, and a bounded reader that never reads past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tb {

// Converts integers to and from big-endian bytes one byte at a time, so neither the machine's byte
// order nor alignment matters. The raw reads and writes check nothing: the caller must guarantee
// that enough bytes lie behind the pointer. The append calls grow a vector instead. BEReader puts
// a cursor and a bounds check in front of the raw reads and remembers a failure, after which every
// further read answers zero or null.
inline uint16_t ReadBE16(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint16_t((b[0] << 8) | b[1]);
}
inline uint32_t ReadBE24(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | uint32_t(b[2]);
}
inline uint32_t ReadBE32(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
inline uint64_t ReadBE64(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return (uint64_t(ReadBE32(b)) << 32) | ReadBE32(b + 4);
}

inline void WriteBE16(void* p, uint16_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}
// Stores only the low 24 bits: 0x01020304 is written as 02 03 04.
inline void WriteBE24(void* p, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 16);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v);
}
inline void WriteBE32(void* p, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}
inline void WriteBE64(void* p, uint64_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    WriteBE32(b, uint32_t(v >> 32));
    WriteBE32(b + 4, uint32_t(v));
}

inline void AppendBE8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}
inline void AppendBE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void AppendBE24(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
    AppendBE16(out, uint16_t(v >> 16));
    AppendBE16(out, uint16_t(v));
}
inline void AppendBE64(std::vector<uint8_t>& out, uint64_t v) {
    AppendBE32(out, uint32_t(v >> 32));
    AppendBE32(out, uint32_t(v));
}
// The source must not lie inside out itself, as the insert may move its storage.
inline void AppendBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A cursor over a byte range. A read past the end fails, answers 0 and leaves the reader failed, so a
// parser can read a whole record and check ok() once.
class BEReader {
public:
    // The bytes are borrowed, not copied, so they must outlive the reader and the pointers Bytes
    // hands out.
    BEReader(const void* data, size_t size) : fData(static_cast<const uint8_t*>(data)), fSize(size) {}

    size_t Size() const { return fSize; }
    size_t Position() const { return fPos; }
    size_t Remaining() const { return fPos <= fSize ? fSize - fPos : 0; }
    bool ok() const { return fOk; }
    const uint8_t* Data() const { return fData; }

    // The end itself is a valid position. Seeking does not clear an earlier failure.
    bool Seek(size_t pos) {
        if (pos > fSize) return Fail();
        fPos = pos;
        return true;
    }
    bool Skip(size_t n) { return Need(n) ? (fPos += n, true) : false; }

    uint8_t U8() { return Need(1) ? fData[fPos++] : 0; }
    uint16_t U16() { return Need(2) ? Advance<uint16_t>(ReadBE16(fData + fPos), 2) : 0; }
    uint32_t U24() { return Need(3) ? Advance<uint32_t>(ReadBE24(fData + fPos), 3) : 0; }
    uint32_t U32() { return Need(4) ? Advance<uint32_t>(ReadBE32(fData + fPos), 4) : 0; }
    uint64_t U64() { return Need(8) ? Advance<uint64_t>(ReadBE64(fData + fPos), 8) : 0; }
    int8_t S8() { return int8_t(U8()); }
    int16_t S16() { return int16_t(U16()); }
    int32_t S32() { return int32_t(U32()); }

    // The next n bytes (null and failed when fewer remain).
    const uint8_t* Bytes(size_t n) {
        if (!Need(n)) return nullptr;
        const uint8_t* p = fData + fPos;
        fPos += n;
        return p;
    }

private:
    // Compares n with what remains, because adding a huge n to the position could wrap. With 10
    // bytes and the position at 8, U32 fails and the position stays 8; a following U8 fails too,
    // though two bytes remain.
    bool Need(size_t n) { return (fOk && n <= Remaining()) ? true : Fail(); }
    bool Fail() {
        fOk = false;
        return false;
    }
    // The caller's argument has already read v at the old position when this moves the cursor.
    template <typename T> T Advance(T v, size_t n) {
        fPos += n;
        return v;
    }

    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
    bool fOk = true;
};

} // namespace tb
