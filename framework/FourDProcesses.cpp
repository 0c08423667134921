// Host processes and the 4D Server channel.
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"

SInt32 FourD::CurrentProcess() {
    SInt32 process = 0;
    CallDual(
        91, [](auto&) {}, [&](auto& b, FDEngineBlock*) { process = SInt32(b.param1); });
    return process;
}

short FourD::CheckFreeStack(long needed, long* available) {
    ParameterBlock b{};
    b.param1 = needed;
    CallFourD(255, b);
    if (b.error == noErr && available) *available = b.param2;
    return b.error;
}

SInt32 FourD::YieldToOthers() {
    SInt32 answer = 0;
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        answer = CallFourD11(-93, b);
    } else {
        ParameterBlock b{};
        answer = CallFourD(93, b);
    }
    return answer;
}

short FourD::WriteOnServer(unsigned long id, short selector, char** data) {
    ParameterBlock b{};
    b.param1 = fProcResId;
    b.param3 = SInt32(id);
    b.param4 = selector;
    if (data) {
        b.param2 = GetHandleSize(data);
        HLock(data);
        b.handle = *data;
    }
    CallFourD(103, b);
    if (data) HUnlock(data);
    return b.error;
}

short FourD::ReadOnServer(unsigned long id, short selector, char*** result) {
    ParameterBlock b{};
    b.param1 = fProcResId;
    b.param3 = SInt32(id);
    b.param4 = selector;
    CallFourD(102, b);
    if (b.error != noErr) return b.error;
    Handle reply = static_cast<Handle>(b.handle);
    long n = reply ? GetHandleSize(reply) : 0;
    OSErr error = noErr;
    if (*result) {
        SetHandleSize(*result, n);
        error = MemError();
    } else {
        *result = NewHandle(n);
        if (!*result) error = memFullErr;
    }
    if (error == noErr && n >= 1) std::memcpy(**result, *reply, size_t(n));
    if (reply) DisposeHandle(reply);
    return error;
}
