// The standard image-compression dialog component: spatial settings, a list of codec types to offer,
// a test picture, and the dialog itself (answered by the test's script).
#pragma once

#include "Components.h"

struct Picture;
typedef Picture** PicHandle;
typedef OSType CodecType;
typedef Component CodecComponent;
typedef UInt32 CodecQ;

#pragma pack(push, 2)
struct SCSpatialSettings {
    CodecType codecType;
    CodecComponent codec;
    SInt16 depth;
    CodecQ spatialQuality;
};
#pragma pack(pop)
#if !defined(_WIN64)
static_assert(sizeof(SCSpatialSettings) == 14, "spatial settings");
#endif

enum : OSType {
    StandardCompressionType = 0x73636469,    // 'scdi'
    StandardCompressionSubType = 0x696D6167, // 'imag'
    scSpatialSettingsType = 0x7370746C,      // 'sptl'
    scCodecTypeListType = 0x6374796C,        // 'ctyl' (ctyl is a handle of codec types)
};
enum { scPreferCropping = 1, scPreferScaling = 2 };
enum { scUserCancelled = 1 };
enum : CodecQ {
    codecMinQuality = 0x000,
    codecLowQuality = 0x100,
    codecNormalQuality = 0x200,
    codecHighQuality = 0x300,
    codecMaxQuality = 0x3FF,
    codecLosslessQuality = 0x400,
};

#define QT_FUNCTION QT_DECLARE
#include "lists/StdCompression.inc"
#undef QT_FUNCTION
