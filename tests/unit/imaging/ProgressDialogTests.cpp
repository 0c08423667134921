// The progress windows over the plug-in's own resource file: the movie progress window opened from
// dialog 11567, placed, updated (its text and bar invalidated only when they change), drawn on the
// host's update event, cancelled by a click in Cancel, by Esc and by command-period taken from the
// host's event queue, and closed; and CProgressDialog with its bar control and Carbon-event cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "HostSim.h"
#include "Menus.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "imaging/ProgressDialogs.h"

namespace {

// The plug-in's compiled resource file, in the installation this test program belongs to: beside the
// module's folder, in the bundle's Contents.
std::string PluginResources() {
    // Dropping the last path component twice removes the module's file name and then its folder:
    // ".../Contents/MacOS/name" becomes ".../Contents", to which the resource path is added. A
    // path without a separator stays whole, because substr with npos keeps everything.
    std::string path = kvh::HostSim::DefaultPluginPath();
    for (int i = 0; i < 2; ++i)
        path = path.substr(0, path.find_last_of("/\\"));
    return path + "/Resources/KavimoLight.rsrc";
}

// The colours expected inside the bar, compared exactly with pixels read back: kFill for the done
// part and kTrack for the rest.
const RGBColor kFill = {0x4444, 0x4444, 0x4444};
const RGBColor kTrack = {0xCCCC, 0xCCCC, 0xFFFF};

bool Same(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Builds a Pascal string, a length byte followed by the characters, in one of four static buffers
// used in turn. A result is overwritten by the fourth call after it, so it must not be kept. The
// text must have at most 255 characters, since both the length byte and the buffer end there.
const unsigned char* P(const char* s) {
    static unsigned char buffers[4][256];
    static int next = 0;
    unsigned char* b = buffers[next++ % 4];
    size_t n = std::char_traits<char>::length(s);
    b[0] = UInt8(n);
    std::memcpy(b + 1, s, n);
    return b;
}

// Runs against a simulated host whose version is the test parameter. The helpers read the dialog
// through fState, so apart from Post they need an open dialog.
class ProgressTest : public ::testing::TestWithParam<SInt32> {
protected:
    void SetUp() override {
        TBControl_Reset();
        FSSpec spec = {};
        // A failed assertion here skips the test body but TearDown still runs, which is why fRes
        // and fState have empty initial values.
        ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PluginResources().c_str(), &spec)) << PluginResources();
        fRes = FSpOpenResFile(&spec, fsRdPerm);
        ASSERT_GT(fRes, 0) << "the plug-in's resources are built with the plug-in: " << PluginResources();
        // Opening a resource file makes it the current one. Switching away again means that the
        // code under test has to find the plug-in's file by itself.
        UseResFile(0);
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = GetParam();
        FourD::fVersion = GetParam();
        FourD::fCallBackAddress = &kvh_HostEntry;
        // The second entry point exists only for hosts of version 11 or later; older ones leave it
        // null, so both call paths are covered by the two parameters.
        FourD::fCallBack11Address = FourD::IsVersion11OrLater() ? &kvh_HostEntry11 : nullptr;
        FourD::fPackageResFile = fRes;
        ProgressInit(fRes);
        fState = ProgressState{nullptr, 0};
    }
    void TearDown() override {
        // The dialog is closed first, while its resource file is still open and the host entry
        // points are still set. A test that closed the dialog itself leaves a null pointer here,
        // which the call accepts.
        CloseProgressDialog(&fState);
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        fHost.reset();
        // A test that has already closed the file sets fRes to 0 so that it is not closed twice.
        if (fRes > 0) CloseResFile(fRes);
        TBControl_Reset();
    }

