// A fake 4D host for the unit tests of the FourD wrappers and the value conversions: it records every
// call (the block as the plug-in sent it) and lets a test answer through a handler per entry.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/FourD.h"

// A copy of a field of a packed host record: gtest's assertions bind references, which a misaligned
// field cannot take.
template <class T> T Field(T value) {
    return value;
}

struct FakeHostCall {
    SInt32 selector;
    bool v11;
    alignas(8) ParameterBlock classic; // classic entry: the block as sent
    alignas(8) FDEngineBlock engine;   // version-11 entry: the block as sent
};

class FakeHost {
public:
    explicit FakeHost(SInt32 version = 0x0680) {
        fSaved = {FourD::fVersion, FourD::fCallBackAddress, FourD::fCallBack11Address, sCurrent};
        sCurrent = this;
        FourD::fVersion = version;
        FourD::fCallBackAddress = Classic;
        FourD::fCallBack11Address = V11;
    }
    ~FakeHost() {
        FourD::fVersion = fSaved.version;
        FourD::fCallBackAddress = fSaved.classic;
        FourD::fCallBack11Address = fSaved.v11;
        sCurrent = fSaved.host; // an enclosing fake host answers again
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    const FakeHostCall& Last() const { return *fCalls.back(); }
    size_t Count() const { return fCalls.size(); }
    const FakeHostCall& At(size_t i) const { return *fCalls[i]; }

    std::function<SInt32(SInt32, ParameterBlock&)> onClassic;
    std::function<SInt32(SInt32, FDEngineBlock&)> onV11;

private:
    static SInt32 Classic(SInt32 selector, ParameterBlock* block) {
        auto call = std::make_unique<FakeHostCall>();
        call->selector = selector;
        call->v11 = false;
        call->classic = *block;
        sCurrent->fCalls.push_back(std::move(call));
        return sCurrent->onClassic ? sCurrent->onClassic(selector, *block) : 0;
    }
    static SInt32 V11(SInt32 selector, FDEngineBlock* block) {
        auto call = std::make_unique<FakeHostCall>();
        call->selector = selector;
        call->v11 = true;
        call->engine = *block;
        sCurrent->fCalls.push_back(std::move(call));
        return sCurrent->onV11 ? sCurrent->onV11(selector, *block) : 0;
    }

    struct Saved {
        SInt32 version;
        FourDCallBack classic;
        FourDCallBack11 v11;
        FakeHost* host;
    } fSaved;
    std::vector<std::unique_ptr<FakeHostCall>> fCalls;
    static inline FakeHost* sCurrent = nullptr;
};
