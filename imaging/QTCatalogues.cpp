// The component catalogues are walked once and kept until shut-down; the dialogs work on deep copies
// so that they can open instances on the records and dispose everything afterwards.
#include "imaging/QTCatalogues.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"
#include "imaging/ComponentUtils.h"
#include "imaging/Handles.h"
#include "imaging/AtomPaths.h"

namespace {

// Each kind of catalogue is kept twice, in walk order and sorted by name, and the two come from
// separate walks. An index into one therefore means nothing in the other. All six handles are
// owned here, stay null until first asked for, and are released by QTUtils_Deinit.
ImporterInfoHandle gSharedGraphicImporterInfoHandle = nullptr;
ImporterInfoHandle gSharedMovieImporterInfoHandle = nullptr;
ExporterInfoHandle gSharedGraphicExporterInfoHandle = nullptr;
ImporterInfoHandle gSharedSortedGraphicImporterInfoHandle = nullptr;
ImporterInfoHandle gSharedSortedMovieImporterInfoHandle = nullptr;
ExporterInfoHandle gSharedSortedGraphicExporterInfoHandle = nullptr;

constexpr OSType kGrip = FOUR_CHAR_CODE("grip");
constexpr OSType kGrex = FOUR_CHAR_CODE("grex");
constexpr OSType kEat = FOUR_CHAR_CODE("eat ");
constexpr OSType kDesc = FOUR_CHAR_CODE("desc");
constexpr OSType kMime = FOUR_CHAR_CODE("mime");
constexpr OSType kExpo = FOUR_CHAR_CODE("expo");

// The number of records is not stored anywhere; it is the handle's size divided by the record
// size. A null handle counts as empty, so loops over a catalogue that could not be built simply do
// nothing.
template <class T> long CountOf(T** h) {
    return h ? long(QTMLGetHandleSize(reinterpret_cast<Handle>(h)) / Size(sizeof(T))) : 0;
}

template <class T> long CountValues(Handle h) {
    return h ? long(QTMLGetHandleSize(h) / Size(sizeof(T))) : 0;
}

// Copies the bytes out instead of casting the pointer, so the block needs no particular alignment
// for T. There is no range check: i must lie from 0 up to CountValues<T>(h) - 1.
template <class T> T ValueAt(Handle h, long i) {
    T v;
    std::memcpy(&v, *h + i * long(sizeof(T)), sizeof(T));
    return v;
}

// The list is created on the first append, so a null handle is the normal form of an empty list.
// The handle is passed by address because that first call has to store the new one in the caller's
// field.
template <class T> OSErr AppendValue(Handle* h, T value) {
    if (!*h) {
        *h = QTMLNewHandle(0);
        if (!*h) return QTMLMemError();
    }
    return QTMLPtrAndHand(&value, *h, sizeof value);
}

template <class T> bool HasValue(Handle h, T value) {
    for (long i = 0; i < CountValues<T>(h); ++i)
        if (ValueAt<T>(h, i) == value) return true;
    return false;
}

// Keeps a list free of repeats at the cost of a linear search for each append. A value already
// present counts as success and leaves the handle as it was.
template <class T> OSErr AppendUnique(Handle* h, T value) {
    return *h && HasValue(*h, value) ? OSErr(noErr) : AppendValue(h, value);
}

// The values of one handle appended to another, with no duplicate test.
OSErr AppendAll(Handle* to, Handle from) {
    // A failed append ends the loop, and the values appended up to then stay in the target list.
    for (long i = 0; i < CountValues<OSType>(from); ++i)
        if (OSErr error = AppendValue(to, ValueAt<OSType>(from, i))) return error;
    return noErr;
}

// Compares the main subtype only and ignores extraFileTypes. The result is the record's index, or
// -1, so callers must test for >= 0 because index 0 is a valid hit.
long FindSubtype(ImporterInfoHandle h, OSType subtype) {
    for (long i = 0; i < CountOf(h); ++i)
        if ((*h)[i].description.componentSubType == subtype) return i;
    return -1;
}

// Looks at each record's own component and not at its alias list. An alias must be resolved to its
// target before it is looked up here.
long FindComponent(ImporterInfoHandle h, Component c) {
    for (long i = 0; i < CountOf(h); ++i)
        if ((*h)[i].component == c) return i;
    return -1;
}

// Both passes of the movie walk use this test to keep QuickTime's own movie format out of the
// importer list, whichever of the three spellings a component registers.
bool IsMovieSelfType(OSType subtype) {
    return subtype == FOUR_CHAR_CODE("MooV") || subtype == FOUR_CHAR_CODE("moov") ||
           subtype == FOUR_CHAR_CODE("MOV ");
}

// The number of atoms of a type at the root of a MIME type list.
long CountRootAtoms(QTAtomContainer list, OSType type) {
    long count = 0;
    QTAtomUtils::CountChildrenOfType(list, "", type, &count);
    return count;
}

// The string at a path with one number in it ("/desc?%ld", "/mime:%ld"...); empty when there is none.
void StringAt(QTAtomContainer list, const char* format, long number, Str255 text) {
    // The longest format in use, "/expo:%ld/desc:1", has 13 fixed characters, and a long adds at
    // most 20, so 64 bytes are enough. A longer format needs this checked again.
    char path[64];
    std::snprintf(path, sizeof path, format, number);
    QTAtomUtils::GetString(list, path, text);
}

// A component's MIME type list, through an instance opened for the call.
QTAtomContainer MimeListOf(const ComponentDescription& d, Component c) {
    // The instance lives only for this call, while the returned list belongs to the caller, who
    // must dispose it. Null covers every failure: the component did not open, its type has no
    // branch here, or the call returned an error.
    ComponentInstance ci = nullptr;
    if (OpenAComponent(c, &ci) != noErr || !ci) return nullptr;
    QTAtomContainer list = nullptr;
    // Starts as a failure so that a component matching none of the branches, such as an 'eat ' one
    // with subtype 'grip', is not taken for a success.
    ComponentResult result = -1;
    if (d.componentType == kGrip)
        result = GraphicsImportGetMIMETypeList(ci, &list);
    else if (d.componentType == kGrex)
        result = GraphicsExportGetMIMETypeList(ci, &list);
    else if (d.componentType == kEat && d.componentSubType != kGrip)
        result = MovieImportGetMIMETypeList(ci, &list);
    CloseComponent(ci);
    if (result != noErr && list) {
        QTDisposeAtomContainer(list);
        list = nullptr;
    }
    return list;
}

// The first non-empty 'desc' (name) or 'mime' string of a MIME type list, as the component type reads.
void FirstListString(const ComponentDescription* d, Component c, OSType which, Str255 text) {
    text[0] = 0;
    // Without this flag the component is not even opened and the text stays empty. Callers that
    // need a name must have another source for it.
    if (!(d->componentFlags & hasMovieImportMIMEList)) return;
    QTAtomContainer list = MimeListOf(*d, c);
    if (!list) return;
    // Exporter lists are read one level deeper: each 'expo' atom at the root holds its own 'desc'
    // and 'mime'. For the other types the strings are read directly at the root.
    if (d->componentType == kGrex) {
        long n = CountRootAtoms(list, kExpo);
        for (long i = 1; i <= n && text[0] == 0; ++i)
            StringAt(list, which == kDesc ? "/expo:%ld/desc:1" : "/expo:%ld/mime:1", i, text);
    } else {
        // The loop bound depends on the component type and not on the string wanted: graphics
        // importers are counted by their 'desc' atoms, movie importers by their 'mime' atoms.
        long n = CountRootAtoms(list, d->componentType == kGrip ? kDesc : kMime);
        for (long id = 1; id <= n && text[0] == 0; ++id)
            StringAt(list, which == kDesc ? "/desc?%ld" : "/mime?%ld", id, text);
    }
    QTDisposeAtomContainer(list);
}

// The handles that a record owns, as member pointers, so that copying code can treat them in one
// loop. A new owned handle must be added here and also in DisposeRecordHandles, which has its own
// list.
Handle ImporterInfo::*const kRecordHandles[] = {&ImporterInfo::aliases, &ImporterInfo::extraFileTypes,
                                                &ImporterInfo::extraExtensions};

// Zeroing comes first because the three lists and the instance must be null in a fresh record:
// null means an empty list to AppendValue and nothing to close to the dispose function. The name
// and the MIME type are then each looked up through the component.
ImporterInfo NewRecord(Component c, const ComponentDescription& d) {
    ImporterInfo r;
    std::memset(&r, 0, sizeof r);
    r.component = c;
    r.description = d;
    QTUtils_GetImportExportComponentName(&d, c, r.name);
    QTUtils_GetImportExportComponentMime(&d, c, r.mimeType);
    return r;
}

// Each field is set to null after its handle is disposed, so a second call on the same record does
// nothing.
void DisposeRecordHandles(ImporterInfo& r) {
    for (Handle* h : {&r.aliases, &r.extraFileTypes, &r.extraExtensions})
        if (*h) {
            QTMLDisposeHandle(*h);
            *h = nullptr;
        }
}

// The record goes in as raw bytes, so the handles inside it belong to the catalogue once this
// succeeds; on failure they are still the caller's. Growing may move the block, which makes
// earlier pointers to records stale, while the catalogue handle itself stays the same.
OSErr AppendRecord(Handle catalogue, const void* record, long size) {
    return QTMLPtrAndHand(record, catalogue, size);
}

// The comparison is by byte value and so depends on case: "Zip" sorts before "avi" because 'Z' is
// 90 and 'a' is 97. A Pascal string has at most 255 characters, so 256 bytes hold it with its
// terminator.
int CompareNames(const unsigned char* a, const unsigned char* b) {
    char ca[256], cb[256];
    CopyP2CStr(a, ca);
    CopyP2CStr(b, cb);
    return std::strcmp(ca, cb);
}

int CompareImporters(const void* a, const void* b) {
    return CompareNames(static_cast<const ImporterInfo*>(a)->name, static_cast<const ImporterInfo*>(b)->name);
}

int CompareExporters(const void* a, const void* b) {
    return CompareNames(static_cast<const ExporterInfo*>(a)->name, static_cast<const ExporterInfo*>(b)->name);
}

// Bytewise duplication would leave two catalogues owning the same lists, so every owned handle is
// duplicated on its own. The caller owns the result and releases it with
// QTUtils_DisposeImporterInfoHandle.
ImporterInfoHandle CopyImporters(ImporterInfoHandle source) {
    if (!source) return nullptr;
    long n = CountOf(source);
    // The block must start cleared: if a later copy fails, the half-filled catalogue is disposed
    // as a whole, and the null fields of unfinished records are what make that work.
    Handle copy = QTMLNewHandleClear(n * long(sizeof(ImporterInfo)));
    if (!copy) return nullptr;
    auto* out = reinterpret_cast<ImporterInfoHandle>(copy);
    for (long i = 0; i < n; ++i) {
        ImporterInfo& from = (*source)[i];
        ImporterInfo& to = (*out)[i];
        to.component = from.component;
        to.description = from.description;
        // An open instance belongs to one catalogue only. Copying it would have it closed once for
        // each catalogue.
        to.instance = nullptr;
        CopyPStr(from.name, to.name);
        CopyPStr(from.mimeType, to.mimeType);
        for (Handle ImporterInfo::*field : kRecordHandles) {
            // The record is reached through the handle again instead of through the references
            // above, because the allocation in CopyQTMLHandle may move unlocked blocks.
            Handle part = (*source)[i].*field;
            if (!part) continue;
            Handle made = nullptr;
            if (CopyQTMLHandle(part, &made) != noErr) {
                if (made) QTMLDisposeHandle(made);
                QTUtils_DisposeImporterInfoHandle(out);
                return nullptr;
            }
            (*out)[i].*field = made;
        }
    }
    return out;
}

} // namespace

