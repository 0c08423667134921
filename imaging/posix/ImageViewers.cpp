// The test viewers of importers' images.
#include "imaging/posix/ImageViewers.h"

#include "QuickTime.h"
#include "platform/mac/MacUtils.h"

namespace {

constexpr OSErr kNotImplemented = OSErr(0x8002); // badComponentSelector, cut to an OSErr
constexpr UInt16 kOptionKey = 58;
const MatrixRecord kIdentity = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x40000000}}};

// The matrix the image asks for: its default one, else its current one, else the identity.
MatrixRecord DefaultMatrix(GraphicsImportComponent importer) {
    MatrixRecord m = kIdentity;
    if (OSErr(GraphicsImportGetDefaultMatrix(importer, &m)) == kNotImplemented &&
        OSErr(GraphicsImportGetMatrix(importer, &m)) == kNotImplemented)
        m = kIdentity;
    return m;
}

} // namespace

OSErr ShowOneFrame(GraphicsImportComponent importer, WindowRef window, long image, Boolean show) {
    if (!importer || !window) return paramErr;
    MatrixRecord earlier = kIdentity;
    if (GraphicsImportGetMatrix(importer, &earlier) != noErr) earlier = kIdentity;
    OSErr error = OSErr(GraphicsImportSetImageIndex(importer, (unsigned long)image));
    Rect natural = {0, 0, 0, 0}, bounds = {0, 0, 0, 0};
    if (error == noErr) error = OSErr(GraphicsImportGetNaturalBounds(importer, &natural));
    MatrixRecord m = DefaultMatrix(importer);
    if (error == noErr) error = OSErr(GraphicsImportSetMatrix(importer, &m));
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

OSErr ViewGraphicsImportDraw(GraphicsImportComponent importer, long mode) {
    if (!importer) return paramErr;
    Rect r = {100, 100, 130, 130};
    unsigned char title[] = {4, 'T', 'e', 's', 't'};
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
        for (unsigned long i = 1; i <= count && !KeyPressed(kOptionKey); ++i) {
            if (ShowOneFrame(importer, window, long(i), i == 1) != noErr) break;
            WaitUntilButtonIsPressedAndReleased();
        }
    } else if (ShowOneFrame(importer, window, long(current), true) == noErr) {
        WaitUntilButtonIsPressedAndReleased();
    }
    GraphicsImportSetImageIndex(importer, current);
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
    if (error == noErr && valid) error = ViewGraphicsImportDraw(importer, mode);
    CloseComponent(importer);
    return error;
}
