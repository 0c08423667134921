// The simulator object: the current instance, loading the plug-in and its command list, and the
// start-up, shut-down and process selectors.
#include "HostSim.h"

#include <cstring>

#include "Files.h"
#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {
// The live simulators, oldest first; the current one answers the entry functions. A simulator becomes
// current when it is made and whenever it calls the plug-in; when it goes, the newest remaining one
// takes over.
std::vector<HostSim*> sLive;
HostSim* sCurrent = nullptr;
} // namespace

// The plug-in is shut down first, since its last calls may still use the variables, handles and
// windows freed after it.
HostImpl::~HostImpl() {
    UnloadModule();
    DestroyNativeWindows(*this);
    if (fieldRead) DisposeHandle(fieldRead);
    for (auto& v : processVars)
        FreeValueBlockStorage(v.second);
    for (auto& v : ipVars)
        FreeValueBlockStorage(v.second);
    for (Handle h : handles)
        DisposeHandle(h);
}

// The order matters: the shut-down call needs the module's code and resource file, so both are
// closed after it. The entry pointer leads into the module and is cleared once that is closed, and
// a later unload then makes no shut-down call.
void HostImpl::UnloadModule() {
    // As 4D does on quitting, a plug-in still initialised is shut down before it goes.
    if (entry && initialised && owner) owner->Deinit();
    initialised = false;
    if (resFile > 0) CloseResFile(resFile);
    resFile = -1;
    module.Close();
    entry = nullptr;
    commands.clear();
}

HostSim::HostSim() : fImpl(new HostImpl) {
    fImpl->owner = this;
    sLive.push_back(this);
    sCurrent = this;
}

HostSim::~HostSim() {
    // Done before leaving the list, because shutting down calls the plug-in and makes this
    // simulator current again. It also clears the entry, so the unload in HostImpl's destructor
    // does not call back into a simulator that is going away.
    fImpl->UnloadModule();
    for (auto it = sLive.begin(); it != sLive.end(); ++it)
        if (*it == this) {
            sLive.erase(it);
            break;
        }
    if (sCurrent == this) sCurrent = sLive.empty() ? nullptr : sLive.back();
}

HostSim* HostSim::Current() {
    return sCurrent;
}

HostState& HostSim::State() {
    return fImpl->state;
}

// Looks beside the executable's folder: a program in /x/bin finds its bundle in /x/Plugins.
std::string HostSim::DefaultPluginPath() {
    std::string install = ParentFolder(ExecutableFolder());
    return JoinPath(JoinPath(JoinPath(install, "Plugins"), kBundleName), kModuleInBundle);
}

namespace {

// The bundle and module of a module path, a bundle folder or a Plugins folder.
void ResolvePluginPath(const std::string& given, std::string& bundle, std::string& module) {
    if (IsFolder(given)) {
        std::string inside = JoinPath(given, kBundleName);
        // A folder that holds the bundle is taken as the Plugins folder; any other folder is taken
        // as the bundle itself.
        bundle = IsFolder(inside) ? inside : given;
        module = JoinPath(bundle, kModuleInBundle);
    } else {
        module = given;
        bundle = ParentFolder(ParentFolder(ParentFolder(given))); // <bundle>/Contents/MacOS/<module>
    }
}

} // namespace