// Only clears the pointers and disposes nothing, so it belongs before the first request for a
// shared catalogue.
void QTUtils_Init() {
    gSharedGraphicImporterInfoHandle = nullptr;
    gSharedMovieImporterInfoHandle = nullptr;
    gSharedGraphicExporterInfoHandle = nullptr;
    gSharedSortedGraphicImporterInfoHandle = nullptr;
    gSharedSortedMovieImporterInfoHandle = nullptr;
    gSharedSortedGraphicExporterInfoHandle = nullptr;
}

// Everything handed out by the shared getters is dead after this, while copies made by the copy
// functions live on with their owners. Because the pointers are cleared, a second call has no
// effect, and a later request would build the catalogue again.
void QTUtils_Deinit() {
    QTUtils_DisposeExporterInfoHandle(gSharedGraphicExporterInfoHandle);
    gSharedGraphicExporterInfoHandle = nullptr;
    QTUtils_DisposeImporterInfoHandle(gSharedGraphicImporterInfoHandle);
    gSharedGraphicImporterInfoHandle = nullptr;
    QTUtils_DisposeImporterInfoHandle(gSharedMovieImporterInfoHandle);
    gSharedMovieImporterInfoHandle = nullptr;
    QTUtils_DisposeExporterInfoHandle(gSharedSortedGraphicExporterInfoHandle);
    gSharedSortedGraphicExporterInfoHandle = nullptr;
    QTUtils_DisposeImporterInfoHandle(gSharedSortedGraphicImporterInfoHandle);
    gSharedSortedGraphicImporterInfoHandle = nullptr;
    QTUtils_DisposeImporterInfoHandle(gSharedSortedMovieImporterInfoHandle);
    gSharedSortedMovieImporterInfoHandle = nullptr;
}

