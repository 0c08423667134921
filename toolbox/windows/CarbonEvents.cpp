// Carbon events over the classic queue: ReceiveNextEvent turns the next queued event into an event
// object; targets (windows, the application, the dispatcher) call their installed handlers, newest
// first, and a window with the standard handler turns a click released in a control, or a cancel key
// in a dialog, into a command-process event carrying the control's command.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "ToolboxControl.h"
#include "internal/WindowsInternal.h"

// Reference counted: NewEvent hands it out with one reference, RetainEvent adds one, and the
// ReleaseEvent that drops the last deletes it.
struct OpaqueEventRef {
    UInt32 eventClass = 0;
    UInt32 kind = 0;
    // Meaningful only while hasClassic is true; events from CreateEvent and SendCommand leave it
    // zeroed.
    EventRecord classic{};
    bool hasClassic = false;
    int refs = 1;
    // Keyed by parameter name; the value is the stored type followed by a private copy of the
    // bytes.
    std::map<OSType, std::pair<OSType, std::vector<UInt8>>> params;
};

// The target's handlers list and the set in CarbonState both hold this pointer, so whatever
// deletes a handler must take it out of both.
struct OpaqueEventHandlerRef {
    OpaqueEventTargetRef* target = nullptr;
    EventHandlerUPP proc = nullptr;
    std::vector<EventTypeSpec> types;
    void* userData = nullptr;
};

struct OpaqueEventTargetRef {
    WindowRef window = nullptr; // null for the application and the dispatcher
    bool dispatcher = false;
    // Has an effect on window targets alone, since Standard turns away a target without a window.
    bool standard = false;
    std::vector<OpaqueEventHandlerRef*> handlers; // in installation order
};

// Lives on CallFrom's stack, so a handler may use it only until it returns.
struct OpaqueEventHandlerCallRef {
    OpaqueEventTargetRef* target;
    // With handlers A, B, C installed in that order, C runs with next = 2, and
    // CallNextEventHandler from inside C resumes at index 1, which is B.
    size_t next; // handlers below this index (counting from the newest) are still to be called
};

