// The host's window, colour, printer and alert services: the process that owns a window, window
// focus, the platform interface and system colours, the printer, alerts, confirmations and tips.
#include <cstdint>
#include <cstring>

#include "MacWindows.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"
#include "host/sim/HostWindowHandlers.h"

namespace kvh {

namespace {

// Answers window, colour, printer and alert requests from one `HostWindowServices` record in the
// host's state, instead of asking the real system. Setters change that record and getters report
// it through the call fields, so an answer depends on the calls and settings that came before.
// Alerts and tips are appended to lists without being shown. A window command the host can
// evaluate itself is handled at the end.
HostWindowServices& Services(HostImpl& host) {
    return host.state.windowServices;
}

// Four pointers to the three channels of each drawing colour, as the host hands them out.
const UInt16* sColorEntries[4];

} // namespace

SInt16 AnswerWindowProcess(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    auto& map = Services(host).windowProcesses;
    auto it = map.find(f.handle);
    // A window set explicitly wins over the dialog handler. When neither knows it, the answer is
    // process 0 without an error.
    if (it == map.end()) {
        // A host dialog's window belongs to the process that made the dialog.
        if (SelectorHandler dialogs = FindDialogHandler(false, 90)) return dialogs(host, f, engine);
        f.param1 = 0;
        return noErr;
    }
    f.param1 = it->second;
    return noErr;
}

SInt16 AnswerSetWindowProcess(HostImpl& host, CallFields& f, FDEngineBlock*) {
    if (!f.handle) return -50;
    Services(host).windowProcesses[f.handle] = SInt32(f.param1);
    return noErr;
}

// A window that was never set counts as not focusable, and asking doesn't add it to the map.
SInt16 AnswerIsFocusable(HostImpl& host, CallFields& f, FDEngineBlock*) {
    auto& map = Services(host).focusable;
    auto it = map.find(f.handle);
    f.flag = it != map.end() && it->second ? 1 : 0;
    return noErr;
}

SInt16 AnswerSetFocusable(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Services(host).focusable[f.handle] = f.flag != 0;
    return noErr;
}

SInt16 AnswerIsFocused(HostImpl& host, CallFields& f, FDEngineBlock*) {
    // The null test matters when nothing has the focus: without it a null window would equal the
    // null `focusedWindow` and be reported as focused.
    f.flag = f.handle && f.handle == Services(host).focusedWindow ? 1 : 0;
    return noErr;
}

// Taking the focus away works only on the window that has it. If B got the focus after A, a late
// clear for A leaves B focused.
SInt16 AnswerSetFocused(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostWindowServices& s = Services(host);
    if (f.flag)
        s.focusedWindow = f.handle;
    else if (s.focusedWindow == f.handle)
        s.focusedWindow = nullptr;
    return noErr;
}

SInt16 AnswerFocusedWindow(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.handle = Services(host).focusedWindow;
    return noErr;
}

SInt16 AnswerPlatformInterface(HostImpl& host, CallFields& f, FDEngineBlock*) {
    // The value is filled in even when the configured error is returned with it.
    f.param1 = Services(host).platformInterface;
    return Services(host).platformInterfaceError;
}

SInt16 AnswerSystemColors(HostImpl& host, CallFields& f, FDEngineBlock*) {
    for (int i = 0; i < 4; ++i)
        sColorEntries[i] = Services(host).drawingColors[i];
    // The caller receives the address of this table, so it has to outlive the call and can't be a
    // local array. Its entries point into the host's state, and each call fills the same table
    // again.
    f.handle = sColorEntries;
    return noErr;
}

// Alerts and confirmations: the text's address (classic) or UTF-16 in uniName (version 11).
SInt16 AnswerAlert(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    std::string text;
    if (engine) {
        size_t n = 0;
        // Stops at the first zero or after 255 units, so a full buffer needs no terminator.
        while (n < 255 && engine->uniName[n])
            ++n;
        text = UTF16ToMacRoman(engine->uniName, n);
    } else {
        // On the classic entry `param1` is the address of a Pascal string, and a null address is
        // refused before anything is recorded.
        const UInt8* p = reinterpret_cast<const UInt8*>(intptr_t(f.param1));
        if (!p) return -50;
        text = FromPString(p);
    }
    Services(host).alerts.push_back(text);
    // Plain alerts get this answer too: 1 when the host is set to confirm, otherwise 2.
    f.param2 = Services(host).confirmAnswer ? 1 : 2;
    return noErr;
}

SInt16 AnswerPrinterBusy(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = Services(host).printerBusy ? 1 : 0;
    return noErr;
}

SInt16 AnswerAcquirePrinter(HostImpl& host, CallFields&, FDEngineBlock*) {
    HostWindowServices& s = Services(host);
    // There is one holder at a time: a second acquire fails until the printer is released, and a
    // busy printer can't be acquired at all.
    if (s.printerBusy || s.printerAcquired) return -1;
    s.printerAcquired = true;
    return noErr;
}

// Succeeds even if the printer was not acquired, and leaves the separate busy state alone.
SInt16 AnswerReleasePrinter(HostImpl& host, CallFields&, FDEngineBlock*) {
    Services(host).printerAcquired = false;
    return noErr;
}

SInt16 AnswerUpdateHDC(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = Services(host).updateHDC;
    return noErr;
}

SInt16 AnswerTip(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Services(host).tips.push_back(FromPString(f.name));
    return noErr;
}

bool EvaluateWindowCommand(HostImpl& host, SInt16 command, const std::vector<Value>& arguments,
                           Value& result) {
    // An answer configured for this command's name takes precedence, so the command is declined
    // here. On every false return `result` is left untouched.
    if (command != 445 || host.state.commandAnswers.count(host.state.commandNames[command])) return false;
    if (arguments.size() != 1 || arguments[0].kind != ValueKind::Longint) return false;
    WindowRef window = reinterpret_cast<WindowRef>(intptr_t(arguments[0].longint));
    result = Value::Longint(GetWindowKind(window));
    return true;
}

} // namespace kvh
