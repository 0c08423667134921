// The Resource Manager's calls on resources: getting them (through the chain or from the current file
// only), their information, and adding, changing, writing, detaching, releasing and removing them.
#include <algorithm>
#include <cstring>

#include "MacMemory.h"
#include "internal/ByteOrder.h"
#include "memory/MemoryInternal.h"
#include "resources/ResourceState.h"

namespace tb {

// Serves resources from the entries of open files and keeps a registry that leads from each
// resource handle back to its file and entry. A get chooses its files, the search order or the
// current file alone, lets Find match an entry, and reaches LoadResourceHandle, which creates,
// registers and fills the handle. Calls that take a handle go through the registry first, mostly
// by Lookup. Edits made in a handle reach the entry's data through CaptureChangedData, which must
// run before ForgetHandle cuts the link between them. Results are reported through SetResError.
ResourceState::Loaded* FindLoaded(Handle h) {
    if (!h) return nullptr;
    auto& loaded = Resources().loaded;
    auto it = loaded.find(h);
    return it == loaded.end() ? nullptr : &it->second;
}

// Copies the handle's present contents and size into the entry, so they outlive the handle.
// Without resChanged the edits are not taken over, and an emptied handle leaves the older data in
// place.
void CaptureChangedData(Resource& r) {
    if (!r.handle || !(r.attributes & resChanged) || !*r.handle) return;
    const Size size = GetHandleSize(r.handle);
    r.data.assign(reinterpret_cast<UInt8*>(*r.handle), reinterpret_cast<UInt8*>(*r.handle) + size);
}

// Cuts both directions of the link and clears the handle's resource flag, but doesn't free the
// memory. Erasing the registry element ends any Loaded pointer to it, so callers copy what they
// need beforehand.
void ForgetHandle(Resource& r) {
    if (!r.handle) return;
    Resources().loaded.erase(r.handle);
    SetHandleResourceFlag(r.handle, false);
    r.handle = nullptr;
}

namespace {

// Fills an empty resource handle from the entry (a changed one keeps what its holder put in it).
OSErr FillHandle(Resource& r) {
    if (*r.handle) return noErr;
    // An empty handle has no block to move, so a locked resource is filled too.
    const SInt8 state = HGetState(r.handle);
    // The saved state is put back after the reallocation, so a locked or purgeable handle comes
    // out as it went in.
    HUnlock(r.handle);
    ReallocateHandle(r.handle, Size(r.data.size()));
    // MemError is read before HSetState, which is a Memory Manager call too and could replace the
    // result.
    const OSErr err = MemError();
    HSetState(r.handle, state);
    if (err != noErr) return err;
    // A resource without data still gets a block of size zero; only the copy is skipped.
    if (!r.data.empty()) std::memcpy(*r.handle, r.data.data(), r.data.size());
    return noErr;
}

// LoadResourceHandle sets ResError only on failure, so an earlier error has to be cleared first.
Handle Load(ResFile& file, Resource& r) {
    SetResError(noErr);
    return LoadResourceHandle(file, r);
}

bool SameName(const std::string& name, ConstStr255Param wanted) {
    // wanted[0] is the Pascal string's length and its characters start at 1, hence the i + 1
    // below.
    if (name.size() != wanted[0]) return false;
    // Names compare without regard to the case of ASCII letters.
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char a = UInt8(name[i]), b = wanted[i + 1];
        // Adding 32 turns an ASCII capital into its small letter, 'Q' (81) into 'q' (113); other
        // bytes, accented letters included, must match exactly.
        if (a >= 'A' && a <= 'Z') a = UInt8(a + 32);
        if (b >= 'A' && b <= 'Z') b = UInt8(b + 32);
        if (a != b) return false;
    }
    return true;
}

// The first resource matching in the files given, in order.
template <typename Match> Handle Find(const std::vector<ResFile*>& files, Match match) {
    // The first match decides: if loading it fails, null is returned and later files aren't tried.
    for (ResFile* file : files)
        for (Resource& r : file->resources)
            if (match(r)) return Load(*file, r);
    SetResError(resNotFound);
    return nullptr;
}

// Without a current file the list is empty, so searches end in resNotFound and counts in zero.
std::vector<ResFile*> CurrentOnly() {
    ResFile* file = FindResFile(Resources().current);
    return file ? std::vector<ResFile*>{file} : std::vector<ResFile*>{};
}

short Count(const std::vector<ResFile*>& files, ResType type) {
    long n = 0;
    for (ResFile* file : files)
        for (const Resource& r : file->resources)
            n += r.type == type;
    SetResError(noErr);
    // The sum is kept in a long and capped at 32767, the largest value a short can return.
    return short(std::min(n, 32767L));
}

// Counts matching entries across the files in order, starting at 1. For types A, B, A, index 2 of
// A is the third entry, because the && chain advances seen only when the type matches. An index
// below 1 matches nothing and gives resNotFound.
Handle Indexed(const std::vector<ResFile*>& files, ResType type, short index) {
    short seen = 0;
    return Find(files, [&](const Resource& r) { return r.type == type && index >= 1 && ++seen == index; });
}

// The loaded resource of a handle, or null after setting ResError to `err`.
ResourceState::Loaded* Lookup(Handle h, OSErr err) {
    // On success ResError is left alone, so each caller sets it once its own work is done.
    ResourceState::Loaded* loaded = FindLoaded(h);
    if (!loaded) SetResError(err);
    return loaded;
}

// `except` lets SetResInfo keep a resource's own id without the entry conflicting with itself.
bool IdInUse(const ResFile& file, ResType type, SInt16 id, const Resource* except) {
    for (const Resource& r : file.resources)
        if (&r != except && r.type == type && r.id == id) return true;
    return false;
}

// The current file's types, in map order.
std::vector<ResType> TypesOfCurrent() {
    // Each type is listed once, at the place of its first entry, which gives Get1IndType its
    // numbering.
    std::vector<ResType> types;
    for (ResFile* file : CurrentOnly())
        for (const Resource& r : file->resources)
            if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    return types;
}

short UniqueIn(const std::vector<ResFile*>& files, ResType type) {
    // Numbers below 128 are the system's.
    for (int id = 128; id <= 32767; ++id) {
        bool used = false;
        for (ResFile* file : files)
            used = used || IdInUse(*file, type, SInt16(id), nullptr);
        if (!used) {
            SetResError(noErr);
            return SInt16(id);
        }
    }
    // Zero comes with addResFailed when no number in the range is free.
    SetResError(addResFailed);
    return 0;
}

} // namespace

