// Plain string functions over single bytes; case conversion goes through the C library's toupper and
// tolower in the process's locale.
#include "framework/utils/StringUtils.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "Resources.h"

namespace {

// Copies, joins, compares and reshapes single-byte text in both string forms, and builds
// four-character codes, file-name extensions, size texts, comma-separated lists and line-ending
// conversion on top of that. Results go straight into the caller's buffer, so the caller must
// supply enough room unless a size is passed. A length-prefixed result stops at 255 characters
// because its count is one byte. Bounded copies first measure the source with BoundedLength, which
// reads nothing beyond its limit, so a longer source is cut. No function keeps state between
// calls.
size_t BoundedLength(const char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n])
        n++;
    return n;
}

} // namespace

void CopyPStr(const unsigned char* src, unsigned char* dst) {
    // The count byte travels with the characters, so an empty string copies exactly one byte.
    // memmove keeps overlapping strings correct.
    std::memmove(dst, src, size_t(src[0]) + 1);
}

short CatPStr(const unsigned char* src, unsigned char* dst) {
    short n = src[0];
    // Appends what still fits and answers that number: with 250 characters in dst and 10 in src, 5
    // are added and 5 is returned.
    if (n > 255 - dst[0]) n = short(255 - dst[0]);
    std::memmove(dst + 1 + dst[0], src + 1, size_t(n));
    dst[0] = UInt8(dst[0] + n);
    return n;
}

// Orders by unsigned byte value, without regard to locale or case. When one string is the start of
// the other, the shorter sorts first: "ab" against "abc" gives -1.
short ComparePStrings(const unsigned char* a, const unsigned char* b) {
    int shorter = a[0] < b[0] ? a[0] : b[0];
    for (int i = 1; i <= shorter; i++)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[0] == b[0]) return 0;
    return a[0] < b[0] ? -1 : 1;
}

bool PStringsEqual(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void CopyCStr(const char* src, char* dst) {
    std::memmove(dst, src, std::strlen(src) + 1);
}

void CopyCStrN(const char* src, char* dst, long n) {
    // n counts the terminator too: n = 4 turns "abcdef" into "abc" plus the NUL. With n below 1
    // not even a terminator fits, so dst stays untouched.
    if (n < 1) return;
    size_t length = BoundedLength(src, size_t(n - 1));
    std::memmove(dst, src, length);
    dst[length] = 0;
}

void CatCStr(const char* src, char* dst) {
    std::strcat(dst, src);
}

short CopyC2PStr(const char* src, unsigned char* dst) {
    return CopyC2PStrN(src, dst, 255);
}

short CopyC2PStrN(const char* src, unsigned char* dst, long n) {
    // n is the largest number of characters, without the length byte. Limiting it to 0..255 keeps
    // the count below from wrapping when it is stored in one byte.
    if (n < 0) n = 0;
    if (n > 255) n = 255;
    size_t length = BoundedLength(src, size_t(n));
    std::memmove(dst + 1, src, length);
    dst[0] = UInt8(length);
    return short(length);
}

short CatC2PStr(const char* src, unsigned char* dst) {
    size_t n = BoundedLength(src, size_t(255 - dst[0]));
    std::memmove(dst + 1 + dst[0], src, n);
    dst[0] = UInt8(dst[0] + n);
    return short(n);
}

void CopyP2CStr(const unsigned char* src, char* dst) {
    size_t length = src[0];
    std::memmove(dst, src + 1, length);
    dst[length] = 0;
}

void CatP2CStr(const unsigned char* src, char* dst) {
    CopyP2CStr(src, dst + std::strlen(dst));
}

void UpperCStr(char* s) {
    for (; s && *s; s++)
        *s = char(std::toupper(static_cast<unsigned char>(*s)));
}

void LowerCStr(char* s) {
    for (; s && *s; s++)
        *s = char(std::tolower(static_cast<unsigned char>(*s)));
}

void UpperPStr(unsigned char* s) {
    if (!s) return;
    for (int i = 1; i <= s[0]; i++)
        s[i] = UInt8(std::toupper(s[i]));
}

void LowerPStr(unsigned char* s) {
    if (!s) return;
    for (int i = 1; i <= s[0]; i++)
        s[i] = UInt8(std::tolower(s[i]));
}

bool CaseInsensitiveStrMatch(const char* a, const char* b) {
    // A null pointer matches nothing, not even another null pointer.
    if (!a || !b) return false;
    for (;; a++, b++) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
        // The folded bytes are known to be equal here, so a terminator in a means that b ends at
        // the same place.
        if (!*a) return true;
    }
}

