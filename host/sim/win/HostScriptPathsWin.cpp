// The Windows host's full paths are Windows paths ("C:\Movies\a.png", or a UNC path), in the host's
// Mac Roman texts: the file layer's ANSI path, whose folder must exist.
#include <windows.h>

#include <cctype>

#include "host/sim/HostCharSets.h"
#include "host/sim/HostScriptPaths.h"

namespace kvh {

bool HostPathToLocal(const std::string& hostPath, std::string& local, std::string& error) {
    local.clear();
    for (char c : hostPath)
        local += char(MacToAnsi(UInt8(c)));
    bool drive = local.size() > 2 && std::isalpha(UInt8(local[0])) && local[1] == ':' && local[2] == '\\';
    bool unc = local.compare(0, 2, "\\\\") == 0;
    if (!drive && !unc) {
        error = "\"" + MacRomanToUTF8(hostPath) + "\" is not a full path (kvhost path FILE prints one)";
        return false;
    }
    size_t slash = local.find_last_of('\\');
    std::string folder = local.substr(0, slash + 1);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (slash + 1 >= local.size() || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "the folder " + MacRomanToUTF8(hostPath.substr(0, slash + 1)) + " does not exist";
        return false;
    }
    return true;
}

} // namespace kvh
