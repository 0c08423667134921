// The Component Manager: components in registration order, matched by description, and instances
// validated through a registry so that a stale or foreign instance is refused, never followed.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "MacMemory.h"
#include "internal/ComponentRegistry.h"
#include "internal/Reset.h"

struct ComponentRecord {
    tb::ComponentClass fClass;
};

struct ComponentInstanceRecord {
    ComponentRecord* fComponent;
    void* fState;
    OSErr fError;
};

namespace {

struct ComponentState {
    std::vector<std::unique_ptr<ComponentRecord>> components;
    std::set<ComponentInstanceRecord*> instances;
    bool registered = false;
};

ComponentState& State() {
    static ComponentState state;
    if (!state.registered) {
        state.registered = true;
        tb::RegisterStandardCompression();
        tb::RegisterMovieControllers();
    }
    return state;
}

bool Matches(const ComponentDescription& have, const ComponentDescription* want) {
    if (!want) return true;
    if (want->componentType && want->componentType != have.componentType) return false;
    if (want->componentSubType && want->componentSubType != have.componentSubType) return false;
    if (want->componentManufacturer && want->componentManufacturer != have.componentManufacturer)
        return false;
    return (have.componentFlags & want->componentFlagsMask) ==
           (want->componentFlags & want->componentFlagsMask);
}

ComponentRecord* Find(Component c) {
    for (auto& record : State().components)
        if (record.get() == c) return record.get();
    return nullptr;
}

ComponentInstanceRecord* Live(ComponentInstance ci) {
    auto& instances = State().instances;
    return instances.count(ci) ? ci : nullptr;
}

OSErr SetText(Handle h, const std::string& text) {
    if (!h) return noErr;
    SetHandleSize(h, Size(text.size() + 1));
    if (MemError() != noErr) return MemError();
    (*h)[0] = char(text.size() > 255 ? 255 : text.size());
    BlockMoveData(text.data(), *h + 1, Size(UInt8((*h)[0])));
    return noErr;
}

} // namespace

namespace tb {

Component RegisterComponent(const ComponentClass& component) {
    auto record = std::make_unique<ComponentRecord>();
    record->fClass = component;
    ComponentState& state = State();
    state.components.push_back(std::move(record));
    return state.components.back().get();
}

void* InstanceState(ComponentInstance instance, OSType type, OSType subtype) {
    ComponentInstanceRecord* live = Live(instance);
    if (!live) return nullptr;
    const ComponentDescription& d = live->fComponent->fClass.description;
    if (d.componentType != type || d.componentSubType != subtype) return nullptr;
    return live->fState;
}

void SetInstanceError(ComponentInstance instance, OSErr error) {
    if (ComponentInstanceRecord* live = Live(instance)) live->fError = error;
}

long LiveComponentInstances() {
    return long(State().instances.size());
}

void ResetComponents() {
    ComponentState& state = State();
    for (ComponentInstanceRecord* instance : state.instances) {
        if (instance->fComponent->fClass.close) instance->fComponent->fClass.close(instance->fState);
        delete instance;
    }
    state.instances.clear();
    state.components.clear();
    state.registered = false;
    ResetStandardCompression();
}

} // namespace tb

Component FindNextComponent(Component aComponent, ComponentDescription* looking) {
    auto& components = State().components;
    size_t start = 0;
    if (aComponent) {
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == aComponent) start = i + 1;
        if (start == 0) return nullptr;
    }
    for (size_t i = start; i < components.size(); ++i)
        if (Matches(components[i]->fClass.description, looking)) return components[i].get();
    return nullptr;
}

long CountComponents(ComponentDescription* looking) {
    long n = 0;
    for (auto& record : State().components)
        if (Matches(record->fClass.description, looking)) ++n;
    return n;
}

OSErr GetComponentInfo(Component aComponent, ComponentDescription* cd, Handle componentName,
                       Handle componentInfo, Handle componentIcon) {
    ComponentRecord* record = Find(aComponent);
    if (!record) {
        // An instance stands for its component here too.
        if (ComponentInstanceRecord* live = Live(reinterpret_cast<ComponentInstance>(aComponent)))
            record = live->fComponent;
    }
    if (!record) return invalidComponentID;
    if (cd) *cd = record->fClass.description;
    OSErr error = SetText(componentName, record->fClass.name);
    if (error == noErr) error = SetText(componentInfo, record->fClass.info);
    if (error == noErr && componentIcon) SetHandleSize(componentIcon, 0);
    return error;
}

OSErr OpenAComponent(Component aComponent, ComponentInstance* ci) {
    if (!ci) return paramErr;
    *ci = nullptr;
    ComponentRecord* record = Find(aComponent);
    if (!record) return invalidComponentID;
    void* state = record->fClass.open ? record->fClass.open() : nullptr;
    if (record->fClass.open && !state) return memFullErr;
    auto* instance = new ComponentInstanceRecord{record, state, noErr};
    State().instances.insert(instance);
    *ci = instance;
    return noErr;
}

ComponentInstance OpenComponent(Component aComponent) {
    ComponentInstance ci = nullptr;
    OpenAComponent(aComponent, &ci);
    return ci;
}

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) {
    ComponentDescription want = {componentType, componentSubType, 0, 0, 0};
    Component c = FindNextComponent(nullptr, &want);
    return c ? OpenComponent(c) : nullptr;
}

OSErr CloseComponent(ComponentInstance aComponentInstance) {
    ComponentInstanceRecord* live = Live(aComponentInstance);
    if (!live) return OSErr(badComponentInstance & 0xFFFF);
    if (live->fComponent->fClass.close) live->fComponent->fClass.close(live->fState);
    State().instances.erase(live);
    delete live;
    return noErr;
}

OSErr GetComponentInstanceError(ComponentInstance aComponentInstance) {
    ComponentInstanceRecord* live = Live(aComponentInstance);
    return live ? live->fError : OSErr(badComponentInstance & 0xFFFF);
}