// Works in two passes. The first makes one record for each real component, the second attaches
// aliases to those records. They cannot be merged, since the walk may deliver an alias before the
// component it points to.
ImporterInfoHandle QTUtils_BuildGraphicImporterInfoHandle() {
    Handle h = QTMLNewHandle(0);
    if (!h) return nullptr;
    auto* catalogue = reinterpret_cast<ImporterInfoHandle>(h);
    ComponentDescription want = {kGrip, 0, 0, 0, 0};
    for (Component c = FindNextComponent(nullptr, &want); c; c = FindNextComponent(c, &want)) {
        ComponentDescription d;
        // A non-null result from ResolveComponentAlias means that c is an alias, which is left for
        // the second pass.
        if (ResolveComponentAlias(c) || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr) continue;
        // The first component found for a subtype wins and later ones with the same subtype get no
        // record. The generic component of subtype 'grip' is left out as well.
        if (d.componentSubType == kGrip || FindSubtype(catalogue, d.componentSubType) >= 0) continue;
        ImporterInfo r = NewRecord(c, d);
        // When memory runs out the caller still gets the records collected so far, but without any
        // aliases.
        if (AppendRecord(h, &r, sizeof r) != noErr) return catalogue;
    }
    // From here on the catalogue no longer grows, but the lists inside its records do. The lock
    // keeps the reference r valid while those appends allocate memory.
    SQTMLHandleLocker locked(h);
    for (Component c = FindNextComponent(nullptr, &want); c; c = FindNextComponent(c, &want)) {
        Component target = ResolveComponentAlias(c);
        ComponentDescription d;
        if (!target || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr ||
            d.componentSubType == kGrip)
            continue;
        // The target may have no record, for example because another component with the same
        // subtype came first. Its aliases are then ignored too.
        long i = FindComponent(catalogue, target);
        if (i < 0) continue;
        ImporterInfo& r = (*catalogue)[i];
        // The alias component itself is kept, not just its subtype:
        // QTUtils_GetGraphicsImporterInfoHandle uses it to recognise an importer opened through
        // the alias, and its MIME list is read as well.
        OSErr error = AppendValue(&r.aliases, c);
        // The alias's own flags decide how its subtype is read: with
        // movieImportSubTypeIsFileExtension set it is a file name extension, otherwise a file
        // type. It goes into one list only.
        if (error == noErr)
            error = d.componentFlags & movieImportSubTypeIsFileExtension
                        ? AppendUnique(&r.extraExtensions, d.componentSubType)
                        : AppendUnique(&r.extraFileTypes, d.componentSubType);
        if (error != noErr) break;
    }
    return catalogue;
}

