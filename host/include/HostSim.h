// Our 4D host: loads a plug-in build, hands it the host's two entry functions and answers them from
// a state that tests configure, calls the plug-in's commands with host-made parameters and reads the
// results back, and records every host call and every host string and handle it gives out.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostDatabase.h"
#include "HostWindowServices.h"
#include "framework/HostTypes.h"

namespace kvh {

// A value as a test or a script sees it; texts are Mac Roman bytes, as the host keeps them.
enum class ValueKind { Undefined, Longint, Real, Boolean, Text, String, Date, Time, Picture, StringArray };

struct Value {
    ValueKind kind = ValueKind::Undefined;
    SInt32 longint = 0; // longints, times (seconds since midnight) and booleans (0 or 1)
    double real = 0;
    std::string text; // texts and strings
    DateBlock date{};
    std::vector<UInt8> picture;       // the bytes of the picture handle
    bool hasPicture = false;          // false: no picture (a null handle)
    std::vector<std::string> strings; // string arrays: elements 1 to the count

    static Value Longint(SInt32 v);
    static Value Real(double v);
    static Value Boolean(bool v);
    static Value Text(const std::string& v);
    static Value String(const std::string& v);
    static Value Date(SInt16 day, SInt16 month, SInt16 year);
    static Value Time(SInt32 seconds);
    static Value Picture(const std::vector<UInt8>& bytes);
    static Value StringArray(const std::vector<std::string>& elements);

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }
};

// A 4D-style rendering for people: 12, 0.5, "text" (UTF-8, quotes escaped), !12/18/2026!, ?01:02:03?,
// True, <picture 120 bytes>, ["a"; "b"], <undefined>.
std::string FormatValue(const Value& value);

// One command as the plug-in's 'KCMD' resource lists it.
struct CommandInfo {
    SInt16 number = 0;
    UInt32 flags = 0; // kCommandIsArea for the area command
    UInt8 resultKind = 0;
    std::vector<UInt8> kinds; // one kind byte per parameter
    std::string name;

    bool IsArea() const { return (flags & kCommandIsArea) != 0; }
};

// The 'KCMD' resource: big-endian short count, then per command short number, long flags, byte result
// kind, byte parameter count, the kind bytes and a length-prefixed name. False (and why) when damaged.
bool ParseCommandList(const UInt8* data, size_t size, std::vector<CommandInfo>& commands, std::string& error);

enum { kCommandListType = 0x4B434D44 /* 'KCMD' */, kCommandListID = 15000 };

// One call of a host entry function, with the fields as they arrived and the host's answer.
struct HostCall {
    bool v11 = false; // the version-11 entry (FDEngineBlock) rather than the classic one
    SInt32 selector = 0;
    SInt16 table = 0;
    SInt16 field = 0;
    SInt32 param1 = 0, param2 = 0, param3 = 0, param4 = 0; // low 32 bits
    std::string name;                                      // the length-prefixed `name` field, Mac Roman
    SInt32 longValue = 0;
    UInt8 setFlag = 0;
    bool known = true; // false: a selector the host does not answer (logged, error -1)
    SInt16 error = 0;  // the error the host answered
};

// Program information bits.
enum : SInt32 {
    kProgramServer = 1 << 25,
    kProgramClient = 1 << 26,
    kProgramCompiled = 1 << 27,
    kProgramMessages = 1 << 28,
};

// A 4D method as a test registers it: it reads its parameters and answers its result.
typedef std::function<Value(const std::vector<Value>& parameters)> HostMethod;

struct HostProcess {
    SInt32 number = 0;
    std::string name;
    SInt32 state = 0;
};

// The 4D Server a client's plug-in reaches through host calls 102 (read) and 103 (write): the host
// hands out call ids as the server's plug-in does, keeps every write, and answers reads from `replies`.
struct ServerMessage {
    UInt32 callID = 0;
    SInt16 selector = 0;
    SInt32 resID = 0; // the plug-in's resource-id base, which names the plug-in to the server
    bool hasData = false;
    std::vector<UInt8> data;
};

struct HostServerChannel {
    UInt32 lastCallID = 0; // the server's counter: the next id is one more (1 after 2147483647)
    std::vector<ServerMessage> writes;
    // Read answers by call id; an id listed without bytes answers no reply handle. A call-id request
    // (id 0, selector -1) that is not listed gets the next id as 4 big-endian bytes.
    std::map<UInt32, std::optional<std::vector<UInt8>>> replies;
    SInt16 error = 0; // when not 0, both calls fail with it
};

