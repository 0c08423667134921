// Atom containers over their stored bytes. Every call first reads the whole tree out of the handle,
// checking each size against its parent, so no call ever reads outside the container; then it works on
// that map and edits the bytes in place (sizes of every ancestor kept right).
#include <cstring>
#include <vector>

#include "AtomContainers.h"
#include "MacMemory.h"
#include "internal/ByteOrder.h"

namespace {

// Atoms form a tree packed into one big-endian handle block, and callers name an atom by the byte
// offset of its header. Lookups walk the Tree that ReadTree builds. Edits are checked against it
// first, then Splice opens or closes a gap, and the enclosing sizes and the parent's child count
// are patched to match. The Tree is a snapshot, so after an edit only offsets in front of the
// edited spot are still right, and offsets kept by a caller go stale in the same way.
constexpr size_t kHeaderSize = 12;     // 10 reserved bytes and the lock count
// This order puts the size at 0, the type at 4, the ID at 8 and the child count at 14, the offsets
// used throughout.
constexpr size_t kAtomHeaderSize = 20; // size, type, ID, reserved, child count, reserved
constexpr size_t kLockCountOffset = 10;
// 12 + 20 = 32 bytes, a header and a root without children; ReadTree refuses a smaller block.
constexpr size_t kEmptyContainerSize = kHeaderSize + kAtomHeaderSize;
constexpr OSType kRootType = 0x7365616E; // 'sean'

// The offset counts from the start of the handle's block, so it stays good when the Memory Manager
// moves the block. The parent and children are indexes into Tree::nodes, with -1 as the parent of
// the root.
struct Node {
    size_t offset = 0;
    size_t size = 0;
    QTAtomType type = 0;
    QTAtomID id = 0;
    int parent = -1;
    std::vector<int> children;
    // An atom with neither children nor data is a leaf too, which is why inserting below an atom
    // also checks that its DataSize is 0.
    bool IsLeaf() const { return children.empty(); }
    size_t DataOffset() const { return offset + kAtomHeaderSize; }
    size_t DataSize() const { return size - kAtomHeaderSize; }
};

struct Tree {
    std::vector<Node> nodes; // [0] is the root
};

bool IsLiveHandle(Handle h) {
    return h && IsHandleValid(h) && *h;
}

uint8_t* Bytes(QTAtomContainer c) {
    return reinterpret_cast<uint8_t*>(*c);
}

// Reads the tree breadth first (no recursion, so a deep container cannot exhaust the stack).
OSErr ReadTree(QTAtomContainer c, Tree& tree) {
    if (!IsLiveHandle(c)) return paramErr;
    const size_t total = size_t(GetHandleSize(c));
    if (total < kEmptyContainerSize) return invalidAtomContainerErr;
    const uint8_t* b = Bytes(c);
    Node root;
    root.offset = kHeaderSize;
    root.size = tb::ReadBE32(b + kHeaderSize);
    root.type = QTAtomType(tb::ReadBE32(b + kHeaderSize + 4));
    root.id = QTAtomID(SInt32(tb::ReadBE32(b + kHeaderSize + 8)));
    // The root must span exactly what follows the header, for example 20 bytes in a 32-byte
    // container. This ties the size in the bytes to the real handle size, and the checks on the
    // children below rest on it.
    if (root.size != total - kHeaderSize || OSType(root.type) != kRootType) return invalidAtomContainerErr;
    tree.nodes.clear();
    tree.nodes.push_back(root);
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        // Copied out instead of held by reference, because pushing a child onto nodes can
        // reallocate the vector.
        const size_t start = tree.nodes[i].offset;
        const size_t end = start + tree.nodes[i].size;
        const unsigned count = tb::ReadBE16(b + start + 14);
        size_t pos = start + kAtomHeaderSize;
        for (unsigned k = 0; k < count; ++k) {
            // pos never passes end, so the subtraction cannot wrap, and a full header is known to
            // be there before its fields are read.
            if (end - pos < kAtomHeaderSize) return invalidAtomContainerErr;
            Node child;
            child.offset = pos;
            child.size = tb::ReadBE32(b + pos);
            // A child must hold its own header and fit in what its parent has left. A 64-byte
            // parent has 44 bytes for children; after a 24-byte child, 20 are left, room for one
            // more bare header. The lower bound also keeps pos moving forward.
            if (child.size < kAtomHeaderSize || child.size > end - pos) return invalidAtomContainerErr;
            child.type = QTAtomType(tb::ReadBE32(b + pos + 4));
            child.id = QTAtomID(SInt32(tb::ReadBE32(b + pos + 8)));
            child.parent = int(i);
            // The child's index is the size of nodes before the push, so this line has to come
            // before the next one.
            tree.nodes[i].children.push_back(int(tree.nodes.size()));
            tree.nodes.push_back(child);
            pos += child.size;
        }
        // A parent's children fill it exactly; a leaf's bytes after its header are its data. The root
        // holds atoms only.
        if ((count || i == 0) && pos != end) return invalidAtomContainerErr;
    }
    return noErr;
}

