// The built-in graphics importers ('grip'), movie importers ('eat ') and graphics exporters ('grex'):
// a few components with their flags, names and MIME type lists, and the calls that read those lists
// and test files. A list is an atom container: for importers 'desc', 'mime' and 'ext ' atoms by ID at
// the root, for exporters one 'expo' atom per format holding the three (and the first format's three
// at the root as well).
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"
#include "internal/ByteOrder.h"
#include "internal/ComponentRegistry.h"
#include "internal/GraphicsExporter.h"
#include "MediaFiles.h"
#include "internal/ImporterState.h"
#include "TextImport.h"

namespace {

// Registers components and keeps a spec for each in one map keyed by Component, from which the
// calls on instances are answered. Register fills both the Component Manager and the map; SpecOf
// leads from an instance back to its spec, going through an alias to its target where needed.
// Files are matched by ClaimsFile, on Finder type first and name extension second, and movie
// imports then go to the text or media reader. Import dialogs are not drawn: a shared script
// counts them and supplies the answer. Clearing the map ends the life of every spec pointer handed
// out before.
struct MimeEntry {
    std::string desc, mime, ext;
};

struct ImportExportSpec {
    // Kept apart from entries because a list may exist and be empty; without a list the MIME type
    // calls answer badComponentSelector.
    bool hasList = false;
    std::vector<MimeEntry> entries;
    OSType fileType = 0; // exporters: 0 makes the default file type call fail
    OSType creator = 0;
    OSType extension = 0;            // movie exporters: the extension of the files they write
    OSType sourceMediaType = 0;      // movie exporters: the media type they export
    // ClaimsFile lowers the file's extension but not these, so they must be registered in lower
    // case.
    std::vector<std::string> claims; // movie importers: further extensions they take, published nowhere
};

using InstanceData = tb::ImporterState;

struct ImportDialogScript {
    long shown = 0;
    // Holds for one dialog: MovieImportDoUserDialog clears it after use.
    bool cancelNext = false;
};

ImportDialogScript& DialogScript() {
    static ImportDialogScript script;
    return script;
}

// Map nodes do not move when others are added, so a pointer to a spec stays good until its entry
// is erased or the map is cleared.
std::map<Component, ImportExportSpec>& Specs() {
    static std::map<Component, ImportExportSpec> specs;
    return specs;
}

constexpr OSType kDesc = FOUR_CHAR_CODE("desc");
constexpr OSType kMime = FOUR_CHAR_CODE("mime");
constexpr OSType kExt = FOUR_CHAR_CODE("ext ");
constexpr OSType kExpo = FOUR_CHAR_CODE("expo");

OSErr InsertText(QTAtomContainer list, QTAtom parent, OSType type, QTAtomID id, const std::string& text) {
    // Index 0 appends the atom after its siblings. The length leaves out a terminating zero, so
    // "JPEG Image" is stored as 10 bytes and readers must go by the atom's size.
    return QTInsertChild(list, parent, type, id, 0, long(text.size()), text.data(), nullptr);
}

// The container of a MIME type list.
OSErr MimeListContainer(const ImportExportSpec& spec, bool exporter, QTAtomContainer* out) {
    // Built whole or not at all: on an error the partial container is disposed of and the caller
    // gets null. A spec with no entries gives an empty container and noErr.
    QTAtomContainer list = nullptr;
    OSErr error = QTNewAtomContainer(&list);
    QTAtomID id = 1;
    for (const MimeEntry& e : spec.entries) {
        if (error != noErr) break;
        // Reset for each entry, because the 'expo' insertion below overwrites it with the new
        // atom; otherwise the second format would be nested in the first.
        QTAtom parent = kParentAtomIsContainer;
        if (exporter) {
            if (id == 1) { // the first format also at the root, where a single-format list has it
                error = InsertText(list, parent, kDesc, 1, e.desc);
                if (error == noErr) error = InsertText(list, parent, kMime, 1, e.mime);
                if (error == noErr) error = InsertText(list, parent, kExt, 1, e.ext);
            }
            // From here on parent is the new 'expo' atom, and inside it the three texts have ID 1
            // whatever the format's number. The second of two formats is thus 'expo' 2 holding
            // 'desc' 1, 'mime' 1 and 'ext ' 1.
            if (error == noErr) error = QTInsertChild(list, parent, kExpo, id, 0, 0, nullptr, &parent);
            if (error == noErr) error = InsertText(list, parent, kDesc, 1, e.desc);
            if (error == noErr) error = InsertText(list, parent, kMime, 1, e.mime);
            if (error == noErr) error = InsertText(list, parent, kExt, 1, e.ext);
        } else {
            // The shared ID ties the three atoms together: the AIFF importer's "aifc" entry is its
            // third, so its texts are 'desc' 3, 'mime' 3 and 'ext ' 3.
            error = InsertText(list, parent, kDesc, id, e.desc);
            if (error == noErr) error = InsertText(list, parent, kMime, id, e.mime);
            if (error == noErr) error = InsertText(list, parent, kExt, id, e.ext);
        }
        ++id;
    }
    if (error != noErr && list) {
        QTDisposeAtomContainer(list);
        list = nullptr;
    }
    *out = list;
    return error;
}

// The registration of the instance's component, or of the component an alias stands for.
const ImportExportSpec* SpecOf(ComponentInstance ci, OSType type, Component* component = nullptr) {
    // The type check keeps an instance of another kind, such as a movie importer passed to a
    // graphics exporter call, from being answered with the wrong sort of spec.
    Component c = tb::ComponentOfInstance(ci);
    if (!c) return nullptr;
    ComponentDescription d;
    if (GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr || d.componentType != type)
        return nullptr;
    auto& specs = Specs();
    auto found = specs.find(c);
    // A component's own list wins; an alias without one borrows the target's whole spec, extension
    // and file type included. If the target has no spec, the alias keeps its own.
    if ((found == specs.end() || !found->second.hasList) && ResolveComponentAlias(c)) {
        auto target = specs.find(ResolveComponentAlias(c));
        if (target != specs.end()) found = target;
    }
    if (found == specs.end()) return nullptr;
    // This is the instance's component even when the spec came from the alias target, so callers
    // that read flags or subtype from it see the alias's description.
    if (component) *component = c;
    return &found->second;
}

// Serves all three public MIME type calls. The result is a fresh container that nothing here
// keeps, so disposing of it falls to the caller. A bad instance and a component without a list get
// different errors.
ComponentResult MimeList(ComponentInstance ci, OSType type, void* containerPtr, UInt32 listFlag) {
    if (!containerPtr) return paramErr;
    auto* out = static_cast<QTAtomContainer*>(containerPtr);
    *out = nullptr;
    Component c = nullptr;
    const ImportExportSpec* spec = SpecOf(ci, type, &c);
    if (!spec) return badComponentInstance;
    ComponentDescription d;
    GetComponentInfo(c, &d, nullptr, nullptr, nullptr);
    // Both conditions count: the list must have been registered and the component's flags must
    // announce it.
    if (!spec->hasList || !(d.componentFlags & listFlag)) return badComponentSelector;
    return MimeListContainer(*spec, type == GraphicsExporterComponentType, out);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A file the component reads: its Finder type is the subtype, or its extension is in the list.
bool ClaimsFile(Component c, const ImportExportSpec& spec, const FSSpec* file) {
    ComponentDescription d;
    if (GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr) return false;
    FInfo info;
    // Failing to get the Finder information is no error here; the name then decides alone.
    if (FSpGetFInfo(file, &info) == noErr && info.fdType == d.componentSubType) return true;
    // The name is a Pascal string: its length is in byte 0 and the characters start at byte 1.
    std::string name(reinterpret_cast<const char*>(file->name + 1), file->name[0]);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    // Only what follows the last dot counts, in lower case: "Photo.JPG" gives "jpg" and "a.tar.gz"
    // gives "gz". A name without a dot has already been refused.
    std::string extension = Lower(name.substr(dot + 1));
    for (const MimeEntry& e : spec.entries)
        if (Lower(e.ext) == extension) return true;
    for (const std::string& e : spec.claims)
        if (e == extension) return true;
    return false;
}

// The still-image movie importer takes what a graphics importer takes.
bool GraphicsImporterClaims(const FSSpec* file) {
    // Walks the registered specs and stops at the first match. Since the answer is only yes or no,
    // the order of the map does not matter.
    for (auto& entry : Specs()) {
        ComponentDescription d;
        if (GetComponentInfo(entry.first, &d, nullptr, nullptr, nullptr) != noErr ||
            d.componentType != GraphicsImporterComponentType)
            continue;
        if (ClaimsFile(entry.first, entry.second, file)) return true;
        // What follows is for components whose subtype is itself a file extension, such as 'jpg '.
        // They may have no entries of their own, so ClaimsFile above can miss them.
        if (!(d.componentFlags & movieImportSubTypeIsFileExtension)) continue;
        std::string name(reinterpret_cast<const char*>(file->name + 1), file->name[0]);
        size_t dot = name.rfind('.');
        char ext[5];
        tb::WriteBE32(ext, d.componentSubType);
        ext[4] = 0;
        std::string alias = ext;
        // Subtypes are padded to four characters, so 'jpg ' must become "jpg" before it can equal
        // an extension. An all-space subtype becomes empty, as npos + 1 is 0.
        alias.erase(alias.find_last_not_of(' ') + 1);
        if (dot != std::string::npos && Lower(name.substr(dot + 1)) == Lower(alias)) return true;
    }
    return false;
}

// Creates the component and its spec together. The subtype must point to at least four characters,
// padded with spaces where shorter: "JPEG" is read as 0x4A504547. Fields without a parameter, such
// as claims and extension, are set by the caller through Specs() afterwards.
Component Register(OSType type, const char* subtype, UInt32 flags, const char* name,
                   std::vector<MimeEntry> entries, bool hasList, OSType fileType = 0, OSType creator = 0,
                   Component aliasOf = nullptr, std::vector<short> implements = {}, OSType manufacturer = 0) {
    tb::ComponentClass k;
    k.implements = std::move(implements);
    // The user interface flag alone is enough for a movie exporter: its dialog selector is added
    // here and need not be passed in implements.
    if (type == MovieExportType && (flags & hasMovieExportUserInterface))
        k.implements.push_back(kMovieExportDoUserDialogSelect);
    k.description = {type, OSType(tb::ReadBE32(subtype)),
                     manufacturer ? manufacturer : FOUR_CHAR_CODE("appl"), flags, 0};
    k.name = name;
    const OSType sub = k.description.componentSubType;
    if (type == GraphicsExporterComponentType || type == MovieExportType) {
        // type and sub are captured by value because the lambda runs at each later open, long
        // after Register has returned.
        k.open = [type, sub]() -> void* { return tb::NewExportState(type, sub); };
        k.close = [](void* state) { tb::DisposeExportState(static_cast<tb::ExportState*>(state)); };
    } else {
        k.open = []() -> void* { return new InstanceData(); };
        k.close = [](void* state) {
            auto* data = static_cast<InstanceData*>(state);
            // These three handles belong to the instance and go with it. Any of them may be null
            // if it was never set.
            if (data->dataRef) DisposeHandle(data->dataRef);
            if (data->settings) DisposeHandle(data->settings);
            if (data->exportSettings) DisposeHandle(data->exportSettings);
            delete data;
        };
    }
    k.aliasOf = aliasOf;
    Component c = tb::RegisterComponent(k);
    ImportExportSpec spec;
    spec.hasList = hasList;
    spec.entries = std::move(entries);
    spec.fileType = fileType;
    spec.creator = creator;
    // Assignment replaces the whole spec, so additions made through Specs() have to come after
    // this call.
    Specs()[c] = spec;
    return c;
}

// "desc|mime|ext;desc|mime|ext..." as entries.
std::vector<MimeEntry> ParseEntries(const char* text) {
    std::vector<MimeEntry> entries;
    std::string all(text ? text : "");
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(start, end - start);
        MimeEntry e;
        // b is looked for only if a was found; otherwise both are npos and the whole item becomes
        // the description.
        size_t a = item.find('|'), b = a == std::string::npos ? a : item.find('|', a + 1);
        e.desc = item.substr(0, a);
        // For "A|b|c" a is 1 and b is 3, so one character is taken from position 2. With a single
        // bar the rest of the item is the MIME type.
        if (a != std::string::npos) e.mime = item.substr(a + 1, b == std::string::npos ? b : b - a - 1);
        if (b != std::string::npos) e.ext = item.substr(b + 1);
        entries.push_back(e);
        start = end + 1;
    }
    return entries;
}

} // namespace

