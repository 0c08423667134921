// FSMakeFSSpec, the conversions between specifications and POSIX paths that other managers use, and the
// test controls over volumes and paths.
#include <cstring>

#include "ToolboxControl.h"
#include "corefoundation/TextEncoding.h"
#include "files/FileSystem.h"
#include "internal/FilePaths.h"

using namespace tb;
using namespace tb::files;

namespace tb {

// Conversions here go through an Item: a specification or path is resolved to one, and the other
// form is made from it. Throughout, fnfErr is not treated as a failure, because an item that does
// not exist yet still has a name and a place. The HFS path call is the exception: it builds its
// text from the volume name and the path's parts. TBFiles_AddVolume changes the volume table on
// which these conversions rest.
bool SpecToPosixPath(const FSSpec& spec, std::string& path) {
    Item item;
    OSErr err = ItemOfSpec(&spec, item);
    if (err != noErr && err != fnfErr) return false;
    path = item.Path();
    return true;
}

OSErr PosixPathToSpec(const std::string& path, FSSpec& spec) {
    Item item;
    OSErr err = ItemOfPath(path, item);
    if (err != noErr && err != fnfErr) {
        std::memset(&spec, 0, sizeof spec);
        return err;
    }
    OSErr named = SpecOfItem(item, spec);
    // The specification is filled in even for a missing item, and fnfErr is passed on. A failure
    // to name the item outranks it, since the specification is then no use.
    return named != noErr ? named : err;
}

} // namespace tb

namespace {
OSErr CopyOut(const std::string& text, char* buffer, long capacity) {
    if (buffer == nullptr || capacity <= 0) return paramErr;
    // The terminator needs room too: 10 bytes of text take a capacity of 11. Text that does not
    // fit gives an empty string, not a shortened path.
    if (text.size() + 1 > size_t(capacity)) {
        buffer[0] = '\0';
        return paramErr;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return noErr;
}
} // namespace

TB_API OSErr FSMakeFSSpec(short vRefNum, long dirID, ConstStr255Param fileName, FSSpec* spec) {
    if (spec == nullptr) return paramErr;
    Item item;
    OSErr err = Resolve(vRefNum, dirID, fileName, item);
    // Only fnfErr keeps the specification, so a caller can use it to create the file; other errors
    // clear it.
    if (err != noErr && err != fnfErr) {
        std::memset(spec, 0, sizeof *spec);
        return err;
    }
    OSErr named = SpecOfItem(item, *spec);
    return named != noErr ? named : err;
}

TB_API short TBFiles_AddVolume(const char* name, const char* posixRoot) {
    std::string mac;
    // A colon would read as a separator in an HFS path. The limit of 27 is checked on the Mac
    // Roman form, where an accented letter takes one byte instead of two in UTF-8.
    if (name == nullptr || posixRoot == nullptr || *name == '\0' || *posixRoot == '\0' ||
        std::strchr(name, ':') != nullptr || !text::UTF8ToMacRoman(name, mac) || mac.size() > 27)
        return 0;
    FilesState& s = State();
    std::string root = NormalizePosixPath(posixRoot);
    for (Volume& v : s.volumes) {
        if (!text::EqualUTF8NoCase(v.name, name)) continue;
        // Mounting a known name again moves the volume: its ids described the old folder.
        v.root = root;
        for (auto it = s.idOfPath.begin(); it != s.idOfPath.end();) {
            if (it->first.first == v.vRefNum) {
                // Both maps must lose the id together. This one goes first because erasing the
                // other entry destroys the id it is looked up by. nextId is not turned back, so
                // old ids do not come to name new items.
                s.pathOfId.erase(it->second);
                it = s.idOfPath.erase(it);
            } else {
                ++it;
            }
        }
        return v.vRefNum;
    }
    // Numbers count down: the first added volume gets -101 and the next -102.
    SInt16 vRefNum = s.nextVRefNum--;
    s.volumes.push_back(Volume{vRefNum, name, mac, root});
    return vRefNum;
}

TB_API OSErr TBFiles_PathToFSSpec(const char* posixPath, FSSpec* spec) {
    if (posixPath == nullptr || spec == nullptr) return paramErr;
    return PosixPathToSpec(posixPath, *spec);
}

TB_API OSErr TBFiles_FSSpecToPath(const FSSpec* spec, char* posixPath, long capacity) {
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err != noErr && err != fnfErr) {
        // On failure the caller finds an empty string, if there is room for one.
        if (posixPath != nullptr && capacity > 0) posixPath[0] = '\0';
        return err;
    }
    return CopyOut(item.Path(), posixPath, capacity);
}

TB_API OSErr TBFiles_PosixToHFSPath(const char* posixPath, char* hfsPath, long capacity) {
    if (posixPath == nullptr) return paramErr;
    std::string volumeName;
    std::vector<std::string> parts;
    if (!PosixToHFSParts(posixPath, volumeName, parts)) return nsvErr;
    std::string hfs = volumeName + ":";
    // Volume "Disk" with parts "Docs" and "a.txt" gives "Disk:Docs:a.txt".
    for (size_t i = 0; i < parts.size(); ++i)
        hfs += (i > 0 ? ":" : "") + parts[i];
    size_t n = std::strlen(posixPath);
    // A trailing slash marks a folder even when none exists there; without one, the disk is asked.
    bool folder = (n > 0 && posixPath[n - 1] == '/') || IsFolderPath(NormalizePosixPath(posixPath));
    if (!parts.empty() && folder) hfs += ":";
    std::string mac;
    // The text is UTF-8 until here, and a character that Mac Roman lacks makes the whole path fail
    // with bdNamErr.
    if (!text::UTF8ToMacRoman(hfs, mac)) return bdNamErr;
    return CopyOut(mac, hfsPath, capacity);
}
