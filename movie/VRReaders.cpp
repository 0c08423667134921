// QuickTime VR structure readers over QTVRGetVRWorld and QTVRGetNodeInfo. Every read is bounded by
// the atom's own size: a record or string atom shorter than it claims is damaged data, not a crash.
#include "movie/VRReaders.h"

#include <cstring>

#include "MacErrors.h"
#include "QTML.h"

namespace {

const OSType kUnknownNodeType = 0x3F3F3F3F;   // '????'
const OSType kUndefinedHotSpot = 0x756E6466;  // 'undf'
const QTAtomType kWorldHeader = 0x76727363;   // 'vrsc'
const QTAtomType kNodeParent = 0x76726E70;    // 'vrnp'
const QTAtomType kNodeID = 0x76726E69;        // 'vrni'
const QTAtomType kNodeHeader = 0x6E646864;    // 'ndhd'
const QTAtomType kHotSpotParent = 0x68737061; // 'hspa'
const QTAtomType kHotSpot = 0x686F7473;       // 'hots'
const QTAtomType kHotSpotInfo = 0x6873696E;   // 'hsin'
const QTAtomType kLink = 0x6C696E6B;          // 'link'
const QTAtomType kURL = 0x75726C20;           // 'url '
const QTAtomType kString = 0x76727367;        // 'vrsg'

// A container from QuickTime VR, disposed when it goes out of scope.
class SContainer {
public:
    SContainer() = default;
    ~SContainer() {
        if (fContainer) QTDisposeAtomContainer(fContainer);
    }
    SContainer(const SContainer&) = delete;
    SContainer& operator=(const SContainer&) = delete;
    OSErr World(QTVRInstance instance) {
        if (!instance) return paramErr;
        return Checked(QTVRGetVRWorld(instance, &fContainer));
    }
    OSErr Node(QTVRInstance instance, UInt32 nodeID) {
        if (!instance) return paramErr;
        return Checked(QTVRGetNodeInfo(instance, nodeID, &fContainer));
    }
    QTAtomContainer Get() const { return fContainer; }

private:
    OSErr Checked(OSErr error) {
        if (error == noErr && !fContainer) error = cannotFindAtomErr;
        return error;
    }
    QTAtomContainer fContainer = nullptr;
};

// Copies a record of exactly its size out of the atom; a shorter atom is damaged.
OSErr CopyRecord(QTAtomContainer container, QTAtom atom, void* record, long size) {
    if (!atom) return cannotFindAtomErr;
    long actual = 0;
    OSErr error = QTCopyAtomDataToPtr(container, atom, true, size, record, &actual);
    if (error != noErr) return error;
    return actual == size ? OSErr(noErr) : OSErr(invalidAtomErr);
}

// The 'hots' atom of the hot spot under the node's 'hspa' (0 when either is missing).
QTAtom FindHotSpot(QTAtomContainer container, UInt32 hotSpotID, QTAtom* parent) {
    *parent = QTFindChildByID(container, kParentAtomIsContainer, kHotSpotParent, 1, nullptr);
    if (!*parent) return 0;
    return QTFindChildByID(container, *parent, kHotSpot, QTAtomID(hotSpotID), nullptr);
}

OSErr CopyHotSpotRecord(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, QTAtomType type, void* record,
                        long size) {
    SContainer node;
    if (OSErr error = node.Node(instance, nodeID)) return error;
    QTAtom parent = 0;
    QTAtom hotSpot = FindHotSpot(node.Get(), hotSpotID, &parent);
    if (!hotSpot) return cannotFindAtomErr;
    return CopyRecord(node.Get(), QTFindChildByIndex(node.Get(), hotSpot, type, 1, nullptr), record, size);
}

// The string atom of the ID under the hot spot, else under its parent, as a new handle.
Handle HotSpotString(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, bool comment) {
    SContainer node;
    if (node.Node(instance, nodeID) != noErr) return nullptr;
    QTAtom parent = 0;
    QTAtom hotSpot = FindHotSpot(node.Get(), hotSpotID, &parent);
    if (!hotSpot) return nullptr;
    QTVRHotSpotInfoAtom info;
    if (CopyRecord(node.Get(), QTFindChildByIndex(node.Get(), hotSpot, kHotSpotInfo, 1, nullptr), &info,
                   sizeof info) != noErr)
        return nullptr;
    QTAtomID id = QTAtomID(VRUtils_FieldValue(comment ? info.commentAtomID : info.nameAtomID));
    if (id == 0) return nullptr;
    if (Handle found = VRUtils_GetStringFromAtom(node.Get(), hotSpot, id)) return found;
    return VRUtils_GetStringFromAtom(node.Get(), parent, id);
}

Handle NodeString(QTVRInstance instance, UInt32 nodeID, bool comment) {
    SContainer node;
    if (node.Node(instance, nodeID) != noErr) return nullptr;
    QTVRNodeHeaderAtom header;
    QTAtom atom = QTFindChildByID(node.Get(), kParentAtomIsContainer, kNodeHeader, 1, nullptr);
    if (CopyRecord(node.Get(), atom, &header, sizeof header) != noErr) return nullptr;
    QTAtomID id = QTAtomID(VRUtils_FieldValue(comment ? header.commentAtomID : header.nameAtomID));
    if (id == 0) return nullptr;
    return VRUtils_GetStringFromAtom(node.Get(), kParentAtomIsContainer, id);
}

// The IDs of the parent's children of the type into `ids` (4 bytes each), and their number.
UInt32 ChildIDs(QTAtomContainer container, QTAtom parent, QTAtomType type, Handle ids) {
    short count = parent ? QTCountChildrenOfType(container, parent, type) : 0;
    if (count < 0) count = 0;
    if (ids) {
        QTMLSetHandleSize(ids, Size(count) * 4);
        if (QTMLMemError() == noErr) {
            UInt32* out = reinterpret_cast<UInt32*>(*ids);
            for (short i = 1; i <= count; ++i) {
                QTAtomID id = 0;
                QTFindChildByIndex(container, parent, type, i, &id);
                out[i - 1] = UInt32(id);
            }
        }
    }
    return UInt32(count);
}

} // namespace

