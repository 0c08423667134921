// Event Manager: the event queue tests fill, update events made from windows' update regions, the mouse
// button (its state now and the states the next polls will see), the key map, and a tick count that
// moves only when advanced (by a test, Delay, or a WaitNextEvent that finds nothing).
#include <cstring>
#include <deque>

#include "ToolboxControl.h"
#include "internal/Reset.h"
#include "internal/WindowsInternal.h"

namespace tb {

namespace {

struct EventState {
    std::deque<EventRecord> queue;
    // One bit per key code: key n is bit n % 8 of byte n / 8, so code 55 is bit 7 of byte 6.
    UInt8 keys[16] = {};
    // The last known state. Button replaces it with the next scripted state, if one is waiting,
    // before returning it.
    bool button = false;
    std::deque<bool> buttonScript; // states the next Button polls will see, one each
    Point mouse = {0, 0};
    UInt32 ticks = 3600; // up for a minute: a real tick count is never 0
};

EventState& State() {
    static EventState state;
    return state;
}

// Codes outside 0 to 127 read as up, which keeps the index inside the 16 bytes.
bool KeyDown(short code) {
    return code >= 0 && code < 128 && (State().keys[code / 8] >> (code % 8)) & 1;
}

// Built from the current key map and button at the time of the call. It reads the button directly,
// so it uses up no scripted state.
UInt16 CurrentModifiers() {
    UInt16 m = 0;
    if (!State().button) m |= btnState; // the bit is set while the button is up
    if (KeyDown(55)) m |= cmdKey;
    if (KeyDown(56)) m |= shiftKey;
    if (KeyDown(57)) m |= alphaLock;
    if (KeyDown(58)) m |= optionKey;
    if (KeyDown(59)) m |= controlKey;
    return m;
}

// The bound keeps the shift within the mask's 16 kinds; a larger kind matches no mask and stays
// queued.
bool InMask(UInt16 what, EventMask mask) {
    return what < 16 && (mask & (1u << what));
}

// The next event for the mask: queued events first, then an update.
bool NextEvent(EventMask mask, EventRecord* out, bool remove) {
    EventState& s = State();
    // The oldest matching event wins; events that do not match are passed over and keep their
    // place.
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it)
        if (InMask(it->what, mask)) {
            if (out) *out = *it;
            if (remove) s.queue.erase(it);
            return true;
        }
    if (mask & updateMask)
        if (WindowRef w = WindowNeedingUpdate()) {
            if (out) {
                *out = EventRecord{updateEvt, UInt32(reinterpret_cast<uintptr_t>(w)), s.ticks, s.mouse,
                                   CurrentModifiers()};
            }
            return true;
        }
    // A null event is still filled in with time, mouse position and modifiers, though the result
    // is false.
    if (out) *out = EventRecord{nullEvent, 0, s.ticks, s.mouse, CurrentModifiers()};
    return false;
}

} // namespace

// Takes the first mouse-up even when other events are queued ahead of it, and moves the button and
// mouse state to match, so later polls agree with the event just taken.
bool TakeMouseUp(EventRecord& event) {
    EventState& s = State();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it)
        if (it->what == mouseUp) {
            event = *it;
            s.queue.erase(it);
            s.button = false;
            s.mouse = event.where;
            return true;
        }
    return false;
}

// To return several events in their old order, push the last one first.
void PushEventFront(const EventRecord& event) {
    State().queue.push_front(event);
}

Point MouseLocation() {
    return State().mouse;
}

void SetButtonState(bool down) {
    State().button = down;
}

void ResetEvents() {
    State() = EventState();
}

} // namespace tb

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
    return tb::NextEvent(eventMask, theEvent, true);
}

Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn) {
    (void)mouseRgn;
    if (tb::NextEvent(eventMask, theEvent, true)) return true;
    // Nothing came while we slept.
    tb::State().ticks += sleep;
    // The record was stamped before the sleep, so it is stamped again: from 3600 ticks with a
    // sleep of 60, the caller sees 3660.
    if (theEvent) theEvent->when = tb::State().ticks;
    return false;
}

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
    return tb::NextEvent(eventMask, theEvent, false);
}