namespace tb {

// Each alias is registered after its target, whose Component it needs. Aliases here have no
// entries and no list flag of their own, so SpecOf gives them the target's spec.
void RegisterImportExportComponents() {
    const OSType grip = GraphicsImporterComponentType, grex = GraphicsExporterComponentType,
                 eat = MovieImportType;
    const UInt32 list = hasMovieImportMIMEList, validate = canMovieImportValidateFile;
    const UInt32 inPlace = canMovieImportInPlace, extension = movieImportSubTypeIsFileExtension;
    Component jpeg =
        Register(grip, "JPEG", list | validate, "JPEG", {{"JPEG Image", "image/jpeg", "jpg"}}, true);
    Register(grip, "jpg ", extension, "JPEG", {}, false, 0, 0, jpeg);
    Component pict =
        Register(grip, "PICT", list | validate, "PICT", {{"PICT Image", "image/x-pict", "pct"}}, true);
    Register(grip, "pict", extension, "PICT", {}, false, 0, 0, pict);
    Register(grip, "PNGf", list | validate, "PNG", {{"PNG Image", "image/png", "png"}}, true);
    Register(grip, "GIFf", list | validate, "GIF", {{"GIF Image", "image/gif", "gif"}}, true);
    Register(grip, "TIFF", list | validate, "TIFF", {{"TIFF Image", "image/tiff", "tif"}}, true);
    Register(grip, "BMPf", list | validate, "BMP", {{"BMP Image", "image/bmp", "bmp"}}, true);

    Register(eat, "MooV", inPlace, "QuickTime Movie", {}, false);
    Component wave = Register(eat, "WAVE", inPlace | list | validate, "WAVE",
                              {{"WAVE audio", "audio/x-wav", "wav"}}, true);
    Register(eat, "wav ", inPlace | extension, "WAVE", {}, false, 0, 0, wave);
    Component aiff = Register(eat, "AIFF", inPlace | list | validate, "AIFF",
                              {{"AIFF audio", "audio/x-aiff", "aif"},
                               {"AIFF audio", "audio/x-aiff", "aiff"},
                               {"AIFF-C audio", "audio/x-aiff", "aifc"}},
                              true);
    (void)aiff;
    Component mp3 = Register(eat, "MP3 ", inPlace, "", {}, false);
    // With no list there is no MIME entry to match "mp3" by, so the extension has to be claimed
    // here.
    Specs()[mp3].claims = {"mp3"};
    Register(eat, "mpg4", inPlace | list, "MPEG-4",
             {{"MPEG-4 movie", "video/mp4", "mp4"},
              {"MPEG-4 video", "video/x-m4v", "m4v"},
              {"MPEG-4 audio", "audio/mp4", "m4a"}},
             true);
    Register(eat, "VfW ", inPlace | list, "AVI", {{"AVI movie", "video/avi", "avi"}}, true);
    // Text files make a new movie: the importer cannot import in place.
    Register(eat, "TEXT", hasMovieImportUserInterface | list | validate, "Text",
             {{"Text", "text/plain", "txt"}}, true);
    // Besides these claims, GetMovieImporterForDataRef lets this component take any file that
    // GraphicsImporterClaims accepts, which it recognizes by the 'grip' subtype.
    Component stills = Register(eat, "grip", inPlace | list, "Image", {}, false);
    Specs()[stills].claims = {"gif", "tif", "tiff", "bmp", "jpeg"}; // the media layer reads these too

    const OSType spit = MovieExportType;
    const UInt32 files = canMovieExportFiles;
    Component movieExporter =
        Register(spit, "MooV", files | hasMovieExportUserInterface, "QuickTime Movie", {}, false);
    // The 'MooV' exporter gets no source media type, so MovieExportGetSourceMediaType answers
    // noErr with 0 for it. The other three name the one media type they export.
    Specs()[movieExporter].extension = FOUR_CHAR_CODE("mov ");
    Component mpeg4 = Register(spit, "MPG4", files | movieExportMustGetSourceMediaType, "MPEG-4", {}, false);
    Specs()[mpeg4].extension = FOUR_CHAR_CODE("mp4 ");
    Specs()[mpeg4].sourceMediaType = FOUR_CHAR_CODE("vide");
    Component aiffExporter =
        Register(spit, "AIFF", files | movieExportMustGetSourceMediaType, "AIFF", {}, false);
    Specs()[aiffExporter].extension = FOUR_CHAR_CODE("aif ");
    Specs()[aiffExporter].sourceMediaType = FOUR_CHAR_CODE("soun");
    Component waveExporter =
        Register(spit, "WAVE", files | movieExportMustGetSourceMediaType, "WAVE", {}, false);
    Specs()[waveExporter].extension = FOUR_CHAR_CODE("wav ");
    Specs()[waveExporter].sourceMediaType = FOUR_CHAR_CODE("soun");

    Register(grex, "base", 0, "Base Graphics Exporter", {}, false);
    // JPEG, PNG and TIFF have a settings dialog and describe their settings; BMP and PICT have neither.
    const std::vector<short> dialog = {kGraphicsExportRequestSettingsSelect,
                                       kGraphicsExportGetSettingsAsTextSelect};
    Component c = Register(grex, "JPEG", list, "JPEG", {{"JPEG Image", "image/jpeg", "jpg"}}, true,
                           FOUR_CHAR_CODE("JPEG"), FOUR_CHAR_CODE("ogle"), nullptr, dialog);
    Specs()[c].extension = FOUR_CHAR_CODE("jpg ");
    c = Register(grex, "PNGf", list, "PNG", {{"PNG Image", "image/png", "png"}}, true, FOUR_CHAR_CODE("PNGf"),
                 FOUR_CHAR_CODE("ogle"), nullptr, dialog);
    Specs()[c].extension = FOUR_CHAR_CODE("png ");
    // BMP has an extension but no file type: asking for its default extension works, while asking
    // for its default file type gives badComponentSelector.
    c = Register(grex, "BMPf", 0, "BMP", {}, false);
    Specs()[c].extension = FOUR_CHAR_CODE("bmp ");
    c = Register(grex, "PICT", list, "PICT", {{"PICT Image", "image/x-pict", "pct"}}, true,
                 FOUR_CHAR_CODE("PICT"), FOUR_CHAR_CODE("ogle"));
    Specs()[c].extension = FOUR_CHAR_CODE("pct ");
    c = Register(grex, "TIFF", list, "TIFF", {{"TIFF Image", "image/tiff", "tif"}}, true,
                 FOUR_CHAR_CODE("TIFF"), FOUR_CHAR_CODE("ogle"), nullptr, dialog);
    Specs()[c].extension = FOUR_CHAR_CODE("tif ");
}

// Returns the target where an alias matched, so the caller gets the real importer. The alias still
// matters in the test: the extensions come from the target's spec, but the Finder type is compared
// with the alias's own subtype.
Component GraphicsImporterClaimingFile(const FSSpec* file) {
    // Zero fields match anything, so this search visits the graphics importers of every subtype
    // and manufacturer.
    ComponentDescription looking = {GraphicsImporterComponentType, 0, 0, 0, 0};
    for (Component c = FindNextComponent(nullptr, &looking); c; c = FindNextComponent(c, &looking)) {
        auto found = Specs().find(ResolveComponentAlias(c) ? ResolveComponentAlias(c) : c);
        if (found != Specs().end() && ClaimsFile(c, found->second, file))
            return ResolveComponentAlias(c) ? ResolveComponentAlias(c) : c;
    }
    return nullptr;
}

// Forgets the specs and the dialog script but does not unregister components;
// TBComponents_RemoveImportExport does that, and leaves the script alone.
void ResetImportExport() {
    Specs().clear();
    DialogScript() = ImportDialogScript();
}

} // namespace tb