    // The position is a Point, which holds the vertical coordinate first: {700, 5} means 700 down
    // and 5 across.
    void Post(UInt16 what, Point where = {0, 0}, UInt32 message = 0, UInt16 modifiers = 0) {
        EventRecord e{};
        e.what = what;
        e.where = where;
        e.message = message;
        e.modifiers = modifiers;
        fHost->PostEvent(e);
    }
    WindowRef Window() const { return GetDialogWindow(fState.fDialog); }
    // A point of the window's content, in global coordinates.
    Point Global(short h, short v) const {
        // The arguments are horizontal then vertical, but Point stores vertical first. With the
        // content at left 332 and top 151, Global(5, 90) gives v 241 and h 337.
        Rect content;
        GetWindowBounds(Window(), kWindowContentRgn, &content);
        return Point{SInt16(content.top + v), SInt16(content.left + h)};
    }
    Rect Item(short item) const {
        DialogItemType type;
        Handle h;
        Rect box;
        GetDialogItem(fState.fDialog, item, &type, &h, &box);
        return box;
    }
    RGBColor Pixel(short h, short v) const {
        // GetCPixel reads from the current port, so the dialog's port is set for the reading and
        // the caller's port is put back afterwards.
        GrafPtr saved;
        GetPort(&saved);
        SetPort(GetDialogPort(fState.fDialog));
        RGBColor c;
        GetCPixel(h, v, &c);
        SetPort(saved);
        return c;
    }
    // The window's pending update, in its own coordinates.
    bool NeedsDrawing(const Rect& r) const {
        // The update region comes in global coordinates while item rectangles are local to the
        // window. Moving the region by the content's origin lets the two be compared; the region
        // is a private copy and is disposed of here.
        RgnHandle update = NewRgn();
        GetWindowRegion(Window(), kWindowUpdateRgn, update);
        Rect content;
        GetWindowBounds(Window(), kWindowContentRgn, &content);
        OffsetRgn(update, SInt16(-content.left), SInt16(-content.top));
        bool any = RectInRgn(&r, update);
        DisposeRgn(update);
        return any;
    }
    // Takes every pending event as the progress procedure does; true when one of them cancelled.
    bool Drain() {
        // The loop goes on after a cancel, so that later events are taken too and do not leak into
        // the next case. The answers are combined, because a following call that finds nothing
        // would otherwise erase the cancel.
        bool cancelled = false;
        for (int i = 0; i < 20; ++i) {
            Boolean c = false;
            CheckProgressDialogEvents(&fState, &c);
            cancelled = cancelled || c;
        }
        return cancelled;
    }

    std::unique_ptr<kvh::HostSim> fHost;
    short fRes = 0;
    ProgressState fState{};
};

TEST_P(ProgressTest, OpensDialog11567CentredAtTheAlertPositionAndShown) {
    const short before = CurResFile();
    OpenProgressDialog(&fState);
    ASSERT_NE(nullptr, fState.fDialog);
    EXPECT_EQ(0, fState.fFraction);
    EXPECT_EQ(before, CurResFile()) << "the previous resource file is current again";
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_EQ(Window(), FrontWindow());
    Rect content;
    GetWindowBounds(Window(), kWindowContentRgn, &content);
    EXPECT_EQ((1024 - 360) / 2, content.left);
    // The menu bar takes 22 of the 768 pixels and the window 100, which leaves 646; a fifth of
    // that, 129, goes above the window.
    EXPECT_EQ(22 + 129, content.top) << "a 100-pixel-high window on a 768-pixel screen";
    // The tests rely on this item order: 1 is Cancel, 2 the text and 3 the bar.
    EXPECT_EQ(3, CountDITL(fState.fDialog));
    ControlRef cancel = nullptr;
    EXPECT_EQ(noErr, GetDialogItemAsControl(fState.fDialog, 1, &cancel));
}