void GetIndCString(char* dst, short id, short index) {
    Str255 item;
    // Gives the conversion below a valid length byte even if the lookup stores nothing.
    item[0] = 0;
    GetIndString(item, id, index);
    CopyP2CStr(item, dst);
}

namespace {

// Formats into a local buffer of 512 bytes (at most 511 characters, longer output is cut there), then
// keeps the first 255 characters as a length-prefixed string.
short FormatP(unsigned char* dst, const char* format, va_list args) {
    char buffer[512];
    // Leaves a terminated empty string for CopyC2PStr should formatting fail before anything is
    // written.
    buffer[0] = 0;
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return CopyC2PStr(buffer, dst);
}

} // namespace

short FormatPWithCStr(unsigned char* dst, const char* format, ...) {
    va_list args;
    va_start(args, format);
    short length = FormatP(dst, format, args);
    va_end(args);
    return length;
}

short FormatPWithPStr(unsigned char* dst, const unsigned char* format, ...) {
    // Room for the longest length-prefixed format, 255 characters, and its terminator.
    char cformat[256];
    CopyP2CStr(format, cformat);
    va_list args;
    va_start(args, format);
    short length = FormatP(dst, cformat, args);
    va_end(args);
    return length;
}

// Answers the number of characters really added. With size 10 and "abcdef" in dst, room is 4
// including the NUL, so formatting "12345" adds "123" and returns 3.
long AppendFormatedText(char* dst, long size, const char* format, ...) {
    if (size < 1 || !dst || !format) return 0;
    size_t used = BoundedLength(dst, size_t(size));
    // Covers a full buffer and also one with no terminator within size, where used equals size.
    // Neither is written to.
    if (used + 1 >= size_t(size)) return 0;
    size_t room = size_t(size) - used;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(dst + used, room, format, args);
    va_end(args);
    if (written < 0) {
        // A failed format may have left partial output, so the old end of the text is put back.
        dst[used] = 0;
        return 0;
    }
    return size_t(written) < room ? written : long(room - 1);
}

// Four-character codes.

namespace {

void OSTypeBytes(OSType type, unsigned char* out) {
    // Shifting instead of copying memory gives the same order on any processor: 0x54455854 becomes
    // the bytes 54 45 58 54, "TEXT".
    out[0] = UInt8(type >> 24);
    out[1] = UInt8(type >> 16);
    out[2] = UInt8(type >> 8);
    out[3] = UInt8(type);
}

OSType BytesToOSType(const unsigned char* b) {
    return (OSType(b[0]) << 24) | (OSType(b[1]) << 16) | (OSType(b[2]) << 8) | OSType(b[3]);
}

// The printable form: bytes 0x20 to 0x7E as themselves, any other as \xHH. Answers the length.
size_t DisplayForm(OSType type, char* out) {
    // A zero code shows as empty text, not as four escaped zero bytes.
    if (type == 0) {
        out[0] = 0;
        return 0;
    }
    unsigned char bytes[4];
    OSTypeBytes(type, bytes);
    size_t n = 0;
    // An escape takes four characters, so out needs up to 16 plus the terminator. For example,
    // 0x41420001 gives AB\x00\x01, length 10. The limit of 5 in snprintf is one escape and its
    // NUL, which the next byte overwrites.
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b <= 0x7E)
            out[n++] = char(b);
        else
            n += size_t(std::snprintf(out + n, 5, "\\x%02X", b));
    }
    out[n] = 0;
    return n;
}

} // namespace

void OSTypeToString(OSType type, unsigned char* dst) {
    if (type == 0) {
        dst[0] = 0;
        return;
    }
    dst[0] = 4;
    OSTypeBytes(type, dst + 1);
}

OSType StringToOSType(const unsigned char* s) {
    // Fewer than four characters give 0 and are not padded with spaces; characters after the
    // fourth are ignored.
    return s[0] < 4 ? 0 : BytesToOSType(s + 1);
}

OSType CStringToOSType(const char* s) {
    // Checks for an early terminator before four bytes are read, so a short string is not read
    // past its end.
    if (BoundedLength(s, 4) < 4) return 0;
    return BytesToOSType(reinterpret_cast<const unsigned char*>(s));
}