namespace tb {

namespace {

struct CarbonState {
    // References coming from callers are looked up in these sets before they are dereferenced, so
    // a released or unknown one is refused and not read.
    std::set<EventRef> events;
    std::set<EventHandlerRef> handlers;
    std::set<OpaqueEventTargetRef*> windowTargets;
    OpaqueEventTargetRef application;
    OpaqueEventTargetRef dispatcher;
    CarbonState() { dispatcher.dispatcher = true; }
};

CarbonState& State() {
    static CarbonState state;
    return state;
}

// The caller owns the single reference and must pair it with ReleaseEvent.
EventRef NewEvent(UInt32 cls, UInt32 kind) {
    EventRef e = new OpaqueEventRef;
    e->eventClass = cls;
    e->kind = kind;
    State().events.insert(e);
    return e;
}

// The bytes are copied, so the caller's buffer may be a local. A second call with the same name
// replaces both type and data.
void SetParam(EventRef e, OSType name, OSType type, const void* data, size_t size) {
    const UInt8* p = static_cast<const UInt8*>(data);
    e->params[name] = {type, std::vector<UInt8>(p, p + size)};
}

// The Carbon form of a classic event.
EventRef FromClassic(const EventRecord& c) {
    // Kinds without a case below keep their classic number under kEventClassClassic, which is how
    // activate events arrive.
    UInt32 cls = kEventClassClassic, kind = c.what;
    switch (c.what) {
    case mouseDown:
    case mouseUp:
        cls = kEventClassMouse;
        kind = c.what == mouseDown ? kEventMouseDown : kEventMouseUp;
        break;
    case keyDown:
    case autoKey:
    case keyUp:
        cls = kEventClassKeyboard;
        // A repeating key becomes the same raw-key-down kind as a first press; only the classic
        // record still tells them apart.
        kind = c.what == keyUp ? kEventRawKeyUp : kEventRawKeyDown;
        break;
    case updateEvt:
        cls = kEventClassWindow;
        kind = kEventWindowUpdate;
        break;
    default:
        break;
    }
    EventRef e = NewEvent(cls, kind);
    e->classic = c;
    e->hasClassic = true;
    // Held in a UInt32 so that the stored size agrees with typeUInt32.
    UInt32 modifiers = c.modifiers;
    SetParam(e, kEventParamKeyModifiers, typeUInt32, &modifiers, sizeof modifiers);
    if (cls == kEventClassMouse) SetParam(e, kEventParamMouseLocation, typeQDPoint, &c.where, sizeof c.where);
    if (cls == kEventClassKeyboard) {
        char ch = char(c.message & charCodeMask);
        SetParam(e, kEventParamKeyMacCharCodes, typeChar, &ch, 1);
    }
    if (cls == kEventClassWindow) {
        // For an update event the message field carries the window reference itself.
        WindowRef w = reinterpret_cast<WindowRef>(uintptr_t(c.message));
        SetParam(e, kEventParamDirectObject, FOUR_CHAR_CODE("wind"), &w, sizeof w);
    }
    return e;
}

// An empty or null list accepts every event. This is the opposite of Wants, where a handler with
// no types is never called.
bool Matches(EventRef e, UInt32 count, const EventTypeSpec* list) {
    if (count == 0 || !list) return true;
    for (UInt32 i = 0; i < count; ++i)
        if (list[i].eventClass == e->eventClass && list[i].eventKind == e->kind) return true;
    return false;
}

bool Wants(const OpaqueEventHandlerRef* h, EventRef e) {
    for (const EventTypeSpec& t : h->types)
        if (t.eventClass == e->eventClass && t.eventKind == e->kind) return true;
    return false;
}

// Declared early because control runs in a circle: CallFrom ends in Standard, which may send a
// command through SendTo and so back into CallFrom.
OSStatus Standard(OpaqueEventTargetRef* target, EventRef e);

// Handlers of the target from the call's position down, then the target's standard behaviour.
OSStatus CallFrom(OpaqueEventTargetRef* target, size_t next, EventRef e) {
    // The newest handler sits at the end of the list, so counting down visits newest first. The
    // index is lowered before the call, so the position given to the handler already excludes that
    // handler.
    while (next > 0) {
        --next;
        OpaqueEventHandlerRef* h = target->handlers[next];
        if (!Wants(h, e)) continue;
        OpaqueEventHandlerCallRef call{target, next};
        OSStatus status = h->proc(&call, e, h->userData);
        // Only eventNotHandledErr passes the event on; noErr or any other error ends the chain and
        // becomes the result.
        if (status != eventNotHandledErr) return status;
    }
    return Standard(target, e);
}

OSStatus SendTo(OpaqueEventTargetRef* target, EventRef e) {
    return CallFrom(target, target->handlers.size(), e);
}

// The command goes to the window's target alone, not on to the application. Handlers run before
// this returns, so the event can be released at once; a handler that wants to keep it must retain
// it.
OSStatus SendCommand(WindowRef w, UInt32 command) {
    // A control with command 0 has nothing to send and counts as not handled.
    if (!command) return eventNotHandledErr;
    EventRef cmd = NewEvent(kEventClassCommand, kEventCommandProcess);
    HICommand hc{};
    hc.commandID = command;
    SetParam(cmd, kEventParamDirectObject, typeHICommand, &hc, sizeof hc);
    OSStatus status = SendTo(WindowTarget(w), cmd);
    ReleaseEvent(cmd);
    return status;
}

// Escape with any modifiers, or a period with the command key held; auto-repeat counts as well as
// the first press.
bool IsCancelKey(const EventRecord& c) {
    if (c.what != keyDown && c.what != autoKey) return false;
    char ch = char(c.message & charCodeMask);
    return ch == kEscapeCharCode || (ch == '.' && (c.modifiers & cmdKey));
}

OSStatus Standard(OpaqueEventTargetRef* target, EventRef e) {
    WindowRef w = target->window;
    // The hasClassic test also keeps a command event made by SendCommand from being treated here
    // as a click or a key.
    if (!w || !target->standard || !e->hasClassic) return eventNotHandledErr;
    const EventRecord& c = e->classic;
    if (c.what == mouseDown) {
        GrafPtr saved;
        GetPort(&saved);
        // GlobalToLocal works in the current port, so the window's port is made current for the
        // conversion and the caller's port is put back straight after it.
        SetPort(GetWindowPort(w));
        Point local = c.where;
        GlobalToLocal(&local);
        SetPort(saved);
        ControlRef control = nullptr;
        if (!FindControl(local, w, &control) || !control) return eventNotHandledErr;
        // The command is sent only when tracking reports a nonzero part, that is, when the button
        // came up inside the control.
        if (TrackControl(control, local, nullptr)) SendCommand(w, control->command);
        return noErr; // the click was the control's, released inside it or not
    }
    // If the cancel item yields no control, the event falls through and ends as not handled, so
    // the dispatcher can still offer it to the application.
    if (IsCancelKey(c) && w->dialog && w->dialog->cancelItem > 0) {
        ControlRef control = nullptr;
        if (GetDialogItemAsControl(w->dialog, w->dialog->cancelItem, &control) == noErr && control)
            return SendCommand(w, control->command);
    }
    // The window is compared because an update event for another window may be sent to this target
    // by hand, and this one must not be redrawn for it.
    if (c.what == updateEvt && reinterpret_cast<WindowRef>(uintptr_t(c.message)) == w) {
        // BeginUpdate empties the update region. Without it, the next look at the queue would
        // produce the same update event again.
        BeginUpdate(w);
        if (w->dialog)
            DrawDialog(w->dialog);
        else
            DrawControls(w);
        EndUpdate(w);
        return noErr;
    }
    return eventNotHandledErr;
}

// The window an event belongs to, for the dispatcher.
WindowRef WindowFor(EventRef e) {
    // Commands and created events carry no position or window message, so they follow the front
    // visible window.
    if (!e->hasClassic) return FrontWindow();
    const EventRecord& c = e->classic;
    if (c.what == mouseDown || c.what == mouseUp) {
        // Stays null over the desktop or the menu bar, and the dispatcher then goes straight on to
        // the application.
        WindowRef w = nullptr;
        FindWindow(c.where, &w);
        return w;
    }
    if (c.what == updateEvt || c.what == activateEvt)
        return LiveWindow(reinterpret_cast<WindowRef>(uintptr_t(c.message)));
    return FrontWindow();
}

} // namespace

// Made on first use and kept until DisposeWindowTarget, so repeated calls return the same target
// and its handlers persist. The window is dereferenced unchecked: callers must pass a live one.
OpaqueEventTargetRef* WindowTarget(WindowRef window) {
    if (!window->target) {
        window->target = new OpaqueEventTargetRef;
        window->target->window = window;
        State().windowTargets.insert(window->target);
    }
    return window->target;
}

// Deletes the target's handlers with it. Handler references the client still holds then fail the
// lookup in RemoveEventHandler.
void DisposeWindowTarget(WindowRef window) {
    OpaqueEventTargetRef* t = window->target;
    if (!t) return;
    for (EventHandlerRef h : t->handlers) {
        State().handlers.erase(h);
        delete h;
    }
    State().windowTargets.erase(t);
    delete t;
    window->target = nullptr;
}

// Deletes events whatever their reference count. Window targets are not touched here, because
// DisposeWindow removes each with its window; ResetWindows therefore disposes the windows first.
void ResetCarbonEvents() {
    CarbonState& s = State();
    for (EventRef e : s.events)
        delete e;
    s.events.clear();
    for (OpaqueEventTargetRef* t : {&s.application, &s.dispatcher}) {
        for (EventHandlerRef h : t->handlers) {
            s.handlers.erase(h);
            delete h;
        }
        t->handlers.clear();
    }
}

} // namespace tb

