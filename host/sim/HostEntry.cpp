// The host's two entry functions: the classic fields of either block brought into one shape, the
// call logged as it arrived, and the selector answered by the handler its entry lists.
#include <cstring>

#include "host/sim/HostInternal.h"
#include "host/sim/HostProcessHandlers.h"
#include "host/sim/HostRecordHandlers.h"
#include "host/sim/HostWindowHandlers.h"

namespace kvh {

namespace {

// Turns each call of the plug-in into a call of one handler and records it. An entry function
// copies its block into a CallFields, Dispatch picks the handler by entry and signed selector, and
// the fields are copied back into the block afterwards. Handlers therefore answer through the
// fields, and on the version-11 entry also directly in the engine block. Dispatch tries the
// selector table before the dialog handlers. The host's strings live here too, in a map keyed by
// the id that each string block carries.
enum : unsigned { kClassic = 1, kV11 = 2, kBoth = 3 };

struct SelectorEntry {
    // A mask of the entry bits above, so one row can serve both entries.
    unsigned entries;
    // Compared with its sign, which can select a different handler: on the classic entry 31 is
    // AnswerExecLongFunc and -31 is AnswerExecRealFunc.
    SInt32 selector;
    SelectorHandler handler;
};

// A row is needed for each entry and sign that is to be answered. A selector missing here goes to
// the dialog handlers and, failing that, counts as unknown.
const SelectorEntry kSelectors[] = {
    {kClassic, 23, AnswerResIDBase},
    {kV11, -23, AnswerResIDBase},
    {kClassic, 56, AnswerProgramInfo},
    {kV11, -56, AnswerProgramInfo},
    {kClassic, 57, AnswerSetMessages},
    {kBoth, -411, AnswerStructureFolder},
    {kClassic, 115, AnswerPreferencesPath},
    {kClassic, 159, AnswerLowMemory},
    {kClassic, 161, AnswerNativeWindow},
    {kBoth, -427, AnswerFolderPath},
    {kClassic, 91, AnswerCurrentProcess},
    {kV11, -91, AnswerCurrentProcess},
    {kClassic, 255, AnswerFreeStack},
    {kClassic, 94, AnswerProcessInfo},
    {kV11, -94, AnswerProcessInfo},
    {kClassic, 95, AnswerProcessCount},
    {kV11, -95, AnswerProcessCount},
    {kBoth, -87, AnswerFreezeProcess},
    {kClassic, 88, AnswerUnfreezeProcess},
    {kV11, -88, AnswerUnfreezeProcess},
    {kClassic, 89, AnswerSleepProcess},
    {kV11, -89, AnswerSleepProcess},
    {kClassic, 97, AnswerFrontProcess},
    {kV11, -97, AnswerFrontProcess},
    {kClassic, 86, AnswerKillProcess},
    {kV11, -86, AnswerKillProcess},
    {kClassic, 93, AnswerYield},
    {kV11, -93, AnswerYield},
    {kClassic, 122, AnswerYieldAbsolute},
    {kV11, -122, AnswerYieldAbsolute},
    {kBoth, -414, AnswerProcessDying},
    {kClassic, 158, AnswerNewProcess},
    {kV11, -158, AnswerNewProcess},
    {kV11, -663, AnswerMainThread},
    {kClassic, 117, AnswerMethodID},
    {kClassic, -118, AnswerCallMethod},
    {kClassic, -507, AnswerCommandName},
    {kClassic, 82, AnswerTokenize},
    {kV11, -82, AnswerTokenizeV12},
    {kV11, -84, AnswerExecTokensFunc},
    {kClassic, 162, AnswerSwapTokens},
    {kClassic, 83, AnswerExecTokens},
    {kClassic, -84, AnswerExecTokensFunc},
    {kClassic, 30, AnswerExecStatement},
    {kV11, -30, AnswerExecStatement},
    {kClassic, 31, AnswerExecLongFunc},
    {kClassic, -31, AnswerExecRealFunc},
    {kClassic, 136, AnswerQuit},
    {kClassic, 19, AnswerGetProcessVariable},
    {kClassic, -19, AnswerGetProcessVariable},
    {kClassic, 20, AnswerSetProcessVariable},
    {kClassic, -20, AnswerSetProcessVariable},
    {kClassic, 125, AnswerGetInterprocessVariable},
    {kClassic, -125, AnswerGetInterprocessVariable},
    {kClassic, -126, AnswerSetInterprocessVariable},
    {kClassic, 65, AnswerUpdateVariables},
    {kClassic, 47, AnswerFormatValue},
    {kClassic, 153, AnswerRealSize},
    {kClassic, 154, AnswerSwapReal},
    {kClassic, 155, AnswerSwapReal},
    {kClassic, 214, AnswerCompareStrings},
    {kV11, -612, AnswerCreateString},
    {kV11, -613, AnswerSetString},
    {kV11, -614, AnswerDisposeString},
    {kClassic, -424, AnswerMacAnsi},
    {kV11, -434, AnswerHostHandle},
    {kBoth, -361, AnswerGetNextEvent},
    {kClassic, 9, AnswerCountTables},
    {kV11, -9, AnswerCountTables},
    {kClassic, 10, AnswerCountFields},
    {kV11, -10, AnswerCountFields},
    {kClassic, 11, AnswerTableName},
    {kClassic, 12, AnswerFieldInfo},
    {kV11, -12, AnswerFieldInfo},
    {kClassic, 131, AnswerFieldRelation},
    {kClassic, 50, AnswerFieldByName},
    {kClassic, 73, AnswerRecordNumber},
    {kClassic, 51, AnswerSelectedRecordNumber},
    {kClassic, 6, AnswerRecordsInSelection},
    {kClassic, 96, AnswerGotoRecord},
    {kClassic, 5, AnswerGotoSelectedRecord},
    {kClassic, 1, AnswerNewRecord},
    {kClassic, 2, AnswerSaveRecord},
    {kClassic, 26, AnswerGetPackedRecord},
    {kClassic, 27, AnswerSetPackedRecord},
    {kClassic, 17, AnswerGetField},
    {kClassic, 18, AnswerSetField},
    {kClassic, 116, AnswerDetokenize},
    {kClassic, 90, AnswerWindowProcess},
    {kV11, -90, AnswerWindowProcess},
    {kClassic, 92, AnswerSetWindowProcess},
    {kV11, -92, AnswerSetWindowProcess},
    {kClassic, -419, AnswerIsFocusable},
    {kClassic, -418, AnswerSetFocusable},
    {kClassic, -422, AnswerIsFocused},
    {kClassic, -421, AnswerSetFocused},
    {kClassic, -420, AnswerFocusedWindow},
    {kClassic, 164, AnswerPlatformInterface},
    {kClassic, 163, AnswerSystemColors},
    {kClassic, 249, AnswerAlert},
    {kV11, -249, AnswerAlert},
    {kClassic, 250, AnswerAlert},
    {kV11, -250, AnswerAlert},
    {kClassic, 120, AnswerPrinterBusy},
    {kClassic, 104, AnswerAcquirePrinter},
    {kClassic, 105, AnswerReleasePrinter},
    {kClassic, -161, AnswerUpdateHDC},
    {kClassic, -305, AnswerTip},
    {kClassic, 102, AnswerReadOnServer},
    {kClassic, 103, AnswerWriteOnServer},
};

// Works for both block types because they name their fields alike. A field added here also needs a
// line in WriteFields, or a handler's answer in it would not reach the plug-in.
template <class Block> void ReadFields(const Block& b, CallFields& f) {
    f.table = b.table;
    f.field = b.field;
    f.record = b.record;
    f.flag = b.flag;
    f.flag2 = b.flag2;
    std::memcpy(f.name, b.name, sizeof f.name);
    f.handle = b.handle;
    f.error = b.error;
    f.param1 = b.param1;
    f.param2 = b.param2;
    f.param3 = b.param3;
    f.param4 = b.param4;
    f.real = b.real;
    f.date = b.date;
    f.longValue = b.longValue;
    f.shortValue = b.shortValue;
    std::memcpy(f.string, b.string, sizeof f.string);
    f.text = b.text;
    f.setFlag = b.setFlag;
}

template <class Block> void WriteFields(const CallFields& f, Block& b) {
    // The parameters are converted back to the block's own type, which may be narrower than the
    // fields used by the handlers.
    typedef decltype(b.param1) Param;
    b.table = f.table;
    b.field = f.field;
    b.record = f.record;
    b.flag = f.flag;
    b.flag2 = f.flag2;
    std::memcpy(b.name, f.name, sizeof f.name);
    b.handle = f.handle;
    b.error = f.error;
    b.param1 = Param(f.param1);
    b.param2 = Param(f.param2);
    b.param3 = Param(f.param3);
    b.param4 = Param(f.param4);
    b.real = f.real;
    b.date = f.date;
    b.longValue = f.longValue;
    b.shortValue = f.shortValue;
    std::memcpy(b.string, f.string, sizeof f.string);
    b.text = f.text;
    b.setFlag = f.setFlag;
}

// Copies the arguments before a handler can overwrite them with its answers, so the log shows what
// the plug-in sent. The parameters are cut to 32 bits, so a pointer may not be complete in the
// log.
HostCall Record(bool v11, SInt32 selector, const CallFields& f) {
    HostCall c;
    c.v11 = v11;
    c.selector = selector;
    c.table = f.table;
    c.field = f.field;
    c.param1 = SInt32(f.param1);
    c.param2 = SInt32(f.param2);
    c.param3 = SInt32(f.param3);
    c.param4 = SInt32(f.param4);
    c.name = FromPString(f.name);
    c.longValue = f.longValue;
    c.setFlag = f.setFlag;
    return c;
}

} // namespace

SInt32 HostImpl::Dispatch(bool v11, SInt32 selector, CallFields& f, FDEngineBlock* engine) {
    HostCall call = Record(v11, selector, f);
    SelectorHandler handler = nullptr;
    // The loop runs to the end of the table, so if two rows matched, the later one would be used.
    for (const SelectorEntry& e : kSelectors)
        if (e.selector == selector && (e.entries & (v11 ? kV11 : kClassic))) handler = e.handler;
    // A row in the table hides a dialog call of the same number: classic 90 and version-11 -90 go
    // to AnswerWindowProcess.
    if (!handler) handler = FindDialogHandler(v11, selector);
    if (!handler) {
        // An unknown call is logged and counted as well, and fails with -1 both as the result and
        // in the block's error field.
        call.known = false;
        call.error = -1;
        ++counters.unknownCalls;
        calls.push_back(call);
        f.error = -1;
        return -1;
    }
    // A handler can run plug-in code that calls the host again. The log entry is added after it
    // returns, so such inner calls stand before the outer one in the log.
    SInt16 error = handler(*this, f, engine);
    f.error = error;
    call.error = error;
    calls.push_back(call);
    return error;
}

// Host strings: the block's first host word marks it as ours, the second is its id.
enum : UInt32 { kHostStringTag = 0x4B564853 /* 'KVHS' */ };

// Stores a copy of the units under a new id and returns a block that refers to it. Three units
// give a count of 3 and four stored units, the last being zero.
FDStringBlock HostImpl::NewString(const std::vector<UniChar>& units) {
    UInt32 id = nextStringID++;
    LiveString& s = strings[id];
    s.units = units;
    s.units.push_back(0);
    ++counters.stringsGivenOut;
    FDStringBlock b;
    b.fCount = SInt32(units.size());
    // Points into the stored vector, so it must be taken after the zero is appended, which may
    // move the units. It stays good until the string is changed or released.
    b.fChars = s.units.data();
    b.fHost1 = kHostStringTag;
    b.fHost2 = id;
    return b;
}

LiveString* HostImpl::FindString(const FDStringBlock& block) {
    if (block.fHost1 != kHostStringTag) return nullptr;
    auto it = strings.find(block.fHost2);
    // The id alone is not enough: the block must also point at the current units, so an old copy
    // of a block whose string has since moved is not accepted.
    if (it == strings.end() || it->second.units.data() != block.fChars) return nullptr;
    return &it->second;
}

bool HostImpl::ReleaseString(const FDStringBlock& block) {
    // A foreign block or a second release of the same string is counted and changes nothing, since
    // the first release removed the id.
    if (!FindString(block)) {
        ++counters.badStringReleases;
        return false;
    }
    // This frees the units, so the character pointer in the block and in its copies is dead
    // afterwards.
    strings.erase(block.fHost2);
    ++counters.stringsReleased;
    return true;
}

} // namespace kvh

using kvh::CallFields;
using kvh::HostSim;

// Without a current host or a block the answer is -1 and nothing is logged or written.
extern "C" SInt32 kvh_HostEntry(SInt32 selector, ParameterBlock* block) {
    HostSim* sim = HostSim::Current();
    if (!sim || !block) return -1;
    CallFields f;
    kvh::ReadFields(*block, f);
    SInt32 answer = sim->Impl().Dispatch(false, selector, f, nullptr);
    // Overwrites the block's classic fields with the handler's, even when the call failed; a
    // change made directly in the block during the call would be lost for them.
    kvh::WriteFields(f, *block);
    return answer;
}

extern "C" SInt32 kvh_HostEntry11(SInt32 selector, FDEngineBlock* block) {
    HostSim* sim = HostSim::Current();
    if (!sim || !block) return -1;
    CallFields f;
    kvh::ReadFields(block->classic, f);
    // The block itself goes along because its Unicode names and string block are not among the
    // copied fields; handlers read and write those in place.
    SInt32 answer = sim->Impl().Dispatch(true, selector, f, block);
    kvh::WriteFields(f, block->classic);
    return answer;
}