void OSTypeToCString(OSType type, char* dst) {
    if (type == 0) {
        dst[0] = 0;
        return;
    }
    OSTypeBytes(type, reinterpret_cast<unsigned char*>(dst));
    dst[4] = 0;
}

// Has no special case for a zero code: it writes five zero bytes, which still read as an empty
// string. dst needs five bytes for any code.
OSErr OSType2CStr(OSType type, char* dst) {
    if (!dst) return paramErr;
    OSTypeBytes(type, reinterpret_cast<unsigned char*>(dst));
    dst[4] = 0;
    return noErr;
}

void OSTypeToDisplayString(OSType type, unsigned char* dst) {
    // Four escapes of four characters and the NUL, the longest text DisplayForm produces.
    char display[17];
    DisplayForm(type, display);
    CopyC2PStr(display, dst);
}

void OSTypeToDisplayCString(OSType type, char* dst) {
    DisplayForm(type, dst);
}

void GetOSTypeExtention(OSType type, char* dst) {
    if (!dst) return;
    OSTypeBytes(type, reinterpret_cast<unsigned char*>(dst));
    dst[4] = 0;
    // Removes the padding at the end, so 'JPG ' becomes "JPG"; a space between letters stays.
    // strlen stops at the first zero byte, so trimming begins there.
    for (size_t n = std::strlen(dst); n > 0 && dst[n - 1] == ' '; n--)
        dst[n - 1] = 0;
}

void OSTypeExtentionToPStr(OSType type, unsigned char* dst) {
    char extension[5];
    GetOSTypeExtention(type, extension);
    CopyC2PStr(extension, dst);
}

OSErr GetExtentionCStringFromOSType(OSType type, char* dst, short letterCase) {
    if (type == 0 || !dst) return paramErr;
    unsigned char bytes[4];
    OSTypeBytes(type, bytes);
    size_t n = 0;
    // Drops spaces and zero bytes at any position, unlike GetOSTypeExtention, which trims the end:
    // 'A B ' gives "AB".
    for (unsigned char b : bytes)
        if (b != 0 && b != ' ') dst[n++] = char(b);
    dst[n] = 0;
    // The sign picks the case: positive for upper, negative for lower, and zero keeps the letters
    // as they are.
    if (letterCase > 0) UpperCStr(dst);
    if (letterCase < 0) LowerCStr(dst);
    return noErr;
}

// File names.

const char* GetFileNameExtPtr(const char* name) {
    const char* dot = std::strrchr(name, '.');
    // A dot at the very start or very end does not begin an extension, so ".profile" and "name."
    // give null, while "a.tar.gz" gives "gz".
    if (!dot || dot == name || dot[1] == 0) return nullptr;
    return dot + 1;
}

char* GetFileNameExtPtr(char* name) {
    return const_cast<char*>(GetFileNameExtPtr(static_cast<const char*>(name)));
}

char* StripFileNameExtension(char* name) {
    char* extension = GetFileNameExtPtr(name);
    // Overwrites the dot with a terminator. The returned pointer still leads to the extension
    // behind it in the same buffer: "photo.jpg" becomes "photo" and the result reads "jpg".
    if (extension) extension[-1] = 0;
    return extension;
}

namespace {

// Position (1-based) of the last '.' of a length-prefixed name, 0 when there is none.
int LastDot(const unsigned char* name) {
    for (int i = name[0]; i >= 1; i--)
        if (name[i] == '.') return i;
    return 0;
}

} // namespace

void GetFileNameExtension(const unsigned char* name, char* dst, long size) {
    if (size < 1 || !dst) return;
    int dot = LastDot(name);
    // Without a dot the length is 0 and the result is empty. A dot in first position counts here,
    // so ".abc" gives "abc".
    size_t length = dot ? size_t(name[0] - dot) : 0;
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memmove(dst, name + dot + 1, length);
    dst[length] = 0;
}

void GetFileNameExtensionPStr(const unsigned char* name, unsigned char* dst) {
    int dot = LastDot(name);
    // Position 0 means no dot and position 1 a leading dot; both give an empty extension.
    if (dot <= 1) {
        dst[0] = 0;
        return;
    }
    size_t length = size_t(name[0] - dot);
    std::memmove(dst + 1, name + dot + 1, length);
    dst[0] = UInt8(length);
}