TEST_P(ProgressTest, WithoutTheDialogResourceNothingHappensAndNothingCancels) {
    // Both the remembered file number and the open file have to go, or the dialog could still be
    // found.
    FourD::fPackageResFile = 0; // a chain without the plug-in's file
    CloseResFile(fRes);
    fRes = 0;
    OpenProgressDialog(&fState);
    EXPECT_EQ(nullptr, fState.fDialog);
    UpdateProgress(&fState, 0x8000, P("text"));
    Post(keyDown, {0, 0}, kEscapeCharCode);
    // Starting from true shows that the function writes false itself instead of leaving the
    // variable alone.
    Boolean cancelled = true;
    CheckProgressDialogEvents(&fState, &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(1, TBEvents_Pending()) << "no dialog: the host is not asked";
    CloseProgressDialog(&fState);
    CheckProgressDialogEvents(nullptr, &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(0, TBWindows_Count());
}

TEST_P(ProgressTest, UpdatesInvalidateOnlyWhatChanged) {
    OpenProgressDialog(&fState);
    ASSERT_NE(nullptr, fState.fDialog);
    // A new window is wholly due for drawing. Taking its first update event empties the update
    // region, so that the checks below see only what UpdateProgress adds.
    Drain();
    UpdateProgress(&fState, 0, P("Loading"));
    EXPECT_TRUE(NeedsDrawing(Item(2))) << "a new text";
    EXPECT_FALSE(NeedsDrawing(Item(3))) << "the fill did not move";
    Drain();
    const long width = Item(3).right - Item(3).left;
    // Half a pixel's worth of progress: for a 320-pixel bar, 0x10000 / 320 is 204, and half of it
    // is 102. The fill rounds to the same column, so nothing needs drawing.
    const Fixed lessThanAPixel = Fixed(0x10000 / width / 2);
    UpdateProgress(&fState, lessThanAPixel, P("Loading"));
    EXPECT_FALSE(NeedsDrawing(Item(2)));
    EXPECT_FALSE(NeedsDrawing(Item(3)));
    EXPECT_EQ(0, fState.fFraction) << "the stored fraction stays";
    // Fixed has 16 fraction bits, so 0x8000 is one half: the fill moves far enough to be redrawn,
    // and the text differs only in its first letter.
    UpdateProgress(&fState, 0x8000, P("loading"));
    EXPECT_TRUE(NeedsDrawing(Item(2))) << "case counts";
    EXPECT_TRUE(NeedsDrawing(Item(3)));
    EXPECT_EQ(0x8000, fState.fFraction);
}

TEST_P(ProgressTest, TheHostsUpdateEventDrawsTheBar) {
    OpenProgressDialog(&fState);
    ASSERT_NE(nullptr, fState.fDialog);
    // The bar is 320 pixels wide with a one-pixel frame on both sides, so 318 can be filled. One
    // half gives 159, and one quarter gives 79.5, which rounds up to 80. The last case also moves
    // the fill backwards.
    struct Case {
        Fixed fraction;
        long painted; // of the bar's inner width
    } cases[] = {{0, 0}, {0x8000, 159}, {0x10000, 318}, {0x4000, 80}};
    const Rect bar = Item(3);
    ASSERT_EQ(320, bar.right - bar.left);
    for (const Case& c : cases) {
        fState.fFraction = 0x1234; // make the next update move the fill
        UpdateProgress(&fState, c.fraction, P("x"));
        // Storing the exact fraction and invalidating the whole bar makes the coming update event
        // repaint all of it from this value, whatever UpdateProgress chose to invalidate.
        fState.fFraction = c.fraction;
        InvalWindowRect(Window(), &bar);
        EXPECT_FALSE(Drain());
        short v = SInt16((bar.top + bar.bottom) / 2);
        EXPECT_TRUE(Same(RGBColor{0, 0, 0}, Pixel(bar.left, v))) << "the frame";
        // The filled columns run from left + 1 to left + painted, and both ends are tested. With
        // nothing painted there is no such column.
        if (c.painted > 0) {
            EXPECT_TRUE(Same(kFill, Pixel(SInt16(bar.left + 1), v))) << c.fraction;
            EXPECT_TRUE(Same(kFill, Pixel(SInt16(bar.left + c.painted), v))) << c.fraction;
        }
        // The column right after the fill must show the track. At 318 that column would be the
        // right-hand frame, so the full bar is left out.
        if (c.painted < 318) {
            EXPECT_TRUE(Same(kTrack, Pixel(SInt16(bar.left + 1 + c.painted), v))) << c.fraction;
        }
    }
    EXPECT_GT(fHost->CountCalls(-361, FourD::IsVersion11OrLater()), 0) << "events came from the host";
    const kvh::HostCall& call = fHost->Calls().back();
    EXPECT_EQ(-361, call.selector);
    EXPECT_EQ(0xFFFF, call.param1);
    EXPECT_EQ(3, call.param2);
    EXPECT_EQ(0, call.param3);
}

TEST_P(ProgressTest, ClicksAndKeysFromTheHostCancelOrNot) {
    OpenProgressDialog(&fState);
    ASSERT_NE(nullptr, fState.fDialog);
    // Takes the update event of the new window first, so that the cases below meet only the events
    // they post.
    Drain();
    const Rect cancel = Item(1);
    const Point inCancel = Global(SInt16(cancel.left + 5), SInt16(cancel.top + 5));
    // A point near the bottom left of the 100-pixel-high content, inside the window but outside
    // Cancel.
    const Point elsewhere = Global(5, 90);
    struct Event {
        UInt16 what;
        Point where;
        UInt32 message;
        UInt16 modifiers;
    };
    // A click cancels only if it is both pressed and released in Cancel. The period needs the
    // command key, while Esc works alone but only on key down. The point {700, 5} lies below the
    // window, whose content ends at 251.
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool cancelled;
    } cases[] = {
        {"a click in Cancel", {{mouseDown, inCancel, 0, 0}, {mouseUp, inCancel, 0, 0}}, true},
        {"pressed in Cancel, released outside",
         {{mouseDown, inCancel, 0, 0}, {mouseUp, elsewhere, 0, 0}},
         false},
        {"a click elsewhere in the window",
         {{mouseDown, elsewhere, 0, 0}, {mouseUp, elsewhere, 0, 0}},
         false},
        {"a click outside the window", {{mouseDown, {700, 5}, 0, 0}, {mouseUp, {700, 5}, 0, 0}}, false},
        {"Esc", {{keyDown, {0, 0}, kEscapeCharCode, 0}}, true},
        {"command-period", {{keyDown, {0, 0}, '.', cmdKey}}, true},
        {"a period alone", {{keyDown, {0, 0}, '.', 0}}, false},
        {"command-Q", {{keyDown, {0, 0}, 'q', cmdKey}}, false},
        {"a key up of Esc", {{keyUp, {0, 0}, kEscapeCharCode, 0}}, false},
    };
    // The cases share one open dialog. A cancel is reported once and not remembered: the period
    // alone comes right after command-period and must answer false.
    for (const Case& c : cases) {
        // The whole sequence is queued before draining, so the mouse-up is already waiting when
        // the press in the button is tracked.
        for (const Event& e : c.events)
            Post(e.what, e.where, e.message, e.modifiers);
        EXPECT_EQ(c.cancelled, Drain()) << c.name;
        EXPECT_EQ(0, TBEvents_Pending()) << c.name << ": every event is consumed";
    }
}

TEST_P(ProgressTest, ClosingDisposesTheWindow) {
    OpenProgressDialog(&fState);
    ASSERT_NE(nullptr, fState.fDialog);
    // A nonzero fraction makes the reset to 0 visible after closing.
    fState.fFraction = 0x5000;
    CloseProgressDialog(&fState);
    EXPECT_EQ(nullptr, fState.fDialog);
    EXPECT_EQ(0, fState.fFraction);
    EXPECT_EQ(0, TBWindows_Count());
    EXPECT_EQ(0, TBDialogs_LiveDialogs());
    CloseProgressDialog(&fState); // closing twice is harmless
}

// One version on either side of 0x1100, the limit the name function uses. The returned names
// become the test suffixes and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Hosts, ProgressTest, ::testing::Values(SInt32(0x0680), SInt32(0x1200)),
                         [](const ::testing::TestParamInfo<SInt32>& i) {
                             return i.param >= 0x1100 ? std::string("Version11") : std::string("Classic");
                         });

