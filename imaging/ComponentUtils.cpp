#include "imaging/ComponentUtils.h"

#include <initializer_list>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTimeComponents.h"

namespace {

Size SizeOf(Handle h) {
    return h ? GetHandleSize(h) : 0;
}

// An empty given handle receives a copy of the target's data.
void FillFrom(Handle given, Handle target) {
    if (!given || SizeOf(given) > 0 || SizeOf(target) == 0) return;
    HLock(target);
    PtrToXHand(*target, given, GetHandleSize(target));
    HUnlock(target);
}

} // namespace

OSErr Vtx_GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                           Handle icon) {
    if (!name && !info && !icon) return GetComponentInfo(component, description, nullptr, nullptr, nullptr);
    if (SizeOf(name) + SizeOf(info) + SizeOf(icon) > 0) return paramErr;
    OSErr error = GetComponentInfo(component, description, name, info, icon);
    if (error != noErr) return error;
    Component target = ResolveComponentAlias(component);
    if (!target) return noErr;
    Handle targetName = NewHandle(0), targetInfo = NewHandle(0), targetIcon = NewHandle(0);
    if (!targetName || !targetInfo || !targetIcon) {
        error = memFullErr;
    } else {
        error = GetComponentInfo(target, nullptr, targetName, targetInfo, targetIcon);
        FillFrom(name, targetName);
        FillFrom(info, targetInfo);
        FillFrom(icon, targetIcon);
    }
    for (Handle h : {targetName, targetInfo, targetIcon})
        if (h) DisposeHandle(h);
    return error;
}
