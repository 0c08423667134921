// Windows and events: the window list and hit testing, window ports with real pixels in local
// coordinates, update regions turned into update events and drawing limited to them, the event queue
// (order, masks, flushing), the tick count, the key map and the mouse button, and Carbon events over
// the same queue with a control's command and the cancel keys.
#include <cstring>

#include "Controls.h"
#include "Menus.h"
#include "QDTests.h"

namespace {

class WindowTest : public QDTest {
protected:
    // The rectangle is the content area in global coordinates; the title bar lies above it.
    // Passing -1 as the window behind puts the new one in front of all others. The test that makes
    // a window disposes of it.
    WindowRef Make(short left, short top, short right, short bottom, bool visible = true,
                   short procID = documentProc) {
        Rect r = MakeRect(left, top, right, bottom);
        return NewCWindow(nullptr, &r,
                          reinterpret_cast<ConstStr255Param>("\x04"
                                                             "Test"),
                          visible, procID, reinterpret_cast<WindowRef>(-1), false, 0);
    }
};

// The when field stays 0, which posting replaces with the current tick count. A Point lists its
// vertical coordinate first, so {115, 120} is 115 down and 120 across.
EventRecord Event(UInt16 what, UInt32 message = 0, Point where = {0, 0}, UInt16 modifiers = 0) {
    EventRecord e{};
    e.what = what;
    e.message = message;
    e.where = where;
    e.modifiers = modifiers;
    return e;
}

TEST_F(WindowTest, NewWindowsGoInFrontAndFindWindowTellsThePartUnderAPoint) {
    WindowRef back = Make(100, 100, 300, 300);
    WindowRef front = Make(200, 200, 400, 400);
    EXPECT_EQ(front, FrontWindow());
    EXPECT_EQ(front, GetWindowList());
    EXPECT_EQ(back, GetNextWindow(front));
    // Points are vertical first: {190, 250} is 10 above the top of the front window and so in its
    // title bar. {250, 250} lies inside both windows and must go to the front one. Where no window
    // is hit, a null window is expected.
    struct Case {
        Point where;
        short part;
        WindowRef window;
    } cases[] = {
        {{10, 10}, inMenuBar, nullptr}, {{150, 150}, inContent, back}, {{250, 250}, inContent, front},
        {{190, 250}, inDrag, front},    {{500, 500}, inDesk, nullptr}, {{90, 150}, inDrag, back},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null expected over the menu bar and the desktop has
        // to be stored by the call.
        WindowRef w = reinterpret_cast<WindowRef>(1);
        EXPECT_EQ(c.part, FindWindow(c.where, &w)) << c.where.h << "," << c.where.v;
        EXPECT_EQ(c.window, w) << c.where.h << "," << c.where.v;
    }
    // Selecting reorders the list, so the point shared by both windows now belongs to the other
    // one.
    SelectWindow(back);
    EXPECT_EQ(back, FrontWindow());
    WindowRef w = nullptr;
    EXPECT_EQ(inContent, FindWindow(Point{250, 250}, &w));
    EXPECT_EQ(back, w) << "the selected window is now in front";
    HideWindow(back);
    EXPECT_EQ(front, FrontWindow());
    EXPECT_EQ(inDesk, FindWindow(Point{150, 150}, &w)) << "a hidden window is not hit";
    // Hiding took a window out of the hit test without disposing of it, so both are disposed of
    // before the count is read.
    DisposeWindow(front);
    DisposeWindow(back);
    EXPECT_EQ(0, TBWindows_Count());
    EXPECT_FALSE(IsValidWindowPtr(front));
}

TEST_F(WindowTest, AWindowsPortHasPixelsInLocalCoordinatesThatFollowItsPlace) {
    // The window is created invisible, yet its port can be drawn into and read back. Its local
    // bounds are the content size: 150 - 50 = 100 wide and 110 - 60 = 50 high.
    WindowRef w = Make(50, 60, 150, 110, false);
    CGrafPtr port = GetWindowPort(w);
    EXPECT_EQ(w, GetWindowFromPort(port));
    Rect bounds;
    GetPortBounds(port, &bounds);
    // The cast binds the temporary to a const reference so that its address can be taken; it lives
    // until the full expression ends.
    EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(0, 0, 100, 50)));
    SetPort(port);
    RGBForeColor(&kRed);
    Rect r = MakeRect(0, 0, 10, 10);
    PaintRect(&r);
    RGBColor c;
    GetCPixel(5, 5, &c);
    EXPECT_EQ(kRed, c);
    GetCPixel(50, 20, &c);
    EXPECT_EQ(kWhite, c) << "a new window is white";
    Point p = {0, 0};
    LocalToGlobal(&p);
    EXPECT_EQ(50, p.h);
    EXPECT_EQ(60, p.v);
    MoveWindow(w, 300, 200, false);
    // LocalToGlobal changes the point in place, so the origin has to be set again before the
    // second conversion.
    p = Point{0, 0};
    LocalToGlobal(&p);
    EXPECT_EQ(300, p.h);
    GetCPixel(5, 5, &c);
    EXPECT_EQ(kRed, c) << "moving keeps the pixels";
    SizeWindow(w, 200, 80, true);
    GetPortBounds(port, &bounds);
    EXPECT_EQ(200, bounds.right);
    GetCPixel(5, 5, &c);
    EXPECT_EQ(kRed, c) << "growing keeps what was drawn";
    DisposeWindow(w);
    // The disposed window's port was the current one. Another valid port must take its place, or
    // the next drawing call would go to a port that no longer exists.
    GrafPtr current;
    GetPort(&current);
    EXPECT_TRUE(IsValidPort(current));
}

