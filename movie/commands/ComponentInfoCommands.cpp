// The component information commands, over the Component Manager's lists and the MIME type lists of
// the importers.
#include "movie/commands/ComponentInfoCommands.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "MacErrors.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"

namespace {

// Atoms in an importer's MIME list that share an ID describe one format: its MIME type, its
// description and its file extensions.
constexpr OSType kMimeAtom = FOUR_CHAR_CODE("mime");
constexpr OSType kDescAtom = FOUR_CHAR_CODE("desc");
constexpr OSType kExtAtom = FOUR_CHAR_CODE("ext ");

// Most significant byte first, so the shifts run 24, 16, 8, 0 and 'qt  ' becomes length 4, q, t
// and two spaces. The buffer needs 5 bytes.
void OSTypeToString(OSType type, unsigned char* text) {
    text[0] = 4;
    for (int i = 0; i < 4; ++i)
        text[1 + i] = (unsigned char)(type >> (24 - 8 * i));
}

// The code as a string without its trailing spaces and zero bytes.
void TrimmedOSTypeToString(OSType type, unsigned char* text) {
    OSTypeToString(type, text);
    // Trims from the end by shortening the length byte: 'qt  ' goes from 4 to 2. A code of zero
    // ends as the empty string, and the length test stops the loop there.
    while (text[0] > 0 && (text[text[0]] == ' ' || text[text[0]] == 0))
        --text[0];
}

// False for a null array too, so callers can pass an optional array without a test of their own.
bool IsStringArray(const CArray* array) {
    return array && (array->IsArrayString() || array->IsArrayText());
}

// String and text arrays alike.
void PutElement(CArray* array, long index, const unsigned char* text) {
    if (array->IsArrayText()) {
        // A text array is written through the block pointer that At fills in, not with AtPut. If
        // no block comes back the element stays as it was.
        CTextBlock* element = nullptr;
        array->At(index, &element);
        if (element) element->SetTo(text);
    } else {
        array->AtPut(index, text);
    }
}

void GetElement(const CArray* array, long index, unsigned char* text) {
    // Cleared first, so a text element without a block reads as the empty string.
    text[0] = 0;
    if (array->IsArrayText()) {
        CTextBlock* element = nullptr;
        array->At(index, &element);
        if (element) element->CopyTo(text);
    } else {
        array->At(index, text);
    }
}

// The length byte sets the size, so zero bytes inside the text survive and no terminator is
// needed.
std::string Str(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Text beyond 255 characters is dropped, as the length has to fit one byte. The target needs room
// for 256 bytes.
void SetStr(unsigned char* p, const std::string& s) {
    const size_t length = s.size() > 255 ? 255 : s.size();
    p[0] = (unsigned char)length;
    std::memcpy(p + 1, s.data(), length);
}

// Splits at commas, drops one leading full stop from an item and skips empty items: ".mov,,qt"
// gives "mov" and "qt". Spaces are kept as part of the item.
std::vector<std::string> Items(const std::string& all) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(',', start);
        // The last item has no comma after it, so it runs to the end; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(start, end - start);
        if (!item.empty() && item[0] == '.') item.erase(0, 1);
        if (!item.empty()) items.push_back(item);
        start = end + 1;
    }
    return items;
}

long ListComponents(CArray* array, OSType type) {
    if (!array) return paramErr;
    // An array of another type is still emptied before paramErr, so old contents can't pass for a
    // result.
    if (!array->IsArrayLongint()) {
        if (array->IsArray()) array->SetArraySize(0);
        return paramErr;
    }
    if (OSErr error = array->SetArraySize(0)) return error;
    // Zero fields match anything, so the search goes by component type alone.
    ComponentDescription looking = {type, 0, 0, 0, 0};
    std::vector<Component> found;
    for (Component c = FindNextComponent(nullptr, &looking); c; c = FindNextComponent(c, &looking))
        found.push_back(c);
    // The components are gathered first so that the array is sized once. Array elements count from
    // 1, hence i + 1.
    if (OSErr error = array->SetArraySize(long(found.size()))) return error;
    for (size_t i = 0; i < found.size(); ++i)
        array->AtPut(long(i + 1), long(reinterpret_cast<intptr_t>(found[i])));
    return noErr;
}