// The node an atom value names: 0 the container's root, otherwise the offset of an atom header.
int FindNode(const Tree& tree, QTAtom atom) {
    if (atom == kParentAtomIsContainer) return 0;
    // Only the exact start of an atom matches; an offset into the middle of one, or one gone
    // stale, finds nothing and becomes invalidAtomErr in ReadNode.
    for (size_t i = 1; i < tree.nodes.size(); ++i)
        if (QTAtom(tree.nodes[i].offset) == atom) return int(i);
    return -1;
}

OSErr ReadNode(QTAtomContainer c, QTAtom atom, Tree& tree, int& node) {
    const OSErr err = ReadTree(c, tree);
    if (err != noErr) return err;
    node = FindNode(tree, atom);
    return node < 0 ? invalidAtomErr : noErr;
}

// Adds delta to the node and to each ancestor up to the root. Callers start at the atom whose body
// changed: the parent when a child comes or goes, the atom itself when its data is replaced. Those
// headers lie in front of the edited bytes, so the offsets in the old tree still find them after
// Splice.
void AddToSizes(QTAtomContainer c, const Tree& tree, int node, long delta) {
    uint8_t* b = Bytes(c);
    for (int n = node; n >= 0; n = tree.nodes[size_t(n)].parent) {
        const size_t at = tree.nodes[size_t(n)].offset;
        tb::WriteBE32(b + at, uint32_t(long(tb::ReadBE32(b + at)) + delta));
    }
}

// Changes the count alone. It has to be paired with AddToSizes, or the next ReadTree finds that
// the children do not fill the parent and refuses the container.
void SetChildCount(QTAtomContainer c, const Node& node, size_t count) {
    tb::WriteBE16(Bytes(c) + node.offset + 14, uint16_t(count));
}

// Replaces `oldSize` bytes at `at` with `newSize` bytes (the new bytes uninitialised).
OSErr Splice(QTAtomContainer c, size_t at, size_t oldSize, size_t newSize) {
    const size_t total = size_t(GetHandleSize(c));
    const size_t tail = total - at - oldSize;
    // Growing resizes first, as the tail needs the room before it moves; shrinking moves the tail
    // first, as the resize would cut it off. With 56 bytes, at = 32, nothing replaced and 24 new
    // bytes, the block grows to 80 and the 24 tail bytes move from 32 to 56.
    if (newSize > oldSize) {
        SetHandleSize(c, Size(total + newSize - oldSize));
        if (MemError() != noErr) return MemError();
        // Bytes is called again because the resize may have moved the block, and memmove is used
        // because the two ranges can overlap.
        std::memmove(Bytes(c) + at + newSize, Bytes(c) + at + oldSize, tail);
    } else if (newSize < oldSize) {
        std::memmove(Bytes(c) + at + newSize, Bytes(c) + at + oldSize, tail);
        SetHandleSize(c, Size(total - (oldSize - newSize)));
        if (MemError() != noErr) return MemError();
    }
    return noErr;
}

// Type and ID together must be unique among siblings; the same ID under another type, or below
// another parent, is no clash.
bool IDTaken(const Tree& tree, const Node& parent, QTAtomType type, QTAtomID id) {
    for (int k : parent.children)
        if (tree.nodes[size_t(k)].type == type && tree.nodes[size_t(k)].id == id) return true;
    return false;
}

