// Resource files: opening (the whole file is read into its map), creating, updating and closing them,
// the chain of open files and the current one, and the Resource Manager's reset.
#include <cerrno>
#include <cstdio>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/FilePaths.h"
#include "internal/Reset.h"
#include "memory/MemoryInternal.h"
#include "resources/ResourceFork.h"
#include "resources/ResourceState.h"

namespace tb {

namespace {

// Numbers below this are not handed out, so 0 stays free to mean that no file of the chain is
// current.
constexpr SInt16 kFirstRefNum = 100;

// A resource handle is being disposed by its holder: the entry keeps any changed data and lets go.
void OnResourceDisposed(Handle h) {
    // A handle that no open file holds has nothing to record here and is left alone.
    ResourceState::Loaded* loaded = FindLoaded(h);
    if (!loaded) return;
    Resource& r = *loaded->resource;
    // The contents must be copied while the entry still has its handle, so this comes before the
    // pointer is cleared.
    CaptureChangedData(r);
    r.handle = nullptr;
    // This ends the use of `loaded`, which points into this table. `r` lives in the file's own
    // list and is not affected.
    Resources().loaded.erase(h);
}

// The caller says what a missing path means. A reader passes fnfErr; a writer passes dirNFErr,
// because its open creates a missing file and so ENOENT points to the folder.
OSErr OpenError(int err, OSErr missing) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return missing;
    case EACCES:
    case EPERM:
    case EROFS:
        return permErr;
    default:
        return ioErr;
    }
}

OSErr ReadWholeFile(const std::string& path, std::vector<UInt8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return OpenError(errno, fnfErr);
    bytes.clear();
    UInt8 buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread answers 0 both at the end of the file and on an error, so the stream has to be asked
    // before it is closed. On ioErr `bytes` may hold part of the file.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? ioErr : noErr;
}

OSErr WriteWholeFile(const std::string& path, const std::vector<UInt8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return OpenError(errno, dirNFErr);
    // An empty vector may have a null data pointer, so fwrite is skipped for it and the file is
    // simply left empty.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failing fclose counts as a failed
    // write.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? noErr : ioErr;
}

bool CanWrite(const std::string& path) {
    // This mode neither creates a missing file nor truncates an existing one, so the test leaves
    // the contents as they are.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Changes are tracked in two places: mapChanged for the file as a whole and resChanged on each
// entry. Either one is enough for WriteResFile to rewrite everything.
bool IsDirty(const ResFile& file) {
    if (file.mapChanged) return true;
    for (const Resource& r : file.resources)
        if (r.attributes & resChanged) return true;
    return false;
}

SInt16 NewRefNum() {
    ResourceState& s = Resources();
    for (;;) {
        // The counter is 0 in a new state, so the first call lifts it to 100.
        if (s.nextRefNum < kFirstRefNum) s.nextRefNum = kFirstRefNum;
        const SInt16 candidate = s.nextRefNum;
        // After 32767 the count starts over at 100, which keeps the number positive in an SInt16.
        // The loop then passes over numbers still in use: with 100 open, the next answer is 101.
        s.nextRefNum = candidate == 32767 ? kFirstRefNum : SInt16(candidate + 1);
        if (!FindResFile(candidate)) return candidate;
    }
}

// Disposes the file's loaded handles (without writing) and takes it out of the chain.
void DropFile(size_t index) {
    ResourceState& s = Resources();
    ResFile& file = *s.chain[index];
    for (Resource& r : file.resources) {
        if (!r.handle) continue;
        Handle h = r.handle;
        // The entry lets go first, so the handle is a plain one when it is disposed and
        // OnResourceDisposed does not treat it as a loaded resource. The local copy `h` is needed
        // because the entry gives up its own.
        ForgetHandle(r);
        DisposeHandle(h);
    }
    // The next older file becomes current. With 100, 101 and 102 open and 102 current, dropping
    // 102 selects 101; dropping the oldest file while it is current selects 0. This must precede
    // the erase, which destroys `file`.
    if (s.current == file.refNum) s.current = index > 0 ? s.chain[index - 1]->refNum : 0;
    s.chain.erase(s.chain.begin() + long(index));
}

} // namespace

