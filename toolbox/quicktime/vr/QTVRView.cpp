// The view of a QuickTime VR node (pan, tilt, field of view, view centre) and its hot spots: every
// change and every trigger goes to the client's intercept procedure first, which may cancel it; the
// mouse pans the view or, pressed and released on a hot spot, triggers it.
#include <cmath>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/controller/ControllerInternal.h"
#include "quicktime/vr/VRInternal.h"

namespace tb::vr {

namespace {

constexpr float kPi = 3.14159265358979f;

float ToRadians(const InstanceObject& vr, float v) {
    return vr.units == kQTVRDegrees ? v * kPi / 180.0f : v;
}

float FromRadians(const InstanceObject& vr, float v) {
    return vr.units == kQTVRDegrees ? v * 180.0f / kPi : v;
}

// The intercept procedure of the selector (when there is one) hears the call; true when it cancels.
// It may change the value it is handed. `gone` tells that it disposed of the instance.
bool Intercepted(QTVRInstance qtvr, QTVRProcSelector selector, void* parameter, bool& gone) {
    gone = false;
    InstanceObject* vr = Find(qtvr);
    for (const Intercept& i : vr->intercepts) {
        if (i.selector != selector) continue;
        QTVRInterceptRecord record = {};
        record.selector = SInt32(selector);
        record.paramCount = 1;
        record.parameter[0] = parameter;
        Boolean cancel = false;
        const QTVRInterceptUPP proc = i.proc;
        proc(qtvr, &record, i.refCon, &cancel);
        gone = Find(qtvr) == nullptr;
        return cancel || gone;
    }
    return false;
}

OSErr SetAngle(QTVRInstance qtvr, QTVRProcSelector selector, float value) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    float radians = ToRadians(*vr, value);
    bool gone = false;
    if (Intercepted(qtvr, selector, &radians, gone)) return noErr;
    vr = Find(qtvr);
    switch (selector) {
    case kQTVRSetPanAngleSelector:
        radians = std::fmod(radians, 2 * kPi);
        if (radians < 0) radians += 2 * kPi;
        vr->pan = radians;
        break;
    case kQTVRSetTiltAngleSelector:
        vr->tilt = std::fmax(-kPi / 2, std::fmin(kPi / 2, radians));
        break;
    default:
        // A field of view between 5 degrees and 180.
        vr->fov = std::fmax(kPi / 36, std::fmin(kPi, radians));
        break;
    }
    return noErr;
}

// The hot spot under a point of the controller's port (0 for none). Hot-spot rectangles are in the
// movie's coordinates, from the movie box's top-left corner.
UInt32 HotSpotAt(const InstanceObject& vr, Point pt) {
    Rect box;
    GetMovieBox(vr.movie, &box);
    if (pt.h < box.left || pt.h >= box.right || pt.v < box.top || pt.v >= box.bottom) return 0;
    const int h = pt.h - box.left, v = pt.v - box.top;
    for (const qtf::VRHotSpot& s : vr.nodes[vr.current].hotSpots)
        if (v >= s.rect[0] && h >= s.rect[1] && v < s.rect[2] && h < s.rect[3]) return s.id;
    return 0;
}

const qtf::VRHotSpot* HotSpot(const InstanceObject& vr, UInt32 id) {
    for (const qtf::VRHotSpot& s : vr.nodes[vr.current].hotSpots)
        if (s.id == id) return &s;
    return nullptr;
}

void Report(QTVRInstance qtvr, UInt32 id, UInt32 flags) {
    InstanceObject* vr = Find(qtvr);
    if (vr && vr->overHotSpot) vr->overHotSpot(qtvr, id, flags, vr->overHotSpotRefCon);
}

} // namespace

void Idle(QTVRInstance qtvr, CGrafPtr port) {
    InstanceObject* vr = Find(qtvr);
    if (!vr || !vr->overHotSpot) return;
    Point mouse = {0, 0};
    GrafPtr previous = nullptr;
    GetPort(&previous);
    if (port) SetPort(port);
    GetMouse(&mouse);
    SetPort(previous);
    const UInt32 now = HotSpotAt(*vr, mouse), last = vr->lastHotSpot;
    vr->lastHotSpot = now;
    if (now == last) {
        if (now) Report(qtvr, now, kQTVRHotSpotWithin);
        return;
    }
    if (last) Report(qtvr, last, kQTVRHotSpotLeave);
    if (now) Report(qtvr, now, kQTVRHotSpotEnter);
}

void DrawHotSpots(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    if (!vr || !vr->showHotSpots) return;
    Rect box;
    GetMovieBox(vr->movie, &box);
    const RGBColor outline = {0x0000, 0x0000, 0xFFFF};
    RGBForeColor(&outline);
    for (const qtf::VRHotSpot& s : vr->nodes[vr->current].hotSpots) {
        Rect r = {s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
        OffsetRect(&r, box.left, box.top);
        FrameRect(&r);
    }
}

} // namespace tb::vr

using namespace tb::vr;

