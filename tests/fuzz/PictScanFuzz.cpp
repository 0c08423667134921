// The light-weight opcode walk over pictures, in its three modes: colour table, deep component
// repair (in place, on a copy) and compressed image depth.
#include <cstdint>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "imaging/PictScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    std::vector<uint8_t> bytes(data, data + size);

    long seed = 0;
    CTabHandle table = nullptr;
    HackPictGetColorTableInfo(bytes.data(), (unsigned long)size, &seed, &table);
    if (table) DisposeCTable(table);

    HackPictDirectBitsComponentSize(bytes.data(), (unsigned long)size);

    short depth = 0, clutID = 0;
    table = nullptr;
    HackPictGetQTDepth(bytes.data(), (unsigned long)size, &depth, &clutID, &table);
    if (table) DisposeCTable(table);
    HackPictGetQTDepth(bytes.data(), (unsigned long)size, &depth, nullptr, nullptr);

    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
