// The test viewers of importers' images.
#include "imaging/posix/ImageViewers.h"

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "StdCompression.h"
#include "imaging/ImagePixelFormats.h"
#include "platform/mac/MacUtils.h"

namespace {

// Puts an importer's images into a small window and waits for a click after each one drawn.
// CheckImageFile opens and validates an importer and passes it to ViewGraphicsImportDraw, which
// makes the window and lets ShowOneFrame draw through the importer. ViewImageUsingDecompressor
// skips the importer's drawing: it fetches the raw data and gives it to DecompressInto. Both
// viewers move the importer's image index while they work and put it back before they return.
constexpr OSErr kNotImplemented = OSErr(0x8002); // badComponentSelector, cut to an OSErr
constexpr UInt16 kOptionKey = 58;
// Entries in the first two columns are 16.16 numbers, where 0x10000 is 1.0; the last column is
// 2.30, so its 1.0 is 0x40000000.
const MatrixRecord kIdentity = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x40000000}}};

// The matrix the image asks for: its default one, else its current one, else the identity.
MatrixRecord DefaultMatrix(GraphicsImportComponent importer) {
    // Only the "not implemented" answer moves on to the next source. Results are cut to 16 bits
    // before the comparison, so the 32-bit 0x80008002 matches as 0x8002.
    MatrixRecord m = kIdentity;
    if (OSErr(GraphicsImportGetDefaultMatrix(importer, &m)) == kNotImplemented &&
        OSErr(GraphicsImportGetMatrix(importer, &m)) == kNotImplemented)
        m = kIdentity;
    return m;
}

// One image's raw data decompressed into the window's port through the matrix.
OSErr DecompressInto(WindowRef window, Handle data, ImageDescriptionHandle description, MatrixRecord* matrix,
                     DecompressorComponent codec, long method) {
    CGrafPtr port = GetWindowPort(window);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    // EraseRect works on the current port, so the window's port must be current first; the
    // caller's port and device come back at the end.
    SetGWorld(port, nullptr);
    Rect box;
    GetPortBounds(port, &box);
    EraseRect(&box);
    PixMapHandle pixels = GetPortPixMap(port);
    // Read before LockPixels, so that the state put back at the end is the one from before the
    // lock.
    const GWorldFlags state = GetPixelsState(pixels);
    LockPixels(pixels);
    const long size = long(GetHandleSize(data));
    OSErr error;
    if (method == 0) {
        error = FDecompressImage(*data, description, pixels, nullptr, matrix, srcCopy, nullptr, nullptr,
                                 nullptr, codecHighQuality, codec, size, nullptr, nullptr);
    } else {
        ImageSequence sequence = 0;
        // The description is given once here and the data comes with the frame, so the data
        // arguments are null and 0.
        error = DecompressSequenceBeginS(&sequence, description, nullptr, 0, port, nullptr, nullptr, matrix,
                                         srcCopy, nullptr, 0, codecMaxQuality, codec);
        if (error == noErr) {
            CodecFlags out = 0;
            error = DecompressSequenceFrameWhen(sequence, *data, size, 0, &out, nullptr, nullptr);
            // Ended even when the frame failed, or the sequence would stay open. The frame's error
            // takes precedence over the one from ending.
            OSErr ended = CDSequenceEnd(sequence);
            if (error == noErr) error = ended;
        }
    }
    SetPixelsState(pixels, state);
    // Window drawing is buffered; without the flush the image might not be on screen while the
    // viewer waits for the click.
    if (error == noErr) QDFlushPortBuffer(port, nullptr);
    SetGWorld(savedPort, savedDevice);
    return error;
}

} // namespace

// Selects the image, sizes the window to it and draws it. The importer's matrix is put back, but
// its image index and its graphics world stay changed, which the caller has to undo.
OSErr ShowOneFrame(GraphicsImportComponent importer, WindowRef window, long image, Boolean show) {
    if (!importer || !window) return paramErr;
    MatrixRecord earlier = kIdentity;
    if (GraphicsImportGetMatrix(importer, &earlier) != noErr) earlier = kIdentity;
    // Comes before the bounds and matrix calls, since those answer for the selected image.
    OSErr error = OSErr(GraphicsImportSetImageIndex(importer, (unsigned long)image));
    Rect natural = {0, 0, 0, 0}, bounds = {0, 0, 0, 0};
    if (error == noErr) error = OSErr(GraphicsImportGetNaturalBounds(importer, &natural));
    MatrixRecord m = DefaultMatrix(importer);
    if (error == noErr) error = OSErr(GraphicsImportSetMatrix(importer, &m));
    // Asked after the matrix is set, so the window gets the transformed size: an image of 200 by
    // 100 turned by a quarter needs 100 by 200.
    if (error == noErr) error = OSErr(GraphicsImportGetBoundsRect(importer, &bounds));
    if (error == noErr) {
        SizeWindow(window, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top), true);
        if (show) ShowWindow(window);
        error = OSErr(GraphicsImportSetGWorld(importer, GetWindowPort(window), nullptr));
    }
    if (error == noErr) error = OSErr(GraphicsImportDraw(importer));
    if (error == noErr) QDFlushPortBuffer(GetWindowPort(window), nullptr);
    GraphicsImportSetMatrix(importer, &earlier);
    return error;
}

