// Bounded walks over the container layout: a 12-byte header, then the root atom; each atom is a
// 20-byte header (size, type, ID, reserved, child count, reserved) followed by its children or data.
#include "imaging/QTMimeLists.h"

#include <cstring>

#include "MacMemory.h"

namespace {

UInt32 BE32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

struct Atom {
    const UInt8* start = nullptr; // the header
    UInt32 size = 0;
    UInt16 children = 0;
};

bool RootOf(QTAtomContainer container, Atom* root) {
    if (!container || !*container) return false;
    Size size = GetHandleSize(container);
    if (size < 32) return false;
    const UInt8* p = reinterpret_cast<const UInt8*>(*container);
    UInt32 rootSize = BE32(p + 12);
    if (rootSize < 20 || rootSize > UInt32(size - 12)) return false;
    root->start = p + 12;
    root->size = rootSize;
    root->children = UInt16((p[26] << 8) | p[27]);
    return true;
}

// The child of the parent by type and one-based index (index > 0) or by ID (index 0).
bool Child(const Atom& parent, OSType type, long index, long id, Atom* found) {
    if (parent.children == 0) return false;
    UInt32 at = 20;
    long seen = 0;
    while (at + 20 <= parent.size) {
        const UInt8* h = parent.start + at;
        UInt32 size = BE32(h);
        if (size < 20 || size > parent.size - at) return false;
        if (BE32(h + 4) == type) {
            ++seen;
            if ((index > 0 && seen == index) || (index == 0 && long(BE32(h + 8)) == id)) {
                found->start = h;
                found->size = size;
                found->children = UInt16((h[14] << 8) | h[15]);
                return true;
            }
        }
        at += size;
    }
    return false;
}

// The atom's data as a string: trailing zeros dropped, a length-prefixed form taken whole.
void StringOf(const Atom& atom, Str255 text) {
    text[0] = 0;
    if (atom.children != 0) return;
    UInt32 n = atom.size - 20;
    if (n > 256) n = 256;
    const UInt8* data = atom.start + 20;
    while (n > 0 && data[n - 1] == 0)
        --n;
    if (n == 0) return;
    if (data[0] == n - 1) {
        std::memcpy(text, data, n);
        return;
    }
    if (n > 255) n = 255;
    text[0] = UInt8(n);
    std::memcpy(text + 1, data, n);
}

} // namespace

namespace mimelist {

long CountChildren(QTAtomContainer container, OSType type) {
    Atom root;
    if (!RootOf(container, &root)) return 0;
    long count = 0;
    Atom found;
    while (Child(root, type, count + 1, 0, &found))
        ++count;
    return count;
}

void StringByID(QTAtomContainer container, OSType type, long id, Str255 text) {
    text[0] = 0;
    Atom root, found;
    if (RootOf(container, &root) && Child(root, type, 0, id, &found)) StringOf(found, text);
}

void StringByIndex(QTAtomContainer container, OSType type, long index, Str255 text) {
    text[0] = 0;
    Atom root, found;
    if (index > 0 && RootOf(container, &root) && Child(root, type, index, 0, &found)) StringOf(found, text);
}

void NestedString(QTAtomContainer container, OSType parentType, long parentIndex, OSType childType,
                  Str255 text) {
    text[0] = 0;
    Atom root, parent, found;
    if (parentIndex > 0 && RootOf(container, &root) && Child(root, parentType, parentIndex, 0, &parent) &&
        Child(parent, childType, 1, 0, &found))
        StringOf(found, text);
}

} // namespace mimelist
