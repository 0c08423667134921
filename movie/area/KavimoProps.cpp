// Writing and reading the movie area's properties container through atom paths.
#include <cstdio>
#include <cstring>

#include "imaging/AtomPaths.h"
#include "movie/area/KavimoProps.h"

namespace {

constexpr OSType kRootType = 0x4B564449;   // 'KVDI'
constexpr OSType kPartType = 0x50415254;   // 'PART'
constexpr OSType kMethodType = 0x45564D45; // 'EVME'
const char kRootParent[] = "/";
const char kRootPath[] = "/KVDI:1/";

struct LongField {
    OSType type;
    long id; // the 'PART' atoms' IDs are the part numbers
    SInt32 KavimoProps::*field;
};

// In the order the writer stores them ('EDIT' before 'DRAG').
const LongField kStoredFields[] = {
    {0x504C4143, 1, &KavimoProps::placement},         // 'PLAC'
    {0x43564953, 1, &KavimoProps::controllerVisible}, // 'CVIS'
    {0x42414447, 1, &KavimoProps::badge},             // 'BADG'
    {0x4C4F4F50, 1, &KavimoProps::looping},           // 'LOOP'
    {0x50414C4C, 1, &KavimoProps::playAllFrames},     // 'PALL'
    {0x5053454C, 1, &KavimoProps::playSelection},     // 'PSEL'
    {0x4B455953, 1, &KavimoProps::keys},              // 'KEYS'
    {0x45444954, 1, &KavimoProps::editing},           // 'EDIT'
    {0x44524147, 1, &KavimoProps::drag},              // 'DRAG'
    {kPartType, 1, &KavimoProps::frame},
    {kPartType, 2, &KavimoProps::stepButtons},
    {kPartType, 3, &KavimoProps::speakerButton},
    {kPartType, 4, &KavimoProps::customButton},
    {kPartType, 16, &KavimoProps::vrBackButton},
    {kPartType, 17, &KavimoProps::vrZoomButtons},
    {kPartType, 18, &KavimoProps::vrHotSpotButton},
    {kPartType, 19, &KavimoProps::vrTranslateButton},
    {kPartType, 20, &KavimoProps::vrHelpText},
    {kPartType, 21, &KavimoProps::vrHotSpotNames},
    {0x45565453, 1, &KavimoProps::eventMask}, // 'EVTS'
};

// The full path of a long atom: "/KVDI:1/TYPE:1", or "/KVDI:1/PART?n/" for a controller part.
void FieldPath(const LongField& f, char* path, size_t capacity) {
    if (f.type == kPartType) {
        std::snprintf(path, capacity, "/KVDI:1/PART?%ld/", f.id);
        return;
    }
    std::snprintf(path, capacity, "/KVDI:1/%c%c%c%c:1", char(f.type >> 24), char(f.type >> 16),
                  char(f.type >> 8), char(f.type));
}

} // namespace

Boolean IsPropertiesContainerBlock(const void* data, long size) {
    return data && size >= kMinPropertiesContainerSize && QTAtomUtils::IsValidContainerHeader(data);
}

void CKavimoAreaProps::SetDefaultProperties(KavimoProps* props) {
    if (!props) return;
    std::memset(props, 0, sizeof *props);
    props->controllerVisible = 1;
    props->stepButtons = -1;
    props->speakerButton = -1;
    props->vrBackButton = -1;
    props->vrZoomButtons = -1;
    props->vrHotSpotButton = -1;
    props->vrTranslateButton = -1;
    props->vrHelpText = -1;
    props->vrHotSpotNames = -1;
}

namespace {

// The record is packed on 2-byte boundaries (and may lie inside another packed record): its longs are
// copied, never loaded in place.
SInt32 ReadField(const KavimoProps* props, SInt32 KavimoProps::*field) {
    SInt32 value;
    std::memcpy(&value, &(props->*field), sizeof value);
    return value;
}

void WriteField(KavimoProps* props, SInt32 KavimoProps::*field, SInt32 value) {
    std::memcpy(&(props->*field), &value, sizeof value);
}

} // namespace

void CKavimoAreaProps::SetStandaloneWindowProperties(KavimoProps* props) {
    SetDefaultProperties(props);
}

void CKavimoAreaProps::PackPropertiesIntoContainer(const KavimoProps* props, QTAtomContainer container) {
    if (!props || !container) return;
    // In a container written before, each insertion is refused as a duplicate and the set by path
    // updates the value, so one writer serves both.
    QTAtomUtils::Insert(container, kRootParent, kRootType, 1, 1, nullptr, 0);
    char path[32];
    for (const LongField& f : kStoredFields) {
        const long value = ReadField(props, f.field);
        QTAtomUtils::InsertLong(container, kRootPath, f.type, f.id, 1, value);
        FieldPath(f, path, sizeof path);
        QTAtomUtils::SetLong(container, path, value);
    }
    Str31 name;
    const UInt8 length = props->eventMethod[0] > 31 ? 31 : props->eventMethod[0];
    name[0] = length;
    std::memcpy(name + 1, props->eventMethod + 1, length);
    QTAtomUtils::InsertString(container, kRootPath, kMethodType, 1, 1, name);
    QTAtomUtils::SetString(container, "/KVDI:1/EVME:1", name);
}

void CKavimoAreaProps::UnpackPropertiesFromContainer(QTAtomContainer container, KavimoProps* props) {
    if (!props) return;
    SetDefaultProperties(props);
    if (!container) return;
    // The record's order ('DRAG' before 'EDIT'); every atom is read on its own, so the order changes
    // nothing but the calls made.
    static const int kReadOrder[] = {0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    char path[32];
    for (int i : kReadOrder) {
        const LongField& f = kStoredFields[i];
        FieldPath(f, path, sizeof path);
        long value = 0;
        if (QTAtomUtils::GetLong(container, path, &value) == noErr) WriteField(props, f.field, SInt32(value));
    }
    Str255 name;
    if (QTAtomUtils::GetString(container, "/KVDI:1/EVME:1", name) == noErr) {
        // A longer stored name keeps the 31 characters the record holds.
        const UInt8 length = name[0] > 31 ? 31 : name[0];
        props->eventMethod[0] = length;
        std::memcpy(props->eventMethod + 1, name + 1, length);
    }
}

OSErr CKavimoAreaProps::GetDefaultPropertiesContainer(QTAtomContainer* container) {
    if (!container) return paramErr;
    *container = nullptr;
    QTAtomContainer c = nullptr;
    const OSErr err = QTNewAtomContainer(&c);
    if (err != noErr) return err;
    KavimoProps props;
    SetDefaultProperties(&props);
    PackPropertiesIntoContainer(&props, c);
    *container = c;
    return noErr;
}