// The component's description, name and information.
OSErr ReadComponent(long reference, ComponentDescription* description, unsigned char* subtype,
                    unsigned char* name, unsigned char* info) {
    Component component = reinterpret_cast<Component>(intptr_t(reference));
    // The handles start empty and GetComponentInfo fills them. On an error the strings are not
    // touched, so the callers clear them beforehand.
    Handle nameHandle = QTMLNewHandle(0), infoHandle = QTMLNewHandle(0);
    OSErr error = GetComponentInfo(component, description, nameHandle, infoHandle, nullptr);
    if (error == noErr) {
        OSTypeToString(description->componentSubType, subtype);
        ComponentNameInQTMLHandleToString(nameHandle, name);
        ComponentNameInQTMLHandleToString(infoHandle, info);
    }
    if (nameHandle) QTMLDisposeHandle(nameHandle);
    if (infoHandle) QTMLDisposeHandle(infoHandle);
    return error;
}

} // namespace

// The counter is an int, so a string of 255 characters still ends the loop; the unsigned bytes
// give tolower values within its valid range.
long tolowerp(unsigned char* text) {
    for (int i = 1; i <= text[0]; ++i)
        text[i] = (unsigned char)std::tolower(text[i]);
    return text[0];
}

OSErr QTUtils_AtomToString(QTAtomContainer container, QTAtom atom, unsigned char* text) {
    text[0] = 0;
    long size = 0;
    Ptr data = nullptr;
    // The data pointer points into the container, so the container stays locked until the bytes
    // are copied. A failed lookup leaves the text empty.
    QTLockContainer(container);
    OSErr error = QTGetAtomDataPtr(container, atom, &size, &data);
    if (error == noErr && data) {
        const long length = size > 255 ? 255 : size;
        text[0] = (unsigned char)length;
        std::memcpy(text + 1, data, size_t(length));
    }
    QTUnlockContainer(container);
    return error;
}

void ComponentNameInQTMLHandleToString(Handle handle, unsigned char* text) {
    text[0] = 0;
    if (!handle || !*handle) return;
    const long size = QTMLGetHandleSize(handle);
    if (size <= 0) return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*handle);
    // A short handle is ambiguous, and the first byte decides: 3, 'a', 'v', 'i' is read as length
    // 3 and "avi", while the bytes 'm', 'o', 'v' are taken whole as "mov".
    if (size <= 4 && bytes[0] != 2 && bytes[0] != 3) { // bare characters
        text[0] = (unsigned char)size;
        std::memcpy(text + 1, bytes, size_t(size));
        return;
    }
    // A length byte that claims more than the handle holds is cut at the handle's end.
    long length = bytes[0];
    if (length > size - 1) length = size - 1;
    text[0] = (unsigned char)length;
    std::memcpy(text + 1, bytes + 1, size_t(length));
}

void CheckAppendCommaSeparatedItemsToArray(CArray* array, unsigned char* items) {
    if (!IsStringArray(array)) return;
    // This changes the caller's string. Elements already in the array are compared as they stand,
    // so "MOV" held there does not match the item "mov".
    tolowerp(items);
    for (const std::string& item : Items(Str(items))) {
        bool present = false;
        // Counted afresh for each item, so one just appended is seen by the next: "mov,MOV" adds a
        // single "mov".
        const long count = array->GetArraySize();
        for (long i = 1; i <= count && !present; ++i) {
            Str255 held;
            GetElement(array, i, held);
            present = Str(held) == item;
        }
        if (present) continue;
        // If the array can't grow, the remaining items are dropped without an error; those already
        // added stay.
        if (array->SetArraySize(count + 1) != noErr) return;
        Str255 value;
        SetStr(value, item);
        PutElement(array, count + 1, value);
    }
}

// Unlike the array version this compares with case and changes no letters: "mov,.qt" merged with
// "qt,mp4" gives "mov,qt,mp4". The list buffer must hold 256 bytes, since a longer result is cut
// at 255 characters.
void CheckAppendCommaSeparatedItems(unsigned char* list, const unsigned char* items) {
    std::vector<std::string> merged = Items(Str(list));
    for (const std::string& item : Items(Str(items))) {
        bool present = false;
        for (const std::string& m : merged)
            present = present || m == item;
        if (!present) merged.push_back(item);
    }
    std::string all;
    for (const std::string& m : merged)
        all += (all.empty() ? "" : ",") + m;
    SetStr(list, all);
}

long KV_GetMovieImporters(CArray* importers) {
    return ListComponents(importers, MovieImportType);
}

long KV_GetMovieExporters(CArray* exporters) {
    return ListComponents(exporters, MovieExportType);
}

