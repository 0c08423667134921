// Offscreen graphics worlds: a port with its own pixel map, pixels in a relocatable block (so the lock
// and purge state is real), a colour table for indexed depths, and its own device.
#include <algorithm>
#include <cstring>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/QDInternal.h"

namespace tb {

namespace {

// Builds, resizes and releases offscreen ports. Creation turns a depth into a format, allocates
// pixels, table and pixel map, then adds a device and a port record that takes ownership of them;
// a world over a caller's buffer has a null pixel handle, which later calls read as nothing to
// lock or reallocate. Resizing prepares new storage first and then moves it into the existing
// pixel map handle. The pixel state calls find the port from its pixel map and act on the port's
// pixel block, refreshing the base address after a lock.
struct WorldFormat {
    short depth;
    short tableID; // standard table of an indexed depth (grey ids for grey worlds)
};

// Leaves `f` untouched when it answers false. Depths 0, 24 and 32 all become 32-bit pixels; a grey
// depth such as 40 becomes 8 bits with table 40.
bool FormatForDepth(short pixelDepth, WorldFormat& f) {
    switch (pixelDepth) {
    case 0:
    case 24:
    case 32:
        f = {32, 0};
        return true;
    case 16:
        f = {16, 0};
        return true;
    case 1:
    case 2:
    case 4:
    case 8:
        f = {pixelDepth, pixelDepth};
        return true;
    case 33:
    case 34:
    case 36:
    case 40:
        f = {short(pixelDepth - 32), pixelDepth};
        return true;
    default:
        return false;
    }
}

// A direct pixel map still carries a table: one entry, as the platform's direct maps have.
CTabHandle NewDirectTable(short depth) {
    CTabHandle t = reinterpret_cast<CTabHandle>(NewHandleClear(sizeof(ColorTable)));
    if (t) {
        (**t).ctSeed = depth == 16 ? 15 : 24;
        (**t).ctSize = 0;
    }
    return t;
}

long RowBytesFor(const Rect& r, short depth) {
    long width = long(r.right) - r.left;
    // Rounds a row up to whole 32-bit words: 10 pixels of 8 bits need 80 bits, so 3 words or 12
    // bytes.
    return ((width * depth + 31) / 32) * 4;
}

void FillPixMap(PixMap& p, const Rect& bounds, long rowBytes, short depth, OSType format, CTabHandle table) {
    // The high bit marks the record as a pixel map rather than a bit map, and the low 14 bits hold
    // the row bytes. A longer row loses its upper bits here; SetRowBytes keeps the full figure in
    // the port.
    p.rowBytes = SInt16(0x8000 | (rowBytes & 0x3FFF));
    p.bounds = bounds;
    p.pmVersion = 0;
    p.packType = 0;
    p.packSize = 0;
    // 72 dots per inch as a 16.16 fixed-point number.
    p.hRes = p.vRes = 72 << 16;
    p.pixelType = depth >= 16 ? RGBDirect : 0;
    p.pixelSize = depth;
    p.cmpCount = depth >= 16 ? 3 : 1;
    // Direct pixels have three components, of 5 bits at depth 16 and 8 bits at 32. Indexed pixels
    // have one component as wide as the pixel.
    p.cmpSize = depth == 16 ? 5 : depth >= 24 ? 8 : depth;
    p.pixelFormat = format;
    p.pmTable = table;
    p.pmExt = nullptr;
}

OSType FormatCode(short depth) {
    switch (depth) {
    case 16:
        return k16BE555PixelFormat;
    case 32:
        return k32ARGBPixelFormat;
    default:
        return OSType(depth);
    }
}

// Pixels, table and pixel map for a world of that format; false (and nothing made) when memory runs out.
// A wide world may have more row bytes than QuickDraw's field holds; `rows` receives them.
QDErr MakeStorage(const Rect& bounds, const WorldFormat& f, CTabHandle cTable, Handle& pixels,
                  PixMapHandle& pm, bool wide = false, long* rows = nullptr) {
    long rowBytes = RowBytesFor(bounds, f.depth);
    // Ordinary worlds stop at what the 14-bit field can carry; wide ones may go further because
    // their true row length is kept elsewhere. The test comes before any allocation, so nothing
    // needs undoing.
    if (rowBytes > (wide ? 0x3FFFFFFF : 0x3FFE)) return paramErr;
    if (rows) *rows = rowBytes;
    long height = long(bounds.bottom) - bounds.top;
    pixels = NewHandleClear(Size(rowBytes * height));
    if (!pixels) return memFullErr;
    // A caller's colour table is copied, so the caller still owns the original. Direct depths
    // ignore it and get the one-entry table.
    CTabHandle table = f.depth >= 16 ? NewDirectTable(f.depth)
                       : cTable      ? CopyCTable(cTable)
                                     : NewStandardCTable(f.tableID);
    pm = reinterpret_cast<PixMapHandle>(NewHandleClear(sizeof(PixMap)));
    // Table and map are checked together, so whichever of them was made is released along with the
    // pixels, and the output handles are cleared.
    if (!table || !pm) {
        if (table) DisposeHandle(reinterpret_cast<Handle>(table));
        if (pm) DisposeHandle(reinterpret_cast<Handle>(pm));
        DisposeHandle(pixels);
        pixels = nullptr;
        pm = nullptr;
        return memFullErr;
    }
    // The map takes over the table. The base address stored next is where the relocatable block is
    // now; SyncBaseAddr has to refresh it after the block may have moved.
    FillPixMap(**pm, bounds, rowBytes, f.depth, FormatCode(f.depth), table);
    (**pm).baseAddr = *pixels;
    return noErr;
}

// Takes ownership of the map, its table and the pixels: if the device cannot be made they are
// disposed here, and the caller must not free them again. `pixels` is null for a world over a
// caller's buffer.
QDErr FinishWorld(GWorldPtr* out, const Rect& bounds, Handle pixels, PixMapHandle pm, GDHandle aGDevice,
                  GWorldFlags flags) {
    GDHandle device = nullptr;
    bool ownsDevice = false;
    // A device is borrowed only when the flag is set and a device is given; the flag alone still
    // makes a new one.
    if ((flags & noNewDevice) && aGDevice) {
        device = aGDevice;
    } else {
        device = reinterpret_cast<GDHandle>(NewHandleClear(sizeof(GDevice)));
        if (!device) {
            if ((**pm).pmTable) DisposeHandle(reinterpret_cast<Handle>((**pm).pmTable));
            DisposeHandle(reinterpret_cast<Handle>(pm));
            if (pixels) DisposeHandle(pixels);
            return memFullErr;
        }
        ownsDevice = true;
        (**device).gdType = (**pm).pixelSize >= 16 ? 2 : 0;
        (**device).gdPMap = pm;
        (**device).gdRect = bounds;
        (**device).gdRefNum = -1;
    }
    GrafPtr p = NewPortRecord(PortKind::GWorld);
    p->pixMap = pm;
    p->ownsPixMap = true;
    p->pixels = pixels;
    p->device = device;
    // Tells UpdateGWorld whether it may change the device's fields; a borrowed device is left
    // alone.
    p->ownsDevice = ownsDevice;
    p->portRect = bounds;
    p->visRgn = RectBands(bounds);
    *out = p;
    return noErr;
}

// Null for a port that is not an offscreen world, so DisposeGWorld ignores such a port and
// UpdateGWorld makes a new world instead.
GrafPtr WorldOf(GWorldPtr world) {
    GrafPtr p = LivePort(world);
    return p && p->kind == PortKind::GWorld ? p : nullptr;
}

// Keeps a wide world's whole row bytes when its pixel map's field cannot state them.
void SetRowBytes(GrafPtr p, long rowBytes) {
    // Zero means the map's own field is enough, and RowBytesOf skips ports with a zero here.
    p->longRowBytes = rowBytes > 0x3FFF ? rowBytes : 0;
}

QDErr NewWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
               GDHandle aGDevice, GWorldFlags flags, bool wide) {
    if (!offscreenGWorld) return SetQDError(paramErr), paramErr;
    *offscreenGWorld = nullptr;
    WorldFormat f;
    if (!FormatForDepth(pixelDepth, f)) return SetQDError(cDepthErr), cDepthErr;
    if (!boundsRect || boundsRect->right <= boundsRect->left || boundsRect->bottom <= boundsRect->top)
        return SetQDError(paramErr), paramErr;
    Handle pixels = nullptr;
    PixMapHandle pm = nullptr;
    long rows = 0;
    QDErr err = MakeStorage(*boundsRect, f, cTable, pixels, pm, wide, &rows);
    if (err == noErr) err = FinishWorld(offscreenGWorld, *boundsRect, pixels, pm, aGDevice, flags);
    // The wide flag stays with the port so that a later resize is checked against the same limit.
    if (err == noErr) {
        (*offscreenGWorld)->wideRows = wide;
        SetRowBytes(*offscreenGWorld, rows);
    }
    SetQDError(err);
    return err;
}

} // namespace

