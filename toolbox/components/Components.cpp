// The Component Manager: components in registration order, matched by description, and instances
// validated through a registry so that a stale or foreign instance is refused, never followed.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "MacMemory.h"
#include "Resources.h"
#include "internal/ByteOrder.h"
#include "internal/ComponentRegistry.h"
#include "internal/Reset.h"

// Keeps a list of components and a set of open instances, and answers searches, opens and closes
// over the two. A Component is the address of a record in the list and a ComponentInstance the
// address of one in the set; Find and Live compare addresses before a record is followed. State()
// registers the standard components on first use, so the list is filled before a caller sees it.
// Opening runs the component's open callback and keeps the result in the instance; closing hands
// it back to the close callback. ResetComponents empties both, and the next use of State() fills
// the list again.
struct ComponentRecord {
    tb::ComponentClass fClass;
    Component fAliasOf = nullptr; // the component an alias stands for
    bool fHasName = true;         // a component registered without a name leaves the handle empty
    bool fHasInfo = true;
    Component fCapturedBy = nullptr;     // hidden from searches while captured
    ComponentInstance fTarget = nullptr; // set by ComponentSetTarget
};

struct ComponentInstanceRecord {
    // Borrowed from the component list, so the component must outlive its instances:
    // UnregisterComponent refuses while one is open, and tb::UnregisterComponent closes them
    // first.
    ComponentRecord* fComponent;
    // What the open callback returned, or null when the component has no such callback.
    void* fState;
    OSErr fError;
    ComponentInstance fTarget = nullptr;
};

namespace {

struct ComponentState {
    // Held by pointer so that a record keeps its address, which callers hold as a Component, when
    // the vector grows or an element is erased. The order is the search order.
    std::vector<std::unique_ptr<ComponentRecord>> components;
    // Owns the records it points to: code that takes one out must also delete it.
    std::set<ComponentInstanceRecord*> instances;
    bool registered = false;
    // Goes up with each registration. ResetComponents leaves it alone, so a seed saved before a
    // reset does not come round again when the standard components are registered anew.
    long seed = 1;
};

ComponentState& State() {
    static ComponentState state;
    if (!state.registered) {
        // Set before the calls below, because RegisterEffects, for one, ends in RegisterComponent,
        // which calls State() again; with the flag still false that would recurse without end.
        state.registered = true;
        tb::RegisterStandardCompression();
        tb::RegisterSequenceGrabber();
        tb::RegisterImportExportComponents();
        tb::RegisterEffects();
        tb::RegisterDataHandlers();
        tb::RegisterMovieControllers();
    }
    return state;
}

// A null description matches everything, and a zero type, subtype or manufacturer in it matches
// any value.
bool Matches(const ComponentDescription& have, const ComponentDescription* want) {
    if (!want) return true;
    if (want->componentType && want->componentType != have.componentType) return false;
    if (want->componentSubType && want->componentSubType != have.componentSubType) return false;
    if (want->componentManufacturer && want->componentManufacturer != have.componentManufacturer)
        return false;
    // Compares just the flag bits the mask selects. With mask 3 and wanted flags 1, a component
    // with flags 5 matches (5 & 3 is 1) and one with flags 2 does not; a zero mask ignores the
    // flags.
    return (have.componentFlags & want->componentFlagsMask) ==
           (want->componentFlags & want->componentFlagsMask);
}

// Compares addresses without following the argument, so a stale or null component gives null.
ComponentRecord* Find(Component c) {
    for (auto& record : State().components)
        if (record.get() == c) return record.get();
    return nullptr;
}

// The pointer is looked up by value before it is read, so a closed instance gives null.
ComponentInstanceRecord* Live(ComponentInstance ci) {
    auto& instances = State().instances;
    return instances.count(ci) ? ci : nullptr;
}

// Stores text as a Pascal string, a length byte and then the characters. A null handle means the
// caller does not want this text and is no error; text that is not present leaves the handle
// empty, which differs from an empty string of one zero byte.
OSErr SetText(Handle h, const std::string& text, bool present = true) {
    if (!h) return noErr;
    if (!present) {
        SetHandleSize(h, 0);
        return MemError();
    }
    SetHandleSize(h, Size(text.size() + 1));
    if (MemError() != noErr) return MemError();
    (*h)[0] = char(text.size() > 255 ? 255 : text.size());
    // The count is read back from the length byte, so the copy keeps to the same limit of 255: a
    // text of 300 characters is cut to its first 255.
    BlockMoveData(text.data(), *h + 1, Size(UInt8((*h)[0])));
    return noErr;
}

} // namespace