// Follows the same two passes as the graphics catalogue, with the differences that a record may
// already own lists when it is appended and that the second pass also looks at real components.
ImporterInfoHandle QTUtils_BuildMovieImporterInfoHandle() {
    Handle h = QTMLNewHandle(0);
    if (!h) return nullptr;
    auto* catalogue = reinterpret_cast<ImporterInfoHandle>(h);
    // The flag is given both as value and as mask, so the walk returns only components that have
    // canMovieImportInPlace set.
    ComponentDescription want = {kEat, 0, 0, canMovieImportInPlace, canMovieImportInPlace};
    for (Component c = FindNextComponent(nullptr, &want); c; c = FindNextComponent(c, &want)) {
        ComponentDescription d;
        if (ResolveComponentAlias(c) || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr) continue;
        if (IsMovieSelfType(d.componentSubType) || FindSubtype(catalogue, d.componentSubType) >= 0) continue;
        ImporterInfo r = NewRecord(c, d);
        if (d.componentSubType == kGrip) {
            // The importer of still images as movies opens what every graphics importer opens.
            if (ImporterInfoHandle images = QTUtils_BuildGraphicImporterInfoHandle()) {
                for (long i = 0; i < CountOf(images); ++i) {
                    ImporterInfo& g = (*images)[i];
                    AppendValue(&r.extraFileTypes, g.description.componentSubType);
                    AppendAll(&r.extraFileTypes, g.extraFileTypes);
                    AppendAll(&r.extraExtensions, g.extraExtensions);
                }
                // The types and extensions were copied by value into r, so the temporary catalogue
                // can go at once.
                QTUtils_DisposeImporterInfoHandle(images);
            }
        }
        if (AppendRecord(h, &r, sizeof r) != noErr) {
            // The append failed, so r still owns the lists gathered above and nobody else would
            // release them.
            DisposeRecordHandles(r);
            return catalogue;
        }
    }
    SQTMLHandleLocker locked(h);
    for (Component c = FindNextComponent(nullptr, &want); c; c = FindNextComponent(c, &want)) {
        ComponentDescription d;
        if (GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr ||
            IsMovieSelfType(d.componentSubType))
            continue;
        Component target = ResolveComponentAlias(c);
        // For an alias the record of its target is wanted, for a real component its own. Unlike
        // the graphics walk, this pass does not skip real components.
        long i = FindComponent(catalogue, target ? target : c);
        if (i < 0) continue;
        ImporterInfo& r = (*catalogue)[i];
        // Only an alias is entered in the alias list; a real component is already the record's
        // main component.
        OSErr error = target ? AppendValue(&r.aliases, c) : OSErr(noErr);
        if (error == noErr && (d.componentFlags & movieImportSubTypeIsFileExtension))
            error = AppendUnique(&r.extraExtensions, d.componentSubType);
        else if (error == noErr && target)
            error = AppendUnique(&r.extraFileTypes, d.componentSubType);
        if (error != noErr) break;
    }
    return catalogue;
}

// One pass is enough because aliases are skipped and get no entry. ExporterInfo records are filled
// with plain values only, which is why sorting, copying and disposing this catalogue needs no work
// on single records.
ExporterInfoHandle QTUtils_BuildGraphicExporterInfoHandle() {
    Handle h = QTMLNewHandle(0);
    if (!h) return nullptr;
    ComponentDescription want = {kGrex, 0, 0, 0, 0};
    for (Component c = FindNextComponent(nullptr, &want); c; c = FindNextComponent(c, &want)) {
        ComponentDescription d;
        if (ResolveComponentAlias(c) || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr) continue;
        if (d.componentSubType == FOUR_CHAR_CODE("base")) continue;
        ExporterInfo r;
        std::memset(&r, 0, sizeof r);
        r.component = c;
        r.flags = d.componentFlags;
        r.subtype = d.componentSubType;
        ComponentInstance ci = nullptr;
        if (OpenAComponent(c, &ci) == noErr && ci) {
            QTAtomContainer list = nullptr;
            if (GraphicsExportGetMIMETypeList(ci, &list) == noErr && list) {
                QTAtomUtils::GetString(list, "/desc:1", r.name);
                QTAtomUtils::GetString(list, "/mime:1", r.mimeType);
            }
            if (list) QTDisposeAtomContainer(list);
            // The name from the exporter's own list is preferred; the general lookup is used only
            // if that string is missing or empty.
            if (r.name[0] == 0) QTUtils_GetImportExportComponentName(&d, c, r.name);
            // An exporter that cannot state its file type gets its subtype as file type and 'ogle'
            // as creator. The same pair is used below for a component that does not open, so every
            // record has both fields filled.
            if (GraphicsExportGetDefaultFileTypeAndCreator(ci, &r.fileType, &r.creator) != noErr) {
                r.fileType = r.subtype;
                r.creator = FOUR_CHAR_CODE("ogle");
            }
            CloseComponent(ci);
        } else {
            QTUtils_GetImportExportComponentName(&d, c, r.name);
            r.fileType = r.subtype;
            r.creator = FOUR_CHAR_CODE("ogle");
        }
        if (AppendRecord(h, &r, sizeof r) != noErr) break;
    }
    return reinterpret_cast<ExporterInfoHandle>(h);
}

// Built on the first request and then shared. Callers must not dispose it. If building returned
// null, the next request tries again.
ImporterInfoHandle QTUtils_GetSharedGraphicImporterInfoHandle() {
    if (!gSharedGraphicImporterInfoHandle)
        gSharedGraphicImporterInfoHandle = QTUtils_BuildGraphicImporterInfoHandle();
    return gSharedGraphicImporterInfoHandle;
}

ImporterInfoHandle QTUtils_GetSharedMovieImporterInfoHandle() {
    if (!gSharedMovieImporterInfoHandle)
        gSharedMovieImporterInfoHandle = QTUtils_BuildMovieImporterInfoHandle();
    return gSharedMovieImporterInfoHandle;
}

ExporterInfoHandle QTUtils_GetSharedGraphicExporterInfoHandle() {
    if (!gSharedGraphicExporterInfoHandle)
        gSharedGraphicExporterInfoHandle = QTUtils_BuildGraphicExporterInfoHandle();
    return gSharedGraphicExporterInfoHandle;
}