// What the host knows and answers; tests change it freely between calls. Folders are POSIX paths,
// handed to the plug-in as HFS full paths over the file layer's volumes.
struct HostState {
    SInt32 version = 0x00001200; // low 16 bits: the version word (0x1200 = 12.0, 0x0680 = 6.8)
    SInt32 programInfo = 0;
    SInt16 resIDBase = 11566;
    std::string structureFolder;
    std::string structureFileName = "Untitled.4DB";
    std::map<SInt32, std::string> folders; // by kind; kind 0 is the preferences folder
    SInt32 currentProcess = 1;
    SInt32 freeStack = 1 << 20; // bytes the free-stack check reports
    SInt16 freeStackError = 0;
    bool quitRequested = false;
    std::vector<HostProcess> processes{{1, "Main Process", 0}};
#if defined(KV_TARGET_WIN64)
    bool unicodeStrings = true; // string parameters are host Unicode strings (the 64-bit host's way)
#else
    bool unicodeStrings = false;
#endif
    // Process services: the last request of each kind, the dying flag of the current process.
    bool processDying = false;
    SInt32 frozenProcess = 0, unfrozenProcess = 0, frontProcess = 0;
    SInt32 sleepingProcess = 0, sleepDuration = 0;
    long yields = 0, absoluteYields = 0, killedProcesses = 0;
    // New processes on plug-in procedures: run at once (the default) or kept until RunQueuedProcesses.
    bool runNewProcessesAtOnce = true;
    SInt16 newProcessError = 0;
    // Host commands by number with their localised names (empty: no name), and the answers of the
    // commands a statement evaluates, by name; an unknown command name fails with -1.
    std::map<SInt16, std::string> commandNames{
        {47, "ALL RECORDS"},   {58, "DELETE RECORD"},    {83, "Records in table"},
        {182, "Current user"}, {244, "Sequence number"}, {283, "C_LONGINT"},
        {284, "C_TEXT"},       {285, "C_REAL"},          {305, "C_BOOLEAN"},
        {324, "HIDE PROCESS"}, {325, "SHOW PROCESS"},    {388, "Form event"},
        {445, "Window kind"},  {483, "Current machine"}, {484, "Current machine owner"},
        {490, "Data file"},    {494, "Application type"}};
    std::map<std::string, Value> commandAnswers;
    SInt16 tokenizeError = 0;
    std::vector<std::pair<std::string, HostMethod>> methods; // IDs count from 1
    std::vector<std::string> statements;                     // every statement run, as text
    std::vector<std::pair<void*, SInt32>> queuedProcesses;   // procedure, process number
    HostDatabase database;                                   // tables, records, each process's selections
    HostWindowServices windowServices;                       // windows, colours, printer, alerts
    HostServerChannel server;                                // a 4D client's channel to its server
    // The low-memory block of the Windows builds (refused: none), and the highlight colour it addresses.
    bool refuseLowMemory = false;
    RGBColor hiliteColor{0x3333, 0x6666, 0x9999};

    UInt16 VersionWord() const {
        return UInt16(version & 0xFFFF);
    }
    std::string& PreferencesFolder() {
        return folders[0];
    }
};

// Host strings and handles given out and given back.
struct HostCounters {
    long stringsGivenOut = 0;
    long stringsReleased = 0;
    long badStringReleases = 0; // releases of strings the host does not know (or already released)
    long handlesGivenOut = 0;
    long handlesGivenBack = 0;
    long unknownCalls = 0;
    long variableUpdates = 0;
};

constexpr SInt32 kResultSentinel = 0x7F7F7F7F;

struct CallResult {
    bool called = false; // false: the command could not be called (see `error`)
    std::string error;
    const CommandInfo* command = nullptr;
    SInt32 result = kResultSentinel; // the result slot after the call (longint results)
    bool resultWritten = false;
    Value resultValue;         // the result as a value of the command's result kind
    std::vector<Value> values; // every parameter after the call, in order
};

// What the plug-in on a 4D Server answered to a read: the pointer it returned, the data size it set
// in the event's block and the bytes behind the pointer.
struct ServerReadResult {
    void* pointer = nullptr;
    SInt32 size = 0;
    std::vector<UInt8> bytes;
};

struct AreaEventResult {
    EventRecord event{};  // the event record after the call
    SInt32 reference = 0; // the area reference parameter after the call
    bool resultWritten = false;
};

// The plug-in's entry, as the plug-in defines it.
typedef void(KV_ENTRY_CALL* FourDPackProc)(long selector, void* params, void* data, void* result);

struct HostImpl;

class HostSim {
public:
    // The newest simulator is the current one: the host entry functions answer from its state.
    HostSim();
    ~HostSim();
    HostSim(const HostSim&) = delete;
    HostSim& operator=(const HostSim&) = delete;

    static HostSim* Current();

    HostState& State();

    // Plug-in: the module in the Plugins folder of this installation (the parent of the folder of the
    // running program), or the given module, bundle folder or Plugins folder.
    static std::string DefaultPluginPath();
    bool Load(const std::string& path = std::string());
    const std::string& LoadError() const;
    bool IsLoaded() const;
    void Unload();
    const std::string& PluginPath() const;
    SInt16 PluginResFile() const;
    // Calls go through another entry of the loaded module from now on (the 64-bit build's second
    // entry, FourDPackex); false when the module has no such entry.
    bool UseEntry(const std::string& name);
    // For tests of the host itself: an entry function and a command list instead of a module.
    void Attach(FourDPackProc entry, const std::vector<CommandInfo>& commands);

