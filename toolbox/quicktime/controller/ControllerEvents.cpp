// The events a client passes to the controller: clicks on the movie, the badge and the bar's parts,
// keys, idle time (which lets the movie's clock run on) and activation. Each becomes actions that
// pass the client's filter.
#include <cstring>

#include "QuickTime.h"
#include "quicktime/controller/ControllerInternal.h"
#include "quicktime/vr/VRInternal.h"

namespace tb::mc {

namespace {

// These are character codes as a key event's message carries them, not key codes. They are typed
// char so that MCKey can use them as case labels beside the printable characters.
enum : char { kLeftArrow = 0x1C, kRightArrow = 0x1D, kUpArrow = 0x1E, kDownArrow = 0x1F };
// Full volume is 0x100, so eight steps lead from silence to full.
constexpr short kVolumeStep = 0x20;

// The params pointer carries the number itself and points at nothing. Going through intptr_t keeps
// the sign, so a step of -1 arrives as -1.
void* Value(long v) {
    return reinterpret_cast<void*>(intptr_t(v));
}

ComponentResult StepBy(MovieController mc, long steps) {
    return Act(mc, mcActionStep, Value(steps));
}

ComponentResult SetVolume(MovieController mc, short volume) {
    return Act(mc, mcActionSetVolume, Value(volume));
}

// The speaker mutes the movie (a negative volume keeps the level to come back to) and unmutes it.
ComponentResult ToggleMute(MovieController mc, ControllerObject& c) {
    // For example 0x80 becomes -0x80, and the next click turns it back into 0x80. A level of 0 has
    // no negative and stays 0.
    const short volume = GetMovieVolume(c.movie);
    return SetVolume(mc, short(-volume));
}

// The time must already be in the movie's own time scale, because that scale is stored beside it.
// The controller must be live and hold a movie, since neither is tested here; MCClick has checked
// both before its slider case.
ComponentResult GoTo(MovieController mc, TimeValue t) {
    ControllerObject* c = Find(mc);
    TimeRecord r{};
    r.value.lo = UInt32(t);
    r.scale = GetMovieTimeScale(c->movie);
    return Act(mc, mcActionGoToTime, &r);
}

ComponentResult ChangeVolume(MovieController mc, ControllerObject& c, short delta) {
    int v = GetMovieVolume(c.movie);
    // A muted movie is stepped from the level it would come back to, so either arrow also unmutes
    // it: -0x80 with a step up gives 0xA0, with a step down 0x60. The limits then hold the result
    // in 0 to 0x100, so 0xF0 plus a step ends at 0x100.
    if (v < 0) v = -v;
    v += delta;
    if (v < 0) v = 0;
    if (v > 0x100) v = 0x100;
    return SetVolume(mc, short(v));
}

// A press in a VR movie: pans while the button is down, triggers a hot spot released over.
ComponentResult TrackVRMouse(QTVRInstance vr, Point where, long when, long modifiers) {
    if (!QTVRGetMouseDownTracking(vr)) return noErr;
    UInt32 hotSpot = 0;
    OSErr err = QTVRMouseDown(vr, where, UInt32(when), UInt16(modifiers), &hotSpot, nullptr);
    Point at = where;
    // The instance is looked up again on each pass, so tracking ends if it goes away while the
    // button is down, and the release below is then not sent.
    while (err == noErr && StillDown() && tb::vr::Find(vr)) {
        GetMouse(&at);
        err = QTVRMouseStillDownExtended(vr, at, &hotSpot, nullptr, TickCount(), UInt16(modifiers));
    }
    if (err == noErr && tb::vr::Find(vr))
        err = QTVRMouseUpExtended(vr, at, &hotSpot, nullptr, TickCount(), UInt16(modifiers));
    return err;
}

} // namespace

ComponentResult ClickVRButton(MovieController mc, Part part) {
    QTVRInstance vr = tb::vr::InstanceOf(mc);
    tb::vr::InstanceObject* o = tb::vr::Find(vr);
    if (!o) return noErr;
    switch (part) {
    case Part::back:
        return QTVRGoToNodeID(vr, kQTVRPreviousNode);
    case Part::zoomOut:
        // The two zoom factors are reciprocal, so one click each way returns to the start: 40
        // degrees widens to 50, and 50 times 0.8 is 40. A wider angle shows more of the scene,
        // hence zooming out.
        return QTVRSetFieldOfView(vr, QTVRGetFieldOfView(vr) * 1.25f);
    case Part::zoomIn:
        return QTVRSetFieldOfView(vr, QTVRGetFieldOfView(vr) * 0.8f);
    case Part::hotSpots:
        o->showHotSpots = !o->showHotSpots;
        return noErr;
    default:
        return noErr;
    }
}

} // namespace tb::mc

using namespace tb::mc;

