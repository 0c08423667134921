// The classic resource-file format, read and written whole: a header, a data area of length-prefixed
// resource bodies, and the map (types, references, names), all big-endian. Standalone (the resource
// compiler links it); every read is bounded, so a damaged file gives an error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tb {

constexpr int kResForkOK = 0;
constexpr int kResForkDamaged = -199;  // mapReadErr
constexpr int kResForkTooLarge = -194; // addResFailed: offsets no longer fit the format's fields

// Resource attribute bits, and the file attribute bits the map carries.
enum : uint8_t {
    kResSysHeap = 64,
    kResPurgeable = 32,
    kResLocked = 16,
    kResProtected = 8,
    kResPreload = 4,
    kResChanged = 2,
};
enum : uint16_t { kMapReadOnly = 128, kMapCompact = 64, kMapChanged = 32 };

struct ResourceEntry {
    uint32_t type = 0;
    int16_t id = 0;
    bool hasName = false;
    std::string name; // Mac Roman bytes, at most 255
    uint8_t attributes = 0;
    std::vector<uint8_t> data;
};

struct ResourceFork {
    uint16_t fileAttributes = 0;
    std::vector<ResourceEntry> resources; // in map order: grouped by type
};

// Parses a whole resource file. kResForkDamaged when any offset, count or length leaves the file.
int ReadResourceFork(const uint8_t* bytes, size_t size, ResourceFork& fork);

// Writes the file: types in order of first appearance, each type's resources in their order. The
// changed bits (resource and map) are not written. kResForkTooLarge when the format cannot hold it.
int WriteResourceFork(const ResourceFork& fork, std::vector<uint8_t>& out);

} // namespace tb
