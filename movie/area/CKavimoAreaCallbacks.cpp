// What reaches the event method: the controller's action filter and QuickTime VR's procedures. Each
// writes the event's variables, calls the chosen method, and lets its answer skip the controller's own
// handling; the area re-lays out its controller on size changes and edits whatever the method says.
#include <cstring>

#include "FixMath.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "Movies.h"
#include "QTML.h"
#include "QuickDraw.h"
#include "framework/FourD.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/KavimoAreaPort.h"
#include "movie/area/KavimoEventVars.h"

namespace {

// The refCon carries the area's address as a 32-bit number. Going through UInt32 stops sign
// extension: a negative refCon such as 0x80001000 widens to that same address and not to
// 0xFFFFFFFF80001000. The address must therefore fit in 32 bits.
CKavimoArea* AreaOf(long refCon) {
    return reinterpret_cast<CKavimoArea*>(uintptr_t(UInt32(refCon)));
}

// Only the low 32 bits of the time value are returned. The record's scale and base are dropped, so
// the number counts in whatever scale the controller passed; null reads as time 0.
long TimeOf(void* params) {
    if (!params) return 0;
    TimeRecord t;
    std::memcpy(&t, params, sizeof t);
    return long(t.value.lo);
}

// Here the pointer is itself the number and is not followed. The low 16 bits are taken with their
// sign, so 0xFFFF gives -1.
short ShortOf(void* params) {
    return short(intptr_t(params) & 0xFFFF);
}

// The source is a float in radians: 1.5707964 comes out as 90. Rounding back through float drops
// digits that the source never held. A null source gives 0.
double Degrees(const void* radians) {
    float r = 0;
    if (radians) std::memcpy(&r, radians, sizeof r);
    return double(float(double(r) * 180.0 / 3.1415926535898));
}

} // namespace

// An external window is erased while the controller still stands in its old place. The position is
// then set before the clip, and the redraw is asked for last, once both are final.
void CKavimoArea::ReLayoutForController() {
    if (InExternalWindow()) KavimoAreaPort_Erase(this);
    SetupControllerPosition();
    SetupControllerClip();
    DoInvalAreaRect(nullptr);
}

