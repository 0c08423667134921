// The Memory Manager's answer to a failed allocation, for code that must hand back an error.
#pragma once

#include "MacMemory.h"

// The last Memory Manager error, or -108 when an allocation failed without one.
inline OSErr LastMemError() {
    OSErr error = MemError();
    return error ? error : OSErr(memFullErr);
}