// Repeated calls return the same handle for an entry until ForgetHandle detaches it.
Handle LoadResourceHandle(ResFile& file, Resource& r) {
    ResourceState& s = Resources();
    if (!r.handle) {
        Handle h = NewHandle(0);
        if (!h) {
            SetResError(memFullErr);
            return nullptr;
        }
        // NewHandle(0) gives a block of size zero; emptying it makes the master pointer null,
        // which is how FillHandle recognises a handle that needs data.
        EmptyHandle(h);
        SetHandleResourceFlag(h, true);
        if (r.attributes & resLocked) HLock(h);
        if (r.attributes & resPurgeable) HPurge(h);
        r.handle = h;
        // Registered before filling, so if memory runs out the empty handle stays known and a
        // later call can try again.
        s.loaded[h] = ResourceState::Loaded{&file, &r};
    }
    // With resLoad off the caller gets the registered handle still empty, and LoadResource can
    // fill it later.
    if (s.resLoad) {
        const OSErr err = FillHandle(r);
        if (err != noErr) {
            SetResError(err);
            return nullptr;
        }
    }
    return r.handle;
}

} // namespace tb

using tb::FindLoaded;
using tb::Resource;
using tb::ResourceState;
using tb::SetResError;

Handle GetResource(ResType theType, short theID) {
    return tb::Find(tb::SearchOrder(), [&](const Resource& r) { return r.type == theType && r.id == theID; });
}

Handle Get1Resource(ResType theType, short theID) {
    return tb::Find(tb::CurrentOnly(), [&](const Resource& r) { return r.type == theType && r.id == theID; });
}

Handle GetNamedResource(ResType theType, ConstStr255Param name) {
    // A null name is reported as not found before SameName would read its length byte.
    if (!name) {
        SetResError(resNotFound);
        return nullptr;
    }
    return tb::Find(tb::SearchOrder(), [&](const Resource& r) {
        return r.type == theType && r.hasName && tb::SameName(r.name, name);
    });
}