// An ID of 0 asks for one that no sibling of that type has.
QTAtomID FreeID(const Tree& tree, const Node& parent, QTAtomType type) {
    // Finds the lowest free ID from 1 up: with 1, 2 and 4 taken it answers 3. It ends because a
    // parent has at most 65535 children.
    QTAtomID id = 1;
    while (IDTaken(tree, parent, type, id))
        ++id;
    return id;
}

size_t CountOfType(const Tree& tree, const Node& parent, QTAtomType type) {
    size_t n = 0;
    // Type 0 counts the children of all types.
    for (int k : parent.children)
        if (type == 0 || tree.nodes[size_t(k)].type == type) ++n;
    return n;
}

// Inserts a whole atom (header and body) as a child of `node`, before the index-th sibling of its type
// (index 0 or one past the last: after every child). Answers its offset.
OSErr InsertAtomBytes(QTAtomContainer c, const Tree& tree, int node, QTAtomType type, long index,
                      const uint8_t* atom, size_t atomSize, QTAtom* placed) {
    const Node& parent = tree.nodes[size_t(node)];
    if (parent.children.size() >= 0xFFFF) return paramErr; // the child count is 16 bits
    // The end of the parent is the default place, kept when no sibling matches the index below.
    size_t at = parent.offset + parent.size;
    long seen = 0;
    for (int k : parent.children) {
        const Node& child = tree.nodes[size_t(k)];
        // seen counts only siblings of this type, from 1. For children A, B, A, inserting an A at
        // index 2 puts it before the third child, while index 0 or 3 matches nothing and appends.
        if (child.type == type && ++seen == index) {
            at = child.offset;
            break;
        }
    }
    // The root's new size must fit in 31 bits. This is checked before Splice, so a refusal leaves
    // the container untouched, and written as a subtraction so that the sum itself cannot
    // overflow.
    if (long(tb::ReadBE32(Bytes(c) + tree.nodes[0].offset)) > 0x7FFFFFFF - long(atomSize)) return memFullErr;
    const OSErr err = Splice(c, at, 0, atomSize);
    if (err != noErr) return err;
    std::memcpy(Bytes(c) + at, atom, atomSize);
    AddToSizes(c, tree, node, long(atomSize));
    // parent belongs to the tree read before the edit, so its child count is still the old one.
    SetChildCount(c, parent, parent.children.size() + 1);
    if (placed) *placed = QTAtom(at);
    return noErr;
}

std::vector<uint8_t> AtomHeader(uint32_t size, QTAtomType type, QTAtomID id, size_t childCount) {
    std::vector<uint8_t> h(kAtomHeaderSize, 0);
    tb::WriteBE32(h.data(), size);
    tb::WriteBE32(h.data() + 4, uint32_t(type));
    tb::WriteBE32(h.data() + 8, uint32_t(id));
    tb::WriteBE16(h.data() + 14, uint16_t(childCount));
    return h;
}

} // namespace

OSErr QTNewAtomContainer(QTAtomContainer* atomData) {
    if (!atomData) return paramErr;
    *atomData = nullptr;
    // The cleared block already has a lock count of 0; only the root's header remains to be
    // written.
    Handle h = NewHandleClear(Size(kEmptyContainerSize));
    if (!h) return MemError() != noErr ? MemError() : memFullErr;
    // The root's size is that of its header alone, 20, which matches the 32 - 12 that ReadTree
    // checks.
    const std::vector<uint8_t> root = AtomHeader(kAtomHeaderSize, QTAtomType(kRootType), 1, 0);
    std::memcpy(*h + kHeaderSize, root.data(), root.size());
    *atomData = h;
    return noErr;
}

OSErr QTDisposeAtomContainer(QTAtomContainer atomData) {
    // Needs a valid handle but not a readable tree, so a container with damaged atoms can still be
    // disposed of.
    if (!atomData || !IsHandleValid(atomData)) return paramErr;
    DisposeHandle(atomData);
    return MemError();
}

