// POSIX calls for the Windows builds' test programs.
#if defined(_WIN32)
#include "tests/support/PosixShims.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/Links.h"

// Only a name ending in six X is accepted, and it is overwritten in place. A value of 42 becomes
// "000042", and the counter changes it with each attempt. _mkdir fails on an existing folder, so
// success means the folder is new.
char* mkdtemp(char* pattern) {
    size_t n = std::strlen(pattern);
    if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) return nullptr;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned value = (GetCurrentProcessId() * 7919u + GetTickCount() + ++counter * 104729u) % 1000000u;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06u", value);
        std::memcpy(pattern + n - 6, digits, 6);
        if (_mkdir(pattern) == 0) return pattern;
    }
    return nullptr;
}

char* realpath(const char* path, char* resolved) {
    // _fullpath works on the text alone and would accept a missing file, so existence is checked
    // first.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
    if (!_fullpath(resolved, path, PATH_MAX)) return nullptr;
    for (char* c = resolved; *c; ++c)
        if (*c == '\\') *c = '/';
    return resolved;
}

int symlink(const char* target, const char* link) {
    // Windows must be told the kind of link; a missing target counts as a file.
    DWORD a = GetFileAttributesA(target);
    bool folder = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    return testsupport::MakeLink(target, link, folder) ? 0 : -1;
}
#endif
