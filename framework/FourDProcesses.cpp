// Host processes (names, states, steering, new processes on plug-in procedures, the main thread) and
// the 4D Server channel.
#include <cstring>

#include "MacMemory.h"
#include "TextUtils.h"
#include "Resources.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

// Asks the host about its processes and steers them by filling a parameter block, calling a
// numbered entry and reading the answer from the same block. Hosts of version 11 or later take an
// FDEngineBlock, older ones a ParameterBlock. CallDual is given one function that fills the block
// and one that reads it, so a query is written once for both kinds. FindProcess builds on the
// count, name and state queries, and the server methods exchange the contents of handles under
// fProcResId.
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
    // On an error the caller's value stays as it was, so the return code has to be checked first.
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
        // The block carries a bare pointer to the data, so the handle is locked until the call is
        // over; otherwise the memory could move under the host.
        HLock(data);
        b.handle = *data;
    }
    CallFourD(103, b);
    if (data) HUnlock(data);
    return b.error;
}

// The result is both input and output: an existing handle is resized and reused, a null one is
// replaced by a new handle that the caller then owns. A host error returns before either happens.
short FourD::ReadOnServer(unsigned long id, short selector, char*** result) {
    if (!result) return paramErr;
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
    // Both handles are dereferenced only now, because the allocation above may have moved their
    // blocks.
    if (error == noErr && n >= 1) std::memcpy(**result, *reply, size_t(n));
    // The reply handle is released here on success and on a failed allocation alike.
    if (reply) DisposeHandle(reply);
    return error;
}

// Process names, states and counts (selectors 94 and 95).

short FourD::GetProcessName(long process, char* name) {
    name[0] = 0;
    // Only one of the two buffers is filled, depending on the host; the version test below picks
    // the same one.
    UInt8 classicName[82] = {0};
    UniChar units[256] = {0};
    CallDual(
        94, [&](auto& b) { b.param1 = process; },
        [&](auto& b, FDEngineBlock* engine) {
            if (engine)
                std::memcpy(units, engine->uniString, sizeof units);
            else
                std::memcpy(classicName, b.string, sizeof classicName);
        });
    if (!IsVersion11OrLater()) {
        // The classic name area holds 81 characters after its length byte, so a length byte of 200
        // still copies 81.
        long n = classicName[0] > 81 ? 81 : classicName[0];
        std::memcpy(name, classicName + 1, size_t(n));
        name[n] = 0;
        return noErr;
    }
    // Guarantees that the count below ends inside the array even if the host filled all 256 units.
    units[255] = 0;
    long count = 0;
    while (units[count])
        ++count;
    // The converter is told 256 bytes, so the caller's buffer must be that large.
    return UniCharsToBytes(units, count, name, 256);
}

short FourD::GetProcessCName(long process, char* name) {
    return GetProcessName(process, name);
}

short FourD::GetProcessName(long process, unsigned char* name) {
    char text[256];
    short error = GetProcessName(process, text);
    CopyC2PStrN(text, name, 255);
    return error;
}

SInt32 FourD::GetProcessState(long process) {
    SInt32 state = 0;
    CallDual(
        94, [&](auto& b) { b.param1 = process; }, [&](auto& b, FDEngineBlock*) { state = SInt32(b.param2); });
    return state;
}

SInt32 FourD::GetNumProcesses() {
    SInt32 count = 0;
    CallDual(
        95, [](auto&) {}, [&](auto& b, FDEngineBlock*) { count = SInt32(b.param1); });
    return count;
}

SInt32 FourD::GetNumActiveProcesses() {
    ParameterBlock b{};
    CallFourD(95, b);
    // The same entry gives the total in param1 and the active count in param2.
    return b.param2;
}

SInt32 FourD::FindProcess(const unsigned char* name) {
    SInt32 count = GetNumProcesses();
    for (SInt32 process = 1; process <= count; ++process) {
        unsigned char candidate[256];
        GetProcessName(process, candidate);
        // The comparison ignores case and diacritical marks. A process with a negative state is
        // passed over, so a later one with the same name can still be found; 0 means none.
        if (EqualString(candidate, name, false, false) && GetProcessState(process) >= 0) return process;
    }
    return 0;
}

SInt32 FourD::FindProcess(const char* name) {
    unsigned char pname[256];
    CopyC2PStrN(name, pname, 255);
    return FindProcess(pname);
}