// The lock count lives in the header, as QuickTime keeps it; the handle is locked while it is above 0.
OSErr QTLockContainer(QTAtomContainer container) {
    Tree tree;
    const OSErr err = ReadTree(container, tree);
    if (err != noErr) return err;
    uint8_t* count = Bytes(container) + kLockCountOffset;
    const uint16_t n = tb::ReadBE16(count);
    // One more would wrap the 16-bit count to 0 and lose track of the locks held.
    if (n == 0xFFFF) return paramErr;
    tb::WriteBE16(count, uint16_t(n + 1));
    // Only the step from 0 to 1 locks the handle; nested calls just raise the count, and the
    // matching unlock from 1 to 0 releases it.
    if (n == 0) HLock(container);
    return noErr;
}

OSErr QTUnlockContainer(QTAtomContainer container) {
    Tree tree;
    const OSErr err = ReadTree(container, tree);
    if (err != noErr) return err;
    uint8_t* count = Bytes(container) + kLockCountOffset;
    const uint16_t n = tb::ReadBE16(count);
    // Unlocking a container that is not locked succeeds and changes nothing, so the count cannot
    // wrap below 0.
    if (n == 0) return noErr;
    tb::WriteBE16(count, uint16_t(n - 1));
    if (n == 1) HUnlock(container);
    return noErr;
}

OSErr QTInsertChild(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType, QTAtomID id,
                    short index, long dataSize, const void* data, QTAtom* newAtom) {
    if (newAtom) *newAtom = 0;
    Tree tree;
    int node = 0;
    OSErr err = ReadNode(container, parentAtom, tree, node);
    if (err != noErr) return err;
    if (dataSize < 0 || (dataSize > 0 && !data) || index < 0) return paramErr;
    // Keeps header plus data within 31 bits: at most 2147483647 - 20 bytes of data.
    if (dataSize > 0x7FFFFFFF - long(kAtomHeaderSize)) return paramErr;
    const Node& parent = tree.nodes[size_t(node)];
    // An atom holds either data or children. A leaf that has data cannot take a child, while an
    // empty one can and so becomes a parent.
    if (parent.IsLeaf() && parent.DataSize() > 0 && node != 0) return cannotBeLeafAtomErr;
    // With two siblings of the type, index 3 still means after the last; 4 is refused.
    if (size_t(index) > CountOfType(tree, parent, atomType) + 1) return paramErr;
    if (id == 0)
        id = FreeID(tree, parent, atomType);
    else if (IDTaken(tree, parent, atomType, id))
        return duplicateAtomTypeAndIDErr;
    // The whole atom is built in its own buffer before the container grows, so data may point into
    // this very container.
    std::vector<uint8_t> atom = AtomHeader(uint32_t(kAtomHeaderSize + size_t(dataSize)), atomType, id, 0);
    if (dataSize) tb::AppendBytes(atom, data, size_t(dataSize));
    return InsertAtomBytes(container, tree, node, atomType, index, atom.data(), atom.size(), newAtom);
}

OSErr QTInsertChildren(QTAtomContainer container, QTAtom parentAtom, QTAtomContainer childrenContainer) {
    Tree tree, from;
    int node = 0;
    OSErr err = ReadNode(container, parentAtom, tree, node);
    if (err != noErr) return err;
    if ((err = ReadTree(childrenContainer, from)) != noErr) return err;
    const Node& parent = tree.nodes[size_t(node)];
    if (parent.IsLeaf() && parent.DataSize() > 0 && node != 0) return cannotBeLeafAtomErr;
    if (parent.children.size() + from.nodes[0].children.size() > 0xFFFF) return paramErr;
    // All clashes are looked for before the first byte moves, so a duplicate leaves the container
    // unchanged.
    for (int k : from.nodes[0].children)
        if (IDTaken(tree, parent, from.nodes[size_t(k)].type, from.nodes[size_t(k)].id))
            return duplicateAtomTypeAndIDErr;
    // The other container's top level, as it stands, goes after the parent's last child.
    const Node& top = from.nodes[0];
    // Atoms store sizes and not positions, so their bytes can be copied anywhere as they are. The
    // separate copy matters when both arguments are the same container, whose bytes Splice shifts.
    std::vector<uint8_t> body(Bytes(childrenContainer) + top.DataOffset(),
                              Bytes(childrenContainer) + top.offset + top.size);
    if (body.empty()) return noErr;
    const size_t at = parent.offset + parent.size;
    if ((err = Splice(container, at, 0, body.size())) != noErr) return err;
    std::memcpy(Bytes(container) + at, body.data(), body.size());
    AddToSizes(container, tree, node, long(body.size()));
    // Only the top-level atoms count here; the counts of deeper atoms travel inside the copied
    // bytes.
    SetChildCount(container, parent, parent.children.size() + top.children.size());
    return noErr;
}