ComponentResult MCClick(MovieController mc, WindowRef, Point where, long when, long modifiers) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    EventRecord event{};
    event.what = mouseDown;
    event.when = UInt32(when);
    event.where = where;
    event.modifiers = EventModifiers(modifiers);
    bool handled = false;
    ComponentResult result = Act(mc, mcActionMouseDown, &event, &handled);
    // The filter may have disposed the controller inside Act, and the result is still noErr then.
    // The fresh lookup must come before c is used again.
    if (handled || result != noErr || !(c = Find(mc)) || !c->movie) return result;
    switch (HitTest(*c, where)) {
    case Part::badge: {
        Boolean go = true;
        return Act(mc, mcActionBadgeClick, &go);
    }
    case Part::movie:
        // A press on the movie goes through the filter a second time under its own action, so a
        // client can take these clicks and leave the bar's alone.
        result = Act(mc, mcActionMovieClick, &event, &handled);
        if (handled || result != noErr || !Find(mc)) return result;
        // In a VR movie the press pans and never reaches TogglePlay, even when mouse tracking is
        // off.
        if (QTVRInstance vr = tb::vr::InstanceOf(mc)) return TrackVRMouse(vr, where, when, modifiers);
        return TogglePlay(mc);
    case Part::back:
    case Part::zoomOut:
    case Part::zoomIn:
    case Part::hotSpots:
    case Part::translate:
        return ClickVRButton(mc, HitTest(*c, where));
    case Part::play:
        return TogglePlay(mc);
    case Part::speaker:
        return ToggleMute(mc, *c);
    case Part::stepBack:
        return StepBy(mc, -1);
    case Part::stepForward:
        return StepBy(mc, 1);
    case Part::slider:
        return GoTo(mc, SliderTime(*c, Layout(*c).slider, where.h));
    case Part::custom:
        return Act(mc, mcActionCustomButtonClick, &event);
    case Part::none:
        break;
    }
    return noErr;
}

// 1 when the controller took the key: space and return play or stop, the arrows step and change
// the volume. Nothing while keys are disabled.
ComponentResult MCKey(MovieController mc, SInt8 key, long modifiers) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    // The answer 0 tells the caller that the key was not used, so it remains free for other
    // purposes.
    if (!c->keysEnabled || !c->movie) return 0;
    EventRecord event{};
    event.what = keyDown;
    // The step through UInt8 stops sign extension: key 0xE9 is -23 as an SInt8 and would otherwise
    // fill the upper bytes of the message with ones.
    event.message = UInt32(UInt8(key));
    event.when = TickCount();
    event.modifiers = EventModifiers(modifiers);
    bool handled = false;
    Act(mc, mcActionKey, &event, &handled);
    if (handled) return 1;
    // If the filter disposed the controller, the key counts as taken and c is not touched.
    if (!(c = Find(mc))) return 1;
    switch (char(key)) {
    case ' ':
    case kReturnCharCode:
    case kEnterCharCode:
        // The results of the key actions are dropped: a recognised key counts as taken even when
        // its action fails.
        TogglePlay(mc);
        return 1;
    case kLeftArrow:
        StepBy(mc, -1);
        return 1;
    case kRightArrow:
        StepBy(mc, 1);
        return 1;
    case kUpArrow:
        ChangeVolume(mc, *c, kVolumeStep);
        return 1;
    case kDownArrow:
        ChangeVolume(mc, *c, short(-kVolumeStep));
        return 1;
    default:
        return 0;
    }
}

// Idle time: the movie's clock runs on (and a looping movie turns round) in MoviesTask.
ComponentResult MCIdle(MovieController mc) {
    bool handled = false;
    ComponentResult result = Act(mc, mcActionIdle, nullptr, &handled);
    ControllerObject* c = Find(mc);
    if (!c || handled || result != noErr) return result;
    if (c->movie) MoviesTask(c->movie, 0);
    if (QTVRInstance vr = tb::vr::InstanceOf(mc)) tb::vr::Idle(vr, c->port);
    return noErr;
}

ComponentResult MCActivate(MovieController mc, WindowRef, Boolean activate) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    bool handled = false;
    ComponentResult result = Act(mc, activate ? mcActionActivate : mcActionDeactivate, nullptr, &handled);
    if (handled || result != noErr || !(c = Find(mc))) return result;
    // The state changes only once the filter has let the action pass. MCIsPlayerEvent reads it to
    // decide whether keys reach this controller.
    c->active = activate != 0;
    return noErr;
}

// An event of the controller's window: 1 when the controller handled it.
ComponentResult MCIsPlayerEvent(MovieController mc, const EventRecord* e) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    if (!e) return 0;
    switch (e->what) {
    // The controller gets its idle time, but the answer stays 0 so that the caller goes on with
    // its own idle work.
    case nullEvent:
        MCIdle(mc);
        return 0;
    case mouseDown: {
        // The event holds global coordinates, while the bar and movie box are in the port's.
        // GlobalToLocal works on the current port, so the controller's port is set for the call
        // and the previous one restored. Without a port the point is used as it is.
        Point where = e->where;
        if (c->port) {
            GrafPtr previous = nullptr;
            GetPort(&previous);
            SetPort(c->port);
            GlobalToLocal(&where);
            SetPort(previous);
        }
        const Rect bounds = Bounds(*c);
        const bool inside = where.h >= bounds.left && where.h < bounds.right && where.v >= bounds.top &&
                            where.v < bounds.bottom;
        // With a detached bar, Bounds covers the bar alone, so the hit test is needed to catch
        // presses on the movie.
        if (!inside && HitTest(*c, where) == Part::none) return 0;
        MCClick(mc, nullptr, where, long(e->when), e->modifiers);
        return 1;
    }
    case keyDown:
    case autoKey:
        if (!c->active) return 0;
        return MCKey(mc, SInt8(e->message & charCodeMask), e->modifiers);
    case updateEvt: {
        WindowRef w = reinterpret_cast<WindowRef>(uintptr_t(e->message));
        // Once a port is set, only events for its window count; with no port, any window is
        // accepted. Activation below follows the same rule.
        if (!w || (c->port && GetWindowPort(w) != c->port)) return 0;
        MCDraw(mc, w);
        return 1;
    }
    case activateEvt: {
        WindowRef w = reinterpret_cast<WindowRef>(uintptr_t(e->message));
        if (!w || (c->port && GetWindowPort(w) != c->port)) return 0;
        MCActivate(mc, w, (e->modifiers & activeFlag) != 0);
        return 1;
    }
    default:
        return 0;
    }
}
