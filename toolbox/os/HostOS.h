// The operating system beneath the platform layer: items by path, open files, extended attributes,
// the running program and loadable modules. Paths are UTF-8 with '/' between components on every
// system; an absolute path starts with its root ("/" on POSIX systems; "C:/" or "//server/share/" on
// Windows). Failures come back as File Manager codes. One source file per system (posix/, win/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MacTypes.h"

namespace tb::os {

// ---- paths
// The root an absolute path starts with, or "" for a relative path. On Windows a path rooted without a
// drive ("/tmp") takes the current folder's drive.
std::string RootOf(const std::string& path);
std::string CurrentFolder();
// Whether the system names items by native full paths the File Manager accepts as names (Windows:
// "C:\a\b" or "\\server\share\a"); `path` then holds the path in the form above.
bool NativeFullPath(const std::string& utf8, std::string& path);
// The system form of a path (Windows: backslashes).
std::string SystemForm(const std::string& path);
// Whether items below a root that no volume covers get a volume of their own (drives on Windows).
bool MountsRoots();
// The volume name of a root (Windows: the drive letter, or the share's name).
std::string RootVolumeName(const std::string& root);
// Two names of one folder are the same item (case-blind systems).
bool SameName(const std::string& a, const std::string& b);

// ---- items
struct ItemInfo {
    bool folder = false;
    bool link = false; // a symbolic link, junction or other reparse point (not followed)
    int64_t size = 0;
    uint64_t volume = 0; // with `node`: the same item under two names has the same pair
    uint64_t node = 0;
};
// False when nothing is at the path. With follow, a link describes what it points to.
bool Stat(const std::string& path, ItemInfo& info, bool follow);
std::vector<std::string> ListFolder(const std::string& path); // names, without "." and ".."
OSErr MakeFolder(const std::string& path);
OSErr CreateFileExclusive(const std::string& path); // dupFNErr when something is there
OSErr RemoveFolder(const std::string& path);        // an empty folder; fBsyErr when it is not empty
OSErr RemoveFile(const std::string& path);
OSErr Rename(const std::string& from, const std::string& to);
// Deletes a folder and everything in it without following a link anywhere: a link inside is removed
// as a link; a link (or anything that is not a folder) at `path` itself answers dirNFErr.
OSErr DeleteTree(const std::string& path);
// Free bytes on the volume of a folder; false when unknown.
bool FreeSpace(const std::string& folder, uint64_t& bytes);

// ---- open files (-1: none)
typedef intptr_t FileRef;
constexpr FileRef kNoFile = -1;
OSErr OpenFile(const std::string& path, bool writable, FileRef& file);
OSErr CreateFileForWriting(const std::string& path, FileRef& file); // fails when something is there
OSErr ReadFile(FileRef file, void* buffer, long wanted, long& got);
OSErr WriteFile(FileRef file, const void* buffer, long count, long& done);
bool FileSize(FileRef file, int64_t& size);
bool FileMark(FileRef file, int64_t& mark);
bool SetFileMark(FileRef file, int64_t mark);
OSErr SetFileSize(FileRef file, int64_t size);
OSErr CloseFile(FileRef file);

// ---- extended attributes of files (false when the system or the volume has none)
bool ReadAttribute(const std::string& path, const char* name, void* data, size_t size);
bool WriteAttribute(const std::string& path, const char* name, const void* data, size_t size);

// ---- the running program
std::string TemporaryFolder(); // the system's, without a trailing '/'
long ProcessID();
std::string ExecutablePath();

// ---- loadable modules
void* LoadModule(const std::string& path);
void* ModuleSymbol(void* module, const char* name); // null module: the running program
} // namespace tb::os
