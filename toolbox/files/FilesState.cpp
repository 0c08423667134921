// The File Manager's state object and its reset.
#include "files/FilesState.h"

#include <unistd.h>

#include "files/FileSystem.h"
#include "internal/Reset.h"

namespace tb::files {

namespace {
UInt32 sGenerations = 0;
}

FilesState::FilesState() : generation(++sGenerations) {
    volumes.push_back(Volume{kDefaultVRefNum, "Macintosh HD", "Macintosh HD", "/"});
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
        close(fork.fd);
    s = files::FilesState();
}
} // namespace tb