long RowBytesOf(const PixMap* pm) {
    if (!pm) return 0;
    // A 32-bit map 5000 pixels wide needs 20000 bytes a row, but the field keeps only 3616. That
    // covers 28928 bits of the 160000 needed, so the ports are searched for the full length.
    const long field = long(UInt16(pm->rowBytes) & 0x3FFF);
    // A field too short for the map's width belongs to a wide world (or is simply wrong).
    if (field * 8 >= (long(pm->bounds.right) - pm->bounds.left) * pm->pixelSize) return field;
    for (GrafPtr p : QD().ports)
        if (p->longRowBytes && p->pixMap && *p->pixMap == pm) return p->longRowBytes;
    return field;
}

QDErr NewWideGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                    GDHandle aGDevice, GWorldFlags flags) {
    return NewWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags, true);
}

} // namespace tb

using tb::WorldFormat;

QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags) {
    return tb::NewWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags, false);
}

QDErr NewGWorldFromPtr(GWorldPtr* offscreenGWorld, OSType pixelFormat, const Rect* boundsRect,
                       CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags, Ptr newBuffer,
                       long rowBytes) {
    if (!offscreenGWorld) return tb::SetQDError(paramErr), paramErr;
    *offscreenGWorld = nullptr;
    short depth;
    // Only these plain depth numbers are accepted as formats; any other code answers cDepthErr.
    switch (pixelFormat) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        depth = short(pixelFormat);
        break;
    default:
        return tb::SetQDError(cDepthErr), cDepthErr;
    }
    // The caller's row must hold the full width: 100 pixels of 24 bits need at least 300 bytes.
    // The 14-bit limit applies too, as no long row length is stored for these worlds.
    if (!boundsRect || !newBuffer || boundsRect->right <= boundsRect->left ||
        boundsRect->bottom <= boundsRect->top || rowBytes <= 0 || rowBytes > 0x3FFE ||
        rowBytes * 8 < (long(boundsRect->right) - boundsRect->left) * depth)
        return tb::SetQDError(paramErr), paramErr;
    CTabHandle table = depth >= 16 ? tb::NewDirectTable(depth)
                       : cTable    ? tb::CopyCTable(cTable)
                                   : tb::NewStandardCTable(depth);
    PixMapHandle pm = reinterpret_cast<PixMapHandle>(NewHandleClear(sizeof(PixMap)));
    if (!table || !pm) {
        if (table) DisposeHandle(reinterpret_cast<Handle>(table));
        if (pm) DisposeHandle(reinterpret_cast<Handle>(pm));
        return tb::SetQDError(memFullErr), memFullErr;
    }
    OSType format = depth == 24 ? k24RGBPixelFormat : tb::FormatCode(depth);
    // Packed 24-bit pixels are described with a pixel size of 32, so the pixel format is what
    // tells them from real 32-bit ones.
    tb::FillPixMap(**pm, *boundsRect, rowBytes, depth == 24 ? 32 : depth, format, table);
    (**pm).baseAddr = newBuffer;
    // Null for the pixels says the buffer remains the caller's. If this fails, the map and table
    // are released but the buffer is not touched.
    QDErr err = tb::FinishWorld(offscreenGWorld, *boundsRect, nullptr, pm, aGDevice, flags);
    tb::SetQDError(err);
    return err;
}

GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                         CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags) {
    if (!offscreenGWorld || !boundsRect) return gwFlagErr;
    GrafPtr p = tb::WorldOf(*offscreenGWorld);
    if (!p) {
        QDErr err = NewGWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags);
        return err == noErr ? GWorldFlags(0) : GWorldFlags(gwFlagErr);
    }
    WorldFormat f;
    // A depth of 0 keeps the present depth here, whereas for a new world it means 32.
    if (!tb::FormatForDepth(pixelDepth == 0 ? (**p->pixMap).pixelSize : pixelDepth, f)) {
        tb::SetQDError(cDepthErr);
        return gwFlagErr;
    }
    const Rect old = p->portRect;
    short oldDepth = (**p->pixMap).pixelSize;
    int width = boundsRect->right - boundsRect->left, height = boundsRect->bottom - boundsRect->top;
    if (width <= 0 || height <= 0) {
        tb::SetQDError(paramErr);
        return gwFlagErr;
    }
    // A supplied colour table rules this shortcut out even at the same size and depth, because the
    // new table arrives with new storage.
    if (f.depth == oldDepth && width == old.right - old.left && height == old.bottom - old.top && !cTable) {
        // Same pixels: only the coordinates move.
        p->portRect = *boundsRect;
        (**p->pixMap).bounds = *boundsRect;
        p->visRgn = tb::RectBands(*boundsRect);
        if (p->ownsDevice) (**p->device).gdRect = *boundsRect;
        tb::SetQDError(noErr);
        return 0;
    }
    if (!p->pixels) { // a caller's buffer cannot be reallocated
        tb::SetQDError(paramErr);
        return gwFlagErr;
    }
    Handle pixels = nullptr;
    PixMapHandle pm = nullptr;
    long rows = 0;
    // The new storage is complete before the old is touched, so a failure leaves the world as it
    // was.
    QDErr err = tb::MakeStorage(*boundsRect, f, cTable, pixels, pm, p->wideRows, &rows);
    if (err != noErr) {
        tb::SetQDError(err);
        return gwFlagErr;
    }
    // Without one of these flags the old image is dropped and the new pixels stay zeroed. The base
    // address is refreshed first, since the allocations above may have moved the old block.
    if (flags & (clipPix | stretchPix)) {
        tb::PixelTarget src, dst;
        tb::SyncBaseAddr(p);
        if (tb::TargetFromBits(reinterpret_cast<const BitMap*>(*p->pixMap), src) &&
            tb::TargetFromBits(reinterpret_cast<const BitMap*>(*pm), dst)) {
            Rect dstRect = *boundsRect;
            Rect srcRect = old;
            // Stretching wins when both flags are set. Clipping gives both rectangles the smaller
            // size, so nothing is scaled: going from 100 to 60 wide copies 60 columns, and from
            // 100 to 150 copies 100.
            if (!(flags & stretchPix)) {
                // Clip: the old pixels at their place relative to the top-left corner.
                srcRect.right = SInt16(old.left + std::min(old.right - old.left, width));
                srcRect.bottom = SInt16(old.top + std::min(old.bottom - old.top, height));
                dstRect.right = SInt16(boundsRect->left + (srcRect.right - srcRect.left));
                dstRect.bottom = SInt16(boundsRect->top + (srcRect.bottom - srcRect.top));
            }
            tb::CopyPixels(src, dst, srcRect, dstRect, srcCopy, nullptr, RGBColor{0, 0, 0},
                           RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
        }
    }
    // Keep the pixel map handle the caller may hold: move the new map's fields into it.
    CTabHandle oldTable = (**p->pixMap).pmTable;
    // The old table and lock state are read before the map's fields are overwritten, as the old
    // table could not be found afterwards.
    bool wasLocked = (HGetState(p->pixels) & 0x80) != 0;
    **p->pixMap = **pm;
    // Only the temporary map record goes; its table and pixels now belong to the world.
    DisposeHandle(reinterpret_cast<Handle>(pm));
    if (oldTable) DisposeHandle(reinterpret_cast<Handle>(oldTable));
    DisposeHandle(p->pixels);
    p->pixels = pixels;
    // A caller who had the pixels locked finds the new block locked too, but at a new address, so
    // a pointer taken earlier must be fetched again.
    if (wasLocked) HLock(pixels);
    tb::SyncBaseAddr(p);
    tb::SetRowBytes(p, rows);
    p->portRect = *boundsRect;
    p->visRgn = tb::RectBands(*boundsRect);
    if (p->ownsDevice) {
        (**p->device).gdRect = *boundsRect;
        (**p->device).gdType = f.depth >= 16 ? 2 : 0;
    }
    tb::SetQDError(noErr);
    return GWorldFlags(reallocPix) | (f.depth != oldDepth ? GWorldFlags(newDepth) : GWorldFlags(0));
}