TEST_F(WindowTest, InvalidAreasBecomeUpdateEventsAndLimitDrawingDuringTheUpdate) {
    WindowRef w = Make(10, 30, 110, 130);
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(everyEvent, &e));
    EXPECT_EQ(updateEvt, UInt16(e.what)) << "a window shown needs drawing";
    // The message is a 32-bit field that carries the window, so it is widened through uintptr_t
    // before being turned back into a pointer.
    EXPECT_EQ(w, reinterpret_cast<WindowRef>(uintptr_t(UInt32(e.message))));
    // This pair empties the update region. Taking the event does not, so without the pair the same
    // window would be reported again.
    BeginUpdate(w);
    EndUpdate(w);
    EXPECT_FALSE(GetNextEvent(everyEvent, &e)) << "the update was done";
    EXPECT_EQ(nullEvent, UInt16(e.what));

    Rect part = MakeRect(0, 0, 10, 10);
    InvalWindowRect(w, &part);
    EXPECT_FALSE(GetNextEvent(mDownMask, &e)) << "not asked for";
    // EventAvail only looks and leaves the update pending, which is why GetNextEvent can still
    // fetch it.
    ASSERT_TRUE(EventAvail(updateMask, &e));
    ASSERT_TRUE(GetNextEvent(updateMask, &e));
    // Drawing goes to the current port, so the window's port is made current before the update
    // starts.
    SetPortWindowPort(w);
    // Until EndUpdate, drawing is clipped to the invalid 10 by 10 corner: painting the full 100 by
    // 100 changes (5, 5) but not (50, 50).
    BeginUpdate(w);
    RGBForeColor(&kBlue);
    Rect all = MakeRect(0, 0, 100, 100);
    PaintRect(&all);
    EndUpdate(w);
    RGBColor c;
    GetCPixel(5, 5, &c);
    EXPECT_EQ(kBlue, c);
    GetCPixel(50, 50, &c);
    EXPECT_EQ(kWhite, c) << "outside the update region nothing was drawn";
    PaintRect(&all);
    GetCPixel(50, 50, &c);
    EXPECT_EQ(kBlue, c) << "after the update the whole window is drawable again";
    HideWindow(w);
    InvalWindowRect(w, &part);
    EXPECT_FALSE(GetNextEvent(everyEvent, &e)) << "hidden windows get no updates";
    DisposeWindow(w);
}

