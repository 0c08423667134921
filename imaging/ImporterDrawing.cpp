// Loading and repairing an importer's image description, and drawing its image into a world.
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/ImporterSetters.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/PictColorInfo.h"
#include "imaging/PictScan.h"

#if defined(KV_TARGET_MAC)
#include "platform/mac/MacUtils.h"
#else
#include "platform/win32qt/Win32Bridges.h"
#endif

namespace {

// An importer's image description is loaded once, corrected for PICT images, and then read for
// colours, resolution, pixel format and depth. The corrections scan the start of the picture data,
// because the depth or colour table in the description may differ from what the picture holds;
// repairFlags records which kind was made. Drawing goes straight into the world when the matrix is
// an identity or a scale. Any other matrix is drawn plainly into a temporary world first, then
// mapped pixel by pixel into the target.
constexpr OSErr kNoImporter = OSErr(0x8001);
constexpr Size kPictFileHeader = 512;
// Bounds the cost of a scan: no more than this many bytes are read or looked at, however large the
// picture.
constexpr unsigned long kScanLimit = 16384;

// The first bytes of the picture for a scan: in the importer's own handle, or read into a temporary one.
struct PictBytes {
    // Set only when the data had to be read in; this object disposes it.
    Handle owned = nullptr;
    // The importer's own handle: it may be unlocked again here but is not disposed.
    Handle locked = nullptr;
    // Null when there is nothing to scan, which can happen with `error` still at noErr. Valid only
    // while this object lives.
    void* data = nullptr;
    unsigned long size = 0;
    OSErr error = noErr;