TEST(CenterRectOnScreen, PlacesLikeTheAlertPositionOrTheMiddle) {
    // Screen size and menu bar height are global settings that the cases change, so they are reset
    // before and again at the end.
    TBControl_Reset();
    // Horizontally, (1024 - 360) / 2 is 332, and a rectangle wider than the screen gets a negative
    // left: (300 - 500) / 2 is -100. The middle position is (768 - 22 - 100) / 2 = 323. On the
    // tiny screen a fifth of the 28 free pixels would be 5, yet the expected top is 22 + 10, so
    // the alert offset is not a plain fifth there.
    struct Case {
        const char* name;
        short screenW, screenH, mbar;
        Rect in;
        Boolean h, v, alert;
        Rect expected;
    } cases[] = {
        {"alert on 768", 1024, 768, 22, {0, 0, 100, 360}, true, true, true, {151, 332, 251, 692}},
        {"alert on a tiny screen", 400, 100, 22, {0, 0, 50, 100}, true, true, true, {32, 150, 82, 250}},
        {"middle: no menu bar added",
         1024,
         768,
         22,
         {0, 0, 100, 360},
         true,
         true,
         false,
         {323, 332, 423, 692}},
        {"horizontally only", 1024, 768, 22, {40, 10, 140, 370}, true, false, false, {40, 332, 140, 692}},
        {"wider than the screen", 300, 200, 20, {0, 0, 50, 500}, true, false, false, {0, -100, 50, 400}},
    };
    for (const Case& c : cases) {
        TBQD_SetMainScreen(c.screenW, c.screenH);
        TBMenus_SetMBarHeight(c.mbar);
        Rect r = c.in;
        CenterRectOnScreen(&r, c.h, c.v, c.alert);
        EXPECT_EQ(c.expected.top, r.top) << c.name;
        EXPECT_EQ(c.expected.left, r.left) << c.name;
        EXPECT_EQ(c.expected.bottom, r.bottom) << c.name;
        EXPECT_EQ(c.expected.right, r.right) << c.name;
    }
    TBControl_Reset();
}

