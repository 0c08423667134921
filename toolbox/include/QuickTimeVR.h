// QuickTime VR: an instance over a movie's VR track and its controller, the nodes and hot spots of
// the VR world, the view (pan, tilt, field of view, view centre) and the procedures that hear about
// node changes, hot spots and view changes (and can refuse them).
#pragma once

#include "MovieController.h"

typedef struct OpaqueQTVRInstance* QTVRInstance;
typedef UInt32 QTVRAngularUnits;
typedef UInt32 QTVRProcSelector;

enum : QTVRAngularUnits { kQTVRDegrees = 0, kQTVRRadians = 1 };
// Node IDs that name a node by role.
enum : UInt32 { kQTVRCurrentNode = 0, kQTVRPreviousNode = 0x80000000, kQTVRDefaultNode = 0x80000001 };
// The calls a client can intercept.
enum : QTVRProcSelector {
    kQTVRSetPanAngleSelector = 0x2000,
    kQTVRSetTiltAngleSelector = 0x2001,
    kQTVRSetFieldOfViewSelector = 0x2002,
    kQTVRSetViewCenterSelector = 0x2003,
    kQTVRMouseEnterSelector = 0x2004,
    kQTVRMouseWithinSelector = 0x2005,
    kQTVRMouseLeaveSelector = 0x2006,
    kQTVRMouseDownSelector = 0x2007,
    kQTVRMouseStillDownSelector = 0x2008,
    kQTVRMouseUpSelector = 0x2009,
    kQTVRTriggerHotSpotSelector = 0x200A,
};
// Hot-spot procedure flags.
enum : UInt32 { kQTVRHotSpotEnter = 0, kQTVRHotSpotWithin = 1, kQTVRHotSpotLeave = 2 };
enum : OSType {
    kQTVRHotSpotLinkType = 0x6C696E6B,      // 'link'
    kQTVRHotSpotURLType = 0x75726C20,       // 'url '
    kQTVRHotSpotUndefinedType = 0x756E6466, // 'undf'
};

#pragma pack(push, 2)
struct QTVRFloatPoint {
    float x;
    float y;
};
// What an intercepted call carries: its selector and its parameters (pointers to the values, but for
// the hot-spot ID of a trigger, which is the parameter itself).
struct QTVRInterceptRecord {
    SInt32 reserved1;
    SInt32 selector;
    SInt32 reserved2;
    SInt32 reserved3;
    SInt32 paramCount;
    void* parameter[6];
};
#pragma pack(pop)
#if !defined(_WIN64)
static_assert(sizeof(QTVRInterceptRecord) == 44, "QTVRInterceptRecord");
#endif
static_assert(sizeof(QTVRFloatPoint) == 8, "QTVRFloatPoint");
typedef QTVRInterceptRecord* QTVRInterceptPtr;

typedef OSErr (*QTVREnteringNodeProcPtr)(QTVRInstance qtvr, UInt32 nodeID, SInt32 refCon);
typedef OSErr (*QTVRLeavingNodeProcPtr)(QTVRInstance qtvr, UInt32 fromNodeID, UInt32 toNodeID,
                                        Boolean* cancel, SInt32 refCon);
typedef OSErr (*QTVRMouseOverHotSpotProcPtr)(QTVRInstance qtvr, UInt32 hotSpotID, UInt32 flags,
                                             SInt32 refCon);
typedef void (*QTVRInterceptProcPtr)(QTVRInstance qtvr, QTVRInterceptPtr qtvrMsg, SInt32 refCon,
                                     Boolean* cancel);
typedef QTVREnteringNodeProcPtr QTVREnteringNodeUPP;
typedef QTVRLeavingNodeProcPtr QTVRLeavingNodeUPP;
typedef QTVRMouseOverHotSpotProcPtr QTVRMouseOverHotSpotUPP;
typedef QTVRInterceptProcPtr QTVRInterceptUPP;

#define QT_FUNCTION QT_DECLARE
#include "lists/QuickTimeVR.inc"
#undef QT_FUNCTION