Component TBComponents_RegisterImportExport(const ComponentDescription* description, const char* name,
                                            const char* mimeList, OSType fileType, OSType creator,
                                            Component aliasOf) {
    if (!description) return nullptr;
    char subtype[5];
    tb::WriteBE32(subtype, description->componentSubType);
    subtype[4] = 0;
    // A null mimeList means no list at all, while an empty string means a list with no entries:
    // the first makes the MIME type call fail, the second yields an empty container.
    Component c = Register(description->componentType, subtype, description->componentFlags, name ? name : "",
                           ParseEntries(mimeList), mimeList != nullptr, fileType, creator, aliasOf, {},
                           description->componentManufacturer);
    return c;
}

void TBComponents_RemoveImportExport(void) {
    CountComponents(nullptr); // the built-in components register on the Component Manager's first use
    // The keys are copied first so that unregistering does not happen in the middle of a walk over
    // the map.
    std::vector<Component> all;
    for (auto& entry : Specs())
        all.push_back(entry.first);
    for (Component c : all)
        tb::UnregisterComponent(c);
    Specs().clear();
}

ComponentResult GraphicsImportGetMIMETypeList(GraphicsImportComponent ci, void* qtAtomContainerPtr) {
    return MimeList(ci, GraphicsImporterComponentType, qtAtomContainerPtr, hasMovieImportMIMEList);
}

