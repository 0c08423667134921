// Targeting and capturing the components that match a description, and the report of the calls a
// component implements.
#include "MacMemory.h"
#include "imaging/ComponentUtils.h"

namespace {

// Two record builders and a single capture share one path: read the instance's own manufacturer,
// count the candidates, then search the registered components. The count sizes a cleared array,
// and FillFromLast walks the components while a callback targets or captures each one and answers
// what to store. Components of the instance's own manufacturer are passed over in that walk.
// Having no candidates is a success that leaves the caller's output as it was. The report of
// implemented calls stands apart and uses none of this.
constexpr UInt32 kCandidateFlagsMask = 0x1000;

Component AsComponent(ComponentInstance instance) {
    return reinterpret_cast<Component>(instance);
}

// The components of that description, less the one of that type and subtype that carries the
// instance's own manufacturer.
long CountCandidates(OSType type, OSType subtype, OSType manufacturer, OSType own) {
    // Flags of 0 under this mask count only components whose 0x1000 bit is clear. A zero type,
    // subtype or manufacturer matches any value.
    ComponentDescription want = {type, subtype, manufacturer, 0, kCandidateFlagsMask};
    long count = CountComponents(&want);
    ComponentDescription mine = {type, subtype, own, 0, 0};
    // The search for the own component ignores flags. With three components counted and an own one
    // registered the answer is 2; the test on count keeps it from going below zero.
    if (count > 0 && FindNextComponent(nullptr, &mine)) --count;
    return count;
}

// Walks every component of that type and subtype made by another manufacturer than `own`, handing each
// to `act`, which answers the value to store (null: not stored) and sets `err`. Entries fill from the
// last down.
template <class Act>
OSErr FillFromLast(OSType type, OSType subtype, OSType own, Component* entries, long count, Act act) {
    OSErr err = noErr;
    ComponentDescription any = {type, subtype, 0, 0, 0};
    // With a count of 3 the slots fill as 2, 1, 0. The walk stops when none is free, so it cannot
    // write before the array; if fewer are stored, the leading entries keep what the caller put
    // there.
    long free = count;
    for (Component c = FindNextComponent(nullptr, &any); c && free > 0;) {
        // The successor is fetched before `act` runs, because capturing takes a component out of
        // the searches and `c` could then no longer serve as the place to go on from.
        Component next = FindNextComponent(c, &any);
        ComponentDescription cd = {};
        const OSErr info = GetComponentInfo(c, &cd, nullptr, nullptr, nullptr);
        if (info == noErr && cd.componentManufacturer != own) {
            Component stored = act(c, &err);
            // A null answer uses up no slot, so the next component stored goes where this one
            // would have gone.
            if (stored) entries[--free] = stored;
        }
        c = next;
    }
    return err;
}

} // namespace

OSErr TargetComponentsMatchingTargetingComponent(ComponentInstance targeting, OSType type, OSType subtype,
                                                 OSType manufacturer, TargetedComponentsRecPtr* record) {
    // An existing record means the targeting was done before, so nothing is counted or targeted
    // again.
    if (!record || *record) return noErr;
    ComponentDescription self;
    OSErr err = GetComponentInfo(AsComponent(targeting), &self, nullptr, nullptr, nullptr);
    if (err != noErr) return err;
    const long count = CountCandidates(type, subtype, manufacturer, self.componentManufacturer);
    if (count <= 0) return noErr;
    auto* rec = reinterpret_cast<TargetedComponentsRecPtr>(NewPtrClear(sizeof(TargetedComponentsRec)));
    if (!rec) return memFullErr;
    // Cleared memory matters here: slots that the walk never reaches read as null, so readers of
    // the array must expect null entries.
    rec->components = reinterpret_cast<Component*>(NewPtrClear(Size(count * long(sizeof(Component)))));
    if (!rec->components) {
        DisposePtr(reinterpret_cast<Ptr>(rec));
        return memFullErr;
    }
    rec->count = count;
    // The callback answers the component itself whatever ComponentSetTarget returned, so each one
    // visited takes a slot.
    err = FillFromLast(
        type, subtype, self.componentManufacturer, rec->components, count, [&](Component c, OSErr* result) {
            *result = OSErr(ComponentSetTarget(reinterpret_cast<ComponentInstance>(c), targeting));
            return c;
        });
    *record = rec;
    // The record is handed over before this return, so an error here can come with a record the
    // caller has to dispose.
    return err;
}

OSErr CaptureComponentsMatchingCapturingComponent(ComponentInstance capturing, OSType type, OSType subtype,
                                                  OSType manufacturer, CapturedComponentsRecPtr* record) {
    if (!record) return paramErr;
    // Repeated calls capture nothing more. The count starts at 1 with the first record and goes up
    // by one for each later call.
    if (*record) {
        ++(*record)->useCount;
        return noErr;
    }
    ComponentDescription self;
    OSErr err = GetComponentInfo(AsComponent(capturing), &self, nullptr, nullptr, nullptr);
    if (err != noErr) return err;
    const long count = CountCandidates(type, subtype, manufacturer, self.componentManufacturer);
    if (count <= 0) return noErr;
    auto* rec = reinterpret_cast<CapturedComponentsRecPtr>(NewPtrClear(sizeof(CapturedComponentsRec)));
    if (!rec) return memFullErr;
    rec->components = reinterpret_cast<Component*>(NewPtrClear(Size(count * long(sizeof(Component)))));
    if (!rec->components) {
        DisposePtr(reinterpret_cast<Ptr>(rec));
        return memFullErr;
    }
    rec->useCount = 1;
    rec->count = count;
    err = FillFromLast(type, subtype, self.componentManufacturer, rec->components, count,
                       [&](Component c, OSErr* result) {
                           // What is stored is the identifier CaptureComponent returned, not `c`,
                           // since that is the one needed to release the capture later.
                           Component captured = CaptureComponent(c, AsComponent(capturing));
                           *result = captured ? noErr : OSErr(invalidComponentID);
                           return captured;
                       });
    *record = rec;
    return err;
}

OSErr CaptureComponentMatchingInput(ComponentInstance capturing, OSType type, OSType subtype,
                                    OSType manufacturer, Component* captured) {
    if (!captured) return paramErr;
    ComponentDescription self;
    const OSErr err = GetComponentInfo(AsComponent(capturing), &self, nullptr, nullptr, nullptr);
    if (err != noErr) return err;
    // The count only decides whether to go on; its value is not used further.
    if (CountCandidates(type, subtype, manufacturer, self.componentManufacturer) <= 0) return noErr;
    ComponentDescription any = {type, subtype, 0, 0, 0};
    Component first = FindNextComponent(nullptr, &any);
    if (!first) return noErr;
    Component c = CaptureComponent(first, AsComponent(capturing));
    if (!c) return invalidComponentID;
    *captured = c;
    return noErr;
}

void ReportSupportedComponentCalls(FILE* out, ComponentInstance component, short first, short last) {
    if (!out) return;
    // The counter is wider than the short bounds, so a `last` of 32767 still ends the loop instead
    // of wrapping to a negative selector.
    for (long selector = first; selector <= last; ++selector) {
        const bool supported = ComponentFunctionImplemented(component, short(selector)) == 1;
        // Selector 5 prints as 0x0005l, the l being literal text. Negative selectors are
        // sign-extended, so -1 prints as 0xffffffffl.
        std::fprintf(out,
                     supported ? "Call with selector no 0x%04xl IS supported.\n"
                               : "Call with selector no 0x%04xl IS NOT supported.\n",
                     unsigned(int(short(selector))));
    }
}
