// Catalogue calls: creating, deleting and renaming items, and PBGetCatInfoSync.
#include <cstring>

#include "corefoundation/TextEncoding.h"
#include "files/FileSystem.h"
#include "files/FinderInfo.h"
#include "os/HostOS.h"

using namespace tb;
using namespace tb::files;

namespace {

// Creates, deletes, renames and describes items by turning each specification into a volume and a
// path below its root, then acting on the POSIX path through the os layer. The resolver's error
// steers each call: creation goes on only with fnfErr, which means that the folder exists and the
// name is free, while deletion and renaming need noErr. The disk is changed first, and the shared
// tables of ids, references, forks and Finder info follow only after that succeeds, so a failed
// call leaves them as they were. Open forks are found by comparing path text.
bool IsOpen(const std::string& path) {
    for (const auto& [refNum, fork] : State().forks)
        if (fork.path == path) return true;
    return false;
}

// The length byte holds at most 255, so longer text is cut there. The buffer must have room for
// the text and its length byte: a 31-byte name writes 32 bytes.
void PutPascal(StringPtr out, const std::string& s) {
    size_t n = s.size() > 255 ? 255 : s.size();
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

enum : UInt8 { kAttribFileOpen = 0x80 };

} // namespace

TB_API OSErr FSpDirCreate(const FSSpec* spec, ScriptCode, long* createdDirID) {
    // Cleared before anything can fail, so an error leaves the caller with 0 and not a stale id.
    if (createdDirID != nullptr) *createdDirID = 0;
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err == noErr) return dupFNErr;
    if (err != fnfErr) return err;
    err = os::MakeFolder(item.Path());
    if (err != noErr) return err;
    // Asking for the id also enters the new folder in the id table, so later specifications can
    // use it as their parID.
    if (createdDirID != nullptr) *createdDirID = FolderIdOf(item);
    return noErr;
}

TB_API OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode) {
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err == noErr) return dupFNErr;
    if (err != fnfErr) return err;
    std::string path = item.Path();
    err = os::CreateFileExclusive(path);
    if (err != noErr) return err;
    FInfo info;
    std::memset(&info, 0, sizeof info);
    info.fdType = fileType;
    info.fdCreator = creator;
    WriteFinderInfo(path, info);
    return noErr;
}

TB_API OSErr FSpDelete(const FSSpec* spec) {
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err != noErr) return err;
    // A root stands for the whole volume, so it is refused before the disk is touched.
    if (item.IsRoot()) return fBsyErr;
    std::string path = item.Path();
    os::ItemInfo info;
    if (!os::Stat(path, info, false)) return fnfErr;
    // A link takes the file branch even when it leads to a folder, so the link goes and its target
    // stays.
    if (info.folder && !info.link) {
        err = os::RemoveFolder(path);
    } else {
        if (IsOpen(path)) return fBsyErr;
        err = os::RemoveFile(path);
    }
    if (err != noErr) return err;
    // Finder info is kept by path; an entry left here would pass to the next file created under
    // the same name.
    ForgetFinderInfo(path);
    return noErr;
}

TB_API OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName) {
    if (newName == nullptr || newName[0] == 0 || newName[0] > kMaxNameLength) return bdNamErr;
    std::string mac(reinterpret_cast<const char*>(newName + 1), newName[0]);
    std::string posix;
    if (!HFSNameToPosix(mac, posix)) return bdNamErr;
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err != noErr) return err;
    if (item.IsRoot()) {
        // Renaming a root renames the volume.
        std::string utf8;
        text::MacRomanToUTF8(mac, utf8);
        const Volume* other = FindVolumeByName(utf8);
        // A match with the volume itself is allowed, so a volume can take its own name in a
        // different case.
        if (other != nullptr && other != item.volume) return dupFNErr;
        Volume& v = const_cast<Volume&>(*item.volume);
        v.name = utf8;
        v.macName = mac;
        return noErr;
    }
    std::string from = item.Path();
    // Only the leaf changes: "a/b/old" renamed to "new" becomes "a/b/new".
    std::string toRel = JoinPath(ParentOf(item.rel), posix);
    std::string to = PosixOf(*item.volume, toRel);
    if (to == from) return noErr;
    // An existing target is accepted only if both paths report the same node and volume. Zeros in
    // both fields identify nothing, so they count as a different item.
    os::ItemInfo a, b;
    // A name that differs only in case from the item's own is the item itself on a case-blind disk.
    if (os::Stat(to, b, false) && (!os::Stat(from, a, false) || a.node != b.node || a.volume != b.volume ||
                                   (a.node == 0 && a.volume == 0)))
        return dupFNErr;
    err = os::Rename(from, to);
    if (err != noErr) return err;
    MovePaths(*item.volume, item.rel, toRel);
    return noErr;
}

