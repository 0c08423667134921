// An importer's image turned into something else: a thumbnail fitted into a box or to a maximum
// size, an export through a graphics exporter to a data reference, a handle or a file, a picture at
// the image's own resolution, and the name of its file. The Mac build only.
#include <cstring>

#include "FixMath.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/KPlug.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/ImporterSetters.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/QTCatalogues.h"
#include "imaging/QTExport.h"
#include "imaging/RectUtils.h"
#include "imaging/posix/COffscreen.h"

namespace {

// Thumbnails are made by sizing a COffscreen and drawing the importer into it with DrawInto,
// either straight at the small size or at full size with a later reduction. Exports meet in
// ExportToDataRef; ExportToHandle and ExportToFile only build the data reference for it and clean
// up when it fails. GetAsPictureOfSameResolution in turn relies on ExportToHandle unless the
// source is already a picture. Drawing and exporting change settings of the one shared importer
// component, so these calls must not overlap on the same object.
constexpr OSErr kNoImporter = OSErr(0x8001);
constexpr OSErr kDepthErr = -157;
constexpr OSErr kNoExporter = -2003;
constexpr OSErr kOwnFile = -48; // dupFNErr: the export would overwrite its own source
// 72.0 as a 16.16 number: 0x48 is 72, in the upper half.
constexpr Fixed k72dpi = 0x00480000;
constexpr long kDontColorMatch = 8;

// The offscreen a thumbnail is drawn into: of the depth asked, or of the image's own description at
// 72 dpi.
OSErr NewThumbnailOffscreen(COffscreen** out, ImageDescriptionHandle description, short depth, short w,
                            short h) {
    // A depth of 0, or one that matches the image's, takes the second way, which writes 72 dpi
    // into the caller's description. Callers therefore pass a description they own and read its
    // resolution beforehand.
    if (depth != 0 && !COffscreenUtils::SameOffscreenDepth(depth, (*description)->depth))
        return COffscreenFactory::NewCOffscreen(out, long(depth), w, h, true);
    (*description)->hRes = (*description)->vRes = k72dpi;
    return COffscreenFactory::NewCOffscreen(out, description, w, h, true);
}

// Draws the importer's whole image into an offscreen's world at the given bounds.
OSErr DrawInto(CImporter* importer, COffscreen* offscreen, const Rect& bounds, const Rect& whole) {
    GWorldPtr world = offscreen->GetGWorldPtr();
    SQTMLPixelsState state(world);
    if (!QTMLLockPixels(QTMLGetGWorldPixMap(world))) return noErr;
    SQTMLGWorldSetter current(world, nullptr);
    SImporterGWorldSetter target(importer, world, nullptr);
    // The whole image is mapped onto the bounds, which may reach beyond the offscreen; what lies
    // outside is clipped. GetThumbnail cuts out a part this way.
    SImporterGeometrySetter geometry(importer, &bounds, &whole);
    OSErr error = importer->Draw(); // -8967 comes back as -128
    return error;
}

} // namespace