namespace tb {

// The returned address stays good until the component is unregistered or the list is reset.
Component RegisterComponent(const ComponentClass& component) {
    auto record = std::make_unique<ComponentRecord>();
    record->fClass = component;
    record->fAliasOf = static_cast<ComponentRecord*>(component.aliasOf);
    record->fHasName = !component.name.empty();
    record->fHasInfo = !component.info.empty();
    ComponentState& state = State();
    state.components.push_back(std::move(record));
    ++state.seed;
    return state.components.back().get();
}

// Unlike the global UnregisterComponent, which refuses while instances are open, this closes and
// deletes them first.
void UnregisterComponent(Component component) {
    ComponentState& state = State();
    for (auto it = state.instances.begin(); it != state.instances.end();) {
        ComponentInstanceRecord* instance = *it;
        if (instance->fComponent != component) {
            ++it;
            continue;
        }
        // The callback needs the component's record, so this loop has to finish before the record
        // is erased below.
        if (instance->fComponent->fClass.close) instance->fComponent->fClass.close(instance->fState);
        delete instance;
        it = state.instances.erase(it);
    }
    for (auto& record : state.components)
        if (record->fClass.aliasOf == component) record->fClass.aliasOf = nullptr;
    for (auto it = state.components.begin(); it != state.components.end(); ++it)
        if (it->get() == component) {
            state.components.erase(it);
            break;
        }
}

Component ComponentOfInstance(ComponentInstance instance) {
    ComponentInstanceRecord* live = Live(instance);
    return live ? live->fComponent : nullptr;
}

// Type and subtype must both match exactly, with no zero wildcard: the result is an untyped
// pointer that the caller casts, and the check keeps it from casting another component's state.
void* InstanceState(ComponentInstance instance, OSType type, OSType subtype) {
    ComponentInstanceRecord* live = Live(instance);
    if (!live) return nullptr;
    const ComponentDescription& d = live->fComponent->fClass.description;
    if (d.componentType != type || d.componentSubType != subtype) return nullptr;
    return live->fState;
}

// An instance that is not live is ignored, so callers need not check first.
void SetInstanceError(ComponentInstance instance, OSErr error) {
    if (ComponentInstanceRecord* live = Live(instance)) live->fError = error;
}

long LiveComponentInstances() {
    return long(State().instances.size());
}

// Instances go before components, since closing one reads its component's callbacks.
void ResetComponents() {
    ComponentState& state = State();
    for (ComponentInstanceRecord* instance : state.instances) {
        if (instance->fComponent->fClass.close) instance->fComponent->fClass.close(instance->fState);
        delete instance;
    }
    state.instances.clear();
    state.components.clear();
    // Makes the next State() call register the standard components again.
    state.registered = false;
    ResetStandardCompression();
    ResetSequenceGrabber();
    ResetImportExport();
    ResetMovieExport();
}

} // namespace tb

// Walks the list in registration order. Null starts at the front, and passing back each result
// visits every match once; captured components are skipped as results but still serve as a
// starting point.
Component FindNextComponent(Component aComponent, ComponentDescription* looking) {
    auto& components = State().components;
    size_t start = 0;
    if (aComponent) {
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == aComponent) start = i + 1;
        // A component found at index i sets start to i + 1, so zero here means it is not in the
        // list, and the walk ends rather than starting over.
        if (start == 0) return nullptr;
    }
    for (size_t i = start; i < components.size(); ++i)
        if (!components[i]->fCapturedBy && Matches(components[i]->fClass.description, looking))
            return components[i].get();
    return nullptr;
}

// Applies the same test as FindNextComponent, so the count equals the number of steps a full walk
// takes.
long CountComponents(ComponentDescription* looking) {
    long n = 0;
    for (auto& record : State().components)
        if (!record->fCapturedBy && Matches(record->fClass.description, looking)) ++n;
    return n;
}

