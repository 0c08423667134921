// The QuickTime VR data of a movie: each sample of its 'qtvr' track is a node's information, held
// as a QT atom container (a 12-byte head, then the 'sean' root and its child atoms, each with a
// 20-byte head). This reads such a container into a tree, bounded by every atom's own size, and writes
// one back, for the VR world and node information that QuickTime VR hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tb::qtf {

struct VRAtom {
    uint32_t type = 0;
    uint32_t id = 0;
    std::vector<uint8_t> data; // a leaf's data
    std::vector<VRAtom> children;
    const VRAtom* Child(uint32_t type, uint32_t id) const; // id 0: the first of the type
    std::vector<const VRAtom*> ChildrenOf(uint32_t type) const;
};

// False for bytes that are not a well-formed container.
bool ReadAtomContainer(const uint8_t* bytes, size_t size, VRAtom& root);
std::vector<uint8_t> WriteAtomContainer(const VRAtom& root);

// A node as QuickTime VR uses it.
struct VRHotSpot {
    uint32_t id = 0;
    uint32_t type = 0;              // 'link', 'url ', 'undf'...
    int16_t rect[4] = {0, 0, 0, 0}; // top, left, bottom, right in the movie's natural coordinates
    uint32_t destination = 0;       // a link's node
    std::vector<uint8_t> url;       // a URL hot spot's characters
};
struct VRNode {
    uint32_t id = 0;
    uint32_t type = 0; // 'pano', 'obje'
    std::vector<VRHotSpot> hotSpots;
    std::vector<uint8_t> info; // the node's container as stored
};
// A node from its information container (its 'ndhd' header and 'hspa' hot spots); false when the
// container has no node header.
bool ReadVRNode(const uint8_t* bytes, size_t size, VRNode& node);
// The VR world's container: a 'vrsc' header naming the default node, and a 'vrni' atom per node
// under 'vrnp'.
std::vector<uint8_t> BuildVRWorld(const std::vector<VRNode>& nodes);

} // namespace tb::qtf
