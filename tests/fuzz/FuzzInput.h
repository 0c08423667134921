// What every fuzz target shares: a reader that takes numbers and byte runs off the front of the
// fuzzer's input (answering zeros once it is used up), and handles made from input bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    size_t Remaining() const { return fSize - fPos; }
    uint8_t U8() { return fPos < fSize ? fData[fPos++] : 0; }
    uint16_t U16() { return uint16_t((U8() << 8) | U8()); }
    uint32_t U32() { return (uint32_t(U16()) << 16) | U16(); }
    // Up to `max` bytes, their count taken from the input first.
    std::vector<uint8_t> Block(size_t max) {
        size_t n = U16() % (max + 1);
        return Bytes(n);
    }
    std::vector<uint8_t> Bytes(size_t n) {
        if (n > Remaining()) n = Remaining();
        std::vector<uint8_t> b(fData + fPos, fData + fPos + n);
        fPos += n;
        return b;
    }
    std::vector<uint8_t> Rest() { return Bytes(Remaining()); }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

// A new handle holding the bytes (null when the Memory Manager has none).
inline Handle HandleOf(const uint8_t* data, size_t size) {
    Handle h = NewHandle(Size(size));
    if (h && size) std::memcpy(*h, data, size);
    return h;
}
inline Handle HandleOf(const std::vector<uint8_t>& b) {
    return HandleOf(b.data(), b.size());
}

} // namespace fuzz
