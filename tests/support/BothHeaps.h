// Live handles of the host's heap and QuickTime's: one heap on the Mac build, two on 32-bit Windows,
// where a block of the wrong heap is refused (so a test that counts both catches every crossing).
#pragma once

#include "ToolboxControl.h"

inline long LiveHandlesOfBothHeaps() {
    return TBMem_LiveHandles() + (TBQTML_HeapID() != TBMem_HeapID() ? TBQTML_LiveHandles() : 0);
}