// Sorts a freshly built catalogue instead of the unsorted one, so that callers working with the
// walk order are not disturbed. A null result is passed on, since the sort function accepts it.
ImporterInfoHandle QTUtils_GetSharedSortedGraphicImporterInfoHandle() {
    if (!gSharedSortedGraphicImporterInfoHandle) {
        gSharedSortedGraphicImporterInfoHandle = QTUtils_BuildGraphicImporterInfoHandle();
        QTUtils_SortImporterInfoHandle(gSharedSortedGraphicImporterInfoHandle);
    }
    return gSharedSortedGraphicImporterInfoHandle;
}

ImporterInfoHandle QTUtils_GetSharedSortedMovieImporterInfoHandle() {
    if (!gSharedSortedMovieImporterInfoHandle) {
        gSharedSortedMovieImporterInfoHandle = QTUtils_BuildMovieImporterInfoHandle();
        QTUtils_SortImporterInfoHandle(gSharedSortedMovieImporterInfoHandle);
    }
    return gSharedSortedMovieImporterInfoHandle;
}

ExporterInfoHandle QTUtils_GetSharedSortedGraphicExporterInfoHandle() {
    if (!gSharedSortedGraphicExporterInfoHandle) {
        gSharedSortedGraphicExporterInfoHandle = QTUtils_BuildGraphicExporterInfoHandle();
        QTUtils_SortExporterInfoHandle(gSharedSortedGraphicExporterInfoHandle);
    }
    return gSharedSortedGraphicExporterInfoHandle;
}

ImporterInfoHandle QTUtils_CopySortedGraphicImporterInfoHandle() {
    return CopyImporters(QTUtils_GetSharedSortedGraphicImporterInfoHandle());
}

ImporterInfoHandle QTUtils_CopySortedMovieImporterInfoHandle() {
    return CopyImporters(QTUtils_GetSharedSortedMovieImporterInfoHandle());
}

// A bytewise copy is a full copy here, because exporter records own no handles. The caller
// disposes it with QTUtils_DisposeExporterInfoHandle.
ExporterInfoHandle QTUtils_CopySortedGraphicExporterInfoHandle() {
    Handle source = reinterpret_cast<Handle>(QTUtils_GetSharedSortedGraphicExporterInfoHandle());
    if (!source) return nullptr;
    Handle copy = nullptr;
    if (CopyQTMLHandle(source, &copy) != noErr) {
        if (copy) QTMLDisposeHandle(copy);
        return nullptr;
    }
    return reinterpret_cast<ExporterInfoHandle>(copy);
}

void QTUtils_SortImporterInfoHandle(ImporterInfoHandle catalogue) {
    if (!catalogue || !*catalogue) return;
    // qsort works on raw pointers into the block, so the block must not move until it has
    // finished. Records are moved as bytes, and their lists travel with them.
    SQTMLHandleLocker locked(reinterpret_cast<Handle>(catalogue));
    std::qsort(*catalogue, size_t(CountOf(catalogue)), sizeof(ImporterInfo), CompareImporters);
}

void QTUtils_SortExporterInfoHandle(ExporterInfoHandle catalogue) {
    if (!catalogue || !*catalogue) return;
    SQTMLHandleLocker locked(reinterpret_cast<Handle>(catalogue));
    std::qsort(*catalogue, size_t(CountOf(catalogue)), sizeof(ExporterInfo), CompareExporters);
}

// Releases in order of ownership: the lists and the open instance of each record, then the block
// that holds the pointers to them. A shared catalogue must not be passed from outside, as its
// global pointer would still refer to the disposed block.
void QTUtils_DisposeImporterInfoHandle(ImporterInfoHandle catalogue) {
    if (!catalogue) return;
    for (long i = 0; i < CountOf(catalogue); ++i) {
        ImporterInfo& r = (*catalogue)[i];
        DisposeRecordHandles(r);
        if (r.instance) {
            CloseComponent(r.instance);
            r.instance = nullptr;
        }
    }
    QTMLDisposeHandle(reinterpret_cast<Handle>(catalogue));
}

void QTUtils_DisposeExporterInfoHandle(ExporterInfoHandle catalogue) {
    if (catalogue) QTMLDisposeHandle(reinterpret_cast<Handle>(catalogue));
}

// Gives the caller a catalogue of exactly one record, to be disposed like any other, or null if
// the instance's component is not listed or memory runs out.
ImporterInfoHandle QTUtils_GetGraphicsImporterInfoHandle(GraphicsImportComponent importer) {
    Component c = QTUtils_GetComponentFromInstance(importer);
    ImporterInfoHandle shared = QTUtils_GetSharedSortedGraphicImporterInfoHandle();
    if (!c || !shared) return nullptr;
    for (long i = 0; i < CountOf(shared); ++i) {
        ImporterInfo& r = (*shared)[i];
        // An importer may have been opened through an alias, in which case its component differs
        // from the record's main one and is found only in the alias list.
        if (r.component != c && !(r.aliases && HasValue(r.aliases, c))) continue;
        ImporterInfo copy = r;
        // The list fields are cleared before anything can fail, so that disposing the half-made
        // copy does not touch lists that belong to the shared catalogue.
        for (Handle ImporterInfo::*field : kRecordHandles)
            copy.*field = nullptr;
        Handle h = QTMLNewHandle(sizeof(ImporterInfo));
        if (!h) return nullptr;
        auto* one = reinterpret_cast<ImporterInfoHandle>(h);
        **one = copy;
        for (Handle ImporterInfo::*field : kRecordHandles) {
            Handle from = (*shared)[i].*field;
            if (!from) continue;
            Handle made = nullptr;
            if (CopyQTMLHandle(from, &made) != noErr) {
                QTUtils_DisposeImporterInfoHandle(one);
                return nullptr;
            }
            (**one).*field = made;
        }
        return one;
    }
    return nullptr;
}