    explicit PictBytes(GraphicsImportComponent importer) {
        Handle h = nullptr;
        if (GraphicsImportGetDataHandle(importer, &h) == noErr && h && *h) {
            const Size total = QTMLGetHandleSize(h);
            // Too short to hold the file header: `data` stays null and no error is set.
            if (total < kPictFileHeader) return;
            locked = h;
            // The lock bit is kept so that a handle the importer had already locked is not
            // unlocked by the destructor.
            fWasLocked = QTMLHGetState(h) & 0x80;
            QTMLHLock(h);
            data = *h + kPictFileHeader;
            // A 20000-byte handle leaves 19488 bytes after the header, which the limit cuts to
            // 16384.
            size = (unsigned long)(total - kPictFileHeader);
            if (size > kScanLimit) size = kScanLimit;
            return;
        }
        unsigned long offset = 0, length = 0;
        // The importer states where its data begins, so no file header is skipped on this path.
        error = OSErr(GraphicsImportGetDataOffsetAndSize(importer, &offset, &length));
        if (error != noErr) return;
        if (length > kScanLimit) length = kScanLimit;
        error = NewQTMLHandle(&owned, Size(length), true);
        if (error != noErr) return;
        QTMLHLock(owned);
        error = OSErr(GraphicsImportReadData(importer, *owned, offset, length));
        // After a failed read `data` is still null, and the destructor releases the buffer.
        if (error != noErr) return;
        data = *owned;
        size = length;
    }
    ~PictBytes() {
        if (locked && !fWasLocked) QTMLHUnlock(locked);
        if (owned) QTMLDisposeHandle(owned);
    }
    // A copy would unlock or dispose the same handle a second time.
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
    // A description already loaded is returned as it stands, so the repairs are not applied twice.
    if (imageDesc) return noErr;
    if (!importer) return kNoImporter;
    OSErr error = OSErr(GraphicsImportGetImageDescription(importer, &imageDesc));
    if (error != noErr) return error;
    LoadComponentDescription();
    // Only pictures are repaired; other formats keep the description the importer gave.
    if (!imageDesc || componentDesc.componentSubType != FOUR_CHAR_CODE("PICT")) return noErr;
    const short depth = (*imageDesc)->depth;
    if (depth >= 2 && depth <= 8 && !IsRunningUnderRosetta()) {
        RepairIndexed();
        return noErr;
    }
    // These are 24 and 32 multiplied by 4.
    if (depth == 96 || depth == 128) return RepairDeepComponents();
    if (depth == 32) RepairThirtyTwo();
    return noErr;
}

void CImporter::RepairIndexed() {
    // Stays negative if the scan finds no colour table, and then nothing is changed.
    long seed = -1;
    CTabHandle table = nullptr;
    {
        PictBytes bytes(importer);
        if (!bytes.data) return;
        HackPictGetColorTableInfo(bytes.data, bytes.size, &seed, &table);
    }
    if (seed >= 0 && seed != (*imageDesc)->clutID) {
        // These seeds are the grey tables for 2, 4 and 8 bits: seed 36 gives depth 4. The table is
        // fetched by its ID, not taken from the picture.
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
    // Disposed whether or not it was put into the description.
    DisposeTable(table);
}

OSErr CImporter::RepairDeepComponents() {
    repairFlags |= 2;
    Handle h = nullptr;
    // The picture can be worked on in place only if the importer holds it in memory, file header
    // included.
    if (GraphicsImportGetDataHandle(importer, &h) == noErr && h && *h &&
        QTMLGetHandleSize(h) >= kPictFileHeader) {
        {
            SQTMLHandleLocker lock(h);
            unsigned long size = (unsigned long)(QTMLGetHandleSize(h) - kPictFileHeader);
            HackPictDirectBitsComponentSize(*h + kPictFileHeader, size > kScanLimit ? kScanLimit : size);
        }
        // The old description is dropped and a new one requested after the picture's bytes have
        // been processed. The pointer is nulled first, so a failed request does not leave a
        // disposed handle behind.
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
    // The scan found no depth, so the picture's colour information is asked instead. Its result
    // replaces any error kept from the scan.
    if (depth == 0) {
        DisposeTable(table);
        table = nullptr;
        remembered = GetPictColorInfo(importer, &depth, &table);
    }
    if (remembered == noErr && depth != 0 && depth != (*imageDesc)->depth) {
        (*imageDesc)->depth = depth;
        // The values 34, 36 and 40 are the grey forms of 2, 4 and 8 bits and count as indexed too.
        const bool indexed =
            depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 34 || depth == 36 || depth == 40;
        // A depth of 8 with a table ends with clutID 0 and that table. A depth of 16 ends with
        // clutID -1 and no table, since direct pixels have none.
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

OSErr CImporter::GetColors(CTabHandle* colors) {
    if (colors) *colors = nullptr;
    OSErr error = LoadImageDesc();
    if (error != noErr || !imageDesc || !colors) return error;
    // Any other clutID means that the description carries no table of its own: `*colors` stays
    // null and that is not an error.
    if ((*imageDesc)->clutID != 0) return noErr;
    return GetImageDescriptionCTable(imageDesc, colors);
}

OSErr CImporter::GetRes(Fixed* hRes, Fixed* vRes) {
    if (hRes) *hRes = 0;
    if (vRes) *vRes = 0;
    OSErr error = LoadImageDesc();
    // Tested apart from the error, so a description that exists is still read and the error is
    // passed on as well.
    if (imageDesc) {
        if (hRes) *hRes = (*imageDesc)->hRes;
        if (vRes) *vRes = (*imageDesc)->vRes;
    }
    return error;
}

// The first 'cspc' extension after the fixed part of the description: a big-endian pixel format.
OSErr CImporter::GetColorSpace(OSType* space) {
    if (space) *space = 0;
    OSErr error = LoadImageDesc();
    if (error != noErr || !imageDesc || !space) return error;
    const UInt8* base = reinterpret_cast<const UInt8*>(*imageDesc);
    const Size total = QTMLGetHandleSize(reinterpret_cast<Handle>(imageDesc));
    Size end = (*imageDesc)->idSize < total ? Size((*imageDesc)->idSize) : total;
    auto be32 = [](const UInt8* p) {
        return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
    };
    for (Size at = Size(sizeof(ImageDescription)); at + 8 <= end;) {
        const UInt32 size = be32(base + at);
        // Ends the walk on a size that could not advance it or that reaches past the description.
        if (size < 8 || Size(size) > end - at) break;
        if (be32(base + at + 4) == FOUR_CHAR_CODE("cspc") && size >= 12) {
            *space = be32(base + at + 8);
            break;
        }
        at += Size(size);
    }
    // No extension leaves `*space` at 0; the depth is not used in its place.
    return noErr;
}

OSErr CImporter::GetDepth(short* depth) {
    if (depth) *depth = 0;
    OSErr error = LoadImageDesc();
    if (depth && imageDesc) *depth = COffscreenUtils::GetImageDepth(imageDesc);
    return error;
}

namespace {

// The first two columns are 16.16 fixed point, where 0x10000 is 1.0. The last column is 2.30,
// where 0x40000000 is 1.0.
const MatrixRecord kIdentityMatrix = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x40000000}}};

// Moves the pixels of a 32-bit world drawn at natural size into a 32-bit world through a matrix:
// each target pixel takes the source pixel its centre maps back to.
void TransferThroughMatrix(PixMapHandle from, PixMapHandle to, const MatrixRecord& matrix) {
    MatrixRecord inverse;
    // A matrix without an inverse, such as one that flattens the image to a line, moves no pixels.
    if (!InverseMatrix(&matrix, &inverse)) return;
    const Rect src = (**from).bounds, dst = (**to).bounds;
    const long srcW = src.right - src.left, srcH = src.bottom - src.top;
    const UInt8* in = reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(from));
    UInt8* out = reinterpret_cast<UInt8*>(QTMLGetPixBaseAddr(to));
    const long inRow = QTMLGetPixRowBytes(from), outRow = QTMLGetPixRowBytes(to);
    // The 16.16 terms become doubles once, before the loops. The last column is not used, so
    // perspective has no effect.
    const double a = inverse.matrix[0][0] / 65536.0, b = inverse.matrix[0][1] / 65536.0;
    const double c = inverse.matrix[1][0] / 65536.0, d = inverse.matrix[1][1] / 65536.0;
    const double tx = inverse.matrix[2][0] / 65536.0, ty = inverse.matrix[2][1] / 65536.0;
    for (long y = 0; y < dst.bottom - dst.top; ++y)
        for (long x = 0; x < dst.right - dst.left; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // For a move of 10 to the right the inverse has tx = -10, so target column 12 gives
            // 12.5 - 10 = 2.5 and takes source column 2.
            const long sx = long(a * px + c * py + tx), sy = long(b * px + d * py + ty);
            // Target pixels that map outside the image keep what the target already held.
            if (sx < 0 || sy < 0 || sx >= srcW || sy >= srcH) continue;
            std::memcpy(out + y * outRow + x * 4, in + sy * inRow + sx * 4, 4);
        }
}

} // namespace

// A matrix that moves or turns the image: drawn at natural size into a temporary world, then moved
// into the target through the matrix.
OSErr CImporter::DrawThroughTemporary(GWorldPtr world, const MatrixRecord& matrix) {
    // DrawOnOffscreen is called again below and reads the matrix from the importer. With the
    // identity set it takes the direct path; otherwise the two would call each other without end.
    GraphicsImportSetMatrix(importer, &kIdentityMatrix);
    Rect natural = {0, 0, 0, 0};
    GraphicsImportGetNaturalBounds(importer, &natural);
    const short w = short(natural.right - natural.left), h = short(natural.bottom - natural.top);
    GWorldPtr temporary = nullptr;
    // An empty image gives paramErr before any world is made.
    OSErr error =
        w > 0 && h > 0 ? COffscreenUtils::NewQTOffscreen(&temporary, 32, w, h, true) : OSErr(paramErr);
    if (error == noErr) error = DrawOnOffscreen(temporary, 1024, 0, nullptr);
    GWorldPtr scratch = nullptr;
    Rect target;
    QTMLGetPortBounds(world, &target);
    // The transfer copies 4 bytes a pixel, so it works on a 32-bit world of the target's size and
    // not on the target, whose depth is not known here.
    if (error == noErr)
        error = COffscreenUtils::NewQTOffscreen(&scratch, 32, short(target.right - target.left),
                                                short(target.bottom - target.top), true);
    if (error == noErr) {
        // Declared inside this block so that they are gone before the worlds they refer to are
        // disposed.
        SQTMLPixelsState states[] = {SQTMLPixelsState(temporary), SQTMLPixelsState(scratch),
                                     SQTMLPixelsState(world)};
        PixMapHandle from = QTMLGetGWorldPixMap(temporary), via = QTMLGetGWorldPixMap(scratch),
                     to = QTMLGetGWorldPixMap(world);
        if (QTMLLockPixels(from) && QTMLLockPixels(via) && QTMLLockPixels(to)) {
            SQTMLGWorldSetter current(world, nullptr);
            const Rect scratchBounds = (**via).bounds;
            // The scratch world starts with the target's present pixels; copying it back then
            // leaves the area around the moved image unchanged.
            QTMLCopyBits(reinterpret_cast<const BitMap*>(*to), reinterpret_cast<const BitMap*>(*via), &target,
                         &scratchBounds, srcCopy, nullptr);
            TransferThroughMatrix(from, via, matrix);
            QTMLCopyBits(reinterpret_cast<const BitMap*>(*via), reinterpret_cast<const BitMap*>(*to),
                         &scratchBounds, &target, srcCopy, nullptr);
            error = QTMLQDError();
        }
    }
    if (scratch) QTMLDisposeGWorld(scratch);
    if (temporary) QTMLDisposeGWorld(temporary);
    // The importer gets its own matrix back on failure too, so later draws keep the geometry the
    // caller set.
    GraphicsImportSetMatrix(importer, &matrix);
    return error;
}

// Draws at the importer's own geometry into the world, erased to white first.
OSErr CImporter::DrawOnOffscreen(GWorldPtr world, long quality, long mode, const RGBColor* opColor) {
    if (!world) return noErr;
    if (!importer) return kNoImporter;
    // The identity is the fallback if the importer does not fill in a matrix.
    MatrixRecord matrix = kIdentityMatrix;
    GraphicsImportGetMatrix(importer, &matrix);
    const short type = GetMatrixType(&matrix);
    if (type != 0 && type != 2) return DrawThroughTemporary(world, matrix); // neither identity nor a scale
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    // Created before the pixels are locked, so that it sees the state they had on entry.
    SQTMLPixelsState pixelState(world);
    if (!QTMLLockPixels(pixels)) return noErr;
    OSErr error = noErr;
    {
        SQTMLGWorldSetter current(world, nullptr);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, black = {0, 0, 0};
        // Erasing paints with the background colour of the current port, so the colours are set
        // after the world becomes current and before the erase.
        QTMLRGBBackColor(&white);
        QTMLRGBForeColor(&black);
        Rect box;
        QTMLGetPortBounds(world, &box);
        QTMLEraseRect(&box);
        // These three change the importer for this one draw. They end with the block in reverse
        // order, while the pixels are still covered by pixelState.
        SImporterGraphicsModeSetter modeSetter(this, mode, opColor);
        SImporterQualitySetter qualitySetter(this, UInt32(quality));
        SImporterGWorldSetter worldSetter(this, world, nullptr);
        error = OSErr(GraphicsImportDraw(importer));
        // An aborted draw is reported as a cancel by the user, so callers need to test for one
        // code only.
        if (error == codecAbortErr) error = userCanceledErr;
    }
    return error;
}
