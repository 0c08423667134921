// FSRefs: tokens for existing items, their specifications, parents, names and POSIX paths.
#include <cstring>

#include "corefoundation/TextEncoding.h"
#include "files/FileSystem.h"

using namespace tb;
using namespace tb::files;

// Converts specifications and POSIX paths into FSRefs and back, where a reference is a token that
// MakeRef issues from a shared table and ItemOfRef looks up again. Renames rewrite the table and
// not the tokens, so a reference held by a caller follows its item. A token does not show that the
// item is still there: FSGetCatalogInfo checks the disk, while FSRefMakePath answers from the
// table alone.
TB_API OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
    if (newRef == nullptr) return paramErr;
    Item item;
    OSErr err = ItemOfSpec(source, item);
    if (err != noErr) return err;
    MakeRef(item, *newRef);
    return noErr;
}

TB_API OSErr FSGetCatalogInfo(const FSRef* ref, UInt32, void*, void* outName, FSSpec* fsSpec,
                              FSRef* parentRef) {
    Item item;
    if (!ItemOfRef(ref, item)) return errFSBadFSRef;
    if (!ExistsNoFollow(item.Path())) return fnfErr;
    if (fsSpec != nullptr) {
        OSErr err = SpecOfItem(item, *fsSpec);
        if (err != noErr) return err;
    }
    if (parentRef != nullptr) {
        // The root has no parent to refer to.
        std::memset(parentRef, 0, sizeof *parentRef);
        if (!item.IsRoot()) {
            Item parent = item;
            parent.rel = ParentOf(item.rel);
            MakeRef(parent, *parentRef);
        }
    }
    if (outName != nullptr) {
        HFSUniStr255* name = static_cast<HFSUniStr255*>(outName);
        // A leaf "a:b" on disk is shown as "a/b"; the volume name is not a disk name and needs no
        // swap.
        std::string utf8 = item.IsRoot() ? item.volume->name : SwapSeparators(LeafOf(item.rel));
        std::u16string units;
        text::Decode(utf8.data(), utf8.size(), kCFStringEncodingUTF8, units);
        // The limit counts UTF-16 units, so a character outside the basic plane uses two of the
        // 255.
        size_t n = units.size() > 255 ? 255 : units.size();
        name->length = UInt16(n);
        for (size_t i = 0; i < n; ++i)
            name->unicode[i] = units[i];
    }
    return noErr;
}

TB_API OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
    Item item;
    if (!ItemOfRef(ref, item)) return errFSBadFSRef;
    if (path == nullptr || maxPathSize == 0) return paramErr;
    std::string posix = item.Path();
    // The closing zero counts: a 10-byte path needs a maxPathSize of 11. A short buffer gets an
    // empty string, not a cut path.
    if (posix.size() + 1 > maxPathSize) {
        path[0] = 0;
        return paramErr;
    }
    std::memcpy(path, posix.c_str(), posix.size() + 1);
    return noErr;
}

TB_API OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    if (isDirectory != nullptr) *isDirectory = false;
    if (path == nullptr || ref == nullptr || path[0] == 0) return paramErr;
    Item item;
    // Passing false accepts leaves without an HFS form; such an item gets a reference, but
    // SpecOfItem answers bdNamErr for it.
    OSErr err = ItemOfPath(reinterpret_cast<const char*>(path), item, false);
    if (err != noErr) return err;
    MakeRef(item, *ref);
    if (isDirectory != nullptr) *isDirectory = IsFolderPath(item.Path());
    return noErr;
}
