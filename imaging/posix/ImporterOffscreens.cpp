// An importer's image drawn, or its raw data decompressed, into offscreen objects.
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/posix/COffscreen.h"

namespace {

// Two ways lead from an importer to an offscreen. GetAsOffscreen and GetAsQTOffscreen share GetAs,
// which creates an offscreen of the natural size and has the importer draw on it.
// DecompressOnOffscreen works on an offscreen the caller already has and bypasses the importer's
// drawing, sending the raw data to a codec with the importer's matrix.
const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// The template serves both offscreen classes; the type of the out pointer picks the factory
// overload. *out stays null until the drawing has succeeded, and then the caller owns the object.
template <typename T> OSErr GetAs(CImporter* importer, T** out, short depth) {
    *out = nullptr;
    OSErr error = importer->LoadImageDesc();
    if (error != noErr) return error;
    Rect natural = {0, 0, 0, 0};
    error = importer->GetNaturalBounds(&natural);
    if (error != noErr) return error;
    const short w = short(natural.right - natural.left), h = short(natural.bottom - natural.top);
    T* made = nullptr;
    // A depth of 0 takes the format from the image description; otherwise the description supplies
    // only the resolution.
    if (depth)
        error = COffscreenFactory::NewCOffscreen(&made, long(depth), w, h, (*importer->imageDesc)->hRes,
                                                 (*importer->imageDesc)->vRes, false);
    else
        error = COffscreenFactory::NewCOffscreen(&made, importer->imageDesc, w, h, false);
    if (error != noErr) return error;
    error = importer->DrawOnOffscreen(static_cast<COffscreen*>(made), 1024, 0, &kWhite);
    if (error != noErr) {
        delete made;
        return error;
    }
    *out = made;
    return noErr;
}

} // namespace

// A null offscreen counts as nothing to draw, not as an error.
OSErr CImporter::DrawOnOffscreen(COffscreen* offscreen, long quality, long mode, const RGBColor* opColor) {
    if (!offscreen) return noErr;
    return DrawOnOffscreen(offscreen->GetGWorldPtr(), quality, mode, opColor);
}

OSErr CImporter::GetAsOffscreen(COffscreen** offscreen, short depth) {
    if (!offscreen) return paramErr;
    return GetAs(this, offscreen, depth);
}

OSErr CImporter::GetAsQTOffscreen(CQTOffscreen** offscreen, short depth) {
    if (!offscreen) return paramErr;
    return GetAs(this, offscreen, depth);
}

namespace {

// Used for sequences in place of the quality the caller passes to DecompressOnOffscreen.
constexpr CodecQ kSequenceAccuracy = 1023;

// One frame of a decompression sequence on the codec, into the current port.
OSErr DecompressAsSequence(Handle data, long size, ImageDescriptionHandle description, CGrafPtr port,
                           MatrixRecord* matrix, short mode, DecompressorComponent codec) {
    ImageSequence sequence = 0;
    OSErr error = DecompressSequenceBeginS(&sequence, description, nullptr, 0, port, nullptr, nullptr, matrix,
                                           mode, nullptr, 0, kSequenceAccuracy, codec);
    if (error != noErr) return error;
    CodecFlags out = 0;
    error = DecompressSequenceFrameWhen(sequence, *data, size, 0, &out, nullptr, nullptr);
    // The sequence must be closed even if its frame failed; the frame's error is the one reported.
    OSErr ended = CDSequenceEnd(sequence);
    return error != noErr ? error : ended;
}

} // namespace

OSErr CImporter::DecompressOnOffscreen(COffscreen* offscreen, ImageDescriptionHandle description,
                                       long quality, short mode, DecompressorComponent codec) {
    if (!offscreen) return noErr;
    if (!importer) return OSErr(0x8001);
    // A description passed in must fit the importer's raw data, because that is what gets
    // decompressed. Without one, the importer's own is used and remains its property.
    if (!description) {
        OSErr error = LoadImageDesc();
        if (error != noErr) return error;
        description = imageDesc;
    }
    GWorldPtr world = offscreen->GetGWorldPtr();
    if (!description || !world) return paramErr;
    Handle data = nullptr;
    OSErr error = GetCompressedData(&data);
    if (error != noErr) return error;
    const unsigned long size = static_cast<unsigned long>(QTMLGetHandleSize(data));
    // Both decompression calls take the plain pointer *data, which holds only while the block
    // cannot move.
    QTMLHLock(data);
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    SQTMLPixelsState state(world);
    if (QTMLLockPixels(pixels)) {
        SQTMLGWorldSetter current(world, nullptr);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, black = {0, 0, 0};
        // QuickDraw tints copied pixels with the port's colours unless they are black on white.
        // White is also what the erase leaves around an image that does not fill the offscreen.
        QTMLRGBBackColor(&white);
        QTMLRGBForeColor(&black);
        Rect box;
        QTMLGetPortBounds(world, &box);
        QTMLEraseRect(&box);
        MatrixRecord matrix;
        // Stands if the importer cannot supply a matrix.
        SetIdentityMatrix(&matrix);
        GraphicsImportGetMatrix(importer, &matrix);
        ComponentDescription known;
        // Only a real component passes GetComponentInfo and gets a sequence. Null and the special
        // values that ask for a kind of codec go to FDecompressImage, which can choose one itself.
        if (codec && GetComponentInfo(codec, &known, nullptr, nullptr, nullptr) == noErr)
            error = DecompressAsSequence(data, long(size), description, world, &matrix, mode, codec);
        else
            error = FDecompressImage(*data, description, pixels, nullptr, &matrix, mode, nullptr, nullptr,
                                     nullptr, CodecQ(quality), codec, long(size), nullptr, nullptr);
    }
    QTMLHUnlock(data);
    QTMLDisposeHandle(data);
    return error;
}