TEST_F(WindowTest, TheQueueKeepsOrderMasksAndFlushes) {
    TBEvents_Post(&(const EventRecord&)Event(keyDown, 'a'));
    TBEvents_Post(&(const EventRecord&)Event(mouseDown));
    TBEvents_Post(&(const EventRecord&)Event(keyDown, 'b'));
    EventRecord e;
    // The mouse-down is taken from the middle of the queue. The next unmasked call then returns
    // the 'a' key, the oldest event left, and the 'b' key stays behind.
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    EXPECT_EQ(mouseDown, UInt16(e.what)) << "a masked call passes over other events";
    ASSERT_TRUE(GetNextEvent(everyEvent, &e));
    EXPECT_EQ(UInt32('a'), UInt32(e.message)); // a packed field: compared by value
    TBEvents_Post(&(const EventRecord&)Event(mouseUp));
    TBEvents_Post(&(const EventRecord&)Event(keyDown, 'c'));
    // The queue now holds key 'b', mouse-up, key 'c'. Flushing removes 'b' and halts at the
    // mouse-up, so 'c' survives although it matches the mask of events to remove.
    FlushEvents(keyDownMask, mUpMask);
    EXPECT_EQ(2, TBEvents_Pending()) << "flushing stops at the first event of the stop mask";
    // With a stop mask of 0 nothing halts the flush, and the queue is emptied.
    FlushEvents(everyEvent, 0);
    EXPECT_EQ(0, TBEvents_Pending());
}

TEST_F(WindowTest, TicksMoveOnlyWhenAdvancedOrWhileWaitingForNothing) {
    UInt32 start = TickCount();
    EXPECT_EQ(start, TickCount());
    TBEvents_Advance(30);
    EXPECT_EQ(start + 30, TickCount());
    EventRecord e;
    // With nothing queued, the wait moves the tick count on by its 5 ticks: 30 + 5 = 35 from the
    // start.
    EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 5, nullptr));
    EXPECT_EQ(start + 35, TickCount());
    TBEvents_Post(&(const EventRecord&)Event(keyDown));
    EXPECT_TRUE(WaitNextEvent(everyEvent, &e, 5, nullptr));
    EXPECT_EQ(start + 35, TickCount()) << "an event was there: no waiting";
    EXPECT_EQ(start + 35, UInt32(e.when)) << "posted with when 0, stamped with the tick count";
}

TEST_F(WindowTest, KeysAndModifiersComeFromTheKeyMap) {
    TBEvents_SetKey(55, true); // command
    TBEvents_SetKey(56, true); // shift
    KeyMap keys;
    GetKeys(keys);
    // Viewing the map as bytes keeps the check independent of the element type and byte order of
    // KeyMap.
    const UInt8* bytes = reinterpret_cast<const UInt8*>(keys);
    EXPECT_EQ(0x80 | 0x01, bytes[6] | bytes[7]) << "key 55 is bit 7 of byte 6, key 56 bit 0 of byte 7";
    EXPECT_EQ(UInt32(cmdKey | shiftKey), GetCurrentKeyModifiers());
    EventRecord e;
    // The result is not checked because nothing was posted; a null event is filled in with the
    // modifiers all the same.
    GetNextEvent(everyEvent, &e);
    EXPECT_EQ(cmdKey | shiftKey | btnState, UInt16(e.modifiers)) << "btnState is set while the button is up";
}

TEST_F(WindowTest, TheButtonFollowsItsScriptAndQueuedMouseUps) {
    EXPECT_FALSE(Button());
    // Scripted states are handed out one for each call of Button, in the order given. Once they
    // run out, the last one stays in force.
    TBEvents_ScriptButton(true);
    TBEvents_ScriptButton(false);
    EXPECT_TRUE(Button());
    EXPECT_FALSE(Button());
    EXPECT_FALSE(Button()) << "without a script the state stays";
    TBEvents_SetButton(true);
    EXPECT_TRUE(StillDown());
    // StillDown looks for the mouse-up without removing it, so WaitMouseUp still finds it below.
    TBEvents_Post(&(const EventRecord&)Event(mouseUp));
    EXPECT_FALSE(StillDown()) << "a queued mouse-up means the button went up";
    EXPECT_FALSE(WaitMouseUp());
    EXPECT_EQ(0, TBEvents_Pending()) << "WaitMouseUp takes the mouse-up";
}

