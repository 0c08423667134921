// Volumes, names, catalogue ids and the resolution of FSSpec-style names into POSIX items.
#include "files/FileSystem.h"

#include <algorithm>
#include <cstring>

#include "corefoundation/TextEncoding.h"
#include "internal/ByteOrder.h"
#include "os/HostOS.h"

namespace tb::files {

// ---- POSIX paths

std::string NormalizePosixPath(const std::string& path) {
    // Works on the text alone: a path without a root is put below the current folder, then split
    // and rebuilt. From "/home/u", "a/./b/../c" gives "/home/u/a/c". Since the disk is not asked,
    // ".." removes the name before it even if that name is a link.
    std::string full = path;
    for (char& c : full)
        if (c == '\\') c = '/';
    std::string root = os::RootOf(full);
    if (root.empty()) {
        full = os::CurrentFolder() + "/" + full;
        root = os::RootOf(full);
        if (root.empty()) root = "/";
    }
    // Where the components start: after the root when the path spells it out (a drive-less Windows
    // path such as "/tmp" does not, and takes the current drive's root).
    size_t i = 0;
    // The path may be the root without its final slash, such as "C:" for the root "C:/"; no
    // components are left then.
    if (full.size() + 1 == root.size() && os::SameName(full + "/", root))
        i = full.size();
    else if (full.size() >= root.size() && os::SameName(full.substr(0, root.size()), root))
        i = root.size();
    std::vector<std::string> parts;
    while (i < full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing to remove, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    // Slashes go only between components, because the root brings its own.
    std::string out = root;
    for (size_t k = 0; k < parts.size(); ++k)
        out += (k > 0 ? "/" : "") + parts[k];
    return out;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty part adds no slash, so joining a volume root with the empty path of its root item
    // gives the root unchanged.
    if (name.empty()) return folder;
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ParentOf(const std::string& rel) {
    size_t slash = rel.rfind('/');
    // A path without a slash lies directly below the volume root, whose own relative path is the
    // empty string.
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string LeafOf(const std::string& rel) {
    size_t slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// ---- names

std::string SwapSeparators(std::string name) {
    // Both exchanges happen in one pass, so no character is swapped twice: "a:b/c" becomes
    // "a/b:c".
    for (char& c : name) {
        if (c == ':')
            c = '/';
        else if (c == '/')
            c = ':';
    }
    return name;
}

bool HFSNameToPosix(const std::string& mac, std::string& posix) {
    // A ':' separates components in HFS paths and a zero byte would end the path in C calls, so
    // neither can be part of one name.
    if (mac.empty() || mac.find(':') != std::string::npos || mac.find('\0') != std::string::npos)
        return false;
    std::string utf8;
    if (!text::MacRomanToUTF8(mac, utf8)) return false;
    posix = SwapSeparators(utf8);
    // "." and ".." are ordinary Mac names but would leave the folder on disk.
    return posix != "." && posix != "..";
}

bool PosixNameToHFS(const std::string& posix, std::string& mac) {
    if (posix.empty() || posix.find('/') != std::string::npos) return false;
    std::string converted;
    // Converts into a local, so mac keeps its old value when the name has no Mac Roman form.
    if (!text::UTF8ToMacRoman(posix, converted)) return false;
    mac = SwapSeparators(converted);
    return true;
}

// ---- volumes

const Volume* FindVolume(SInt16 vRefNum) {
    if (vRefNum == 0) vRefNum = kDefaultVRefNum;
    for (const Volume& v : State().volumes)
        if (v.vRefNum == vRefNum) return &v;
    return nullptr;
}

const Volume* FindVolumeByName(const std::string& utf8Name) {
    for (const Volume& v : State().volumes)
        if (text::EqualUTF8NoCase(v.name, utf8Name)) return &v;
    return nullptr;
}

namespace {
// The path of an absolute POSIX path below a volume's root; false when it lies outside.
bool RelUnder(const Volume& volume, const std::string& absPath, std::string& rel) {
    // A root that does not end in '/' must be followed by one: "/Vol/A" covers "/Vol/A/x" but not
    // "/Vol/AB".
    const std::string& root = volume.root;
    if (!root.empty() && root.back() == '/') {
        // A system root ("/", "C:/"): everything that starts with it.
        if (absPath.compare(0, root.size(), root) != 0) return false;
        rel = absPath.substr(root.size());
    } else if (absPath == root) {
        rel.clear();
    } else if (absPath.size() > root.size() && absPath.compare(0, root.size(), root) == 0 &&
               absPath[root.size()] == '/') {
        rel = absPath.substr(root.size() + 1);
    } else {
        return false;
    }
    return true;
}
} // namespace

const Volume* VolumeOfPath(const std::string& absPath, std::string& rel) {
    const Volume* best = nullptr;
    for (const Volume& v : State().volumes) {
        std::string rest;
        if (!RelUnder(v, absPath, rest)) continue;
        // The longest root wins, so with volumes at "/" and "/Disk", "/Disk/a" belongs to the
        // second with rel "a". On equal lengths the earlier volume stays.
        if (best == nullptr || v.root.size() > best->root.size()) {
            best = &v;
            rel = rest;
        }
    }
    if (best == nullptr && os::MountsRoots()) {
        // A drive (or share) that no volume covers yet becomes a volume of its own.
        std::string root = os::RootOf(absPath);
        std::string mac;
        // A volume name without a Mac Roman form could not be put in a specification, so no volume
        // is made for it.
        if (root.empty() || !text::UTF8ToMacRoman(os::RootVolumeName(root), mac)) return nullptr;
        FilesState& s = State();
        // Reference numbers count downwards, and each new volume uses up one.
        s.volumes.push_back(Volume{s.nextVRefNum--, os::RootVolumeName(root), mac, root});
        best = &s.volumes.back();
        RelUnder(*best, absPath, rel);
    }
    return best;
}

std::string PosixOf(const Volume& volume, const std::string& rel) {
    return JoinPath(volume.root, rel);
}

// ---- catalogue ids

SInt32 IdOf(const Volume& volume, const std::string& rel) {
    // The root has a fixed id and is not entered in the tables; RelOfId answers it the same way.
    if (rel.empty()) return fsRtDirID;
    FilesState& s = State();
    auto key = std::make_pair(volume.vRefNum, rel);
    auto found = s.idOfPath.find(key);
    if (found != s.idOfPath.end()) return found->second;
    // Ids are given out on first request and then stay with the path. Both maps must be written
    // together, since one finds the id and the other the path.
    SInt32 id = s.nextId++;
    s.idOfPath[key] = id;
    s.pathOfId[id] = key;
    return id;
}

bool RelOfId(const Volume& volume, SInt32 id, std::string& rel) {
    if (id == fsRtDirID) {
        rel.clear();
        return true;
    }
    const FilesState& s = State();
    auto found = s.pathOfId.find(id);
    // One counter serves all volumes, so an id found under another volume is refused and not read
    // as a folder of this one.
    if (found == s.pathOfId.end() || found->second.first != volume.vRefNum) return false;
    rel = found->second.second;
    return true;
}

namespace {
// The slash test keeps siblings apart: "a/b" covers "a/b/c" but not "a/bc".
bool IsAtOrBelow(const std::string& rel, const std::string& top) {
    return rel == top ||
           (rel.size() > top.size() && rel.compare(0, top.size(), top) == 0 && rel[top.size()] == '/');
}
} // namespace

void MovePaths(const Volume& volume, const std::string& fromRel, const std::string& toRel) {
    // Call this only after the rename on disk has succeeded. Entries at the destination are
    // dropped first, then those at the source are taken out and put back under the new path. In
    // the other order, the moved entries would be dropped as old destination entries.
    FilesState& s = State();
    // Moved entries wait here until the walk is over, so the loop does not meet entries it has
    // already moved.
    std::vector<std::pair<SInt32, std::string>> moved;
    for (auto it = s.idOfPath.begin(); it != s.idOfPath.end();) {
        const auto& [vRef, rel] = it->first;
        if (vRef == volume.vRefNum && IsAtOrBelow(rel, toRel)) {
            // Whatever was known at the destination is gone: the moved item replaces it.
            s.pathOfId.erase(it->second);
            it = s.idOfPath.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = s.idOfPath.begin(); it != s.idOfPath.end();) {
        const auto& [vRef, rel] = it->first;
        if (vRef == volume.vRefNum && IsAtOrBelow(rel, fromRel)) {
            // Built before the erase, because rel refers to the key inside the entry. Renaming "a"
            // to "b" turns "a/x" into "b/x" under the same id.
            moved.emplace_back(it->second, toRel + rel.substr(fromRel.size()));
            it = s.idOfPath.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [id, rel] : moved) {
        s.idOfPath[std::make_pair(volume.vRefNum, rel)] = id;
        s.pathOfId[id] = std::make_pair(volume.vRefNum, rel);
    }

    std::string from = PosixOf(volume, fromRel);
    std::string to = PosixOf(volume, toRel);
    // References, forks and Finder info hold full paths, not paths below the root, so they are
    // compared with the full old path.
    auto rebase = [&](std::string& path) {
        if (!IsAtOrBelow(path, from)) return false;
        path = to + path.substr(from.size());
        return true;
    };
    // The index is keyed by path, so it is rebuilt. Entries of refs are changed in place and keep
    // their positions, because issued tokens hold those positions.
    s.refIndex.clear();
    for (UInt32 i = 0; i < s.refs.size(); ++i) {
        rebase(s.refs[i].second);
        s.refIndex[s.refs[i]] = i;
    }
    for (auto& [refNum, fork] : s.forks)
        rebase(fork.path);
    // The path is the map's key and cannot be edited in place, so the entries are copied into a
    // new map.
    std::map<std::string, FInfo> kept;
    for (const auto& [path, info] : s.finderInfo) {
        std::string rebased = path;
        rebase(rebased);
        kept[rebased] = info;
    }
    s.finderInfo.swap(kept);
}

// ---- items on disk

bool ExistsNoFollow(const std::string& path) {
    os::ItemInfo info;
    return os::Stat(path, info, false);
}

bool IsFolderPath(const std::string& path) {
    os::ItemInfo info;
    return os::Stat(path, info, true) && info.folder;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const std::string& name : os::ListFolder(path)) {
        std::string mac;
        // Names that no specification could hold are left out, so they take no index. The limit
        // counts Mac Roman bytes: 31 accented letters may take 62 bytes in UTF-8 and still pass.
        if (PosixNameToHFS(name, mac) && mac.size() <= kMaxNameLength) names.push_back(name);
    }
    // Sorting gives an index the same name from call to call while the folder does not change.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::string PascalToString(ConstStr255Param name) {
    // A null name reads as empty, which Resolve takes to mean the folder itself.
    return name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

bool SameVolumeName(const Volume& volume, const std::string& macName) {
    std::string utf8;
    return text::MacRomanToUTF8(macName, utf8) && text::EqualUTF8NoCase(volume.name, utf8);
}

// Walks the components of an HFS partial path (without its leading ':') from a folder.
OSErr Walk(const Volume& volume, std::string cur, const std::string& rest, Item& item) {
    item.volume = &volume;
    std::vector<std::string> parts;
    if (!rest.empty()) {
        size_t i = 0;
        while (true) {
            size_t j = rest.find(':', i);
            parts.push_back(rest.substr(i, j == std::string::npos ? std::string::npos : j - i));
            if (j == std::string::npos) break;
            i = j + 1;
        }
    }
    // A trailing ':' after a name marks a folder; every other empty component goes up one level.
    bool mustBeFolder = false;
    // "a:b:" splits into "a", "b" and an empty part, which is dropped. The ":" left from "::"
    // splits into two empty parts; one is dropped and the other goes up one level.
    if (parts.size() > 1 && parts.back().empty()) {
        parts.pop_back();
        mustBeFolder = true;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        const std::string& part = parts[i];
        if (part.empty()) {
            if (cur.empty()) return dirNFErr; // above the root
            cur = ParentOf(cur);
            continue;
        }
        std::string posix;
        if (part.size() > kMaxNameLength || !HFSNameToPosix(part, posix)) return bdNamErr;
        std::string next = JoinPath(cur, posix);
        if (!last) {
            // Components before the last must be folders, and a link to a folder counts as one.
            if (!IsFolderPath(PosixOf(volume, next))) return dirNFErr;
            cur = next;
            continue;
        }
        // Set before the disk is checked, so after fnfErr the item still tells a caller where to
        // create the file.
        item.rel = next;
        std::string path = PosixOf(volume, next);
        if (!ExistsNoFollow(path)) return fnfErr;
        if (mustBeFolder && !IsFolderPath(path)) return dirNFErr;
        return noErr;
    }
    // Reached when no name comes last: the path was empty or ended by going up, and the result is
    // the folder itself.
    item.rel = cur;
    return noErr;
}

} // namespace

OSErr Resolve(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, Item& item) {
    item = Item();
    std::string s = PascalToString(name);
    std::string utf8, native;
    if (text::MacRomanToUTF8(s, utf8) && os::NativeFullPath(utf8, native)) {
        // A native full path names its item whatever the volume and folder (Windows).
        return ItemOfPath(native, item);
    }
    // A colon after the first character makes a full path: "Disk:a:b" looks for "a:b" on Disk, and
    // vRefNum and dirID are ignored. Without a colon, or with one in front, the name is relative
    // to the folder.
    size_t colon = s.find(':');
    if (colon != std::string::npos && colon > 0) {
        // A full path: its first component names the volume.
        std::string volumeName;
        if (!text::MacRomanToUTF8(s.substr(0, colon), volumeName)) return nsvErr;
        const Volume* volume = FindVolumeByName(volumeName);
        // A volume in the table whose root folder is gone from disk is reported as no such volume.
        if (volume == nullptr || !IsFolderPath(volume->root)) return nsvErr;
        return Walk(*volume, std::string(), s.substr(colon + 1), item);
    }
    const Volume* volume = FindVolume(vRefNum);
    if (volume == nullptr) return nsvErr;
    std::string rest = (!s.empty() && s[0] == ':') ? s.substr(1) : s;
    // Stays empty for the volume root, which a dirID of 0 also selects.
    std::string cur;
    if (dirID == fsRtParID) {
        // The root's parent holds only the root, under the volume's name.
        size_t end = rest.find(':');
        if (rest.empty() || !SameVolumeName(*volume, rest.substr(0, end))) return dirNFErr;
        // The volume name is taken off and the rest starts at the root: ":Disk:a" under fsRtParID
        // leaves "a".
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    } else if (dirID != 0 && !RelOfId(*volume, dirID, cur)) {
        return dirNFErr;
    }
    // An id can outlast its folder, so the disk is checked before the walk starts.
    if (!IsFolderPath(PosixOf(*volume, cur))) return cur.empty() ? nsvErr : dirNFErr;
    return Walk(*volume, cur, rest, item);
}

OSErr ItemOfSpec(const FSSpec* spec, Item& item) {
    item = Item();
    if (spec == nullptr) return paramErr;
    const Volume* volume = FindVolume(spec->vRefNum);
    if (volume == nullptr) return nsvErr;
    item.volume = volume;
    // Checked before the name is read, because the length byte could claim more bytes than the
    // field holds.
    if (size_t(spec->name[0]) + 1 > sizeof spec->name) return bdNamErr; // a name past its field
    std::string name(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
    if (spec->parID == fsRtParID) {
        // item.rel is still empty here, so a matching name yields the root item.
        if (!SameVolumeName(*volume, name)) return dirNFErr;
        return IsFolderPath(volume->root) ? noErr : nsvErr;
    }
    // A parent id of 0 (a cleared specification) names nothing.
    std::string folder;
    if (!RelOfId(*volume, spec->parID, folder)) return dirNFErr;
    if (!IsFolderPath(PosixOf(*volume, folder))) return dirNFErr;
    if (name.empty()) {
        item.rel = folder;
        return noErr;
    }
    std::string posix;
    if (name.size() > kMaxSpecNameLength || !HFSNameToPosix(name, posix)) return bdNamErr;
    // Filled in before the existence check: FSpCreate and FSpDirCreate use this path after fnfErr.
    item.rel = JoinPath(folder, posix);
    return ExistsNoFollow(item.Path()) ? noErr : fnfErr;
}

OSErr ItemOfPath(const std::string& posixPath, Item& item, bool needHFSName) {
    item = Item();
    std::string abs = NormalizePosixPath(posixPath);
    std::string rel;
    const Volume* volume = VolumeOfPath(abs, rel);
    if (volume == nullptr) return nsvErr;
    item.volume = volume;
    item.rel = rel;
    if (rel.empty()) return IsFolderPath(volume->root) ? noErr : nsvErr;
    // The parent is checked before the leaf, so a missing folder gives dirNFErr and fnfErr is left
    // for a missing last component.
    if (!IsFolderPath(PosixOf(*volume, ParentOf(rel)))) return dirNFErr;
    std::string mac;
    if (needHFSName && (!PosixNameToHFS(LeafOf(rel), mac) || mac.size() > kMaxNameLength)) return bdNamErr;
    return ExistsNoFollow(abs) ? noErr : fnfErr;
}

OSErr SpecOfItem(const Item& item, FSSpec& spec) {
    // Clearing the whole record leaves zeros after an error, and zeros behind a short name after
    // success.
    std::memset(&spec, 0, sizeof spec);
    if (item.volume == nullptr) return nsvErr;
    std::string mac;
    SInt32 parent;
    if (item.IsRoot()) {
        mac = item.volume->macName;
        parent = fsRtParID;
    } else {
        if (!PosixNameToHFS(LeafOf(item.rel), mac) || mac.size() > kMaxNameLength) return bdNamErr;
        // A parent folder without an id gets one here, so making a specification can add to the id
        // table.
        parent = IdOf(*item.volume, ParentOf(item.rel));
    }
    spec.vRefNum = item.volume->vRefNum;
    spec.parID = parent;
    spec.name[0] = UInt8(mac.size());
    std::memcpy(spec.name + 1, mac.data(), mac.size());
    return noErr;
}

SInt32 FolderIdOf(const Item& item) {
    return IdOf(*item.volume, item.rel);
}

// Works from the text and the volume table, so the item need not exist, though VolumeOfPath may
// add a volume. For a volume root, parts comes back empty.
bool PosixToHFSParts(const std::string& absPath, std::string& volumeName, std::vector<std::string>& parts) {
    std::string rel;
    const Volume* volume = VolumeOfPath(NormalizePosixPath(absPath), rel);
    if (volume == nullptr) return false;
    volumeName = volume->name;
    parts.clear();
    size_t i = 0;
    while (i < rel.size()) {
        size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        // The swap is made after the split at '/', since a ':' on disk becomes a '/' that must not
        // separate components.
        parts.push_back(SwapSeparators(rel.substr(i, j - i)));
        i = j + 1;
    }
    return true;
}

// ---- FSRefs: 'KVFR', the state's generation, an index into its table.

namespace {
const UInt32 kRefMagic = 0x4B564652;
}

void MakeRef(const Item& item, FSRef& ref) {
    FilesState& s = State();
    // A path already in the table reuses its index, so repeated calls for one item do not make the
    // table grow.
    auto key = std::make_pair(item.volume->vRefNum, item.Path());
    auto found = s.refIndex.find(key);
    UInt32 index;
    if (found != s.refIndex.end()) {
        index = found->second;
    } else {
        index = UInt32(s.refs.size());
        s.refs.push_back(key);
        s.refIndex[key] = index;
    }
    // Bytes 0 to 11 hold three big-endian numbers; the rest is cleared so that it does not carry
    // leftovers from the caller's memory.
    std::memset(&ref, 0, sizeof ref);
    WriteBE32(ref.hidden, kRefMagic);
    WriteBE32(ref.hidden + 4, s.generation);
    WriteBE32(ref.hidden + 8, index);
}

bool ItemOfRef(const FSRef* ref, Item& item) {
    item = Item();
    if (ref == nullptr || ReadBE32(ref->hidden) != kRefMagic) return false;
    const FilesState& s = State();
    UInt32 index = ReadBE32(ref->hidden + 8);
    // A token from another generation is refused even if its index is in range, because that index
    // may now belong to a different item.
    if (ReadBE32(ref->hidden + 4) != s.generation || index >= s.refs.size()) return false;
    const auto& [vRefNum, path] = s.refs[index];
    const Volume* volume = FindVolume(vRefNum);
    // The volume may have been re-rooted since; the item must still lie below it.
    if (volume == nullptr || !RelUnder(*volume, path, item.rel)) return false;
    item.volume = volume;
    return true;
}

} // namespace tb::files
