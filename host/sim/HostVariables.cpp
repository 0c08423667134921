// Process and interprocess variables by name. The host keeps each as a value block whose handles it
// owns: a get hands out the variable's own block (the handles stay the host's), a set adopts the
// handles of the block it is given.
#include <cstring>

#include "MacMemory.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

bool HasInterprocessPrefix(const std::string& name) {
    return (name.size() > 1 && UInt8(name[0]) == 0xD7) || (name.size() >= 3 && name.compare(0, 2, "<>") == 0);
}

std::string WithoutPrefix(const std::string& name) {
    if (name.size() > 1 && UInt8(name[0]) == 0xD7) return name.substr(1);
    if (name.size() >= 3 && name.compare(0, 2, "<>") == 0) return name.substr(2);
    return name;
}

ValueBlock* FindVariable(HostImpl& host, const std::string& name, bool interprocess) {
    if (interprocess || HasInterprocessPrefix(name)) {
        auto it = host.ipVars.find(WithoutPrefix(name));
        return it == host.ipVars.end() ? nullptr : &it->second;
    }
    auto it = host.processVars.find(std::make_pair(host.state.currentProcess, name));
    return it == host.processVars.end() ? nullptr : &it->second;
}

ValueBlock& MakeVariable(HostImpl& host, const std::string& name, bool interprocess) {
    if (interprocess || HasInterprocessPrefix(name)) return host.ipVars[WithoutPrefix(name)];
    return host.processVars[std::make_pair(host.state.currentProcess, name)];
}

// The handle a value block owns, if any.
Handle OwnedHandle(const ValueBlock& b) {
    switch (b.fKind) {
    case kKindText:
        return b.u.fText.fHandle;
    case kKindPicture:
    case kKindBLOB:
        return b.u.fPict.fHandle;
    case kKindStringArray:
    case kKindRealArray:
    case kKindIntegerArray:
    case kKindLongintArray:
    case kKindDateArray:
    case kKindBooleanArray:
        return b.u.fArray.fElements;
    default:
        return nullptr;
    }
}

SInt16 GetVariable(HostImpl& host, CallFields& f, bool interprocess) {
    ValueBlock* out = static_cast<ValueBlock*>(f.handle);
    if (!out) return paramErr;
    std::string name = FromPString(f.name);
    const ValueBlock* stored = FindVariable(host, name, interprocess);
    SInt8 asked = out->fKind;
    if (!stored) {
        // An undefined variable reads as the undefined value.
        std::memset(out, 0, sizeof *out);
        out->fKind = kKindUndefined;
        return noErr;
    }
    if (asked == kKindString && stored->fKind == kKindText) {
        // Asked as a string: the first 255 characters of the text.
        Value text = FromValueBlock(*stored);
        std::memset(out, 0, sizeof *out);
        out->fKind = kKindString;
        out->u.fStringVar.fMaxLength = 255;
        ToPString(text.text, out->u.fStringVar.fString, 256);
        return noErr;
    }
    std::memcpy(out, stored, sizeof *out);
    return noErr;
}

SInt16 SetVariable(HostImpl& host, CallFields& f, bool interprocess) {
    const ValueBlock* in = static_cast<const ValueBlock*>(f.handle);
    if (!in) return paramErr;
    ValueBlock incoming;
    std::memcpy(&incoming, in, sizeof incoming);
    if (incoming.fKind == kKindUnicodeText) {
        // Unicode texts stay the plug-in's: the host keeps its own Mac Roman copy.
        std::string text = UTF16ToMacRoman(incoming.u.fUniText.fChars, size_t(incoming.u.fUniText.fCount));
        ToValueBlock(Value::Text(text), incoming);
    }
    ValueBlock& slot = MakeVariable(host, FromPString(f.name), interprocess);
    if (OwnedHandle(slot) != OwnedHandle(incoming)) FreeValueBlockStorage(slot);
    slot = incoming;
    return noErr;
}

} // namespace

SInt16 AnswerGetProcessVariable(HostImpl& host, CallFields& f, FDEngineBlock*) {
    return GetVariable(host, f, false);
}
SInt16 AnswerSetProcessVariable(HostImpl& host, CallFields& f, FDEngineBlock*) {
    return SetVariable(host, f, false);
}
SInt16 AnswerGetInterprocessVariable(HostImpl& host, CallFields& f, FDEngineBlock*) {
    return GetVariable(host, f, true);
}
SInt16 AnswerSetInterprocessVariable(HostImpl& host, CallFields& f, FDEngineBlock*) {
    return SetVariable(host, f, true);
}

SInt16 AnswerUpdateVariables(HostImpl& host, CallFields&, FDEngineBlock*) {
    ++host.counters.variableUpdates;
    return noErr;
}

} // namespace kvh