    // The commands of this installation's plug-in as its resource file lists them, without loading it.
    static bool ReadCommandList(std::vector<CommandInfo>& commands, std::string& error);

    const std::vector<CommandInfo>& Commands() const;
    const CommandInfo* FindCommand(const std::string& name) const;
    const CommandInfo* FindCommand(SInt16 number) const;

    // Selectors. Init builds the initialisation block (callBack11 only from version word 0x1100) and
    // sends -1 or -200 with the plug-in's resource file current; the block stays readable afterwards.
    void Init(SInt32 selector = -1);
    const PackInitBlock& InitBlock() const;
    void Deinit(SInt32 selector = -2);
    // -3 and -4, with the process current for the call.
    void ProcessStart(SInt32 process);
    void ProcessEnd(SInt32 process);
    void Raw(SInt32 selector, void* params, void* data, void* result);

    // Commands: parameters built from the command's kinds and the arguments (missing ones take the
    // kind's empty value); out-variables start from their argument; the result slot starts as
    // kResultSentinel. Everything the host made for the call is freed afterwards.
    CallResult Call(const std::string& name, const std::vector<Value>& args = {});
    CallResult Call(SInt16 number, const std::vector<Value>& args = {});
    CallResult Call(const CommandInfo& command, const std::vector<Value>& args);

    // One area event: command 1 with the event, the area's rectangle, its name and its reference.
    AreaEventResult SendAreaEvent(const EventRecord& event, const Rect& rect, const std::string& name,
                                  SInt32 reference);

    // 4D Server: the client/server events delivered to the plug-in (-201 connect, -202 disconnect,
    // -205 read, -206 write, -207 cleanup after a read). The connect block carries the cookie and the
    // process two bytes further on from host version 0x1130 to 0x121F, as that host does.
    bool ConnectClient(UInt32 cookie, SInt32 process);
    void DisconnectClient(UInt32 cookie);
    void WriteToServer(UInt32 cookie, UInt32 callID, SInt16 selector, const std::vector<UInt8>* data);
    ServerReadResult ReadFromServer(UInt32 cookie, UInt32 callID, SInt16 selector);
    void CleanupOnServer(UInt32 cookie, UInt32 callID, SInt16 selector, void* pointer);
    // A read and its cleanup, as the host does when it sends the reply on.
    ServerReadResult ReadAndCleanupOnServer(UInt32 cookie, UInt32 callID, SInt16 selector);

    // Variables: process variables of a process (default: the current one), interprocess variables
    // by name without their prefix. The plug-in reads a variable that does not exist as the undefined
    // value (kind 5) without error; a set makes the variable and the host adopts the handles it holds.
    void SetProcessVariable(const std::string& name, const Value& value, SInt32 process = 0);
    std::optional<Value> ProcessVariable(const std::string& name, SInt32 process = 0) const;
    void SetInterprocessVariable(const std::string& name, const Value& value);
    std::optional<Value> InterprocessVariable(const std::string& name) const;
    void ClearVariables();

    // The log of host calls and the counters.
    const std::vector<HostCall>& Calls() const;
    void ClearCalls();
    long CountCalls(SInt32 selector, bool v11) const;
    const HostCounters& Counters() const;
    long LiveStrings() const;
    long LiveHandles() const;
    // The text of a live host string (for checks), or nullopt.
    std::optional<std::vector<UniChar>> HostString(const FDStringBlock& block) const;

    // Events: queued for the host's event operation (the platform's queue; mouse-ups there also end the
    // tracking of a click). Events with `when` 0 get the tick count of their posting.
    void PostEvent(const EventRecord& event);

    // 4D methods, callable by name from the plug-in (GetMethodID, CallMethodID): a method reads its
    // parameters and answers its result. IDs count from 1 in the order of registration.
    SInt32 AddMethod(const std::string& name, HostMethod method);
    // New processes kept for later (runNewProcessesAtOnce false): runs each once, in order.
    void RunQueuedProcesses();

    // The state behind the simulator, for the host's own entry functions.
    HostImpl& Impl() { return *fImpl; }

private:
    // The 'KCMD' list of the current resource file.
    static bool ReadCommandResource(std::vector<CommandInfo>& commands, std::string& error);

    std::unique_ptr<HostImpl> fImpl;
};

} // namespace kvh

// The host's entry functions as the plug-in receives them; they answer from HostSim::Current().
extern "C" SInt32 kvh_HostEntry(SInt32 selector, ParameterBlock* block);
extern "C" SInt32 kvh_HostEntry11(SInt32 selector, FDEngineBlock* block);