OSErr GetComponentInfo(Component aComponent, ComponentDescription* cd, Handle componentName,
                       Handle componentInfo, Handle componentIcon) {
    ComponentRecord* record = Find(aComponent);
    bool ofInstance = false;
    if (!record) {
        // An instance stands for its component here too; its flags mask then names the component.
        if (ComponentInstanceRecord* live = Live(reinterpret_cast<ComponentInstance>(aComponent))) {
            record = live->fComponent;
            ofInstance = true;
        }
    }
    if (!record) return invalidComponentID;
    if (cd) {
        *cd = record->fClass.description;
        if (ofInstance) cd->componentFlagsMask = UInt32(reinterpret_cast<uintptr_t>(record));
    }
    // Name, information and icon are filled in that order, and the first failure stops the rest.
    // No icon is kept, so a handle given for it is emptied.
    OSErr error = SetText(componentName, record->fClass.name, record->fHasName);
    if (error == noErr) error = SetText(componentInfo, record->fClass.info, record->fHasInfo);
    if (error == noErr && componentIcon) SetHandleSize(componentIcon, 0);
    return error;
}

OSErr OpenAComponent(Component aComponent, ComponentInstance* ci) {
    if (!ci) return paramErr;
    *ci = nullptr;
    ComponentRecord* record = Find(aComponent);
    if (!record) return invalidComponentID;
    void* state = record->fClass.open ? record->fClass.open() : nullptr;
    // A component with an open callback must return a state; null counts as a failed open, and no
    // instance is made.
    if (record->fClass.open && !state) return memFullErr;
    auto* instance = new ComponentInstanceRecord{record, state, noErr};
    // Until it is in this set, Live refuses the instance.
    State().instances.insert(instance);
    *ci = instance;
    return noErr;
}

// The error code is dropped here; null is the one sign of failure.
ComponentInstance OpenComponent(Component aComponent) {
    ComponentInstance ci = nullptr;
    OpenAComponent(aComponent, &ci);
    return ci;
}

// Takes the first registered match of any manufacturer and flags; a zero type or subtype matches
// any.
ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) {
    ComponentDescription want = {componentType, componentSubType, 0, 0, 0};
    Component c = FindNextComponent(nullptr, &want);
    return c ? OpenComponent(c) : nullptr;
}

OSErr CloseComponent(ComponentInstance aComponentInstance) {
    ComponentInstanceRecord* live = Live(aComponentInstance);
    // The constant is wider than an OSErr, so its low 16 bits are returned.
    if (!live) return OSErr(badComponentInstance & 0xFFFF);
    // The instance is still live while the callback runs, and leaves the set before it is deleted.
    if (live->fComponent->fClass.close) live->fComponent->fClass.close(live->fState);
    State().instances.erase(live);
    delete live;
    return noErr;
}

OSErr GetComponentInstanceError(ComponentInstance aComponentInstance) {
    ComponentInstanceRecord* live = Live(aComponentInstance);
    return live ? live->fError : OSErr(badComponentInstance & 0xFFFF);
}

namespace {

// Five big-endian 32-bit fields in 20 bytes, in the order of ComponentDescription; the caller must
// have checked the length.
ComponentDescription ReadDescription(const uint8_t* p) {
    return {tb::ReadBE32(p), tb::ReadBE32(p + 4), tb::ReadBE32(p + 8), tb::ReadBE32(p + 12),
            tb::ReadBE32(p + 16)};
}

// The text of a 'STR ' resource that a resource reference names; false when it names none.
bool ReferencedString(const uint8_t* reference, std::string* text) {
    const OSType type = tb::ReadBE32(reference);
    const SInt16 id = SInt16(tb::ReadBE16(reference + 4));
    if (type != FOUR_CHAR_CODE("STR ")) return false;
    Handle h = GetResource(type, id);
    if (!h || GetHandleSize(h) < 1) return false;
    // Keeps the length inside the resource: with 5 bytes and a length byte of 9 the text is 4
    // characters.
    const Size length = UInt8((*h)[0]) < GetHandleSize(h) ? UInt8((*h)[0]) : GetHandleSize(h) - 1;
    *text = std::string(*h + 1, size_t(length));
    return true;
}

} // namespace

