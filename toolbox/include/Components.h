// Component Manager of our platform layer: a registry of components by type, subtype and
// manufacturer, their names and information, and instances opened on them.
#pragma once

#include "Files.h"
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
// A component resource ('thng') and an alias resource ('thga': a component resource and the description
// of the component it stands for), big-endian in their resource files.
struct ResourceSpec {
    OSType resType;
    SInt16 resID;
};
struct ComponentResource {
    ComponentDescription cd;
    ResourceSpec component;
    ResourceSpec componentName;
    ResourceSpec componentInfo;
    ResourceSpec componentIcon;
};
struct ComponentAliasResource {
    ComponentResource cr;
    ComponentDescription aliasCD;
};
#pragma pack(pop)
static_assert(sizeof(ComponentResource) == 44, "ComponentResource");
static_assert(sizeof(ComponentAliasResource) == 64, "ComponentAliasResource");
typedef ComponentResource* ComponentResourcePtr;
typedef ComponentResourcePtr* ComponentResourceHandle;

constexpr ComponentResult badComponentInstance = ComponentResult(0x80008001u);
constexpr ComponentResult badComponentSelector = ComponentResult(0x80008002u);
constexpr OSErr invalidComponentID = -3000;
constexpr OSErr validInstancesExist = -3001;
constexpr OSErr componentNotCaptured = -3002;
// The standard calls every component of this layer answers: open, close, can-do and set-target.
enum : short {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentSetTargetSelect = -6,
};
// RegisterComponentResource reads a 'thga' resource as an alias of the first registered component that
// matches its aliased description (none: no registration); names and information come from the 'STR '
// resources the resource names, read from the current resource chain.

#define QT_FUNCTION QT_DECLARE
#include "lists/Components.inc"
#undef QT_FUNCTION
