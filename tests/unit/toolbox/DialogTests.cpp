// The Dialog Manager over DLOG, DITL and CNTL resources of an open resource file: the window and its
// items, drawing, DialogSelect and ModalDialog answering queued events, item texts, controls, and
// damaged or missing resources, which make no dialog and leave nothing behind.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Menus.h"
#include "QDTests.h"
#include "Resources.h"
#include "internal/ByteOrder.h"

namespace fs = std::filesystem;

namespace {

// Runs the Dialog Manager on resources built byte by byte. The DLOG, DITL and CNTL builders append
// big-endian fields to a byte vector, Resources() stores the vectors in a temporary resource file
// and makes it current, and Open() builds dialog 128 from it, so the file has to be set up first.
// The IDs must agree: the DLOG names DITL 128, whose control item names CNTL 300. Tests then post
// events or call the dialog directly, and look at items, pixels and counts of live objects.
typedef std::vector<UInt8> Bytes;

// The cast keeps the low 16 bits, so a negative number is written in two's complement: -2 becomes
// FF FE.
void Short(Bytes& b, int v) {
    tb::AppendBE16(b, UInt16(v));
}
// The length is one byte, so the text may have at most 255 characters.
void PString(Bytes& b, const std::string& s) {
    b.push_back(UInt8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// Goes by the length of the whole buffer, so it has to run before the next field is appended.
void Align(Bytes& b) {
    if (b.size() % 2) b.push_back(0);
}

// The fields before the title take 20 bytes: bounds 8, procedure 2, four single bytes, reference
// value 4 and item list 2. The cuts in the damage test depend on this layout.
Bytes DLOG(Rect bounds, bool visible, SInt16 items, const std::string& title, UInt16 position = 0) {
    Bytes b;
    Short(b, bounds.top);
    Short(b, bounds.left);
    Short(b, bounds.bottom);
    Short(b, bounds.right);
    Short(b, movableDBoxProc);
    b.push_back(visible);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    tb::AppendBE32(b, 0x1234);
    Short(b, items);
    PString(b, title);
    // The position must start at an even offset: "Hi" takes 3 bytes and ends at 23, so one byte is
    // added and the position lies at 24.
    Align(b);
    Short(b, position);
    return b;
}

struct Item {
    Rect box;
    UInt8 type;
    Bytes data;
};

Bytes DITL(const std::vector<Item>& items) {
    Bytes b;
    // The list stores its count less one: five items are written as 4, and an empty list as -1.
    Short(b, int(items.size()) - 1);
    for (const Item& i : items) {
        tb::AppendBE32(b, 0);
        Short(b, i.box.top);
        Short(b, i.box.left);
        Short(b, i.box.bottom);
        Short(b, i.box.right);
        b.push_back(i.type);
        // The length leaves out the padding: "Hello" is stored as 5 and followed by one zero byte.
        // Data may be at most 255 bytes long.
        b.push_back(UInt8(i.data.size()));
        b.insert(b.end(), i.data.begin(), i.data.end());
        Align(b);
    }
    return b;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Id(SInt16 id) {
    Bytes b;
    Short(b, id);
    return b;
}

Bytes CNTL(short procID, short max) {
    Bytes b;
    // Top, left, bottom and right. This box differs from the one in the DITL, which is the one
    // GetDialogItem is expected to report.
    for (int v : {40, 20, 56, 340})
        Short(b, v);
    Short(b, 0);
    b.push_back(1);
    b.push_back(0);
    Short(b, max);
    Short(b, 0);
    Short(b, procID);
    tb::AppendBE32(b, 0);
    PString(b, "");
    return b;
}

// The items of the test dialog: OK, Cancel, a disabled text, an enabled user item, a progress control.
std::vector<Item> StandardItems() {
    // Tests address the items by their place here, counted from 1, and click at points inside
    // these boxes, so a change of order or position has to be carried into them. MakeRect takes
    // left, top, right, bottom.
    return {{MakeRect(200, 60, 280, 80), kButtonDialogItem, Text("OK")},
            {MakeRect(100, 60, 180, 80), kButtonDialogItem, Text("Cancel")},
            {MakeRect(10, 10, 280, 30), UInt8(statText | itemDisable), Text("Hello")},
            {MakeRect(10, 35, 50, 55), userItem, {}},
            {MakeRect(60, 35, 280, 51), UInt8(kResourceControlDialogItem | itemDisable), Id(300)}};
}

class DialogTest : public QDTest {
protected:
    void SetUp() override {
        QDTest::SetUp();
        static int counter = 0;
        // The process ID keeps test programs running side by side apart, and the counter keeps the
        // tests of one process apart.
        fDir = fs::temp_directory_path() /
               ("kvdlg" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(fDir);
    }
    void TearDown() override {
        // The file is closed before its folder is removed. Zero means that none is open, so a test
        // that closes the file itself must set fRef back to 0.
        if (fRef > 0) CloseResFile(fRef);
        QDTest::TearDown();
        fs::remove_all(fDir);
    }
    // A resource file of these resources, open and current.
    void Resources(const std::vector<std::pair<std::pair<ResType, SInt16>, Bytes>>& resources) {
        FSSpec spec = {};
        TBFiles_PathToFSSpec((fDir / "dialogs.rsrc").string().c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVML"), FOUR_CHAR_CODE("rsrc"), 0);
        // A failed ASSERT leaves only this function, not the test that called it; a caller that
        // must stop has to ask HasFatalFailure().
        ASSERT_EQ(noErr, ResError());
        fRef = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_GT(fRef, 0);
        for (const auto& r : resources) {
            Handle h = nullptr;
            PtrToHand(r.second.data(), &h, long(r.second.size()));
            // From here the handle belongs to the resource file, so it is not disposed here.
            AddResource(h, r.first.first, r.first.second, reinterpret_cast<ConstStr255Param>(""));
            ASSERT_EQ(noErr, ResError());
        }
        UseResFile(fRef);
    }
    void Standard(bool visible = false) {
        Resources({{{FOUR_CHAR_CODE("DLOG"), 128}, DLOG(MakeRect(100, 100, 400, 200), visible, 128, "Hi")},
                   {{FOUR_CHAR_CODE("DITL"), 128}, DITL(StandardItems())},
                   {{FOUR_CHAR_CODE("CNTL"), 300}, CNTL(kControlProgressBarProc, 100)}});
    }
    // A window reference of -1 asks for the place in front of all other windows.
    DialogRef Open() { return GetNewDialog(128, nullptr, reinterpret_cast<WindowRef>(-1)); }

    fs::path fDir;
    short fRef = 0;
};

EventRecord Event(UInt16 what, UInt32 message = 0, Point where = {0, 0}, UInt16 modifiers = 0) {
    EventRecord e{};
    e.what = what;
    e.message = message;
    e.where = where;
    e.modifiers = modifiers;
    return e;
}

// Takes the point before the message, while Event() takes the message first.
void Post(UInt16 what, Point where = {0, 0}, UInt32 message = 0, UInt16 modifiers = 0) {
    EventRecord e = Event(what, message, where, modifiers);
    TBEvents_Post(&e);
}

// Only for items whose handle is a text, as the handle goes straight to GetDialogItemText. The
// Pascal string's first byte gives the length.
std::string ItemText(DialogRef d, short item) {
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    Str255 text;
    GetDialogItemText(h, text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

TEST_F(DialogTest, GetNewDialogBuildsTheWindowAndItsItemsFromTheResources) {
    Standard();
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    WindowRef w = GetDialogWindow(d);
    EXPECT_EQ(d, GetDialogFromWindow(w));
    EXPECT_EQ(GetWindowPort(w), GetDialogPort(d));
    EXPECT_EQ(kDialogWindowKind, GetWindowKind(w));
    EXPECT_FALSE(IsWindowVisible(w)) << "the DLOG makes it hidden";
    EXPECT_EQ(0x1234, GetWRefCon(w));
    Rect global;
    GetWindowBounds(w, kWindowContentRgn, &global);
    // The cast gives the rectangle returned by MakeRect an address; it lives until the end of the
    // full expression, long enough for the call.
    EXPECT_TRUE(EqualRect(&global, &(const Rect&)MakeRect(100, 100, 400, 200)));
    Str255 title;
    GetWTitle(w, title);
    EXPECT_EQ(std::string("Hi"), std::string(reinterpret_cast<char*>(title + 1), title[0]));
    EXPECT_EQ(5, CountDITL(d));
    struct Expected {
        short item;
        DialogItemType type;
        Rect box;
    } items[] = {{1, kButtonDialogItem, MakeRect(200, 60, 280, 80)},
                 {2, kButtonDialogItem, MakeRect(100, 60, 180, 80)},
                 {3, DialogItemType(statText | itemDisable), MakeRect(10, 10, 280, 30)},
                 {4, userItem, MakeRect(10, 35, 50, 55)},
                 {5, DialogItemType(kResourceControlDialogItem | itemDisable), MakeRect(60, 35, 280, 51)}};
    for (const Expected& e : items) {
        DialogItemType type;
        Handle h;
        Rect box;
        GetDialogItem(d, e.item, &type, &h, &box);
        EXPECT_EQ(e.type, type) << e.item;
        EXPECT_TRUE(EqualRect(&box, &e.box)) << e.item;
    }
    ControlRef ok = nullptr, bar = nullptr;
    ASSERT_EQ(noErr, GetDialogItemAsControl(d, 1, &ok));
    Str255 okTitle;
    GetControlTitle(ok, okTitle);
    EXPECT_EQ(2, okTitle[0]);
    ASSERT_EQ(noErr, GetDialogItemAsControl(d, 5, &bar));
    EXPECT_EQ(100, GetControlMaximum(bar)) << "the control came from its CNTL";
    // bar is passed again only as a place for the result, since its own checks are done.
    EXPECT_NE(noErr, GetDialogItemAsControl(d, 3, &bar)) << "a text item is no control";
    EXPECT_EQ("Hello", ItemText(d, 3));
    EXPECT_EQ(1, TBDialogs_LiveDialogs());
    DisposeDialog(d);
    EXPECT_EQ(0, TBDialogs_LiveDialogs());
    // Disposing of the dialog has to take its window along.
    EXPECT_EQ(0, TBWindows_Count());
}

TEST_F(DialogTest, AVisibleDialogAsksForItsFirstDrawingAndTheAlertPositionPlacesIt) {
    Resources({{{FOUR_CHAR_CODE("DLOG"), 128},
                DLOG(MakeRect(0, 0, 300, 100), true, 128, "", kWindowAlertPositionOnMainScreen)},
               {{FOUR_CHAR_CODE("DITL"), 128}, DITL({StandardItems()[0]})}});
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    Rect global;
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &global);
    // The resource's bounds give only the size, 300 by 100. On the 1024 by 768 screen, left is 724
    // / 2 = 362. Below the top 22 rows 646 are left over, and a fifth of them, 129 in whole
    // numbers, puts the top at 151.
    EXPECT_EQ((1024 - 300) / 2, global.left);
    EXPECT_EQ(22 + (768 - 22 - 100) / 5, global.top);
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(everyEvent, &e));
    EXPECT_EQ(updateEvt, UInt16(e.what));
    EXPECT_TRUE(IsDialogEvent(&e));
    DialogRef which = nullptr;
    DialogItemIndex hit = -1;
    EXPECT_FALSE(DialogSelect(&e, &which, &hit)) << "an update is drawn, not a hit";
    EXPECT_EQ(d, which);
    // DialogSelect has to clear the update region as it draws, or the same update event would come
    // again.
    EXPECT_FALSE(GetNextEvent(updateMask, &e)) << "drawn: no update pending";
    DisposeDialog(d);
}

// The drawing procedure is a plain function pointer and can capture nothing, so it reports through
// this variable.
short gUserItemDrawn = 0;

TEST_F(DialogTest, DrawDialogDrawsControlsAndCallsUserItems) {
    Standard(true);
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    DialogItemType type;
    Handle h;
    Rect box;
    // SetDialogItem replaces type, handle and box together, so the present type and box are
    // fetched to be passed back unchanged. A user item's handle is its drawing procedure.
    GetDialogItem(d, 4, &type, &h, &box);
    SetDialogItem(d, 4, type,
                  reinterpret_cast<Handle>(+[](DialogRef, DialogItemIndex item) { gUserItemDrawn = item; }),
                  &box);
    // Cleared right before the call, so the 4 can only come from this drawing.
    gUserItemDrawn = 0;
    DrawDialog(d);
    EXPECT_EQ(4, gUserItemDrawn);
    // GetCPixel reads the current port in local coordinates: 240 is midway across the OK button,
    // and 60 is its top edge.
    SetPortDialogPort(d);
    RGBColor c;
    GetCPixel(240, 60, &c);
    EXPECT_EQ(kBlack, c) << "the OK button's top edge";
    GetCPixel(240, 70, &c);
    EXPECT_EQ(kWhite, c) << "inside the button";
    DisposeDialog(d);
}

TEST_F(DialogTest, DialogSelectAnswersTheItemAClickWasReleasedIn) {
    Standard(true);
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    FlushEvents(everyEvent, 0);
    DrawDialog(d);
    // The empty pair clears the window's update region, so no update event mixes with the clicks.
    BeginUpdate(GetDialogWindow(d));
    EndUpdate(GetDialogWindow(d));
    // Global points: the window's content is at (100, 100).
    struct Case {
        const char* name;
        // A Point is vertical first: {170, 310} less the origin (100, 100) is 70 down and 210
        // across, inside OK's box of 200 to 280 by 60 to 80.
        Point down, up;
        bool hit;
        DialogItemIndex item;
    } cases[] = {
        {"in OK", {170, 310}, {172, 312}, true, 1},
        {"in Cancel", {170, 210}, {171, 211}, true, 2},
        {"pressed in OK, released outside", {170, 310}, {100, 100}, false, 0},
        {"on the disabled text", {115, 150}, {115, 150}, false, 0},
        {"on the user item", {145, 120}, {145, 120}, true, 4},
        {"on the disabled bar", {140, 200}, {140, 200}, false, 0},
        {"outside every item", {190, 105}, {190, 105}, false, 0},
    };
    for (const Case& c : cases) {
        Post(mouseDown, c.down);
        // The release is queued before DialogSelect runs, because tracking a press in a button
        // needs to find where it ended.
        Post(mouseUp, c.up);
        EventRecord e;
        ASSERT_TRUE(GetNextEvent(mDownMask, &e)) << c.name;
        EXPECT_TRUE(IsDialogEvent(&e)) << c.name;
        DialogRef which = nullptr;
        // Stays 0 when nothing is hit, which is what the cases without a hit expect.
        DialogItemIndex item = 0;
        EXPECT_EQ(c.hit, DialogSelect(&e, &which, &item)) << c.name;
        EXPECT_EQ(c.item, item) << c.name;
        // A click on a disabled item may leave its release in the queue, where the next case would
        // meet it.
        FlushEvents(everyEvent, 0);
    }
    DisposeDialog(d);
}

TEST_F(DialogTest, ModalDialogAnswersKeysClicksAndAnEmptyQueue) {
    Standard(true);
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    // Return answers the default item, 1. Escape, Command-period and an empty queue answer the
    // cancel item, 2; the empty queue must not make ModalDialog wait for ever.
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    struct Case {
        const char* name;
        std::vector<EventRecord> events;
        DialogItemIndex expected;
    } cases[] = {
        {"return", {Event(keyDown, kReturnCharCode)}, 1},
        {"escape", {Event(keyDown, kEscapeCharCode)}, 2},
        {"command-period", {Event(keyDown, '.', {0, 0}, cmdKey)}, 2},
        {"a click in OK", {Event(mouseDown, 0, {170, 310}), Event(mouseUp, 0, {170, 310})}, 1},
        {"nothing at all", {}, 2},
    };
    for (const Case& c : cases) {
        for (const EventRecord& e : c.events)
            TBEvents_Post(&e);
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        EXPECT_EQ(c.expected, hit) << c.name;
        FlushEvents(everyEvent, 0);
    }
    DisposeDialog(d);
}

TEST_F(DialogTest, ItemTextsChangeAndHiddenItemsAreNotFound) {
    Standard();
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    DialogItemType type;
    Handle text;
    Rect box;
    GetDialogItem(d, 3, &type, &text, &box);
    // The literal is split after the length byte because C is a hexadecimal digit: in one piece,
    // the escape would swallow the first letter of "Changed".
    SetDialogItemText(text, reinterpret_cast<ConstStr255Param>("\x07"
                                                               "Changed"));
    EXPECT_EQ("Changed", ItemText(d, 3));
    EXPECT_EQ(0, FindDialogItem(d, Point{70, 240})) << "FindDialogItem counts from 0";
    HideDialogItem(d, 1);
    // With OK hidden no item lies at that point, and -1 says so, since 0 already means item 1.
    EXPECT_EQ(-1, FindDialogItem(d, Point{70, 240}));
    ShowDialogItem(d, 1);
    EXPECT_EQ(0, FindDialogItem(d, Point{70, 240}));
    // There are five items. The handle still holds item 3's text, so null shows that the call
    // cleared it for an unknown item.
    GetDialogItem(d, 99, &type, &text, &box);
    EXPECT_EQ(nullptr, text);
    DisposeDialog(d);
}

TEST_F(DialogTest, ControlsClampTheirValuesAndOnlyProgressBarsAreIndeterminate) {
    Standard();
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    ControlRef ok = nullptr, bar = nullptr;
    GetDialogItemAsControl(d, 1, &ok);
    GetDialogItemAsControl(d, 5, &bar);
    // The CNTL's range is 0 to 100, so 500 is held at 100 and -5 at 0, by the 32-bit and the
    // 16-bit call alike.
    SetControl32BitValue(bar, 500);
    EXPECT_EQ(100, GetControl32BitValue(bar));
    SetControlValue(bar, -5);
    EXPECT_EQ(0, GetControlValue(bar));
    Boolean yes = true, got = false;
    EXPECT_EQ(noErr, SetControlData(bar, 0, kControlProgressBarIndeterminateTag, sizeof yes, &yes));
    EXPECT_EQ(noErr, GetControlData(bar, 0, kControlProgressBarIndeterminateTag, sizeof got, &got, nullptr));
    EXPECT_TRUE(got);
    EXPECT_EQ(errDataNotSupported,
              SetControlData(ok, 0, kControlProgressBarIndeterminateTag, sizeof yes, &yes));
    UInt32 command = 1;
    SetControlCommandID(ok, kHICommandOK);
    GetControlCommandID(ok, &command);
    EXPECT_EQ(kHICommandOK, command);
    ShowWindow(GetDialogWindow(d));
    // An inactive control is passed over by FindControl; highlighting it with 0 makes it active
    // again.
    HiliteControl(ok, kControlInactivePart);
    ControlRef found = nullptr;
    EXPECT_EQ(kControlNoPart, FindControl(Point{70, 240}, GetDialogWindow(d), &found)) << "inactive";
    HiliteControl(ok, 0);
    EXPECT_EQ(kControlButtonPart, FindControl(Point{70, 240}, GetDialogWindow(d), &found));
    EXPECT_EQ(ok, found);
    DisposeDialog(d);
    // ok now points to a control that is gone, so TestControl has to recognise live controls
    // before it reads anything from one.
    EXPECT_EQ(kControlNoPart, TestControl(ok, Point{70, 240})) << "a disposed control is not used";
}

TEST_F(DialogTest, DamagedOrMissingResourcesMakeNoDialogAndLeaveNothing) {
    const Bytes goodDLOG = DLOG(MakeRect(0, 0, 300, 100), false, 128, "Title");
    const Bytes goodDITL = DITL(StandardItems());
    struct Case {
        std::string name;
        Bytes dlog;
        Bytes ditl;
        Bytes cntl;
    };
    // Empty bytes leave the resource out of the file. The count FF FE is -2, which makes -1 items;
    // FF FF would be a valid empty list.
    std::vector<Case> cases = {
        {"no DLOG", {}, goodDITL, CNTL(80, 100)},
        {"no DITL", goodDLOG, {}, CNTL(80, 100)},
        {"no CNTL for a control item", goodDLOG, goodDITL, {}},
        {"item count below zero", goodDLOG, Bytes{0xFF, 0xFE}, CNTL(80, 100)},
        {"inverted bounds", DLOG(MakeRect(300, 100, 0, 0), false, 128, ""), goodDITL, CNTL(80, 100)},
    };
    // The item list's ID lies at 18 and the title's length byte at 20. Cut at 17 the reference
    // value is broken, at 18 the ID is gone, at 20 the title is gone, and at 21 and 23 its 5
    // letters are missing or incomplete.
    for (size_t cut : {0, 1, 8, 12, 17, 18, 20, 21, 23})
        cases.push_back({"DLOG cut at " + std::to_string(cut),
                         Bytes(goodDLOG.begin(), goodDLOG.begin() + long(cut)), goodDITL, CNTL(80, 100)});
    // The first item starts at 2, with its type at 14, its length at 15 and its data at 16. Cut at
    // 16 it has a length but no text, and at 17 only half of "OK"; 30 and 60 fall in the second
    // and fourth items.
    for (size_t cut : {1, 2, 10, 15, 16, 17, 30, 60})
        cases.push_back({"DITL cut at " + std::to_string(cut), goodDLOG,
                         Bytes(goodDITL.begin(), goodDITL.begin() + long(cut)), CNTL(80, 100)});
    Bytes cntl = CNTL(80, 100);
    // 20 bytes end in the middle of the four-byte field before the title.
    cases.push_back({"CNTL cut", goodDLOG, goodDITL, Bytes(cntl.begin(), cntl.begin() + 20)});
    for (const Case& c : cases) {
        std::vector<std::pair<std::pair<ResType, SInt16>, Bytes>> resources;
        // A cut at 0 must still add a DLOG of no bytes, which is another case than a DLOG that is
        // absent.
        if (!c.dlog.empty() || c.name.find("cut at 0") != std::string::npos)
            resources.push_back({{FOUR_CHAR_CODE("DLOG"), 128}, c.dlog});
        if (!c.ditl.empty()) resources.push_back({{FOUR_CHAR_CODE("DITL"), 128}, c.ditl});
        if (!c.cntl.empty()) resources.push_back({{FOUR_CHAR_CODE("CNTL"), 300}, c.cntl});
        Resources(resources);
        if (HasFatalFailure()) return;
        EXPECT_EQ(nullptr, Open()) << c.name;
        // Counted after a first attempt, because resources loaded by it may stay in memory with
        // the file; the second attempt must then add nothing.
        const long handles = TBMem_LiveHandles();
        EXPECT_EQ(nullptr, Open()) << c.name;
        EXPECT_EQ(handles, TBMem_LiveHandles()) << c.name << ": a failed dialog leaves no block";
        EXPECT_EQ(0, TBWindows_Count()) << c.name;
        EXPECT_EQ(0, TBDialogs_LiveDialogs()) << c.name;
        EXPECT_EQ(0, TBQD_LivePorts()) << c.name;
        CloseResFile(fRef);
        // Keeps TearDown from closing the file twice; with the file removed as well, the next case
        // starts from a new one.
        fRef = 0;
        fs::remove(fDir / "dialogs.rsrc");
    }
}

} // namespace

TEST_F(DialogTest, PopupButtonsOwnAMenuAndControlsKeepTheirFontStyle) {
    Standard();
    DialogRef d = Open();
    ASSERT_NE(nullptr, d);
    // A plain Rect is listed top, left, bottom, right, unlike the arguments of MakeRect.
    Rect box = {10, 10, 30, 200};
    ControlRef popup = NewControl(GetDialogWindow(d), &box,
                                  reinterpret_cast<ConstStr255Param>("\x07"
                                                                     "Format:"),
                                  true, 0, 300, 60, kControlPopupButtonProc, 0);
    ASSERT_NE(nullptr, popup);
    MenuRef menu = GetControlPopupMenuHandle(popup);
    ASSERT_NE(nullptr, menu);
    MenuRef viaData = nullptr;
    EXPECT_EQ(noErr,
              GetControlData(popup, 0, kControlPopupButtonMenuHandleTag, sizeof viaData, &viaData, nullptr));
    EXPECT_EQ(menu, viaData);
    EXPECT_EQ(0, CountMenuItems(menu));
    AppendMenuItemText(menu, reinterpret_cast<ConstStr255Param>("\x05"
                                                                "A;(b)")); // taken as it stands
    // AppendMenu splits at the semicolon, so "c;d" adds two items and the menu has 1 + 2 = 3.
    AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\x03"
                                                        "c;d"));
    ASSERT_EQ(3, CountMenuItems(menu));
    Str255 text;
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ("A;(b)", std::string(reinterpret_cast<char*>(text + 1), text[0]));
    DeleteMenuItem(menu, 1);
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ("c", std::string(reinterpret_cast<char*>(text + 1), text[0]));
    // There is no item 9; the text still holds "c", so a length of 0 shows that it was emptied.
    GetMenuItemText(menu, 9, text);
    EXPECT_EQ(0, text[0]);
    // Two of the three items are left after the deletion, so the value 2 picks the last one.
    SetControlMaximum(popup, 2);
    SetControlValue(popup, 2);
    EXPECT_EQ(2, GetControlValue(popup));
    // A menu passed as a control has to be recognised as foreign and answered with null.
    EXPECT_EQ(nullptr, GetControlPopupMenuHandle(reinterpret_cast<ControlRef>(menu))) << "not a control";

    ControlFontStyleRec style = {}, got = {};
    style.flags = kControlUseFontMask | kControlUseSizeMask;
    style.font = style.size = kControlFontSmallSystemFont;
    EXPECT_EQ(noErr, SetControlFontStyle(popup, &style));
    EXPECT_EQ(noErr, GetControlData(popup, 0, kControlFontStyleTag, sizeof got, &got, nullptr));
    // The font flag is 1 and the size flag 4, together 5; the small system font's constant is -2
    // and serves as font and size.
    EXPECT_EQ(5, got.flags);
    EXPECT_EQ(-2, got.size);
    EXPECT_EQ(paramErr, SetControlFontStyle(popup, nullptr));
    DisposeDialog(d); // the pop-up and its menu with it
}