// QuickTime reads true as "already handled" and skips the controller's own work for the action.
// The answer stays false unless a method was called and answered with a nonzero number, so an
// action nobody listens to runs normally.
Boolean CKavimoArea::ActionFilter(MovieController, short action, void* params, long refCon) {
    CKavimoArea* area = AreaOf(refCon);
    if (!area) return false;
    // Actions without an event code of their own also get a code back, kKVEventMovieEdited, so a
    // method may be chosen for them. It is the switch below that decides which actions really
    // reach it.
    const short code = MCAction2KavimoEvent(action);
    const long method = area->ChooseEventMethod(code);
    // The flag is 0 while SSuspendCallbacks is alive, so controller actions set off by the area's
    // own calls or by a running event method do not call the method again.
    const bool call = method > 0 && area->fCallbacksEnabled == 1;
    const bool ownProcess = FourD::CurrentProcess() == area->GetAreaProcess();
    Boolean handled = false;
    switch (action) {
    case 5:
    case 6:
        if (!call) break;
        // Both actions pass an EventRecord, but a key fills the character variable and leaves the
        // message and position variables alone.
        if (action == 5)
            area->SetEventVars(static_cast<const EventRecord*>(params));
        else
            area->SetKeyEventVars(static_cast<const EventRecord*>(params));
        area->CallForEvent(method, code, &handled);
        break;
    case 8:
        if (!call || !ownProcess) break;
        // The rate is a 16.16 fixed number held in the pointer itself: 0x00010000 gives 1.0,
        // 0x00008000 gives 0.5, and a negative value means playing backwards.
        gKVRate.SetValue(Fix2X(Fixed(intptr_t(params))));
        area->CallForEvent(method, code, &handled);
        break;
    case 12:
        if (!call || !ownProcess) break;
        gKVTime.SetValue(TimeOf(params));
        area->CallForEvent(method, code, &handled);
        break;
    case 14:
    case 18:
        if (!call) break;
        (action == 14 ? gKVVolume : gKVSteps).SetValue(long(ShortOf(params)));
        area->CallForEvent(method, code, &handled);
        break;
    case 26:
    case 50:
        // The new size or the edited movie is laid out whether or not a method hears of it.
        area->ReLayoutForController();
        // The flag is read again because the layout has run since "call" was worked out.
        if (call && area->fCallbacksEnabled == 1) area->CallForEvent(method, code, &handled);
        break;
    case 29:
    case 30:
        if (!call) break;
        gKVTime.SetValue(TimeOf(params));
        area->CallForEvent(method, code, &handled);
        break;
    case 44:
        if (call) area->CallForEvent(method, code, &handled);
        // The controller's rectangle is redrawn after the method returns, and also when no method
        // was called.
        area->DoInvalAreaRect(&area->fControllerRect);
        break;
    case 45:
    case 60:
        if (!call) break;
        area->SetEventVars(static_cast<const EventRecord*>(params));
        area->CallForEvent(method, code, &handled);
        break;
    case 59: {
        if (!call) break;
        Handle url = static_cast<Handle>(params);
        TextBlock text = {0, nullptr};
        if (url) {
            // The whole handle is the text, its size taken as a 16-bit length.
            Size size = QTMLGetHandleSize(url);
            text.fLength = SInt16(size);
            if (text.fLength > 0) {
                // The method gets a copy, so the controller's own handle stays as it was. If the
                // copy cannot be allocated, the length goes back to 0 and the method sees an empty
                // text.
                text.fHandle = NewHandle(text.fLength);
                if (text.fHandle)
                    std::memcpy(*text.fHandle, *url, size_t(text.fLength));
                else
                    text.fLength = 0;
            }
        }
        gKVURL.SetValue(&text);
        area->CallForEvent(method, code, &handled);
        // The copy is released only after the method has returned, since the method may read the
        // variable during the call.
        if (text.fHandle) DisposeHandle(text.fHandle);
        break;
    }
    default:
        break;
    }
    return handled;
}

// With no method for this code, or with callbacks off, the node variable is left untouched and
// QuickTime VR gets noErr. Otherwise it gets the error of the method call.
OSErr CKavimoArea::VREnterNode(QTVRInstance, UInt32 nodeID, SInt32 refCon) {
    CKavimoArea* area = AreaOf(refCon);
    if (!area) return paramErr;
    const long method = area->ChooseEventMethod(kKVEventEnterNode);
    if (method <= 0 || area->fCallbacksEnabled != 1) return noErr;
    gKVNode.SetValue(long(nodeID));
    Boolean handled = false; // entering cannot be refused
    return area->CallForEvent(method, kKVEventEnterNode, &handled);
}

OSErr CKavimoArea::VRLeaveNode(QTVRInstance, UInt32 fromNodeID, UInt32 toNodeID, Boolean* cancel,
                               SInt32 refCon) {
    // Cancel is cleared before the first exit, so each early return lets the move go ahead.
    if (cancel) *cancel = false;
    CKavimoArea* area = AreaOf(refCon);
    if (!area) return paramErr;
    const long method = area->ChooseEventMethod(kKVEventLeaveNode);
    if (method <= 0 || area->fCallbacksEnabled != 1) return noErr;
    gKVNode.SetValue(long(fromNodeID));
    gKVTargetNode.SetValue(long(toNodeID));
    Boolean handled = false;
    OSErr error = area->CallForEvent(method, kKVEventLeaveNode, &handled);
    // Only a call that succeeded can hold the user in the node; after an error the move goes
    // ahead.
    if (error == noErr && cancel) *cancel = handled;
    return error;
}