bool FourD::IsUserProcess(long process) {
    ParameterBlock b{};
    b.param1 = process;
    CallFourD(94, b);
    // A negative state rules the process out before its name is looked at.
    if (b.param2 < 0) return false;
    // The name field holds 81 characters after its length byte, whatever that byte says.
    unsigned char name[82];
    name[0] = b.string[0] > 81 ? 81 : b.string[0];
    std::memcpy(name + 1, b.string + 1, name[0]);
    // The host's own processes, by the names of its string list 170 (item 2 is not one of them).
    static const short kHostProcessItems[] = {1, 3, 4, 5, 6};
    for (short item : kHostProcessItems) {
        unsigned char hostName[256] = {0};
        GetIndString(hostName, 170, item);
        // A missing list item comes back as an empty string; without the length test, a process
        // without a name would be taken for a host process.
        if (hostName[0] && EqualString(hostName, name, false, true)) return false;
    }
    return true;
}

// Steering processes: each answers the entry's return value.

namespace {

SInt32 CallDualAnswer(short selector, long param1, long param2) {
    if (FourD::IsVersion11OrLater()) {
        FDEngineBlock b{};
        b.classic.param1 = decltype(b.classic.param1)(param1);
        b.classic.param2 = decltype(b.classic.param2)(param2);
        // Version 11 expects negative selectors: 88 becomes -88, while one passed as negative,
        // such as -87, stays as it is.
        return FourD::CallFourD11(selector > 0 ? short(-selector) : selector, b);
    }
    ParameterBlock b{};
    b.param1 = param1;
    b.param2 = param2;
    return FourD::CallFourD(selector, b);
}

} // namespace

SInt32 FourD::FreezeProcess(long process) {
    return CallDualAnswer(-87, process, 0);
}

SInt32 FourD::UnfreezeProcess(long process) {
    return CallDualAnswer(88, process, 0);
}

SInt32 FourD::PutProcessToSleep(long process, long duration) {
    return CallDualAnswer(89, process, duration);
}

SInt32 FourD::WakeupProcess(long process) {
    // Waking is a sleep of duration 0.
    return PutProcessToSleep(process, 0);
}

SInt32 FourD::BringProcessToFront(long process) {
    return CallDualAnswer(97, process, 0);
}

SInt32 FourD::KillXProcess() {
    return CallDualAnswer(86, 0, 0);
}

SInt32 FourD::YieldAbsolute() {
    return CallDualAnswer(122, 0, 0);
}

bool FourD::IsProcessDying() {
    bool dying = false;
    CallDual(
        -414, [](auto&) {}, [&](auto& b, FDEngineBlock*) { dying = b.flag != 0; });
    return dying;
}

// New processes on a plug-in procedure (selector 158).

short FourD::NewXProcess(void* procedure, const char* name, long stackSize, long* process) {
    if (process) *process = 0;
    short error;
    SInt32 number;
    if (IsVersion11OrLater()) {
        FDEngineBlock b{};
        // At most 255 units and the terminating zero; a longer name is cut.
        long length = long(std::strlen(name));
        if (length > 255) length = 255;
        UniChar units[256] = {0};
        long count = 0;
        // A name that cannot be converted does not stop the start; the process is then created
        // with an empty name.
        if (BytesToUniChars(name, length, units, &count) != noErr) count = 0;
        if (count > 255) count = 255;
        units[count] = 0;
        std::memcpy(b.uniString, units, sizeof units);
        b.classic.handle = decltype(b.classic.handle)(procedure);
        b.classic.param3 = decltype(b.classic.param3)(stackSize);
#if !defined(KV_TARGET_WIN64)
        b.classic.param1 = SInt32(FOUR_CHAR_CODE("MACH"));
#endif
        CallFourD11(-158, b);
        error = b.classic.error;
        // The host returns the new process number in param1, the field that may have carried a tag
        // on the way in.
        number = SInt32(b.classic.param1);
    } else {
        ParameterBlock b{};
        b.handle = procedure;
        b.param3 = stackSize;
        b.param1 = SInt32(FOUR_CHAR_CODE("MACH"));
        CopyC2PStrN(name, b.string, 81);
        CallFourD(158, b);
        error = b.error;
        number = b.param1;
    }
    if (error == noErr && process) *process = number;
    return error;
}

short FourD::NewXProcess(char* procedure, const unsigned char* name, long stackSize, long* process) {
    char cname[256];
    CopyP2CStr(name, cname);
    // The cast selects the overload above; without it the call would not reach the C-name version
    // by an exact match.
    return NewXProcess(static_cast<void*>(procedure), cname, stackSize, process);
}

// There is no version test and no classic path here, so the caller must know that the host is
// version 11 or later.
SInt32 FourD::ExecuteOnMainThreadV11(void (*procedure)(void*), void* data) {
    FDEngineBlock b{};
    b.mainThreadProc = reinterpret_cast<void*>(procedure);
    b.mainThreadData = data;
    return CallFourD11(-663, b);
}