TEST_F(WindowTest, TheMenuBarHeightIsTheScreensTopStrip) {
    EXPECT_EQ(22, GetMBarHeight());
    // The point 30 down lies below the default bar of 22 but inside one of 40, so the hit depends
    // on the new height.
    TBMenus_SetMBarHeight(40);
    WindowRef w = nullptr;
    EXPECT_EQ(inMenuBar, FindWindow(Point{30, 30}, &w));
    TBQD_SetMainScreen(800, 600);
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    EXPECT_TRUE(EqualRect(&screen.bounds, &(const Rect&)MakeRect(0, 0, 800, 600)));
}

// Copies the command's id to the caller's variable, so the test sees both that the handler ran and
// what it was given. Returning noErr marks the event as handled, while eventNotHandledErr lets it
// pass on to other handlers. The variable behind data must outlive the installed handler.
OSStatus CountCommand(EventHandlerCallRef, EventRef event, void* data) {
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                          &command) != noErr)
        return eventNotHandledErr;
    *static_cast<UInt32*>(data) = command.commandID;
    return noErr;
}

TEST_F(WindowTest, ACarbonClickReleasedInAControlSendsItsCommandToTheWindow) {
    WindowRef w = Make(100, 100, 300, 200);
    // A control's box is in the window's local coordinates. With the window at (100, 100) the
    // button covers 110 to 190 across and 110 to 130 down on the screen.
    Rect box = MakeRect(10, 10, 90, 30);
    ControlRef button = NewControl(w, &box,
                                   reinterpret_cast<ConstStr255Param>("\x02"
                                                                      "OK"),
                                   true, 0, 0, 1, pushButProc, 0);
    SetControlCommandID(button, kHICommandOK);
    EventTargetRef target = GetWindowEventTarget(w);
    // The standard handler supplies the control tracking that turns a click into a command event;
    // the handler installed below then receives that command.
    InstallStandardEventHandler(target);
    UInt32 got = 0;
    const EventTypeSpec spec = {kEventClassCommand, kEventCommandProcess};
    EventHandlerRef handler = nullptr;
    ASSERT_EQ(noErr, InstallEventHandler(target, CountCommand, 1, &spec, &got, &handler));
    // Clears the queue and finishes the new window's update, so that the next event received is
    // the posted click and not an update.
    FlushEvents(everyEvent, 0);
    BeginUpdate(w);
    EndUpdate(w);
    TBEvents_Post(&(const EventRecord&)Event(mouseDown, 0, Point{115, 120}));
    // The release is queued before the click is dispatched, because tracking runs inside
    // SendEventToEventTarget and looks for the mouse-up there.
    TBEvents_Post(&(const EventRecord&)Event(mouseUp, 0, Point{116, 121}));
    EventRef event = nullptr;
    ASSERT_EQ(noErr, ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event));
    EXPECT_EQ(kEventClassMouse, GetEventClass(event));
    EXPECT_EQ(noErr, SendEventToEventTarget(event, GetEventDispatcherTarget()));
    // The event was pulled from the queue, so the caller holds a reference and has to release it.
    ReleaseEvent(event);
    EXPECT_EQ(kHICommandOK, got);
    EXPECT_EQ(0, TBEvents_Pending()) << "tracking took the mouse-up";

    got = 0;
    TBEvents_Post(&(const EventRecord&)Event(mouseDown, 0, Point{115, 120}));
    // 250 down is below the button's bottom edge at 130, so tracking ends outside it.
    TBEvents_Post(&(const EventRecord&)Event(mouseUp, 0, Point{250, 180}));
    ASSERT_EQ(noErr, ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event));
    SendEventToEventTarget(event, GetEventDispatcherTarget());
    ReleaseEvent(event);
    EXPECT_EQ(0u, got) << "released outside the button: no command";
    // Removed while the variable it writes to and the window are both still there.
    EXPECT_EQ(noErr, RemoveEventHandler(handler));
    UInt32 before = TickCount();
    // Half a second at 60 ticks a second makes the 30 ticks expected next.
    EXPECT_EQ(eventLoopTimedOutErr, ReceiveNextEvent(0, nullptr, 0.5, true, &event));
    EXPECT_EQ(before + 30, TickCount()) << "waiting for nothing takes the time out";
    DisposeWindow(w);
}