void DisposeGWorld(GWorldPtr offscreenGWorld) {
    if (GrafPtr p = tb::WorldOf(offscreenGWorld)) tb::DisposePortRecord(p);
}

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
    GrafPtr p = tb::LivePort(offscreenGWorld);
    return p ? p->pixMap : nullptr;
}

GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld) {
    GrafPtr p = tb::LivePort(offscreenGWorld);
    return p ? p->device : nullptr;
}

// Answers true for any non-null map, even one without a relocatable block, which has nothing to
// lock. The address is refreshed after the lock, so it stays good until the block is unlocked.
Boolean LockPixels(PixMapHandle pm) {
    GrafPtr p = tb::PortOfPixMap(pm);
    if (p && p->pixels) {
        HLock(p->pixels);
        tb::SyncBaseAddr(p);
    }
    return pm != nullptr;
}

void UnlockPixels(PixMapHandle pm) {
    GrafPtr p = tb::PortOfPixMap(pm);
    if (p && p->pixels) HUnlock(p->pixels);
}

GWorldFlags GetPixelsState(PixMapHandle pm) {
    GrafPtr p = tb::PortOfPixMap(pm);
    // Pixels outside a relocatable block cannot move, so they are reported as locked.
    if (!p || !p->pixels) return pm ? GWorldFlags(pixelsLocked) : 0;
    SInt8 state = HGetState(p->pixels);
    GWorldFlags f = 0;
    if (state & (1 << kHandleLockedBit)) f |= pixelsLocked;
    if (state & (1 << kHandlePurgeableBit)) f |= pixelsPurgeable;
    return f;
}

