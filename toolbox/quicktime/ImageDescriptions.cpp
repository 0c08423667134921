// Image descriptions in memory: the 86-byte record, then the colour table it carries (idSize counts
// it), then any extensions.
#include <cstring>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "QuickTime.h"

namespace {

constexpr Size kDescriptionSize = Size(sizeof(ImageDescription));

Size TableSize(CTabHandle table) {
    return table && *table ? Size(8 + (long((*table)->ctSize) + 1) * long(sizeof(ColorSpec))) : 0;
}

} // namespace

OSErr GetImageDescriptionCTable(ImageDescriptionHandle desc, CTabHandle* ctable) {
    if (!ctable) return paramErr;
    *ctable = nullptr;
    Handle h = reinterpret_cast<Handle>(desc);
    if (!h || !IsHandleValid(h) || GetHandleSize(h) < kDescriptionSize) return paramErr;
    Size idSize = (*desc)->idSize;
    if (idSize <= kDescriptionSize + 8 || idSize > GetHandleSize(h)) return noErr;
    const ColorTable* stored = reinterpret_cast<const ColorTable*>(*h + kDescriptionSize);
    Size tableSize = Size(8 + (long(stored->ctSize) + 1) * long(sizeof(ColorSpec)));
    if (stored->ctSize < 0 || tableSize > idSize - kDescriptionSize) return paramErr; // damaged
    Handle copy = NewHandle(tableSize);
    if (!copy) return MemError();
    std::memcpy(*copy, *h + kDescriptionSize, size_t(tableSize));
    *ctable = reinterpret_cast<CTabHandle>(copy);
    return noErr;
}

OSErr SetImageDescriptionCTable(ImageDescriptionHandle desc, CTabHandle ctable) {
    Handle h = reinterpret_cast<Handle>(desc);
    if (!h || !IsHandleValid(h) || GetHandleSize(h) < kDescriptionSize) return paramErr;
    Size oldSize = (*desc)->idSize;
    if (oldSize < kDescriptionSize || oldSize > GetHandleSize(h)) return paramErr;
    Size rest = GetHandleSize(h) - oldSize;
    Size tableSize = TableSize(ctable);
    Size newSize = kDescriptionSize + tableSize;
    if (newSize > oldSize) {
        SetHandleSize(h, newSize + rest);
        if (OSErr error = MemError()) return error;
    }
    std::memmove(*h + newSize, *h + oldSize, size_t(rest));
    if (tableSize) std::memcpy(*h + kDescriptionSize, *ctable, size_t(tableSize));
    if (newSize < oldSize) SetHandleSize(h, newSize + rest);
    (*desc)->idSize = SInt32(newSize);
    return noErr;
}

OSErr MakeImageDescriptionForPixMap(PixMapHandle pixmap, ImageDescriptionHandle* idh) {
    if (!idh) return paramErr;
    *idh = nullptr;
    if (!pixmap || !IsHandleValid(reinterpret_cast<Handle>(pixmap))) return paramErr;
    Handle h = NewHandleClear(kDescriptionSize);
    if (!h) return MemError();
    auto* desc = reinterpret_cast<ImageDescriptionHandle>(h);
    const PixMap& p = **pixmap;
    ImageDescription& d = **desc;
    d.idSize = SInt32(kDescriptionSize);
    d.cType = FOUR_CHAR_CODE("raw ");
    d.vendor = FOUR_CHAR_CODE("appl");
    d.width = SInt16(p.bounds.right - p.bounds.left);
    d.height = SInt16(p.bounds.bottom - p.bounds.top);
    d.hRes = p.hRes;
    d.vRes = p.vRes;
    d.frameCount = 1;
    d.depth = p.pixelSize;
    d.clutID = -1;
    if (p.pixelSize <= 8 && p.pmTable) {
        // An indexed image carries its own table.
        (**desc).clutID = 0;
        CTabHandle table = p.pmTable;
        if (OSErr error = SetImageDescriptionCTable(desc, table)) {
            DisposeHandle(h);
            return error;
        }
    }
    *idh = desc;
    return noErr;
}
