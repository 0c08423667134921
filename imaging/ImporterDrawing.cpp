// Loading and repairing an importer's image description, and drawing its image into a world.
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/PictColorInfo.h"
#include "imaging/PictScan.h"

#if defined(KV_TARGET_MAC)
#include "platform/mac/MacUtils.h"
#else
#include "platform/win32qt/Win32Bridges.h"
#endif

namespace {

constexpr OSErr kNoImporter = OSErr(0x8001);
constexpr Size kPictFileHeader = 512;
constexpr unsigned long kScanLimit = 16384;

// The first bytes of the picture for a scan: in the importer's own handle, or read into a temporary one.
struct PictBytes {
    Handle owned = nullptr;
    Handle locked = nullptr;
    void* data = nullptr;
    unsigned long size = 0;
    OSErr error = noErr;

    explicit PictBytes(GraphicsImportComponent importer) {
        Handle h = nullptr;
        if (GraphicsImportGetDataHandle(importer, &h) == noErr && h && *h) {
            const Size total = QTMLGetHandleSize(h);
            if (total < kPictFileHeader) return;
            locked = h;
            fWasLocked = QTMLHGetState(h) & 0x80;
            QTMLHLock(h);
            data = *h + kPictFileHeader;
            size = (unsigned long)(total - kPictFileHeader);
            if (size > kScanLimit) size = kScanLimit;
            return;
        }
        unsigned long offset = 0, length = 0;
        error = OSErr(GraphicsImportGetDataOffsetAndSize(importer, &offset, &length));
        if (error != noErr) return;
        if (length > kScanLimit) length = kScanLimit;
        error = NewQTMLHandle(&owned, Size(length), true);
        if (error != noErr) return;
        QTMLHLock(owned);
        error = OSErr(GraphicsImportReadData(importer, *owned, offset, length));
        if (error != noErr) return;
        data = *owned;
        size = length;
    }
    ~PictBytes() {
        if (locked && !fWasLocked) QTMLHUnlock(locked);
        if (owned) QTMLDisposeHandle(owned);
    }
    PictBytes(const PictBytes&) = delete;
    PictBytes& operator=(const PictBytes&) = delete;

private:
    bool fWasLocked = false;
};

void DisposeTable(CTabHandle table) {
    if (table) QTMLDisposeCTable(table);
}

} // namespace

OSErr CImporter::LoadImageDesc() {
    if (imageDesc) return noErr;
    if (!importer) return kNoImporter;
    OSErr error = OSErr(GraphicsImportGetImageDescription(importer, &imageDesc));
    if (error != noErr) return error;
    LoadComponentDescription();
    if (!imageDesc || componentDesc.componentSubType != FOUR_CHAR_CODE("PICT")) return noErr;
    const short depth = (*imageDesc)->depth;
    if (depth >= 2 && depth <= 8 && !IsRunningUnderRosetta()) {
        RepairIndexed();
        return noErr;
    }
    if (depth == 96 || depth == 128) return RepairDeepComponents();
    if (depth == 32) RepairThirtyTwo();
    return noErr;
}

void CImporter::RepairIndexed() {
    long seed = -1;
    CTabHandle table = nullptr;
    {
        PictBytes bytes(importer);
        if (!bytes.data) return;
        HackPictGetColorTableInfo(bytes.data, bytes.size, &seed, &table);
    }
    if (seed >= 0 && seed != (*imageDesc)->clutID) {
        if (seed == 34 || seed == 36 || seed == 40) {
            (*imageDesc)->depth = short(seed - 32);
            (*imageDesc)->clutID = short(seed);
            CTabHandle grey = QTMLGetCTable(short(seed));
            SetImageDescriptionCTable(imageDesc, grey);
            DisposeTable(grey);
            repairFlags |= 1;
        } else if (seed > 72 && table) {
            (*imageDesc)->clutID = 0;
            SetImageDescriptionCTable(imageDesc, table);
            repairFlags |= 1;
        }
    }
    DisposeTable(table);
}

