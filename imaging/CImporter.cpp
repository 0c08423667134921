// Graphics importer objects and their factory; the description repairs and drawing are in
// ImporterDrawing.cpp.
#include "imaging/CImporter.h"

#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/KPlug.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/generic_list.h"
#include "imaging/Handles.h"
#include "imaging/QTCatalogues.h"

namespace {

// Opens QuickTime graphics importer components, gives them private copies of image data, and
// records components and wrapper objects in two static lists. The data forms copy or convert their
// input to a QuickTime-memory handle, which one shared helper attaches to a newly opened
// component. The object forms make a CImporter, register it, and run the matching component form
// on its importer field. Destruction acts only on registered entries and, for a component, also
// disposes the data handle it read from. A CImporter caches facts about the current image and
// drops them when another image is chosen.
constexpr OSErr kNoImporter = OSErr(0x8001); // the no-importer answer, cut to an OSErr
constexpr OSType kPict = FOUR_CHAR_CODE("PICT");
constexpr OSErr kNeedsQuickTime4 = OSErr(0x0005); // 0x10005, cut to an OSErr

// Images of a multi-image file came with QuickTime 4.0.
bool BeforeQuickTime4() {
    // Only the high half of the version is compared: 0x03028000 shifts to 0x0302, which is below
    // 0x0400, while 0x04008000 shifts to 0x0400, which is not.
    return (gQuickTimeVersion >> 16) < 0x0400;
}

// A copy of a buffer in QuickTime memory.
OSErr BufferToQTMLHandle(const void* buffer, long size, Handle* out) {
    *out = QTMLNewHandle(size);
    // memFullErr stands in when QTMLMemError reports nothing, so a missing handle never comes back
    // as noErr.
    if (!*out) return QTMLMemError() ? QTMLMemError() : OSErr(memFullErr);
    std::memcpy(**out, buffer, size_t(size));
    return noErr;
}

// Opens the importer and gives it the prepared data; the component is registered whatever happens.
OSErr OpenOnData(OSType subtype, Handle data, GraphicsImportComponent* importer) {
    // This function takes over data: after the call it belongs to the importer or is already
    // disposed, so callers must not touch it again.
    OSErr error = noErr;
    {
        // The port setter covers just the open; it goes out of scope at the end of this block,
        // before the data is attached.
        SQTMLWMgrPortSetter port;
        *importer = OpenDefaultComponent(GraphicsImporterComponentType, subtype);
        error = *importer ? noErr : OSErr(cantFindHandler);
    }
    if (error == noErr && *importer) {
        // The importer keeps reading from this handle while it is open, so the Memory Manager must
        // not purge it.
        QTMLHNoPurge(data);
        error = QTUtils_SetGraphicsImporterDataHandleThruDataRef(*importer, data);
    }
    // This covers both failures, no component found and data refused; the callers keep no other
    // reference through which the copy could be freed.
    if (error != noErr) QTMLDisposeHandle(data);
    if (*importer) CImporterFactory::LinkComponent(*importer);
    return error;
}

// Shared body of the object forms: make is a callable that opens a component into the field it is
// given and returns the error.
template <typename Make> OSErr MakeObject(CImporter** out, Make make) {
    *out = nullptr;
    // Going through the fImporterFactory pointer and the virtual CreateImporter lets a replacement
    // factory supply a subclass of CImporter.
    CImporter* object =
        CImporterFactory::fImporterFactory ? CImporterFactory::fImporterFactory->CreateImporter() : nullptr;
    if (!object) return memFullErr;
    *out = object;
    // The object is stored in *out and registered before the open is tried, so a failed open still
    // leaves the caller an object to destroy, one whose importer may be null.
    CImporterFactory::LinkImporter(object);
    return make(&object->importer);
}

} // namespace

CImporterFactory gImporterFactory;
CImporterFactory* CImporterFactory::fImporterFactory = &gImporterFactory;
generic_list* CImporterFactory::fImporters = nullptr;
generic_list* CImporterFactory::fComponents = nullptr;

// ---- CImporter

CImporter::CImporter()
    : importer(nullptr), imageDesc(nullptr), metadata(nullptr), profile(nullptr), componentDesc(),
      imageFlags(nullptr), pageIndex(nullptr), repairFlags(0) {
    // A zero componentType is what LoadComponentDescription takes to mean not loaded yet.
    std::memset(&componentDesc, 0, sizeof componentDesc);
}

