// The File Manager's state object and its reset.
#include "files/FilesState.h"

#include "files/FileSystem.h"
#include "internal/Reset.h"
#include "os/HostOS.h"

namespace tb::files {

namespace {
UInt32 sGenerations = 0;
}

FilesState::FilesState() : generation(++sGenerations) {
    if (os::MountsRoots()) {
        // The system drive is the default volume; other drives become volumes when first named.
        std::string root = os::RootOf(os::TemporaryFolder());
        if (root.empty()) root = "C:/";
        std::string name = os::RootVolumeName(root);
        volumes.push_back(Volume{kDefaultVRefNum, name, name, root});
    } else {
        volumes.push_back(Volume{kDefaultVRefNum, "Macintosh HD", "Macintosh HD", "/"});
    }
    specialFolders = DefaultSpecialFolders();
}

FilesState& State() {
    // Never destroyed: plug-in code may reach the File Manager from static destructors.
    static FilesState* s = new FilesState;
    return *s;
}

} // namespace tb::files

namespace tb {
void ResetFiles() {
    files::FilesState& s = files::State();
    for (auto& [refNum, fork] : s.forks)
        os::CloseFile(fork.fd);
    s = files::FilesState();
}
} // namespace tb