ResourceState& Resources() {
    // The state is created on first use, together with the dispose hook, so the hook is in place
    // before a caller can load a resource. It is never deleted and therefore stays usable while
    // other static objects are destroyed at exit.
    static ResourceState* state = [] {
        SetResourceDisposeHook(&OnResourceDisposed);
        return new ResourceState();
    }();
    return *state;
}

ResFile* FindResFile(SInt16 refNum) {
    for (auto& f : Resources().chain)
        if (f->refNum == refNum) return f.get();
    return nullptr;
}

std::vector<ResFile*> SearchOrder() {
    ResourceState& s = Resources();
    std::vector<ResFile*> order;
    bool below = false;
    // The walk goes from newest to oldest and starts collecting at the current file. With 100, 101
    // and 102 open and 101 current, the answer is 101, 100. A current of 0 matches no file and
    // leaves the list empty.
    for (auto it = s.chain.rbegin(); it != s.chain.rend(); ++it) {
        if ((*it)->refNum == s.current) below = true;
        if (below) order.push_back(it->get());
    }
    return order;
}

OSErr WriteResFile(ResFile& file) {
    if (!IsDirty(file)) return noErr;
    // A read-only file gives this error only when it has changes; an unchanged one has already
    // answered noErr.
    if (!file.writable) return wrPermErr;
    ResourceFork fork;
    fork.fileAttributes = file.attributes;
    for (Resource& r : file.resources) {
        ResourceEntry e;
        e.type = r.type;
        e.id = r.id;
        e.hasName = r.hasName;
        e.name = r.name;
        e.attributes = r.attributes;
        // Newer data may exist only in the handle, so it is brought into the entry before `e.data`
        // is copied from there.
        CaptureChangedData(r);
        e.data = r.data;
        fork.resources.push_back(std::move(e));
    }
    std::vector<UInt8> bytes;
    if (WriteResourceFork(fork, bytes) != kResForkOK) return addResFailed;
    const OSErr err = WriteWholeFile(file.path, bytes);
    if (err != noErr) return err;
    // The changed marks are cleared only after the write succeeded. After an error the file still
    // counts as dirty, and a later update tries again.
    for (Resource& r : file.resources)
        r.attributes &= UInt8(~resChanged);
    file.mapChanged = false;
    return noErr;
}

void ResetResources() {
    ResourceState& s = Resources();
    // Files go from newest to oldest and nothing is written, so unsaved changes are discarded.
    while (!s.chain.empty())
        DropFile(s.chain.size() - 1);
    s.current = 0;
    s.resError = noErr;
    s.resLoad = true;
    s.nextRefNum = kFirstRefNum;
}

} // namespace tb

using tb::FindResFile;
using tb::ResFile;
using tb::SetResError;

short CurResFile(void) {
    return tb::Resources().current;
}

void UseResFile(short refNum) {
    // 0 is accepted although no file has that number; it makes SearchOrder come back empty.
    if (refNum != 0 && !FindResFile(refNum)) {
        SetResError(resFNotFound);
        return;
    }
    tb::Resources().current = refNum;
    SetResError(noErr);
}

short FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    std::string path;
    if (!spec) {
        SetResError(paramErr);
        return -1;
    }
    if (!tb::SpecToPosixPath(*spec, path)) {
        SetResError(dirNFErr);
        return -1;
    }
    tb::ResourceState& s = tb::Resources();
    for (auto& f : s.chain) {
        if (f->path == path) { // already open: its number, and the current file stays
            SetResError(noErr);
            return f->refNum;
        }
    }
    std::vector<UInt8> bytes;
    OSErr err = tb::ReadWholeFile(path, bytes);
    if (err != noErr) {
        SetResError(err);
        return -1;
    }
    tb::ResourceFork fork;
    if (tb::ReadResourceFork(bytes.data(), bytes.size(), fork) != tb::kResForkOK) {
        SetResError(mapReadErr);
        return -1;
    }
    // Write access is tested only when the caller did not ask for read-only. Without it, the two
    // explicit write permissions fail below, while other values continue with a read-only file.
    bool writable = permission != fsRdPerm && tb::CanWrite(path);
    if (!writable && (permission == fsWrPerm || permission == fsRdWrPerm)) {
        SetResError(permErr);
        return -1;
    }
    // The file's own read-only attribute does not make the open fail, even when writing was asked
    // for; it makes a later WriteResFile with changes answer wrPermErr.
    if (fork.fileAttributes & mapReadOnly) writable = false;

    auto file = std::make_unique<ResFile>();
    // The steps that answer with an error code are all behind us, so a refused open uses up no
    // number and leaves the chain and the current file unchanged.
    file->refNum = tb::NewRefNum();
    file->path = path;
    file->writable = writable;
    file->attributes = fork.fileAttributes;
    for (tb::ResourceEntry& e : fork.resources) {
        tb::Resource r;
        r.type = e.type;
        r.id = e.id;
        r.hasName = e.hasName;
        r.name = std::move(e.name);
        // What was just read matches the disk, so a changed bit stored in the file is dropped;
        // otherwise IsDirty would ask for a rewrite at once.
        r.attributes = UInt8(e.attributes & ~resChanged);
        r.data = std::move(e.data);
        file->resources.push_back(std::move(r));
    }
    // The number is read before the next line moves `file` into the chain and leaves the pointer
    // empty.
    s.current = file->refNum;
    s.chain.push_back(std::move(file));
    SetResError(noErr);
    return s.current;
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
    (void)creator; // Finder information comes from the file name's extension
    (void)fileType;
    (void)scriptTag;
    std::string path;
    if (!spec) {
        SetResError(paramErr);
        return;
    }
    if (!tb::SpecToPosixPath(*spec, path)) {
        SetResError(dirNFErr);
        return;
    }
    std::vector<UInt8> existing;
    // An existing file of zero length passes this test and receives an empty resource map.
    if (tb::ReadWholeFile(path, existing) == noErr && !existing.empty()) {
        // Our resource files are whole files: one with contents is never overwritten.
        SetResError(dupFNErr);
        return;
    }
    std::vector<UInt8> bytes;
    tb::WriteResourceFork(tb::ResourceFork(), bytes);
    SetResError(tb::WriteWholeFile(path, bytes));
}

void CloseResFile(short refNum) {
    if (refNum == 0) { // the system file stays open
        SetResError(noErr);
        return;
    }
    tb::ResourceState& s = tb::Resources();
    for (size_t i = 0; i < s.chain.size(); ++i) {
        if (s.chain[i]->refNum != refNum) continue;
        // Writing comes first because DropFile disposes the handles without saving them. The file
        // leaves the chain even when the write fails, and ResError then carries that error.
        const OSErr err = tb::WriteResFile(*s.chain[i]);
        tb::DropFile(i);
        SetResError(err);
        return;
    }
    SetResError(resFNotFound);
}

void UpdateResFile(short refNum) {
    ResFile* file = FindResFile(refNum);
    // No open file has the number 0, so 0 gives resFNotFound here, unlike in CloseResFile.
    SetResError(file ? tb::WriteResFile(*file) : OSErr(resFNotFound));
}

OSErr ResError(void) {
    return tb::Resources().resError;
}

void SetResLoad(Boolean load) {
    tb::Resources().resLoad = load != 0;
}

long TBRes_OpenFiles(void) {
    return long(tb::Resources().chain.size());
}