ComponentResult GraphicsExportGetMIMETypeList(GraphicsExportComponent ci, void* qtAtomContainerPtr) {
    // The movie importers' flag serves here as well, because the graphics exporters with a list
    // are registered with the same flag.
    return MimeList(ci, GraphicsExporterComponentType, qtAtomContainerPtr, hasMovieImportMIMEList);
}

ComponentResult MovieImportGetMIMETypeList(MovieImportComponent ci, void* qtAtomContainerPtr) {
    return MimeList(ci, MovieImportType, qtAtomContainerPtr, hasMovieImportMIMEList);
}

ComponentResult GraphicsExportGetDefaultFileTypeAndCreator(GraphicsExportComponent ci, OSType* fileType,
                                                           OSType* fileCreator) {
    const ImportExportSpec* spec = SpecOf(ci, GraphicsExporterComponentType);
    if (!spec) return badComponentInstance;
    // File type 0 stands for none, so the creator is not given either. Otherwise each output may
    // be null if the caller does not want it.
    if (!spec->fileType) return badComponentSelector;
    if (fileType) *fileType = spec->fileType;
    if (fileCreator) *fileCreator = spec->creator;
    return noErr;
}

// Tries the data first and the file second. Data that are not recognized are not an error: the
// call returns noErr with valid false unless the file's type or name is claimed.
ComponentResult GraphicsImportValidate(GraphicsImportComponent ci, Boolean* valid) {
    if (!valid) return paramErr;
    *valid = false;
    Component c = nullptr;
    const ImportExportSpec* spec = SpecOf(ci, GraphicsImporterComponentType, &c);
    if (!spec) return badComponentInstance;
    ComponentDescription d;
    GetComponentInfo(c, &d, nullptr, nullptr, nullptr);
    auto* data = static_cast<InstanceData*>(tb::InstanceState(ci, d.componentType, d.componentSubType));
    if (!data || (!data->dataRef && !data->dataHandle)) return paramErr;
    // Data that begin as the importer's format does are its own, whatever their name.
    UInt8 first[16] = {};
    unsigned long offset = 0, limit = 0, total = 0;
    GraphicsImportGetDataReferenceOffsetAndLimit(ci, &offset, &limit);
    GraphicsImportGetDataOffsetAndSize(ci, nullptr, &total);
    // At most 16 bytes are looked at: 10 bytes of data give n = 10, and 500 give 16. If the size
    // call fails, total stays 0 and the read is skipped.
    const unsigned long n = total < sizeof first ? total : sizeof first;
    // An alias's subtype may be an extension and not a format code, so aliases get 0 here, which
    // rules out a match by content.
    const OSType format = ResolveComponentAlias(c) ? OSType(0) : d.componentSubType;
    if (n > 0 && GraphicsImportReadData(ci, first, offset, n) == noErr && format &&
        tb::SniffStillFormat(first, n) == format) {
        *valid = true;
        return noErr;
    }
    // Only an alias data reference leads to a file whose type and name can be tested; for other
    // references the answer stays false.
    if (data->dataRefType != FOUR_CHAR_CODE("alis")) return noErr;
    FSSpec file;
    Boolean changed = false;
    OSErr error = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(data->dataRef), &file, &changed);
    if (error != noErr) return error;
    *valid = ClaimsFile(c, *spec, &file);
    return noErr;
}

