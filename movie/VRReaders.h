// Reading the structure of a QuickTime VR movie from the atom containers QuickTime VR hands out:
// the world header, node headers, hot-spot records and their name, comment and URL strings, and the
// node and hot-spot ID tables. Records are copied as stored (big-endian); values handed back are in
// host order. Every container obtained here is disposed before returning; string handles returned
// are new QuickTime handles the caller disposes.
#pragma once

#include "AtomContainers.h"
#include "QuickTimeVR.h"

#pragma pack(push, 2)
struct QTVRWorldHeaderAtom {
    UInt16 majorVersion;
    UInt16 minorVersion;
    UInt32 nameAtomID;
    UInt32 defaultNodeID;
    UInt32 vrWorldFlags;
    UInt32 reserved1;
    UInt32 reserved2;
};
struct QTVRNodeHeaderAtom {
    UInt16 majorVersion;
    UInt16 minorVersion;
    UInt32 nodeType;
    UInt32 nodeID;
    UInt32 nameAtomID;
    UInt32 commentAtomID;
    UInt32 reserved1;
    UInt32 reserved2;
};
struct QTVRHotSpotInfoAtom {
    UInt16 majorVersion;
    UInt16 minorVersion;
    UInt32 hotSpotType;
    UInt32 nameAtomID;
    UInt32 commentAtomID;
    UInt32 cursorID[3];
    UInt32 bestPan, bestTilt, bestFOV; // floats as stored
    UInt32 bestViewCenter[2];
    SInt16 hotSpotRect[4];
    UInt32 flags;
    UInt32 reserved1;
    UInt32 reserved2;
};
struct QTVRLinkHotSpotAtom {
    UInt16 majorVersion;
    UInt16 minorVersion;
    UInt32 toNodeID;
    UInt32 fromValidFlags;
    UInt32 fromPan, fromTilt, fromFOV;
    UInt32 fromViewCenter[2];
    UInt32 toValidFlags;
    UInt32 toPan, toTilt, toFOV;
    UInt32 toViewCenter[2];
    UInt32 distance;
    UInt32 flags;
    UInt32 reserved1;
    UInt32 reserved2;
};
#pragma pack(pop)
static_assert(sizeof(QTVRWorldHeaderAtom) == 24, "world header");
static_assert(sizeof(QTVRNodeHeaderAtom) == 28, "node header");
static_assert(sizeof(QTVRHotSpotInfoAtom) == 68, "hot-spot information");
static_assert(sizeof(QTVRLinkHotSpotAtom) == 72, "link hot spot");

// A big-endian 32-bit field of a record, in host order.
UInt32 VRUtils_FieldValue(UInt32 stored);

OSErr VRUtils_GetVRWorldHeaderAtomData(QTVRInstance instance, QTVRWorldHeaderAtom* header);
OSErr VRUtils_GetNodeHeaderAtomData(QTVRInstance instance, UInt32 nodeID, QTVRNodeHeaderAtom* header);
OSErr VRUtils_GetHotSpotAtomData(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID,
                                 QTVRHotSpotInfoAtom* info);
OSErr VRUtils_GetHotSpotLinkData(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID,
                                 QTVRLinkHotSpotAtom* link);

// The whole 'vrsg' atom of the ID under the parent (its 4-byte head included); NULL when absent.
Handle VRUtils_GetStringFromAtom(QTAtomContainer container, QTAtom parent, QTAtomID id);
// The characters of that string atom into the handle (resized to them); 0 and the handle untouched
// when the atom is absent.
OSErr VRUtils_GetStringFromAtom(QTAtomContainer container, QTAtom parent, QTAtomID id, Handle string);

// The number of nodes (hot spots of the node) and, when `ids` is given, their IDs, 4 bytes each.
UInt32 VRUtils_GetNodeCount(QTVRInstance instance, Handle ids);
UInt32 VRUtils_GetHotSpotCount(QTVRInstance instance, UInt32 nodeID, Handle ids);
// The ID at the 0-based index of such a table; -1 outside it.
SInt32 VRUtils_GetHotSpotIDByIndex(QTVRInstance instance, Handle ids, UInt32 index);

OSErr VRUtils_GetHotSpotURLLink(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, Handle url);
Handle VRUtils_GetHotSpotName(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID);
Handle VRUtils_GetHotSpotComment(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID);
OSErr VRUtils_GetHotSpotInfo(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, OSType* type,
                             Handle name, Handle comment);
OSErr VRUtils_GetHotSpotNodeLink(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID,
                                 UInt32* linkedNodeID);
OSErr VRUtils_GetHotSpotType(QTVRInstance instance, UInt32 nodeID, UInt32 hotSpotID, OSType* type);

UInt32 VRUtils_GetDefaultNodeID(QTVRInstance instance);
UInt32 VRUtils_GetSceneFlags(QTVRInstance instance);
Handle VRUtils_GetSceneName(QTVRInstance instance);
OSErr VRUtils_GetNodeInfo(QTVRInstance instance, UInt32 nodeID, OSType* type, Handle name, Handle comment);
OSErr VRUtils_GetNodeType(QTVRInstance instance, UInt32 nodeID, OSType* type);
Handle VRUtils_GetNodeName(QTVRInstance instance, UInt32 nodeID);
Handle VRUtils_GetNodeComment(QTVRInstance instance, UInt32 nodeID);
