// The plug-in area base and its manager, against a fake host: creation records, deletion, the
// design-mode answers, the first-event set-up, the per-event answers, page visibility, double
// clicks, field binding and invalidation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MacWindows.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"
#include "framework/CXAreaManager.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// Byte 0 of the input is the character count and the text starts at byte 1, so no terminator is
// needed. For the table name that Answer gives, the bytes 5, I, t, e, m, s become "Items".
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The reverse of P. The argument may have at most 255 characters, which is what one length byte
// and the 256-byte buffer hold. The conversion hands out a pointer into the object itself, so a
// temporary such as PStr("Form") serves only until the end of the full expression it stands in.
struct PStr {
    explicit PStr(const std::string& s) {
        bytes[0] = UInt8(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    unsigned char bytes[256];
    operator unsigned char*() { return bytes; }
};

// An area that records the operations called on it and answers as a test sets.
class RecordingArea : public CXArea {
public:
    // Entries are in call order, and the tests read both the order and the number of equal
    // entries. DoMouseDown, CanDeSelect and CanBeSelected add nothing here.
    std::vector<std::string> log;
    // The defaults describe an area that does not take clicks, may be deselected and refuses
    // selection.
    bool mouseResult = false, setHandled = false, deselectable = true, selectable = false;
    GrafPtr portAtInit = nullptr;

    // Logs before it calls the base, so any override that the base calls in turn appears later in
    // the log.
    void InitAreaPort(GrafPtr port, Rect* rect) override {
        portAtInit = port;
        log.push_back("InitAreaPort");
        CXArea::InitAreaPort(port, rect);
    }
    void CloseArea() override {
        log.push_back("CloseArea");
        ++sClosed;
    }
    // Counts over all areas of the process, because an area's own log is lost with the area. It
    // also carries over between tests, so a test that reads it has to set it to 0 first.
    static inline int sClosed = 0;
    void LoadDataFromField() override { log.push_back("Load"); }
    void DoSwitchPageIn() override { log.push_back("PageIn"); }
    void DoSwitchPageOut() override { log.push_back("PageOut"); }
    void DoDraw() override {
        log.push_back("Draw");
        CXArea::DoDraw();
    }
    // An area can report a click in two separate ways: by the result and by fHandled.
    // InputEventsAnswerByWhetherTheAreaHandledThem shows that the manager answers them
    // differently, so both can be set apart.
    bool DoMouseDown(EventRecord*) override {
        if (setHandled) fHandled = true;
        return mouseResult;
    }
    bool CanDeSelect() override { return deselectable; }
    bool CanBeSelected() override { return selectable; }
    void DoSelect() override { log.push_back("Select"); }
};

// Makes the areas under test and gives fixed answers to the design-mode questions. Create casts to
// RecordingArea and depends on CreateArea making no other type.
class RecordingManager : public CXAreaManager {
public:
    bool makeNothing = false, advanced = false;
    long iconID = 0;
    std::vector<std::string> log;
    CXArea* CreateArea() override { return makeNothing ? nullptr : new RecordingArea; }
    void DoDrawStructure(Rect*, unsigned char* name, long) override { log.push_back("Structure " + P(name)); }
    bool SupportsAdvancedProperties() override { return advanced; }
    // The 7 is an arbitrary marker that the design-mode test looks for in the modifiers of event
    // 600.
    long DoAdvancedProperties(InitXStruct*, unsigned char*, Rect*) override { return 7; }
    long GetMenuIconID() override { return iconID; }
};

// Joins a window, a fake host, a manager and one reference slot. A test sends events through
// Create and Send; the manager fills or clears fReference and writes its answers into the event
// record, while host calls come back to Answer.
class AreaTest : public ::testing::Test {
protected:
    // The window's port is made current here because an area takes the current port at its first
    // event. The window reference -1 asks for the front position.
    void SetUp() override {
        TBControl_Reset();
        Rect bounds = {40, 40, 240, 340};
        fWindow = NewCWindow(nullptr, &bounds, PStr("Form"), true, documentProc,
                             reinterpret_cast<WindowRef>(-1), false, 0);
        SetPort(GetWindowPort(fWindow));
        fHost.onClassic = [this](SInt32 selector, ParameterBlock& b) { return Answer(selector, b); };
    }
    void TearDown() override { TBControl_Reset(); }

    // Plays the host for the classic selectors. It knows one table, number 5 "Items", and one
    // field, "[Items]Photo_", which is field 3 of that table. Other names get error -1, and a
    // selector without a case leaves the block as it came.
    SInt32 Answer(SInt32 selector, ParameterBlock& b) {
        switch (selector) {
        case 91: // current process
            b.param1 = 1;
            break;
        case 11: // table name
            if (b.table == 5) {
                // Six bytes are the length byte and five characters; the literal's terminator is
                // not copied.
                std::memcpy(b.name, "\x05Items", 6);
            } else {
                b.error = -1;
            }
            break;
        case 50: // field by name
            // Stored before the comparison, so a test can also see a name that was not found.
            fAskedField = P(b.name);
            if (fAskedField == "[Items]Photo_") {
                b.table = 5;
                b.field = 3;
            } else {
                b.error = -1;
            }
            break;
        case 12: // field type
            b.param1 = 10;
            break;
        case 73: // record number
            b.record = fRecord;
            break;
        case 164: // platform interface
            // UpdatesTakeTheColoursOfTheRecord depends on this 3, since the colour expected for -3
            // belongs to that platform interface.
            b.param1 = 3;
            break;
        default:
            break;
        }
        return b.error;
    }

    // The record starts zeroed, so the click position is 0,0 until a test sets it.
    EventRecord Event(UInt16 what, UInt32 message = 0, UInt32 when = 0, UInt16 modifiers = 0) {
        EventRecord e{};
        e.what = what;
        e.message = message;
        e.when = when;
        e.modifiers = modifiers;
        return e;
    }

    // Creates an area with event 602 and answers it (null when none was made).
    RecordingArea* Create(InitXStruct x, const std::string& name = "Area") {
        // The message carries the address of x, this function's own copy, which lives until the
        // dispatch has returned.
        EventRecord e = Event(602, UInt32(uintptr_t(&x)));
        PStr n(name);
        fManager.DispatchEvent(&e, &fRect, n, &fReference);
        // Checked at each creation made through here, also when the manager makes no area. It has
        // to be an EXPECT, because ASSERT macros return without a value and this function returns
        // one.
        EXPECT_EQ(0x600, int(e.modifiers));
        return static_cast<RecordingArea*>(fReference);
    }
    // Page 0 puts the area on all pages; another number ties it to that page alone.
    RecordingArea* CreateOnPage(SInt16 page) {
        InitXStruct x{};
        x.fPage = page;
        x.fFormType = 1;
        return Create(x);
    }
    // Works on its own copy of the event and returns it, since the manager answers by changing
    // message, when or modifiers. The name is fixed to "Area", so a test of another name has to
    // call DispatchEvent itself.
    EventRecord Send(EventRecord e) {
        PStr n("Area");
        fManager.DispatchEvent(&e, &fRect, n, &fReference);
        return e;
    }

    // The version is above 0x800, which the droppable flag needs. Being declared before fManager,
    // the host is destroyed after it and is still there while the manager closes its areas.
    FakeHost fHost{0x0810};
    WindowRef fWindow = nullptr;
    RecordingManager fManager;
    // The slot the host would keep for an area: set by a creation event, cleared by a close, and
    // passed by address with each event.
    CXArea* fReference = nullptr;
    // The order is top, left, bottom, right, so the area is 100 high and 200 wide.
    Rect fRect = {10, 10, 110, 210};
    std::string fAskedField;
    SInt32 fRecord = 1;
};

// Event 16 packs the creation data into its own fields. Message 0 means no printing; with message
// 0xFFFFFFFF, modifiers 2 give printing 0xFF and modifiers 0 give 0xFE. The table comes from when:
// 4 stays 4, and 0xFFFFFFFF with modifiers 7 gives table -1, form type 0 and an external window.
TEST_F(AreaTest, TheClassicCreationEventBuildsTheRecordFromTheEvent) {
    struct Case {
        UInt32 message, when;
        UInt16 modifiers;
        int formType, printing, table;
        bool external;
    } cases[] = {
        {0, 4, 1, 1, 0, 4, false},
        {0xFFFFFFFF, 4, 2, 2, 0xFF, 4, false},
        {0xFFFFFFFF, 4, 0, 0, 0xFE, 4, false},
        {0, 0xFFFFFFFF, 7, 0, 0, -1, true},
    };
    for (const Case& c : cases) {
        EventRecord e = Event(16, c.message, c.when, c.modifiers);
        PStr n("Clip");
        CXArea* area = nullptr;
        fManager.DispatchEvent(&e, &fRect, n, &area);
        ASSERT_NE(nullptr, area);
        const AreaParams& p = area->fParams;
        EXPECT_EQ(c.formType, p.fFormType);
        EXPECT_EQ(c.printing, p.fPrinting);
        EXPECT_EQ(c.table, p.fTable);
        EXPECT_EQ(c.external, p.fExternalWindow);
        // These header and colour values do not come from the row; the same defaults are expected
        // for all four.
        EXPECT_EQ(3, p.fHeaderWord1);
        EXPECT_EQ(9, p.fHeaderByte1);
        EXPECT_EQ(0xFFFFFF, p.fBackColor);
        EXPECT_EQ("Clip", P(p.fName));
        // The 1 is the process number that Answer gives for selector 91.
        EXPECT_EQ(1, p.fProcess);
        EXPECT_TRUE(fManager.IsAnArea(area));
        EventRecord close = Event(17);
        fManager.DispatchEvent(&close, &fRect, n, &area);
        EXPECT_EQ(nullptr, area);
    }
    EXPECT_EQ(0u, fManager.CountAreas());
}

// The fields get different values, so two fields swapped in the copy would show.
TEST_F(AreaTest, TheExtendedCreationEventCopiesTheHostRecord) {
    InitXStruct x{};
    x.fHeaderWord1 = 11;
    x.fHeaderWord2 = 12;
    x.fHeaderByte1 = 13;
    x.fHeaderByte2 = 14;
    x.fForeColor = 0x112233;
    x.fBackColor = 0x445566;
    x.fPropertiesSize = 20;
    x.fFormType = 2;
    x.fPage = 3;
    x.fTable = 9;
    x.fDraggable = 1;
    RecordingArea* area = Create(x);
    ASSERT_NE(nullptr, area);
    const AreaParams& p = area->fParams;
    EXPECT_EQ(11, p.fHeaderWord1);
    EXPECT_EQ(12, p.fHeaderWord2);
    EXPECT_EQ(13, p.fHeaderByte1);
    EXPECT_EQ(14, p.fHeaderByte2);
    EXPECT_EQ(0x112233, p.fForeColor);
    EXPECT_EQ(0x445566, p.fBackColor);
    EXPECT_EQ(20, p.fPropertiesSize);
    EXPECT_EQ(3, p.fPage);
    EXPECT_EQ(9, p.fTable);
    EXPECT_TRUE(p.fDraggable);
    EXPECT_TRUE(p.fDroppable) << "a host above 0x800 reads droppable from the same byte";
    EXPECT_TRUE(area->IsDraggable());
}

TEST_F(AreaTest, DroppableNeedsAHostAbove800AndCreationAlwaysAnswers600) {
    // A second host with the older version takes over for this test. It needs its own callback,
    // since the one set in SetUp belongs to fHost.
    FakeHost old{0x0800};
    old.onClassic = [this](SInt32 s, ParameterBlock& b) { return Answer(s, b); };
    InitXStruct x{};
    x.fDraggable = 1;
    RecordingArea* area = Create(x);
    ASSERT_NE(nullptr, area);
    EXPECT_FALSE(area->fParams.fDroppable);
    fManager.makeNothing = true;
    // A marker that is never dereferenced. Starting from a non-null value is what makes the null
    // result prove that the manager cleared the slot.
    CXArea* none = reinterpret_cast<CXArea*>(1);
    fReference = none;
    EXPECT_EQ(nullptr, Create(x)) << "no area: the reference is cleared";
}

TEST_F(AreaTest, CloseDeletesTheAreaAndIgnoresAStaleReference) {
    RecordingArea* area = CreateOnPage(0);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(1u, fManager.CountAreas());
    Send(Event(17));
    EXPECT_EQ(nullptr, fReference);
    EXPECT_EQ(0u, fManager.CountAreas());
    // A reference that is not a live area of this manager is never touched.
    RecordingArea stranger;
    fReference = &stranger;
    EventRecord e = Send(Event(1));
    EXPECT_EQ(0u, e.message + 0u);
    Send(Event(17));
    EXPECT_EQ(nullptr, fReference);
    EXPECT_TRUE(stranger.log.empty());
}

// No area is created here: the manager answers these requests itself while fReference is null.
TEST_F(AreaTest, DesignModeRequestsAnswerInTheEventRecord) {
    EventRecord e = Send(Event(26));
    EXPECT_EQ(102u, e.message + 0u);
    ASSERT_EQ(1u, fManager.log.size());
    EXPECT_EQ("Structure Area", fManager.log[0]);
    EXPECT_EQ(0u, Send(Event(603, 99)).message + 0u);
    EventRecord icon = Send(Event(604, 5, 6));
    EXPECT_EQ(5u, icon.message + 0u) << "a zero icon id leaves the event unchanged";
    EXPECT_EQ(6u, icon.when + 0u);
    EXPECT_EQ(9, int(Send(Event(600, 0, 0, 9)).modifiers)) << "no advanced properties: untouched";
    fManager.advanced = true;
    fManager.iconID = 1234;
    // 0x25B is 603, so the event answers with its own number, as event 604 does below, where the
    // icon id goes into when.
    EXPECT_EQ(0x25Bu, Send(Event(603)).message + 0u);
    EventRecord icon2 = Send(Event(604));
    EXPECT_EQ(604u, icon2.message + 0u);
    EXPECT_EQ(1234u, icon2.when + 0u);
    EXPECT_EQ(7, int(Send(Event(600)).modifiers));
}

// The set-up is put off until the first event and runs once. It takes the port that is current at
// that moment, and the page-in call has to come before any drawing.
TEST_F(AreaTest, AFirstUpdateRunsTheFirstEventSetUpInTheCurrentPortBeforeDrawing) {
    RecordingArea* area = CreateOnPage(0);
    ASSERT_NE(nullptr, area);
    Send(Event(6));
    ASSERT_GE(area->log.size(), 3u);
    EXPECT_EQ("InitAreaPort", area->log[0]);
    EXPECT_EQ("PageIn", area->log[1]);
    EXPECT_EQ("Draw", area->log.back());
    EXPECT_EQ(GetWindowPort(fWindow), area->portAtInit);
#if defined(KV_TARGET_WIN32)
    EXPECT_EQ(reinterpret_cast<WindowRef>(GetWindowPort(fWindow)), area->fWindow) << "the port is the window";
#else
    EXPECT_EQ(fWindow, area->fWindow);
#endif
    EXPECT_TRUE(area->fInited);
    EXPECT_TRUE(EqualRect(&fRect, &area->fAreaRect));
    // A second update must draw without setting up the port again, so the count below stays 1.
    Send(Event(6));
    EXPECT_EQ(1, std::count(area->log.begin(), area->log.end(), std::string("InitAreaPort")));
}

// Each 8-bit part of a colour is repeated to fill 16 bits: red 0x10 becomes 0x1010 and blue 0x30
// becomes 0x3030. Negative values are the host's colour codes, and a code it does not know leaves
// the earlier colour in place.
TEST_F(AreaTest, UpdatesTakeTheColoursOfTheRecord) {
    InitXStruct x{};
    x.fForeColor = 0x102030;
    x.fBackColor = -3; // the host's grey of platform interface 3
    RecordingArea* area = Create(x);
    Send(Event(6));
    EXPECT_EQ(0x1010, area->fForeRGB.red);
    EXPECT_EQ(0x3030, area->fForeRGB.blue);
    EXPECT_EQ(0x8888, area->fBackRGB.green);
    area->SetBackColor(-9); // no such colour: the last good one stays
    Send(Event(6));
    EXPECT_EQ(0x8888, area->fBackRGB.green);
}

// An area of page 2 is hidden at its first event, before any page change has been reported. Event
// 71 then brings the new page in when, and the area is switched in or out to match.
TEST_F(AreaTest, PagesDecideVisibility) {
    RecordingArea* onTwo = CreateOnPage(2);
    Send(Event(0));
    EXPECT_FALSE(onTwo->fVisible);
    EXPECT_EQ("PageOut", onTwo->log.back());
    Send(Event(71, 0, 2));
    EXPECT_TRUE(onTwo->fVisible);
    EXPECT_EQ("PageIn", onTwo->log.back());
    Send(Event(71, 0, 1));
    EXPECT_FALSE(onTwo->fVisible);

    // Closes the first area so that the slot is free for the next one.
    Send(Event(17));
    RecordingArea* anyPage = CreateOnPage(0);
    Send(Event(0));
    size_t seen = anyPage->log.size();
    Send(Event(71, 0, 2));
    EXPECT_EQ(seen, anyPage->log.size()) << "an area of page 0 ignores page changes";
    EXPECT_TRUE(anyPage->fVisible);
}

TEST_F(AreaTest, InputEventsAnswerByWhetherTheAreaHandledThem) {
    RecordingArea* area = CreateOnPage(0);
    EXPECT_EQ(112u, Send(Event(1, 55)).message + 0u) << "not handled";
    area->mouseResult = true;
    EXPECT_EQ(55u, Send(Event(1, 55)).message + 0u) << "handled: the message stays";
    // The result is still true here, so this also shows that the flag's 301 wins over leaving the
    // message alone. The 112 for the next event shows that the flag does not carry over.
    area->setHandled = true;
    EXPECT_EQ(301u, Send(Event(1, 55)).message + 0u) << "the handled flag set";
    EXPECT_EQ(112u, Send(Event(3, 55)).message + 0u);
    EXPECT_EQ(112u, Send(Event(39, 0xFFFF)).message + 0u);
    EXPECT_EQ(112u, Send(Event(99, 55)).message + 0u) << "events the area does not know";
    EXPECT_EQ(55u, Send(Event(84, 55)).message + 0u);
    // The nesting count must return to 0 after each of the ways out used above.
    EXPECT_EQ(0, area->fNesting);
}

// The limit holds for each axis by itself: 4 down and 4 across passes, while 5 on one axis alone
// fails. A gap of 30 ticks still counts and 31 does not. Each row is compared with the one click
// at time 1000, because IsDoubleClick is called directly and no second click is dispatched.
TEST_F(AreaTest, DoubleClicksNeedFourPixelsAndTheDoubleClickTime) {
    RecordingArea* area = CreateOnPage(0);
    EventRecord first = Event(1, 0, 1000);
    first.where = Point{50, 50};
    Send(first);
    struct Case {
        SInt16 dv, dh;
        UInt32 after;
        bool dbl;
    } cases[] = {
        {4, 4, 10, true}, {0, 5, 10, false}, {5, 0, 10, false}, {-4, -4, 30, true}, {1, 1, 31, false}};
    for (const Case& c : cases) {
        EventRecord e = Event(1, 0, 1000 + c.after);
        e.where = Point{SInt16(50 + c.dv), SInt16(50 + c.dh)};
        EXPECT_EQ(c.dbl, area->IsDoubleClick(&e)) << c.dv << "," << c.dh << " after " << c.after;
    }
}

// Event 20 asks whether the area can be selected, 21 selects it and 22 deselects it. The message
// starts at 9, so an answer of 0 is seen to be written. DoSelect in RecordingArea does not call
// its base, so fSelected has to be set outside it.
TEST_F(AreaTest, SelectionFollowsTheAreasAnswers) {
    RecordingArea* area = CreateOnPage(0);
    EXPECT_EQ(0u, Send(Event(20, 9)).message + 0u);
    area->selectable = true;
    EXPECT_EQ(101u, Send(Event(20, 9)).message + 0u);
    EXPECT_EQ(0u, Send(Event(21, 9)).message + 0u);
    EXPECT_TRUE(area->fSelected);
    area->deselectable = false;
    EXPECT_EQ(103u, Send(Event(22, 9)).message + 0u);
    EXPECT_TRUE(area->fSelected);
    area->deselectable = true;
    EXPECT_EQ(0u, Send(Event(22, 9)).message + 0u);
    EXPECT_FALSE(area->fSelected);
}

// The field name is built from the table's name, the area's name and an underscore. The first
// event loads the data, and later calls load only for another record. Record -3 marks a new
// record, which loads on each call: one load before and two after make three.
TEST_F(AreaTest, AnAreaIsBoundToTheFieldNamedAfterIt) {
    InitXStruct x{};
    x.fTable = 5;
    RecordingArea* area = Create(x, "Photo");
    EXPECT_EQ("[Items]Photo_", fAskedField);
    EXPECT_EQ(5, area->GetTable());
    EXPECT_EQ(3, area->GetField());
    EXPECT_EQ(10, area->fBoundFieldType);
    EXPECT_EQ("Items", P(area->fTableName));
    EXPECT_EQ("Photo_", P(area->fFieldName));
    PStr n("Photo");
    EventRecord e = Event(0);
    fManager.DispatchEvent(&e, &fRect, n, &fReference);
    EXPECT_EQ(1, std::count(area->log.begin(), area->log.end(), std::string("Load")));
    area->HandleDataFromField();
    EXPECT_EQ(1, std::count(area->log.begin(), area->log.end(), std::string("Load"))) << "same record";
    fRecord = -3;
    area->HandleDataFromField();
    area->HandleDataFromField();
    EXPECT_EQ(3, std::count(area->log.begin(), area->log.end(), std::string("Load"))) << "a new record loads";

    InitXStruct other{};
    other.fTable = 5;
    // A slot of its own, so the bound area keeps its reference. The host does not know
    // "[Items]Movie_", and the area ends with field 0.
    CXArea* unbound = nullptr;
    EventRecord c = Event(602, UInt32(uintptr_t(&other)));
    PStr name("Movie");
    fManager.DispatchEvent(&c, &fRect, name, &unbound);
    EXPECT_EQ(0, unbound->GetField());
}

// Each call adds one, for the whole area or for a part of it, giving 2. Without compositing only
// an update event draws and sets the count back to 0.
TEST_F(AreaTest, InvalidationCountsOnlyForAVisibleAreaWithAPort) {
    RecordingArea* area = CreateOnPage(0);
    area->DoInvalidate();
    EXPECT_EQ(0, area->fPendingInvalidations) << "no port before the first event";
    Send(Event(0));
    area->DoInvalidate();
    Rect r = {0, 0, 5, 5};
    area->DoInvalAreaRect(&r);
    EXPECT_EQ(2, area->fPendingInvalidations);
    area->DoIdle();
    EXPECT_EQ(2, area->fPendingInvalidations) << "no compositing: idle does not draw";
    Send(Event(6));
    EXPECT_EQ(0, area->fPendingInvalidations);
}

TEST_F(AreaTest, IdleRedrawsPendingInvalidationsInACompositingWindow) {
    WindowRef composited = nullptr;
    Rect bounds = {50, 50, 150, 150};
    ASSERT_EQ(noErr,
              CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &composited));
    // The area finds its window through the current port, so this has to come before the first
    // event.
    SetPort(GetWindowPort(composited));
    RecordingArea* area = CreateOnPage(0);
    Send(Event(0));
#if defined(KV_TARGET_WIN32)
    EXPECT_FALSE(area->IsCompositingMode()) << "never in the 32-bit Windows build";
#else
    EXPECT_TRUE(area->IsCompositingMode());
    area->DoInvalidate();
    Send(Event(0));
    EXPECT_EQ("Draw", area->log.back());
    EXPECT_EQ(0, area->fPendingInvalidations);
#endif
}

TEST_F(AreaTest, TheManagerClosesEveryLiveAreaWhenItGoes) {
    // Earlier tests have closed areas too, so the shared count starts afresh.
    RecordingArea::sClosed = 0;
    {
        // The inner scope ends the manager's life before the count is read. The loop drops each
        // reference, which leaves the manager's own list as the only way to the areas.
        RecordingManager manager;
        for (int i = 0; i < 2; ++i) {
            CXArea* a = nullptr;
            EventRecord e = Event(16);
            PStr n("A" + std::to_string(i));
            manager.DispatchEvent(&e, &fRect, n, &a);
        }
        std::vector<std::string> names;
        // The callback takes its state through the data pointer, since a lambda with captures
        // would not convert to a plain function pointer. Areas are visited in the order of their
        // creation.
        manager.DoToAllAreas(
            [](CXArea* a, void* data) {
                unsigned char n[256];
                a->GetAreaName(n);
                static_cast<std::vector<std::string>*>(data)->push_back(P(n));
            },
            &names);
        EXPECT_EQ((std::vector<std::string>{"A0", "A1"}), names);
    }
    EXPECT_EQ(2, RecordingArea::sClosed);
}

} // namespace
