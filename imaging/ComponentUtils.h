// Component helpers shared by the toolkit: component information that looks through aliases, opening a
// component by its description, alias components written into resource files, registered and
// unregistered, and the records of components targeted or captured by an instance.
#pragma once

#include <cstdio>

#include "AtomContainers.h"
#include "Components.h"

struct FSSpec;

#pragma pack(push, 2)
struct TargetedComponentsRec {
    long count;
    Component* components;
};
struct CapturedComponentsRec {
    long useCount;
    long count;
    Component* components;
};
#pragma pack(pop)
typedef TargetedComponentsRec* TargetedComponentsRecPtr;
typedef CapturedComponentsRec* CapturedComponentsRecPtr;

// GetComponentInfo that, for an alias, fills the given handles the alias leaves empty from the
// component it stands for. The handles must be empty on entry (paramErr otherwise).
OSErr Vtx_GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                           Handle icon);
Boolean IsAliasComponent(Component component);
// Opens the first component of that type, subtype and manufacturer (cantFindHandler when none).
OSErr GetAComponentInstance(ComponentInstance* instance, OSType type, OSType subtype, OSType manufacturer);

// Writes an alias of `target` (with its own subtype and flags) into a resource file and registers it.
OSErr RegisterAliasOfComponent(Component* alias, Component target, OSType subtype, UInt32 flags,
                               const FSSpec* file, Boolean global);
// Writes an alias resource (and a name resource when a name is given) into a resource file.
OSErr AddAliasComponentToFile(Component target, OSType subtype, OSType manufacturer, UInt32 flags,
                              const FSSpec* file, ConstStr255Param name);
// Unregisters the matching aliases, then the other matching components.
OSErr UnregisterComponents(const ComponentDescription* description);

// Every component of that type and subtype made by another manufacturer than the instance's gets the
// instance as its target, and goes into a new record (only when *record is NULL).
OSErr TargetComponentsMatchingTargetingComponent(ComponentInstance targeting, OSType type, OSType subtype,
                                                 OSType manufacturer, TargetedComponentsRecPtr* record);
// Captures the first component of that type and subtype for the instance (output untouched when none).
OSErr CaptureComponentMatchingInput(ComponentInstance capturing, OSType type, OSType subtype,
                                    OSType manufacturer, Component* captured);
// As targeting, capturing instead; a record that exists only counts one more use.
OSErr CaptureComponentsMatchingCapturingComponent(ComponentInstance capturing, OSType type, OSType subtype,
                                                  OSType manufacturer, CapturedComponentsRecPtr* record);
void DisposeTargetedComponentsRecPtr(TargetedComponentsRecPtr record);
// One line per selector from first to last: whether the component implements it.
void ReportSupportedComponentCalls(FILE* out, ComponentInstance component, short first, short last);
void PrintComponentDescription();

// Effect parameters.
Boolean EffectsListTypeAtomIsInBigEndian();
// The effect type: the root 'what' atom (ID 1), big-endian; 0 when missing.
OSType GetWhatFromEffectParams(QTAtomContainer params);
// The number of sources an effect mixes: the long at "/srcs?1/" of its parameter description (0 when
// it has none).
OSErr GetMaxEffectSources(OSType effectType, long* sources);
