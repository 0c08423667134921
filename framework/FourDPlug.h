// The framework's plug-in base class: selector and command dispatch, the 4D Server client/server
// bookkeeping, and the plug-in's version texts and folders. The product derives from it through KPlug.
#pragma once

#include "Files.h"
#include "framework/HostTypes.h"

struct generic_list;
class CXParam;
class CXResult;

#pragma pack(push, 2)
// The host's record of one client/server event.
struct ReadWriteBlock {
    SInt32 fCallID;
    SInt16 fSelector;
    SInt32 fDataSize;
    SInt32 fCookie;
    SInt32 fProcess;
};
#pragma pack(pop)

struct FourDClient {
    unsigned long fCookie;
    long fProcess;
    unsigned char fOwner[32];
    unsigned char fMachine[256];
    unsigned char fUser[32];
};

// A function call of a client, kept until the host has read its result.
struct FourDServerCall {
    short fSelector;
    long fCallID;
    char** fData;
    char** fResult;
};

class FourDPlug {
public:
    explicit FourDPlug(PlugInfo* info);
    virtual ~FourDPlug();

    virtual void Init(PackInitBlock* block);
    virtual void BigInit();
    virtual void Deinit();
    virtual void HandleProcessStart(long process);
    virtual void HandleProcessEnd(long process);
    virtual bool CommandNeedsBigInit(long selector, CXParam* params, CXResult* result);
    virtual bool CanCallCommand(long selector, CXParam* params, CXResult* result);
    virtual void HandleCommand(long selector, CXParam* params, CXResult* result);
    virtual bool CanClientConnectOnServer(unsigned long cookie);
    virtual void DoClientConnectOnServer(FourDClient* client);
    virtual void DoClientDisconnectOnServer(FourDClient* client);
    virtual void DoProcOnServer(FourDClient* client, short selector, char** data);
    virtual void DoFuncOnServer(FourDClient* client, short selector, char** data, char*** result);
    virtual bool TrackClientsOnServer() = 0;

    static void PlugMain(long selector, CXParam* params, CXResult* result, long* data);

    // 4D Server side.
    bool HandleClientConnectOnServer(ReadWriteBlock* block);
    void HandleClientDisconnectOnServer(ReadWriteBlock* block);
    char* HandleReadOnServer(ReadWriteBlock* block);
    void HandleWriteOnServer(ReadWriteBlock* block, char* data);
    void HandleCleanupOnServer(ReadWriteBlock* block, char* data);
    FourDClient* GetClientWithCookie(unsigned long cookie);

    // Client side (no command of this product calls it).
    short GetNextCallIDFromServer(unsigned long* id);
    short CallProcOnServer(short selector, char** data);
    short CallProcOnServer(short selector, void* data, long size);
    short CallFuncOnServer(short selector, char** data, char*** result);
    short CallFuncOnServer(short selector, void* data, long size, char*** result);

    // Versions and names.
    static void GetVersionString(unsigned long version, unsigned char* out);
    static void GetVersionCString(unsigned long version, char* out);
    void GetProductVersionString(unsigned char* out);
    void GetProductVersionCString(char* out);
    void Get4DStyleVersion(unsigned char* out);
    void Get4DStyleVersionC(char* out);
    void zGetProductName(unsigned char* out);
    void GetProductFullName(unsigned char* out);
    void GetProductFullNameC(char* out);
    void GetVersion(unsigned char* version, unsigned char* name);
    static long InitDebugLog(long level);
    static void DeinitDebugLog();

    // Folders.
    short GetPluginParentFolderSpec(FSSpec* spec);
    short GetVintraFolderSpec(FSSpec* spec, bool create);
    short GetLogsFolderSpec(FSSpec* spec);
    short GetLogsFolderPath(char* path, long size);
    short GetTempFolderSpec(FSSpec* spec, bool create);
    short GetTempFolderPath(char* path, long size, bool create);
    short GetTempFileSpec(FSSpec* spec, const char* base, const char* extension);
    short GetTempFilePath(char* path, long size, const char* base, const char* extension);
#if defined(KV_TARGET_WIN)
    // Windows only: native paths (the maker folder without, the logs folder with a trailing '\').
    short GetVintraFolderPathWin(char* path);
    short GetLogsFolderPathWin(char* path);
#endif

    PlugInfo* fPlugInfo;
    unsigned char fBigInitDone;
    long fNextCallID;
    generic_list* fServerCalls;
    generic_list* fClients;
};

extern FourDPlug* gFourDPlug;
extern FourDCallBack gCall4DAdr;
#if defined(KV_TARGET_MAC)
extern FSSpec gPluginFileSpec;
short __InitializeFourDPlugBundle();
void __TerminateFourDPlugBundle();
#endif

extern "C" KV_PLUGIN_EXPORT void KV_ENTRY_CALL FourDPack(long selector, void* params, void* data,
                                                         void* result);