ComponentResult MovieImportValidate(MovieImportComponent ci, const FSSpec* theFile, Handle theData,
                                    Boolean* valid) {
    if (!valid) return paramErr;
    *valid = false;
    Component c = nullptr;
    const ImportExportSpec* spec = SpecOf(ci, MovieImportType, &c);
    if (!spec) return badComponentInstance;
    // Data without a file are accepted as an argument but not examined, so valid stays false. When
    // both are given, the file alone decides.
    if (!theFile) return theData ? noErr : paramErr;
    *valid = ClaimsFile(c, *spec, theFile);
    return noErr;
}

// ---- movie importers: finding one for a file, and importing

namespace {

// The state of a live movie importer instance, with the subtype and flags of the component it stands
// for (an alias answers for its target).
InstanceData* MovieImporterData(ComponentInstance ci, OSType* subtype = nullptr, UInt32* flags = nullptr) {
    Component c = tb::ComponentOfInstance(ci);
    ComponentDescription d;
    if (!c || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr ||
        d.componentType != MovieImportType)
        return nullptr;
    // The state is fetched with the instance's own subtype, so this must come before the next line
    // overwrites d with the target's description. An instance of 'wav ' thus finds its state and
    // then reports 'WAVE'.
    auto* data = static_cast<InstanceData*>(tb::InstanceState(ci, d.componentType, d.componentSubType));
    if (Component target = ResolveComponentAlias(c)) GetComponentInfo(target, &d, nullptr, nullptr, nullptr);
    if (subtype) *subtype = d.componentSubType;
    if (flags) *flags = d.componentFlags;
    return data;
}

} // namespace