Handle Get1NamedResource(ResType theType, ConstStr255Param name) {
    if (!name) {
        SetResError(resNotFound);
        return nullptr;
    }
    return tb::Find(tb::CurrentOnly(), [&](const Resource& r) {
        return r.type == theType && r.hasName && tb::SameName(r.name, name);
    });
}

short CountResources(ResType theType) {
    return tb::Count(tb::SearchOrder(), theType);
}

short Count1Resources(ResType theType) {
    return tb::Count(tb::CurrentOnly(), theType);
}

Handle GetIndResource(ResType theType, short index) {
    return tb::Indexed(tb::SearchOrder(), theType, index);
}

Handle Get1IndResource(ResType theType, short index) {
    return tb::Indexed(tb::CurrentOnly(), theType, index);
}

short Count1Types(void) {
    SetResError(noErr);
    return short(tb::TypesOfCurrent().size());
}

void Get1IndType(ResType* theType, short index) {
    if (!theType) return;
    *theType = 0;
    const std::vector<ResType> types = tb::TypesOfCurrent();
    // Indexes run from 1 to the number of types; outside that range the type stays 0.
    if (index < 1 || size_t(index) > types.size()) {
        SetResError(resNotFound);
        return;
    }
    *theType = types[size_t(index) - 1];
    SetResError(noErr);
}

void GetResInfo(Handle theResource, short* theID, ResType* theType, StringPtr name) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    const Resource& r = *loaded->resource;
    // Each output is optional, so a caller can pass null for what it doesn't need.
    if (theID) *theID = r.id;
    if (theType) *theType = r.type;
    if (name) {
        // An unnamed resource gives length 0, and the copy below then moves no bytes.
        name[0] = UInt8(r.hasName ? r.name.size() : 0);
        std::memcpy(name + 1, r.name.data(), name[0]);
    }
    SetResError(noErr);
}

short HomeResFile(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    // -1 marks a handle that isn't a resource.
    if (!loaded) return -1;
    SetResError(noErr);
    return loaded->file->refNum;
}

short GetResAttrs(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return 0;
    SetResError(noErr);
    return loaded->resource->attributes;
}

void SetResAttrs(Handle theResource, short attrs) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    if (!loaded->file->writable) {
        SetResError(resAttrErr);
        return;
    }
    Resource& r = *loaded->resource;
    // The caller can neither set nor clear resChanged here: passing resPurgeable for a changed
    // resource stores resPurgeable together with resChanged. Only the entry is updated; the
    // handle's own lock and purge state stays as it is.
    r.attributes = UInt8((attrs & ~resChanged) | (r.attributes & resChanged));
    loaded->file->mapChanged = true;
    SetResError(noErr);
}

void SetResInfo(Handle theResource, short theID, ConstStr255Param name) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    Resource& r = *loaded->resource;
    // Protection and an id already used by another resource of the same type in this file are both
    // refused with resAttrErr, before anything is altered.
    if (!loaded->file->writable || (r.attributes & resProtected) ||
        tb::IdInUse(*loaded->file, r.type, theID, &r)) {
        SetResError(resAttrErr);
        return;
    }
    r.id = theID;
    // A null name keeps the present one, while an empty string removes it.
    if (name) {
        r.hasName = name[0] > 0;
        r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    loaded->file->mapChanged = true;
    SetResError(noErr);
}

long GetResourceSizeOnDisk(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return -1;
    SetResError(noErr);
    // This is the size of the entry's data, so a handle resized by its holder doesn't show here
    // until its contents are captured.
    return long(loaded->resource->data.size());
}

void LoadResource(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    // Fills the handle whatever resLoad says; one that already has a block is left alone.
    SetResError(tb::FillHandle(*loaded->resource));
}

void ReleaseResource(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    Resource& r = *loaded->resource;
    // Order matters: the contents are captured while the handle still has them, the link is cut,
    // and only then is the memory freed. `r` refers to the entry itself, so it remains usable
    // after the registry element is gone.
    tb::CaptureChangedData(r);
    tb::ForgetHandle(r);
    DisposeHandle(theResource);
    SetResError(noErr);
}

void DetachResource(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    Resource& r = *loaded->resource;
    tb::CaptureChangedData(r);
    // The handle is not disposed of and now belongs to the caller as ordinary memory; the next get
    // of this resource makes a new handle.
    tb::ForgetHandle(r);
    SetResError(noErr);
}

