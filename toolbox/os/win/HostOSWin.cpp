// The operating system beneath the platform layer on Windows: the wide-character calls, with paths
// converted from UTF-8 and '/' turned into '\'. Links, junctions and every other reparse point are
// reported as links and never followed by a deletion.
#include "os/HostOS.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>

namespace tb::os {

namespace {

// Carries each call over to the wide Windows API: SystemPath turns a UTF-8 path with '/' into a
// wide one with '\', and Narrow and Slashes bring results back. Open files are HANDLEs cast to
// FileRef. LastError reads the thread's last error, which a later system call may replace, so it
// has to follow the failing call closely. Before DeleteTree and DeleteContents remove something,
// IsItself compares the path the system really reaches with the one expected, which is how links
// are told from the items they lead to.
std::wstring Wide(const std::string& utf8) {
    // The conversion call treats a length of 0 as an error, so empty text is answered first.
    if (utf8.empty()) return std::wstring();
    // The first call only measures and the second fills. Because the length is passed explicitly,
    // no terminating zero is counted or written.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &w[0], n);
    return w;
}

std::string Narrow(const wchar_t* w, size_t count) {
    if (count == 0) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w, int(count), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w, int(count), &s[0], n, nullptr, nullptr);
    return s;
}

std::string Narrow(const std::wstring& w) {
    return Narrow(w.data(), w.size());
}

std::string Slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The system form of a path as a wide string.
std::wstring SystemPath(const std::string& path) {
    std::wstring w = Wide(path);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    // A bare drive names the drive's current folder to Windows; the File Manager means its root.
    if (w.size() == 2 && w[1] == L':') w += L'\\';
    return w;
}

OSErr ErrorOfSystem(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return fnfErr;
    // Windows tells a missing folder on the way from a missing last component, so the two get
    // different codes here.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return dirNFErr;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return dupFNErr;
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return fBsyErr;
    case ERROR_ACCESS_DENIED:
        return permErr;
    case ERROR_WRITE_PROTECT:
        return wPrErr;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return dskFulErr;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tmfoErr;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
        return bdNamErr;
    // A drive without a disk or an unreachable server or share is answered as a missing volume,
    // not as a missing file.
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return nsvErr;
    default:
        return ioErr;
    }
}