void GetBaseFileNamePStr(const unsigned char* name, unsigned char* dst) {
    int dot = LastDot(name);
    // Keeps the whole name when there is no dot or just a leading one, matching
    // GetFileNameExtensionPStr. In "photo.jpg" the dot is at 6, so 5 characters remain.
    size_t length = dot <= 1 ? name[0] : size_t(dot - 1);
    std::memmove(dst + 1, name + 1, length);
    dst[0] = UInt8(length);
}

// Numbers as text.

void TrimDoubleString(char* s) {
    // Only numbers printed with a decimal point lose their trailing zeros ("100" stays "100").
    if (!s || !std::strchr(s, '.')) return;
    size_t n = std::strlen(s);
    // Zeros go before the point, so "2.50" becomes "2.5" and "3.00" passes through "3." to "3".
    while (n > 0 && s[n - 1] == '0')
        s[--n] = 0;
    while (n > 0 && s[n - 1] == '.')
        s[--n] = 0;
}

void GetByteSizeString(char* dst, SInt64 bytes) {
    char number[64];
    const char* unit;
    // Units change at 1024 and 1024 * 1024. 1536 gives "1.5 KB" and 2048 gives "2 KB"; 1048575 is
    // still in the KB range and rounds to "1024 KB". Negative values print as bytes.
    if (bytes >= 1048576) {
        std::snprintf(number, sizeof number, "%.1f", double(bytes) / 1048576.0);
        unit = "MB";
    } else if (bytes >= 1024) {
        std::snprintf(number, sizeof number, "%.1f", double(bytes) / 1024.0);
        unit = "KB";
    } else {
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(bytes));
        unit = "B";
    }
    if (unit[0] != 'B') TrimDoubleString(number);
    std::sprintf(dst, "%s %s", number, unit);
}

// Comma-separated lists.

namespace {

// The most non-empty items 255 characters can hold: 128 single characters and 127 commas.
const int kMaxListItems = 128;

// An item of a list: its characters inside the string it was split from.
struct ListItem {
    // Points into the source string, which must stay unchanged while the item is in use.
    const unsigned char* chars;
    int length;
};

// Splits a length-prefixed list at its commas, skipping empty items; answers the count kept.
int SplitList(const unsigned char* list, ListItem* out, int count, int max) {
    int start = 1;
    // Runs one position past the last character so that the end closes an item as a comma does. In
    // "a,,bc" the two commas leave nothing between them, and the items are "a" and "bc".
    for (int i = 1; i <= list[0] + 1; i++) {
        if (i <= list[0] && list[i] != ',') continue;
        if (i > start && count < max) out[count++] = ListItem{list + start, i - start};
        start = i + 1;
    }
    return count;
}

bool SameItem(const ListItem& a, const ListItem& b) {
    return a.length == b.length && std::memcmp(a.chars, b.chars, size_t(a.length)) == 0;
}

} // namespace

short CountItemsInCommaSeparatedList(const unsigned char* list) {
    short count = 0;
    int start = 1;
    for (int i = 1; i <= list[0] + 1; i++) {
        if (i <= list[0] && list[i] != ',') continue;
        if (i > start) count++;
        start = i + 1;
    }
    return count;
}

void GetCommaSeparatedListItem(const unsigned char* list, short index, unsigned char* dst) {
    int start = 1;
    int found = 0;
    for (int i = 1; i <= list[0] + 1; i++) {
        if (i <= list[0] && list[i] != ',') continue;
        if (i > start) {
            // The index counts from 0 and passes over empty items: index 1 of "a,,b" is "b". An
            // index out of range, negative included, ends at the empty result below.
            if (found++ == index) {
                std::memmove(dst + 1, list + start, size_t(i - start));
                dst[0] = UInt8(i - start);
                return;
            }
        }
        start = i + 1;
    }
    dst[0] = 0;
}

void GetCommaSeparatedListCItem(const unsigned char* list, short index, char* dst) {
    Str255 item;
    GetCommaSeparatedListItem(list, index, item);
    CopyP2CStr(item, dst);
}

