// Reading and writing QT atom containers, and the QuickTime VR node and world records in them.
#include "quicktime/format/VRAtoms.h"

#include "internal/ByteOrder.h"

namespace tb::qtf {

namespace {

constexpr uint32_t kSean = 0x7365616E; // 'sean'
constexpr size_t kContainerHead = 12;
constexpr size_t kAtomHead = 20;

bool ReadAtom(const uint8_t* p, size_t size, VRAtom& atom, int depth) {
    // The root is at depth 0, so 33 levels are accepted; the limit bounds the recursion for deeply
    // nested input.
    if (size < kAtomHead || depth > 32) return false;
    const uint32_t atomSize = ReadBE32(p);
    if (atomSize < kAtomHead || atomSize > size) return false;
    atom.type = ReadBE32(p + 4);
    atom.id = ReadBE32(p + 8);
    const uint16_t childCount = ReadBE16(p + 14);
    const uint8_t* body = p + kAtomHead;
    size_t left = atomSize - kAtomHead;
    // An atom holds either data or children: without children, everything after its head is data.
    if (childCount == 0) {
        atom.data.assign(body, body + left);
        return true;
    }
    for (uint16_t i = 0; i < childCount; ++i) {
        VRAtom child;
        if (!ReadAtom(body, left, child, depth + 1)) return false;
        // The child's size was checked by the call above to be at least a head and at most what is
        // left, so neither the step nor the subtraction can run past the parent. Bytes left over
        // after the last child are ignored.
        const uint32_t used = ReadBE32(body);
        body += used;
        left -= used;
        atom.children.push_back(std::move(child));
    }
    return true;
}

void WriteAtom(const VRAtom& atom, std::vector<uint8_t>& out) {
    // The start is kept as an index, not a pointer, because appending may move the buffer. The
    // size is filled in at the end, when the children's lengths are known.
    const size_t start = out.size();
    AppendBE32(out, 0);
    AppendBE32(out, atom.type);
    AppendBE32(out, atom.id);
    AppendBE16(out, 0);
    AppendBE16(out, uint16_t(atom.children.size()));
    AppendBE32(out, 0);
    // Data of an atom that has children is not written, matching how the reader tells the two
    // apart.
    if (atom.children.empty())
        out.insert(out.end(), atom.data.begin(), atom.data.end());
    else
        for (const VRAtom& child : atom.children)
            WriteAtom(child, out);
    WriteBE32(out.data() + start, uint32_t(out.size() - start));
}

VRAtom Leaf(uint32_t type, uint32_t id, std::vector<uint8_t> data) {
    VRAtom a;
    a.type = type;
    a.id = id;
    a.data = std::move(data);
    return a;
}

// A string atom ('vrsg'): usage, length, then the characters.
std::vector<uint8_t> StringOf(const VRAtom* s) {
    // A missing atom, a short one or a length beyond the data all give an empty string. With 9
    // bytes of data a length of 5 is accepted and 6 is not.
    if (!s || s->data.size() < 4) return {};
    const size_t n = ReadBE16(s->data.data() + 2);
    if (n > s->data.size() - 4) return {};
    return std::vector<uint8_t>(s->data.begin() + 4, s->data.begin() + 4 + long(n));
}

} // namespace

const VRAtom* VRAtom::Child(uint32_t childType, uint32_t childID) const {
    // The result points into this atom's children, so it holds only while they are neither changed
    // nor destroyed.
    for (const VRAtom& c : children)
        if (c.type == childType && (childID == 0 || c.id == childID)) return &c;
    return nullptr;
}

std::vector<const VRAtom*> VRAtom::ChildrenOf(uint32_t childType) const {
    std::vector<const VRAtom*> found;
    for (const VRAtom& c : children)
        if (c.type == childType) found.push_back(&c);
    return found;
}

bool ReadAtomContainer(const uint8_t* bytes, size_t size, VRAtom& root) {
    root = VRAtom();
    if (!bytes || size < kContainerHead + kAtomHead) return false;
    // The 12-byte head is skipped without being examined. After a failure the root may hold part
    // of the tree.
    if (!ReadAtom(bytes + kContainerHead, size - kContainerHead, root, 0)) return false;
    return root.type == kSean;
}

std::vector<uint8_t> WriteAtomContainer(const VRAtom& root) {
    std::vector<uint8_t> out(kContainerHead, 0);
    // A copy is changed, so callers may leave the root's type and id unset, as BuildVRWorld does.
    VRAtom sean = root;
    sean.type = kSean;
    sean.id = 1;
    WriteAtom(sean, out);
    return out;
}

bool ReadVRNode(const uint8_t* bytes, size_t size, VRNode& node) {
    node = VRNode();
    VRAtom root;
    if (!ReadAtomContainer(bytes, size, root)) return false;
    const VRAtom* header = root.Child(0x6E646864, 1); // 'ndhd'
    // The node is filled only after this test, so a failure leaves it at its defaults.
    if (!header || header->data.size() < 28) return false;
    node.type = ReadBE32(header->data.data() + 4);
    node.id = ReadBE32(header->data.data() + 8);
    node.info.assign(bytes, bytes + size);
    // A node without hot spots is still valid and gets an empty list.
    if (const VRAtom* parent = root.Child(0x68737061, 1)) {         // 'hspa'
        for (const VRAtom* hots : parent->ChildrenOf(0x686F7473)) { // 'hots'
            VRHotSpot spot;
            spot.id = hots->id;
            // This type stays when the information atom is absent or too short; the hot spot is
            // listed all the same, with an empty rectangle.
            spot.type = 0x756E6466;                                                                 // 'undf'
            if (const VRAtom* info = hots->Child(0x6873696E, 0); info && info->data.size() >= 68) { // 'hsin'
                const uint8_t* d = info->data.data();
                spot.type = ReadBE32(d + 4);
                // The four 16-bit values lie at bytes 48 to 55 and are signed, so coordinates may
                // be negative.
                for (int i = 0; i < 4; ++i)
                    spot.rect[i] = int16_t(ReadBE16(d + 48 + 2 * i));
            }
            if (const VRAtom* link = hots->Child(0x6C696E6B, 0); link && link->data.size() >= 72) // 'link'
                spot.destination = ReadBE32(link->data.data() + 4);
            // If the URL atom's ID is 5, the string is the sibling with ID 5; an ID of 0 would
            // match the first string atom.
            if (const VRAtom* url = hots->Child(0x75726C20, 0))        // 'url ': its ID names the string
                spot.url = StringOf(hots->Child(0x76727367, url->id)); // 'vrsg'
            node.hotSpots.push_back(std::move(spot));
        }
    }
    return true;
}

std::vector<uint8_t> BuildVRWorld(const std::vector<VRNode>& nodes) {
    VRAtom root;
    std::vector<uint8_t> header;
    AppendBE16(header, 2); // version 2.0
    AppendBE16(header, 0);
    AppendBE32(header, 0); // no name
    // The first node in the list becomes the default, so the caller's order matters; an empty list
    // gives 0.
    AppendBE32(header, nodes.empty() ? 0 : nodes.front().id);
    AppendBE32(header, 0); // world flags
    AppendBE32(header, 0);
    AppendBE32(header, 0);
    root.children.push_back(Leaf(0x76727363, 1, header)); // 'vrsc'
    VRAtom parent;
    parent.type = 0x76726E70; // 'vrnp'
    parent.id = 1;
    for (const VRNode& n : nodes) {
        std::vector<uint8_t> location;
        AppendBE32(location, n.type);
        // The node's ID is carried as the atom's ID and its type as the only data, making each
        // leaf 24 bytes. For one node the parent takes 44 bytes, the header leaf 44 and the root
        // 108, so the container is 120 bytes long.
        parent.children.push_back(Leaf(0x76726E69, n.id, location)); // 'vrni'
    }
    // The parent is moved into the root only once complete, and left out when there are no nodes.
    if (!parent.children.empty()) root.children.push_back(std::move(parent));
    return WriteAtomContainer(root);
}

} // namespace tb::qtf