OSErr QTRemoveAtom(QTAtomContainer container, QTAtom atom) {
    Tree tree;
    int node = 0;
    OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (node == 0) return invalidAtomErr; // the container itself cannot go
    const Node& gone = tree.nodes[size_t(node)];
    const Node& parent = tree.nodes[size_t(gone.parent)];
    // gone and parent refer to the tree in memory, so they stay readable after the atom's bytes
    // have been closed over.
    if ((err = Splice(container, gone.offset, gone.size, 0)) != noErr) return err;
    // Starts at the parent, since the removed atom has no header left to update. Removing a
    // 24-byte atom from a root of 44 leaves 20, an empty root.
    AddToSizes(container, tree, gone.parent, -long(gone.size));
    SetChildCount(container, parent, parent.children.size() - 1);
    return noErr;
}

OSErr QTRemoveChildren(QTAtomContainer container, QTAtom atom) {
    Tree tree;
    int node = 0;
    OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    const Node& parent = tree.nodes[size_t(node)];
    // A leaf keeps its data: it has no children to remove, and that is not an error.
    if (parent.IsLeaf()) return noErr;
    const size_t body = parent.DataSize();
    if ((err = Splice(container, parent.DataOffset(), body, 0)) != noErr) return err;
    AddToSizes(container, tree, node, -long(body));
    // Size and count now both describe an empty leaf, so the atom can take data or new children.
    SetChildCount(container, parent, 0);
    return noErr;
}

short QTCountChildrenOfType(QTAtomContainer container, QTAtom parentAtom, QTAtomType childType) {
    Tree tree;
    int node = 0;
    if (ReadNode(container, parentAtom, tree, node) != noErr) return 0;
    return short(CountOfType(tree, tree.nodes[size_t(node)], childType));
}

QTAtom QTFindChildByIndex(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType, short index,
                          QTAtomID* id) {
    Tree tree;
    int node = 0;
    if (ReadNode(container, parentAtom, tree, node) != noErr || index < 1) return 0;
    short seen = 0;
    for (int k : tree.nodes[size_t(node)].children) {
        const Node& child = tree.nodes[size_t(k)];
        // The index counts from 1 among the children that match, and type 0 matches all of them.
        // For children A, B, A, index 2 of type A is the third child, and index 2 of type 0 is B.
        if ((atomType == 0 || child.type == atomType) && ++seen == index) {
            if (id) *id = child.id;
            return QTAtom(child.offset);
        }
    }
    return 0;
}

QTAtom QTFindChildByID(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType, QTAtomID id,
                       short* index) {
    Tree tree;
    int node = 0;
    if (ReadNode(container, parentAtom, tree, node) != noErr) return 0;
    short seen = 0;
    for (int k : tree.nodes[size_t(node)].children) {
        const Node& child = tree.nodes[size_t(k)];
        // Here the type has to match exactly; 0 is no wildcard as it is in QTFindChildByIndex.
        if (child.type != atomType) continue;
        ++seen;
        if (child.id == id) {
            // The position counts from 1 among siblings of this type, so passing it to
            // QTFindChildByIndex with the same type finds the same atom.
            if (index) *index = seen;
            return QTAtom(child.offset);
        }
    }
    return 0;
}