// The first call builds the shared exporter catalogue and so walks and opens the components; later
// calls only divide a size.
long QTUtils_CountGraphicExporters() {
    return CountOf(QTUtils_GetSharedGraphicExporterInfoHandle());
}

// Translates an exporter's subtype into that of the importer for the same format, using the MIME
// type as the link. If exporter 'aaaa' and importer 'bbbb' both state the same MIME type, 'aaaa'
// becomes 'bbbb'. A type that an importer already has, or one without a match, comes back
// unchanged.
OSType QTUtils_NormalExporterType_(OSType type) {
    ImporterInfoHandle importers = QTUtils_GetSharedGraphicImporterInfoHandle();
    ExporterInfoHandle exporters = QTUtils_GetSharedGraphicExporterInfoHandle();
    if (!importers || !exporters) return type;
    if (FindSubtype(importers, type) >= 0) return type;
    for (long e = 0; e < CountOf(exporters); ++e) {
        ExporterInfo& x = (*exporters)[e];
        // Empty MIME types must be passed over: two empty strings are equal and would pair
        // unrelated components.
        if (x.subtype != type || x.mimeType[0] == 0) continue;
        for (long i = 0; i < CountOf(importers); ++i)
            if (PStringsEqual((*importers)[i].mimeType, x.mimeType))
                return (*importers)[i].description.componentSubType;
        return type;
    }
    return type;
}

// The opposite direction of QTUtils_NormalExporterType_: a type that some exporter has is returned
// as it is, otherwise the importer's MIME type leads to the first exporter that states the same
// one.
OSType QTUtils_RealExporterType_(OSType type) {
    ImporterInfoHandle importers = QTUtils_GetSharedGraphicImporterInfoHandle();
    ExporterInfoHandle exporters = QTUtils_GetSharedGraphicExporterInfoHandle();
    if (!importers || !exporters) return type;
    for (long e = 0; e < CountOf(exporters); ++e)
        if ((*exporters)[e].subtype == type) return type;
    for (long i = 0; i < CountOf(importers); ++i) {
        ImporterInfo& r = (*importers)[i];
        if (r.description.componentSubType != type || r.mimeType[0] == 0) continue;
        for (long e = 0; e < CountOf(exporters); ++e)
            if (PStringsEqual((*exporters)[e].mimeType, r.mimeType)) return (*exporters)[e].subtype;
        return type;
    }
    return type;
}

Boolean QTUtils_CanImporterOpenFileType(const ImporterInfo* record, OSType fileType) {
    if (!record) return false;
    return fileType == record->description.componentSubType ||
           (record->extraFileTypes && HasValue(record->extraFileTypes, fileType));
}

// Both sides are put in upper case, so "photo.Jpg" matches a listed "jpg". Building the extension
// list opens the record's component and its aliases on each call, which makes this much slower
// than the file type test.
Boolean QTUtils_CanImporterOpenFileName(const ImporterInfo* record, ConstStr255Param fileName) {
    if (!record || !fileName) return false;
    char extension[8];
    GetFileNameExtension(fileName, extension, sizeof extension);
    if (extension[0] == 0) return false;
    UpperCStr(extension);
    Str255 extensions;
    QTUtils_GetGraphicsImporterInfoMimeTypesAndExtensions(record, nullptr, extensions);
    short n = CountItemsInCommaSeparatedList(extensions);
    for (short i = 0; i < n; ++i) {
        char item[256];
        GetCommaSeparatedListCItem(extensions, i, item);
        UpperCStr(item);
        if (std::strcmp(item, extension) == 0) return true;
    }
    return false;
}

void QTUtils_GetGraphicsImporterInfoMimeTypesAndExtensions(const ImporterInfo* record, Str255 mimeTypes,
                                                           Str255 extensions) {
    // Both lists are built in local strings and copied out at the end. Either output may therefore
    // be null, and a null record gives empty strings.
    Str255 mimes, exts;
    mimes[0] = exts[0] = 0;
    if (record) {
        for (long i = 0; i < CountValues<OSType>(record->extraExtensions); ++i) {
            char text[8];
            OSTypeToCString(ValueAt<OSType>(record->extraExtensions, i), text);
            // Subtypes are padded with spaces to four characters. 'gif ' loses the space at index
            // 3, the loop stops at 'f', and "gif" remains.
            for (int k = 3; k >= 0 && text[k] == ' '; --k)
                text[k] = 0;
            LowerCStr(text);
            if (exts[0] > 0) CatC2PStr(",", exts);
            CatC2PStr(text, exts);
        }
        long aliases = CountValues<Component>(record->aliases);
        // Index -1 stands for the record's own component, followed by its aliases. With two
        // aliases the loop runs for -1, 0 and 1 and opens three components.
        for (long a = -1; a < aliases; ++a) {
            Component c = a < 0 ? record->component : ValueAt<Component>(record->aliases, a);
            ComponentInstance ci = nullptr;
            if (OpenAComponent(c, &ci) != noErr || !ci) continue;
            QTAtomContainer list = nullptr;
            if (GraphicsImportGetMIMETypeList(ci, &list) == noErr && list) {
                long n = CountRootAtoms(list, kMime);
                for (long i = 1; i <= n; ++i) {
                    Str255 item;
                    StringAt(list, "/mime:%ld", i, item);
                    AppendToCommaSeparatedListIfNotAlreadyIn(mimes, item);
                    StringAt(list, "/ext :%ld", i, item);
                    AppendToCommaSeparatedListIfNotAlreadyIn(exts, item);
                }
            }
            if (list) QTDisposeAtomContainer(list);
            CloseComponent(ci);
        }
    }
    if (mimeTypes) CopyPStr(mimes, mimeTypes);
    if (extensions) CopyPStr(exts, extensions);
}

