// Plug-in modules and installation folders on POSIX systems: dlopen and /proc/self/exe.
#include "host/sim/PluginModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace kvh {

// Holds one loaded shared library per object, looks up its symbols by name, and answers questions
// about paths. Open first closes what was loaded before, and Close clears the handle, so closing
// twice or destroying a closed object does nothing. The header's extern declarations give these
// constants external linkage; without them a const would be private to this source file.
const char* const kModuleInBundle = "Contents/MacOS/KavimoLight.so";
const char* const kResourcesInBundle = "Contents/Resources/KavimoLight.rsrc";
const char* const kBundleName = "KavimoLight.bundle";

bool PluginModule::Open(const std::string& path, std::string& error) {
    Close();
    // Kept mapped after the last close, so a leak report at exit can still name the plug-in's functions.
    fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!fHandle) {
        // The text belongs to the loader and may be null, so it is copied at once.
        const char* why = dlerror();
        error = why ? why : ("cannot load " + path);
        return false;
    }
    return true;
}

void* PluginModule::Symbol(const char* name) const {
    return fHandle ? dlsym(fHandle, name) : nullptr;
}

void PluginModule::Close() {
    if (fHandle) dlclose(fHandle);
    fHandle = nullptr;
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero; one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    buffer[n] = 0;
    return ParentFolder(buffer);
}

std::string ParentFolder(const std::string& path) {
    std::string p = path;
    // Trailing slashes go first, so "/opt/host/" gives "/opt" and not "/opt/host"; "/" stays "/".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace kvh
