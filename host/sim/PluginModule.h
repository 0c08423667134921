// Loading a plug-in module and finding its entry, and where this installation's folders are: the
// platform-specific part of the host simulator, one source file per platform (posix/, win/).
#pragma once

#include <string>

namespace kvh {

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule() { Close(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // False, with the loader's message, when the module cannot be loaded.
    bool Open(const std::string& path, std::string& error);
    void* Symbol(const char* name) const;
    void Close();
    bool IsOpen() const { return fHandle != nullptr; }

private:
    void* fHandle = nullptr;
};

// The folder holding the running program, without a trailing separator.
std::string ExecutableFolder();
std::string ParentFolder(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// The module inside a plug-in bundle, and the bundle's resource file, relative to the bundle.
extern const char* const kModuleInBundle;
extern const char* const kResourcesInBundle;
extern const char* const kBundleName;

} // namespace kvh