ComponentResult MovieImportGetSettingsAsAtomContainer(ComponentInstance ci, Handle* settings) {
    if (!settings) return paramErr;
    *settings = nullptr;
    InstanceData* data = MovieImporterData(ci);
    if (!data) return badComponentInstance;
    // Default settings are made on first request and then kept: one 'mdia' atom, ID 1, holding the
    // four characters "vide" in big-endian order whatever the host.
    if (!data->settings) {
        Handle c = nullptr;
        OSErr error = QTNewAtomContainer(&c);
        char media[4];
        tb::WriteBE32(media, FOUR_CHAR_CODE("vide"));
        if (error == noErr)
            error = QTInsertChild(c, kParentAtomIsContainer, FOUR_CHAR_CODE("mdia"), 1, 1, 4, media, nullptr);
        if (error != noErr) {
            if (c) QTDisposeAtomContainer(c);
            return error;
        }
        // Stored only once complete, so after a failure the next call starts afresh.
        data->settings = c;
    }
    Handle copy = data->settings;
    // HandToHand puts a new handle in copy, so the caller owns what it gets and can change or
    // dispose of it without touching the instance's settings.
    if (HandToHand(&copy) != noErr) return MemError();
    *settings = copy;
    return noErr;
}

ComponentResult MovieImportSetSettingsFromAtomContainer(ComponentInstance ci, Handle settings) {
    InstanceData* data = MovieImporterData(ci);
    if (!data) return badComponentInstance;
    if (!settings || !IsHandleValid(settings)) return paramErr;
    Handle copy = settings;
    // Copying before disposing means a failed copy leaves the old settings in force. The caller
    // keeps its own handle.
    if (HandToHand(&copy) != noErr) return MemError();
    if (data->settings) DisposeHandle(data->settings);
    data->settings = copy;
    return noErr;
}

