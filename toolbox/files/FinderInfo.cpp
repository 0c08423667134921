// Finder info storage, the extension map, and FSpGetFInfo / FSpSetFInfo.
#include "files/FinderInfo.h"

#include <cstring>

#include "files/FileSystem.h"
#include "internal/ByteOrder.h"
#include "os/HostOS.h"

namespace tb::files {
namespace {

// Finder info is looked up in three places in turn: the file's attribute, the map in
// State().finderInfo, and a guess from the extension table. Writing tries the attribute first and
// uses the map only when that fails, so a successful write leaves no second copy behind. Moving
// and forgetting touch the map alone. The two FSp calls turn a specification into a path first,
// and go on to the lookup or the write only for an existing item that is not a folder.
const char kAttribute[] = "kv.finfo";
// Two 4-byte codes and four 2-byte fields: 2 * 4 + 4 * 2 = 16, which is what WriteFinderInfo
// appends.
enum { kStoredSize = 16 };

struct ExtensionType {
    const char* extension;
    OSType type;
    OSType creator;
};
const OSType kUnknown = FOUR_CHAR_CODE("????");
// Extensions must be lower case here, since only the file's own extension is lowered before the
// comparison.
const ExtensionType kExtensions[] = {
    {"mov", FOUR_CHAR_CODE("MooV"), FOUR_CHAR_CODE("TVOD")},
    {"qt", FOUR_CHAR_CODE("MooV"), FOUR_CHAR_CODE("TVOD")},
    {"mp4", FOUR_CHAR_CODE("mpg4"), kUnknown},
    {"jpg", FOUR_CHAR_CODE("JPEG"), kUnknown},
    {"jpeg", FOUR_CHAR_CODE("JPEG"), kUnknown},
    {"gif", FOUR_CHAR_CODE("GIFf"), kUnknown},
    {"png", FOUR_CHAR_CODE("PNGf"), kUnknown},
    {"pct", FOUR_CHAR_CODE("PICT"), kUnknown},
    {"pict", FOUR_CHAR_CODE("PICT"), kUnknown},
    {"wav", FOUR_CHAR_CODE("WAVE"), kUnknown},
    {"mp3", FOUR_CHAR_CODE("MP3 "), kUnknown},
    {"txt", FOUR_CHAR_CODE("TEXT"), kUnknown},
    {"rsrc", FOUR_CHAR_CODE("rsrc"), kUnknown},
};

FInfo FromExtension(const std::string& path) {
    FInfo info;
    std::memset(&info, 0, sizeof info);
    info.fdType = kUnknown;
    info.fdCreator = kUnknown;
    std::string leaf = LeafOf(path);
    size_t dot = leaf.rfind('.');
    // A leading dot marks a hidden name, not an extension, so ".mov" stays unknown while
    // "Clip.MOV" becomes 'MooV'.
    if (dot == std::string::npos || dot == 0) return info;
    std::string extension = leaf.substr(dot + 1);
    for (const ExtensionType& e : kExtensions) {
        std::string lower = extension;
        // Only ASCII letters are folded, which leaves the bytes of multi-byte UTF-8 characters
        // alone and does not depend on the locale.
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (lower == e.extension) {
            info.fdType = e.type;
            info.fdCreator = e.creator;
        }
    }
    return info;
}

} // namespace

FInfo ReadFinderInfo(const std::string& path) {
    UInt8 stored[kStoredSize];
    if (os::ReadAttribute(path, kAttribute, stored, sizeof stored)) {
        // The fields must be taken in the order WriteFinderInfo appends them, with v before h.
        BEReader r(stored, sizeof stored);
        FInfo info;
        info.fdType = r.U32();
        info.fdCreator = r.U32();
        info.fdFlags = r.U16();
        info.fdLocation.v = r.S16();
        info.fdLocation.h = r.S16();
        info.fdFldr = r.S16();
        return info;
    }
    const auto& kept = State().finderInfo;
    auto found = kept.find(path);
    // A derived answer is not stored, so a file without stored info gets a new type when its
    // extension changes.
    return found != kept.end() ? found->second : FromExtension(path);
}

void WriteFinderInfo(const std::string& path, const FInfo& info) {
    std::vector<uint8_t> stored;
    AppendBE32(stored, info.fdType);
    AppendBE32(stored, info.fdCreator);
    AppendBE16(stored, info.fdFlags);
    // Negative coordinates survive the cast: -1 is stored as 0xFFFF and S16 reads it back as -1.
    AppendBE16(stored, uint16_t(info.fdLocation.v));
    AppendBE16(stored, uint16_t(info.fdLocation.h));
    AppendBE16(stored, uint16_t(info.fdFldr));
    if (os::WriteAttribute(path, kAttribute, stored.data(), stored.size()))
        State().finderInfo.erase(path);
    else
        State().finderInfo[path] = info;
}

void MoveFinderInfo(const std::string& from, const std::string& to) {
    auto& kept = State().finderInfo;
    auto found = kept.find(from);
    if (found == kept.end()) return;
    FInfo info = found->second;
    // The info was copied out first because erasing the entry destroys it.
    kept.erase(found);
    kept[to] = info;
}

void ForgetFinderInfo(const std::string& path) {
    State().finderInfo.erase(path);
}

} // namespace tb::files

using namespace tb::files;

namespace {
// The file a specification names: fnfErr when missing, notAFileErr for a folder.
OSErr FileOfSpec(const FSSpec* spec, std::string& path) {
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err != noErr) return err;
    path = item.Path();
    return IsFolderPath(path) ? OSErr(notAFileErr) : OSErr(noErr);
}
} // namespace

TB_API OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
    std::string path;
    OSErr err = FileOfSpec(spec, path);
    if (err != noErr) return err;
    // A null fndrInfo still reports whether the file exists.
    if (fndrInfo != nullptr) *fndrInfo = ReadFinderInfo(path);
    return noErr;
}

TB_API OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
    std::string path;
    OSErr err = FileOfSpec(spec, path);
    if (err != noErr) return err;
    if (fndrInfo != nullptr) WriteFinderInfo(path, *fndrInfo);
    return noErr;
}
