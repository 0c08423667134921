// MoreFiles: recursive folder deletion that never follows links, HFS full paths, and file copies.
#include "files/MoreFiles.h"

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "files/FileSystem.h"
#include "files/FinderInfo.h"
#include "os/HostOS.h"

using namespace tb;
using namespace tb::files;

namespace tb::files {

// Each call here resolves its specification to an Item and then works on that item's POSIX path.
// Folder deletion removes the tree on disk first and drops the matching Finder info from memory
// only if that succeeded. The full path is put together from the volume's Mac name and the item's
// relative path, and handed over in a new handle. A file copy checks source, destination and name
// before it creates anything, moves the bytes through a buffer, and carries the Finder info over
// last.
OSErr DeleteFolderTree(const std::string& path) {
    OSErr err = os::DeleteTree(path);
    if (err != noErr) return err;
    // Finder info kept in memory for what was inside goes too.
    auto& kept = State().finderInfo;
    for (auto it = kept.begin(); it != kept.end();) {
        // The added slash limits the match to real contents: for "/a/b" it takes "/a/b/c" but not
        // "/a/bc".
        bool inside = it->first == path || it->first.compare(0, path.size() + 1, path + "/") == 0;
        it = inside ? kept.erase(it) : std::next(it);
    }
    return noErr;
}

} // namespace tb::files

TB_API OSErr DeleteDirectory(short vRefNum, long dirID, ConstStr255Param name) {
    Item item;
    OSErr err = Resolve(vRefNum, dirID, name, item);
    if (err != noErr) return err;
    // A volume's root is refused, since deleting it would take away the whole volume's folder.
    if (item.IsRoot()) return fBsyErr;
    return DeleteFolderTree(item.Path());
}

TB_API OSErr FSpGetFullPath(const FSSpec* spec, short* fullPathLength, Handle* fullPath) {
    if (fullPathLength != nullptr) *fullPathLength = 0;
    if (fullPath != nullptr) *fullPath = nullptr;
    if (spec == nullptr || fullPathLength == nullptr || fullPath == nullptr) return paramErr;
    Item item;
    OSErr result = ItemOfSpec(spec, item);
    // A missing item still has a full path, so fnfErr goes on and is returned together with the
    // handle.
    if (result != noErr && result != fnfErr) return result;
    std::string path = item.volume->macName + ":";
    size_t i = 0;
    // For "Docs/a.txt" on volume "Disk", the first pass gives "Disk:Docs" and the second starts at
    // 5 and gives "Disk:Docs:a.txt".
    while (i < item.rel.size()) {
        size_t j = item.rel.find('/', i);
        if (j == std::string::npos) j = item.rel.size();
        std::string mac;
        if (!PosixNameToHFS(item.rel.substr(i, j - i), mac)) return bdNamErr;
        path += (i > 0 ? ":" : "") + mac;
        i = j + 1;
    }
    // A folder's path ends in a colon; the root's already does.
    if (!item.IsRoot() && result == noErr && IsFolderPath(item.Path())) path += ":";
    // The length is returned in a short, which holds no more than 32767.
    if (path.size() > 32767) return paramErr;
    Handle h = NewHandle(Size(path.size()));
    if (h == nullptr) {
        OSErr err = MemError();
        return err != noErr ? err : OSErr(memFullErr);
    }
    std::memcpy(*h, path.data(), path.size());
    *fullPath = h;
    *fullPathLength = short(path.size());
    return result;
}

TB_API OSErr FSpFileCopy(const FSSpec* srcSpec, const FSSpec* dstSpec, ConstStr255Param copyName,
                         void* copyBufferPtr, long copyBufferSize, Boolean preflight) {
    Item source;
    OSErr err = ItemOfSpec(srcSpec, source);
    if (err != noErr) return err;
    std::string from = source.Path();
    if (IsFolderPath(from)) return notAFileErr;
    // The destination is a folder, by its own specification or its inside form.
    Item folder;
    err = ItemOfSpec(dstSpec, folder);
    // A missing destination answers dirNFErr, so fnfErr from the source remains distinct.
    if (err == fnfErr || (err == noErr && !IsFolderPath(folder.Path()))) return dirNFErr;
    if (err != noErr) return err;
    std::string name = LeafOf(source.rel);
    // copyName is a Pascal string whose first byte is its length. Null or empty keeps the source's
    // name.
    if (copyName != nullptr && copyName[0] > 0) {
        std::string mac(reinterpret_cast<const char*>(copyName + 1), copyName[0]);
        if (mac.size() > kMaxNameLength || !HFSNameToPosix(mac, name)) return bdNamErr;
    }
    std::string to = JoinPath(folder.Path(), name);
    // An existing item is not overwritten, which also stops a file from being copied onto itself.
    if (ExistsNoFollow(to)) return dupFNErr;

    os::FileRef in = os::kNoFile;
    err = os::OpenFile(from, false, in);
    if (err != noErr) return err;
    int64_t size = 0;
    uint64_t room = 0;
    // The check counts only when both size and free space can be read; otherwise the copy is
    // simply tried.
    if (preflight && os::FileSize(in, size) && os::FreeSpace(folder.Path(), room) && room < uint64_t(size)) {
        os::CloseFile(in);
        return dskFulErr;
    }
    os::FileRef out = os::kNoFile;
    err = os::CreateFileForWriting(to, out);
    if (err != noErr) {
        os::CloseFile(in);
        return err;
    }
    std::vector<char> own;
    char* buffer = static_cast<char*>(copyBufferPtr);
    long bufferSize = copyBufferSize > 0 ? copyBufferSize : 0;
    // The caller's buffer needs both an address and a positive size; otherwise 64 KB of our own
    // are used.
    if (buffer == nullptr || bufferSize == 0) {
        own.resize(64 * 1024);
        buffer = own.data();
        bufferSize = long(own.size());
    }
    while (err == noErr) {
        long got = 0, done = 0;
        err = os::ReadFile(in, buffer, bufferSize, got);
        if (err != noErr || got == 0) break;
        err = os::WriteFile(out, buffer, got, done);
    }
    os::CloseFile(in);
    // Closing can bring out a late write error, so it counts as a failed copy, but an earlier
    // error takes precedence.
    if (os::CloseFile(out) != noErr && err == noErr) err = ioErr;
    if (err != noErr) {
        os::RemoveFile(to);
        return err;
    }
    // A type derived from the source's extension is stored outright, so "a.mov" copied as "b"
    // remains 'MooV'.
    WriteFinderInfo(to, ReadFinderInfo(from));
    return noErr;
}