// Mode 1 goes through the images from the first; other modes show just the current one. Once the
// window exists the result is noErr, whatever the drawing returned.
OSErr ViewGraphicsImportDraw(GraphicsImportComponent importer, long mode) {
    if (!importer) return paramErr;
    Rect r = {100, 100, 130, 130};
    unsigned char title[] = {4, 'T', 'e', 's', 't'};
    // Created hidden and 30 by 30, because the size is known only when ShowOneFrame has an image.
    // The -1 places it in front of other windows.
    WindowRef window = NewCWindow(nullptr, &r, title, false, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    if (!window) return memFullErr;
    MoveWindow(window, 40, 40, false);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GraphicsImportGetGWorld(importer, &port, &device);
    unsigned long current = 1, count = 1;
    GraphicsImportGetImageIndex(importer, &current);
    if (mode == 1) {
        GraphicsImportGetImageCount(importer, &count);
        // The key is tested before each image, so holding it down during a click ends the tour.
        // Only the first round has to show the window.
        for (unsigned long i = 1; i <= count && !KeyPressed(kOptionKey); ++i) {
            if (ShowOneFrame(importer, window, long(i), i == 1) != noErr) break;
            WaitUntilButtonIsPressedAndReleased();
        }
    } else if (ShowOneFrame(importer, window, long(current), true) == noErr) {
        WaitUntilButtonIsPressedAndReleased();
    }
    GraphicsImportSetImageIndex(importer, current);
    // Must precede DisposeWindow, or the importer would still point at the port of a window that
    // is gone.
    GraphicsImportSetGWorld(importer, port, device);
    DisposeWindow(window);
    return noErr;
}

OSErr CheckImageFile(const FSSpec* file, long mode) {
    if (!file) return paramErr;
    GraphicsImportComponent importer = nullptr;
    OSErr error = GetGraphicsImporterForFile(file, &importer);
    if (error != noErr) return error;
    Boolean valid = false;
    error = OSErr(GraphicsImportValidate(importer, &valid));
    // An image that fails validation without an error code is not shown, and the result is noErr.
    if (error == noErr && valid) error = ViewGraphicsImportDraw(importer, mode);
    CloseComponent(importer);
    return error;
}

// Window and data handle outlive a round of the loop: the first image creates the window and later
// ones resize it, while each round frees the data of the one before. The last data is freed after
// the loop.
OSErr ViewImageUsingDecompressor(GraphicsImportComponent importer, DecompressorComponent codec, long method) {
    if (!importer || (method != 0 && method != 1)) return paramErr;
    unsigned long count = 1, current = 1;
    GraphicsImportGetImageCount(importer, &count);
    GraphicsImportGetImageIndex(importer, &current);
    WindowRef window = nullptr;
    Handle data = nullptr;
    OSErr error = noErr;
    for (unsigned long i = 1; i <= count && error == noErr; ++i) {
        error = OSErr(GraphicsImportSetImageIndex(importer, i));
        if (data) {
            QTMLDisposeHandle(data);
            data = nullptr;
        }
        if (error == noErr) error = GetCompressedPixelDataInHandle(importer, &data);
        ImageDescriptionHandle description = nullptr;
        if (error == noErr) error = OSErr(GraphicsImportGetImageDescription(importer, &description));
        Rect bounds = {0, 0, 0, 0};
        if (error == noErr) error = OSErr(GraphicsImportGetNaturalBounds(importer, &bounds));
        MatrixRecord matrix = DefaultMatrix(importer);
        if (error == noErr) {
            // Turns the natural bounds into the place where the matrix puts the image, which need
            // not start at 0, 0.
            TransformRect(&matrix, &bounds, nullptr);
            const short w = short(bounds.right - bounds.left), h = short(bounds.bottom - bounds.top);
            if (!window) {
                // A Rect runs top, left, bottom, right: an image 200 wide and 100 high gives {40,
                // 40, 140, 240}.
                Rect r = {40, 40, short(40 + h), short(40 + w)};
                unsigned char title[] = {4, 'T', 'e', 's', 't'};
                window = NewCWindow(nullptr, &r, title, true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
                if (!window) error = memFullErr;
            } else {
                SizeWindow(window, w, h, true);
            }
        }
        // Multiplying by 65536 makes 16.16 numbers of pixels. If a rotation leaves bounds.left at
        // -100, the matrix is moved by +100, or 6553600, and the image starts at the left edge.
        if (error == noErr) {
            // The image at the window's origin.
            TranslateMatrix(&matrix, Fixed(-long(bounds.left) * 65536), Fixed(-long(bounds.top) * 65536));
            error = DecompressInto(window, data, description, &matrix, codec, method);
        }
        if (description) QTMLDisposeHandle(reinterpret_cast<Handle>(description));
        if (error == noErr) WaitUntilButtonIsPressedAndReleased();
    }
    GraphicsImportSetImageIndex(importer, current);
    if (window) DisposeWindow(window);
    if (data) QTMLDisposeHandle(data);
    return error;
}