OSErr QTNextChildAnyType(QTAtomContainer container, QTAtom parentAtom, QTAtom currentChild,
                         QTAtom* nextChild) {
    if (!nextChild) return paramErr;
    *nextChild = 0;
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, parentAtom, tree, node);
    if (err != noErr) return err;
    // take means that the next child visited is the answer. It starts set when the caller passes 0
    // to get the first child, and is set again on passing currentChild.
    bool take = currentChild == 0;
    for (int k : tree.nodes[size_t(node)].children) {
        const QTAtom atom = QTAtom(tree.nodes[size_t(k)].offset);
        if (take) {
            *nextChild = atom;
            return noErr;
        }
        take = atom == currentChild;
    }
    // take still set here means currentChild was the last child, so the walk ends with noErr and
    // 0. Otherwise currentChild is not a child of this parent.
    return take || currentChild == 0 ? noErr : invalidAtomErr;
}

// The types of the children in the order they first appear; 0 after the last (or for none).
OSErr QTGetNextChildType(QTAtomContainer container, QTAtom parentAtom, QTAtomType currentChildType,
                         QTAtomType* nextChildType) {
    if (!nextChildType) return paramErr;
    *nextChildType = 0;
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, parentAtom, tree, node);
    if (err != noErr) return err;
    // Children of types A, B, A give the list A, B, so a walk answers A, then B, then 0, and
    // repeated types do not send it round in a circle.
    std::vector<QTAtomType> types;
    for (int k : tree.nodes[size_t(node)].children) {
        const QTAtomType t = tree.nodes[size_t(k)].type;
        bool known = false;
        for (QTAtomType seen : types)
            known = known || seen == t;
        if (!known) types.push_back(t);
    }
    bool take = currentChildType == 0;
    for (QTAtomType t : types) {
        if (take) {
            *nextChildType = t;
            return noErr;
        }
        take = t == currentChildType;
    }
    // A current type that no child has ends here as well, with 0 and noErr, the same as the end of
    // the list.
    return noErr;
}

QTAtom QTGetAtomParent(QTAtomContainer container, QTAtom childAtom) {
    Tree tree;
    int node = 0;
    if (ReadNode(container, childAtom, tree, node) != noErr || node == 0) return 0;
    const int parent = tree.nodes[size_t(node)].parent;
    return parent == 0 ? kParentAtomIsContainer : QTAtom(tree.nodes[size_t(parent)].offset);
}

OSErr QTGetAtomTypeAndID(QTAtomContainer container, QTAtom atom, QTAtomType* atomType, QTAtomID* id) {
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (atomType) *atomType = tree.nodes[size_t(node)].type;
    if (id) *id = tree.nodes[size_t(node)].id;
    return noErr;
}

OSErr QTSetAtomID(QTAtomContainer container, QTAtom atom, QTAtomID newID) {
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (node == 0) return invalidAtomErr;
    const Node& n = tree.nodes[size_t(node)];
    // Has to come before the duplicate check, which would find the atom itself.
    if (n.id == newID) return noErr;
    if (IDTaken(tree, tree.nodes[size_t(n.parent)], n.type, newID)) return duplicateAtomTypeAndIDErr;
    tb::WriteBE32(Bytes(container) + n.offset + 8, uint32_t(newID));
    return noErr;
}

OSErr QTSetAtomData(QTAtomContainer container, QTAtom atom, long dataSize, const void* atomData) {
    Tree tree;
    int node = 0;
    OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (node == 0) return invalidAtomErr;
    if (dataSize < 0 || (dataSize > 0 && !atomData)) return paramErr;
    const Node& n = tree.nodes[size_t(node)];
    if (!n.IsLeaf()) return cannotBeLeafAtomErr;
    if (dataSize > 0x7FFFFFFF - long(tb::ReadBE32(Bytes(container) + kHeaderSize))) return memFullErr;
    // The new data may lie inside this very container: copy it out before the bytes move.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(atomData),
                              static_cast<const uint8_t*>(atomData) + (dataSize ? dataSize : 0));
    // Only the bytes after the header are replaced. The header stays where it was, so
    // n.DataOffset() still holds afterwards, and data of the same size moves nothing.
    if ((err = Splice(container, n.DataOffset(), n.DataSize(), size_t(dataSize))) != noErr) return err;
    if (dataSize) std::memcpy(Bytes(container) + n.DataOffset(), copy.data(), copy.size());
    // Starts at the atom itself: going from 4 to 10 bytes of data adds 6 to it and to each
    // ancestor.
    AddToSizes(container, tree, node, dataSize - long(n.DataSize()));
    return noErr;
}

