// The importer factory's creators for files and URLs, and its replacement and copies of an importer's
// data: every block the factory gives an importer is a QuickTime-memory copy that the factory owns.
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/QTCatalogues.h"

namespace {

// The data reference type QuickTime uses for URLs; a reference of this type is a handle holding
// the URL's characters ended by a zero byte.
constexpr OSType kUrl = FOUR_CHAR_CODE("url ");

// Shared body of the creators that answer a CImporter. The object goes to *out and into the
// factory's list before make runs, so a failed open still leaves the caller with a linked object,
// and *out is null only when no factory exists or CreateImporter gave nothing; both cases answer
// memFullErr. make fills the object's own importer field through the component overload of the
// same creator.
template <typename Make> OSErr MakeObject(CImporter** out, Make make) {
    *out = nullptr;
    CImporter* object =
        CImporterFactory::fImporterFactory ? CImporterFactory::fImporterFactory->CreateImporter() : nullptr;
    if (!object) return memFullErr;
    *out = object;
    CImporterFactory::LinkImporter(object);
    return make(&object->importer);
}

// The importer chosen for a 'url ' data reference; the reference is disposed after the call.
OSErr OpenForURLRef(Handle ref, GraphicsImportComponent* importer) {
    OSErr error = noErr;
    {
        // The block limits the port setter's lifetime to the QuickTime call: its destructor has
        // run by the time the reference is disposed and the component linked.
        SQTMLWMgrPortSetter port;
        error = GetGraphicsImporterForDataRef(ref, kUrl, importer);
    }
    QTMLDisposeHandle(ref);
    // Linking hangs on the component and not on the error, so a component that comes back together
    // with an error is still recorded with the factory.
    if (*importer) CImporterFactory::LinkComponent(*importer);
    return error;
}

// The new data of an importer replaces the old, which is disposed once the importer has the new.
OSErr ReplaceData(GraphicsImportComponent importer, Handle prepared) {
    // Fetched before the new handle is set, since afterwards the importer would answer with the
    // new one. ReplaceData owns prepared from here on: it either ends up in the importer or is
    // disposed on the failing path, so callers never dispose it themselves.
    Handle previous = nullptr;
    OSErr error = OSErr(GraphicsImportGetDataHandle(importer, &previous));
    // An importer without a data handle, such as one opened on a file, has nothing to replace;
    // that is a normal start and not a failure.
    if (error == nilHandleErr) {
        previous = nullptr;
        error = noErr;
    }
    if (error != noErr) {
        QTMLDisposeHandle(prepared);
        return error;
    }
    QTMLHNoPurge(prepared);
    error = QTUtils_SetGraphicsImporterDataHandleThruDataRef(importer, prepared);
    if (error != noErr) {
        QTMLDisposeHandle(prepared);
        return error;
    }
    // The old block goes only now, because until the set succeeds the importer still reads from
    // it. The comparison keeps the block just installed from being disposed.
    if (previous && previous != prepared) QTMLDisposeHandle(previous);
    return noErr;
}

// The importer's data handle, none being no error.
OSErr CurrentData(GraphicsImportComponent importer, Handle* data) {
    *data = nullptr;
    // The handle answered here is the importer's own, not a copy; the getters below copy it before
    // it leaves the factory.
    OSErr error = OSErr(GraphicsImportGetDataHandle(importer, data));
    if (error == nilHandleErr) {
        *data = nullptr;
        return noErr;
    }
    return error;
}

} // namespace

OSErr CImporterFactory::NewImporterForFile(const FSSpec* file, GraphicsImportComponent* importer) {
    *importer = nullptr;
    OSErr error = noErr;
    {
        SQTMLWMgrPortSetter port;
        error = GetGraphicsImporterForFile(file, importer);
    }
    if (*importer) LinkComponent(*importer);
    return error;
}

// The lambda receives a GraphicsImportComponent*, which selects the overload above, so the
// CImporter form adds only the wrapping object.
OSErr CImporterFactory::NewImporterForFile(const FSSpec* file, CImporter** importer) {
    return MakeObject(importer, [&](GraphicsImportComponent* ci) { return NewImporterForFile(file, ci); });
}

// The caller's handle is copied because OpenForURLRef disposes the reference it is given; the
// caller keeps url.
OSErr CImporterFactory::NewImporterForURL(Handle url, GraphicsImportComponent* importer) {
    *importer = nullptr;
    Handle ref = nullptr;
    OSErr error = CopyQTMLHandle(url, &ref);
    if (error != noErr) return error;
    return OpenForURLRef(ref, importer);
}

OSErr CImporterFactory::NewImporterForURL(Handle url, CImporter** importer) {
    return MakeObject(importer, [&](GraphicsImportComponent* ci) { return NewImporterForURL(url, ci); });
}

