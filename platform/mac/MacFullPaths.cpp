// Full HFS paths to and from specifications on the Mac, through Core Foundation URLs and the catalogue.
#include "framework/utils/FullPaths.h"

#include <cstring>
#include <string>

#include "CoreFoundation.h"
#include "MacMemory.h"

namespace {

// Releases a Core Foundation object at the end of a scope.
struct SCFReleaser {
    // The object is owned from construction on, so each one wrapped here must come from a Create
    // or Copy call. Releasing a borrowed object would drop a reference this code does not hold.
    CFTypeRef fObject;
    explicit SCFReleaser(CFTypeRef object) : fObject(object) {}
    ~SCFReleaser() {
        if (fObject) CFRelease(fObject);
    }
    // A copy would release the same object twice.
    SCFReleaser(const SCFReleaser&) = delete;
    SCFReleaser& operator=(const SCFReleaser&) = delete;
};

// The flag separates the two kinds of failure: false means the URL leads to no item, true with an
// error means the item is there but its specification could not be read.
OSErr SpecOfURL(CFURLRef url, FSSpec* spec, bool* exists) {
    FSRef ref;
    *exists = CFURLGetFSRef(url, &ref);
    if (!*exists) return fnfErr;
    return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

} // namespace

// Gives noErr for an existing item and fnfErr with a filled specification for a missing item in an
// existing folder, so a caller about to create a file accepts both. A missing parent folder gives
// dirNFErr.
OSErr P_FSpLocationFromFullPath(short length, const void* path, FSSpec* spec) {
    if (length < 0) length = 0;
    CFStringRef text = CFStringCreateWithBytes(kCFAllocatorDefault, static_cast<const UInt8*>(path), length,
                                               CFStringGetSystemEncoding(), false);
    if (!text) return memFullErr;
    SCFReleaser textOwner(text);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLHFSPathStyle, false);
    if (!url) return memFullErr;
    SCFReleaser urlOwner(url);

    bool exists = false;
    OSErr error = SpecOfURL(url, spec, &exists);
    if (exists) return error;

    CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url);
    if (!parent) return memFullErr;
    SCFReleaser parentOwner(parent);
    FSSpec folder;
    error = SpecOfURL(parent, &folder, &exists);
    if (!exists) return dirNFErr;
    if (error != noErr) return error;
    if (folder.name[0] != 0) {
        // The folder's own specification names it inside its parent: go inside it.
        CInfoPBRec pb;
        std::memset(&pb, 0, sizeof pb);
        pb.ioNamePtr = folder.name;
        pb.ioVRefNum = folder.vRefNum;
        // With ioFDirIndex left at 0 by the memset, the catalogue looks the name up inside this
        // directory and replaces ioDirID with the folder's own ID.
        pb.ioDirID = folder.parID;
        error = PBGetCatInfoSync(&pb);
        if (error != noErr) return error;
        if (!(pb.ioFlAttrib & kioFlAttribDirMask)) return dirNFErr;
        // A folder "Movies" with ID 250 inside directory 100 changes from (100, "Movies") to (250,
        // ""), ready to take the leaf name.
        folder.parID = pb.ioDirID;
        folder.name[0] = 0;
    }

    CFStringRef leaf = CFURLCopyLastPathComponent(url);
    if (!leaf) return bdNamErr; // no component to name: the file specification is not usable
    SCFReleaser leafOwner(leaf);
    // Room for 31 characters and the terminator; a longer leaf fails with bdNamErr instead of
    // being cut.
    char name[32];
    if (!CFStringGetCString(leaf, name, sizeof name, CFStringGetSystemEncoding())) return bdNamErr;
    size_t n = std::strlen(name);
    if (n == 0) return bdNamErr;
    *spec = folder;
    spec->name[0] = UInt8(n);
    std::memcpy(spec->name + 1, name, n);
    return fnfErr;
}

// Builds the path from the item up to the volume. On noErr the caller owns the handle, which holds
// no terminator; on failure the length is 0 and the path null.
OSErr P_FSpGetFullPath(const FSSpec* spec, short* length, char*** path) {
    *length = 0;
    *path = nullptr;
    FSSpec item = *spec;
    std::string full;
    CInfoPBRec pb;
    OSErr error = noErr;
    // An item whose parent is fsRtParID is a volume, so its name and a colon are the whole path.
    if (item.parID == fsRtParID) {
        full.assign(reinterpret_cast<const char*>(item.name + 1), item.name[0]);
        full += ':';
    } else {
        std::memset(&pb, 0, sizeof pb);
        pb.ioNamePtr = item.name;
        pb.ioVRefNum = item.vRefNum;
        pb.ioDirID = item.parID;
        error = PBGetCatInfoSync(&pb);
        if (error != noErr) return error;
        full.assign(reinterpret_cast<const char*>(item.name + 1), item.name[0]);
        if (pb.ioFlAttrib & kioFlAttribDirMask) full += ':';
        long dirID = item.parID;
        for (;;) {
            Str63 name;
            std::memset(&pb, 0, sizeof pb);
            pb.ioNamePtr = name;
            pb.ioVRefNum = item.vRefNum;
            // Index -1 asks about the directory ioDirID itself, which makes the name buffer an
            // output.
            pb.ioFDirIndex = -1;
            pb.ioDirID = dirID;
            error = PBGetCatInfoSync(&pb);
            if (error != noErr) return error;
            full.insert(0, std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ":");
            // The root directory's name is the volume name, so it is inserted before the walk
            // stops: "A.mov", "Movies:A.mov", "Disk:Movies:A.mov".
            if (dirID == fsRtDirID) break;
            dirID = pb.ioParID;
        }
    }
    // The length is returned in a short, which holds no more than 32767.
    if (full.size() > 32767) return bdNamErr;
    Handle h = nullptr;
    error = PtrToHand(full.data(), &h, long(full.size()));
    if (error != noErr) return error;
    *path = h;
    *length = short(full.size());
    return noErr;
}
