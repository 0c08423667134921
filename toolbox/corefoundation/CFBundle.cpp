// Bundles: creation on a folder, Info.plist values (read once, on first request), loading the executable
// of Contents/MacOS with the dynamic loader, and the host application's main bundle.
#include "corefoundation/CFBundle.h"

#include <fstream>
#include <sstream>

#include "ToolboxControl.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFURL.h"
#include "corefoundation/InfoPlist.h"
#include "files/FileSystem.h"
#include "internal/Reset.h"
#include "os/HostOS.h"

using namespace tb;
using namespace tb::cf;

namespace tb::cf {

// Keeps bundles as registered, reference-counted objects that own their URL and value strings and
// give them up on destruction. Work is put off until needed: a value request first goes through
// ReadValues, and a function request through Load, which finds the executable by way of the same
// values. The main bundle is made on first use and never freed; its values are set from outside
// and cleared by the reset.
Bundle::~Bundle() {
    Release(Lookup(fURL));
    for (auto& [key, value] : fValues)
        Release(Lookup(value));
    // The executable stays loaded: function pointers taken from it may outlive the bundle.
}

} // namespace tb::cf

namespace {

// The folder is the executable's path up to its last slash; a program directly under the root
// leaves an empty string, hence "/". URL and bundle are immortal, so a client's release cannot
// free them and they do not count as live objects.
Bundle* MainBundle() {
    static Bundle* main = [] {
        std::string folder = os::ExecutablePath();
        folder = folder.substr(0, folder.rfind('/'));
        CFURLRef url = NewURL(folder.empty() ? "/" : folder, true);
        MakeImmortal(Lookup(url));
        Bundle* b = Register(new Bundle(url, true));
        b->fValuesRead = true; // its values come from TBCF_SetMainBundleValue only
        MakeImmortal(b);
        return b;
    }();
    return main;
}

void ReadValues(Bundle& bundle) {
    if (bundle.fValuesRead) return;
    // Set before the file is opened, so a missing Info.plist is looked for just once per bundle.
    bundle.fValuesRead = true;
    const URL* url = AsURL(bundle.fURL);
    std::ifstream file(url->fPath + "/Contents/Info.plist", std::ios::binary);
    if (!file) return;
    std::stringstream text;
    text << file.rdbuf();
    std::map<std::string, std::string> values;
    ReadInfoPlistStrings(text.str(), values);
    for (const auto& [key, value] : values) {
        CFStringRef s = NewStringUTF8(value);
        // The map takes over the string's first reference. A value that does not decode as UTF-8
        // is left out.
        if (s != nullptr) bundle.fValues[key] = s;
    }
}

// Without a usable CFBundleExecutable, "/Plugins/Echo.bundle" leads to
// "/Plugins/Echo.bundle/Contents/MacOS/Echo".
std::string ExecutablePath(Bundle& bundle) {
    ReadValues(bundle);
    std::string name;
    auto named = bundle.fValues.find("CFBundleExecutable");
    if (named == bundle.fValues.end() || !StringToUTF8(named->second, name) || name.empty()) {
        // The folder's name without its extension (.bundle, .framework, ...).
        const std::string& folder = AsURL(bundle.fURL)->fPath;
        name = folder.substr(folder.rfind('/') + 1);
        size_t dot = name.rfind('.');
        // A dot in first place is kept, as cutting there would leave no name.
        if (dot != std::string::npos && dot > 0) name.erase(dot);
    }
    return AsURL(bundle.fURL)->fPath + "/Contents/MacOS/" + name;
}

// The main bundle counts as loaded without a library handle. A failed load leaves the handle null,
// so the next call tries again.
bool Load(Bundle& bundle) {
    if (bundle.fMain || bundle.fLibrary != nullptr) return true;
    bundle.fLibrary = os::LoadModule(ExecutablePath(bundle));
    return bundle.fLibrary != nullptr;
}

} // namespace

namespace tb {
void ResetCoreFoundation() {
    Bundle* main = MainBundle();
    // The map holds bare references, so clearing it without these releases would leave the strings
    // alive.
    for (auto& [key, value] : main->fValues)
        Release(Lookup(value));
    main->fValues.clear();
}
} // namespace tb

TB_API CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
    const URL* url = AsURL(bundleURL);
    if (url == nullptr || !files::IsFolderPath(url->fPath)) return nullptr;
    // The bundle gets a URL of its own, so it does not depend on the caller's. Each call makes a
    // new bundle, even for the same folder.
    Bundle* b = Register(new Bundle(NewURL(url->fPath, true), false));
    return reinterpret_cast<CFBundleRef>(static_cast<Object*>(b));
}

TB_API CFBundleRef CFBundleGetMainBundle(void) {
    return reinterpret_cast<CFBundleRef>(static_cast<Object*>(MainBundle()));
}

TB_API CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    Bundle* b = As<Bundle>(bundle, kBundleTypeID);
    if (b == nullptr) return nullptr;
    // The caller receives a reference of its own and has to release it.
    Retain(Lookup(b->fURL));
    return b->fURL;
}

TB_API CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
    Bundle* b = As<Bundle>(bundle, kBundleTypeID);
    std::string name;
    if (b == nullptr || !StringToUTF8(key, name)) return nullptr;
    ReadValues(*b);
    auto found = b->fValues.find(name);
    // The string stays owned by the bundle; a caller who needs it longer must retain it.
    return found != b->fValues.end() ? found->second : nullptr;
}

TB_API Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
    Bundle* b = As<Bundle>(bundle, kBundleTypeID);
    return b != nullptr && Load(*b);
}

TB_API void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
    Bundle* b = As<Bundle>(bundle, kBundleTypeID);
    std::string name;
    if (b == nullptr || !StringToUTF8(functionName, name) || name.empty() || !Load(*b)) return nullptr;
    return os::ModuleSymbol(b->fMain ? nullptr : b->fLibrary, name.c_str());
}

TB_API void TBCF_SetMainBundleValue(const char* key, const char* value) {
    if (key == nullptr) return;
    Bundle* main = MainBundle();
    auto found = main->fValues.find(key);
    // The old string is released before its entry goes, so a null value simply removes the key.
    if (found != main->fValues.end()) {
        Release(Lookup(found->second));
        main->fValues.erase(found);
    }
    if (value == nullptr) return;
    CFStringRef s = NewStringUTF8(value);
    if (s != nullptr) main->fValues[key] = s;
}