CImporter::~CImporter() {
    // The factory closes the component only if it is registered, and disposes its data with it.
    if (importer) CImporterFactory::DestroyImporter(importer);
    importer = nullptr;
    ReleaseCaches();
    if (imageFlags) QTMLDisposeHandle(imageFlags);
    imageFlags = nullptr;
    if (pageIndex) QTMLDisposeHandle(pageIndex);
    pageIndex = nullptr;
}

// Each pointer is cleared after its release, so a second call does nothing and the next load
// starts afresh. imageFlags, pageIndex and componentDesc are left alone and so survive a change of
// image.
void CImporter::ReleaseCaches() {
    if (imageDesc) QTMLDisposeHandle(reinterpret_cast<Handle>(imageDesc));
    imageDesc = nullptr;
    if (metadata) DisposeUserData(metadata);
    metadata = nullptr;
    if (profile) QTMLDisposeHandle(profile);
    profile = nullptr;
}

OSErr CImporter::CountImages(long* count) {
    if (count) *count = 0;
    // The version test comes before the importer test, so an old QuickTime gives kNeedsQuickTime4
    // even when there is no importer.
    if (BeforeQuickTime4()) return kNeedsQuickTime4;
    if (!importer) return kNoImporter;
    // n starts at zero, so a call that fails without writing it reports no images.
    unsigned long n = 0;
    OSErr error = OSErr(GraphicsImportGetImageCount(importer, &n));
    if (count) *count = long(n);
    return error;
}

OSErr CImporter::GetCurrentImage(long* index) {
    if (index) *index = 0;
    if (BeforeQuickTime4()) return kNeedsQuickTime4;
    if (!importer) return kNoImporter;
    unsigned long n = 0;
    OSErr error = OSErr(GraphicsImportGetImageIndex(importer, &n));
    if (index) *index = long(n);
    return error;
}

OSErr CImporter::SetCurrentImage(long index) {
    if (BeforeQuickTime4()) return kNeedsQuickTime4;
    if (!importer) return kNoImporter;
    unsigned long current = 0;
    OSErr error = OSErr(GraphicsImportGetImageIndex(importer, &current));
    if (error != noErr) return error;
    // Choosing the image that is already current keeps the caches, the matrix and the source
    // rectangle as they are.
    if (long(current) == index) return noErr;
    // The caches describe the image being left. They go before the switch, so if it fails they are
    // merely empty and have to be loaded again.
    ReleaseCaches();
    error = OSErr(GraphicsImportSetImageIndex(importer, (unsigned long)index));
    if (error != noErr) return error;
    // A null matrix sets the identity, so the previous image's scaling or offset does not carry
    // over.
    GraphicsImportSetMatrix(importer, nullptr);
    Rect natural = {0, 0, 0, 0};
    // The source rectangle is reset to the whole new image. If the bounds can't be read it stays
    // as it was, and the switch still counts as successful.
    if (GraphicsImportGetNaturalBounds(importer, &natural) == noErr)
        GraphicsImportSetSourceRect(importer, &natural);
    return noErr;
}

OSErr CImporter::LoadComponentDescription() {
    if (componentDesc.componentType != 0) return noErr;
    if (!importer) return kNoImporter;
    Component c = reinterpret_cast<Component>(importer);
    // An alias is resolved first so that the subtype tests see the real component; if nothing is
    // resolved, the importer itself is asked.
    Component target = ResolveComponentAlias(c);
    return OSErr(GetComponentInfo(target ? target : c, &componentDesc, nullptr, nullptr, nullptr));
}

Boolean CImporter::IsPICTImporter() {
    // The error can be ignored: without an importer the description stays zeroed and the
    // comparison is false.
    LoadComponentDescription();
    return componentDesc.componentSubType == kPict;
}

OSErr CImporter::GetNaturalBounds(Rect* bounds) {
    if (bounds) *bounds = {0, 0, 0, 0};
    if (!importer) return kNoImporter;
    return OSErr(GraphicsImportGetNaturalBounds(importer, bounds));
}

