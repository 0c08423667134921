// The Resource Manager's state: the chain of open resource files with their maps in memory, the loaded
// resource handles, the current file, ResError and the load flag.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Resources.h"

namespace tb {

// One resource of an open file's map.
struct Resource {
    ResType type = 0;
    SInt16 id = 0;
    bool hasName = false;
    std::string name;
    UInt8 attributes = 0;    // resChanged set: the handle holds data not yet written
    std::vector<UInt8> data; // the body as the file holds it
    Handle handle = nullptr; // the resource handle, while loaded
};

struct ResFile {
    SInt16 refNum = 0;
    std::string path;
    bool writable = false;
    UInt16 attributes = 0;
    bool mapChanged = false;
    std::list<Resource> resources; // a list, so loaded handles can point at their entry
};

struct ResourceState {
    std::vector<std::unique_ptr<ResFile>> chain; // oldest first; searches run from the current file down
    SInt16 current = 0;
    OSErr resError = noErr;
    bool resLoad = true;
    SInt16 nextRefNum = 0;
    struct Loaded {
        ResFile* file;
        Resource* resource;
    };
    std::unordered_map<Handle, Loaded> loaded;
};

ResourceState& Resources();
inline void SetResError(OSErr err) {
    Resources().resError = err;
}

// The open file of a reference number, or null.
ResFile* FindResFile(SInt16 refNum);
// The files a search visits: from the current file down to the oldest (none when the current is 0).
std::vector<ResFile*> SearchOrder();

// The loaded resource behind a handle, or null.
ResourceState::Loaded* FindLoaded(Handle h);

// The resource's handle, created and filled when needed (empty while SetResLoad is false). Sets ResError.
Handle LoadResourceHandle(ResFile& file, Resource& r);
// Moves a changed resource's handle contents into the entry, so the data survives the handle.
void CaptureChangedData(Resource& r);
// The entry forgets its handle, which becomes a plain handle.
void ForgetHandle(Resource& r);

// Rewrites the whole file when anything changed. Answers the error.
OSErr WriteResFile(ResFile& file);

} // namespace tb
