// CImporter's forwards to its QuickTime importer, its format tests and the replacement and reading of
// its data. Each answers 0x80008001 (cut to an OSErr) when the object has no importer.
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/QTCatalogues.h"

namespace {

// The low 16 bits of 0x80008001, which as a signed 16-bit OSErr read -32767.
constexpr OSErr kNoImporter = OSErr(0x8001);
// What QuickTime answers when a progress procedure stops the drawing; Draw turns it into
// userCanceledErr.
constexpr OSErr kDrawingAborted = -8967;
// The first two columns are 16.16 fixed point, where 0x10000 is 1.0, and the last is 2.30, where
// 1.0 is 0x40000000.
const MatrixRecord kIdentity = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x40000000}}};

} // namespace

// The format tests compare the component's subtype, a four-character code padded with spaces, so
// "jp2 " and "PDF " need their trailing blank. They tell which importer was chosen and do not look
// at the image data.
Boolean CImporter::IsOfSubtype(OSType subtype) {
    LoadComponentDescription();
    return componentDesc.componentSubType == subtype;
}

Boolean CImporter::IsJP2Importer() {
    return IsOfSubtype(FOUR_CHAR_CODE("jp2 "));
}
Boolean CImporter::IsPDFImporter() {
    return IsOfSubtype(FOUR_CHAR_CODE("PDF "));
}
Boolean CImporter::IsTIFFImporter() {
    return IsOfSubtype(FOUR_CHAR_CODE("TIFF"));
}
Boolean CImporter::IsFlashPixImporter() {
    return IsOfSubtype(FOUR_CHAR_CODE("FPix"));
}
Boolean CImporter::IsJPEGImporter() {
    return IsOfSubtype(FOUR_CHAR_CODE("JPEG"));
}

// The Component Manager accepts an open instance where it asks for a component, which is what the
// cast relies on.
OSErr CImporter::GetImportComponentInfo(ComponentDescription* description, Handle name, Handle info,
                                        Handle icon) {
    if (!importer) return kNoImporter;
    return OSErr(GetComponentInfo(reinterpret_cast<Component>(importer), description, name, info, icon));
}

// Answers false instead of an error without an importer, so callers can test for an optional call
// in one step.
Boolean CImporter::CanDo(short selector) {
    return importer &&
           ComponentFunctionImplemented(importer, selector) != 0; // QuickTime's CallComponentCanDo
}

// As in the other forwards, QuickTime's 32-bit ComponentResult is cut to its low 16 bits, which
// keeps the ordinary Mac error codes intact.
OSErr CImporter::GetDataRef(Handle* dataRef, OSType* dataRefType) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetDataReference(importer, dataRef, dataRefType));
}

OSErr CImporter::GetDataFile(FSSpec* file) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetDataFile(importer, file));
}

OSErr CImporter::GetDataOffsetAndLimit(unsigned long* offset, unsigned long* limit) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetDataReferenceOffsetAndLimit(importer, offset, limit));
}

// Moving the window changes which bytes form the image, so what was learnt from the old window is
// dropped first. The caches go even when there is no importer or QuickTime refuses the new window;
// the next query then loads them again.
OSErr CImporter::SetDataOffsetAndLimit(unsigned long offset, unsigned long limit) {
    ReleaseDataCaches();
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetDataReferenceOffsetAndLimit(importer, offset, limit));
}

// The place of the image data in the data reference; offset and size can be handed on to ReadData,
// as GetCompressedData does.
OSErr CImporter::GetDataOffsetAndSize(unsigned long* offset, unsigned long* size) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetDataOffsetAndSize(importer, offset, size));
}

OSErr CImporter::ReadData(void* buffer, unsigned long offset, unsigned long size) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportReadData(importer, buffer, offset, size));
}

OSErr CImporter::Validate(Boolean* valid) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportValidate(importer, valid));
}

OSErr CImporter::SetMatrix(const MatrixRecord* matrix) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetMatrix(importer, matrix));
}

// The result is preset to the identity, so a caller that ignores the error still holds a usable
// matrix. The other getters with presets work alike: empty rectangles, null worlds, mode 0 with a
// white colour, quality 0.
OSErr CImporter::GetMatrix(MatrixRecord* matrix) {
    if (matrix) *matrix = kIdentity;
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetMatrix(importer, matrix));
}

OSErr CImporter::SetSourceRect(const Rect* source) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetSourceRect(importer, source));
}

OSErr CImporter::GetSourceRect(Rect* source) {
    if (source) *source = {0, 0, 0, 0};
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetSourceRect(importer, source));
}

OSErr CImporter::SetBounds(const Rect* bounds) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetBoundsRect(importer, bounds));
}

OSErr CImporter::GetBounds(Rect* bounds) {
    if (bounds) *bounds = {0, 0, 0, 0};
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetBoundsRect(importer, bounds));
}

OSErr CImporter::SetGWorld(CGrafPtr world, GDHandle device) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetGWorld(importer, world, device));
}

OSErr CImporter::GetGWorld(CGrafPtr* world, GDHandle* device) {
    if (world) *world = nullptr;
    if (device) *device = nullptr;
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetGWorld(importer, world, device));
}

