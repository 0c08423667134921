// What the plug-in asks at start-up: its resource-ID base, the program information and version, the
// structure file and folder, the preferences folder and the other host folders.
#include <cstring>

#include "ASI.h"
#include "Files.h"
#include "MacMemory.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

constexpr SInt64 kTagPATH = 0x50415448; // 'PATH'
constexpr SInt64 kTagG4DF = 0x47344446; // 'G4DF'

void PutUniName(FDEngineBlock* engine, const std::string& macRoman) {
    std::vector<UniChar> units = MacRomanToUTF16(macRoman);
    size_t n = units.size() > 255 ? 255 : units.size();
    std::memset(engine->uniName, 0, sizeof engine->uniName);
    std::memcpy(engine->uniName, units.data(), n * sizeof(UniChar));
}

// A path answer: a length-prefixed `name` on the classic entry, a new host string on the other.
SInt16 AnswerPath(HostImpl& host, CallFields& f, FDEngineBlock* engine, const std::string& path) {
    if (engine) {
        engine->fdString = host.NewString(MacRomanToUTF16(path));
        return noErr;
    }
    if (path.size() > 255) return bdNamErr;
    ToPString(path, f.name, sizeof f.name);
    return noErr;
}

} // namespace

SInt16 AnswerResIDBase(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = host.state.resIDBase;
    return noErr;
}

SInt16 AnswerProgramInfo(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    f.param1 = host.state.programInfo;
    f.param2 = host.state.version;
    ToPString(host.state.structureFileName, f.name, sizeof f.name);
    if (engine) PutUniName(engine, host.state.structureFileName);
    return noErr;
}

SInt16 AnswerSetMessages(HostImpl& host, CallFields& f, FDEngineBlock*) {
    if (f.param1)
        host.state.programInfo |= kProgramMessages;
    else
        host.state.programInfo &= ~kProgramMessages;
    return noErr;
}

SInt16 AnswerStructureFolder(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    std::string path;
    if (!FolderToHFSPath(host.state.structureFolder, path)) return fnfErr;
    return AnswerPath(host, f, engine, path);
}

SInt16 AnswerPreferencesPath(HostImpl& host, CallFields& f, FDEngineBlock*) {
    if (f.param2 != kTagPATH) return -1;
    char* target = reinterpret_cast<char*>(intptr_t(f.param3));
    SInt64 capacity = f.param4;
    if (!target || capacity <= 0) return paramErr;
    std::string path;
    auto it = host.state.folders.find(0);
    if (it == host.state.folders.end() || !FolderToHFSPath(it->second, path)) {
        f.param4 = 0;
        return fnfErr;
    }
    // The whole length is answered even when the path does not fit; the caller cuts it.
    size_t n = path.size() < size_t(capacity) ? path.size() : size_t(capacity);
    std::memcpy(target, path.data(), n);
    f.param4 = SInt64(path.size());
    return noErr;
}

SInt16 AnswerLowMemory(HostImpl& host, CallFields& f, FDEngineBlock*) {
    if (host.state.refuseLowMemory) return -1;
        // The 32-bit block holds the address of the window-list head at byte 44, the 64-bit one the
        // address of the highlight colour at byte 272.
#if defined(KV_TARGET_WIN32)
    UInt32 head = UInt32(reinterpret_cast<uintptr_t>(ASI_WindowListHead()));
    std::memcpy(host.lowMemory.data() + 44, &head, sizeof head);
#elif defined(KV_TARGET_WIN64)
    const RGBColor* hilite = &host.state.hiliteColor;
    std::memcpy(host.lowMemory.data() + 272, &hilite, sizeof hilite);
#endif
    f.handle = host.lowMemory.data();
    return noErr;
}

SInt16 AnswerFolderPath(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    if (f.param3 != kTagG4DF) return -1;
    auto it = host.state.folders.find(SInt32(f.param1));
    std::string path;
    if (it == host.state.folders.end() || !FolderToHFSPath(it->second, path)) return fnfErr;
    return AnswerPath(host, f, engine, path);
}

} // namespace kvh
