// Component information through aliases, and alias components in resource files. The alias resources
// are QuickTime's: written, read and registered through QuickTime's Resource Manager and on its heap.
#include <cstring>

#include "Files.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTimeComponents.h"
#include "Resources.h"
#include "imaging/AtomPaths.h"
#include "imaging/ComponentUtils.h"

namespace {

// Alias components are built as 64-byte resources, added to a resource file, and can be registered
// from that file. The same description lookup serves reading a component's information, where gaps
// in an alias are filled from its target. Functions that open a resource file change the current
// one, so they save it first and put it back after closing. Handles belong to the code here until
// they are added as resources; from then on closing the file releases them. The remaining helpers
// open, unregister and query components, or read atoms of effect parameters.
constexpr ResType kAliasResourceType = 0x74686761;  // 'thga'
constexpr ResType kStringResourceType = 0x53545220; // 'STR '
// The alias's description takes bytes 0 to 19, the resource references 20 to 43 and the target's
// description 44 to 63.
constexpr long kAliasResourceSize = 64;

// A null handle counts as empty, so callers can add up the sizes of optional handles without
// testing each.
Size SizeOf(Handle h) {
    return h ? QTMLGetHandleSize(h) : 0;
}

// Resource data is big-endian on every platform, so the bytes are placed by shifts and not by
// copying the integer.
void PutBE32(UInt8* b, UInt32 v) {
    b[0] = UInt8(v >> 24), b[1] = UInt8(v >> 16), b[2] = UInt8(v >> 8), b[3] = UInt8(v);
}

// Writes 20 bytes in the order the fields have in the structure; the caller must have that much
// room.
void PutDescription(UInt8* b, const ComponentDescription& d) {
    PutBE32(b, d.componentType);
    PutBE32(b + 4, d.componentSubType);
    PutBE32(b + 8, d.componentManufacturer);
    PutBE32(b + 12, d.componentFlags);
    PutBE32(b + 16, d.componentFlagsMask);
}

// A 'thga' resource as the Component Manager reads it: the alias's description, its resource references
// (the name's only when given), then the description of the component it stands for.
Handle NewAliasResource(const ComponentDescription& alias, const ComponentDescription& target, short nameID) {
    // The handle is cleared because only some of the references are written; those left out must
    // read as type 0 and ID 0.
    Handle h = QTMLNewHandleClear(kAliasResourceSize);
    if (!h) return nullptr;
    // The handle is not locked: nothing allocates between here and the return, so the block cannot
    // move under `b`.
    UInt8* b = reinterpret_cast<UInt8*>(*h);
    PutDescription(b, alias);
    // The name reference is a type at byte 26 and a 16-bit ID at 30. ID 128 is stored as 0x00,
    // 0x80.
    if (nameID) {
        PutBE32(b + 26, kStringResourceType);
        b[30] = UInt8(UInt16(nameID) >> 8), b[31] = UInt8(nameID);
    }
    PutDescription(b + 44, target);
    return h;
}

// Copies the bytes of `from` into the empty handle `into`.
OSErr FillEmpty(Handle from, Handle into) {
    // A handle the caller did not ask for, one already filled, and an empty source are all left
    // alone without an error.
    if (!into || SizeOf(into) > 0 || SizeOf(from) == 0) return noErr;
    // Growing `into` can move memory, so the source is locked while its bytes are read through a
    // plain pointer, then gets back the state it had.
    const SInt8 state = QTMLHGetState(from);
    QTMLHLock(from);
    const OSErr err = QTMLPtrToXHand(*from, into, QTMLGetHandleSize(from));
    QTMLHSetState(from, state);
    return err;
}

// Opens a resource file for writing, with the error the Resource Manager gave (paramErr when it gave
// none but no file opened).
OSErr OpenForWriting(const FSSpec* file, short* refNum) {
    *refNum = QTMLFSpOpenResFile(file, fsRdWrPerm);
    if (*refNum != -1) return noErr;
    const OSErr err = QTMLResError();
    return err != noErr ? err : paramErr;
}

} // namespace