// The instance is opened on first use and stays in the record for the next file, to be closed when
// the catalogue is disposed. That is why the record is not const here.
Boolean QTUtils_CanImporterValidateFile(ImporterInfo* record, const FSSpec* file) {
    if (!record || !file) return false;
    if (!record->instance &&
        (OpenAComponent(record->component, &record->instance) != noErr || !record->instance)) {
        record->instance = nullptr;
        return false;
    }
    Boolean valid = false;
    if (record->description.componentType == kEat) {
        // An importer that does not claim to validate files is not asked, and the answer is no.
        if (!(record->description.componentFlags & canMovieImportValidateFile)) return false;
        return MovieImportValidate(record->instance, file, nullptr, &valid) == noErr && valid;
    }
    if (record->description.componentType == kGrip) {
        // A graphics importer validates whatever data source it currently has, so the file must be
        // set first; otherwise the answer would concern an earlier file.
        if (QTUtils_SetGraphicsImporterDataFileThruDataRef(record->instance, file) != noErr) return false;
        return GraphicsImportValidate(record->instance, &valid) == noErr && valid;
    }
    return false;
}

Boolean QTUtils_CanImporterOpenFile(ImporterInfo* record, const FSSpec* file, OSType fileType,
                                    UInt32 testFlags) {
    // The tests run from cheap to costly: a comparison of types, then the name, which opens
    // components, then validation, which goes to the file itself. The first success ends the
    // search, and testFlags can switch off each test.
    if ((testFlags & kImporterTestFileType) && QTUtils_CanImporterOpenFileType(record, fileType)) return true;
    if ((testFlags & kImporterTestFileName) && file && QTUtils_CanImporterOpenFileName(record, file->name))
        return true;
    return (testFlags & kImporterTestValidate) && QTUtils_CanImporterValidateFile(record, file);
}

// Tries three sources in turn: the 'desc' string of the MIME list, the component's registered
// name, and last the subtype with a word added, so that 'abcd' becomes "abcd image" for graphics
// components and "abcd file" for others.
void QTUtils_GetImportExportComponentName(const ComponentDescription* description, Component component,
                                          Str255 name) {
    name[0] = 0;
    if (!description) return;
    FirstListString(description, component, kDesc, name);
    if (name[0] != 0) return;
    QTUtils_GetComponentName(component, name);
    ComponentDescription d;
    if (name[0] != 0 || GetComponentInfo(component, &d, nullptr, nullptr, nullptr) != noErr) return;
    OSTypeToString(d.componentSubType, name);
    CatC2PStr(d.componentType == kGrip || d.componentType == kGrex ? " image" : " file", name);
}

void QTUtils_GetImportExportComponentMime(const ComponentDescription* description, Component component,
                                          Str255 mime) {
    // There is no substitute for a missing MIME type. An empty string tells the type mapping
    // functions to leave the component out.
    mime[0] = 0;
    if (description) FirstListString(description, component, kMime, mime);
}

OSErr QTUtils_GetComponentName(Component component, Str255 name) {
    name[0] = 0;
    Handle h = QTMLNewHandle(0);
    if (!h) return QTMLMemError();
    OSErr error = Vtx_GetComponentInfo(component, nullptr, h, nullptr, nullptr);
    Size n = QTMLGetHandleSize(h);
    if (error == noErr && n > 0) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(*h);
        // Short names may come without a length byte. Four bytes "JPEG" start with 74, so they are
        // taken as bare text of length 4; four bytes starting with 3 are a Pascal string of three
        // characters.
        if (n < 5 && p[0] != 2 && p[0] != 3) {
            // Bare characters, not a length-prefixed string.
            name[0] = UInt8(n);
            std::memcpy(name + 1, p, size_t(n));
        } else {
            // A Str255 holds 256 bytes, so a 300-byte block is cut to 256. The length byte is
            // limited to match: 10 bytes that claim 20 characters yield a name of 9.
            Size whole = n > 256 ? 256 : n;
            std::memcpy(name, p, size_t(whole));
            if (name[0] > whole - 1) name[0] = UInt8(whole - 1); // never past what was copied
        }
    }
    QTMLDisposeHandle(h);
    return error;
}

// The caller's buffer needs 256 bytes for the longest name and its terminator. On an error it
// receives an empty string.
OSErr QTUtils_GetComponentNameC(Component component, char* name) {
    Str255 p;
    OSErr error = QTUtils_GetComponentName(component, p);
    CopyP2CStr(p, name);
    return error;
}

Component QTUtils_GetComponent(OSType type, OSType subtype) {
    ComponentDescription want = {type, subtype, 0, 0, 0};
    Component c = FindNextComponent(nullptr, &want);
    // If the first match is an alias, the component behind it is returned instead, so callers can
    // compare the result with the component field of a catalogue record.
    if (c && ResolveComponentAlias(c)) c = ResolveComponentAlias(c);
    return c;
}

Boolean QTUtils_IsComponentAvailable(OSType type, OSType subtype) {
    // Flags 0 with cmpIsMissing in the mask means that this bit must be clear, so a component that
    // is registered but marked missing does not count.
    ComponentDescription want = {type, subtype, 0, 0, cmpIsMissing};
    return FindNextComponent(nullptr, &want) != nullptr;
}