void FlushEvents(EventMask whichMask, EventMask stopMask) {
    std::deque<EventRecord>& q = tb::State().queue;
    for (auto it = q.begin(); it != q.end();) {
        // The stop mask is tested first, so an event in both masks ends the flush and stays
        // queued.
        if (tb::InMask(it->what, stopMask)) break;
        if (tb::InMask(it->what, whichMask))
            it = q.erase(it);
        else
            ++it;
    }
}

// The position, time and modifiers are those of this moment, not of when the event is later read.
OSErr PostEvent(EventKind eventNum, UInt32 eventMsg) {
    tb::EventState& s = tb::State();
    s.queue.push_back(EventRecord{eventNum, eventMsg, s.ticks, s.mouse, tb::CurrentModifiers()});
    return noErr;
}

Boolean Button(void) {
    tb::EventState& s = tb::State();
    // Each poll uses up one scripted state, and the last one sticks. Scripting true, true, false
    // lets a tracking loop run twice and then see the release.
    if (!s.buttonScript.empty()) {
        s.button = s.buttonScript.front();
        s.buttonScript.pop_front();
    }
    return s.button;
}

Boolean StillDown(void) {
    // A queued mouse-up means the press is over. It is left in the queue and no scripted state is
    // used up.
    for (const EventRecord& e : tb::State().queue)
        if (e.what == mouseUp) return false;
    return Button();
}

Boolean WaitMouseUp(void) {
    EventRecord up;
    // Differs from StillDown in that the mouse-up ending the press is removed from the queue.
    if (tb::TakeMouseUp(up)) return false;
    return Button();
}

void GetMouse(Point* mouseLoc) {
    if (!mouseLoc) return;
    *mouseLoc = tb::State().mouse;
    GlobalToLocal(mouseLoc);
}

void GetGlobalMouse(Point* globalMouse) {
    if (globalMouse) *globalMouse = tb::State().mouse;
}

void GetKeys(KeyMap theKeys) {
    if (theKeys) std::memcpy(theKeys, tb::State().keys, 16);
}

UInt32 GetCurrentKeyModifiers(void) {
    return tb::CurrentModifiers() & ~UInt32(btnState);
}

UInt32 TickCount(void) {
    return tb::State().ticks;
}

UInt32 GetDblTime(void) {
    return 30;
}

UInt32 GetCaretTime(void) {
    return 32;
}

// Moves the clock forward and returns at once.
void Delay(unsigned long numTicks, unsigned long* finalTicks) {
    tb::State().ticks += UInt32(numTicks);
    if (finalTicks) *finalTicks = tb::State().ticks;
}

void TBEvents_Post(const EventRecord* event) {
    if (!event) return;
    EventRecord e = *event;
    // A time of 0 means unset, since the clock starts at 3600. Position and modifiers are queued
    // just as the caller gave them.
    if (e.when == 0) e.when = tb::State().ticks;
    tb::State().queue.push_back(e);
}

long TBEvents_Pending(void) {
    return long(tb::State().queue.size());
}

void TBEvents_SetKeys(const unsigned char* keyMap16) {
    if (keyMap16)
        std::memcpy(tb::State().keys, keyMap16, 16);
    else
        std::memset(tb::State().keys, 0, 16);
}

void TBEvents_SetKey(short keyCode, Boolean down) {
    if (keyCode < 0 || keyCode >= 128) return;
    UInt8& byte = tb::State().keys[keyCode / 8];
    if (down)
        byte = UInt8(byte | (1u << (keyCode % 8)));
    else
        byte = UInt8(byte & ~(1u << (keyCode % 8)));
}

void TBEvents_SetButton(Boolean down) {
    tb::State().button = down;
}

// Scripted states wait in order behind any still unused, and override what TBEvents_SetButton set
// once Button is polled.
void TBEvents_ScriptButton(Boolean down) {
    tb::State().buttonScript.push_back(down);
}

void TBEvents_SetMouse(Point globalWhere) {
    tb::State().mouse = globalWhere;
}

void TBEvents_Advance(UInt32 ticks) {
    tb::State().ticks += ticks;
}
