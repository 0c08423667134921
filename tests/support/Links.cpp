// Symbolic links for tests.
#include "tests/support/Links.h"

#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#include <vector>

namespace testsupport {

namespace {

// The length of -1 makes the count include the ending zero: "abc" gives n = 4, and the last resize
// trims the string to 3. A failed conversion gives n = 0 and ends as an empty string. Slashes are
// turned because Windows does not follow a link whose stored target has forward ones.
std::wstring Wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

// On Windows this looks at a link itself, so one whose target is gone still exists.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

typedef char* (*UnixNameProc)(const wchar_t*);

// The path of the system beneath wine; empty when not under wine.
std::string UnixName(const std::wstring& path) {
    // The entry is exported by wine only, so on Windows itself the lookup gives null and the
    // result is empty.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto unixName = reinterpret_cast<UnixNameProc>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    char* name = unixName ? unixName(path.c_str()) : nullptr;
    if (!name) return std::string();
    std::string s = name;
    // Wine allocates the name on the process heap and leaves it to the caller to free.
    HeapFree(GetProcessHeap(), 0, name);
    return s;
}

// Runs a program of the system beneath wine. It reports no exit code to Windows, so callers look at
// what it made afterwards.
bool RunSystemProgram(const char* program, const std::string& command) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcess takes a writable command line, hence the copy with its own ending zero.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Waits ten seconds at most and does not look at the outcome: true means only that the program
    // was started.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Under wine: the system's own link, made by its ln.
bool MakeSystemLink(const std::wstring& target, const std::wstring& link) {
    std::string t = UnixName(target), l = UnixName(link);
    if (t.empty() || l.empty()) return false;
    if (!RunSystemProgram("Z:\\bin\\ln", "ln -s \"" + t + "\" \"" + l + "\"")) return false;
    // Looks up to 200 times, 25 ms apart, so about five seconds pass before the link is given up.
    for (int i = 0; i < 200 && !Exists(link); ++i)
        Sleep(25);
    return Exists(link);
}

} // namespace

// Returns only once the tree is gone or some five seconds have passed under wine, so a caller can
// normally make the same path again at once.
void RemoveTree(const std::string& path) {
    std::wstring w = Wide(path);
    if (!Exists(w)) return;
    std::string unixPath = UnixName(w);
    if (!unixPath.empty()) {
        RunSystemProgram("Z:\\bin\\rm", "rm -rf \"" + unixPath + "\"");
        for (int i = 0; i < 200 && Exists(w); ++i)
            Sleep(25);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(path), ignored);
}

bool MakeLink(const std::string& target, const std::string& link, bool folder) {
    std::wstring t = Wide(target), l = Wide(link);
    DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2; // unprivileged creation allowed
    // A reported success is not enough: the link must also be there, otherwise the system's ln is
    // tried. Outside wine that second way fails at once, as there are no system names.
    if (CreateSymbolicLinkW(l.c_str(), t.c_str(), flags) && Exists(l)) return true;
    return MakeSystemLink(t, l);
}

} // namespace testsupport

#else
#include <unistd.h>

#include <filesystem>

namespace testsupport {
// A POSIX link has no file or folder kind, so the last argument is not used.
bool MakeLink(const std::string& target, const std::string& link, bool) {
    return symlink(target.c_str(), link.c_str()) == 0;
}
void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
} // namespace testsupport
#endif