TB_API OSErr PBGetCatInfoSync(CInfoPBRec* pb) {
    if (pb == nullptr) return paramErr;
    Item item;
    OSErr err = noErr;
    // The index picks the mode: above 0 it counts items in the folder, 0 looks up ioNamePtr, and
    // below 0 the name is ignored.
    if (pb->ioFDirIndex > 0) {
        // The n-th item of the folder ioDirID.
        Item folder;
        err = Resolve(pb->ioVRefNum, pb->ioDirID, nullptr, folder);
        if (err == noErr && !IsFolderPath(folder.Path())) err = dirNFErr;
        if (err == noErr) {
            std::vector<std::string> names = ListFolder(folder.Path());
            // Indexes start at 1: with three names, index 4 gives fnfErr, which is how a caller
            // finds the end of the folder.
            if (size_t(pb->ioFDirIndex) > names.size()) {
                err = fnfErr;
            } else {
                item = folder;
                item.rel = JoinPath(folder.rel, names[size_t(pb->ioFDirIndex) - 1]);
            }
        }
    } else {
        // By name (an empty name: the folder itself), or the folder ioDirID itself.
        err = Resolve(pb->ioVRefNum, pb->ioDirID, pb->ioFDirIndex < 0 ? nullptr : pb->ioNamePtr, item);
    }
    FSSpec spec;
    if (err == noErr) err = SpecOfItem(item, spec);
    if (err == noErr && pb->ioFDirIndex < 0 && !IsFolderPath(item.Path())) err = dirNFErr;
    if (err != noErr) return pb->ioResult = err;

    std::string path = item.Path();
    os::ItemInfo st;
    // A link is described by its target; if the target cannot be reached, the second call
    // describes the link itself.
    if (!os::Stat(path, st, true) && !os::Stat(path, st, false)) return pb->ioResult = fnfErr;
    bool folder = st.folder;
    UInt8 attributes = folder ? kioFlAttribDirMask : 0;
    if (!folder && IsOpen(path)) attributes |= kAttribFileOpen;
    pb->ioFlAttrib = SInt8(attributes);
    // This overwrites the folder id passed in, so a caller stepping through a folder must set
    // ioDirID again before the next index.
    pb->ioDirID = IdOf(*item.volume, item.rel);
    pb->ioParID = spec.parID;
    std::memset(&pb->ioFlFndrInfo, 0, sizeof pb->ioFlFndrInfo);
    if (!folder) pb->ioFlFndrInfo = ReadFinderInfo(path);
    // The field is a signed 32-bit number, so a 3 GB file reports 0x7FFFFFFF and not a negative
    // length.
    pb->ioFlLgLen = folder ? 0 : SInt32(st.size > 0x7FFFFFFF ? 0x7FFFFFFF : st.size);
    pb->ioDrNmFls = folder ? SInt32(ListFolder(path).size()) : 0;
    // With index 0 the name was input, so the caller's buffer is left alone.
    if (pb->ioFDirIndex != 0 && pb->ioNamePtr != nullptr)
        PutPascal(pb->ioNamePtr, std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]));
    return pb->ioResult = noErr;
}
