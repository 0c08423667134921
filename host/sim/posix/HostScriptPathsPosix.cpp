// The native host's full paths are HFS paths over the file layer's volumes ("Macintosh HD:tmp:a.png"):
// the folder is found through the file layer, the file's name is added to its local path.
#include <cstring>

#include "Files.h"
#include "ToolboxControl.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostScriptPaths.h"

namespace kvh {

bool HostPathToLocal(const std::string& hostPath, std::string& local, std::string& error) {
    size_t colon = hostPath.find_last_of(':');
    if (colon == std::string::npos || colon == 0 || hostPath[0] == ':') {
        error = "\"" + MacRomanToUTF8(hostPath) + "\" is not a full path (kvhost path FILE prints one)";
        return false;
    }
    std::string folder = hostPath.substr(0, colon + 1), name = hostPath.substr(colon + 1);
    if (name.empty() || folder.size() > 255) {
        error = "\"" + MacRomanToUTF8(hostPath) + "\" does not name a file in a folder";
        return false;
    }
    Str255 pascal;
    pascal[0] = UInt8(folder.size());
    std::memcpy(pascal + 1, folder.data(), folder.size());
    FSSpec spec;
    char posix[4096];
    if (FSMakeFSSpec(0, 0, pascal, &spec) != noErr ||
        TBFiles_FSSpecToPath(&spec, posix, sizeof posix) != noErr) {
        error = "the folder " + MacRomanToUTF8(folder) + " does not exist";
        return false;
    }
    local = posix;
    if (local.empty() || local.back() != '/') local += '/';
    // A '/' in a Mac name is a ':' in the local one.
    for (char& c : name)
        if (c == '/') c = ':';
    local += MacRomanToUTF8(name);
    return true;
}

} // namespace kvh