OSErr QTGetAtomDataPtr(QTAtomContainer container, QTAtom atom, long* dataSize, Ptr* atomData) {
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (node == 0) return invalidAtomErr;
    const Node& n = tree.nodes[size_t(node)];
    if (!n.IsLeaf()) return cannotBeLeafAtomErr;
    if (dataSize) *dataSize = long(n.DataSize());
    // Points into the handle's block and is not a copy. It holds until the block moves or an edit
    // shifts these bytes; QTLockContainer keeps the block from moving.
    if (atomData) *atomData = *container + n.DataOffset();
    return noErr;
}

OSErr QTCopyAtomDataToPtr(QTAtomContainer container, QTAtom atom, Boolean sizeOrLessOK, long size,
                          void* targetPtr, long* actualSize) {
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (node == 0) return invalidAtomErr;
    const Node& n = tree.nodes[size_t(node)];
    if (!n.IsLeaf()) return cannotBeLeafAtomErr;
    if (size < 0 || (size > 0 && !targetPtr)) return paramErr;
    const size_t have = n.DataSize();
    // With 10 bytes of data and room for 16, the call fails unless sizeOrLessOK is set, and then
    // copies 10. With room for 4 it copies the first 4 in either case.
    if (have < size_t(size) && !sizeOrLessOK) return paramErr;
    const size_t copied = have < size_t(size) ? have : size_t(size);
    if (copied) std::memcpy(targetPtr, *container + n.DataOffset(), copied);
    if (actualSize) *actualSize = long(copied);
    return noErr;
}

OSErr QTCopyAtomDataToHandle(QTAtomContainer container, QTAtom atom, Handle targetHandle) {
    Tree tree;
    int node = 0;
    const OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    if (node == 0) return invalidAtomErr;
    const Node& n = tree.nodes[size_t(node)];
    if (!n.IsLeaf()) return cannotBeLeafAtomErr;
    // The container cannot be its own target, as the resize below would cut or stretch the tree
    // being read.
    if (!targetHandle || !IsHandleValid(targetHandle) || targetHandle == container) return paramErr;
    SetHandleSize(targetHandle, Size(n.DataSize()));
    if (MemError() != noErr) return MemError();
    // Both handles are dereferenced only after the resize, which may have moved blocks.
    if (n.DataSize()) std::memcpy(*targetHandle, *container + n.DataOffset(), n.DataSize());
    return noErr;
}

// A new container holding the atom (and what it holds) at its top level; the container itself copies
// whole.
OSErr QTCopyAtom(QTAtomContainer container, QTAtom atom, QTAtomContainer* targetContainer) {
    if (!targetContainer) return paramErr;
    *targetContainer = nullptr;
    Tree tree;
    int node = 0;
    OSErr err = ReadNode(container, atom, tree, node);
    if (err != noErr) return err;
    QTAtomContainer copy = nullptr;
    if ((err = QTNewAtomContainer(&copy)) != noErr) return err;
    const Node& n = tree.nodes[size_t(node)];
    // For the root only its body is taken, because the new container already has a root; any other
    // atom is taken with its header.
    const size_t start = node == 0 ? n.DataOffset() : n.offset;
    const size_t length = n.offset + n.size - start;
    const size_t topCount = node == 0 ? n.children.size() : 1;
    // A leaf with 4 bytes of data is 24 bytes long, so the copy takes 32 + 24 = 56 bytes and its
    // root has size 44.
    SetHandleSize(copy, Size(kEmptyContainerSize + length));
    if ((err = MemError()) != noErr) {
        DisposeHandle(copy);
        return err;
    }
    // Copied in behind the new header and root, so the copy starts with a lock count of 0 whatever
    // the source's is.
    std::memcpy(*copy + kEmptyContainerSize, *container + start, length);
    uint8_t* b = Bytes(copy);
    tb::WriteBE32(b + kHeaderSize, uint32_t(kAtomHeaderSize + length));
    tb::WriteBE16(b + kHeaderSize + 14, uint16_t(topCount));
    *targetContainer = copy;
    return noErr;
}