OSErr LastError() {
    return ErrorOfSystem(GetLastError());
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

HANDLE Handle(FileRef file) {
    return reinterpret_cast<HANDLE>(file);
}

bool Attributes(const std::wstring& path, DWORD& attributes) {
    // The attributes are those of the item at the path itself: for a link, the link's own and not
    // its target's.
    attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

// The path a handle opened on `path` (not following a final link) really names, without its "\\?\"
// prefix; empty when it cannot be opened.
std::wstring FinalPath(const std::wstring& path) {
    // Asking only for attributes and sharing everything lets this open succeed beside other users
    // of the item. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened at all.
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::wstring();
    wchar_t buffer[32768];
    DWORD n = GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    // When the buffer is too small the call returns the size it needs, so a value of 32768 or more
    // means there is no usable text.
    if (n == 0 || n >= 32768) return std::wstring();
    std::wstring final(buffer, n);
    // "\\?\UNC\server\share\a" becomes "\\server\share\a": substr(7) keeps the backslash after UNC
    // and one more goes in front. This test has to precede the next, whose shorter prefix matches
    // too and would leave "UNC\server\share\a".
    if (final.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + final.substr(7);
    if (final.compare(0, 4, L"\\\\?\\") == 0) return final.substr(4);
    return final;
}

bool SameWide(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison ignores case without applying any language's sorting rules.
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring Child(const std::wstring& folder, const std::wstring& name) {
    // A root such as "C:\" already ends in a backslash; a second one would spoil the comparison in
    // IsItself.
    return (!folder.empty() && folder.back() == L'\\') ? folder + name : folder + L"\\" + name;
}

// Whether the item at folder\name is that item itself, not something a link there points to.
bool IsItself(const std::wstring& folderFinal, const std::wstring& folder, const std::wstring& name) {
    // Only the last component is in question, because folderFinal is already resolved. If
    // "C:\work\x" really opens "D:\data\x", the two differ and the answer is false. An item that
    // cannot be opened gives an empty path, which matches nothing, so it is also refused.
    return SameWide(FinalPath(Child(folder, name)), Child(folderFinal, name));
}

// Empties a folder without following a link anywhere. An entry is removed only through a handle that
// names the entry itself: a link that the system resolves on the way (as wine does with the links of
// the system beneath, which it deletes the targets of) is left where it is, and the folder stays.
OSErr DeleteContents(const std::wstring& folder) {
    // Resolved once for the whole folder, so that a different spelling of the folder's own path
    // does not make every entry look like a link.
    std::wstring base = FinalPath(folder);
    if (base.empty()) return LastError();
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return LastError();
    // The list is completed before anything is deleted, so the removals cannot disturb the
    // enumeration.
    std::vector<std::pair<std::wstring, DWORD>> items;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") items.emplace_back(name, entry.dwFileAttributes);
    } while (FindNextFileW(find, &entry));
    // An open search handle would keep the folder in use and its later removal from completing.
    FindClose(find);
    OSErr first = noErr;
    for (const auto& [name, attributes] : items) {
        std::wstring child = Child(folder, name);
        OSErr err = noErr;
        if (!IsItself(base, folder, name)) {
            // The entry stays, and because this error is returned, the caller does not go on to
            // remove the folder.
            err = fBsyErr;
        } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link or junction named by itself: removing it leaves what it points to.
            bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(child.c_str()) != 0
                                                                   : DeleteFileW(child.c_str()) != 0;
            if (!removed) err = LastError();
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            err = DeleteContents(child);
            if (err == noErr && !RemoveDirectoryW(child.c_str())) err = LastError();
        } else {
            // DeleteFileW refuses a read-only file, so the attribute is cleared first. Should that
            // fail, the deletion below reports the error.
            if (attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(child.c_str())) err = LastError();
        }
        // The first error is kept while the remaining entries are still tried.
        if (first == noErr) first = err;
    }
    return first;
}

} // namespace

std::string RootOf(const std::string& given) {
    std::string path = Slashes(given);
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        std::string root = path.substr(0, 2) + "/";
        root[0] = char(std::toupper(static_cast<unsigned char>(root[0])));
        // "c:" and "c:/a" both give "C:/", while "c:a" is relative to the current folder of that
        // drive and gives "".
        return (path.size() == 2 || path[2] == '/') ? root : std::string();
    }
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
        // //server/share/
        size_t server = path.find('/', 2);
        if (server == std::string::npos || server == 2) return std::string();
        size_t share = path.find('/', server + 1);
        if (share == server + 1) return std::string();
        // For "//srv/pub/docs" the slash after the server is at 5 and the one after the share at
        // 9, so the root is "//srv/pub/". "//srv/pub" has no slash after the share and gives the
        // same root.
        return (share == std::string::npos ? path : path.substr(0, share)) + "/";
    }
    // The current folder starts with a drive or a share, so the inner call ends in one of the
    // branches above and does not come back here.
    if (!path.empty() && path[0] == '/') return RootOf(CurrentFolder());
    return std::string();
}

std::string CurrentFolder() {
    // Called with no buffer, this returns the length including the terminating zero; the second
    // call returns it without.
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring w(n, L'\0');
    DWORD got = GetCurrentDirectoryW(n, &w[0]);
    // If the current folder changed to a longer one between the calls, the text did not fit and
    // got is at least n. That case and a failure both fall back to the root of C.
    if (got == 0 || got >= n) return "C:/";
    w.resize(got);
    return Slashes(Narrow(w));
}

bool NativeFullPath(const std::string& utf8, std::string& path) {
    // The separator after the colon is required, so "C:" and "C:a" are not taken as full paths.
    // `path` is left untouched when the answer is false.
    bool drive =
        utf8.size() >= 3 && IsDriveLetter(utf8[0]) && utf8[1] == ':' && (utf8[2] == '\\' || utf8[2] == '/');
    bool network =
        utf8.size() >= 3 && (utf8[0] == '\\' || utf8[0] == '/') && (utf8[1] == '\\' || utf8[1] == '/');
    if (!drive && !network) return false;
    path = Slashes(utf8);
    return true;
}