long KV_GetCodecs(CArray* types, CArray* names) {
    // Emptied before the type check, so a call that fails there leaves no old entries in either
    // array.
    if (types && types->IsArray()) types->SetArraySize(0);
    if (names && names->IsArray()) names->SetArraySize(0);
    if (!IsStringArray(types) || !IsStringArray(names)) return paramErr;
    CodecNameSpecListPtr list = nullptr;
    if (OSErr error = GetCodecNameList(&list, 0)) return error;
    if (!list) return paramErr;
    OSErr error = noErr;
    const long count = list->count;
    // The two arrays run in parallel: element i of both describes one codec. A sizing error skips
    // the filling but still reaches the disposal of QuickTime's list.
    if ((error = types->SetArraySize(count)) == noErr && (error = names->SetArraySize(count)) == noErr) {
        for (long i = 0; i < count; ++i) {
            Str255 type;
            OSTypeToString(list->list[i].cType, type);
            PutElement(types, i + 1, type);
            PutElement(names, i + 1, list->list[i].typeName);
        }
    }
    DisposeCodecNameList(list);
    return error;
}

// The subtype, name and information come from ReadComponent. The extensions and MIME types come
// from the importer's own MIME list if it has one, otherwise from a subtype that is itself a file
// extension.
long KV_GetMovieImporterInfo(long importer, unsigned char* subtype, unsigned char* name, unsigned char* info,
                             CArray* extensions, CArray* mimeTypes) {
    subtype[0] = name[0] = info[0] = 0;
    for (CArray* array : {extensions, mimeTypes}) {
        // A null or undefined array means the caller doesn't want that list; the append calls
        // below then do nothing for it.
        if (!array || array->IsUndefined()) continue;
        if (!IsStringArray(array)) return paramErr;
        array->SetArraySize(0);
    }
    ComponentDescription description;
    if (OSErr error = ReadComponent(importer, &description, subtype, name, info)) return error;
    if (description.componentFlags & hasMovieImportMIMEList) {
        ComponentInstance instance = OpenComponent(reinterpret_cast<Component>(intptr_t(importer)));
        QTAtomContainer list = nullptr;
        // An importer that can't be opened or gives no list is not an error: the lists stay empty
        // and the result is noErr.
        if (instance && MovieImportGetMIMETypeList(instance, &list) == noErr && list) {
            const short count = QTCountChildrenOfType(list, kParentAtomIsContainer, kMimeAtom);
            // The atoms are looked up by ID, taking the IDs to run from 1 to the number of 'mime'
            // atoms. An absent atom is skipped.
            for (short i = 1; i <= count; ++i) {
                Str255 text;
                QTAtom atom = QTFindChildByID(list, kParentAtomIsContainer, kDescAtom, i, nullptr);
                // A description fills in for a missing component name. The first one that isn't
                // empty wins, because the name is no longer empty afterwards.
                if (name[0] == 0 && atom && QTUtils_AtomToString(list, atom, text) == noErr)
                    std::memcpy(name, text, size_t(text[0]) + 1);
                atom = QTFindChildByID(list, kParentAtomIsContainer, kExtAtom, i, nullptr);
                if (atom && QTUtils_AtomToString(list, atom, text) == noErr)
                    CheckAppendCommaSeparatedItemsToArray(extensions, text);
                atom = QTFindChildByID(list, kParentAtomIsContainer, kMimeAtom, i, nullptr);
                if (atom && QTUtils_AtomToString(list, atom, text) == noErr)
                    CheckAppendCommaSeparatedItemsToArray(mimeTypes, text);
            }
            QTDisposeAtomContainer(list);
        }
        if (instance) CloseComponent(instance);
    } else if (description.componentFlags & movieImportSubTypeIsFileExtension) {
        Str255 extension;
        // Trimmed here and lower-cased by the append, so a subtype 'AVI ' is listed as "avi".
        TrimmedOSTypeToString(description.componentSubType, extension);
        CheckAppendCommaSeparatedItemsToArray(extensions, extension);
    }
    return noErr;
}

long KV_GetMovieExporterInfo(long exporter, unsigned char* subtype, unsigned char* name, unsigned char* info,
                             unsigned char* extension, unsigned char* mediaType) {
    subtype[0] = name[0] = info[0] = extension[0] = mediaType[0] = 0;
    ComponentDescription description;
    if (OSErr error = ReadComponent(exporter, &description, subtype, name, info)) return error;
    ComponentInstance instance = OpenComponent(reinterpret_cast<Component>(intptr_t(exporter)));
    // The component's description is already filled in, so an exporter that can't be opened gives
    // noErr with the extension and media type empty.
    if (!instance) return noErr;
    // The manufacturer field serves as the media type unless the flags say that the exporter must
    // be asked.
    OSType media = description.componentManufacturer;
    if (description.componentFlags & movieExportMustGetSourceMediaType)
        MovieExportGetSourceMediaType(instance, &media);
    // Stays zero if the exporter has no answer, and trimming turns that into an empty extension.
    OSType ext = 0;
    MovieExportGetFileNameExtension(instance, &ext);
    CloseComponent(instance);
    TrimmedOSTypeToString(media, mediaType);
    TrimmedOSTypeToString(ext, extension);
    return noErr;
}