// The UPP is the procedure pointer itself, with no allocation, which is why DisposeEventHandlerUPP
// has nothing to free.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr userRoutine) {
    return userRoutine;
}

void DisposeEventHandlerUPP(EventHandlerUPP userUPP) {
    (void)userUPP;
}

OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, UInt32 inNumTypes,
                             const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef) {
    // A null list is accepted only together with a count of zero.
    if (!inTarget || !inHandler || (inNumTypes && !inList)) return paramErr;
    EventHandlerRef h = new OpaqueEventHandlerRef;
    h->target = inTarget;
    h->proc = inHandler;
    h->types.assign(inList, inList + inNumTypes);
    h->userData = inUserData;
    // Appending makes this handler the newest, hence the first to be called.
    inTarget->handlers.push_back(h);
    tb::State().handlers.insert(h);
    if (outRef) *outRef = h;
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef inHandlerRef) {
    tb::CarbonState& s = tb::State();
    // Checked before the reference is dereferenced, so removing the same handler twice returns
    // paramErr.
    if (!s.handlers.count(inHandlerRef)) return paramErr;
    std::vector<EventHandlerRef>& list = inHandlerRef->target->handlers;
    list.erase(std::remove(list.begin(), list.end(), inHandlerRef), list.end());
    s.handlers.erase(inHandlerRef);
    delete inHandlerRef;
    return noErr;
}