// The hot spot and flags passed in are ignored. The mouse is tested afresh, and the result is
// compared with the last one to make enter and leave events. Going from hot spot 3 to 7 sends
// leave 3, then enter 7; going from 7 to none sends only leave 7; staying on 7 sends nothing.
OSErr CKavimoArea::VRMouseOverHotSpot(QTVRInstance instance, UInt32, UInt32, SInt32 refCon) {
    CKavimoArea* area = AreaOf(refCon);
    if (!area) return paramErr;
    Point mouse = {0, 0};
    GetMouse(&mouse);
    UInt32 id = 0;
    OSErr error = QTVRPtToHotSpotID(instance, mouse, &id);
    // A failed test counts as being on no hot spot, so a leave still goes out for the last one.
    // The error is returned all the same.
    if (error != noErr) id = 0;
    const UInt32 last = gLastHotSpotID;
    if (id != last) {
        if (last) area->VRMouseLeaveHotSpot(instance, last);
        if (id) area->VRMouseEnterHotSpot(instance, id);
    }
    // The new hot spot is remembered even when no method heard of the change, so it is not
    // reported late once callbacks are on again.
    gLastHotSpotID = id;
    return error;
}

// The method's yes or no answer is dropped here, as it is for leaving: these events only inform,
// and nothing can be cancelled through them.
OSErr CKavimoArea::VRMouseEnterHotSpot(QTVRInstance, UInt32 hotSpotID) {
    const long method = ChooseEventMethod(kKVEventEnterHotSpot);
    if (method <= 0 || fCallbacksEnabled != 1) return noErr;
    gKVHotSpot.SetValue(long(hotSpotID));
    Boolean handled = false;
    return CallForEvent(method, kKVEventEnterHotSpot, &handled);
}

OSErr CKavimoArea::VRMouseLeaveHotSpot(QTVRInstance, UInt32 hotSpotID) {
    const long method = ChooseEventMethod(kKVEventLeaveHotSpot);
    if (method <= 0 || fCallbacksEnabled != 1) return noErr;
    gKVHotSpot.SetValue(long(hotSpotID));
    Boolean handled = false;
    return CallForEvent(method, kKVEventLeaveHotSpot, &handled);
}

void CKavimoArea::VRIntercept(QTVRInstance, QTVRInterceptPtr message, SInt32 refCon, Boolean* cancel) {
    if (cancel) *cancel = false;
    CKavimoArea* area = AreaOf(refCon);
    if (!area || !message) return;
    short code;
    // What this holds depends on the selector: a pointer to one float for the three angles, a
    // pointer to two floats for the view centre, and for a hot spot the number itself.
    const void* parameter = message->parameter[0];
    switch (message->selector) {
    case 0x2000:
        code = kKVEventPan;
        break;
    case 0x2001:
        code = kKVEventTilt;
        break;
    case 0x2002:
        code = kKVEventFieldOfView;
        break;
    case 0x2003:
        code = kKVEventViewCenter;
        break;
    case 0x200A:
        code = kKVEventTriggerHotSpot;
        break;
    default:
        return;
    }
    // The code must be known before a method can be chosen, which is why there are two switches.
    // The variables are written only once it is certain that a method will be called.
    const long method = area->ChooseEventMethod(code);
    if (method <= 0 || area->fCallbacksEnabled != 1) return;
    switch (code) {
    case kKVEventPan:
        gKVPanAngle.SetValue(Degrees(parameter));
        break;
    case kKVEventTilt:
        gKVTiltAngle.SetValue(Degrees(parameter));
        break;
    case kKVEventFieldOfView:
        gKVFieldOfView.SetValue(Degrees(parameter));
        break;
    case kKVEventViewCenter: {
        // The view centre is passed on as it comes, without the conversion to degrees that the
        // angles get. A null parameter gives 0, 0.
        float xy[2] = {0, 0};
        if (parameter) std::memcpy(xy, parameter, sizeof xy);
        gKVViewCenterX.SetValue(double(xy[0]));
        gKVViewCenterY.SetValue(double(xy[1]));
        break;
    }
    default:
        gKVHotSpot.SetValue(long(uintptr_t(parameter)));
        break;
    }
    Boolean handled = false;
    // A handled answer makes QuickTime VR skip its own work for this message. If the call fails,
    // cancel keeps the false set at the top.
    if (area->CallForEvent(method, code, &handled) == noErr && cancel) *cancel = handled;
}
