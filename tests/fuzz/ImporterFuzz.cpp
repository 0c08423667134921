// A graphics importer of one still format (KV_FUZZ_IMPORTER, its file type) over the input's bytes in
// a handle: validation, the image's description, bounds, count and index, metadata and colour
// profile, and, for images small enough to draw quickly, a drawing into a world and the picture.
#include <cstdint>
#include <cstring>

#include "Components.h"
#include "MacMemory.h"
#include "Movies.h"
#include "QTML.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"

namespace {

void Look(ComponentInstance gi) {
    Boolean valid = false;
    GraphicsImportValidate(gi, &valid);
    Rect bounds = {0, 0, 0, 0};
    if (GraphicsImportGetNaturalBounds(gi, &bounds) != noErr) return;
    ImageDescriptionHandle desc = nullptr;
    if (GraphicsImportGetImageDescription(gi, &desc) == noErr && desc) DisposeHandle(Handle(desc));
    UserData ud = nullptr;
    if (NewUserData(&ud) == noErr && ud) {
        GraphicsImportGetMetaData(gi, ud);
        DisposeUserData(ud);
    }
    Handle profile = nullptr;
    if (GraphicsImportGetColorSyncProfile(gi, &profile) == noErr && profile) DisposeHandle(profile);
    const long w = long(bounds.right) - bounds.left, h = long(bounds.bottom) - bounds.top;
    if (w <= 0 || h <= 0 || w > 256 || h > 256) return;
    GWorldPtr world = nullptr;
    const Rect r = {0, 0, 16, 16};
    if (NewGWorld(&world, 32, &r, nullptr, nullptr, 0) == noErr && world) {
        GraphicsImportSetGWorld(gi, world, nullptr);
        GraphicsImportSetBoundsRect(gi, &r);
        GraphicsImportDraw(gi);
        GraphicsImportSetGWorld(gi, nullptr, nullptr);
        DisposeGWorld(world);
    }
    PicHandle pict = nullptr;
    if (GraphicsImportGetAsPicture(gi, &pict) == noErr && pict) KillPicture(pict);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterMovies();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    Handle bytes = QTMLNewHandle(Size(size));
    if (!bytes) return 0;
    if (size) std::memcpy(*bytes, data, size);
    ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, KV_FUZZ_IMPORTER);
    if (gi) {
        GraphicsImportSetDataHandle(gi, bytes);
        unsigned long count = 0;
        GraphicsImportGetImageCount(gi, &count);
        Look(gi);
        for (unsigned long i = 2; i <= count && i <= 3; ++i) {
            GraphicsImportSetImageIndex(gi, i);
            Look(gi);
        }
        CloseComponent(gi);
    }
    QTMLDisposeHandle(bytes);
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
