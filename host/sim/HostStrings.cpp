// Host Unicode strings (made, set and released by the plug-in through the version-11 entry), the
// Mac/ANSI conversion, and the host's own memory handles. Every string and handle given out is
// counted, and so is every one given back.
#include <cstring>

#include "MacMemory.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

// Carries out the plug-in's requests on strings, byte text and handles, with arguments and results
// travelling in the same call fields. String calls pass a block in the engine block: creating
// fills it, setting and disposing look the live string up by it. Text arrives as UTF-16 at
// `handle` and is copied, so the host's string doesn't depend on the plug-in's buffer. Byte
// conversion and handle calls don't touch the string table.
std::vector<UniChar> UnitsAt(const void* p) {
    const UniChar* units = static_cast<const UniChar*>(p);
    return std::vector<UniChar>(units, units + UTF16Length(units));
}

bool IsEmptyBlock(const FDStringBlock& b) {
    return !b.fChars && b.fHost1 == 0 && b.fHost2 == 0;
}

} // namespace

SInt16 AnswerCreateString(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    engine->fdString = host.NewString(f.handle ? UnitsAt(f.handle) : std::vector<UniChar>());
    return noErr;
}

// An all-zero block is treated as not made yet, so setting it creates a string; a block the host
// doesn't know is refused.
SInt16 AnswerSetString(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    std::vector<UniChar> units = f.handle ? UnitsAt(f.handle) : std::vector<UniChar>();
    if (IsEmptyBlock(engine->fdString)) {
        engine->fdString = host.NewString(units);
        return noErr;
    }
    LiveString* s = host.FindString(engine->fdString);
    if (!s) return paramErr;
    s->units = units;
    // The stored units end in a zero that `fCount` leaves out: "abc" keeps four units and reports
    // 3.
    s->units.push_back(0);
    engine->fdString.fCount = SInt32(units.size());
    // Assigning may have moved the units, so the block needs the new address.
    engine->fdString.fChars = s->units.data();
    return noErr;
}

SInt16 AnswerDisposeString(HostImpl& host, CallFields&, FDEngineBlock* engine) {
    if (IsEmptyBlock(engine->fdString)) return noErr;
    bool known = host.ReleaseString(engine->fdString);
    std::memset(&engine->fdString, 0, sizeof engine->fdString);
    return known ? noErr : paramErr;
}

SInt16 AnswerMacAnsi(HostImpl&, CallFields& f, FDEngineBlock*) {
    const UInt8* source = reinterpret_cast<const UInt8*>(intptr_t(f.param3));
    UInt8* target = reinterpret_cast<UInt8*>(intptr_t(f.param4));
    if (!source || !target || (f.param1 != 2 && f.param1 != 3)) return paramErr;
    bool toAnsi = f.param1 == 2;
    // Each byte is read before its place is written, so source and target may be the same buffer.
    size_t i = 0;
    for (; source[i]; ++i)
        target[i] = toAnsi ? MacToAnsi(source[i]) : AnsiToMac(source[i]);
    target[i] = 0;
    return noErr;
}

SInt16 AnswerHostHandle(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Handle h = static_cast<Handle>(f.handle);
    switch (f.param1) {
    case 1: {
        Handle made = NewHandle(Size(f.param2));
        if (!made) return memFullErr;
        host.handles.insert(made);
        ++host.counters.handlesGivenOut;
        f.handle = made;
        return noErr;
    }
    case 2:
        if (!h) return paramErr;
        // Only handles made by case 1 count as given back.
        if (host.handles.erase(h)) ++host.counters.handlesGivenBack;
        DisposeHandle(h);
        return noErr;
    case 3:
        if (!h) return paramErr;
        SetHandleSize(h, Size(f.param2));
        return MemError();
    case 4:
        if (!h) return paramErr;
        f.param2 = GetHandleSize(h);
        return noErr;
    case 5:
        if (h) HLock(h);
        return noErr;
    case 6:
        if (h) HUnlock(h);
        return noErr;
    default:
        return -1;
    }
}

} // namespace kvh
