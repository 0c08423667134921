// Reading and writing the classic resource-file format (layout in ResourceFork.h).
#include "resources/ResourceFork.h"

#include <map>

#include "internal/ByteOrder.h"

namespace tb {

namespace {

constexpr size_t kDataStart = 256; // header plus the reserved system and application areas
// The sum of the header copy (16), next map (4), file reference (2), attributes (2) and the
// offsets of the type and name lists (2 each).
constexpr size_t kMapHeaderSize = 28;
// An id (2), name offset (2), attributes (1), data offset (3) and four bytes that are skipped on
// reading and written as zero.
constexpr size_t kRefSize = 12;
constexpr uint32_t kMaxDataOffset = 0xFFFFFF; // 24-bit field
constexpr uint16_t kNoName = 0xFFFF;

// Expects `map` to stand at the start of a reference. `data` is moved to the body, so its earlier
// position does not matter to the caller.
int ReadReference(BEReader& map, size_t nameListOffset, BEReader& data, uint32_t type, ResourceEntry& entry) {
    entry.type = type;
    entry.id = map.S16();
    const uint16_t nameOffset = map.U16();
    entry.attributes = map.U8();
    const uint32_t dataOffset = map.U24();
    map.Skip(4);
    if (!map.ok()) return kResForkDamaged;

    if (nameOffset != kNoName) {
        BEReader names(map.Data(), map.Size());
        // Name offsets count from the name list, which itself is placed from the start of the map.
        // With the list at 50 and an offset of 6, the length byte is at 56 and the text starts at
        // 57.
        names.Seek(nameListOffset + nameOffset);
        const uint8_t length = names.U8();
        const uint8_t* text = names.Bytes(length);
        if (!names.ok()) return kResForkDamaged;
        entry.hasName = true;
        entry.name.assign(reinterpret_cast<const char*>(text), length);
    }

    // The offset leads to the four-byte length, and the body follows directly after it.
    data.Seek(dataOffset);
    const uint32_t length = data.U32();
    const uint8_t* body = data.Bytes(length);
    if (!data.ok()) return kResForkDamaged;
    entry.data.assign(body, body + length);
    return kResForkOK;
}

} // namespace

// `fork` is emptied first and filled as the map is read. After damage it may hold the entries
// found so far, so its contents count only with kResForkOK.
int ReadResourceFork(const uint8_t* bytes, size_t size, ResourceFork& fork) {
    fork = ResourceFork();
    BEReader header(bytes, size);
    // The fields are widened to 64 bits so that the sums of offset and length below cannot wrap
    // around and pass the size test.
    const uint64_t dataOffset = header.U32();
    const uint64_t mapOffset = header.U32();
    const uint64_t dataLength = header.U32();
    const uint64_t mapLength = header.U32();
    if (!header.ok() || dataOffset + dataLength > size || mapOffset + mapLength > size)
        return kResForkDamaged;

    // Each reader covers just its own area, so the offsets inside the map and data are relative to
    // that area and cannot reach into the other parts of the file.
    BEReader data(bytes + dataOffset, size_t(dataLength));
    BEReader map(bytes + mapOffset, size_t(mapLength));
    // Skips the header copy (16), next map (4) and file reference (2) to reach the file
    // attributes.
    map.Seek(22);
    fork.fileAttributes = map.U16();
    const size_t typeListOffset = map.U16();
    const size_t nameListOffset = map.U16();
    map.Seek(typeListOffset);
    const uint16_t typeCount = uint16_t(map.U16() + 1); // stored as count - 1; 0xFFFF is an empty map
    if (!map.ok()) return kResForkDamaged;

    // In a sound file no two references share map bytes and no two bodies share data bytes; holding a
    // damaged file to that keeps overlapping lists from multiplying into huge allocations.
    uint64_t refBytes = 0;
    uint64_t bodyBytes = 0;
    for (uint16_t t = 0; t < typeCount; ++t) {
        // Two bytes of count come before the eight-byte type entries, so the second type (t = 1)
        // is at 10 from the start of the type list.
        map.Seek(typeListOffset + 2 + size_t(t) * 8);
        const uint32_t type = map.U32();
        // Also stored as count - 1. The addition is done in size_t, so 0xFFFF gives 65536 and not
        // 0.
        const size_t refCount = size_t(map.U16()) + 1;
        const size_t refListOffset = map.U16();
        refBytes += refCount * kRefSize;
        // The total is tested before the references are visited, so a false count ends here and
        // not after thousands of rounds.
        if (!map.ok() || refBytes > mapLength) return kResForkDamaged;
        for (size_t r = 0; r < refCount; ++r) {
            BEReader ref(map.Data(), map.Size());
            // Reference lists are placed from the start of the type list, not of the map. With one
            // type the writer puts the first list at 2 + 8 = 10.
            ref.Seek(typeListOffset + refListOffset + r * kRefSize);
            ResourceEntry entry;
            if (ReadReference(ref, nameListOffset, data, type, entry) != kResForkOK) return kResForkDamaged;
            // The 4 is the length in front of each body, which makes empty resources count too.
            bodyBytes += 4 + entry.data.size();
            if (bodyBytes > dataLength) return kResForkDamaged;
            fork.resources.push_back(std::move(entry));
        }
    }
    return kResForkOK;
}

int WriteResourceFork(const ResourceFork& fork, std::vector<uint8_t>& out) {
    // Group the resources by type, in order of first appearance.
    std::vector<uint32_t> types;
    // The map finds a type's list, while `types` keeps the order of appearance that the map would
    // lose. The pointers refer to entries of `fork`, which is not changed here.
    std::map<uint32_t, std::vector<const ResourceEntry*>> byType;
    for (const ResourceEntry& e : fork.resources) {
        auto& list = byType[e.type];
        if (list.empty()) types.push_back(e.type);
        list.push_back(&e);
    }
    if (types.size() > 0x10000) return kResForkTooLarge;

    std::vector<uint8_t> dataArea;
    std::vector<uint8_t> refLists;
    std::vector<uint8_t> names;
    std::vector<uint8_t> typeList;
    // With no resources this stores 0xFFFF, which the reader takes as an empty map.
    AppendBE16(typeList, uint16_t(types.size() - 1));
    // The number of types is already known, so list offsets can be written while the lists are
    // still growing. Two types, the first with three resources, give offsets 18 and 18 + 36 = 54.
    const size_t refListsStart = 2 + types.size() * 8; // from the start of the type list
    for (uint32_t type : types) {
        const auto& list = byType[type];
        if (list.size() > 0x10000 || refListsStart + refLists.size() > 0xFFFF) return kResForkTooLarge;
        AppendBE32(typeList, type);
        AppendBE16(typeList, uint16_t(list.size() - 1));
        AppendBE16(typeList, uint16_t(refListsStart + refLists.size()));
        for (const ResourceEntry* e : list) {
            // Only the start of a body has to fit in the 24-bit field; the body itself may extend
            // beyond that limit.
            if (dataArea.size() > kMaxDataOffset || e->name.size() > 255) return kResForkTooLarge;
            uint16_t nameOffset = kNoName;
            if (e->hasName) {
                // 0xFFFF is the mark for no name, so the last offset a name can have is 0xFFFE.
                if (names.size() >= kNoName) return kResForkTooLarge;
                nameOffset = uint16_t(names.size());
                AppendBE8(names, uint8_t(e->name.size()));
                AppendBytes(names, e->name.data(), e->name.size());
            }
            AppendBE16(refLists, uint16_t(e->id));
            AppendBE16(refLists, nameOffset);
            AppendBE8(refLists, uint8_t(e->attributes & ~kResChanged));
            // The offset is taken before this body is appended; after the append it would point to
            // the next one.
            AppendBE24(refLists, uint32_t(dataArea.size()));
            AppendBE32(refLists, 0);
            AppendBE32(dataArea, uint32_t(e->data.size()));
            AppendBytes(dataArea, e->data.data(), e->data.size());
        }
    }
    // For a single resource this is 28 + 10 + 12 = 50.
    const size_t nameListOffset = kMapHeaderSize + typeList.size() + refLists.size();
    if (nameListOffset > 0xFFFF) return kResForkTooLarge;
    const size_t mapLength = nameListOffset + names.size();
    const size_t mapOffset = kDataStart + dataArea.size();
    if (uint64_t(mapOffset) + mapLength > 0xFFFFFFFFu) return kResForkTooLarge;

    std::vector<uint8_t> header;
    AppendBE32(header, uint32_t(kDataStart));
    AppendBE32(header, uint32_t(mapOffset));
    AppendBE32(header, uint32_t(dataArea.size()));
    AppendBE32(header, uint32_t(mapLength));

    // The output is touched only after the size checks, so kResForkTooLarge leaves the caller's
    // vector as it was.
    out.clear();
    out.reserve(mapOffset + mapLength);
    AppendBytes(out, header.data(), header.size());
    // Pads the 16-byte header with zeros up to the start of the data area.
    out.resize(kDataStart, 0);
    AppendBytes(out, dataArea.data(), dataArea.size());
    AppendBytes(out, header.data(), header.size()); // the map's copy of the header
    AppendBE32(out, 0);                             // next map (in memory only)
    AppendBE16(out, 0);                             // file reference (in memory only)
    AppendBE16(out, uint16_t(fork.fileAttributes & ~kMapChanged));
    AppendBE16(out, uint16_t(kMapHeaderSize));
    AppendBE16(out, uint16_t(nameListOffset));
    AppendBytes(out, typeList.data(), typeList.size());
    AppendBytes(out, refLists.data(), refLists.size());
    AppendBytes(out, names.data(), names.size());
    return kResForkOK;
}

} // namespace tb