// Finds the module, its entry, its resource file and its command list in turn. A failure at any
// step unloads what was opened and leaves the reason in loadError. The plug-in is not started
// here; Init does that.
bool HostSim::Load(const std::string& path) {
    HostImpl& h = *fImpl;
    // The previous plug-in goes first, so a failed load leaves none loaded rather than the old
    // one.
    h.UnloadModule();
    h.loadError.clear();
    std::string bundle, module;
    ResolvePluginPath(path.empty() ? DefaultPluginPath() : path, bundle, module);
    h.pluginPath = module;

    std::string why;
    if (!h.module.Open(module, why)) {
        h.loadError = "cannot load the plug-in " + module + ": " + why;
        return false;
    }
    h.entry = reinterpret_cast<FourDPackProc>(h.module.Symbol("FourDPack"));
    if (!h.entry) {
        h.loadError = module + " has no entry FourDPack";
        h.UnloadModule();
        return false;
    }

    std::string rsrc = JoinPath(bundle, kResourcesInBundle);
    FSSpec spec;
    if (TBFiles_PathToFSSpec(rsrc.c_str(), &spec) != noErr) {
        h.loadError = "cannot find the plug-in's resource file " + rsrc;
        h.UnloadModule();
        return false;
    }
    // Opening a resource file makes it current, and the command list is read from the current file
    // only. The caller's file is remembered here and put back before the outcome of the reading is
    // looked at.
    SInt16 saved = CurResFile();
    h.resFile = FSpOpenResFile(&spec, fsRdPerm);
    if (h.resFile <= 0) {
        h.loadError =
            "cannot open the plug-in's resource file " + rsrc + " (error " + std::to_string(ResError()) + ")";
        // Reset to the mark for no file, so that neither the unload nor SPluginResFile acts on it.
        h.resFile = -1;
        h.UnloadModule();
        return false;
    }
    bool listed = ReadCommandResource(h.commands, why);
    UseResFile(saved);
    if (!listed) {
        h.loadError = why;
        h.UnloadModule();
        return false;
    }
    return true;
}

// The plug-in's resource file must be the current one, because Get1Resource searches no other.
bool HostSim::ReadCommandResource(std::vector<CommandInfo>& commands, std::string& error) {
    Handle list = Get1Resource(kCommandListType, kCommandListID);
    if (!list) {
        error = "the plug-in's resource file has no 'KCMD' " + std::to_string(kCommandListID);
        return false;
    }
    // The bytes are copied before the resource is released, as its handle is not valid afterwards.
    std::vector<UInt8> bytes = HandleBytes(list);
    ReleaseResource(list);
    if (!ParseCommandList(bytes.data(), bytes.size(), commands, error)) {
        error = "the plug-in's command list is damaged: " + error;
        return false;
    }
    return true;
}

// Reads the default plug-in's list from its resource file alone, without opening the module or
// touching what this simulator has loaded.
bool HostSim::ReadCommandList(std::vector<CommandInfo>& commands, std::string& error) {
    std::string bundle, module;
    ResolvePluginPath(DefaultPluginPath(), bundle, module);
    std::string rsrc = JoinPath(bundle, kResourcesInBundle);
    FSSpec spec;
    if (TBFiles_PathToFSSpec(rsrc.c_str(), &spec) != noErr) {
        error = "cannot find the plug-in's resource file " + rsrc;
        return false;
    }
    SInt16 saved = CurResFile();
    SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
    if (file <= 0) {
        error = "cannot open the plug-in's resource file " + rsrc;
        return false;
    }
    bool listed = ReadCommandResource(commands, error);
    CloseResFile(file);
    UseResFile(saved);
    return listed;
}

const std::string& HostSim::LoadError() const {
    return fImpl->loadError;
}
// Only the entry is looked at, so a plug-in given by Attach also counts as loaded, and one that
// has not been started does too.
bool HostSim::IsLoaded() const {
    return fImpl->entry != nullptr;
}
void HostSim::Unload() {
    fImpl->UnloadModule();
}
const std::string& HostSim::PluginPath() const {
    return fImpl->pluginPath;
}
SInt16 HostSim::PluginResFile() const {
    return fImpl->resFile;
}

// Switches to another function exported by the loaded module. If the name is missing the present
// entry stays in use.
bool HostSim::UseEntry(const std::string& name) {
    auto entry = reinterpret_cast<FourDPackProc>(fImpl->module.Symbol(name.c_str()));
    if (!entry) return false;
    fImpl->entry = entry;
    return true;
}

// Takes an entry function directly, with no module or resource file behind it. The unload leaves
// resFile at -1, so later calls do not switch resource files.
void HostSim::Attach(FourDPackProc entry, const std::vector<CommandInfo>& commands) {
    fImpl->UnloadModule();
    fImpl->entry = entry;
    fImpl->commands = commands;
}

const std::vector<CommandInfo>& HostSim::Commands() const {
    return fImpl->commands;
}

