// The plug-in's text styles as its style resources hold them: 'Styl' records of 238 bytes and 'Stlx'
// records of 376 bytes with one font specification per platform.
#pragma once

#include "MacTypes.h"

#pragma pack(push, 2)

struct FourDStyleSpec {
    UInt8 fFontName[64]; // length-prefixed, up to 63 characters
    SInt16 fValue;
    UInt8 fSize;
    UInt8 fFace;
};

struct FourDStyle {
    UInt8 fName[32]; // length-prefixed
    SInt16 fID;
    UInt8 fRest[204];
};

struct FourDStyleX {
    UInt8 fName[32];
    SInt16 fID;
    SInt16 fValue;
    FourDStyleSpec fSpecs[5];
};

#pragma pack(pop)

static_assert(sizeof(FourDStyleSpec) == 68, "style specification");
static_assert(sizeof(FourDStyle) == 238, "style record");
static_assert(sizeof(FourDStyleX) == 376, "extended style record");

// The style record each platform uses: the Mac build the fourth, the Windows builds the third.
#if defined(KV_TARGET_WIN)
enum { kPlatformStyleSpec = 2 };
#else
enum { kPlatformStyleSpec = 3 };
#endif