void AppendToCommaSeparatedListIfNotAlreadyIn(unsigned char* list, const unsigned char* items) {
    Str255 oldList;
    Str255 newItems;
    // The items point into these copies because list itself is rebuilt in place further down. This
    // also allows items and list to be the same string.
    CopyPStr(list, oldList);
    CopyPStr(items, newItems);
    ListItem kept[kMaxListItems];
    ListItem added[kMaxListItems];
    int keptCount = SplitList(oldList, kept, 0, kMaxListItems);
    int addedCount = SplitList(newItems, added, 0, kMaxListItems);
    // Compares with items accepted earlier in this loop too, so "a,b" plus "b,c,c" gives "a,b,c".
    // Repeats that were already in list stay.
    for (int a = 0; a < addedCount && keptCount < kMaxListItems; a++) {
        bool present = false;
        for (int k = 0; k < keptCount && !present; k++)
            present = SameItem(kept[k], added[a]);
        if (!present) kept[keptCount++] = added[a];
    }
    // Joined by commas and cut at 255 characters.
    list[0] = 0;
    for (int k = 0; k < keptCount; k++) {
        if (k > 0 && list[0] < 255) {
            list[0]++;
            list[list[0]] = ',';
        }
        int n = kept[k].length;
        // The last item that reaches the limit may be cut in the middle; later ones then add
        // nothing.
        if (n > 255 - list[0]) n = 255 - list[0];
        std::memcpy(list + 1 + list[0], kept[k].chars, size_t(n));
        list[0] = UInt8(list[0] + n);
    }
}

// Line endings.

short GetHandleLineEndings(Handle h, long* count) {
    // Collects a bit for each style met, so mixed text gives a sum: "a\r\nb\n" answers CRLF + LF =
    // 6 with a count of 2. A null or empty handle gives 0 for both.
    short modes = 0;
    long ends = 0;
    if (h && *h) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(*h);
        long size = GetHandleSize(h);
        for (long i = 0; i < size; i++) {
            if (p[i] == '\r') {
                if (i + 1 < size && p[i + 1] == '\n') {
                    modes |= kLineEndingCRLF;
                    // Steps over the LF so that the pair counts as one ending and is not seen
                    // again as a lone LF.
                    i++;
                } else {
                    modes |= kLineEndingCR;
                }
                ends++;
            } else if (p[i] == '\n') {
                modes |= kLineEndingLF;
                ends++;
            }
        }
    }
    if (count) *count = ends;
    return modes;
}

OSErr SetHandleLineEndings(Handle h, short mode) {
    if (!h) return paramErr;
    long ends = 0;
    short found = GetHandleLineEndings(h, &ends);
    // Equality means the text uses the wanted style alone, since mixed text sets several bits.
    if (ends == 0 || found == mode) return noErr;
    long size = GetHandleSize(h);
    // One byte replaces one byte, so the text can be changed in place without allocating.
    if ((found == kLineEndingCR || found == kLineEndingLF) &&
        (mode == kLineEndingCR || mode == kLineEndingLF)) {
        char replacement = mode == kLineEndingCR ? '\r' : '\n';
        for (long i = 0; i < size; i++)
            if ((*h)[i] == '\r' || (*h)[i] == '\n') (*h)[i] = replacement;
        return noErr;
    }
    // An upper limit for the output, since an ending takes at least one input byte and gives at
    // most two. A mode outside the three constants drops the endings, so the result never outgrows
    // the input.
    long workSize = mode == kLineEndingCRLF                            ? size + ends * 2
                    : (mode == kLineEndingCR || mode == kLineEndingLF) ? size + ends
                                                                       : size;
    Handle work = NewHandle(workSize);
    if (!work) {
        // The text stays as it was; the caller learns that it was not converted.
        OSErr err = MemError();
        return err ? err : OSErr(memFullErr);
    }
    // Both pointers are taken after NewHandle, because an allocation can move the block behind a
    // handle. The loop makes no Memory Manager call, so they stay valid.
    const char* in = *h;
    char* out = *work;
    long n = 0;
    for (long i = 0; i < size; i++) {
        bool end = in[i] == '\r' || in[i] == '\n';
        if (!end) {
            out[n++] = in[i];
            continue;
        }
        if (in[i] == '\r' && i + 1 < size && in[i + 1] == '\n') i++;
        if (mode == kLineEndingCR) {
            out[n++] = '\r';
        } else if (mode == kLineEndingLF) {
            out[n++] = '\n';
        } else if (mode == kLineEndingCRLF) {
            out[n++] = '\r';
            out[n++] = '\n';
        }
    }
    // The converted text is complete in work before h is resized, so a failed resize leaves the
    // old text in place. *h is read again afterwards because resizing may move the block.
    SetHandleSize(h, n);
    OSErr err = MemError();
    if (err == noErr) std::memcpy(*h, *work, size_t(n));
    DisposeHandle(work);
    return err;
}
