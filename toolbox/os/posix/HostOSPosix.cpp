// The operating system beneath the platform layer on POSIX systems.
#include "os/HostOS.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tb::os {

namespace {

// Answers each call with one or a few POSIX calls, handing paths over unchanged because their form
// is already the system's. An open file is a plain descriptor carried in a FileRef, so the -1 of a
// failed open is already kNoFile. Failures mostly pass through LastError, which reads errno and
// maps it here to a File Manager code, so nothing that can change errno may come between the
// failing call and it. DeleteTree checks the top folder by path and then lets DeleteContents work
// downward through descriptors.
OSErr ErrorOfErrno(int error) {
    switch (error) {
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
    case ELOOP:
        return dirNFErr;
    case EEXIST:
        return dupFNErr;
    case ENOTEMPTY:
    case EBUSY:
        return fBsyErr;
    case EACCES:
    case EPERM:
        return permErr;
    case EROFS:
        return wPrErr;
    case ENOSPC:
    case EDQUOT:
        return dskFulErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    case ENAMETOOLONG:
        return bdNamErr;
    default:
        return ioErr;
    }
}

OSErr LastError() {
    return ErrorOfErrno(errno);
}

// Empties the folder open at `folder` (the descriptor is consumed). Entries are read first and removed
// after, and every step goes through descriptors opened without following links.
OSErr DeleteContents(int folder) {
    // From here the stream owns the descriptor: `folder` stays usable for the calls below until
    // closedir, which closes it too.
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return LastError();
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
            err = LastError();
        } else if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if a link has taken the folder's place since fstatat
            // looked at it.
            int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            err = sub < 0 ? LastError() : DeleteContents(sub);
            // The subfolder goes only once it was emptied. If one file in a/b cannot be removed, b
            // stays, the other entries of a are still tried, and that error travels up.
            if (err == noErr && unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) err = LastError();
        } else if (unlinkat(folder, name.c_str(), 0) != 0) {
            err = LastError();
        }
        // Later failures do not replace the first one, and none of them stops the loop.
        if (first == noErr) first = err;
    }
    closedir(dir);
    return first;
}

} // namespace

std::string RootOf(const std::string& path) {
    return (!path.empty() && path[0] == '/') ? std::string("/") : std::string();
}

std::string CurrentFolder() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string("/");
}

bool NativeFullPath(const std::string&, std::string&) {
    return false;
}

std::string SystemForm(const std::string& path) {
    return path;
}

bool MountsRoots() {
    return false;
}

std::string RootVolumeName(const std::string&) {
    return std::string();
}

bool SameName(const std::string& a, const std::string& b) {
    return a == b;
}

bool Stat(const std::string& path, ItemInfo& info, bool follow) {
    struct stat st;
    // lstat describes a link itself, so without follow a link to a folder has link set and folder
    // clear.
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
    info.folder = S_ISDIR(st.st_mode);
    info.link = S_ISLNK(st.st_mode);
    info.size = int64_t(st.st_size);
    info.volume = uint64_t(st.st_dev);
    info.node = uint64_t(st.st_ino);
    return true;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A folder that cannot be opened gives the same empty list as one with nothing in it.
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

OSErr MakeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? OSErr(noErr) : LastError();
}

OSErr CreateFileExclusive(const std::string& path) {
    // O_EXCL makes the test for an existing name and the creation one step; a dangling link at the
    // path also counts as existing. The umask trims the 0666.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return LastError();
    close(fd);
    return noErr;
}

OSErr RemoveFolder(const std::string& path) {
    if (rmdir(path.c_str()) == 0) return noErr;
    // POSIX lets rmdir report a folder with contents as EEXIST or ENOTEMPTY. The shared table
    // would turn the first into dupFNErr, so it is caught here.
    return errno == EEXIST ? OSErr(fBsyErr) : LastError();
}

OSErr RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0 ? OSErr(noErr) : LastError();
}

OSErr Rename(const std::string& from, const std::string& to) {
    // An existing file at `to` is replaced without a moment in which neither is there.
    return std::rename(from.c_str(), to.c_str()) == 0 ? OSErr(noErr) : LastError();
}

