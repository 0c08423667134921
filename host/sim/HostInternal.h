// The simulator's state behind HostSim, and the pieces its source files share: the classic fields of
// a host call in one shape for both entries, the selector handlers, value-block conversions.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostSim.h"
#include "host/sim/PluginModule.h"

namespace kvh {

// The classic fields of a call, whichever block they came in; parameters widened to 64 bits so the
// 64-bit version-11 block fits too.
struct CallFields {
    SInt16 table;
    SInt16 field;
    SInt32 record;
    UInt8 flag;
    UInt8 flag2;
    UInt8 name[256];
    void* handle;
    SInt16 error;
    SInt64 param1, param2, param3, param4;
    REAL_U real;
    DateBlock date;
    SInt32 longValue;
    SInt16 shortValue;
    UInt8 string[82];
    TextBlock text;
    UInt8 setFlag;
};

struct HostImpl;
class DialogHost;
// A handler answers one selector: fills `f` (and `engine`, the version-11 block or null) and
// returns the error it reports.
typedef SInt16 (*SelectorHandler)(HostImpl& host, CallFields& f, FDEngineBlock* engine);

struct LiveString {
    std::vector<UniChar> units; // with a terminating zero the host does not count
};

struct HostImpl {
    HostSim* owner = nullptr;
    HostState state;

    // The plug-in.
    PluginModule module;
    FourDPackProc entry = nullptr;
    std::string pluginPath;
    std::string loadError;
    SInt16 resFile = -1;
    std::vector<CommandInfo> commands;
    PackInitBlock initBlock{};
    bool initialised = false; // between an initialisation and a shut-down selector

    // Variables, each stored as the host keeps it: a value block whose handles the host owns.
    std::map<std::pair<SInt32, std::string>, ValueBlock> processVars;
    std::map<std::string, ValueBlock> ipVars;

    // Host strings by their id (kept in the block's second host word), host memory handles.
    std::map<UInt32, LiveString> strings;
    UInt32 nextStringID = 1;
    std::set<Handle> handles;

    // The host's low-memory block the Windows builds read (zeroed: no window list, no colours).
    std::vector<UInt8> lowMemory = std::vector<UInt8>(1024, 0);

    // The native windows behind the host's window ports (Windows builds, selector 161), children of a
    // frame window of their own; made when first asked for.
    std::map<void*, void*> nativeWindows;
    void* nativeFrame = nullptr;

    // The host's copy of the last text or picture field the plug-in read (selector 17).
    Handle fieldRead = nullptr;

    HostCounters counters;
    std::vector<HostCall> calls;

    // The host's dialogs (HostDialogs.cpp), made when first used.
    std::shared_ptr<DialogHost> dialogs;

    ~HostImpl();
    void UnloadModule();

    SInt32 Dispatch(bool v11, SInt32 selector, CallFields& f, FDEngineBlock* engine);

    // Host strings.
    FDStringBlock NewString(const std::vector<UniChar>& units);
    LiveString* FindString(const FDStringBlock& block);
    bool ReleaseString(const FDStringBlock& block);
};

// Handlers by theme (HostStartup.cpp, HostProcesses.cpp, HostVariables.cpp, HostFormat.cpp,
// HostStrings.cpp).
SInt16 AnswerResIDBase(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerProgramInfo(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetMessages(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerStructureFolder(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerPreferencesPath(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerLowMemory(HostImpl&, CallFields&, FDEngineBlock*);
// The native window of a window port, and their release (per platform: host/sim/posix, host/sim/win).
SInt16 AnswerNativeWindow(HostImpl&, CallFields&, FDEngineBlock*);
void DestroyNativeWindows(HostImpl&);
SInt16 AnswerFolderPath(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerCurrentProcess(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFreeStack(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerQuit(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGetProcessVariable(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetProcessVariable(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGetInterprocessVariable(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetInterprocessVariable(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerUpdateVariables(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFormatValue(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerRealSize(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSwapReal(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerCompareStrings(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerCreateString(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetString(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerDisposeString(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerMacAnsi(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerHostHandle(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGetNextEvent(HostImpl&, CallFields&, FDEngineBlock*); // HostEvents.cpp
SInt16 AnswerReadOnServer(HostImpl&, CallFields&, FDEngineBlock*); // HostServer.cpp
SInt16 AnswerWriteOnServer(HostImpl&, CallFields&, FDEngineBlock*);
// The dialog calls (HostDialogs.cpp): the handler of a selector, or null.
SelectorHandler FindDialogHandler(bool v11, SInt32 selector);
// The window kind command (HostWindows.cpp): the kind of the window a statement names by its number,
// unless a test answers the command; false when `command` is another one.
bool EvaluateWindowCommand(HostImpl& host, SInt16 command, const std::vector<Value>& arguments,
                           Value& result);
// The record commands a statement names (HostRecords.cpp): false when `command` is none of them.
bool EvaluateRecordCommand(HostImpl& host, SInt16 command, const std::vector<Value>& arguments, Value& result,
                           SInt16& error);

// Length-prefixed strings of the blocks.
std::string FromPString(const UInt8* p);
void ToPString(const std::string& s, UInt8* p, size_t capacity); // capacity includes the length byte

// Value blocks as the host keeps them (HostValues.cpp). ToValueBlock makes handles the caller owns.
void ToValueBlock(const Value& value, ValueBlock& block);
Value FromValueBlock(const ValueBlock& block);
// Disposes the handles the block owns (texts, pictures, BLOBs, array elements) and zeroes it.
void FreeValueBlockStorage(ValueBlock& block);
// Handle contents as bytes, and a new handle of bytes (null for an empty picture, say, is the caller's
// decision).
std::vector<UInt8> HandleBytes(Handle h);
Handle NewHandleOf(const void* data, size_t size);

// String arrays: the element handle starts with a short, the element size, then count + 1 elements.
enum { kStringElementSize = 256 };
Handle NewStringArrayHandle(const std::vector<std::string>& elements);
std::vector<std::string> ReadStringArray(Handle elements, SInt32 count);

// A folder as the host names it to the plug-in: an HFS full path ending with ':' over the file layer's
// volumes, or on Windows its Windows path ending with '\' (false when it cannot be named).
bool FolderToHFSPath(const std::string& posixFolder, std::string& hfs);

} // namespace kvh
