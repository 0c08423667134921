// The plug-in's own resources: resources by ID and by name, the resource number tables, and the text
// styles of its style resources.
#include <cstring>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "TextUtils.h"
#include "framework/FourD.h"
#include "framework/FourDStyles.h"
#include "framework/SPluginResFile.h"

namespace {

// Looks up the plug-in's resources and searches tables and style lists inside them. The style
// lookups by resource ID load the list and pass it to FindStyle, the one search loop, which copies
// the matching record out; callers that already hold a list enter there directly. For platform
// styles, one spec of that copy is picked and turned into a font number, size and face. A search
// without a match is not an error: it gives noErr and a zeroed result.
const ResType kStyleType = FOUR_CHAR_CODE("Styl");
const ResType kStyleXType = FOUR_CHAR_CODE("Stlx");
// Records start 4 bytes into a list, of which the first two are read as the count. A list below
// the minimum size is refused with paramErr.
enum { kListHeader = 4, kMinimumList = 380 };

UInt16 Swap16(UInt16 v) {
    return UInt16((v >> 8) | (v << 8));
}

// The Windows builds read the 'Stlx' lists of hosts before 6.8 big-endian.
bool SwappedStyleX() {
#if defined(KV_TARGET_WIN)
    return !FourD::IsVersion68OrLater();
#else
    return false;
#endif
}

SInt16 Read16(const char* p, bool swapped) {
    UInt16 v;
    // Copied bytewise because the record may lie at an address not aligned for a 16-bit read.
    std::memcpy(&v, p, 2);
    return SInt16(swapped ? Swap16(v) : v);
}

bool SameName(const unsigned char* a, const unsigned char* b) {
#if defined(KV_TARGET_WIN)
    // IUEqualString answers 0 for equal strings, the reverse of EqualString below.
    return IUEqualString(a, b) == 0;
#else
    return EqualString(a, b, false, false);
#endif
}

// The record of a style list with the wanted ID or name, copied into `out` (zeroed first; left zeroed
// when none matches). The count is never trusted beyond what the handle holds.
short FindStyle(char** list, short id, const unsigned char* name, size_t size, bool swapped, void* out,
                bool* found = nullptr) {
    std::memset(out, 0, size);
    if (found) *found = false;
    if (!list || !*list || GetHandleSize(list) < kMinimumList) return paramErr;
    long bytes = GetHandleSize(list);
    long count = Read16(*list, swapped);
    long fits = (bytes - kListHeader) / long(size);
    // The count is cut to whole records: with 380 bytes and records of 100, (380 - 4) / 100 allows
    // 3. A negative count simply skips the loop.
    if (count > fits) count = fits;
    for (long i = 0; i < count; ++i) {
        const char* record = *list + kListHeader + i * long(size);
        // A record begins with its name and has its ID at offset 32. A name, when given, decides
        // alone, so callers searching by name pass 0 as the ID.
        bool match = name ? SameName(reinterpret_cast<const unsigned char*>(record), name)
                          : Read16(record + 32, swapped) == id;
        if (match) {
            std::memcpy(out, record, size);
            if (found) *found = true;
            return noErr;
        }
    }
    return noErr;
}

// A copied 'Stlx' record of a big-endian list: its 16-bit values in machine order.
void SwapStyleX(FourDStyleX* style) {
    // Works on the caller's copy; the list itself keeps its byte order, so later searches can
    // still read it the same way.
    style->fID = SInt16(Swap16(UInt16(style->fID)));
    style->fValue = SInt16(Swap16(UInt16(style->fValue)));
    for (FourDStyleSpec& spec : style->fSpecs)
        spec.fValue = SInt16(Swap16(UInt16(spec.fValue)));
}

short FindStyleX(char** list, short id, const unsigned char* name, FourDStyleX* style) {
    bool swapped = SwappedStyleX();
    bool found = false;
    short error = FindStyle(list, id, name, sizeof *style, swapped, style, &found);
    // Without a match the record is all zeros and there is nothing to swap.
    if (found && swapped) SwapStyleX(style);
    return error;
}

short FindStyleXRes(short resID, short styleID, const unsigned char* name, FourDStyleX* style) {
    std::memset(style, 0, sizeof *style);
    Handle list = FourD::GetPluginResource(kStyleXType, resID);
    if (!list) return resNotFound;
    return FindStyleX(list, styleID, name, style);
}

short PlatformSpec(short resID, short styleID, const unsigned char* name, FourDStyleSpec* spec) {
    std::memset(spec, 0, sizeof *spec);
    FourDStyleX style;
    short error = FindStyleXRes(resID, styleID, name, &style);
    if (error == noErr) *spec = style.fSpecs[kPlatformStyleSpec];
    return error;
}

short FontOfSpec(const FourDStyleSpec& spec, short* font, short* size, short* face) {
    // Null outputs are skipped, so a caller can ask for just the font, size or face. GetFNum gives
    // 0 for a font name it does not know.
    if (font) GetFNum(spec.fFontName, font);
    if (size) *size = spec.fSize;
    if (face) *face = spec.fFace;
    return noErr;
}

} // namespace

