// Plug-in modules and installation folders on Windows: LoadLibrary and the running program's path.
#include <windows.h>

#include "host/sim/PluginModule.h"

namespace kvh {

#if defined(KV_TARGET_WIN64)
// Holds one loaded DLL per object, looks up its exports by name, and answers questions about ANSI
// paths. Open first closes what was loaded before, and Close clears the handle, so closing twice
// does nothing. The module's folder in the bundle depends on whether the build is 64-bit.
const char* const kModuleInBundle = "Contents/Windows64/KavimoLight.4DX";
#else
const char* const kModuleInBundle = "Contents/Windows/KavimoLight.4DX";
#endif
const char* const kResourcesInBundle = "Contents/Resources/KavimoLight.rsrc";
const char* const kBundleName = "KavimoLight.bundle";

bool PluginModule::Open(const std::string& path, std::string& error) {
    Close();
    fHandle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!fHandle) {
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void* PluginModule::Symbol(const char* name) const {
    if (!fHandle) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(fHandle), name));
}

void PluginModule::Close() {
    if (fHandle) FreeLibrary(static_cast<HMODULE>(fHandle));
    fHandle = nullptr;
}

namespace {
// Both characters count, because the bundle paths above use '/' while JoinPath adds '\'.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}
} // namespace

std::string ExecutableFolder() {
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A path that does not fit is cut and the buffer's size returned, so that case is given up
    // like a failure.
    if (n == 0 || n >= sizeof buffer) return ".";
    return ParentFolder(std::string(buffer, n));
}

std::string ParentFolder(const std::string& path) {
    std::string p = path;
    // Stops at three characters to keep the separator of a root such as "C:\".
    while (p.size() > 3 && IsSeparator(p.back()))
        p.pop_back();
    size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    // For "C:\Movies" the last separator is at 2; cutting there would leave "C:", which means the
    // drive's current folder, so three characters are kept.
    if (slash == 2 && p[1] == ':') return p.substr(0, 3); // a drive's root
    return p.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

bool IsFolder(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // Whatever exists and is not a folder counts as a file.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace kvh
