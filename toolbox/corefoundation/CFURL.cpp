// File-system URLs in POSIX and HFS styles; HFS paths go through the File Manager's volume table, and a
// volume it does not know lands under /Volumes, where it does not resolve.
#include "corefoundation/CFURL.h"

#include "corefoundation/CFString.h"
#include "files/FileSystem.h"

using namespace tb;
using namespace tb::cf;

namespace tb::cf {
// Converts file paths between POSIX and HFS spelling and wraps them in URL objects. NewURL is the
// meeting point: every create call below ends there, so each new object holds a path that went
// through NormalizePosixPath together with the folder flag it was given. The query calls first
// turn the reference into a URL with AsURL and answer null or false when that fails. HFS text is
// translated on the way in and on the way out, and the stored path stays POSIX throughout.
CFURLRef NewURL(const std::string& posixPath, bool isDirectory) {
    URL* url = Register(new URL(files::NormalizePosixPath(posixPath), isDirectory));
    // The cast goes through Object first, so that the reference carries the address of the base
    // part, whatever the layout of URL.
    return reinterpret_cast<CFURLRef>(static_cast<Object*>(url));
}
} // namespace tb::cf

namespace {

// "Vol:a:b" (full), ":a:b" or "a" (relative to the working folder) as a POSIX path. Empty components
// go up a level (never above a volume's root), except a trailing one, which only marks a folder.
std::string HFSToPosix(const std::string& hfs) {
    std::vector<std::string> parts;
    size_t i = 0;
    // Splits at each colon and keeps empty pieces, because they carry meaning below: "Vol:a::b"
    // gives "Vol", "a", "", "b".
    while (true) {
        size_t j = hfs.find(':', i);
        parts.push_back(hfs.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    // A path is full only with a colon and a name before it, so a lone "a" stays relative.
    bool full = parts.size() > 1 && !parts[0].empty();
    std::string base = ".";
    if (full) {
        const files::Volume* volume = files::FindVolumeByName(parts[0]);
        base = volume != nullptr ? volume->root : "/Volumes/" + files::SwapSeparators(parts[0]);
    }
    // This is computed before the trailing piece is dropped. For "Vol:" the list shrinks to one
    // entry, and a later test would take the volume name for a folder.
    size_t first = parts.size() > 1 ? 1 : 0; // past the volume name or the leading ':'
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    std::vector<std::string> below;
    for (size_t k = first; k < parts.size(); ++k) {
        // With "Vol:a::b" the empty piece removes "a", which leaves "b" under the root. With "::b"
        // nothing is left to remove, so ".." is added; a full path ignores the surplus step.
        if (!parts[k].empty())
            below.push_back(files::SwapSeparators(parts[k]));
        else if (!below.empty() && below.back() != "..")
            below.pop_back();
        else if (!full)
            below.push_back("..");
    }
    std::string path = base;
    for (const std::string& part : below)
        path = files::JoinPath(path, part);
    return files::NormalizePosixPath(path);
}

std::string PosixParent(const std::string& path) {
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a", while "/a" and "/" both give "/", so the result is never empty.
    return (slash == std::string::npos || slash == 0) ? std::string("/") : path.substr(0, slash);
}

} // namespace

TB_API CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                              Boolean isDirectory) {
    std::string path;
    if (!StringToUTF8(filePath, path) || path.empty()) return nullptr;
    if (pathStyle == kCFURLHFSPathStyle) return NewURL(HFSToPosix(path), isDirectory != 0);
    if (pathStyle == kCFURLPOSIXPathStyle) return NewURL(path, isDirectory != 0);
    return nullptr;
}

TB_API CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
    const URL* u = AsURL(url);
    if (u == nullptr) return nullptr;
    if (pathStyle == kCFURLPOSIXPathStyle) return NewStringUTF8(u->fPath);
    if (pathStyle != kCFURLHFSPathStyle) return nullptr;
    std::string volume;
    std::vector<std::string> parts;
    // A path without an HFS form makes the whole call answer null.
    if (!files::PosixToHFSParts(u->fPath, volume, parts)) return nullptr;
    std::string hfs = volume + ":";
    // Colons go only between parts, so a volume root comes out as "Vol:" and a deeper item as
    // "Vol:a:b".
    for (size_t i = 0; i < parts.size(); ++i)
        hfs += (i > 0 ? ":" : "") + parts[i];
    return NewStringUTF8(hfs);
}

TB_API Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
    const URL* u = AsURL(url);
    if (u == nullptr || fsRef == nullptr) return false;
    files::Item item;
    if (files::ItemOfPath(u->fPath, item, false) != noErr) return false;
    files::MakeRef(item, *fsRef);
    return true;
}

TB_API CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* fsRef) {
    files::Item item;
    if (!files::ItemOfRef(fsRef, item)) return nullptr;
    std::string path = item.Path();
    // An FSRef brings no folder flag, so the flag is asked of the path itself.
    return NewURL(path, files::IsFolderPath(path));
}

TB_API CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
    const URL* u = AsURL(url);
    return u != nullptr ? NewURL(PosixParent(u->fPath), true) : nullptr;
}

TB_API CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                                      Boolean isDirectory) {
    const URL* u = AsURL(url);
    std::string component;
    if (u == nullptr || !StringToUTF8(pathComponent, component)) return nullptr;
    return NewURL(files::JoinPath(u->fPath, component), isDirectory != 0);
}

TB_API CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
    const URL* u = AsURL(url);
    if (u == nullptr) return nullptr;
    // The root needs its own case, since the text after its last slash is empty.
    return NewStringUTF8(u->fPath == "/" ? std::string("/") : u->fPath.substr(u->fPath.rfind('/') + 1));
}

TB_API Boolean CFURLHasDirectoryPath(CFURLRef url) {
    const URL* u = AsURL(url);
    return u != nullptr && u->fIsDirectory;
}