TEST_F(WindowTest, CancelKeysAreUserCancelEvents) {
    // Escape, code 27, cancels on its own, while a period does so only together with the command
    // key. Command with another letter must not count.
    struct Case {
        UInt32 ch;
        UInt16 modifiers;
        bool cancel;
    } cases[] = {{27, 0, true}, {'.', cmdKey, true}, {'.', 0, false}, {'q', cmdKey, false}};
    for (const Case& c : cases) {
        // The same key press is checked twice: as a classic record, then as the Carbon event
        // received after posting it.
        EventRecord e = Event(keyDown, c.ch, Point{0, 0}, c.modifiers);
        EXPECT_EQ(c.cancel, IsUserCancelEvent(&e)) << c.ch;
        TBEvents_Post(&e);
        EventRef event = nullptr;
        ASSERT_EQ(noErr, ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event));
        EXPECT_EQ(c.cancel, IsUserCancelEventRef(event)) << c.ch;
        char got = 0;
        EXPECT_EQ(noErr,
                  GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &got));
        EXPECT_EQ(char(c.ch), got);
        ReleaseEvent(event);
    }
}

} // namespace

namespace {

// The Windows host library's windows begin with their port: a window's port names the window in the
// calls that read its place, regions and hilite state.
TEST_F(WindowTest, AWindowsPortStandsForTheWindowWhereItsPlaceIsRead) {
    WindowRef w = Make(50, 60, 150, 110);
    // The port pointer is cast, not converted, so the window calls below have to find the window
    // from its port themselves.
    WindowRef byPort = reinterpret_cast<WindowRef>(GetWindowPort(w));
    Rect direct, viaPort;
    ASSERT_EQ(noErr, GetWindowBounds(w, kWindowContentRgn, &direct));
    ASSERT_EQ(noErr, GetWindowBounds(byPort, kWindowContentRgn, &viaPort));
    EXPECT_TRUE(EqualRect(&direct, &viaPort));
    RgnHandle region = NewRgn();
    ASSERT_EQ(noErr, GetWindowRegion(byPort, kWindowContentRgn, region));
    GetRegionBounds(region, &viaPort);
    EXPECT_TRUE(EqualRect(&direct, &viaPort));
    HiliteWindow(w, true);
    EXPECT_TRUE(IsWindowHilited(byPort));
    // Neither a dead window nor another kind of port names a window.
    GWorldPtr world = nullptr;
    Rect box = MakeRect(0, 0, 10, 10);
    // An offscreen world is also a port but has no window behind it, so using it as one must give
    // an error.
    ASSERT_EQ(noErr, NewGWorld(&world, 32, &box, nullptr, nullptr, 0));
    EXPECT_EQ(errInvalidWindowPtr,
              GetWindowRegion(reinterpret_cast<WindowRef>(world), kWindowContentRgn, region));
    DisposeGWorld(world);
    DisposeWindow(w);
    // The old port pointer is still held after the disposal. The bounds call reports it as
    // invalid, and the hilite query, which has no error to return, answers false.
    EXPECT_EQ(errInvalidWindowPtr, GetWindowBounds(byPort, kWindowContentRgn, &viaPort));
    EXPECT_FALSE(IsWindowHilited(byPort));
    DisposeRgn(region);
}

} // namespace