// Registers a component from a resource's bytes. For an alias, the second description in the
// resource picks the target, whose callbacks the new component takes over. Null is returned for a
// bad or short handle and for an alias with no target.
Component RegisterComponentResource(ComponentResourceHandle cr, short global) {
    (void)global; // one registry serves every application here
    Handle h = reinterpret_cast<Handle>(cr);
    if (!h || !IsHandleValid(h) || !*h || GetHandleSize(h) < Size(sizeof(ComponentResource))) return nullptr;
    ResType type = 0;
    short id = 0;
    GetResInfo(h, &id, &type, nullptr);
    const bool alias = type == FOUR_CHAR_CODE("thga");
    if (alias && GetHandleSize(h) < Size(sizeof(ComponentAliasResource))) return nullptr;
    // Copy the bytes out first: reading the names may move memory.
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*h),
                               reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
    tb::ComponentClass component;
    component.description = ReadDescription(bytes.data());
    ComponentRecord* target = nullptr;
    if (alias) {
        ComponentDescription want = ReadDescription(bytes.data() + sizeof(ComponentResource));
        // Clearing flags and mask lets the target match on type, subtype and manufacturer alone.
        want.componentFlags = want.componentFlagsMask = 0;
        // Aliases are passed over, so an alias made here leads straight to a real component.
        for (auto& record : State().components)
            if (!record->fAliasOf && Matches(record->fClass.description, &want)) {
                target = record.get();
                break;
            }
        if (!target) return nullptr;
        component.open = target->fClass.open;
        component.close = target->fClass.close;
    }
    // Each reference is a 4-byte type and a 2-byte id, so the information reference follows the
    // name's at 26 + 6 = 32.
    const bool hasName = ReferencedString(bytes.data() + 26, &component.name);
    const bool hasInfo = ReferencedString(bytes.data() + 32, &component.info);
    Component registered = tb::RegisterComponent(component);
    // RegisterComponent judged presence by whether the text was empty. The flags are set again
    // here so that a 'STR ' resource holding an empty string still counts as a name.
    ComponentRecord* record = Find(registered);
    record->fAliasOf = target;
    record->fHasName = hasName;
    record->fHasInfo = hasInfo;
    return registered;
}

OSErr UnregisterComponent(Component aComponent) {
    ComponentState& state = State();
    for (auto it = state.components.begin(); it != state.components.end(); ++it) {
        if (it->get() != aComponent) continue;
        // Checked before anything changes, so a refusal leaves the list as it was.
        for (ComponentInstanceRecord* instance : state.instances)
            if (instance->fComponent == aComponent) return validInstancesExist;
        state.components.erase(it);
        // Aliases of it stand for nothing now (its address may be given to another component).
        for (auto& record : state.components)
            if (record->fAliasOf == aComponent) record->fAliasOf = nullptr;
        ++state.seed;
        return noErr;
    }
    return invalidComponentID;
}

// Follows one step, and gives null for a component that is not an alias.
Component ResolveComponentAlias(Component aComponent) {
    ComponentRecord* record = Find(aComponent);
    if (!record || !record->fAliasOf) return nullptr;
    return Find(record->fAliasOf);
}

// Going through State() means the first call already counts the standard components.
long GetComponentListModSeed(void) {
    return State().seed;
}

// Returns the captured component, or null when it is unknown or already captured. Capture hides it
// from FindNextComponent and CountComponents; OpenAComponent can still open it.
Component CaptureComponent(Component capturedComponent, Component capturingComponent) {
    ComponentRecord* record = Find(capturedComponent);
    if (!record || record->fCapturedBy || !capturingComponent) return nullptr;
    record->fCapturedBy = capturingComponent;
    return capturedComponent;
}

OSErr UncaptureComponent(Component aComponent) {
    ComponentRecord* record = Find(aComponent);
    if (!record) return invalidComponentID;
    if (!record->fCapturedBy) return componentNotCaptured;
    record->fCapturedBy = nullptr;
    return noErr;
}

// A component stands for its future instances here: its target is given to none yet, but kept.
ComponentResult ComponentSetTarget(ComponentInstance ci, ComponentInstance target) {
    if (ComponentInstanceRecord* live = Live(ci)) {
        live->fTarget = target;
        return noErr;
    }
    if (ComponentRecord* record = Find(reinterpret_cast<Component>(ci))) {
        record->fTarget = target;
        return noErr;
    }
    return badComponentInstance;
}

// Accepts an instance or a component. A positive selector is looked up in the component's own
// list; the four standard selectors below are answered with 1 for every component.
ComponentResult ComponentFunctionImplemented(ComponentInstance ci, short ftnNumber) {
    ComponentInstanceRecord* live = Live(ci);
    ComponentRecord* record = live ? live->fComponent : Find(reinterpret_cast<Component>(ci));
    if (!record) return badComponentInstance;
    const std::vector<short>& own = record->fClass.implements;
    if (ftnNumber > 0 && std::find(own.begin(), own.end(), ftnNumber) != own.end()) return 1;
    switch (ftnNumber) {
    case kComponentOpenSelect:
    case kComponentCloseSelect:
    case kComponentCanDoSelect:
    case kComponentSetTargetSelect:
        return 1;
    default:
        return 0;
    }
}