// The name must match exactly, case included. The pointer leads into the command list and is valid
// only until a load, unload or attach replaces that list.
const CommandInfo* HostSim::FindCommand(const std::string& name) const {
    for (const CommandInfo& c : fImpl->commands)
        if (c.name == name) return &c;
    return nullptr;
}

const CommandInfo* HostSim::FindCommand(SInt16 number) const {
    for (const CommandInfo& c : fImpl->commands)
        if (c.number == number) return &c;
    return nullptr;
}

namespace {

// Makes the plug-in's resource file current for one call, as the host does around start-up.
class SPluginResFile {
public:
    // A file number of 0 or less means there is none to switch to, and the destructor then leaves
    // the current file alone as well.
    explicit SPluginResFile(SInt16 file) : fSaved(CurResFile()), fActive(file > 0) {
        if (fActive) UseResFile(file);
    }
    ~SPluginResFile() {
        if (fActive) UseResFile(fSaved);
    }

private:
    SInt16 fSaved;
    bool fActive;
};

} // namespace

// Without an entry this does nothing, and the plug-in is not marked as initialised.
void HostSim::Init(SInt32 selector) {
    HostImpl& h = *fImpl;
    if (!h.entry) return;
    sCurrent = this;
    // Zeroing leaves callBack11 null for version words below 0x1100, where the second entry is not
    // offered. The block is a member, so its address stays valid after the call.
    std::memset(&h.initBlock, 0, sizeof h.initBlock);
    h.initBlock.version = h.state.version;
    h.initBlock.callBack = reinterpret_cast<void*>(&kvh_HostEntry);
    if (h.state.VersionWord() >= 0x1100) h.initBlock.callBack11 = reinterpret_cast<void*>(&kvh_HostEntry11);
    intptr_t slot = kResultSentinel;
    SPluginResFile use(h.resFile);
    // From here on an unload first sends the shut-down selector.
    h.initialised = true;
    h.entry(selector, &h.initBlock, nullptr, &slot);
}

const PackInitBlock& HostSim::InitBlock() const {
    return fImpl->initBlock;
}

void HostSim::Deinit(SInt32 selector) {
    if (!fImpl->entry) return;
    sCurrent = this;
    intptr_t slot = kResultSentinel;
    // Cleared before the call, so that an unload does not shut the plug-in down a second time.
    fImpl->initialised = false;
    fImpl->entry(selector, nullptr, nullptr, &slot);
}

namespace {

// The process number itself travels in the pointer argument; it is not the address of a number.
void SendProcessSelector(HostImpl& h, SInt32 selector, SInt32 process) {
    if (!h.entry) return;
    SInt32 saved = h.state.currentProcess;
    // During the call, variables asked for with process 0 belong to this process. The former one
    // is put back afterwards, so starting or ending a process does not switch the host to it.
    h.state.currentProcess = process;
    intptr_t slot = kResultSentinel;
    h.entry(selector, reinterpret_cast<void*>(intptr_t(process)), nullptr, &slot);
    h.state.currentProcess = saved;
}

} // namespace

void HostSim::ProcessStart(SInt32 process) {
    bool known = false;
    for (const HostProcess& p : fImpl->state.processes)
        known = known || p.number == process;
    // Listed before the plug-in is told, so the process is already there if the plug-in asks about
    // it.
    if (!known) fImpl->state.processes.push_back({process, "Process " + std::to_string(process), 0});
    sCurrent = this;
    SendProcessSelector(*fImpl, -3, process);
}

// The plug-in is told first, while the process and its variables still exist, and only then are
// they removed. Process 1 is told as well but keeps its entry and variables.
void HostSim::ProcessEnd(SInt32 process) {
    sCurrent = this;
    SendProcessSelector(*fImpl, -4, process);
    auto& list = fImpl->state.processes;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->number == process && process != 1) {
            list.erase(it);
            break;
        }
    for (auto it = fImpl->processVars.begin(); it != fImpl->processVars.end();) {
        if (it->first.first == process && process != 1) {
            FreeValueBlockStorage(it->second);
            // erase returns the next position, so the loop moves on by itself only when nothing
            // was removed.
            it = fImpl->processVars.erase(it);
        } else {
            ++it;
        }
    }
}

