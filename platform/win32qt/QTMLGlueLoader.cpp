// QuickTime start-up of the 32-bit build: finds QuickTime's glue library "QTMLGLUE.DLL" in the folders
// of the installation, has it fill the function table every QuickTime call goes through, reads the
// QuickTime versions, and associates the host's window with QuickTime for hosts before version 11.
// The glue is code that runs inside the host, so it is loaded only by absolute path: from the folders of
// the installation, then from the system folder; never through the search order, which includes the
// current folder.
#include <windows.h>

#include <cstring>

#include "framework/FourD.h"
#include "framework/KPlug.h"
#include "platform/win32qt/CBusyCursor.h"
#include "platform/win32qt/QTMLGlueLoader.h"

QTMLGlueTable gQTMLGlueTable;
QTMLGlueTable* gQTMLGlue = nullptr;

namespace {

const char kGlueName[] = "QTMLGLUE.DLL";
const char kBundleSuffix[] = ".bundle\\Contents\\Windows\\";
const char* const kSubfolders[] = {"Plugins\\", "Win4DX\\", "Resources\\", "Extras\\"};

HMODULE sGlue = nullptr;
void* sPortAssociation = nullptr;

typedef long (*InitGlueProc)(QTMLGlueTable*);
typedef long (*DeinitGlueProc)();
typedef OSErr (*GestaltProc)(OSType, SInt32*);
typedef void* (*CreatePortAssociationProc)(void*, Ptr, long);
typedef void (*DestroyPortAssociationProc)(void*);

bool IsAbsoluteFolder(const char* folder) {
    bool drive = std::strlen(folder) >= 3 && folder[1] == ':' && folder[2] == '\\';
    bool network = folder[0] == '\\' && folder[1] == '\\';
    return drive || network;
}

void CutAfterLastBackslash(char* path) {
    char* last = std::strrchr(path, '\\');
    if (last)
        last[1] = 0;
    else
        path[0] = 0;
}

// Cuts a backslash-terminated folder to its parent (also backslash-terminated).
void CutToParent(char* folder) {
    size_t n = std::strlen(folder);
    if (n > 0 && folder[n - 1] == '\\') folder[n - 1] = 0;
    CutAfterLastBackslash(folder);
}

HMODULE LoadByPath(const char* path) {
    // Dependencies come from the library's own folder and the system's, never from the current folder.
    HMODULE module =
        LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

// The subfolders of a base folder; a base cut to nothing (a folder too near the root) has none.
HMODULE LoadFromBase(const char* base) {
    if (!base[0]) return nullptr;
    return LoadQTMLGlueFromSubfolders(base);
}

void* Slot(int slot) {
    return gQTMLGlue ? gQTMLGlue->fSlots[slot] : nullptr;
}

} // namespace

HMODULE LoadQTMLGlueFromFolder(const char* folder) {
    if (!folder || !IsAbsoluteFolder(folder)) return nullptr;
    char path[512];
    size_t n = std::strlen(folder);
    bool slash = n > 0 && folder[n - 1] == '\\';
    if (n + (slash ? 0 : 1) + sizeof kGlueName > sizeof path) return nullptr;
    std::strcpy(path, folder);
    if (!slash) std::strcat(path, "\\");
    std::strcat(path, kGlueName);
    return LoadByPath(path);
}

HMODULE LoadQTMLGlueFromSubfolders(const char* folder) {
    if (!folder) return nullptr;
    for (const char* sub : kSubfolders) {
        char candidate[512];
        if (std::strlen(folder) + std::strlen(sub) + 1 > sizeof candidate) continue;
        std::strcpy(candidate, folder);
        std::strcat(candidate, sub);
        if (HMODULE module = LoadQTMLGlueFromFolder(candidate)) return module;
    }
    return nullptr;
}

HMODULE FindQTMLGlue(const char* pluginFolder, const char* hostPath) {
    HMODULE module = nullptr;
    size_t n = std::strlen(pluginFolder), s = std::strlen(kBundleSuffix);
    if (n > s && _stricmp(pluginFolder + n - s, kBundleSuffix) == 0 && n < 512) {
        char base[512];
        std::memcpy(base, pluginFolder, n - s);
        base[n - s] = 0;
        CutAfterLastBackslash(base); // the folder that holds the bundle
        CutToParent(base);           // its parent: the base
        char folder[512];
        module = LoadFromBase(base);
        if (!module && std::strlen(base) + 16 < sizeof folder) {
            std::strcpy(folder, base);
            std::strcat(folder, "Database\\");
            module = LoadFromBase(folder);
        }
        if (!module && std::strlen(base) + 17 < sizeof folder) {
            std::strcpy(folder, base);
            std::strcat(folder, "Server Database\\");
            module = LoadFromBase(folder);
        }
        if (!module) {
            std::strcpy(folder, base);
            CutToParent(folder);
            module = LoadFromBase(folder);
        }
    }
    if (!module) module = LoadQTMLGlueFromFolder(pluginFolder);
    // In place of the system's search order, its safe places by absolute path: the host program's
    // folder, then the system folder.
    if (!module && hostPath && hostPath[0]) {
        char hostFolder[512];
        std::strncpy(hostFolder, hostPath, sizeof hostFolder - 1);
        hostFolder[sizeof hostFolder - 1] = 0;
        CutAfterLastBackslash(hostFolder);
        module = LoadQTMLGlueFromFolder(hostFolder);
    }
    if (!module) {
        char system[MAX_PATH];
        UINT n = GetSystemDirectoryA(system, sizeof system);
        if (n > 0 && n < sizeof system) module = LoadQTMLGlueFromFolder(system);
    }
    return module;
}

long QTML_Init() {
    gQuickTimeVersion = 0;
    gQuickTimeVRVersion = 0;
    CBusyCursor busy(FourD::fPluginInstance, 11566, 20, 10);
    if (!sGlue) sGlue = FindQTMLGlue(FourD::fPluginDir, FourD::fProcessFilePath);
    if (!sGlue) return kQTMLGlueNotFoundErr;
    auto init =
        reinterpret_cast<InitGlueProc>(reinterpret_cast<void*>(GetProcAddress(sGlue, "__InitQTMLGlue")));
    if (!init) return kQTMLGlueNoEntryErr;
    std::memset(&gQTMLGlueTable, 0, sizeof gQTMLGlueTable);
    gQTMLGlueTable.fVersion = kQTMLGlueTableVersion;
    gQTMLGlueTable.fSize = kQTMLGlueTableSize;
    long error = init(&gQTMLGlueTable);
    if (error != 0) return error;
    gQTMLGlue = &gQTMLGlueTable;
    auto gestalt = reinterpret_cast<GestaltProc>(Slot(kQTSlot_QTMLGestalt));
    SInt32 version = 0;
    error = gestalt ? gestalt(FOUR_CHAR_CODE("qtim"), &version) : long(paramErr);
    if (error != 0) {
        gQTMLGlue = nullptr;
        return error;
    }
    gQuickTimeVersion = UInt32(version);
    SInt32 vr = 0;
    if (gestalt(FOUR_CHAR_CODE("qtvv"), &vr) == noErr) gQuickTimeVRVersion = UInt32(vr);
    if (FourD::VersionWord() < 0x1100) {
        auto create = reinterpret_cast<CreatePortAssociationProc>(Slot(kQTSlot_CreatePortAssociation));
        void* port = FourD::GetFrontmostWindow();
        HWND window = port ? static_cast<HWND>(FourD::MacPortToHWND(port)) : nullptr;
        HWND parent = window ? GetParent(window) : nullptr;
        sPortAssociation = (create && parent) ? create(parent, nullptr, 0) : nullptr;
    }
    return 0;
}

void QTML_Deinit() {
    if (!sGlue) return;
    if (sPortAssociation) {
        auto destroy = reinterpret_cast<DestroyPortAssociationProc>(Slot(kQTSlot_DestroyPortAssociation));
        if (destroy) destroy(sPortAssociation);
        sPortAssociation = nullptr;
    }
    gQTMLGlue = nullptr;
    auto deinit =
        reinterpret_cast<DeinitGlueProc>(reinterpret_cast<void*>(GetProcAddress(sGlue, "__DeinitQTMLGlue")));
    if (deinit) deinit();
    FreeLibrary(sGlue);
    sGlue = nullptr;
}
