// Where QuickTime's own Resource Manager finds the file a specification names. Its specifications name
// their folder as the host's File Manager numbers it, so the path comes from the host's file layer, which
// takes the long names QuickTime's specifications hold.
#include <vector>

#include "ToolboxControl.h"
#include "internal/FilePaths.h"

namespace tb {
bool SpecToPosixPath(const FSSpec& spec, std::string& path) {
    std::vector<char> buffer(1024);
    OSErr err = TBFiles_FSSpecToPath(&spec, buffer.data(), long(buffer.size()));
    if (err == paramErr) {
        buffer.resize(65536);
        err = TBFiles_FSSpecToPath(&spec, buffer.data(), long(buffer.size()));
    }
    if (err != noErr) return false;
    path = buffer.data();
    return true;
}
} // namespace tb