UInt32 VRUtils_FieldValue(UInt32 stored) {
    const UInt8* b = reinterpret_cast<const UInt8*>(&stored);
    return (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
}

OSErr VRUtils_GetVRWorldHeaderAtomData(QTVRInstance instance, QTVRWorldHeaderAtom* header) {
    if (!header) return paramErr;
    SContainer world;
    if (OSErr error = world.World(instance)) return error;
    QTAtom atom = QTFindChildByIndex(world.Get(), kParentAtomIsContainer, kWorldHeader, 1, nullptr);
    return CopyRecord(world.Get(), atom, header, sizeof *header);
}

OSErr VRUtils_GetNodeHeaderAtomData(QTVRInstance instance, UInt32 nodeID, QTVRNodeHeaderAtom* header) {
    if (!header) return paramErr;
    SContainer node;
    if (OSErr error = node.Node(instance, nodeID)) return error;
    QTAtom atom = QTFindChildByID(node.Get(), kParentAtomIsContainer, kNodeHeader, 1, nullptr);
    return CopyRecord(node.Get(), atom, header, sizeof *header);
}

OSErr VRUtils_GetHotSpotAtomData(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID,
                                 QTVRHotSpotInfoAtom* info) {
    if (!info) return paramErr;
    return CopyHotSpotRecord(instance, nodeID, hotSpotID, kHotSpotInfo, info, sizeof *info);
}

OSErr VRUtils_GetHotSpotLinkData(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID,
                                 QTVRLinkHotSpotAtom* link) {
    if (!link) return paramErr;
    return CopyHotSpotRecord(instance, nodeID, hotSpotID, kLink, link, sizeof *link);
}

Handle VRUtils_GetStringFromAtom(QTAtomContainer container, QTAtom parent, QTAtomID id) {
    if (!container) return nullptr;
    QTAtom atom = QTFindChildByID(container, parent, kString, id, nullptr);
    if (!atom) return nullptr;
    Handle data = QTMLNewHandle(0);
    if (!data) return nullptr;
    if (QTCopyAtomDataToHandle(container, atom, data) != noErr) {
        QTMLDisposeHandle(data);
        return nullptr;
    }
    return data;
}

OSErr VRUtils_GetStringFromAtom(QTAtomContainer container, QTAtom parent, QTAtomID id, Handle string) {
    if (!container || !string) return paramErr;
    QTAtom atom = QTFindChildByID(container, parent, kString, id, nullptr);
    if (!atom) return noErr;
    long size = 0;
    Ptr data = nullptr;
    QTLockContainer(container);
    OSErr error = QTGetAtomDataPtr(container, atom, &size, &data);
    if (error == noErr) {
        const UInt8* bytes = reinterpret_cast<const UInt8*>(data);
        // The 16-bit length after the usage, then the characters: a length past the atom is damage.
        long length = size >= 4 ? (long(bytes[2]) << 8) | bytes[3] : -1;
        if (length < 0 || length > size - 4) {
            error = invalidAtomErr;
        } else {
            QTMLSetHandleSize(string, length);
            error = QTMLMemError();
            if (error == noErr && length > 0) std::memcpy(*string, bytes + 4, size_t(length));
        }
    }
    QTUnlockContainer(container);
    return error;
}

UInt32 VRUtils_GetNodeCount(QTVRInstance instance, Handle ids) {
    SContainer world;
    if (world.World(instance) != noErr) return 0;
    QTAtom parent = QTFindChildByIndex(world.Get(), kParentAtomIsContainer, kNodeParent, 1, nullptr);
    return ChildIDs(world.Get(), parent, kNodeID, ids);
}

UInt32 VRUtils_GetHotSpotCount(QTVRInstance instance, UInt32 nodeID, Handle ids) {
    SContainer node;
    if (node.Node(instance, nodeID) != noErr) return 0;
    QTAtom parent = QTFindChildByID(node.Get(), kParentAtomIsContainer, kHotSpotParent, 1, nullptr);
    return ChildIDs(node.Get(), parent, kHotSpot, ids);
}

SInt32 VRUtils_GetHotSpotIDByIndex(QTVRInstance instance, Handle ids, UInt32 index) {
    if (!instance || !ids || !*ids) return -1;
    UInt32 count = UInt32(QTMLGetHandleSize(ids)) / 4;
    if (index >= count) return -1;
    return SInt32(reinterpret_cast<const UInt32*>(*ids)[index]);
}

OSErr VRUtils_GetHotSpotURLLink(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, Handle url) {
    SContainer node;
    if (OSErr error = node.Node(instance, nodeID)) return error;
    QTAtom parent = 0;
    QTAtom hotSpot = FindHotSpot(node.Get(), hotSpotID, &parent);
    if (!hotSpot) return cannotFindAtomErr;
    QTAtomID stringID = 0;
    if (!QTFindChildByIndex(node.Get(), hotSpot, kURL, 1, &stringID)) return cannotFindAtomErr;
    return VRUtils_GetStringFromAtom(node.Get(), hotSpot, stringID, url);
}

Handle VRUtils_GetHotSpotName(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID) {
    return HotSpotString(instance, nodeID, hotSpotID, false);
}

Handle VRUtils_GetHotSpotComment(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID) {
    return HotSpotString(instance, nodeID, hotSpotID, true);
}

OSErr VRUtils_GetHotSpotInfo(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, OSType* type,
                             Handle name, Handle comment) {
    if (type) *type = kUndefinedHotSpot;
    SContainer node;
    if (OSErr error = node.Node(instance, nodeID)) return error;
    QTAtom parent = 0;
    QTAtom hotSpot = FindHotSpot(node.Get(), hotSpotID, &parent);
    if (!hotSpot) return cannotFindAtomErr;
    QTVRHotSpotInfoAtom info;
    QTAtom atom = QTFindChildByIndex(node.Get(), hotSpot, kHotSpotInfo, 1, nullptr);
    if (OSErr error = CopyRecord(node.Get(), atom, &info, sizeof info)) return error;
    if (type) *type = VRUtils_FieldValue(info.hotSpotType);
    // A string of the hot spot, else of the hot-spot parent.
    auto lookUp = [&](UInt32 storedID, Handle into) -> OSErr {
        QTAtomID id = QTAtomID(VRUtils_FieldValue(storedID));
        if (id == 0 || !into) return noErr;
        QTAtom where = QTFindChildByID(node.Get(), hotSpot, kString, id, nullptr) ? hotSpot : parent;
        return VRUtils_GetStringFromAtom(node.Get(), where, id, into);
    };
    OSErr error = lookUp(info.nameAtomID, name);
    if (error == noErr) error = lookUp(info.commentAtomID, comment);
    return error;
}

OSErr VRUtils_GetHotSpotNodeLink(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID,
                                 UInt32* linkedNodeID) {
    if (!linkedNodeID) return paramErr;
    *linkedNodeID = 0;
    QTVRLinkHotSpotAtom link;
    if (OSErr error = VRUtils_GetHotSpotLinkData(instance, nodeID, hotSpotID, &link)) return error;
    *linkedNodeID = VRUtils_FieldValue(link.toNodeID);
    return noErr;
}

OSErr VRUtils_GetHotSpotType(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, OSType* type) {
    if (!type) return paramErr;
    *type = kUndefinedHotSpot;
    QTVRHotSpotInfoAtom info;
    if (OSErr error = VRUtils_GetHotSpotAtomData(instance, nodeID, hotSpotID, &info)) return error;
    *type = VRUtils_FieldValue(info.hotSpotType);
    return noErr;
}

UInt32 VRUtils_GetDefaultNodeID(QTVRInstance instance) {
    QTVRWorldHeaderAtom header;
    if (VRUtils_GetVRWorldHeaderAtomData(instance, &header) != noErr) return 0;
    return VRUtils_FieldValue(header.defaultNodeID);
}

UInt32 VRUtils_GetSceneFlags(QTVRInstance instance) {
    QTVRWorldHeaderAtom header;
    if (VRUtils_GetVRWorldHeaderAtomData(instance, &header) != noErr) return 0;
    return VRUtils_FieldValue(header.vrWorldFlags);
}

Handle VRUtils_GetSceneName(QTVRInstance instance) {
    SContainer world;
    if (world.World(instance) != noErr) return nullptr;
    QTVRWorldHeaderAtom header;
    QTAtom atom = QTFindChildByIndex(world.Get(), kParentAtomIsContainer, kWorldHeader, 1, nullptr);
    if (CopyRecord(world.Get(), atom, &header, sizeof header) != noErr) return nullptr;
    QTAtomID id = QTAtomID(VRUtils_FieldValue(header.nameAtomID));
    if (id == 0) return nullptr;
    return VRUtils_GetStringFromAtom(world.Get(), kParentAtomIsContainer, id);
}

OSErr VRUtils_GetNodeInfo(QTVRInstance instance, UInt32 nodeID, OSType* type, Handle name, Handle comment) {
    if (type) *type = kUnknownNodeType;
    SContainer node;
    if (OSErr error = node.Node(instance, nodeID)) return error;
    QTVRNodeHeaderAtom header;
    QTAtom atom = QTFindChildByID(node.Get(), kParentAtomIsContainer, kNodeHeader, 1, nullptr);
    if (OSErr error = CopyRecord(node.Get(), atom, &header, sizeof header)) return error;
    if (type) *type = VRUtils_FieldValue(header.nodeType);
    QTAtomID nameID = QTAtomID(VRUtils_FieldValue(header.nameAtomID));
    QTAtomID commentID = QTAtomID(VRUtils_FieldValue(header.commentAtomID));
    OSErr error = noErr;
    if (nameID != 0 && name)
        error = VRUtils_GetStringFromAtom(node.Get(), kParentAtomIsContainer, nameID, name);
    if (error == noErr && commentID != 0 && comment)
        error = VRUtils_GetStringFromAtom(node.Get(), kParentAtomIsContainer, commentID, comment);
    return error;
}

OSErr VRUtils_GetNodeType(QTVRInstance instance, UInt32 nodeID, OSType* type) {
    if (!type) return paramErr;
    *type = kUnknownNodeType;
    QTVRNodeHeaderAtom header;
    if (OSErr error = VRUtils_GetNodeHeaderAtomData(instance, nodeID, &header)) return error;
    *type = VRUtils_FieldValue(header.nodeType);
    return noErr;
}

Handle VRUtils_GetNodeName(QTVRInstance instance, UInt32 nodeID) {
    return NodeString(instance, nodeID, false);
}

Handle VRUtils_GetNodeComment(QTVRInstance instance, UInt32 nodeID) {
    return NodeString(instance, nodeID, true);
}