OSErr CImporter::GetImageDesc(ImageDescriptionHandle* description) {
    if (!description) return paramErr;
    *description = nullptr;
    OSErr error = LoadImageDesc();
    // A load that succeeds but leaves no description returns noErr with a null result, so callers
    // must check both.
    if (error != noErr || !imageDesc) return error;
    Handle copy = nullptr;
    // The caller gets its own copy to dispose, because ReleaseCaches may free the cached one at
    // any change of image.
    error = CopyQTMLHandle(reinterpret_cast<Handle>(imageDesc), &copy);
    *description = reinterpret_cast<ImageDescriptionHandle>(copy);
    return error;
}

OSErr CImporter::GetSize(Point* size) {
    if (size) *size = {0, 0};
    OSErr error = LoadImageDesc();
    // A Point holds the vertical value first, so an image 640 wide and 480 high gives {480, 640}.
    if (size && imageDesc) *size = {(*imageDesc)->height, (*imageDesc)->width};
    return error;
}

// ---- CImporterFactory

CImporter* CImporterFactory::CreateImporter() {
    return new CImporter();
}

void CImporterFactory::InitFactory() {
    if (!fImporters) initialize_list(&fImporters);
    if (!fComponents) initialize_list(&fComponents);
}

void CImporterFactory::DeinitFactory() {
    if (fImporters) {
        // Peeking does not remove the entry; the loop ends because DestroyImporter unlinks it.
        // Objects go first, since each one closes and unlinks its own component, leaving only bare
        // components for the second loop.
        while (CImporter* object = static_cast<CImporter*>(peek_at_beginning(fImporters)))
            DestroyImporter(object);
    }
    if (fComponents) {
        while (void* c = peek_at_beginning(fComponents))
            DestroyImporter(static_cast<GraphicsImportComponent>(c));
    }
    if (fImporters) destroy_list(&fImporters);
    if (fComponents) destroy_list(&fComponents);
    // With null pointers, the next link builds new lists through InitFactory.
    fImporters = fComponents = nullptr;
}

OSErr CImporterFactory::NewImporter(OSType subtype, GraphicsImportComponent* importer) {
    *importer = nullptr;
    OSErr error = noErr;
    {
        SQTMLWMgrPortSetter port;
        *importer = OpenDefaultComponent(GraphicsImporterComponentType, subtype);
        error = *importer ? noErr : OSErr(cantFindHandler);
    }
    // This form attaches no data; the component is registered so that DestroyImporter will accept
    // it.
    if (*importer) LinkComponent(*importer);
    return error;
}

OSErr CImporterFactory::NewImporterForData(Handle data, OSType subtype, GraphicsImportComponent* importer) {
    *importer = nullptr;
    if (!data) return nilHandleErr;
    Handle copy = nullptr;
    // The importer works on a copy, so the caller keeps its handle and may change or dispose it
    // afterwards.
    OSErr error = CopyQTMLHandle(data, &copy);
    if (error != noErr) return error;
    return OpenOnData(subtype, copy, importer);
}

OSErr CImporterFactory::NewImporterForASIData(Handle data, OSType subtype,
                                              GraphicsImportComponent* importer) {
    *importer = nullptr;
    if (!data) return nilHandleErr;
    Handle copy = nullptr;
    OSErr error = CopyASIHandleToQTMLHandle(data, &copy);
    if (error != noErr) return error;
    return OpenOnData(subtype, copy, importer);
}

OSErr CImporterFactory::NewImporterForBuffer(const void* buffer, long size, OSType subtype,
                                             GraphicsImportComponent* importer) {
    *importer = nullptr;
    if (!buffer || size < 1) return nilHandleErr;
    Handle copy = nullptr;
    // The bytes are copied at once, so the buffer need not outlive the call.
    OSErr error = BufferToQTMLHandle(buffer, size, &copy);
    if (error != noErr) return error;
    return OpenOnData(subtype, copy, importer);
}

OSErr CImporterFactory::NewImporterForPict(PicHandle picture, GraphicsImportComponent* importer) {
    *importer = nullptr;
    if (!picture) return nilHandleErr;
    Handle data = nullptr;
    // The picture becomes a new handle of PICT file data, which OpenOnData then owns; the caller's
    // picture is not handed over.
    OSErr error = QTMLPictToQTMLPictData(picture, &data);
    if (error != noErr) return error;
    return OpenOnData(kPict, data, importer);
}

