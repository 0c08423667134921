// How FSSpecs map onto POSIX paths: the volume table, HFS names (Mac Roman, ':' and '/' swapped) against
// POSIX names (UTF-8), catalogue ids, and the resolution of a volume, a folder id and an HFS name or
// path into an item. Shared by the File Manager's calls and by Core Foundation's URLs.
#pragma once

#include <string>
#include <vector>

#include "files/FilesState.h"

namespace tb::files {

enum { kDefaultVRefNum = -100, kMaxNameLength = 31 };
// The longest name a specification names its item by: the names the File Manager makes, or QuickTime's
// longer ones where its specifications hold them.
enum { kMaxSpecNameLength = sizeof(StrFileName) > sizeof(Str63) ? 255 : kMaxNameLength };

// ---- POSIX paths
// Absolute (relative to the working directory), with "." and ".." taken out lexically, no doubled or
// trailing '/' (except the root "/").
std::string NormalizePosixPath(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
// Of a path relative to a volume root: the part before / after the last '/'.
std::string ParentOf(const std::string& rel);
std::string LeafOf(const std::string& rel);

// ---- names
// An HFS name (Mac Roman) as a POSIX name (UTF-8); false for a name that cannot be one item on disk.
bool HFSNameToPosix(const std::string& mac, std::string& posix);
// A POSIX name as an HFS name; false when it has no Mac Roman form.
bool PosixNameToHFS(const std::string& posix, std::string& mac);
// ':' and '/' exchanged (an HFS name's '/' is a ':' on disk and the other way round).
std::string SwapSeparators(std::string name);

// ---- volumes
const Volume* FindVolume(SInt16 vRefNum); // 0: the default volume
const Volume* FindVolumeByName(const std::string& utf8Name);
// The volume whose root is the longest prefix of an absolute path, and the rest of the path.
const Volume* VolumeOfPath(const std::string& absPath, std::string& rel);
std::string PosixOf(const Volume& volume, const std::string& rel);

// ---- catalogue ids
SInt32 IdOf(const Volume& volume, const std::string& rel);
bool RelOfId(const Volume& volume, SInt32 id, std::string& rel);
// After a rename: the ids, FSRefs, open forks and kept Finder info of the item and of everything below
// it follow it to its new path.
void MovePaths(const Volume& volume, const std::string& fromRel, const std::string& toRel);

// ---- items on disk
bool ExistsNoFollow(const std::string& path);
bool IsFolderPath(const std::string& path); // follows links
// The names in a folder that have an HFS form, sorted: what indexed catalogue calls count.
std::vector<std::string> ListFolder(const std::string& path);

// An item: a volume and a path below its root. It need not exist.
struct Item {
    const Volume* volume = nullptr;
    std::string rel;
    bool IsRoot() const { return rel.empty(); }
    std::string Path() const { return PosixOf(*volume, rel); }
};

// FSMakeFSSpec's resolution: 0 for an existing item, fnfErr for a missing last component in an existing
// folder (item filled), dirNFErr, bdNamErr or nsvErr otherwise.
OSErr Resolve(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name, Item& item);
// The item a specification names (an empty name: the folder parID itself).
OSErr ItemOfSpec(const FSSpec* spec, Item& item);
// The item at a POSIX path; fnfErr when only its last component is missing. With needHFSName, a leaf
// without an HFS form (or too long for one) answers bdNamErr.
OSErr ItemOfPath(const std::string& posixPath, Item& item, bool needHFSName = true);
// The file specification of an item (bdNamErr when a name has no Mac Roman form or is too long).
OSErr SpecOfItem(const Item& item, FSSpec& spec);
// The directory id of a folder item (the inside form of its specification).
SInt32 FolderIdOf(const Item& item);

// The HFS path of an absolute POSIX path over the volume table, in UTF-8: the volume name and the
// components, each with ':' and '/' swapped; false for a path outside every volume.
bool PosixToHFSParts(const std::string& absPath, std::string& volumeName, std::vector<std::string>& parts);

// FSRefs: a token for an existing item.
void MakeRef(const Item& item, FSRef& ref);
bool ItemOfRef(const FSRef* ref, Item& item);

} // namespace tb::files