OSErr Vtx_GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                           Handle icon) {
    // With no handles to fill there is nothing to take from a target, so the alias is not
    // resolved.
    if (!name && !info && !icon) return GetComponentInfo(component, description, nullptr, nullptr, nullptr);
    // The check comes before the first call so that a handle still empty afterwards can only mean
    // that the component itself had nothing to give.
    if (SizeOf(name) + SizeOf(info) + SizeOf(icon) > 0) return paramErr;
    OSErr err = GetComponentInfo(component, description, name, info, icon);
    if (err != noErr) return err;
    // A null answer is taken to mean that the component is not an alias, and its own information
    // stands.
    Component target = ResolveComponentAlias(component);
    if (!target) return noErr;
    Handle targetName = QTMLNewHandle(0), targetInfo = QTMLNewHandle(0), targetIcon = QTMLNewHandle(0);
    if (!targetName || !targetInfo || !targetIcon) {
        err = memFullErr;
    } else {
        // No description is requested from the target: the caller keeps the alias's own type,
        // subtype and flags.
        err = GetComponentInfo(target, nullptr, targetName, targetInfo, targetIcon);
        if (err == noErr) err = FillEmpty(targetName, name);
        if (err == noErr) err = FillEmpty(targetInfo, info);
        if (err == noErr) err = FillEmpty(targetIcon, icon);
    }
    // Reached on success and failure alike, including when only some of the three could be
    // allocated.
    if (targetName) QTMLDisposeHandle(targetName);
    if (targetInfo) QTMLDisposeHandle(targetInfo);
    if (targetIcon) QTMLDisposeHandle(targetIcon);
    return err;
}

Boolean IsAliasComponent(Component component) {
    return ResolveComponentAlias(component) != nullptr;
}

OSErr GetAComponentInstance(ComponentInstance* instance, OSType type, OSType subtype, OSType manufacturer) {
    if (!instance) return paramErr;
    ComponentDescription want = {type, subtype, manufacturer, 0, 0};
    Component c = FindNextComponent(nullptr, &want);
    if (!c) return cantFindHandler;
    return OpenAComponent(c, instance);
}

OSErr RegisterAliasOfComponent(Component* alias, Component target, OSType subtype, UInt32 flags,
                               const FSSpec* file, Boolean global) {
    if (!alias || !target || !file) return paramErr;
    ComponentDescription targetDesc = {};
    OSErr err = GetComponentInfo(target, &targetDesc, nullptr, nullptr, nullptr);
    if (err != noErr) return err;
    // The alias keeps the target's type and manufacturer. Flags are combined by OR, so the caller
    // can add bits but not clear one the target has: 0x1 with 0x4 gives 0x5.
    const ComponentDescription aliasDesc = {targetDesc.componentType, subtype,
                                            targetDesc.componentManufacturer,
                                            flags | targetDesc.componentFlags, 0};
    // Zero flags and mask keep flags out of the match when the alias is resolved.
    const ComponentDescription aliased = {targetDesc.componentType, targetDesc.componentSubType,
                                          targetDesc.componentManufacturer, 0, 0};
    const short saved = QTMLCurResFile();
    short refNum = -1;
    if ((err = OpenForWriting(file, &refNum)) != noErr) return err;
    Handle resource = NewAliasResource(aliasDesc, aliased, 0);
    if (!resource) {
        QTMLCloseResFile(refNum);
        QTMLUseResFile(saved);
        return memFullErr;
    }
    // The file just opened is the current one, so the ID is unique among its resources of this
    // type.
    const short id = QTMLUnique1ID(kAliasResourceType);
    const unsigned char noName[1] = {0};
    QTMLAddResource(resource, kAliasResourceType, id, noName);
    err = QTMLResError();
    if (err == noErr) {
        QTMLWriteResource(resource);
        err = QTMLResError();
    } else {
        // A failed add leaves the handle with the caller, so closing the file would not release
        // it.
        QTMLDisposeHandle(resource);
    }
    QTMLCloseResFile(refNum); // disposes the resource handle
    if (err != noErr) {
        QTMLUseResFile(saved);
        return err;
    }
    // Registered from the file as it now stands.
    if ((err = OpenForWriting(file, &refNum)) != noErr) {
        QTMLUseResFile(saved);
        return err;
    }
    // The seed changes when the list of components does. One that is the same after registering
    // shows that nothing was added, even if a component came back.
    const long seed = GetComponentListModSeed();
    // Looks only in the file just opened, so a resource with the same ID in another open file
    // cannot be picked up.
    Handle stored = QTMLGet1Resource(kAliasResourceType, id);
    Component registered =
        stored ? RegisterComponentResource(reinterpret_cast<ComponentResourceHandle>(stored), global)
               : nullptr;
    if (!registered || GetComponentListModSeed() == seed) {
        err = paramErr;
    } else {
        *alias = registered;
        // The resource names its target by type, subtype and manufacturer, which another component
        // may share. `*alias` is already set when this check fails.
        if (ResolveComponentAlias(registered) != target) err = paramErr;
    }
    QTMLCloseResFile(refNum);
    QTMLUseResFile(saved);
    return err;
}