#if !defined(KV_TARGET_WIN)
// A separate fixture type lets these tests use the same helpers with their own list of host
// versions.
class CProgressDialogTest : public ProgressTest {};

TEST_P(CProgressDialogTest, OpensOnTheFirstUpdateWithItsTitleAndBar) {
    CProgressDialog progress;
    EXPECT_TRUE(progress.NeedsUpdate()) << "no delay: due at once";
    EXPECT_EQ(0, TBWindows_Count()) << "nothing before the first update";
    // The title is given while no window exists yet, so the object has to keep it until the first
    // update creates the window.
    progress.SetTitle("Exporting");
    progress.Update(0x8000, P("Half"));
    ASSERT_EQ(1, TBWindows_Count());
    WindowRef w = FrontWindow();
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(IsWindowVisible(w));
    Str255 title;
    GetWTitle(w, title);
    EXPECT_EQ("Exporting", std::string(reinterpret_cast<char*>(title + 1), title[0]));
    DialogRef d = GetDialogFromWindow(w);
    ControlRef bar = nullptr;
    ASSERT_EQ(noErr, GetDialogItemAsControl(d, 3, &bar));
    // The control counts from 0 to 100, so a fraction of 0x8000 out of 0x10000 is 50.
    EXPECT_EQ(50, GetControl32BitValue(bar));
    EXPECT_FALSE(progress.NeedsUpdate()) << "just updated";
    // Time here is the simulated tick count, which the test moves by hand, so the result does not
    // depend on the speed of the machine.
    TBEvents_Advance(20);
    EXPECT_TRUE(progress.NeedsUpdate()) << "20 ticks later";
    // A negative fraction means that the amount of work is unknown and turns the bar to its
    // indeterminate state.
    progress.Update(-1, P("Half"));
    Boolean indeterminate = false;
    GetControlData(bar, 0, kControlProgressBarIndeterminateTag, sizeof indeterminate, &indeterminate,
                   nullptr);
    EXPECT_TRUE(indeterminate);
    progress.Update(0x10000, P("Done"));
    EXPECT_EQ(100, GetControl32BitValue(bar));
    GetControlData(bar, 0, kControlProgressBarIndeterminateTag, sizeof indeterminate, &indeterminate,
                   nullptr);
    EXPECT_TRUE(indeterminate) << "a fraction does not clear the indeterminate state";
}

