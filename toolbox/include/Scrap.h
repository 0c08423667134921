// Scrap Manager of our platform layer: one in-memory clipboard of typed flavours.
#pragma once

#include "ToolboxBinding.h"

// Gives a scrap reference as a pointer to an undefined struct, so callers can pass it but not look
// inside, along with flavour types, flags and error codes.
struct OpaqueScrapRef;
typedef OpaqueScrapRef* ScrapRef;
typedef FourCharCode ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;

enum : ScrapFlavorFlags {
    kScrapFlavorMaskNone = 0,
    kScrapFlavorMaskSenderOnly = 1,
    kScrapFlavorMaskTranslated = 2
};
constexpr OSStatus internalScrapErr = -4988;
constexpr OSStatus duplicateScrapFlavorErr = -4989;
constexpr OSStatus badScrapRefErr = -4990;
constexpr OSStatus noScrapPromiseKeeperErr = -4992;
constexpr OSStatus scrapFlavorNotFoundErr = -102;
// Same value as scrapFlavorNotFoundErr, so a result cannot tell the two apart.
constexpr OSStatus noTypeErr = -102;

#define TB_FUNCTION TB_DECLARE
#include "lists/Scrap.inc"
#undef TB_FUNCTION