// Takes length characters, which need not end in a zero. A null url is accepted only with length
// 0, which gives a reference holding just the terminator.
OSErr CImporterFactory::NewImporterForURL(const char* url, long length, GraphicsImportComponent* importer) {
    *importer = nullptr;
    if (length < 0 || (!url && length > 0)) return paramErr;
    Handle ref = nullptr;
    // One byte more than the text, for the terminator: "a.b" with length 3 takes 4 bytes, and the
    // zero goes to index 3.
    OSErr error = NewQTMLHandle(&ref, length + 1, false);
    if (error != noErr) return error;
    if (length > 0) std::memcpy(*ref, url, size_t(length));
    (*ref)[length] = 0;
    return OpenForURLRef(ref, importer);
}

OSErr CImporterFactory::NewImporterForURL(const char* url, long length, CImporter** importer) {
    return MakeObject(importer,
                      [&](GraphicsImportComponent* ci) { return NewImporterForURL(url, length, ci); });
}

// The four component setters differ only in how they copy the input into a QuickTime-memory
// handle; ReplaceData then installs that copy. The caller's handle is left alone, and a failed
// copy returns before the importer is touched.
OSErr CImporterFactory::SetImporterData(GraphicsImportComponent importer, Handle data) {
    if (!data) return nilHandleErr;
    Handle copy = nullptr;
    OSErr error = CopyQTMLHandle(data, &copy);
    return error != noErr ? error : ReplaceData(importer, copy);
}

OSErr CImporterFactory::SetImporterASIData(GraphicsImportComponent importer, Handle data) {
    if (!data) return nilHandleErr;
    Handle copy = nullptr;
    OSErr error = CopyASIHandleToQTMLHandle(data, &copy);
    return error != noErr ? error : ReplaceData(importer, copy);
}

OSErr CImporterFactory::SetImporterPictData(GraphicsImportComponent importer, PicHandle picture) {
    if (!picture) return nilHandleErr;
    Handle copy = nullptr;
    OSErr error = QTMLPictToQTMLPictData(picture, &copy);
    return error != noErr ? error : ReplaceData(importer, copy);
}

OSErr CImporterFactory::SetImporterASIPictData(GraphicsImportComponent importer, PicHandle picture) {
    if (!picture) return nilHandleErr;
    Handle copy = nullptr;
    OSErr error = ASIPictToQTMLPictData(picture, &copy);
    return error != noErr ? error : ReplaceData(importer, copy);
}

// The object form goes through the CImporter method so that the object's caches are dropped, and
// that method comes back to the component form above. Null data is refused first, so such a call
// leaves the caches as they were and answers nilHandleErr even when importer is null too.
OSErr CImporterFactory::SetImporterData(CImporter* importer, Handle data) {
    if (!data) return nilHandleErr;
    return importer ? importer->SetDataHandle(data) : paramErr;
}

OSErr CImporterFactory::SetImporterASIData(CImporter* importer, Handle data) {
    if (!data) return nilHandleErr;
    return importer ? importer->SetASIDataHandle(data) : paramErr;
}

OSErr CImporterFactory::SetImporterPictData(CImporter* importer, PicHandle picture) {
    if (!picture) return nilHandleErr;
    return importer ? importer->SetPictDataHandle(picture) : paramErr;
}

OSErr CImporterFactory::SetImporterASIPictData(CImporter* importer, PicHandle picture) {
    if (!picture) return nilHandleErr;
    return importer ? importer->SetASIPictDataHandle(picture) : paramErr;
}

// Answers a copy, so later replacement of the importer's data does not touch what the caller
// holds.
OSErr CImporterFactory::GetImporterData(GraphicsImportComponent importer, Handle* data) {
    *data = nullptr;
    Handle current = nullptr;
    OSErr error = CurrentData(importer, &current);
    return error != noErr ? error : CopyQTMLHandle(current, data);
}

// As GetImporterData, but the copy is made in ASI memory, the counterpart of SetImporterASIData.
OSErr CImporterFactory::GetImporterASIData(GraphicsImportComponent importer, Handle* data) {
    *data = nullptr;
    Handle current = nullptr;
    OSErr error = CurrentData(importer, &current);
    return error != noErr ? error : CopyQTMLHandleToASIHandle(current, data);
}

OSErr CImporterFactory::GetImporterData(CImporter* importer, Handle* data) {
    *data = nullptr;
    return importer ? GetImporterData(importer->importer, data) : paramErr;
}

OSErr CImporterFactory::GetImporterASIData(CImporter* importer, Handle* data) {
    *data = nullptr;
    return importer ? GetImporterASIData(importer->importer, data) : paramErr;
}