// With no plug-in loaded the result is left as the caller set it; ConnectClient relies on its
// preset 0 to report a refusal.
void HostSim::Raw(SInt32 selector, void* params, void* data, void* result) {
    if (!fImpl->entry) return;
    sCurrent = this;
    fImpl->entry(selector, params, data, result);
}

// Variables.

namespace {

// Both spellings lead to one key: the single byte 0xD7 or the pair <> before the name is cut, so
// <>total becomes total. A prefix with nothing after it is kept as it is.
std::string StripInterprocessPrefix(const std::string& name) {
    if (name.size() > 1 && UInt8(name[0]) == 0xD7) return name.substr(1);
    if (name.size() >= 3 && name.compare(0, 2, "<>") == 0) return name.substr(2);
    return name;
}

void Store(ValueBlock& slot, const Value& value) {
    // The old value's storage is freed before the block is overwritten; the other way round its
    // only reference would be lost.
    FreeValueBlockStorage(slot);
    ToValueBlock(value, slot);
}

} // namespace

void HostSim::SetProcessVariable(const std::string& name, const Value& value, SInt32 process) {
    // Process 0 stands for the current process, so the same name may reach different variables as
    // that changes.
    if (process == 0) process = fImpl->state.currentProcess;
    auto key = std::make_pair(process, name);
    auto it = fImpl->processVars.find(key);
    if (it == fImpl->processVars.end()) it = fImpl->processVars.emplace(key, ValueBlock{}).first;
    Store(it->second, value);
}

std::optional<Value> HostSim::ProcessVariable(const std::string& name, SInt32 process) const {
    if (process == 0) process = fImpl->state.currentProcess;
    auto it = fImpl->processVars.find(std::make_pair(process, name));
    // No value means the variable was not set, which differs from one that was set to an empty
    // value.
    if (it == fImpl->processVars.end()) return std::nullopt;
    return FromValueBlock(it->second);
}

void HostSim::SetInterprocessVariable(const std::string& name, const Value& value) {
    // Stripped here and in InterprocessVariable alike, so a value set as <>x is also found as x.
    std::string key = StripInterprocessPrefix(name);
    auto it = fImpl->ipVars.find(key);
    if (it == fImpl->ipVars.end()) it = fImpl->ipVars.emplace(key, ValueBlock{}).first;
    Store(it->second, value);
}

std::optional<Value> HostSim::InterprocessVariable(const std::string& name) const {
    auto it = fImpl->ipVars.find(StripInterprocessPrefix(name));
    if (it == fImpl->ipVars.end()) return std::nullopt;
    return FromValueBlock(it->second);
}

void HostSim::ClearVariables() {
    // Clearing the maps does not release what the blocks hold, so the storage is freed first.
    for (auto& v : fImpl->processVars)
        FreeValueBlockStorage(v.second);
    for (auto& v : fImpl->ipVars)
        FreeValueBlockStorage(v.second);
    fImpl->processVars.clear();
    fImpl->ipVars.clear();
}

// Log and counters.

const std::vector<HostCall>& HostSim::Calls() const {
    return fImpl->calls;
}
void HostSim::ClearCalls() {
    fImpl->calls.clear();
}

// The same selector number may come through either host entry; v11 picks which of the two is
// counted.
long HostSim::CountCalls(SInt32 selector, bool v11) const {
    long n = 0;
    for (const HostCall& c : fImpl->calls)
        n += (c.selector == selector && c.v11 == v11) ? 1 : 0;
    return n;
}

const HostCounters& HostSim::Counters() const {
    return fImpl->counters;
}
long HostSim::LiveStrings() const {
    return long(fImpl->strings.size());
}
long HostSim::LiveHandles() const {
    return long(fImpl->handles.size());
}

std::optional<std::vector<UniChar>> HostSim::HostString(const FDStringBlock& block) const {
    LiveString* s = fImpl->FindString(block);
    if (!s) return std::nullopt;
    // The last stored unit is the terminator and is left out: a string of four characters is held
    // as five units and returned as four.
    return std::vector<UniChar>(s->units.begin(), s->units.end() - 1);
}

} // namespace kvh
