// Pixel formats of image descriptions and importers, and an importer's raw data.
#include "imaging/ImagePixelFormats.h"

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"

namespace {

// An image description's extensions are walked to find its pixel format, and that format decides
// what kind of world the raw data is decompressed into. Importer functions fetch a description,
// pass it to the format lookup and dispose it themselves. Outputs are cleared after the parameter
// checks and set on success.
UInt32 BE32(const UInt8* p) {
    return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}

} // namespace

OSErr GetPixelFormatFromImageDesc(ImageDescriptionHandle description, OSType* format) {
    if (!description || !*description || !format) return paramErr;
    *format = 0;
    const UInt8* base = reinterpret_cast<const UInt8*>(*description);
    const Size total = QTMLGetHandleSize(reinterpret_cast<Handle>(description));
    // The walk is held to the smaller of the stated and the real size, so a description that
    // claims too much is not read past its handle.
    const Size end = (*description)->idSize < total ? Size((*description)->idSize) : total;
    for (Size at = Size(sizeof(ImageDescription)); at + 8 <= end;) {
        const UInt32 size = BE32(base + at);
        // A size under 8 could not cover its own header, and 0 would keep the loop in place for
        // good; one larger than the rest would run past the end.
        if (size < 8 || Size(size) > end - at) break;
        if (BE32(base + at + 4) == FOUR_CHAR_CODE("cspc") && size >= 12) {
            *format = BE32(base + at + 8);
            return noErr;
        }
        at += Size(size);
    }
    *format = OSType((*description)->depth);
    // Without the extension the depth itself is the format, so a 32-bit image answers 32.
    return noErr;
}

OSErr GetNativePixelFormatFromGraphicsImporter(GraphicsImportComponent importer, OSType* format) {
    if (!importer || !format) return paramErr;
    *format = 0;
    ImageDescriptionHandle description = nullptr;
    OSErr error = OSErr(GraphicsImportGetImageDescription(importer, &description));
    if (error == noErr) error = GetPixelFormatFromImageDesc(description, format);
    if (description) QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

OSErr GetCompressedPixelDataInHandle(GraphicsImportComponent importer, Handle* data) {
    if (!importer || !data) return paramErr;
    *data = nullptr;
    unsigned long offset = 0, size = 0;
    OSErr error = OSErr(GraphicsImportGetDataOffsetAndSize(importer, &offset, &size));
    if (error != noErr) return error;
    Handle h = QTMLNewHandleClear(Size(size));
    if (!h) return memFullErr;
    // The read gets a plain pointer into the handle, so the block must not move until it returns.
    QTMLHLock(h);
    error = OSErr(GraphicsImportReadData(importer, *h, offset, size));
    QTMLHUnlock(h);
    if (error != noErr) {
        QTMLDisposeHandle(h);
        return error;
    }
    *data = h;
    return noErr;
}

OSErr DrawIntoAndGetGWorldFromGraphicsImporter(GraphicsImportComponent importer, GWorldPtr* world) {
    if (!importer || !world) return paramErr;
    *world = nullptr;
    ImageDescriptionHandle description = nullptr;
    OSErr error = OSErr(GraphicsImportGetImageDescription(importer, &description));
    if (error != noErr) return error;
    OSType format = 0;
    Handle data = nullptr;
    error = GetPixelFormatFromImageDesc(description, &format);
    // The format comes first, so a bad description ends the work before any image data is read.
    if (error == noErr) error = GetCompressedPixelDataInHandle(importer, &data);
    if (error == noErr && !data) error = memFullErr;
    GWorldPtr made = nullptr;
    if (error == noErr) {
        // The lock lasts until the data is disposed, because the decompression below reads it
        // through a plain pointer.
        QTMLHLock(data);
        Rect bounds = {0, 0, 0, 0};
        error = OSErr(GraphicsImportGetNaturalBounds(importer, &bounds));
        if (error == noErr) error = QTNewGWorld(&made, format, &bounds, nullptr, nullptr, 0);
        if (error == noErr) {
            CGrafPtr port = nullptr;
            GDHandle device = nullptr;
            QTMLGetGWorld(&port, &device);
            QTMLSetGWorld(made, nullptr);
            PixMapHandle pixels = QTMLGetGWorldPixMap(made);
            if (!QTMLLockPixels(pixels))
                error = 1; // the pixels could not be locked
            else
                error = DecompressImage(*data, description, pixels, nullptr, &bounds, srcCopy, nullptr);
            // The former port comes back on failure too; it must be current again before `made`
            // can be disposed.
            QTMLSetGWorld(port, device);
        }
    }
    if (error == noErr) {
        *world = made;
    } else if (made) {
        // A world that was made but not filled is released here, and the caller's output stays
        // null.
        QTMLDisposeGWorld(made);
    }
    if (data) QTMLDisposeHandle(data);
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}
