// Resource Manager of our platform layer: resource files in the classic format (data fork layout),
// read and written, with a chain of open files searched from the current one down.
#pragma once

#include "Files.h"

constexpr int16_t resAttrErr = -198;

// Resource attributes (GetResAttrs) and resource-file attributes.
enum {
    resSysHeap = 64,
    resPurgeable = 32,
    resLocked = 16,
    resProtected = 8,
    resPreload = 4,
    resChanged = 2,
};
enum { mapReadOnly = 128, mapCompact = 64, mapChanged = 32 };

#define TB_FUNCTION TB_DECLARE
#include "lists/Resources.inc"
#undef TB_FUNCTION