// Fits the image, or the part in sourceRect, into the box and never enlarges it. With a background
// the picture has the full box size and the image is centred; without one it is only as large as
// the scaled part.
OSErr CImporter::GetThumbnail(PicHandle* picture, short boxWidth, short boxHeight, short depth,
                              const RGBColor* background, const Rect* sourceRect) {
    if (!picture) return paramErr;
    *picture = nullptr;
    if (boxWidth < 0 || boxHeight < 0) return paramErr;
    if (!COffscreenUtils::IsThumbnailDepth(depth)) return kDepthErr;
    ImageDescriptionHandle description = nullptr;
    OSErr error = GetImageDesc(&description);
    if (error != noErr) return error;
    const short W = (*description)->width, H = (*description)->height;
    Rect source = {0, 0, H, W};
    if (sourceRect) source = *sourceRect;
    short sw = short(source.right - source.left), sh = short(source.bottom - source.top);
    // Also keeps zero out of the divisors of the FixRatio calls below.
    if (sw <= 0 || sh <= 0) {
        QTMLDisposeHandle(reinterpret_cast<Handle>(description));
        return paramErr;
    }
    // Starts at 1.0 and can only fall, to the smaller of the two ratios. A part of 400 by 200 in a
    // box of 100 by 100 gives 0.25 and 0.5, so 0.25 is used and 100 by 50 is drawn.
    Fixed scale = 0x10000;
    if (FixRatio(boxWidth, sw) < scale) scale = FixRatio(boxWidth, sw);
    if (FixRatio(boxHeight, sh) < scale) scale = FixRatio(boxHeight, sh);
    short drawnW = sw, drawnH = sh, fullW = W, fullH = H, left = source.left, top = source.top;
    if (scale != 0x10000) {
        // The whole image and the part's corner take the same scale, so the part still lines up.
        // With an image 800 wide and a part from 400 to 800 at 0.25, fullW is 200 and left is 100.
        auto scaled = [scale](short v) { return short(Fix2Long(FixMul(Long2Fix(v), scale))); };
        drawnW = scaled(sw), drawnH = scaled(sh), fullW = scaled(W), fullH = scaled(H);
        left = scaled(source.left), top = scaled(source.top);
    }
    short boxW = drawnW, boxH = drawnH, x = 0, y = 0;
    if (background) {
        boxW = boxWidth, boxH = boxHeight;
        // Half of the free space on each side: a drawn height of 50 in a box of 100 starts at 25.
        x = short(Fix2Long(FixDiv(Long2Fix(boxWidth - drawnW), Long2Fix(2))));
        y = short(Fix2Long(FixDiv(Long2Fix(boxHeight - drawnH), Long2Fix(2))));
    }
    Rect bounds = {0, 0, fullH, fullW};
    // Shifts the whole image so that the part's corner lands on x, y. In the example of 800 pixels
    // without a background, the bounds run from -100 to 100 and the left half falls outside the
    // offscreen.
    OffsetRect(&bounds, short(x - left), short(y - top));
    COffscreen* offscreen = nullptr;
    error = NewThumbnailOffscreen(&offscreen, description, depth, boxW, boxH);
    if (error == noErr) {
        if (background) {
            SQTMLGWorldSetter current(offscreen->GetGWorldPtr(), nullptr);
            SQTMLColorState colours;
            Rect box = {0, 0, boxH, boxW};
            RGBBackColor(background);
            EraseRect(&box);
            const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
            RGBBackColor(&white);
            // White goes under the image's own area, so pixels the image leaves undrawn show white
            // and not the background colour. Both fills must come before the drawing.
            EraseRect(&bounds);
        }
        const Rect whole = {0, 0, H, W};
        error = importer ? DrawInto(this, offscreen, bounds, whole) : kNoImporter;
        if (error == noErr) error = offscreen->GetAsPict(picture, nullptr, true);
    }
    // The pointer starts as null and deleting null does nothing, so this also serves when no
    // offscreen was made.
    delete offscreen;
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

OSErr CImporter::CreateThumbnail(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth,
                                 long quality) {
    // These two kinds are drawn directly at thumbnail size; the others first need an offscreen as
    // large as the image.
    if (IsJPEGImporter() || IsJP2Importer())
        return CreateThumbnailStd(thumbnail, maxWidth, maxHeight, depth, quality);
    return CreateThumbnailThruOffscreen(thumbnail, maxWidth, maxHeight, depth, quality);
}

// Draws once, straight into an offscreen of the final size. The caller owns the result, which is
// handed over only on success.
OSErr CImporter::CreateThumbnailStd(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth,
                                    long quality) {
    if (!thumbnail) return paramErr;
    *thumbnail = nullptr;
    if (maxWidth < 0 || maxHeight < 0) return paramErr;
    if (!COffscreenUtils::IsThumbnailDepth(depth)) return kDepthErr;
    // Zero counts as "not given" and becomes the normal codec quality.
    if (quality == 0) quality = 512;
    ImageDescriptionHandle description = nullptr;
    OSErr error = GetImageDesc(&description);
    if (error != noErr) return error;
    short w = 0, h = 0;
    Fixed hScale = 0, vScale = 0;
    const ImageDescription& d = **description;
    // The resolution has to be read here, since NewThumbnailOffscreen may overwrite it with 72
    // dpi. The reference d points into a relocatable handle and is not used again after the
    // allocation.
    CalcThumbnailSize(d.width, d.height, d.hRes, d.vRes, maxWidth, maxHeight, &w, &h, &hScale, &vScale);
    const Rect whole = {0, 0, d.height, d.width}, bounds = {0, 0, h, w};
    COffscreen* made = nullptr;
    error = NewThumbnailOffscreen(&made, description, depth, w, h);
    if (error == noErr) {
        SImporterQualitySetter q(this, UInt32(quality));
        error = DrawInto(this, made, bounds, whole);
    }
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    if (error != noErr) {
        delete made;
        return error;
    }
    *thumbnail = made;
    return noErr;
}

// Draws the image at its own size and lets that offscreen make the thumbnail. The caller's quality
// applies only to the second step; the first uses the highest one.
OSErr CImporter::CreateThumbnailThruOffscreen(COffscreen** thumbnail, short maxWidth, short maxHeight,
                                              short depth, long quality) {
    if (!thumbnail) return paramErr;
    *thumbnail = nullptr;
    if (maxWidth < 0 || maxHeight < 0) return paramErr;
    if (depth < 0 || depth > 40) return kDepthErr;
    if (quality == 0) quality = 512;
    ImageDescriptionHandle description = nullptr;
    OSErr error = GetImageDesc(&description);
    if (error != noErr) return error;
    // Depths above 32 are greys, with 32 added to the bit count: 40 means 8 bits, 34 means 2.
    auto counted = [](short d) { return d > 32 ? short(d - 32) : d; };
    const short own = COffscreenUtils::GetImageDepth(description);
    const short w = (*description)->width, h = (*description)->height;
    COffscreen* full = nullptr;
    // The full-size offscreen takes the larger bit count. An 8-bit image asked for at 32 is drawn
    // at 32; a 24-bit one asked for at 40 keeps its own depth, as 24 is not below 8. A depth of 0
    // always ends here.
    if (counted(own) >= counted(depth))
        error = COffscreenFactory::NewCOffscreen(&full, description, w, h, true);
    else
        error = COffscreenFactory::NewCOffscreen(&full, long(depth), w, h, true);
    if (error == noErr) {
        const Rect whole = {0, 0, h, w};
        SImporterQualitySetter q(this, 1023);
        SImporterGraphicsModeSetter m(this, 0);
        error = DrawInto(this, full, whole, whole);
    }
    if (error == noErr) error = full->CreateThumbnail(thumbnail, maxWidth, maxHeight, depth, quality);
    delete full;
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

OSErr CImporter::CreateThumbnailPict(PicHandle* picture, short maxWidth, short maxHeight, short depth,
                                     long quality) {
    if (!picture) return paramErr;
    *picture = nullptr;
    COffscreen* thumbnail = nullptr;
    OSErr error = CreateThumbnail(&thumbnail, maxWidth, maxHeight, depth, quality);
    if (error != noErr) return error;
    error = thumbnail->GetAsPict(picture, nullptr, true);
    // The thumbnail is only a step on the way and is freed whether or not the picture could be
    // made.
    delete thumbnail;
    return error;
}

// ---- export

OSErr CImporter::ExportToDataRef(Handle dataRef, OSType dataRefType, Component exporter, Handle* settings,
                                 unsigned long flags) {
    if (!importer) return kNoImporter;
    OSErr error = LoadImageDesc();
    if (error != noErr) return error;
    // Describes the source to the exporter, at first the importer itself. Profile and metadata are
    // added below and stay in place if the source is switched to raw data.
    GraphicInput input = {kGraphicInputImporter, importer, 0, nullptr, nullptr, nullptr};
    long savedFlags = 0;
    bool flagsChanged = false;
    if (flags & kExportEmbedProfile) {
        if (!profile) LoadProfile();
        input.profile = profile;
        // The upper half of the version holds 0x0650 for 6.5. From there on the importer's colour
        // matching is turned off, so the pixels stay in the colour space of the profile that goes
        // with them. The flag is touched only if it was clear.
        if ((gQuickTimeVersion >> 16) >= 0x0650 && GraphicsImportGetFlags(importer, &savedFlags) == noErr &&
            !(savedFlags & kDontColorMatch)) {
            GraphicsImportSetFlags(importer, savedFlags | kDontColorMatch);
            flagsChanged = true;
        }
    }
    if (flags & kExportMetadata) {
        if (!metadata) LoadMetaData();
        input.userData = metadata;
    }
    const bool pdf = IsPDFImporter() && imageDesc && (*imageDesc)->cType == FOUR_CHAR_CODE("pdf ");
    // With repairFlags set, or for PDF data, the exporter gets the bytes from GetCompressedData
    // with imageDesc instead of the importer.
    if (repairFlags == 0 && !pdf) {
        error = QTUtils_ExportToDataRef(&input, dataRef, dataRefType, exporter, settings, flags);
    } else {
        Handle raw = nullptr;
        error = GetCompressedData(&raw);
        if (error == noErr) {
            // The input carries a plain pointer into this handle, so the block must not move until
            // the export has returned.
            QTMLHLock(raw);
            input.kind = kGraphicInputPtr;
            input.source = *raw;
            input.size = long(QTMLGetHandleSize(raw));
            input.description = imageDesc;
            error = QTUtils_ExportToDataRef(&input, dataRef, dataRefType, exporter, settings, flags);
            QTMLDisposeHandle(raw);
        }
    }
    // Reached after a failed export too, so the importer does not keep the changed flag.
    if (flagsChanged) GraphicsImportSetFlags(importer, savedFlags);
    return error;
}

// A handle already in *out is disposed first, so the caller must pass in either null or a valid
// handle. The new one belongs to the caller.
OSErr CImporter::ExportToHandle(Handle* out, OSType fileType, Handle* settings, unsigned long flags) {
    if (!out) return paramErr;
    if (*out) QTMLDisposeHandle(*out);
    *out = nullptr;
    Component exporter = QTUtils_GetComponent(GraphicsExporterComponentType, fileType);
    if (!exporter) return kNoExporter;
    // Starts empty; the exporter grows it as it writes.
    Handle data = QTMLNewHandle(0);
    if (!data) return memFullErr;
    Handle ref = nullptr;
    // A reference of type 'hndl' is a handle whose contents are the target handle itself, so the
    // value of the variable is copied, not the data. Disposing the reference later leaves the data
    // alone.
    OSErr error = QTMLPtrToHand(&data, &ref, long(sizeof(Handle)));
    if (error != noErr) {
        QTMLDisposeHandle(data);
        return error;
    }
    error = ExportToDataRef(ref, FOUR_CHAR_CODE("hndl"), exporter, settings, flags);
    QTMLDisposeHandle(ref);
    if (error != noErr) {
        QTMLDisposeHandle(data);
        return error;
    }
    *out = data;
    return noErr;
}

OSErr CImporter::ExportToFile(const FSSpec* file, OSType fileType, Handle* settings, unsigned long flags) {
    if (!file) return paramErr;
    // Looked up before anything is deleted, so an unsupported type leaves an existing file in
    // place.
    Component exporter = QTUtils_GetComponent(GraphicsExporterComponentType, fileType);
    if (!exporter) return kNoExporter;
    FSSpec own;
    // The image is still read from its source during the export, so deleting that file first would
    // destroy it.
    if (importer && GraphicsImportGetDataFile(importer, &own) == noErr && SameQTMLFile(&own, file))
        return kOwnFile;
    // Clears the way for the new file; a file that does not exist is no error.
    OSErr error = FSpDelete(file);
    if (error != noErr && error != fnfErr) return error;
    AliasHandle alias = nullptr;
    error = QTNewAlias(file, &alias, true);
    // The target was just deleted, so fnfErr is expected here; the alias still tells the exporter
    // where to create the file.
    if (error == noErr || error == fnfErr) {
        error = ExportToDataRef(reinterpret_cast<Handle>(alias), FOUR_CHAR_CODE("alis"), exporter, settings,
                                flags);
        // Removes whatever a failed export has left behind.
        if (error != noErr) FSpDelete(file);
    }
    if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    return error;
}

// ---- pictures and names

OSErr CImporter::GetAsPictureOfSameResolution(PicHandle* picture) {
    if (!picture) return paramErr;
    // As in ExportToHandle, the old value is disposed and must be null or valid.
    if (*picture) QTMLDisposeHandle(reinterpret_cast<Handle>(*picture));
    *picture = nullptr;
    OSErr error = LoadImageDesc();
    if (error != noErr) return error;
    if (!importer || !imageDesc) return kNoImporter;
    Handle bytes = nullptr;
    if (IsPICTImporter()) {
        error = GetCompressedData(&bytes);
        if (error != noErr) return error;
        // Looks for the end opcode 00 FF six bytes before the end. With 1000 bytes it sits at 992
        // and 993, and the size becomes 994; data that already ends in 00 FF is left as it is.
        const Size n = QTMLGetHandleSize(bytes);
        const UInt8* p = reinterpret_cast<const UInt8*>(*bytes);
        // A host trailer after the end-of-picture opcode is cut off.
        if (n >= 8 && p[n - 8] == 0x00 && p[n - 7] == 0xFF && !(p[n - 2] == 0x00 && p[n - 1] == 0xFF)) {
            QTMLSetHandleSize(bytes, n - 6);
            error = QTMLMemError();
        }
    } else {
        error = ExportToHandle(&bytes, FOUR_CHAR_CODE("PICT"), nullptr, 3);
        if (error == noErr) {
            const Size n = QTMLGetHandleSize(bytes);
            // A PICT file starts with a 512-byte header that a picture in memory does not have, so
            // anything shorter cannot be one.
            if (n < 512) {
                error = paramErr;
            } else {
                // The ranges overlap, hence memmove. Of 2000 bytes, 1488 move to the front and the
                // handle is then cut to that size.
                std::memmove(*bytes, *bytes + 512, size_t(n - 512));
                QTMLSetHandleSize(bytes, n - 512);
                error = QTMLMemError();
            }
        }
    }
    if (error != noErr) {
        if (bytes) QTMLDisposeHandle(bytes);
        return error;
    }
    *picture = reinterpret_cast<PicHandle>(bytes);
    return noErr;
}

OSErr CImporter::GetFileName(Str255 name) {
    if (!name) return paramErr;
    // Set before the first failure exit that follows, so a caller who ignores the error still
    // finds a valid, empty string.
    name[0] = 0;
    if (!importer) return kNoImporter;
    Handle ref = nullptr;
    OSType type = 0;
    OSErr error = OSErr(GraphicsImportGetDataReference(importer, &ref, &type));
    if (error != noErr) return error;
    error = QTUtils_GetDataRefFileName(ref, type, name);
    // The importer hands out a reference that the caller must dispose.
    if (ref) QTMLDisposeHandle(ref);
    return error;
}

OSErr CImporter::GetBaseFileName(Str255 name) {
    Str255 full;
    OSErr error = GetFileName(full);
    if (name) GetBaseFileNamePStr(full, name);
    return error;
}

// The buffer needs room for 255 characters and the closing zero. On an error it receives an empty
// string; with a null name only the error code is returned.
OSErr CImporter::GetFileNameC(char* name) {
    Str255 p;
    OSErr error = GetFileName(p);
    if (name) {
        if (error != noErr) p[0] = 0;
        CopyP2CStr(p, name);
    }
    return error;
}
