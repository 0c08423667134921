// Scrap Manager: one clipboard of typed flavours in memory. Clearing it makes a new scrap, and a
// reference to the scrap before the clear is then stale, as on the platform.
#include <cstring>
#include <map>
#include <vector>

#include "MacMemory.h"
#include "Scrap.h"
#include "internal/Reset.h"

namespace tb {

namespace {

struct Flavor {
    ScrapFlavorFlags flags;
    std::vector<UInt8> data;
};

// A scrap reference is its generation as an opaque token: clearing starts a new generation.
struct ScrapState {
    // Starting at 1 means a null reference does not match the current scrap.
    uintptr_t generation = 1;
    // PutScrapFlavor refuses a type that is already present, so each type occurs at most once and
    // Find can stop at the first match.
    std::vector<std::pair<ScrapFlavorType, Flavor>> flavors; // in the order put
};

ScrapState& State() {
    static ScrapState state;
    return state;
}

// The reference is compared as a number and is never followed as a pointer, so a stale one can be
// tested too.
bool Current(ScrapRef scrap) {
    return reinterpret_cast<uintptr_t>(scrap) == State().generation;
}

// The result points into the vector; a later put or clear may invalidate it.
Flavor* Find(ScrapFlavorType type) {
    for (auto& f : State().flavors)
        if (f.first == type) return &f.second;
    return nullptr;
}

} // namespace

void ResetScrap() {
    ScrapState& s = State();
    s.flavors.clear();
    // On wrapping around, 0 is passed over so that it stays unusable as a reference.
    if (++s.generation == 0) s.generation = 1;
}

} // namespace tb

OSStatus GetCurrentScrap(ScrapRef* scrap) {
    if (!scrap) return paramErr;
    *scrap = reinterpret_cast<ScrapRef>(tb::State().generation);
    return noErr;
}

OSStatus ClearCurrentScrap(void) {
    tb::ResetScrap();
    return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flavorFlags,
                        Size flavorSize, const void* flavorData) {
    if (!tb::Current(scrap)) return badScrapRefErr;
    if (flavorSize < 0) return paramErr;
    // The pointer decides, not the size: null is refused even for zero bytes, while a non-null
    // pointer with size 0 stores an empty flavor.
    if (!flavorData) return noScrapPromiseKeeperErr; // promises are not kept here
    // A flavor cannot be replaced in place; the scrap has to be cleared first, which also calls
    // for a new reference.
    if (tb::Find(flavorType)) return duplicateScrapFlavorErr;
    const UInt8* p = static_cast<const UInt8*>(flavorData);
    // The bytes are copied, so the caller's buffer is not needed after the call.
    tb::State().flavors.push_back(
        {flavorType, tb::Flavor{flavorFlags, std::vector<UInt8>(p, p + flavorSize)}});
    return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount) {
    if (!tb::Current(scrap)) return badScrapRefErr;
    if (!byteCount) return paramErr;
    tb::Flavor* f = tb::Find(flavorType);
    if (!f) return noTypeErr;
    *byteCount = Size(f->data.size());
    return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount, void* destination) {
    if (!tb::Current(scrap)) return badScrapRefErr;
    if (!byteCount || !destination) return paramErr;
    tb::Flavor* f = tb::Find(flavorType);
    if (!f) return noTypeErr;
    // The caller's count is the room available. For a flavor of 10 bytes, a count of 4 copies 4
    // and reports 4, and a count of 20 copies 10 and reports 10. A shortened copy is not an error.
    Size n = *byteCount < Size(f->data.size()) ? *byteCount : Size(f->data.size());
    if (n > 0) std::memcpy(destination, f->data.data(), size_t(n));
    *byteCount = n;
    return noErr;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags* flavorFlags) {
    if (!tb::Current(scrap)) return badScrapRefErr;
    tb::Flavor* f = tb::Find(flavorType);
    if (!f) return noTypeErr;
    // The output is optional, so a null pointer turns the call into a test for whether the type is
    // present.
    if (flavorFlags) *flavorFlags = f->flags;
    return noErr;
}

OSStatus GetScrapFlavorCount(ScrapRef scrap, UInt32* infoCount) {
    if (!tb::Current(scrap)) return badScrapRefErr;
    if (infoCount) *infoCount = UInt32(tb::State().flavors.size());
    return noErr;
}

long ZeroScrap(void) {
    return ClearCurrentScrap();
}

// Uses the reference valid at this moment, so it cannot be refused as stale. Putting the same type
// twice without ZeroScrap between gives duplicateScrapFlavorErr.
long PutScrap(long byteCount, ResType theType, const void* sourcePtr) {
    ScrapRef scrap;
    GetCurrentScrap(&scrap);
    return PutScrapFlavor(scrap, theType, kScrapFlavorMaskNone, byteCount, sourcePtr);
}

long GetScrap(Handle destination, ResType theType, long* offset) {
    ScrapRef scrap;
    GetCurrentScrap(&scrap);
    tb::Flavor* f = tb::Find(theType);
    if (!f) return noTypeErr;
    // Flavors are stored separately, so there is no position within a common block to report and
    // the offset is 0.
    if (offset) *offset = 0;
    // Without a destination the call only answers the size.
    if (destination) {
        SetHandleSize(destination, Size(f->data.size()));
        if (MemError() != noErr) return MemError();
        // The handle is dereferenced after the resize, since resizing may have moved its block.
        if (!f->data.empty()) std::memcpy(*destination, f->data.data(), f->data.size());
    }
    return long(f->data.size());
}