OSErr CImporter::SetGraphicsMode(long mode, const RGBColor* opColor) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetGraphicsMode(importer, mode, opColor));
}

OSErr CImporter::GetGraphicsMode(long* mode, RGBColor* opColor) {
    if (mode) *mode = 0;
    if (opColor) *opColor = {0xFFFF, 0xFFFF, 0xFFFF};
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetGraphicsMode(importer, mode, opColor));
}

OSErr CImporter::SetQuality(UInt32 quality) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetQuality(importer, quality));
}

OSErr CImporter::GetQuality(UInt32* quality) {
    if (quality) *quality = 0;
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetQuality(importer, quality));
}

// A stop asked for by the user comes back as userCanceledErr, so callers need to test only that
// code and not QuickTime's own; other results pass unchanged.
OSErr CImporter::Draw() {
    if (!importer) return kNoImporter;
    OSErr error = OSErr(GraphicsImportDraw(importer));
    return error == kDrawingAborted ? OSErr(userCanceledErr) : error;
}

OSErr CImporter::SetProgress(ICMProgressProcRecordPtr progress) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportSetProgressProc(importer, progress));
}

OSErr CImporter::GetProgress(ICMProgressProcRecordPtr progress) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetProgressProc(importer, progress));
}

// On success the caller owns the atom container and disposes it; a null list means there is
// nothing to dispose.
OSErr CImporter::GetMIMETypeList(QTAtomContainer* list) {
    if (list) *list = nullptr;
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetMIMETypeList(importer, list));
}

OSErr CImporter::GetAsPicture(PicHandle* picture) {
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetAsPicture(importer, picture));
}

// What was learnt of the data, dropped before the data change.
void CImporter::ReleaseDataCaches() {
    ReleaseCaches();
    // Both handles are set to null after disposal because LoadIndexedImageInfo and
    // LoadPageImageInfo take a non-null handle as already loaded. They go together: pageIndex is
    // computed from imageFlags and would name wrong images if it outlived them.
    if (imageFlags) QTMLDisposeHandle(imageFlags);
    imageFlags = nullptr;
    if (pageIndex) QTMLDisposeHandle(pageIndex);
    pageIndex = nullptr;
}

// Like the data setters below, this drops the caches before it knows whether the change will
// succeed. A failed change therefore costs a reload, while keeping them could leave flags and
// pages that describe other data.
OSErr CImporter::SetDataFile(const FSSpec* file) {
    ReleaseDataCaches();
    if (!importer) return kNoImporter;
    return QTUtils_SetGraphicsImporterDataFileThruDataRef(importer, file);
}

// The factory installs a copy, so data stays the caller's to dispose. A null handle given directly
// here still empties the caches before the factory answers nilHandleErr.
OSErr CImporter::SetDataHandle(Handle data) {
    ReleaseDataCaches();
    if (!importer) return kNoImporter;
    return CImporterFactory::SetImporterData(importer, data);
}

OSErr CImporter::SetPictDataHandle(PicHandle picture) {
    ReleaseDataCaches();
    if (!importer) return kNoImporter;
    return CImporterFactory::SetImporterPictData(importer, picture);
}

OSErr CImporter::SetASIDataHandle(Handle data) {
    ReleaseDataCaches();
    if (!importer) return kNoImporter;
    return CImporterFactory::SetImporterASIData(importer, data);
}

OSErr CImporter::SetASIPictDataHandle(PicHandle picture) {
    ReleaseDataCaches();
    if (!importer) return kNoImporter;
    return CImporterFactory::SetImporterASIPictData(importer, picture);
}

// Passing this selects the factory's CImporter overload, which takes the component out again and
// answers a copy of its data, not the handle the importer reads from.
OSErr CImporter::GetDataHandle(Handle* data) {
    return CImporterFactory::GetImporterData(this, data);
}

OSErr CImporter::GetASIDataHandle(Handle* data) {
    return CImporterFactory::GetImporterASIData(this, data);
}

// Copies just the compressed image, without what surrounds it in the file: for an image of 5000
// bytes at offset 200, the result is 5000 bytes read from 200. *data is both input and output, so
// it must hold null or a QuickTime-memory handle on entry; an old handle is disposed even if the
// read then fails.
OSErr CImporter::GetCompressedData(Handle* data) {
    if (!data) return paramErr;
    if (*data) QTMLDisposeHandle(*data);
    *data = nullptr;
    if (!importer) return kNoImporter;
    unsigned long offset = 0, size = 0;
    OSErr error = OSErr(GraphicsImportGetDataOffsetAndSize(importer, &offset, &size));
    Handle h = nullptr;
    if (error == noErr) error = NewQTMLHandle(&h, Size(size), true);
    if (error != noErr) return error;
    // ReadData gets the bare pointer *h, so the block must not move while QuickTime fills it.
    QTMLHLock(h);
    error = OSErr(GraphicsImportReadData(importer, *h, offset, size));
    QTMLHUnlock(h);
    if (error != noErr) {
        // A partly filled block is not handed out; *data has been null since the old handle went.
        QTMLDisposeHandle(h);
        return error;
    }
    *data = h;
    return noErr;
}