Handle FourD::GetPluginResource(unsigned long type, short id) {
    // A named local, so that it lives until GetResource has returned; a temporary would be
    // destroyed before the call.
    SPluginResFile current;
    return GetResource(ResType(type), id);
}

Handle FourD::GetPluginResourceByName(unsigned long type, const unsigned char* name) {
    SPluginResFile current;
    return GetNamedResource(ResType(type), name);
}

// Finds the number stored for a key and sub-key in the table resource whose ID is fProcResId. A
// missing table and a missing entry both give 0, so a stored 0 cannot be told from them.
short FourD::GetResNum(unsigned long type, unsigned long key, short subKey) {
    Handle table = GetPluginResource(type, fProcResId);
    if (!table || !*table) return 0;
    short number = 0;
    long bytes = GetHandleSize(table);
    long count = bytes >= 2 ? Read16(*table, false) : 0;
    // Entries: a 4-byte key, a 16-bit sub-key, a 16-bit number; never read past the resource.
    if (count > (bytes - 2) / 8) count = (bytes - 2) / 8;
    for (long i = 0; i < count; ++i) {
        const char* entry = *table + 2 + i * 8;
        UInt32 entryKey;
        std::memcpy(&entryKey, entry, 4);
        if (entryKey == UInt32(key) && Read16(entry + 4, false) == subKey) {
            number = Read16(entry + 6, false);
            break;
        }
    }
    // The number has been copied out by now; entry pointers into the table are invalid after this.
    ReleaseResource(table);
    return number;
}

short FourD::GetStyleRes(short id, FourDStyle* style) {
    Handle resource = GetPluginResource(kStyleType, id);
    if (!resource) return resNotFound;
    short error = noErr;
    // A resource longer than the structure is accepted and its tail ignored; a shorter one leaves
    // the style untouched.
    if (GetHandleSize(resource) < long(sizeof *style))
        error = paramErr;
    else
        std::memcpy(style, *resource, sizeof *style);
    ReleaseResource(resource);
    return error;
}

short FourD::GetStyleByID(char** list, short id, FourDStyle* style) {
    // These lists are read without swapping on any host, unlike the ones that go through
    // FindStyleX.
    return FindStyle(list, id, nullptr, sizeof *style, false, style);
}

short FourD::GetStyleByName(char** list, const unsigned char* name, FourDStyle* style) {
    return FindStyle(list, 0, name, sizeof *style, false, style);
}

short FourD::GetStyleXByID(char** list, short id, FourDStyleX* style) {
    return FindStyleX(list, id, nullptr, style);
}

short FourD::GetStyleXByName(char** list, const unsigned char* name, FourDStyleX* style) {
    return FindStyleX(list, 0, name, style);
}

short FourD::GetStyleXResByID(short resID, short styleID, FourDStyleX* style) {
    return FindStyleXRes(resID, styleID, nullptr, style);
}

short FourD::GetStyleXResByName(short resID, const unsigned char* name, FourDStyleX* style) {
    return FindStyleXRes(resID, 0, name, style);
}

short FourD::GetPlatformStyleSpecByID(short resID, short styleID, FourDStyleSpec* spec) {
    return PlatformSpec(resID, styleID, nullptr, spec);
}

short FourD::GetPlatformStyleSpecByName(short resID, const unsigned char* name, FourDStyleSpec* spec) {
    return PlatformSpec(resID, 0, name, spec);
}

short FourD::GetPlatformStyleByID(short resID, short styleID, short* font, short* size, short* face) {
    FourDStyleSpec spec;
    short error = GetPlatformStyleSpecByID(resID, styleID, &spec);
    // On an error font, size and face keep their old values. An unknown style ID is no error, so
    // it goes on with a zeroed spec and an empty font name.
    if (error != noErr) return error;
    return FontOfSpec(spec, font, size, face);
}

short FourD::GetPlatformStyle(short resID, const unsigned char* name, short* font, short* size, short* face) {
    FourDStyleSpec spec;
    short error = GetPlatformStyleSpecByName(resID, name, &spec);
    if (error != noErr) return error;
    return FontOfSpec(spec, font, size, face);
}