OSErr DeleteTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return LastError();
    if (!S_ISDIR(st.st_mode)) return dirNFErr;
    // The descriptor ties the emptying to the folder opened here, even if the path is renamed
    // meanwhile.
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return errno == ELOOP ? OSErr(dirNFErr) : LastError();
    OSErr err = DeleteContents(folder);
    if (err != noErr) return err;
    return rmdir(path.c_str()) == 0 ? OSErr(noErr) : LastError();
}

bool FreeSpace(const std::string& folder, uint64_t& bytes) {
    struct statvfs vfs;
    if (statvfs(folder.c_str(), &vfs) != 0) return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // give 4096000 bytes. Widening before the multiplication keeps large volumes from overflowing.
    bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
    return true;
}

OSErr OpenFile(const std::string& path, bool writable, FileRef& file) {
    int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    file = fd;
    return fd < 0 ? LastError() : OSErr(noErr);
}

OSErr CreateFileForWriting(const std::string& path, FileRef& file) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    file = fd;
    return fd < 0 ? LastError() : OSErr(noErr);
}

OSErr ReadFile(FileRef file, void* buffer, long wanted, long& got) {
    got = 0;
    // A read may return less than asked, so it is repeated until the count is met or the file
    // ends. With 60 bytes left and 100 wanted, the first read gives 60, the next 0, and the answer
    // is noErr with got at 60; callers tell the end of the file by got.
    while (got < wanted) {
        ssize_t n = read(int(file), static_cast<char*>(buffer) + got, size_t(wanted - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ioErr;
        if (n == 0) break;
        got += long(n);
    }
    return noErr;
}

OSErr WriteFile(FileRef file, const void* buffer, long count, long& done) {
    done = 0;
    while (done < count) {
        ssize_t n = write(int(file), static_cast<const char*>(buffer) + done, size_t(count - done));
        // A signal arrived before anything was written; the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A write of nothing is treated as an error, since repeating it could loop forever. `done`
        // still tells how much went out.
        if (n <= 0) return n < 0 ? LastError() : OSErr(ioErr);
        done += long(n);
    }
    return noErr;
}

bool FileSize(FileRef file, int64_t& size) {
    struct stat st;
    if (fstat(int(file), &st) != 0) return false;
    size = int64_t(st.st_size);
    return true;
}

bool FileMark(FileRef file, int64_t& mark) {
    // Moving by 0 from the current position changes nothing and returns the mark.
    off_t at = lseek(int(file), 0, SEEK_CUR);
    mark = int64_t(at);
    return at >= 0;
}

bool SetFileMark(FileRef file, int64_t mark) {
    return lseek(int(file), off_t(mark), SEEK_SET) >= 0;
}

OSErr SetFileSize(FileRef file, int64_t size) {
    // The mark stays where it is, even when the file now ends before it.
    return ftruncate(int(file), off_t(size)) == 0 ? OSErr(noErr) : LastError();
}

OSErr CloseFile(FileRef file) {
    return close(int(file)) == 0 ? OSErr(noErr) : OSErr(ioErr);
}

bool ReadAttribute(const std::string& path, const char* name, void* data, size_t size) {
    // Linux keeps attributes of ordinary programs under "user.". A longer value fails for want of
    // room and a shorter one returns a smaller count, so only a value of exactly `size` bytes
    // succeeds.
    return getxattr(path.c_str(), (std::string("user.") + name).c_str(), data, size) == ssize_t(size);
}

bool WriteAttribute(const std::string& path, const char* name, const void* data, size_t size) {
    return setxattr(path.c_str(), (std::string("user.") + name).c_str(), data, size, 0) == 0;
}

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    // "/var/tmp//" becomes "/var/tmp"; the size test keeps a lone "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

long ProcessID() {
    return long(getpid());
}

std::string ExecutablePath() {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, size_t(n)) : std::string("/");
}

void* LoadModule(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call;
    // RTLD_LOCAL keeps the module's symbols from satisfying modules loaded later.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name) {
    return dlsym(module != nullptr ? module : RTLD_DEFAULT, name);
}

} // namespace tb::os