OSErr CImporterFactory::NewImporterForASIPict(PicHandle picture, GraphicsImportComponent* importer) {
    *importer = nullptr;
    if (!picture) return nilHandleErr;
    Handle data = nullptr;
    OSErr error = ASIPictToQTMLPictData(picture, &data);
    if (error != noErr) return error;
    return OpenOnData(kPict, data, importer);
}

OSErr CImporterFactory::NewImporter(OSType subtype, CImporter** importer) {
    // The lambda's argument is a GraphicsImportComponent*, which selects the component overload
    // and not this one again.
    return MakeObject(importer, [&](GraphicsImportComponent* ci) { return NewImporter(subtype, ci); });
}

OSErr CImporterFactory::NewImporterForData(Handle data, OSType subtype, CImporter** importer) {
    *importer = nullptr;
    // The input is tested here as well as in the component form, so bad input creates and
    // registers no object.
    if (!data) return nilHandleErr;
    return MakeObject(importer,
                      [&](GraphicsImportComponent* ci) { return NewImporterForData(data, subtype, ci); });
}

OSErr CImporterFactory::NewImporterForASIData(Handle data, OSType subtype, CImporter** importer) {
    *importer = nullptr;
    if (!data) return nilHandleErr;
    return MakeObject(importer,
                      [&](GraphicsImportComponent* ci) { return NewImporterForASIData(data, subtype, ci); });
}

OSErr CImporterFactory::NewImporterForBuffer(const void* buffer, long size, OSType subtype,
                                             CImporter** importer) {
    *importer = nullptr;
    if (!buffer || size < 1) return nilHandleErr;
    return MakeObject(importer, [&](GraphicsImportComponent* ci) {
        return NewImporterForBuffer(buffer, size, subtype, ci);
    });
}

OSErr CImporterFactory::NewImporterForPict(PicHandle picture, CImporter** importer) {
    *importer = nullptr;
    if (!picture) return nilHandleErr;
    return MakeObject(importer, [&](GraphicsImportComponent* ci) { return NewImporterForPict(picture, ci); });
}

OSErr CImporterFactory::NewImporterForASIPict(PicHandle picture, CImporter** importer) {
    *importer = nullptr;
    if (!picture) return nilHandleErr;
    return MakeObject(importer,
                      [&](GraphicsImportComponent* ci) { return NewImporterForASIPict(picture, ci); });
}

void CImporterFactory::DestroyImporter(CImporter* importer) {
    // A pointer missing from the list is ignored, which covers an object that was already
    // destroyed.
    if (!importer || !IsAnImporter(importer)) return;
    UnlinkImporter(importer);
    delete importer;
}

void CImporterFactory::DestroyImporter(GraphicsImportComponent importer) {
    if (!importer || !IsAComponent(importer)) return;
    UnlinkComponent(importer);
    Handle data = nullptr;
    // The handle must be fetched while the component is still open; if it can't be, there is
    // nothing to dispose here.
    if (GraphicsImportGetDataHandle(importer, &data) != noErr) data = nullptr;
    CloseComponent(importer);
    // The data goes after the close because the component may use it until then.
    if (data) QTMLDisposeHandle(data);
}

void CImporterFactory::LinkImporter(CImporter* importer) {
    InitFactory();
    // The membership test keeps entries unique, so a single unlink is enough to remove one.
    if (importer && !is_in_list(fImporters, importer)) add_to_end(fImporters, importer);
}

void CImporterFactory::UnlinkImporter(CImporter* importer) {
    if (fImporters && importer) remove_from_list(fImporters, importer);
}

Boolean CImporterFactory::IsAnImporter(CImporter* importer) {
    return fImporters && importer && is_in_list(fImporters, importer);
}

void CImporterFactory::LinkComponent(GraphicsImportComponent importer) {
    InitFactory();
    if (importer && !is_in_list(fComponents, importer)) add_to_end(fComponents, importer);
}

void CImporterFactory::UnlinkComponent(GraphicsImportComponent importer) {
    if (fComponents && importer) remove_from_list(fComponents, importer);
}

Boolean CImporterFactory::IsAComponent(GraphicsImportComponent importer) {
    return fComponents && importer && is_in_list(fComponents, importer);
}