// Lets a handler run the older handlers and the standard behaviour first, then act on their
// result.
OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent) {
    if (!inCallRef || !inEvent) return paramErr;
    return tb::CallFrom(inCallRef->target, inCallRef->next, inEvent);
}

EventTargetRef GetEventDispatcherTarget(void) {
    return &tb::State().dispatcher;
}

EventTargetRef GetApplicationEventTarget(void) {
    return &tb::State().application;
}

EventTargetRef GetWindowEventTarget(WindowRef inWindow) {
    return tb::LiveWindow(inWindow) ? tb::WindowTarget(inWindow) : nullptr;
}

OSStatus InstallStandardEventHandler(EventTargetRef inTarget) {
    if (!inTarget) return paramErr;
    inTarget->standard = true;
    return noErr;
}

// On success the caller owns one reference to the event, whether or not it was pulled from the
// queue. With a null outEvent the event is released here.
OSStatus ReceiveNextEvent(UInt32 inNumTypes, const EventTypeSpec* inList, EventTimeout inTimeout,
                          Boolean inPullEvent, EventRef* outEvent) {
    if (outEvent) *outEvent = nullptr;
    // Look through the queue (and a pending update) for the first event of a wanted type.
    EventRecord peek;
    // GetNextEvent removes what it returns, so events of unwanted types are collected here until
    // they can be put back.
    std::vector<EventRecord> skipped;
    EventRef found = nullptr;
    while (GetNextEvent(everyEvent, &peek)) {
        EventRef e = tb::FromClassic(peek);
        if (tb::Matches(e, inNumTypes, inList)) {
            found = e;
            break;
        }
        ReleaseEvent(e);
        skipped.push_back(peek);
        if (peek.what == updateEvt) break; // updates are made, not queued: do not spin on them
    }
    // Events passed over stay queued, in order, ahead of the rest.
    for (auto it = skipped.rbegin(); it != skipped.rend(); ++it)
        if (it->what != updateEvt) tb::PushEventFront(*it);
    // A peek has to return the event to the queue. An update is left out because it is made afresh
    // from the window's update region on the next look.
    if (found && !inPullEvent && found->classic.what != updateEvt) tb::PushEventFront(found->classic);
    if (!found) {
        // The timeout is in seconds and the clock runs at 60 ticks a second, rounded: 0.5 s gives
        // 30.5, truncated to 30 ticks. Nothing blocks, and a zero or negative timeout leaves the
        // clock alone.
        if (inTimeout > 0) TBEvents_Advance(UInt32(inTimeout * 60 + 0.5));
        return eventLoopTimedOutErr;
    }
    if (outEvent)
        *outEvent = found;
    else
        ReleaseEvent(found);
    return noErr;
}

