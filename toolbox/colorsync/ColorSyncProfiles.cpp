// ColorSync's profile references: each holds a copy of the profile's bytes, checked to be an ICC
// profile (its size and the 'acsp' signature of its header) when opened.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ColorSync.h"
#include "MacMemory.h"
#include "internal/ByteOrder.h"
#include "internal/ProfileNames.h"

struct OpaqueCMProfileRef {
    std::vector<UInt8> bytes;
};

namespace {

std::set<CMProfileRef>& Open() {
    static std::set<CMProfileRef> open;
    return open;
}

constexpr size_t kHeaderSize = 128;

// The profile at p, its size read from its header; false when it is no profile.
bool ReadProfile(const UInt8* p, size_t available, std::vector<UInt8>* out) {
    if (!p || available < kHeaderSize) return false;
    const size_t size = tb::ReadBE32(p);
    if (size < kHeaderSize || size > available || std::memcmp(p + 36, "acsp", 4) != 0) return false;
    out->assign(p, p + size);
    return true;
}

bool Known(CMProfileRef prof) {
    return prof && Open().count(prof) != 0;
}

} // namespace

CMError CMOpenProfile(CMProfileRef* prof, const CMProfileLocation* theProfile) {
    if (prof) *prof = nullptr;
    if (!prof || !theProfile) return cmParameterError;
    std::vector<UInt8> bytes;
    bool ok = false;
    if (theProfile->locType == cmPtrBasedProfile) {
        // A pointer carries no size: the header's own size is trusted once the signature is there.
        const UInt8* p = reinterpret_cast<const UInt8*>(theProfile->u.ptrLoc.p);
        ok = p && std::memcmp(p + 36, "acsp", 4) == 0 && ReadProfile(p, tb::ReadBE32(p), &bytes);
    } else if (theProfile->locType == cmHandleBasedProfile) {
        Handle h = theProfile->u.handleLoc.h;
        ok = h && *h && ReadProfile(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), &bytes);
    } else {
        return cmParameterError;
    }
    if (!ok) return cmProfileError;
    auto* made = new OpaqueCMProfileRef{std::move(bytes)};
    Open().insert(made);
    *prof = made;
    return noErr;
}

CMError CMCloseProfile(CMProfileRef prof) {
    if (!Known(prof)) return cmParameterError;
    Open().erase(prof);
    delete prof;
    return noErr;
}

CMError CMGetProfileSize(CMProfileRef prof, UInt32* size) {
    if (!Known(prof) || !size) return cmParameterError;
    *size = UInt32(prof->bytes.size());
    return noErr;
}

CMError CMGetScriptProfileDescription(CMProfileRef prof, Str255 name, ScriptCode* code) {
    if (name) name[0] = 0;
    if (code) *code = 0; // smRoman
    if (!Known(prof) || !name) return cmParameterError;
    std::string text;
    long error = 0;
    if (!tb::ProfileDescription(prof->bytes, &text, &error)) return error;
    if (text.size() > 255) text.resize(255);
    name[0] = UInt8(text.size());
    std::memcpy(name + 1, text.data(), text.size());
    return noErr;
}
