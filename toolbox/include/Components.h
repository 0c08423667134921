// Component Manager of our platform layer: a registry of components by type, subtype and
// manufacturer, their names and information, and instances opened on them.
#pragma once

#include "ToolboxBinding.h"

typedef struct ComponentRecord* Component;
typedef struct ComponentInstanceRecord* ComponentInstance;
typedef long ComponentResult;

#pragma pack(push, 2)
struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
#pragma pack(pop)

constexpr ComponentResult badComponentInstance = ComponentResult(0x80008001u);
constexpr ComponentResult badComponentSelector = ComponentResult(0x80008002u);
constexpr OSErr invalidComponentID = -3000;

#define QT_FUNCTION QT_DECLARE
#include "lists/Components.inc"
#undef QT_FUNCTION