// The first match in FindNextComponent's order wins, and it may be an alias, which is returned as
// it stands. References other than file aliases end in noMovieFound; the third argument is not
// used.
OSErr GetMovieImporterForDataRef(OSType dataRefType, Handle dataRef, long, Component* importer) {
    if (importer) *importer = nullptr;
    if (!importer || !dataRef || !IsHandleValid(dataRef)) return paramErr;
    if (dataRefType != FOUR_CHAR_CODE("alis")) return noMovieFound;
    FSSpec file;
    Boolean changed = false;
    OSErr error = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(dataRef), &file, &changed);
    if (error != noErr) return error;
    ComponentDescription looking = {MovieImportType, 0, 0, 0, 0};
    for (Component c = FindNextComponent(nullptr, &looking); c; c = FindNextComponent(c, &looking)) {
        ComponentDescription d;
        if (GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr || (d.componentFlags & cmpIsMissing))
            continue;
        auto& specs = Specs();
        auto found = specs.find(c);
        if (found == specs.end()) continue;
        const ImportExportSpec* spec = &found->second;
        // The alias takes its target's extensions, while ClaimsFile still compares the Finder type
        // with the alias's own subtype.
        if (Component target = ResolveComponentAlias(c)) {
            auto t = specs.find(target);
            if (t != specs.end()) spec = &t->second;
        }
        if (ClaimsFile(c, *spec, &file) ||
            (d.componentSubType == GraphicsImporterComponentType && GraphicsImporterClaims(&file))) {
            *importer = c;
            return noErr;
        }
    }
    return noMovieFound;
}

// Cancelling is reported through canceled, with noErr as the result. Of the built-in movie
// importers only 'TEXT' has the user interface flag; the others answer badComponentSelector.
ComponentResult MovieImportDoUserDialog(MovieImportComponent ci, const FSSpec* theFile, Handle theData,
                                        Boolean* canceled) {
    if (canceled) *canceled = false;
    UInt32 flags = 0;
    if (!MovieImporterData(ci, nullptr, &flags)) return badComponentInstance;
    if (!(flags & hasMovieImportUserInterface)) return badComponentSelector;
    if (!theFile && !theData) return paramErr;
    ImportDialogScript& script = DialogScript();
    // Counted after the checks, so refused calls do not show up in TBQT_ImportDialogCount.
    ++script.shown;
    if (canceled) *canceled = script.cancelNext;
    script.cancelNext = false;
    return noErr;
}

