// Processes and the application: the current process, the free-stack check, quitting.
#include "host/sim/HostInternal.h"

namespace kvh {

// Simulates the host's processes as entries in a list inside the host state, with one number
// marking the current process. A request to start a process adds an entry and then either runs the
// procedure at once or queues it for RunQueuedProcesses; either way RunProcess makes it current,
// calls it and drops the entry afterwards. The steering requests, such as freezing or yielding,
// change no scheduling: they record what was asked.
SInt16 AnswerCurrentProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = host.state.currentProcess;
    return noErr;
}

SInt16 AnswerFreeStack(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param2 = host.state.freeStack;
    return host.state.freeStackError;
}

SInt16 AnswerQuit(HostImpl& host, CallFields&, FDEngineBlock*) {
    host.state.quitRequested = true;
    return noErr;
}

} // namespace kvh

// Process names and states, counts, and the requests that steer processes.

#include <cstring>

#include "host/sim/HostCharSets.h"
#include "host/sim/HostProcessHandlers.h"

namespace kvh {

namespace {

// The pointer leads into the host's list, so do not keep it across anything that adds or removes a
// process.
HostProcess* FindProcess(HostImpl& host, SInt64 number) {
    for (HostProcess& p : host.state.processes)
        if (p.number == number) return &p;
    return nullptr;
}

typedef void (*ProcessProcedure)();

// Runs a plug-in procedure as the host process `number`: current for the run, gone when it returns.
void RunProcess(HostImpl& host, void* procedure, SInt32 number) {
    // The caller is saved because runs can nest: a procedure may itself start a process that runs
    // at once.
    SInt32 caller = host.state.currentProcess;
    host.state.currentProcess = number;
    reinterpret_cast<ProcessProcedure>(procedure)();
    host.state.currentProcess = caller;
    // The entry is searched for after the run, since the procedure may have changed the list and
    // moved it.
    for (size_t i = 0; i < host.state.processes.size(); ++i)
        if (host.state.processes[i].number == number) {
            host.state.processes.erase(host.state.processes.begin() + long(i));
            break;
        }
}

// One above the highest listed number: 1, 2 and 5 give 6, and an empty list gives 1. A number
// comes back into use once the highest process has left the list.
SInt32 NextProcessNumber(const HostState& state) {
    SInt32 number = 0;
    for (const HostProcess& p : state.processes)
        number = p.number > number ? p.number : number;
    return number + 1;
}

} // namespace

SInt16 AnswerProcessInfo(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    HostProcess* p = FindProcess(host, f.param1);
    if (!p) return -1;
    f.param2 = p->state;
    if (engine) {
        std::vector<UniChar> units = MacRomanToUTF16(p->name);
        if (units.size() > 255) units.resize(255);
        // Clearing the array first leaves zero units after a short name, and AnswerNewProcess
        // likewise reads a name up to the first zero.
        std::memset(engine->uniString, 0, sizeof engine->uniString);
        std::memcpy(engine->uniString, units.data(), units.size() * sizeof(UniChar));
    } else {
        ToPString(p->name, f.string, sizeof f.string);
    }
    return noErr;
}

SInt16 AnswerProcessCount(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = SInt64(host.state.processes.size());
    // Killed processes have state -1 and stay in the total but not in the active count: states 0,
    // 1 and -1 give 3 and 2.
    SInt64 active = 0;
    for (const HostProcess& p : host.state.processes)
        if (p.state >= 0) ++active;
    f.param2 = active;
    return noErr;
}

SInt16 AnswerFreezeProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    // The number is noted before the lookup, so a request for an unknown process is recorded too,
    // although it returns -1.
    host.state.frozenProcess = SInt32(f.param1);
    return FindProcess(host, f.param1) ? noErr : -1;
}

SInt16 AnswerUnfreezeProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    host.state.unfrozenProcess = SInt32(f.param1);
    return FindProcess(host, f.param1) ? noErr : -1;
}

SInt16 AnswerSleepProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    host.state.sleepingProcess = SInt32(f.param1);
    host.state.sleepDuration = SInt32(f.param2);
    return FindProcess(host, f.param1) ? noErr : -1;
}

SInt16 AnswerFrontProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    host.state.frontProcess = SInt32(f.param1);
    return FindProcess(host, f.param1) ? noErr : -1;
}

SInt16 AnswerKillProcess(HostImpl& host, CallFields&, FDEngineBlock*) {
    ++host.state.killedProcesses;
    // Killing marks the entry and does not interrupt the procedure; RunProcess removes the entry
    // when the procedure returns.
    if (HostProcess* p = FindProcess(host, host.state.currentProcess)) p->state = -1;
    return noErr;
}

SInt16 AnswerYield(HostImpl& host, CallFields&, FDEngineBlock*) {
    ++host.state.yields;
    return noErr;
}

SInt16 AnswerYieldAbsolute(HostImpl& host, CallFields&, FDEngineBlock*) {
    ++host.state.absoluteYields;
    return noErr;
}

SInt16 AnswerProcessDying(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.flag = host.state.processDying ? 1 : 0;
    return noErr;
}

SInt16 AnswerNewProcess(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    if (!f.handle) return -50;
    if (host.state.newProcessError) return host.state.newProcessError;
    std::string name;
    if (engine) {
        size_t n = 0;
        while (n < 255 && engine->uniString[n])
            ++n;
        name = UTF16ToMacRoman(engine->uniString, n);
    } else {
        name = FromPString(f.string);
    }
    SInt32 number = NextProcessNumber(host.state);
    f.param1 = number;
    // The entry must be listed before the procedure runs, so that the new process can find itself
    // by its number.
    host.state.processes.push_back(HostProcess{number, name, 0});
    if (!host.state.runNewProcessesAtOnce) {
        host.state.queuedProcesses.emplace_back(f.handle, number);
        return noErr;
    }
    RunProcess(host, f.handle, number);
    return noErr;
}

SInt16 AnswerMainThread(HostImpl&, CallFields&, FDEngineBlock* engine) {
    if (!engine || !engine->mainThreadProc) return -50;
    typedef void (*MainThreadProcedure)(void*);
    reinterpret_cast<MainThreadProcedure>(engine->mainThreadProc)(engine->mainThreadData);
    return noErr;
}

void HostSim::RunQueuedProcesses() {
    HostImpl& host = Impl();
    std::vector<std::pair<void*, SInt32>> queued;
    // Swapping empties the shared queue before anything runs. A process queued by one of these
    // procedures therefore waits for the next call, and the loop's own list does not change under
    // it.
    queued.swap(host.state.queuedProcesses);
    for (auto& q : queued)
        RunProcess(host, q.first, q.second);
}

} // namespace kvh
