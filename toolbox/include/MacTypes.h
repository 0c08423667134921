// Basic types of our platform layer: the scalar, string and record types that every manager shares.
// `long` is 32 bits in every build (i386 Linux, and the LLP64 Windows builds), as the plug-in assumes.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(long) == 4, "the platform layer assumes a 32-bit long (build with -m32 or LLP64)");

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

typedef unsigned char Boolean;
typedef char* Ptr;
typedef Ptr* Handle;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 OSType;
typedef UInt32 ResType;
typedef UInt32 FourCharCode;
typedef SInt32 Fixed;
typedef SInt32 Fract;
typedef SInt32 Size;
typedef SInt16 ScriptCode;
typedef UInt16 UniChar;
typedef UInt32 UniCharCount;
typedef SInt64 wide_t;
typedef long (*ProcPtr)();

typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char Str32[33];
typedef unsigned char Str27[28];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef const unsigned char* ConstStr63Param;
typedef const unsigned char* ConstStr31Param;

#include "MacErrors.h"

#ifndef nil
#define nil nullptr
#endif

// A four-character code as a 32-bit value, first character most significant.
constexpr OSType FOUR_CHAR_CODE(const char (&s)[5]) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}

#pragma pack(push, 2)
struct Point {
    SInt16 v;
    SInt16 h;
};
struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};
struct NumVersion {
    UInt8 nonRelRev;
    UInt8 stage;
    UInt8 minorAndBugRev;
    UInt8 majorRev;
};
struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};
struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};
struct EventRecord {
    UInt16 what;
    UInt32 message;
    UInt32 when;
    Point where;
    UInt16 modifiers;
};
#pragma pack(pop)

static_assert(sizeof(Rect) == 8, "Rect");
static_assert(sizeof(EventRecord) == 16, "EventRecord");
static_assert(sizeof(ProcessSerialNumber) == 8, "PSN");
