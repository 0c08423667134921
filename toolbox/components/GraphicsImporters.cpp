// The 'PICT' graphics importer, as far as reading its data goes: PICT file data in a handle (512
// header bytes, then the picture), its offset and size, and bounded reads of it.
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "internal/ComponentRegistry.h"

namespace {

// Keeps one borrowed handle per importer instance and answers questions about the picture in it.
// StateOf turns an instance into that state, and a failed lookup ends each public call in
// badComponentInstance. A handle must be set before offset, size or bytes can be had, and it must
// stay valid while in use, since closing the instance frees only the state.
constexpr OSType kGraphicsImporterType = FOUR_CHAR_CODE("grip");
constexpr OSType kPictSubType = FOUR_CHAR_CODE("PICT");
constexpr unsigned long kPictFileHeader = 512;

struct PictImporter {
    Handle data = nullptr; // the caller's; read, never owned
};

PictImporter* StateOf(ComponentInstance ci) {
    return static_cast<PictImporter*>(tb::InstanceState(ci, kGraphicsImporterType, kPictSubType));
}

unsigned long DataSize(const PictImporter* state) {
    if (!state->data || !*state->data) return 0;
    Size size = GetHandleSize(state->data);
    // The comparison is signed, so a 100-byte handle gives 0 and not a wrapped 100 - 512; 600
    // bytes give 88.
    return size > Size(kPictFileHeader) ? (unsigned long)(size - Size(kPictFileHeader)) : 0;
}

} // namespace

namespace tb {
void RegisterPictImporter() {
    ComponentClass importer;
    importer.description = {kGraphicsImporterType, kPictSubType, FOUR_CHAR_CODE("appl"), 0, 0};
    importer.name = "PICT";
    importer.info = "Reads PICT file data";
    importer.open = []() -> void* { return new PictImporter(); };
    importer.close = [](void* state) { delete static_cast<PictImporter*>(state); };
    RegisterComponent(importer);
}
} // namespace tb

ComponentResult GraphicsImportSetDataHandle(ComponentInstance ci, Handle h) {
    PictImporter* state = StateOf(ci);
    if (!state) return badComponentInstance;
    state->data = h;
    return noErr;
}

ComponentResult GraphicsImportGetDataOffsetAndSize(ComponentInstance ci, unsigned long* offset,
                                                   unsigned long* size) {
    PictImporter* state = StateOf(ci);
    if (!state) return badComponentInstance;
    if (!state->data) return paramErr;
    if (offset) *offset = kPictFileHeader;
    if (size) *size = DataSize(state);
    return noErr;
}

// dataOffset counts from the start of the handle, header included, so the picture begins at the
// offset GraphicsImportGetDataOffsetAndSize reports.
ComponentResult GraphicsImportReadData(ComponentInstance ci, void* dataPtr, unsigned long dataOffset,
                                       unsigned long dataSize) {
    PictImporter* state = StateOf(ci);
    if (!state) return badComponentInstance;
    if (!state->data || !*state->data || !dataPtr) return paramErr;
    unsigned long total = (unsigned long)GetHandleSize(state->data);
    // Subtracting keeps a huge dataSize from wrapping past the test. Of 600 bytes, 88 at offset
    // 512 pass and 89 give eofErr.
    if (dataOffset > total || dataSize > total - dataOffset) return eofErr;
    if (dataSize > 0) std::memcpy(dataPtr, *state->data + dataOffset, dataSize);
    return noErr;
}