ComponentResult MovieImportSetProgressProc(MovieImportComponent ci, MovieProgressUPP proc, long refcon) {
    InstanceData* data = MovieImporterData(ci, nullptr, nullptr);
    if (!data) return badComponentInstance;
    // Kept with the instance and handed to each later MovieImportFile call, so it must be set
    // before the import starts.
    data->progressProc = proc;
    data->progressRefcon = refcon;
    return noErr;
}

ComponentResult MovieImportFile(MovieImportComponent ci, const FSSpec* theFile, Movie theMovie,
                                Track targetTrack, Track* usedTrack, TimeValue atTime,
                                TimeValue* addedDuration, long inFlags, long* outFlags) {
    // Outputs are cleared before any check, so an early error leaves no stale track or duration
    // with the caller. outFlags stays 0 on success too.
    if (usedTrack) *usedTrack = nullptr;
    if (addedDuration) *addedDuration = 0;
    if (outFlags) *outFlags = 0;
    OSType subtype = 0;
    InstanceData* data = MovieImporterData(ci, &subtype, nullptr);
    if (!data) return badComponentInstance;
    if (!theFile || !theMovie) return paramErr;
    if (subtype == MovieFileType) return badComponentSelector; // movies open, they are not imported
    if ((inFlags & movieImportMustUseTrack) && !targetTrack) return paramErr;
    // targetTrack counts only with the must-use-track flag; without it the track passed is ignored
    // and the reader gets null.
    Track target = (inFlags & movieImportMustUseTrack) ? targetTrack : nullptr;
    if (subtype == FOUR_CHAR_CODE("TEXT"))
        return tb::ImportTextFile(*theFile, theMovie, target, atTime, data->progressProc,
                                  data->progressRefcon, usedTrack, addedDuration);
    // Every subtype but movies and text ends here, and the subtype is not passed on.
    return tb::ImportMediaFile(*theFile, theMovie, target, atTime, data->progressProc, data->progressRefcon,
                               usedTrack, addedDuration);
}

long TBQT_ImportDialogCount(void) {
    return DialogScript().shown;
}

void TBQT_ScriptImportDialogCancel(Boolean cancel) {
    DialogScript().cancelNext = cancel != 0;
}

// ---- movie exporters

ComponentResult MovieExportGetFileNameExtension(MovieExportComponent ci, OSType* extension) {
    if (!extension) return paramErr;
    *extension = 0;
    const ImportExportSpec* spec = SpecOf(ci, MovieExportType);
    if (!spec) return badComponentInstance;
    // Reached by exporters registered without an extension, including those added through
    // TBComponents_RegisterImportExport unless they are aliases that borrow a target's spec.
    if (!spec->extension) return badComponentSelector;
    *extension = spec->extension;
    return noErr;
}

ComponentResult MovieExportGetSourceMediaType(MovieExportComponent ci, OSType* mediaType) {
    if (!mediaType) return paramErr;
    *mediaType = 0;
    const ImportExportSpec* spec = SpecOf(ci, MovieExportType);
    if (!spec) return badComponentInstance;
    *mediaType = spec->sourceMediaType;
    return noErr;
}

// ---- graphics exporters' file-name extensions and settings dialogs

ComponentResult GraphicsExportGetDefaultFileNameExtension(GraphicsExportComponent ci,
                                                          OSType* fileNameExtension) {
    if (!fileNameExtension) return paramErr;
    *fileNameExtension = 0;
    const ImportExportSpec* spec = SpecOf(ci, GraphicsExporterComponentType);
    if (!spec) return badComponentInstance;
    if (!spec->extension) return badComponentSelector;
    *fileNameExtension = spec->extension;
    return noErr;
}

ComponentResult GraphicsExportRequestSettings(GraphicsExportComponent ci, ModalFilterYDUPP filterProc,
                                              void* yourDataProc) {
    (void)filterProc;
    (void)yourDataProc;
    if (!SpecOf(ci, GraphicsExporterComponentType)) return badComponentInstance;
    // Compared with 1 because the answer may also be an error code, which a plain truth test would
    // take for yes. JPEG, PNG and TIFF are registered with this selector.
    if (ComponentFunctionImplemented(ci, kGraphicsExportRequestSettingsSelect) != 1)
        return badComponentSelector;
    // Here cancelling is the result code itself, unlike in MovieImportDoUserDialog.
    return tb::ShowExportDialog() ? userCanceledErr : noErr;
}
