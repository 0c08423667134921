// ColorSync: colour profiles opened from their data (in memory or in a handle) and the names they
// give themselves.
#pragma once

#include "MacTypes.h"
#include "ToolboxBinding.h"

typedef long CMError;
typedef struct OpaqueCMProfileRef* CMProfileRef;

struct CMPtrLocation {
    Ptr p;
};
struct CMHandleLocation {
    Handle h;
};
struct CMProfileLocation {
    short locType;
    union {
        CMPtrLocation ptrLoc;
        CMHandleLocation handleLoc;
    } u;
};

enum : short {
    cmNoProfileBase = 0,
    cmFileBasedProfile = 1,
    cmHandleBasedProfile = 2,
    cmPtrBasedProfile = 3,
};

enum : CMError {
    cmProfileError = -170,        // the data are no ICC profile
    cmElementTagNotFound = -4200, // the profile has no such tag
    cmParameterError = -50,
};

#define TB_FUNCTION TB_DECLARE
#include "lists/ColorSync.inc"
#undef TB_FUNCTION
