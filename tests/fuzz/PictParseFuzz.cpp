// The validating table-driven walk over version 2 pictures.
#include <cstdint>
#include <vector>

#include "ToolboxControl.h"
#include "imaging/PictParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = TBMem_LiveHandles();
    std::vector<char> bytes(data, data + size);
    ParsePict(bytes.data(), (unsigned long)size);
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