Component QTUtils_GetComponentFromInstance(ComponentInstance instance) {
    ComponentDescription d;
    if (GetComponentInfo(reinterpret_cast<Component>(instance), &d, nullptr, nullptr, nullptr) != noErr)
        return nullptr;
    // For an open instance the component reference is taken from componentFlagsMask of the
    // description, not from a dedicated call. This relies on the reference fitting into that
    // field.
    return reinterpret_cast<Component>(uintptr_t(d.componentFlagsMask));
}

OSType QTUtils_GetComponentSubType(Component component) {
    ComponentDescription d;
    return Vtx_GetComponentInfo(component, &d, nullptr, nullptr, nullptr) == noErr ? d.componentSubType : 0;
}

OSErr QTUtils_GetDataRefFileName(Handle dataRef, OSType dataRefType, Str255 name) {
    name[0] = 0;
    if (!dataRef) return OSErr(nilHandleErr);
    if (dataRefType == FOUR_CHAR_CODE("alis")) {
        FSSpec spec;
        std::memset(&spec, 0, sizeof spec);
        Boolean changed = false;
        OSErr error = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(dataRef), &spec, &changed);
        // A file that does not exist yet still has a name: with fnfErr the resolved spec is filled
        // in, so the name is copied although the error is returned too.
        if (error == noErr || error == fnfErr) CopyPStr(spec.name, name);
        return error;
    }
    if (dataRefType == FOUR_CHAR_CODE("url ")) {
        Size n = QTMLGetHandleSize(dataRef);
        const char* url = *dataRef;
        Size length = 0;
        // Stops at a zero byte or at the end of the handle, so the URL need not be terminated.
        while (length < n && url[length])
            ++length;
        Size start = length;
        // Walks back to just after the last slash. For "a/b/c.mov" the length is 9, start ends at
        // 4 and the 5 characters "c.mov" are copied. A URL ending in a slash gives an empty name
        // with noErr, as does any other reference type.
        while (start > 0 && url[start - 1] != '/')
            --start;
        Size count = length - start > 255 ? 255 : length - start;
        name[0] = UInt8(count);
        std::memcpy(name + 1, url + start, size_t(count));
    }
    return noErr;
}

OSErr QTUtils_GetDataRefFileNameC(Handle dataRef, OSType dataRefType, char* name) {
    Str255 p;
    OSErr error = QTUtils_GetDataRefFileName(dataRef, dataRefType, p);
    CopyP2CStr(p, name);
    return error;
}

OSErr QTUtils_SetGraphicsImporterDataHandleThruDataRef(GraphicsImportComponent importer, Handle data) {
    // The reference is QuickTime's to read: it lives in QuickTime memory.
    Handle ref = nullptr;
    // What is stored is the value of the handle, not the data it leads to. The data must therefore
    // stay alive for as long as the importer reads from it.
    OSErr error = QTMLPtrToHand(&data, &ref, sizeof data);
    if (error != noErr) return error;
    error = OSErr(GraphicsImportSetDataReference(importer, ref, FOUR_CHAR_CODE("hndl")));
    QTMLDisposeHandle(ref);
    return error;
}

OSErr QTUtils_SetGraphicsImporterDataFileThruDataRef(GraphicsImportComponent importer, const FSSpec* file) {
    AliasHandle alias = nullptr;
    OSErr error = QTNewAlias(file, &alias, true);
    if (error == noErr)
        error = OSErr(GraphicsImportSetDataReference(importer, reinterpret_cast<Handle>(alias),
                                                     FOUR_CHAR_CODE("alis")));
    // The alias is QuickTime's block, even when it comes with an error (a file that does not exist yet).
    if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    return error;
}

// The extensions of a handle reference are told apart by position: the file name comes first and
// the atoms follow. Call this before the two functions below, with null if there is no name, which
// appends a single zero byte to hold the place. "a.gif" appends 6 bytes.
OSErr QTUtils_AddFileNameExtensionToHandleDataRef(Handle dataRef, ConstStr255Param fileName) {
    static const unsigned char kNone = 0;
    const unsigned char* name = fileName ? fileName : &kNone;
    return QTMLPtrAndHand(name, dataRef, long(name[0]) + 1);
}

OSErr QTUtils_AddFileTypeExtensionToHandleDataRef(Handle dataRef, OSType fileType) {
    unsigned char atom[12];
    // An atom is its total size, its type and its content, here 4 bytes each. The shifts write the
    // high byte first whatever the processor's byte order, so the size 12 becomes 0, 0, 0, 12.
    const UInt32 values[] = {12, FOUR_CHAR_CODE("ftyp"), fileType};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            atom[i * 4 + b] = UInt8(values[i] >> (24 - 8 * b));
    return QTMLPtrAndHand(atom, dataRef, sizeof atom);
}

OSErr QTUTils_AddMIMETypeExtensionToHandleDataRef(Handle dataRef, ConstStr255Param mimeType) {
    if (!dataRef || !mimeType) return paramErr;
    unsigned char atom[8 + 256];
    // The size covers the 8-byte header, the length byte and the text: "image/gif" has 9
    // characters and gives 18. The longest string gives 255 + 9 = 264, exactly the size of the
    // buffer.
    const UInt32 values[] = {UInt32(mimeType[0]) + 9, FOUR_CHAR_CODE("mime")};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            atom[i * 4 + b] = UInt8(values[i] >> (24 - 8 * b));
    std::memcpy(atom + 8, mimeType, size_t(mimeType[0]) + 1);
    return QTMLPtrAndHand(atom, dataRef, long(mimeType[0]) + 9);
}
