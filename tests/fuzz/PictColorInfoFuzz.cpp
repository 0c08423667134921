// The depth and colour table a picture needs, found by playing it through recording hooks (the
// toolbox's PICT interpreter): of a picture handle and of the picture importer's data read through
// its buffer.
#include <cstdint>

#include "Components.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/Handles.h"
#include "imaging/PictColorInfo.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    Handle pict = fuzz::HandleOf(data, size);
    if (!pict) return 0;
    short depth = 0;
    CTabHandle table = nullptr;
    GetPictColorInfo(reinterpret_cast<PicHandle>(pict), &depth, &table);
    if (table) DisposeCTable(table);
    table = nullptr;

    Handle pictData = nullptr;
    if (QTMLPictToQTMLPictData(reinterpret_cast<PicHandle>(pict), &pictData) == noErr && pictData) {
        ComponentInstance importer = OpenDefaultComponent(FOUR_CHAR_CODE("grip"), FOUR_CHAR_CODE("PICT"));
        if (importer) {
            GraphicsImportSetDataHandle(importer, pictData);
            GetPictColorInfo(importer, &depth, &table);
            if (table) DisposeCTable(table);
            CloseComponent(importer);
        }
        DisposeHandle(pictData);
    }
    DisposeHandle(pict);
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
