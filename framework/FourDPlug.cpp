// Selector and command dispatch of the plug-in object.
#include "framework/FourDPlug.h"

#include <cstdlib>
#include <cstring>

#include "MacMemory.h"

#include "framework/CXParam.h"
#include "framework/FourD.h"
#include "framework/utils/KFiles.h"
#include "framework/utils/generic_list.h"

FourDCallBack gCall4DAdr = nullptr;

FourDPlug::FourDPlug(PlugInfo* info)
    : fPlugInfo(info), fBigInitDone(0), fNextCallID(0), fServerCalls(nullptr), fClients(nullptr) {}

FourDPlug::~FourDPlug() {}

namespace {

// The 4D Server events; a missing result slot reads as no data and takes no answer.
void HandleServerEvent(FourDPlug* plug, long selector, ReadWriteBlock* block, void** slot) {
    char* data = slot ? static_cast<char*>(*slot) : nullptr;
    switch (selector) {
    case -201: {
        SInt32 accepted = plug->HandleClientConnectOnServer(block) ? 1 : 0;
        if (slot) std::memcpy(slot, &accepted, sizeof accepted);
        break;
    }
    case -202:
        plug->HandleClientDisconnectOnServer(block);
        break;
    case -205: {
        char* reply = plug->HandleReadOnServer(block);
        if (slot) {
            *slot = reply;
        } else if (block->fCallID == 0) {
            std::free(reply); // a call-id buffer nobody can take back
        }
        break;
    }
    case -206:
        plug->HandleWriteOnServer(block, data);
        break;
    default:
        plug->HandleCleanupOnServer(block, data);
        break;
    }
}

} // namespace

void FourDPlug::PlugMain(long selector, CXParam* params, CXResult* result, long* data) {
    FourDPlug* plug = gFourDPlug;
    if (!plug) return;
    auto* block = reinterpret_cast<ReadWriteBlock*>(params);
    auto* slot = reinterpret_cast<void**>(result);
    switch (selector) {
    case -1:
    case -200:
#if defined(KV_TARGET_MAC)
        __InitializeFourDPlugBundle();
#endif
        FourD::Init(reinterpret_cast<PackInitBlock*>(params));
        plug->Init(reinterpret_cast<PackInitBlock*>(params));
        return;
    case -2:
    case -220:
        plug->Deinit();
        return;
    case -3:
        plug->HandleProcessStart(long(reinterpret_cast<intptr_t>(params)));
        return;
    case -4:
        plug->HandleProcessEnd(long(reinterpret_cast<intptr_t>(params)));
        return;
    case -201:
    case -202:
    case -205:
    case -206:
    case -207:
        // A server event always comes with its block; without one there is nothing to answer.
        if (block) HandleServerEvent(plug, selector, block, slot);
        return;
    default:
        break;
    }
    (void)data;
    if (selector >= 1 && selector <= long(plug->fPlugInfo->fCommandCount) && plug->fPlugInfo->fCommands)
        plug->HandleCommand(selector, params, result);
}

extern "C" void KV_ENTRY_CALL FourDPack(long selector, void* params, void* data, void* result) {
    if (selector == -1 && params)
        gCall4DAdr = reinterpret_cast<FourDCallBack>(static_cast<PackInitBlock*>(params)->callBack);
    FourDPlug::PlugMain(selector, static_cast<CXParam*>(params), static_cast<CXResult*>(result),
                        static_cast<long*>(data));
}

void FourDPlug::Init(PackInitBlock*) {
    if (fPlugInfo->fResIDBase == 0 || fPlugInfo->fResIDBase != FourD::fProcResId)
        fPlugInfo->fResIDBase = FourD::fProcResId;
    fPlugInfo->fResFile = FourD::fPackageResFile;
    initialize_list(&fServerCalls);
    initialize_list(&fClients);
    if (!TrackClientsOnServer()) return;
}

void FourDPlug::BigInit() {}

namespace {
// Records still listed at shut-down are freed with their lists, so nothing outlives the load.
void FreeServerCall(void* item, void*) {
    auto* call = static_cast<FourDServerCall*>(item);
    if (call->fData) DisposeHandle(call->fData);
    if (call->fResult) DisposeHandle(call->fResult);
    std::free(call);
}
void FreeClient(void* item, void*) {
    std::free(item);
}
} // namespace

void FourDPlug::Deinit() {
    if (fServerCalls) {
        perform_on_list(fServerCalls, FreeServerCall, nullptr);
        destroy_list(&fServerCalls);
    }
    if (fClients) {
        perform_on_list(fClients, FreeClient, nullptr);
        destroy_list(&fClients);
    }
    fServerCalls = nullptr;
    fClients = nullptr;

    FSSpec temp;
    if (GetTempFolderSpec(&temp, false) == noErr &&
        (temp.vRefNum != 0 || temp.parID != 0 || temp.name[0] != 0))
        DeleteDirSpec(&temp);

    fBigInitDone = 0;
    FourD::Deinit();
}

void FourDPlug::HandleProcessStart(long) {}

bool FourDPlug::CommandNeedsBigInit(long, CXParam*, CXResult*) {
    return false;
}
bool FourDPlug::CanCallCommand(long, CXParam*, CXResult*) {
    return true;
}

void FourDPlug::HandleCommand(long selector, CXParam* params, CXResult* result) {
    if (!fBigInitDone && CommandNeedsBigInit(selector, params, result)) {
        BigInit();
        fBigInitDone = 1;
    }
    if (!CanCallCommand(selector, params, result)) return;
    GlueProc glue = fPlugInfo->fCommands[selector - 1].fGlue;
    if (!glue) return;
    glue(params, result);
}

bool FourDPlug::CanClientConnectOnServer(unsigned long) {
    return true;
}
void FourDPlug::DoClientConnectOnServer(FourDClient*) {}
void FourDPlug::DoClientDisconnectOnServer(FourDClient*) {}
void FourDPlug::DoProcOnServer(FourDClient*, short, char**) {}
void FourDPlug::DoFuncOnServer(FourDClient*, short, char**, char***) {}

long FourDPlug::InitDebugLog(long) {
    return 0;
}
void FourDPlug::DeinitDebugLog() {}