OSErr AddAliasComponentToFile(Component target, OSType subtype, OSType manufacturer, UInt32 flags,
                              const FSSpec* file, ConstStr255Param name) {
    if (!target || !file) return paramErr;
    ComponentDescription targetDesc = {};
    OSErr err = GetComponentInfo(target, &targetDesc, nullptr, nullptr, nullptr);
    if (err != noErr) return err;
    const ComponentDescription aliasDesc = {targetDesc.componentType, subtype, manufacturer,
                                            flags | targetDesc.componentFlags, 0};
    const ComponentDescription aliased = {targetDesc.componentType, targetDesc.componentSubType,
                                          targetDesc.componentManufacturer, 0, 0};
    const short saved = QTMLCurResFile();
    short refNum = -1;
    if ((err = OpenForWriting(file, &refNum)) != noErr) return err;
    const short id = QTMLUnique1ID(kAliasResourceType);
    const unsigned char noName[1] = {0};
    if (name) {
        Handle text = nullptr;
        // A Pascal string is copied with its length byte, so a name of 5 characters makes a 6-byte
        // resource.
        err = QTMLPtrToHand(name, &text, long(name[0]) + 1);
        if (err == noErr) {
            QTMLAddResource(text, kStringResourceType, id, noName);
            if ((err = QTMLResError()) != noErr)
                QTMLDisposeHandle(text);
            else
                QTMLWriteResource(text);
        }
    }
    // A name that could not be added stops the alias, which would otherwise refer to a missing
    // resource.
    if (err == noErr) {
        // The name shares the alias's ID, and 0 leaves the reference out.
        Handle resource = NewAliasResource(aliasDesc, aliased, name ? id : 0);
        if (!resource) {
            err = memFullErr;
        } else {
            QTMLAddResource(resource, kAliasResourceType, id, noName);
            if ((err = QTMLResError()) != noErr)
                QTMLDisposeHandle(resource);
            else
                QTMLWriteResource(resource);
        }
    }
    // Picks up the result of the last write, which the branches above do not read.
    if (err == noErr) err = QTMLResError();
    QTMLCloseResFile(refNum);
    QTMLUseResFile(saved);
    return err;
}

OSErr UnregisterComponents(const ComponentDescription* description) {
    // A null description becomes all zeros, which matches every registered component.
    ComponentDescription want = description ? *description : ComponentDescription{0, 0, 0, 0, 0};
    OSErr result = noErr;
    // Aliases first, so none is left standing for a component that is gone.
    for (int pass = 0; pass < 2; ++pass) {
        Component c = FindNextComponent(nullptr, &want);
        while (c) {
            // Taken before `c` may be unregistered, as the search cannot go on from a component
            // that is gone.
            Component next = FindNextComponent(c, &want);
            if (IsAliasComponent(c) == (pass == 0)) result = UnregisterComponent(c);
            c = next;
        }
    }
    return result;
}

// Frees the array and then the record that points to it. The components themselves are not touched
// and keep their target.
void DisposeTargetedComponentsRecPtr(TargetedComponentsRecPtr record) {
    if (!record) return;
    if (record->components) DisposePtr(reinterpret_cast<Ptr>(record->components));
    DisposePtr(reinterpret_cast<Ptr>(record));
}

void PrintComponentDescription() {}

Boolean EffectsListTypeAtomIsInBigEndian() {
    return true;
}

OSType GetWhatFromEffectParams(QTAtomContainer params) {
    OSType what = 0;
    if (!params) return 0;
    if (QTAtomUtils::GetOSType(params, "/what?1", &what) != noErr) return 0;
    return what;
}

OSErr GetMaxEffectSources(OSType effectType, long* sources) {
    if (!sources) return paramErr;
    *sources = 0;
    ComponentInstance effect = OpenDefaultComponent(FOUR_CHAR_CODE("imdc"), effectType);
    if (!effect) return OSErr(cantFindHandler);
    QTAtomContainer description = nullptr;
    OSErr error = OSErr(ImageCodecGetParameterList(effect, &description));
    // The description is released whether or not the call reported an error. A missing count is no
    // error and leaves `*sources` at 0.
    if (description) {
        long count = 0;
        if (QTAtomUtils::GetLong(description, "/srcs?1/", &count) == noErr) *sources = count;
        QTDisposeAtomContainer(description);
    }
    CloseComponent(effect);
    return error;
}
