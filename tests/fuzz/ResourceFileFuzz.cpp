// The resource-file reader: the input parsed as a resource file, written again and read back (the
// same resources must come out), then opened through the Resource Manager and walked by type and
// index, as the plug-in walks its own and the host's resource files.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "Files.h"
#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "resources/ResourceFork.h"

namespace {

// Writing groups a type's resources together; within a type the order stays.
std::vector<tb::ResourceEntry> ByType(std::vector<tb::ResourceEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const tb::ResourceEntry& x, const tb::ResourceEntry& y) { return x.type < y.type; });
    return entries;
}

bool SameResources(const tb::ResourceFork& first, const tb::ResourceFork& second) {
    const std::vector<tb::ResourceEntry> a = ByType(first.resources), b = ByType(second.resources);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const tb::ResourceEntry& x = a[i];
        const tb::ResourceEntry& y = b[i];
        if (x.type != y.type || x.id != y.id || x.hasName != y.hasName || x.name != y.name ||
            x.data != y.data)
            return false;
    }
    return true;
}

// A file of this process for the Resource Manager's turn.
const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/kv_fuzz_res_" + std::to_string(getpid());
    }();
    return path;
}

void ThroughTheResourceManager(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return;
    FSSpec spec;
    if (TBFiles_PathToFSSpec(ScratchPath().c_str(), &spec) != noErr) return;
    const short saved = CurResFile();
    const short file = FSpOpenResFile(&spec, fsRdPerm);
    if (file > 0) {
        UseResFile(file);
        const short types = Count1Types();
        for (short t = 1; t <= types && t <= 32; ++t) {
            ResType type = 0;
            Get1IndType(&type, t);
            const short count = Count1Resources(type);
            for (short i = 1; i <= count && i <= 32; ++i) {
                Handle h = Get1IndResource(type, i);
                if (!h) continue;
                short id = 0;
                ResType again = 0;
                Str255 name;
                GetResInfo(h, &id, &again, name);
                GetResAttrs(h);
                GetResourceSizeOnDisk(h);
                Get1Resource(type, id);
                if (name[0]) Get1NamedResource(type, name);
                ReleaseResource(h);
            }
        }
        CloseResFile(file);
    }
    UseResFile(saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::ResourceFork fork;
    if (tb::ReadResourceFork(data, size, fork) == tb::kResForkOK) {
        std::vector<uint8_t> out;
        if (tb::WriteResourceFork(fork, out) == tb::kResForkOK) {
            tb::ResourceFork again;
            if (tb::ReadResourceFork(out.data(), out.size(), again) != tb::kResForkOK) __builtin_trap();
            if (!SameResources(fork, again)) __builtin_trap();
        }
    }
    const long live = TBMem_LiveHandles();
    ThroughTheResourceManager(data, size);
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