OSErr CImporter::RepairDeepComponents() {
    repairFlags |= 2;
    Handle h = nullptr;
    if (GraphicsImportGetDataHandle(importer, &h) == noErr && h && *h &&
        QTMLGetHandleSize(h) >= kPictFileHeader) {
        {
            SQTMLHandleLocker lock(h);
            unsigned long size = (unsigned long)(QTMLGetHandleSize(h) - kPictFileHeader);
            HackPictDirectBitsComponentSize(*h + kPictFileHeader, size > kScanLimit ? kScanLimit : size);
        }
        QTMLDisposeHandle(reinterpret_cast<Handle>(imageDesc));
        imageDesc = nullptr;
        return OSErr(GraphicsImportGetImageDescription(importer, &imageDesc));
    }
    (*imageDesc)->depth = short((*imageDesc)->depth / 4);
    return noErr;
}

void CImporter::RepairThirtyTwo() {
    short depth = 0, clutID = 0;
    CTabHandle table = nullptr;
    OSErr remembered = noErr;
    {
        PictBytes bytes(importer);
        if (bytes.data)
            HackPictGetQTDepth(bytes.data, bytes.size, &depth, &clutID, &table);
        else
            remembered = bytes.error;
    }
    if (depth == 0) {
        DisposeTable(table);
        table = nullptr;
        remembered = GetPictColorInfo(importer, &depth, &table);
    }
    if (remembered == noErr && depth != 0 && depth != (*imageDesc)->depth) {
        (*imageDesc)->depth = depth;
        const bool indexed =
            depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 34 || depth == 36 || depth == 40;
        if (table && indexed) {
            SetImageDescriptionCTable(imageDesc, table);
            (*imageDesc)->clutID = 0;
        } else if ((*imageDesc)->clutID != -1) {
            SetImageDescriptionCTable(imageDesc, nullptr);
            (*imageDesc)->clutID = -1;
        }
        repairFlags |= 4;
    }
    DisposeTable(table);
}

OSErr CImporter::GetDepth(short* depth) {
    if (depth) *depth = 0;
    OSErr error = LoadImageDesc();
    if (depth && imageDesc) *depth = COffscreenUtils::GetImageDepth(imageDesc);
    return error;
}

// Draws at the importer's own geometry into the world, erased to white first.
OSErr CImporter::DrawOnOffscreen(GWorldPtr world, long quality, long mode, const RGBColor* opColor) {
    if (!world) return noErr;
    if (!importer) return kNoImporter;
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    SQTMLPixelsState pixelState(world);
    if (!QTMLLockPixels(pixels)) return noErr;
    OSErr error = noErr;
    {
        SQTMLGWorldSetter current(world, nullptr);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, black = {0, 0, 0};
        QTMLRGBBackColor(&white);
        QTMLRGBForeColor(&black);
        Rect box;
        QTMLGetPortBounds(world, &box);
        QTMLEraseRect(&box);
        long savedMode = 0;
        RGBColor savedColor = white;
        UInt32 savedQuality = 0;
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GraphicsImportGetGraphicsMode(importer, &savedMode, &savedColor);
        GraphicsImportGetQuality(importer, &savedQuality);
        GraphicsImportGetGWorld(importer, &savedPort, &savedDevice);
        GraphicsImportSetGraphicsMode(importer, mode, opColor ? opColor : &savedColor);
        GraphicsImportSetQuality(importer, UInt32(quality));
        GraphicsImportSetGWorld(importer, world, nullptr);
        error = OSErr(GraphicsImportDraw(importer));
        if (error == codecAbortErr) error = userCanceledErr;
        GraphicsImportSetGWorld(importer, savedPort, savedDevice);
        GraphicsImportSetQuality(importer, savedQuality);
        GraphicsImportSetGraphicsMode(importer, savedMode, &savedColor);
    }
    return error;
}
