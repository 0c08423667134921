// The Windows host names folders to the plug-in by their Windows paths, in the long form and ending
// with '\'.
#include <windows.h>

#include "host/sim/HostInternal.h"

namespace kvh {

bool FolderToHFSPath(const std::string& folder, std::string& path) {
    if (folder.empty()) return false;
    std::string given = folder;
    for (char& c : given)
        if (c == '/') c = '\\';
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(given.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) {
        // A host path may be longer than a plug-in keeps of it: an absolute one is named as given.
        bool absolute = given.size() > 3 && given[1] == ':' && given[2] == '\\';
        if (!absolute) return false;
        path = given;
        if (path.back() != '\\') path += '\\';
        return true;
    }
    char longForm[MAX_PATH];
    DWORD m = GetLongPathNameA(full, longForm, sizeof longForm);
    path = (m > 0 && m < sizeof longForm) ? std::string(longForm, m) : std::string(full, n);
    if (path.back() != '\\') path += '\\';
    return true;
}

} // namespace kvh
