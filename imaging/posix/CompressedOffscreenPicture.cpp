// An offscreen compressed by a codec and recorded into a picture as a compressed QuickTime image. The
// recording decompresses onto a copy, so the caller's pixels never take the codec's losses.
#include "FixMath.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"
#include "imaging/OffscreenUtils.h"

namespace {

// The Image Compression Manager's own progress dialog.
ICMProgressProcRecordPtr const kDefaultProgress = reinterpret_cast<ICMProgressProcRecordPtr>(-1);

// Compresses the locked pixels of the current world over `r` and records the compressed image;
// `description` receives the compressed image's description.
OSErr RecordCompressed(PixMapHandle pixels, const Rect& r, ImageDescriptionHandle description, short depth,
                       CodecQ quality, CodecType codecType, Boolean showProgress, PicHandle* picture) {
    long size = 0;
    OSErr error = GetMaxCompressionSize(pixels, &r, depth == 24 ? short(32) : depth, quality, codecType,
                                        nullptr, &size);
    if (error != noErr) return error;
    Handle data = nullptr;
    error = NewQTMLHandle(&data, size, true);
    if (error != noErr) return error;
    QTMLHLock(data);
    error = FCompressImage(pixels, &r, depth, quality, codecType, nullptr, nullptr, 0, 0, nullptr,
                           showProgress ? kDefaultProgress : nullptr, description, *data);
    if (error == noErr) {
        QTMLClipRect(&r);
        OpenCPicParams header = {r, (*description)->hRes, (*description)->vRes, -2, 0, 0};
        if (PicHandle recorded = QTMLOpenCPicture(&header)) {
            error = DecompressImage(*data, description, pixels, &r, &r, srcCopy, nullptr);
            QTMLClosePicture();
            if (error != noErr)
                QTMLKillPicture(recorded);
            else
                *picture = recorded;
        }
    }
    QTMLHUnlock(data);
    QTMLDisposeHandle(data);
    return error;
}

} // namespace

OSErr COffscreenUtils::CompressOffscreenToPict(PicHandle* picture, GWorldPtr world, short depth,
                                               CodecQ quality, CodecType codecType, Boolean showProgress,
                                               const Rect* part, Boolean temporaryFirst) {
    *picture = nullptr;
    if (!world) return paramErr;
    ImageDescriptionHandle description = nullptr;
    OSErr error = MakeImageDescriptionForPixMap(QTMLGetGWorldPixMap(world), &description);
    if (error != noErr) return error;
    // Always a working copy (of the part, or of the whole world): the recording draws the
    // decompressed image back onto the pixels it compressed. QuickTime's copy keeps rows of any length.
    GWorldPtr working = nullptr;
    error = NewQTOffscreenCopy(&working, world, part, temporaryFirst);
    if (error == noErr) {
        PixMapHandle pixels = QTMLGetGWorldPixMap(working);
        SQTMLPixelsState state(working);
        if (QTMLLockPixels(pixels)) {
            SQTMLGWorldSetter current(working, nullptr);
            Rect r;
            QTMLGetPortBounds(working, &r);
            short d = depth ? depth : GetImageDepth(description);
            if (d >= 33) d = short(d - 32);
            error = RecordCompressed(pixels, r, description, d, quality, codecType, showProgress, picture);
        }
        QTMLDisposeGWorld(working);
    }
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    if (error == noErr && *picture && QTMLGetHandleSize(reinterpret_cast<Handle>(*picture)) <= 10) {
        QTMLKillPicture(*picture);
        *picture = nullptr;
    }
    return error;
}
