// The few POSIX calls the tests use to make folders, files and links, for the Windows builds' test
// programs (force-included there): folders and links through the Windows calls, a temporary name
// filled in place. Paths such as "/tmp/x" name a folder of the current drive.
#pragma once

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// mkdtemp: the trailing XXXXXX replaced, the folder made; null when none could be made.
char* mkdtemp(char* pattern);
// realpath: the absolute form of an existing path (links are not resolved on Windows).
char* realpath(const char* path, char* resolved);
int symlink(const char* target, const char* link);
inline int mkdir(const char* path, int) {
    return _mkdir(path);
}
inline int lstat(const char* path, struct stat* st) {
    return stat(path, st);
}
#ifndef PATH_MAX
#define PATH_MAX 260
#endif
#endif