float QTVRGetPanAngle(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    return vr ? FromRadians(*vr, vr->pan) : 0;
}
OSErr QTVRSetPanAngle(QTVRInstance qtvr, float panAngle) {
    return SetAngle(qtvr, kQTVRSetPanAngleSelector, panAngle);
}
float QTVRGetTiltAngle(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    return vr ? FromRadians(*vr, vr->tilt) : 0;
}
OSErr QTVRSetTiltAngle(QTVRInstance qtvr, float tiltAngle) {
    return SetAngle(qtvr, kQTVRSetTiltAngleSelector, tiltAngle);
}
float QTVRGetFieldOfView(QTVRInstance qtvr) {
    InstanceObject* vr = Find(qtvr);
    return vr ? FromRadians(*vr, vr->fov) : 0;
}
OSErr QTVRSetFieldOfView(QTVRInstance qtvr, float fieldOfView) {
    return SetAngle(qtvr, kQTVRSetFieldOfViewSelector, fieldOfView);
}

OSErr QTVRGetViewCenter(QTVRInstance qtvr, QTVRFloatPoint* viewCenter) {
    InstanceObject* vr = Find(qtvr);
    if (!vr || !viewCenter) return paramErr;
    *viewCenter = vr->center;
    return noErr;
}

OSErr QTVRSetViewCenter(QTVRInstance qtvr, const QTVRFloatPoint* viewCenter) {
    if (!Find(qtvr) || !viewCenter) return paramErr;
    QTVRFloatPoint center = *viewCenter;
    bool gone = false;
    if (Intercepted(qtvr, kQTVRSetViewCenterSelector, &center, gone)) return noErr;
    Find(qtvr)->center = center;
    return noErr;
}

OSErr QTVRPtToHotSpotID(QTVRInstance qtvr, Point pt, UInt32* hotSpotID) {
    InstanceObject* vr = Find(qtvr);
    if (!vr || !hotSpotID) return paramErr;
    *hotSpotID = HotSpotAt(*vr, pt);
    return noErr;
}

OSErr QTVRGetHotSpotType(QTVRInstance qtvr, UInt32 hotSpotID, OSType* hotSpotType) {
    InstanceObject* vr = Find(qtvr);
    if (!vr || !hotSpotType) return paramErr;
    const tb::qtf::VRHotSpot* s = HotSpot(*vr, hotSpotID);
    if (!s) return invalidHotSpotIDErr;
    *hotSpotType = s->type;
    return noErr;
}

// A link takes the viewer to its node; a URL goes to the controller as a link-to-URL action.
OSErr QTVRTriggerHotSpot(QTVRInstance qtvr, UInt32 hotSpotID, Handle, long) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    if (!HotSpot(*vr, hotSpotID)) return invalidHotSpotIDErr;
    bool gone = false;
    if (Intercepted(qtvr, kQTVRTriggerHotSpotSelector, reinterpret_cast<void*>(uintptr_t(hotSpotID)), gone))
        return noErr;
    vr = Find(qtvr);
    const tb::qtf::VRHotSpot spot = *HotSpot(*vr, hotSpotID);
    if (spot.type == kQTVRHotSpotLinkType && spot.destination) return QTVRGoToNodeID(qtvr, spot.destination);
    if (spot.type == kQTVRHotSpotURLType && !spot.url.empty()) {
        Handle url = NewHandle(Size(spot.url.size()));
        if (!url) return MemError();
        BlockMoveData(spot.url.data(), *url, Size(spot.url.size()));
        tb::mc::Act(vr->controller, mcActionLinkToURL, url);
        DisposeHandle(url);
    }
    return noErr;
}

// A press on a hot spot is remembered (and triggers on release over it); elsewhere it starts a pan.
OSErr QTVRMouseDown(QTVRInstance qtvr, Point pt, UInt32, UInt16, UInt32* hotSpotID, WindowRef) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    vr->pressedHotSpot = HotSpotAt(*vr, pt);
    vr->pressedAt = pt;
    vr->pressedPan = vr->pan;
    vr->pressedTilt = vr->tilt;
    if (hotSpotID) *hotSpotID = vr->pressedHotSpot;
    return noErr;
}

// Dragging away from a pan's start point turns the view: the whole box width is the field of view.
OSErr QTVRMouseStillDownExtended(QTVRInstance qtvr, Point pt, UInt32* hotSpotID, WindowRef, UInt32, UInt16) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    if (hotSpotID) *hotSpotID = HotSpotAt(*vr, pt);
    if (vr->pressedHotSpot) return noErr;
    Rect box;
    GetMovieBox(vr->movie, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return noErr;
    const float pan = vr->pressedPan - float(pt.h - vr->pressedAt.h) * vr->fov / float(width);
    const float tilt = vr->pressedTilt - float(pt.v - vr->pressedAt.v) * vr->fov / float(width);
    const QTVRAngularUnits units = vr->units;
    vr->units = kQTVRRadians;
    OSErr err = SetAngle(qtvr, kQTVRSetPanAngleSelector, pan);
    if (err == noErr && Find(qtvr)) err = SetAngle(qtvr, kQTVRSetTiltAngleSelector, tilt);
    if ((vr = Find(qtvr))) vr->units = units;
    return err;
}

OSErr QTVRMouseUpExtended(QTVRInstance qtvr, Point pt, UInt32* hotSpotID, WindowRef, UInt32, UInt16) {
    InstanceObject* vr = Find(qtvr);
    if (!vr) return paramErr;
    const UInt32 pressed = vr->pressedHotSpot, here = HotSpotAt(*vr, pt);
    vr->pressedHotSpot = 0;
    if (hotSpotID) *hotSpotID = here;
    if (pressed && pressed == here) return QTVRTriggerHotSpot(qtvr, pressed, nullptr, 0);
    return noErr;
}
