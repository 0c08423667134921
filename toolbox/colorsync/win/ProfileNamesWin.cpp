// Profile descriptions on the Windows builds, which carry no colour library: the 'desc' tag read from
// the profile's tag table, as an ICC version 2 text description or a version 4 localised Unicode text
// (its first record, kept where it is ASCII).
#include "ColorSync.h"
#include "internal/ByteOrder.h"
#include "internal/ProfileNames.h"

namespace tb {

bool ProfileDescription(const std::vector<UInt8>& profile, std::string* name, long* error) {
    *error = cmProfileError;
    const size_t size = profile.size();
    if (size < 132) return false;
    const UInt8* p = profile.data();
    const uint32_t tags = ReadBE32(p + 128);
    if (tags > (size - 132) / 12) return false;
    *error = cmElementTagNotFound;
    for (uint32_t i = 0; i < tags; ++i) {
        const UInt8* entry = p + 132 + 12 * i;
        if (ReadBE32(entry) != 0x64657363) continue; // 'desc'
        const uint32_t at = ReadBE32(entry + 4), length = ReadBE32(entry + 8);
        if (at > size || length > size - at || length < 12) return false;
        const UInt8* t = p + at;
        const uint32_t type = ReadBE32(t);
        name->clear();
        if (type == 0x64657363) { // 'desc': a count, then ASCII with its zero
            const uint32_t count = ReadBE32(t + 8);
            if (count > length - 12) return false;
            for (uint32_t c = 0; c < count && t[12 + c]; ++c)
                name->push_back(char(t[12 + c]));
            return true;
        }
        if (type == 0x6D6C7563 && length >= 28) { // 'mluc': records of UTF-16BE text
            const uint32_t records = ReadBE32(t + 8);
            if (records < 1) return false;
            const uint32_t bytes = ReadBE32(t + 20), offset = ReadBE32(t + 24);
            if (offset > length || bytes > length - offset) return false;
            for (uint32_t c = 0; c + 1 < bytes; c += 2) {
                const uint16_t unit = ReadBE16(t + offset + c);
                name->push_back(unit < 0x80 ? char(unit) : '?');
            }
            return true;
        }
        return false;
    }
    return false;
}

} // namespace tb
