// The dialog operations built on the host calls, the same in every build: formatted and resource
// strings, texts from strings, arrays loaded from the plug-in's string lists and 'KVPL' lists, and
// searches of number arrays.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"
#include "TextUtils.h"
#include "framework/FourD.h"
#include "framework/dialogs/FourDDialog.h"
#include "framework/utils/StringUtils.h"

namespace {

// Turns format strings, C strings and plug-in resources into the Pascal strings, handles and
// numbers that the basic setters accept, then forwards to them. The loaders declare an array first
// and fill it from index 1 in resource order. Handles and resources obtained here are released
// before returning, and the number searches scan through the element getters.
const ResType kStringListType = FOUR_CHAR_CODE("STR#");
const ResType kKVPLType = FOUR_CHAR_CODE("KVPL");

// A length of zero still gives a valid empty handle, and then `bytes` may be null. Null is
// returned only when allocation fails; the caller disposes of the handle.
Handle TextHandle(const void* bytes, size_t n) {
    Handle h = NewHandle(Size(n));
    if (h && n) std::memcpy(*h, bytes, n);
    return h;
}

// The item count of one of the plug-in's string lists (0 when it is missing).
long StringListCount(short id) {
    Handle list = FourD::GetPluginResource(kStringListType, id);
    if (!list) return 0;
    long count = 0;
    if (GetHandleSize(list) >= 2) {
        const UInt8* p = reinterpret_cast<const UInt8*>(*list);
        // The count is a big-endian signed word: bytes 01 02 give 258. A negative count makes the
        // callers' loops run zero times.
        count = SInt16((UInt16(p[0]) << 8) | p[1]);
    }
    ReleaseResource(list);
    return count;
}

} // namespace

// The formatted text is cut at 255 characters, the most a Pascal string can hold.
void FourDDialog::SetStringVar(const char* name, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    unsigned char p[256];
    CopyC2PStrN(text, p, 255);
    SetStringVar(name, static_cast<const unsigned char*>(p));
}

void FourDDialog::SetStringVar(const char* name, short id, short index) {
    unsigned char p[256];
    FourD::GetPluginIndString(p, id, index);
    SetStringVar(name, static_cast<const unsigned char*>(p));
}

void FourDDialog::SetTextVar(const char* name, const unsigned char* text) {
    Handle h = TextHandle(text ? text + 1 : nullptr, text ? text[0] : 0);
    // Stops here because passing a null handle on would blank the variable; a failed allocation
    // leaves it unchanged instead. A null text, by contrast, yields an empty handle and does clear
    // it.
    if (!h) return;
    SetTextVar(name, h);
    DisposeHandle(h);
}

void FourDDialog::SetTextVar(const char* name, const char* text) {
    Handle h = TextHandle(text, text ? std::strlen(text) : 0);
    if (!h) return;
    SetTextVar(name, h);
    DisposeHandle(h);
}

void FourDDialog::SetVarTitle(const char* name, const char* title) {
    unsigned char p[256];
    CopyC2PStrN(title ? title : "", p, 255);
    SetVarTitle(name, static_cast<const unsigned char*>(p));
}

void FourDDialog::SetVarTitle(const char* name, short id, short index) {
    unsigned char p[256];
    FourD::GetPluginIndString(p, id, index);
    SetVarTitle(name, static_cast<const unsigned char*>(p));
}

// Declaring the array first means a missing list leaves it newly declared with nothing stored. No
// size is given, so filling relies on the host accepting element i as it is written.
void FourDDialog::LoadLongArrayFromResource(const char* name, short id) {
    NewArrayLong(name);
    long count = StringListCount(id);
    for (long i = 1; i <= count; ++i) {
        unsigned char item[256];
        FourD::GetPluginIndString(item, id, short(i));
        // Reset for each item so that no number carries over from the previous one.
        long value = 0;
        StringToNum(item, &value);
        SetArrayElement(name, i, value);
    }
}

void FourDDialog::LoadStringArrayFromResource(const char* name, short id) {
    NewArrayString(name);
    long count = StringListCount(id);
    for (long i = 1; i <= count; ++i) {
        unsigned char item[256];
        FourD::GetPluginIndString(item, id, short(i));
        SetArrayElement(name, i, static_cast<const unsigned char*>(item));
    }
}

// Fills two parallel arrays from one list; a null or empty array name skips that side. Each entry
// is a four-byte big-endian value, a length byte and the label. With one entry 00 00 00 07 03
// "ABC", element 1 becomes 7 and "ABC", and pos moves from 2 to 10.
void FourDDialog::LoadLongAndStringArraysFromKVPLResource(const char* longArray, const char* stringArray,
                                                          short id) {
    bool longs = longArray && longArray[0];
    bool strings = stringArray && stringArray[0];
    if (longs) NewArrayLong(longArray);
    if (strings) NewArrayString(stringArray);
    Handle list = FourD::GetPluginResource(kKVPLType, id);
    if (!list) return;
    // `data` points straight into the handle while the loop makes calls that may allocate memory,
    // so the block must not move.
    HLock(list);
    const UInt8* data = reinterpret_cast<const UInt8*>(*list);
    long size = GetHandleSize(list);
    long pos = 0;
    // Every read is bounded by the resource: a short list stops at its first incomplete entry.
    if (size >= 2) {
        long count = SInt16((UInt16(data[0]) << 8) | data[1]);
        pos = 2;
        for (long i = 1; i <= count; ++i) {
            if (pos + 5 > size) break;
            long value = SInt32((UInt32(data[pos]) << 24) | (UInt32(data[pos + 1]) << 16) |
                                (UInt32(data[pos + 2]) << 8) | data[pos + 3]);
            UInt8 n = data[pos + 4];
            if (pos + 5 + n > size) break;
            unsigned char label[256];
            label[0] = n;
            std::memcpy(label + 1, data + pos + 5, n);
            pos += 5 + n;
            // Works on the local copy, after the entry has been measured, so the resource and the
            // read position are unaffected.
            FourD::EvalPluginStringWithResRefs(label);
            if (longs) SetArrayElement(longArray, i, value);
            if (strings) SetArrayElement(stringArray, i, static_cast<const unsigned char*>(label));
        }
    }
    HUnlock(list);
    ReleaseResource(list);
}

// Searches from element 0 through the size inclusive; the first match wins and -1 means none.
long FourDDialog::FindInArray(const char* name, long value) {
    long size = GetArraySize(name);
    for (long i = 0; i <= size; ++i) {
        long element = 0;
        GetArrayElement(name, i, &element);
        if (element == value) return i;
    }
    return -1;
}

long FourDDialog::FindInArray(const char* name, double value) {
    long size = GetArraySize(name);
    for (long i = 0; i <= size; ++i) {
        double element = 0;
        GetArrayElement(name, i, &element);
        // The comparison is exact: a stored 0.1 + 0.2 is not found when searching for 0.3.
        if (element == value) return i;
    }
    return -1;
}
