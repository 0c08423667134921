// The Folder Manager: special folders by type, under a base folder of this process unless a test
// points a type elsewhere.
#include <cstdlib>

#include "ToolboxControl.h"
#include "files/FileSystem.h"
#include "files/MoreFiles.h"
#include "os/HostOS.h"

using namespace tb;
using namespace tb::files;

namespace {

// Special folders are a map from type to path; FindFolder looks a type up, makes the folder on
// request and answers its volume and directory id. The default paths share one base folder named
// after the process, computed once, so a reset leads back to the same place. The first FindFolder
// that has to make the base also registers its removal at exit. The string is never destroyed, so
// the exit handler can still read it.
const std::string& BaseFolder() {
    static const std::string* base = [] {
        return new std::string(
            NormalizePosixPath(os::TemporaryFolder() + "/kvtoolbox-" + std::to_string(os::ProcessID())));
    }();
    return *base;
}

// Zero until FindFolder makes the base folder, then the maker's process id.
long sBaseOwner = 0;

// The base folder goes when the process that made it ends.
void RemoveBaseFolder() {
    // A forked child inherits the exit handler but has another id, so it leaves its parent's
    // folder alone.
    if (os::ProcessID() == sBaseOwner) DeleteFolderTree(BaseFolder());
}

// Works from the top down: for "/a/b/c" with only "/a" present, the call for "/a/b" makes b before
// c is tried.
OSErr MakeFolders(const std::string& path) {
    if (IsFolderPath(path)) return noErr;
    std::string parent = path.substr(0, path.rfind('/'));
    // The recursion ends at "/x", whose parent is empty, and at a path without a slash, where
    // substr gives the path itself.
    if (!parent.empty() && parent != path) {
        OSErr err = MakeFolders(parent);
        if (err != noErr) return err;
    }
    OSErr err = os::MakeFolder(path);
    // dupFNErr is let through because the folder may have appeared since the first check; the last
    // line decides whether it really is one.
    if (err != noErr && err != dupFNErr) return err;
    return IsFolderPath(path) ? OSErr(noErr) : OSErr(dirNFErr);
}

} // namespace

namespace tb::files {
// This runs inside the FilesState constructor, so it must not call State(), whose static object is
// still being initialised. It names the folders without making them.
std::map<OSType, std::string> DefaultSpecialFolders() {
    const std::string& base = BaseFolder();
    return {
        {kChewableItemsFolderType, base + "/Chewable"},  {kTemporaryFolderType, base + "/Temporary Items"},
        {kPreferencesFolderType, base + "/Preferences"}, {kFrameworksFolderType, base + "/Frameworks"},
        {kDesktopFolderType, base + "/Desktop"},
    };
}
} // namespace tb::files

TB_API OSErr FindFolder(short, OSType folderType, Boolean createFolder, short* foundVRefNum,
                        long* foundDirID) {
    if (foundVRefNum != nullptr) *foundVRefNum = 0;
    if (foundDirID != nullptr) *foundDirID = 0;
    const auto& folders = State().specialFolders;
    auto found = folders.find(folderType);
    if (found == folders.end()) return fnfErr;
    const std::string path = found->second;
    if (!IsFolderPath(path)) {
        if (ExistsNoFollow(path)) return dirNFErr;
        if (!createFolder) return fnfErr;
        // This has to be worked out before MakeFolders, after which the base always exists. The
        // added slash keeps "kvtoolbox-12" from matching "kvtoolbox-123".
        bool makesBase =
            path.compare(0, BaseFolder().size() + 1, BaseFolder() + "/") == 0 && !IsFolderPath(BaseFolder());
        OSErr err = MakeFolders(path);
        if (err != noErr) return err;
        if (makesBase && sBaseOwner == 0) {
            sBaseOwner = os::ProcessID();
            std::atexit(RemoveBaseFolder);
        }
    }
    Item item;
    OSErr err = ItemOfPath(path, item, false);
    if (err != noErr) return err;
    if (foundVRefNum != nullptr) *foundVRefNum = item.volume->vRefNum;
    if (foundDirID != nullptr) *foundDirID = FolderIdOf(item);
    return noErr;
}

TB_API void TBFiles_SetSpecialFolder(OSType folderType, const char* posixPath) {
    auto& folders = State().specialFolders;
    // Without an entry, FindFolder answers fnfErr for the type until it is set again or a reset
    // restores the defaults.
    if (posixPath == nullptr)
        folders.erase(folderType);
    else
        folders[folderType] = NormalizePosixPath(posixPath);
}
