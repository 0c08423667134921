// MoreFiles: recursive folder deletion that never follows links, HFS full paths, and file copies.
#include "files/MoreFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "files/FileSystem.h"
#include "files/FinderInfo.h"

using namespace tb;
using namespace tb::files;

namespace tb::files {
namespace {

// Empties the folder open at `folder` (the descriptor is consumed). Entries are read first and removed
// after, and every step goes through descriptors opened without following links.
OSErr DeleteContents(int folder) {
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return ErrorOfErrno(errno);
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    OSErr first = noErr;
    for (const std::string& name : names) {
        OSErr err = noErr;
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            err = ErrorOfErrno(errno);
        } else if (S_ISDIR(st.st_mode)) {
            int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            err = sub < 0 ? ErrorOfErrno(errno) : DeleteContents(sub);
            if (err == noErr && unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) err = ErrorOfErrno(errno);
        } else if (unlinkat(folder, name.c_str(), 0) != 0) {
            err = ErrorOfErrno(errno);
        }
        if (first == noErr) first = err;
    }
    closedir(dir);
    return first;
}

} // namespace

OSErr DeleteFolderTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return ErrorOfErrno(errno);
    if (!S_ISDIR(st.st_mode)) return dirNFErr;
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return errno == ELOOP ? OSErr(dirNFErr) : ErrorOfErrno(errno);
    OSErr err = DeleteContents(folder);
    if (err != noErr) return err;
    if (rmdir(path.c_str()) != 0) return ErrorOfErrno(errno);
    // Finder info kept in memory for what was inside goes too.
    auto& kept = State().finderInfo;
    for (auto it = kept.begin(); it != kept.end();) {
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
    if (item.IsRoot()) return fBsyErr;
    return DeleteFolderTree(item.Path());
}

TB_API OSErr FSpGetFullPath(const FSSpec* spec, short* fullPathLength, Handle* fullPath) {
    if (fullPathLength != nullptr) *fullPathLength = 0;
    if (fullPath != nullptr) *fullPath = nullptr;
    if (spec == nullptr || fullPathLength == nullptr || fullPath == nullptr) return paramErr;
    Item item;
    OSErr result = ItemOfSpec(spec, item);
    if (result != noErr && result != fnfErr) return result;
    std::string path = item.volume->macName + ":";
    size_t i = 0;
    while (i < item.rel.size()) {
        size_t j = item.rel.find('/', i);
        if (j == std::string::npos) j = item.rel.size();
        std::string mac;
        if (!PosixNameToHFS(item.rel.substr(i, j - i), mac)) return bdNamErr;
        path += (i > 0 ? ":" : "") + mac;
        i = j + 1;
    }
    if (!item.IsRoot() && result == noErr && IsFolderPath(item.Path())) path += ":";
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
    if (err == fnfErr || (err == noErr && !IsFolderPath(folder.Path()))) return dirNFErr;
    if (err != noErr) return err;
    std::string name = LeafOf(source.rel);
    if (copyName != nullptr && copyName[0] > 0) {
        std::string mac(reinterpret_cast<const char*>(copyName + 1), copyName[0]);
        if (mac.size() > kMaxNameLength || !HFSNameToPosix(mac, name)) return bdNamErr;
    }
    std::string to = JoinPath(folder.Path(), name);
    if (ExistsNoFollow(to)) return dupFNErr;

    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ErrorOfErrno(errno);
    struct stat st;
    struct statvfs vfs;
    if (preflight && fstat(in, &st) == 0 && statvfs(folder.Path().c_str(), &vfs) == 0 &&
        (unsigned long long)vfs.f_bavail * vfs.f_frsize < (unsigned long long)st.st_size) {
        close(in);
        return dskFulErr;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        err = ErrorOfErrno(errno);
        close(in);
        return err;
    }
    std::vector<char> own;
    char* buffer = static_cast<char*>(copyBufferPtr);
    size_t size = copyBufferSize > 0 ? size_t(copyBufferSize) : 0;
    if (buffer == nullptr || size == 0) {
        own.resize(64 * 1024);
        buffer = own.data();
        size = own.size();
    }
    while (err == noErr) {
        ssize_t n = read(in, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = ErrorOfErrno(errno);
        if (n <= 0) break;
        for (ssize_t done = 0; done < n && err == noErr;) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                err = w < 0 ? ErrorOfErrno(errno) : OSErr(ioErr);
            else
                done += w;
        }
    }
    close(in);
    if (close(out) != 0 && err == noErr) err = ErrorOfErrno(errno);
    if (err != noErr) {
        unlink(to.c_str());
        return err;
    }
    WriteFinderInfo(to, ReadFinderInfo(from));
    return noErr;
}