TEST_P(CProgressDialogTest, CancelComesFromTheCancelButtonOrTheCancelKeys) {
    struct Case {
        const char* name;
        bool click;
        UInt32 key;
        UInt16 modifiers;
        bool cancelled;
    } cases[] = {
        {"a click in Cancel", true, 0, 0, true},
        {"Esc", false, kEscapeCharCode, 0, true},
        {"command-period", false, '.', cmdKey, true},
        {"another key", false, 'a', 0, false},
    };
    for (const Case& c : cases) {
        // A new object for each case, because a cancelled one goes on answering true.
        CProgressDialog progress;
        progress.Update(0, P("Working"));
        WindowRef w = FrontWindow();
        ASSERT_NE(nullptr, w);
        // Empties the event queue and then the window's update region, so that the events posted
        // below are the only ones the poll can find.
        FlushEvents(everyEvent, 0);
        BeginUpdate(w);
        EndUpdate(w);
        // Moves the clock well past the 12-tick polling interval; otherwise Canceled could answer
        // without looking at the queue.
        TBEvents_Advance(100);
        if (c.click) {
            DialogRef d = GetDialogFromWindow(w);
            DialogItemType type;
            Handle h;
            Rect box;
            GetDialogItem(d, 1, &type, &h, &box);
            Rect content;
            GetWindowBounds(w, kWindowContentRgn, &content);
            // The item's rectangle is local to the window, so the content's origin is added, plus
            // 4 pixels to land inside the button.
            Point at = {SInt16(content.top + box.top + 4), SInt16(content.left + box.left + 4)};
            Post(mouseDown, at);
            Post(mouseUp, at);
        } else {
            Post(keyDown, {0, 0}, c.key, c.modifiers);
        }
        EXPECT_EQ(c.cancelled, progress.Canceled() != 0) << c.name;
        EXPECT_EQ(c.cancelled, progress.Canceled() != 0) << c.name << ": the answer stays";
    }
    EXPECT_EQ(0, TBWindows_Count()) << "each dialog went with its object";
}

TEST_P(CProgressDialogTest, PollsAtMostEveryTwelveTicksAndWithoutADialogAnswersUserCancels) {
    CProgressDialog progress;
    // Makes the first poll due, so the key that follows is taken and only then starts the 12-tick
    // wait.
    TBEvents_Advance(100);
    Post(keyDown, {0, 0}, 'a');
    EXPECT_FALSE(progress.Canceled());
    EXPECT_EQ(0, TBEvents_Pending()) << "the poll took the event";
    Post(keyDown, {0, 0}, kEscapeCharCode);
    // Only 5 ticks after the last poll the Esc stays in the queue. The 12 added next make 17, and
    // the same event is then found.
    TBEvents_Advance(5);
    EXPECT_FALSE(progress.Canceled()) << "polled less than 12 ticks ago";
    EXPECT_EQ(1, TBEvents_Pending());
    TBEvents_Advance(12);
    EXPECT_TRUE(progress.Canceled());
    EXPECT_EQ(0, TBWindows_Count()) << "no update yet, no window";
}

INSTANTIATE_TEST_SUITE_P(Hosts, CProgressDialogTest, ::testing::Values(SInt32(0x1200)));
#endif

} // namespace
