// QuickTime VR's instances: the nodes read from a movie's 'qtvr' track, the current node and view,
// the client's procedures, and the state of a mouse press. The controller reaches an instance through
// these calls for its VR buttons and its idle time.
#pragma once

#include <vector>

#include "QuickTimeVR.h"
#include "quicktime/format/VRAtoms.h"

namespace tb::vr {

struct Intercept {
    QTVRProcSelector selector = 0;
    QTVRInterceptUPP proc = nullptr;
    SInt32 refCon = 0;
};

struct InstanceObject {
    Movie movie = nullptr;
    Track track = nullptr;
    MovieController controller = nullptr;
    std::vector<qtf::VRNode> nodes;
    size_t current = 0;
    UInt32 previous = 0; // the node left last (0: none)
    QTVRAngularUnits units = kQTVRDegrees;
    float pan = 0, tilt = 0, fov = 1.0471976f; // radians
    QTVRFloatPoint center = {0, 0};
    QTVREnteringNodeUPP entering = nullptr;
    SInt32 enteringRefCon = 0;
    QTVRLeavingNodeUPP leaving = nullptr;
    SInt32 leavingRefCon = 0;
    QTVRMouseOverHotSpotUPP overHotSpot = nullptr;
    SInt32 overHotSpotRefCon = 0;
    std::vector<Intercept> intercepts;
    bool mouseDownTracking = true;
    UInt32 lastHotSpot = 0; // under the mouse at the last idle
    UInt32 pressedHotSpot = 0;
    Point pressedAt = {0, 0};
    float pressedPan = 0, pressedTilt = 0;
    bool showHotSpots = false;
};

InstanceObject* Find(QTVRInstance qtvr);
// The instance made for this controller, if any.
QTVRInstance InstanceOf(MovieController mc);
// The controller is going: its instances go with it.
void ForgetController(MovieController mc);
// Idle time of a VR controller: the mouse-over-hot-spot procedure hears of the hot spot under the
// mouse when it changes.
void Idle(QTVRInstance qtvr, CGrafPtr port);
// With the hot-spot button on, the current node's hot spots are outlined over the movie.
void DrawHotSpots(QTVRInstance qtvr);

} // namespace tb::vr