void AddResource(Handle theData, ResType theType, short theID, ConstStr255Param name) {
    ResourceState& s = tb::Resources();
    tb::ResFile* file = tb::FindResFile(s.current);
    if (!file) {
        SetResError(resFNotFound);
        return;
    }
    // The data must be a valid handle that isn't a resource yet, as one handle can stand for only
    // one entry.
    if (!IsHandleValid(theData) || FindLoaded(theData) || !file->writable ||
        tb::IdInUse(*file, theType, theID, nullptr)) {
        SetResError(addResFailed);
        return;
    }
    Resource r;
    r.type = theType;
    r.id = theID;
    r.hasName = name && name[0] > 0;
    if (r.hasName) r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    // The entry's data is still empty and the contents are only in the handle; resChanged is what
    // makes CaptureChangedData copy them.
    r.attributes = resChanged;
    r.handle = theData;
    file->resources.push_back(std::move(r));
    file->mapChanged = true;
    tb::SetHandleResourceFlag(theData, true);
    // The address is taken after the push, from the element in the list, because `r` is a local
    // that has been moved from.
    s.loaded[theData] = ResourceState::Loaded{file, &file->resources.back()};
    SetResError(noErr);
}

void RemoveResource(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, rmvResFailed);
    if (!loaded) return;
    // File and entry are copied out first, since ForgetHandle erases the element `loaded` points
    // to.
    tb::ResFile* file = loaded->file;
    Resource* target = loaded->resource;
    if (!file->writable || (target->attributes & resProtected)) {
        SetResError(rmvResFailed);
        return;
    }
    tb::ForgetHandle(*target);
    // The entry is picked by address, so exactly this one goes. The handle's memory survives as an
    // ordinary handle for the caller to dispose of.
    file->resources.remove_if([&](const Resource& r) { return &r == target; });
    file->mapChanged = true;
    SetResError(noErr);
}

void ChangedResource(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    if (!loaded->file->writable || (loaded->resource->attributes & resProtected)) {
        SetResError(resAttrErr);
        return;
    }
    // Only marks the resource; its contents are copied when the entry is captured, so edits made
    // after this call still count.
    loaded->resource->attributes |= resChanged;
    SetResError(noErr);
}

void WriteResource(Handle theResource) {
    ResourceState::Loaded* loaded = tb::Lookup(theResource, resNotFound);
    if (!loaded) return;
    // An unchanged resource succeeds without touching the file.
    if (!(loaded->resource->attributes & resChanged)) {
        SetResError(noErr);
        return;
    }
    // Writing is done for the whole file, not for this resource alone.
    SetResError(tb::WriteResFile(*loaded->file));
}

// The id is free in every file of the search order, whereas Unique1ID looks at the current file
// alone.
short UniqueID(ResType theType) {
    return tb::UniqueIn(tb::SearchOrder(), theType);
}

short Unique1ID(ResType theType) {
    return tb::UniqueIn(tb::CurrentOnly(), theType);
}

// A string list: a count, then the length-prefixed strings. An index outside it gives an empty string.
void GetIndString(StringPtr theString, short strListID, short index) {
    if (!theString) return;
    // Set first, so each early return below leaves an empty string.
    theString[0] = 0;
    Handle h = GetResource(FOUR_CHAR_CODE("STR#"), strListID);
    // The second test covers a handle left empty because resLoad is off.
    if (!h || !*h) return;
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    const Size size = GetHandleSize(h);
    if (size < 2 || index < 1) return;
    const int count = tb::ReadBE16(p);
    if (index > count) return;
    // Strings start after the two count bytes, and each step skips a length byte and its
    // characters. If the first string is "Hi", index 2 begins at 2 + 1 + 2 = 5.
    Size pos = 2;
    for (int i = 1; i < index; ++i) {
        if (pos >= size) return;
        pos += 1 + p[pos];
    }
    // A string running past the end of the resource gives an empty result rather than a cut one.
    if (pos >= size || pos + 1 + p[pos] > size) return;
    // The length byte is copied along with the characters, at most 256 bytes, which a Str255
    // holds.
    std::memcpy(theString, p + pos, size_t(1 + p[pos]));
}