std::string SystemForm(const std::string& path) {
    std::string s = path;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

bool MountsRoots() {
    return true;
}

std::string RootVolumeName(const std::string& root) {
    if (root.size() >= 2 && root[1] == ':') return root.substr(0, 1);
    // //server/share/: the share's name
    std::string s = root.substr(0, root.size() - 1);
    return s.substr(s.rfind('/') + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    std::wstring wa = Wide(a), wb = Wide(b);
    return CompareStringOrdinal(wa.c_str(), int(wa.size()), wb.c_str(), int(wb.size()), TRUE) == CSTR_EQUAL;
}

bool Stat(const std::string& path, ItemInfo& info, bool follow) {
    std::wstring w = SystemPath(path);
    DWORD attributes;
    if (!Attributes(w, attributes)) return false;
    info = ItemInfo();
    info.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    info.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // With follow the handle opens the target of a link; without it, the link itself.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h =
        CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    // An item that exists but cannot be opened still answers true, with size, volume and node left
    // at 0.
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION fi;
        if (GetFileInformationByHandle(h, &fi)) {
            // The attributes read earlier belong to the link, so the target's own decide whether
            // this is a folder.
            if (follow) info.folder = (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. A folder
            // reports 0.
            info.size = info.folder ? 0 : (int64_t(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
            info.volume = fi.dwVolumeSerialNumber;
            info.node = (uint64_t(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
        }
        CloseHandle(h);
    } else if (follow && info.link) {
        return false; // a link to nothing
    }
    // The information now describes the target, which is not reported as a link.
    if (follow) info.link = false;
    return true;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((SystemPath(path) + L"\\*").c_str(), &entry);
    // A folder that cannot be searched looks the same to the caller as an empty one.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

OSErr MakeFolder(const std::string& path) {
    return CreateDirectoryW(SystemPath(path).c_str(), nullptr) ? OSErr(noErr) : LastError();
}

OSErr CreateFileExclusive(const std::string& path) {
    FileRef file;
    OSErr err = CreateFileForWriting(path, file);
    // Only the existence of the file is wanted, so the handle is closed at once and an empty file
    // remains.
    if (err == noErr) CloseFile(file);
    return err;
}

OSErr RemoveFolder(const std::string& path) {
    return RemoveDirectoryW(SystemPath(path).c_str()) ? OSErr(noErr) : LastError();
}

OSErr RemoveFile(const std::string& path) {
    std::wstring file = SystemPath(path);
    // A read-only file is refused here with permErr; unlike DeleteContents, this does not clear
    // the attribute.
    if (!DeleteFileW(file.c_str())) return LastError();
    // A volume without alternate data streams (wine's view of a POSIX folder) keeps a file's attributes
    // as files named "name:attribute" beside it: they go with the file, as streams would.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((file + L":*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // The search returns bare names, so the folder is put back in front: for "C:\a\f.txt" a
        // found "f.txt:tag" is deleted as "C:\a\f.txt:tag".
        size_t slash = file.find_last_of(L'\\');
        std::wstring folder = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
        do {
            // The result is not looked at: the file itself is already gone, and that is what the
            // caller is told.
            DeleteFileW((folder + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return noErr;
}

OSErr Rename(const std::string& from, const std::string& to) {
    // An existing file at `to` is replaced, as rename does on POSIX systems. Copying is not
    // allowed for, so moving a file to another volume fails.
    return MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? OSErr(noErr)
               : LastError();
}

OSErr DeleteTree(const std::string& path) {
    std::wstring w = SystemPath(path);
    // Trailing backslashes would leave an empty last component for the check below. A drive root
    // such as "C:\" has three characters and keeps its own.
    while (w.size() > 3 && w.back() == L'\\')
        w.pop_back();
    DWORD attributes;
    if (!Attributes(w, attributes)) return LastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return dirNFErr;
    // A folder reached through a link is not the folder named.
    size_t cut = w.find_last_of(L'\\');
    if (cut != std::wstring::npos) {
        // For "C:\dir" the last backslash is at 2, and the parent has to be "C:\" with three
        // characters, since "C:" alone means the drive's current folder. For "C:\a\b" the cut is
        // at 4 and the parent is "C:\a".
        std::wstring parent = w.substr(0, cut == 2 ? 3 : cut), leaf = w.substr(cut + 1);
        if (!IsItself(FinalPath(parent), parent, leaf)) return dirNFErr;
    }
    OSErr err = DeleteContents(w);
    if (err != noErr) return err;
    return RemoveDirectoryW(w.c_str()) ? OSErr(noErr) : LastError();
}

bool FreeSpace(const std::string& folder, uint64_t& bytes) {
    ULARGE_INTEGER available;
    // The first result is what the calling user may still use, which a quota can make smaller than
    // the free space of the volume.
    if (!GetDiskFreeSpaceExW(SystemPath(folder).c_str(), &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

OSErr OpenFile(const std::string& path, bool writable, FileRef& file) {
    // Full sharing lets others read, write, rename or delete the file while it is open here, as
    // POSIX systems allow.
    HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    file = h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileRef>(h);
    return h == INVALID_HANDLE_VALUE ? LastError() : OSErr(noErr);
}

OSErr CreateFileForWriting(const std::string& path, FileRef& file) {
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, which becomes dupFNErr.
    // Until the file is closed, others may open it only for reading.
    HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    file = h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileRef>(h);
    return h == INVALID_HANDLE_VALUE ? LastError() : OSErr(noErr);
}

OSErr ReadFile(FileRef file, void* buffer, long wanted, long& got) {
    got = 0;
    while (got < wanted) {
        DWORD n = 0;
        // The leading :: selects the Windows function; without it the name would mean the function
        // of this namespace.
        if (!::ReadFile(Handle(file), static_cast<char*>(buffer) + got, DWORD(wanted - got), &n, nullptr))
            return ioErr;
        // Success with 0 bytes is the end of the file: the answer is noErr, and got smaller than
        // wanted tells the caller.
        if (n == 0) break;
        got += long(n);
    }
    return noErr;
}

OSErr WriteFile(FileRef file, const void* buffer, long count, long& done) {
    done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!::WriteFile(Handle(file), static_cast<const char*>(buffer) + done, DWORD(count - done), &n,
                         nullptr))
            return LastError();
        // Success without progress would otherwise repeat forever.
        if (n == 0) return ioErr;
        done += long(n);
    }
    return noErr;
}

bool FileSize(FileRef file, int64_t& size) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(Handle(file), &n)) return false;
    size = n.QuadPart;
    return true;
}

bool FileMark(FileRef file, int64_t& mark) {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    // A move by 0 from the current position only reports the mark.
    if (!SetFilePointerEx(Handle(file), zero, &at, FILE_CURRENT)) return false;
    mark = at.QuadPart;
    return true;
}

bool SetFileMark(FileRef file, int64_t mark) {
    LARGE_INTEGER to;
    to.QuadPart = mark;
    return SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN) != 0;
}

OSErr SetFileSize(FileRef file, int64_t size) {
    int64_t mark = 0;
    // Windows ends a file at its mark, so the mark is moved to the new size first and put back
    // afterwards. With the mark at 10 and a size of 100 it goes to 100, the end is set there, and
    // it returns to 10.
    if (!FileMark(file, mark) || !SetFileMark(file, size)) return ioErr;
    bool done = SetEndOfFile(Handle(file)) != 0;
    // The error is read before the mark is restored, because that call may replace it.
    OSErr err = done ? OSErr(noErr) : LastError();
    SetFileMark(file, mark);
    return err;
}

OSErr CloseFile(FileRef file) {
    return CloseHandle(Handle(file)) ? OSErr(noErr) : OSErr(ioErr);
}

// Extended attributes as alternate data streams, where the volume has them.
bool ReadAttribute(const std::string& path, const char* name, void* data, size_t size) {
    // An attribute "tag" of "C:/a/f.txt" is the stream "C:\a\f.txt:tag".
    std::wstring stream = SystemPath(path) + L":" + Wide(name);
    HANDLE h = CreateFileW(stream.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0;
    // A stream with fewer than `size` bytes answers false, although `data` may already be partly
    // filled.
    bool ok = ::ReadFile(h, data, DWORD(size), &got, nullptr) && got == size;
    CloseHandle(h);
    return ok;
}

bool WriteAttribute(const std::string& path, const char* name, const void* data, size_t size) {
    std::wstring stream = SystemPath(path) + L":" + Wide(name);
    // CREATE_ALWAYS empties an earlier value first, so a shorter new one leaves no old bytes
    // behind it.
    HANDLE h = CreateFileW(stream.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool ok = ::WriteFile(h, data, DWORD(size), &done, nullptr) && done == size;
    CloseHandle(h);
    return ok;
}

std::string TemporaryFolder() {
    wchar_t buffer[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // On success n is the length without the terminating zero; a larger n is the size the call
    // would have needed, and then the current folder serves instead.
    std::string folder = (n > 0 && n <= MAX_PATH + 1) ? Slashes(Narrow(buffer, n)) : CurrentFolder();
    // "C:/Temp/" loses its final '/', but "C:/" with its three characters stays a root.
    while (folder.size() > 3 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

long ProcessID() {
    return long(GetCurrentProcessId());
}

std::string ExecutablePath() {
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    // If the name cannot be read, n is 0 and the result is an empty string.
    return Slashes(Narrow(buffer, n));
}

void* LoadModule(const std::string& path) {
    // The altered search looks for the module's own dependencies in the module's folder instead of
    // the program's. It is defined only for a full path, and it needs the backslashes SystemPath
    // puts in.
    return reinterpret_cast<void*>(
        LoadLibraryExW(SystemPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* ModuleSymbol(void* module, const char* name) {
    // Without a module, only symbols exported by the executable itself are found, not those of the
    // libraries it has loaded.
    HMODULE m = module != nullptr ? static_cast<HMODULE>(module) : GetModuleHandleW(nullptr);
    return reinterpret_cast<void*>(GetProcAddress(m, name));
}

} // namespace tb::os