// A plain target gets the event alone. The dispatcher tries its own handlers, then the window the
// event belongs to, then the application, stopping at the first status other than
// eventNotHandledErr.
OSStatus SendEventToEventTarget(EventRef inEvent, EventTargetRef inTarget) {
    if (!inEvent || !inTarget) return paramErr;
    if (!inTarget->dispatcher) return tb::SendTo(inTarget, inEvent);
    OSStatus status = tb::SendTo(inTarget, inEvent);
    if (status != eventNotHandledErr) return status;
    if (WindowRef w = tb::WindowFor(inEvent)) {
        status = tb::SendTo(tb::WindowTarget(w), inEvent);
        if (status != eventNotHandledErr) return status;
    }
    return tb::SendTo(&tb::State().application, inEvent);
}

// The event has no classic record, so standard handlers ignore it and ConvertEventRefToEventRecord
// returns false for it.
OSStatus CreateEvent(void* inAllocator, UInt32 inClassID, UInt32 inKind, EventTime inWhen,
                     UInt32 inAttributes, EventRef* outEvent) {
    (void)inAllocator;
    (void)inWhen;
    (void)inAttributes;
    if (!outEvent) return paramErr;
    *outEvent = tb::NewEvent(inClassID, inKind);
    return noErr;
}

void ReleaseEvent(EventRef inEvent) {
    tb::CarbonState& s = tb::State();
    if (!s.events.count(inEvent)) return;
    if (--inEvent->refs > 0) return;
    s.events.erase(inEvent);
    delete inEvent;
}

EventRef RetainEvent(EventRef inEvent) {
    if (tb::State().events.count(inEvent)) ++inEvent->refs;
    return inEvent;
}

UInt32 GetEventClass(EventRef inEvent) {
    return tb::State().events.count(inEvent) ? inEvent->eventClass : 0;
}

UInt32 GetEventKind(EventRef inEvent) {
    return tb::State().events.count(inEvent) ? inEvent->kind : 0;
}

OSStatus GetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inDesiredType,
                           EventParamType* outActualType, UInt32 inBufferSize, UInt32* outActualSize,
                           void* outData) {
    if (!tb::State().events.count(inEvent)) return paramErr;
    auto it = inEvent->params.find(inName);
    if (it == inEvent->params.end()) return eventParameterNotFoundErr;
    const OSType wildCard = FOUR_CHAR_CODE("****");
    // The stored type must match exactly, as no conversion is made; the wildcard accepts whatever
    // is stored.
    if (inDesiredType != wildCard && inDesiredType != it->second.first) return -1703; // errAEWrongDataType
    const std::vector<UInt8>& data = it->second.second;
    if (outActualType) *outActualType = it->second.first;
    // Reports the full stored size even when the buffer is smaller, so a call with a null outData
    // can be used to learn how much room is needed.
    if (outActualSize) *outActualSize = UInt32(data.size());
    // Copies what fits: a 4-byte value read into a 2-byte buffer gives its first 2 bytes and still
    // noErr.
    if (outData) std::memcpy(outData, data.data(), std::min<size_t>(data.size(), inBufferSize));
    return noErr;
}

OSStatus SetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inType, UInt32 inSize,
                           const void* inDataPtr) {
    if (!tb::State().events.count(inEvent) || (inSize && !inDataPtr)) return paramErr;
    tb::SetParam(inEvent, inName, inType, inDataPtr, inSize);
    return noErr;
}

Boolean ConvertEventRefToEventRecord(EventRef inEvent, EventRecord* outEvent) {
    if (!tb::State().events.count(inEvent) || !inEvent->hasClassic) return false;
    if (outEvent) *outEvent = inEvent->classic;
    return true;
}

Boolean IsUserCancelEventRef(EventRef event) {
    return tb::State().events.count(event) && event->hasClassic && tb::IsCancelKey(event->classic);
}

Boolean IsUserCancelEvent(const EventRecord* event) {
    return event && tb::IsCancelKey(*event);
}