// Sets both properties outright: a missing flag unlocks or makes unpurgeable. Passing back a value
// from GetPixelsState therefore restores what was there.
void SetPixelsState(PixMapHandle pm, GWorldFlags state) {
    GrafPtr p = tb::PortOfPixMap(pm);
    if (!p || !p->pixels) return;
    if (state & pixelsLocked)
        HLock(p->pixels);
    else
        HUnlock(p->pixels);
    if (state & pixelsPurgeable)
        HPurge(p->pixels);
    else
        HNoPurge(p->pixels);
    tb::SyncBaseAddr(p);
}

void AllowPurgePixels(PixMapHandle pm) {
    GrafPtr p = tb::PortOfPixMap(pm);
    if (p && p->pixels) HPurge(p->pixels);
}

void NoPurgePixels(PixMapHandle pm) {
    GrafPtr p = tb::PortOfPixMap(pm);
    if (p && p->pixels) HNoPurge(p->pixels);
}

// Refreshes the address before reading it. Unless the pixels are locked, the result can go stale
// at the next call that moves memory.
Ptr GetPixBaseAddr(PixMapHandle pm) {
    if (!pm || !*pm) return nullptr;
    tb::SyncBaseAddr(tb::PortOfPixMap(pm));
    return (**pm).baseAddr;
}

long GetPixRowBytes(PixMapHandle pm) {
    return pm && *pm ? tb::RowBytesOf(*pm) : 0;
}

short GetPixDepth(PixMapHandle pm) {
    return pm && *pm ? (**pm).pixelSize : 0;
}

Rect* GetPixBounds(PixMapHandle pm, Rect* bounds) {
    if (bounds) *bounds = pm && *pm ? (**pm).bounds : Rect{0, 0, 0, 0};
    return bounds;
}

Boolean PixMap32Bit(PixMapHandle pm) {
    (void)pm;
    return false;
}

PixMapHandle NewPixMap(void) {
    PixMapHandle pm = reinterpret_cast<PixMapHandle>(NewHandleClear(sizeof(PixMap)));
    CTabHandle table = tb::NewDirectTable(32);
    // Both allocations are tried before the check, so whichever succeeded is released.
    if (!pm || !table) {
        if (pm) DisposeHandle(reinterpret_cast<Handle>(pm));
        if (table) DisposeHandle(reinterpret_cast<Handle>(table));
        return nullptr;
    }
    tb::FillPixMap(**pm, Rect{0, 0, 0, 0}, 0, 32, k32ARGBPixelFormat, table);
    return pm;
}

void DisposePixMap(PixMapHandle pm) {
    if (!pm || tb::PortOfPixMap(pm)) return; // a world's own map goes with the world
    // The table is reached through the map, so it goes first. The pixels are not freed, as the map
    // holds just an address.
    if (*pm && (**pm).pmTable) DisposeHandle(reinterpret_cast<Handle>((**pm).pmTable));
    DisposeHandle(reinterpret_cast<Handle>(pm));
}

void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM) {
    if (!srcPM || !dstPM || !*srcPM || !*dstPM || srcPM == dstPM) return;
    CTabHandle dstTable = (**dstPM).pmTable;
    // The destination gets its own copy of the table; sharing one would have both maps disposing
    // of it. The base address is copied as it is, so both maps then point at the same pixels.
    CTabHandle copy = tb::CopyCTable((**srcPM).pmTable);
    **dstPM = **srcPM;
    (**dstPM).pmTable = copy;
    if (dstTable) DisposeHandle(reinterpret_cast<Handle>(dstTable));
}
