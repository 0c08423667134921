// The movie area's event handlers in process: the unregistered handler commands for an area and for
// the global handler, which method takes a code, the method call's parameters and answers, the QuickTime
// VR intercept's conversions, an area given the movie it already shows, and a track change that
// redraws the area.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacWindows.h"
#include "QuickDraw.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/CKavimoAreaManager.h"
#include "movie/area/KavimoEventVars.h"
#include "movie/commands/AreaCommands.h"
#include "movie/commands/MovieCommands.h"
#include "movie/commands/TrackCommands.h"

namespace {

// Drives a movie area inside a simulated host, mostly through its callbacks, and checks what
// reaches the host: method calls, their parameters and process variables. Two host methods record
// what they receive, and the answer of the first can be changed by a test. Create makes the area
// through the manager, a handler command gives it a method and an event mask, and a callback such
// as ActionFilter or VRIntercept is then called with the area's address as its reference value.
// Callbacks work only while fCallbacksEnabled is set. Other tests follow the area's hold on its
// movie and count its pending redraws.
struct PStr {
    explicit PStr(const std::string& s) {
        // The string must fit the single length byte and the 256-byte buffer, so it may have at
        // most 255 bytes.
        p[0] = UInt8(s.size());
        std::memcpy(p + 1, s.data(), s.size());
    }
    operator unsigned char*() { return p; }
    unsigned char p[256];
};

// The way back from PStr: the first byte gives the length, so the text needs no closing zero.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

class KavimoAreaEventTest : public ::testing::Test {
protected:
    // The Movie Toolbox is started before CMovie and the areas that build on it, and FourD's
    // static fields are saved before they point at the simulated host.
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = 0x0810;
        fSaved = {FourD::fVersion, FourD::fCallBackAddress, FourD::fCallBack11Address};
        FourD::fVersion = 0x0810;
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = nullptr;
        Rect bounds = {40, 40, 340, 440};
        fWindow = NewCWindow(nullptr, &bounds, PStr("Form"), true, documentProc,
                             reinterpret_cast<WindowRef>(-1), false, 0);
        SetPort(GetWindowPort(fWindow));
        CMovie::InitCMovie();
        InitKavimoArea();
        // Methods are numbered in the order they are added, so OnMovie is 1 and OnGlobal 2, as the
        // tests expect. The answer is read from fAnswer at each call, so a test can change it
        // between calls.
        fHost->AddMethod("OnMovie", [this](const std::vector<kvh::Value>& p) {
            fParams = p;
            return fAnswer;
        });
        fHost->AddMethod("OnGlobal", [this](const std::vector<kvh::Value>& p) {
            // Only the event code is kept. A call without exactly three parameters is recorded as
            // -1, which no expected list contains.
            fGlobalCalls.push_back(p.size() == 3 ? p[2].longint : -1);
            return kvh::Value::Longint(0);
        });
        // The global handler lives in static variables, so one left by an earlier test would
        // otherwise receive events in this one.
        gEventHandlerMethod[0] = 0;
        gEventHandlerMethodID = 0;
        gEventHandlerMask = 0;
    }
    void TearDown() override {
        // The global handler is removed while the host is still there, since the method belongs to
        // it. The rest is then taken down before the Movie Toolbox is left.
        CKavimoArea::SetEventHandler(0, PStr(""), 0);
        DeinitKavimoArea();
        CMovie::DeinitCMovie();
        DisposeWindow(fWindow);
        FourD::fVersion = fSaved.version;
        FourD::fCallBackAddress = fSaved.classic;
        FourD::fCallBack11Address = fSaved.v11;
        fHost.reset();
        ExitMovies();
        TBControl_Reset();
    }
    // An area of an input form, bound to the window's port by its first event.
    CKavimoArea* Create() {
        InitXStruct x{};
        x.fFormType = 1;
        // The record's address travels in the message, and the record only has to last for this
        // call.
        Send(602, UInt32(uintptr_t(&x)));
        if (fReference) Send(0);
        return static_cast<CKavimoArea*>(fReference);
    }
    void Send(UInt16 what, UInt32 message = 0) {
        EventRecord e{};
        e.what = what;
        e.message = message;
        PStr name("vMovie");
        gKavimoAreaManager->DispatchEvent(&e, &fRect, name, &fReference);
    }
    // The handler commands and the host's method know an area by its address as a number.
    long Reference() const { return long(uintptr_t(fReference)); }

    std::unique_ptr<kvh::HostSim> fHost;
    struct {
        SInt32 version;
        FourDCallBack classic;
        FourDCallBack11 v11;
    } fSaved{};
    WindowRef fWindow = nullptr;
    Rect fRect = {20, 10, 260, 330};
    CXArea* fReference = nullptr;
    kvh::Value fAnswer = kvh::Value::Longint(0);
    // Holds the parameters of the latest OnMovie call only. A test that expects no call clears it
    // first.
    std::vector<kvh::Value> fParams;
    std::vector<SInt32> fGlobalCalls;
};

TEST_F(KavimoAreaEventTest, TheHandlerCommandsSetAndReadAnAreasMethodAndTheGlobalOne) {
    CKavimoArea* area = Create();
    ASSERT_NE(nullptr, area);
    unsigned char name[256];
    long mask = -1;
    // The mask has one bit for each event code: 0x18 is 8 + 16, codes 3 and 4.
    EXPECT_EQ(0, KV_SetEventHandler(Reference(), PStr("OnMovie"), 0x18));
    EXPECT_EQ(0, KV_GetEventHandler(Reference(), name, &mask));
    EXPECT_EQ("OnMovie", P(name));
    EXPECT_EQ(0x18, mask);
    EXPECT_EQ(1, area->fEventMethodID);

    // Reference 0 selects the global handler. It is stored beside the area's own method and does
    // not replace it.
    EXPECT_EQ(0, KV_SetEventHandler(0, PStr("OnGlobal"), 0x6));
    EXPECT_EQ(0, KV_GetEventHandler(0, name, &mask));
    EXPECT_EQ("OnGlobal", P(name));
    EXPECT_EQ(0x6, mask);
    EXPECT_EQ(2, gEventHandlerMethodID);

    struct Case {
        const char* what;
        long area;
        const char* method;
    } refused[] = {{"a method that does not exist", Reference(), "Missing"},
                   {"a reference that is no area", 12345, "OnMovie"}};
    for (const Case& c : refused) {
        // The method must exist in the host and the reference must be an area. A refusal has to
        // come before anything is stored, as the reading back below confirms.
        EXPECT_EQ(-50, KV_SetEventHandler(c.area, PStr(c.method), 1)) << c.what;
        EXPECT_EQ(0, KV_GetEventHandler(Reference(), name, &mask));
        EXPECT_EQ("OnMovie", P(name)) << c.what << ": nothing changed";
    }
    // On failure the outputs are cleared, so a caller that ignores the error does not go on with
    // the previous name and mask.
    EXPECT_EQ(-50, KV_GetEventHandler(12345, name, &mask));
    EXPECT_EQ("", P(name));
    EXPECT_EQ(0, mask);

    // An empty name removes the handler.
    EXPECT_EQ(0, KV_SetEventHandler(Reference(), PStr(""), 0x18));
    EXPECT_EQ(0, area->fEventMethodID);
    EXPECT_TRUE(gCallbackVarsInited) << "the variables were declared";
}

TEST_F(KavimoAreaEventTest, TheAreasMethodTakesItsCodesAndTheGlobalHandlerTheRest) {
    CKavimoArea* area = Create();
    ASSERT_EQ(0, KV_SetEventHandler(Reference(), PStr("OnMovie"), 1 << 3));
    ASSERT_EQ(0, KV_SetEventHandler(0, PStr("OnGlobal"), (1 << 3) | (1 << 5)));
    // Code 3 is in both masks and goes to the area's method, 1. Code 5 is only in the global mask
    // and goes to 2. Code 6 is in neither, so the answer is 0, no method.
    EXPECT_EQ(1, area->ChooseEventMethod(3));
    EXPECT_EQ(2, area->ChooseEventMethod(5));
    EXPECT_EQ(0, area->ChooseEventMethod(6));
    area->fCallbacksEnabled = 1;
    // Action 14 sets the volume, and the controller passes the value itself in the pointer: 0x40
    // arrives as 64 in gKVVolume. The event code is 5, which the area's mask lacks, so the global
    // method is called.
    area->ActionFilter(nullptr, 14, reinterpret_cast<void*>(intptr_t(0x40)), long(uintptr_t(area)));
    EXPECT_EQ((std::vector<SInt32>{5}), fGlobalCalls);
    EXPECT_EQ(64, fHost->ProcessVariable("gKVVolume")->longint);
    // Callbacks off: nothing is written or called.
    area->fCallbacksEnabled = 0;
    // The volume differs from the one before, 16 against 64, so a variable written in spite of the
    // switch would show.
    area->ActionFilter(nullptr, 14, reinterpret_cast<void*>(intptr_t(0x10)), long(uintptr_t(area)));
    EXPECT_EQ(1u, fGlobalCalls.size());
    EXPECT_EQ(64, fHost->ProcessVariable("gKVVolume")->longint);
}

TEST_F(KavimoAreaEventTest, TheCallPassesAreaMovieAndCodeAndReadsTheAnswer) {
    CKavimoArea* area = Create();
    // The mask -1 has all bits set, so the area's method takes each code.
    ASSERT_EQ(0, KV_SetEventHandler(Reference(), PStr("OnMovie"), -1));
    // A number other than zero counts as handled, whether longint or real. Text does not, whatever
    // it says.
    struct Case {
        kvh::Value answer;
        bool handled;
    } cases[] = {{kvh::Value::Longint(0), false},
                 {kvh::Value::Longint(7), true},
                 {kvh::Value::Real(1.0), true},
                 {kvh::Value::Text("yes"), false}};
    for (const Case& c : cases) {
        fAnswer = c.answer;
        // Starts as the opposite of the expected value, so a call that left the flag alone would
        // fail.
        Boolean handled = !c.handled;
        EXPECT_EQ(noErr, area->CallEventHandler(area->fEventMethodID, 12, &handled));
        EXPECT_EQ(c.handled, handled != 0) << kvh::FormatValue(c.answer);
        ASSERT_EQ(3u, fParams.size());
        EXPECT_EQ(SInt32(Reference()), fParams[0].longint);
        EXPECT_EQ(0, fParams[1].longint) << "no movie";
        EXPECT_EQ(12, fParams[2].longint);
    }
    Boolean handled = true;
    // An unknown method number gives an error and clears the flag, so an event whose method could
    // not run does not count as handled.
    EXPECT_NE(noErr, area->CallEventHandler(99, 1, &handled)) << "no such method";
    EXPECT_FALSE(handled);
    // The switch must be on again after the call; one left off would silence the later events of
    // this area.
    area->fCallbacksEnabled = 1;
    EXPECT_EQ(noErr, area->CallEventHandler(area->fEventMethodID, 1, &handled));
    EXPECT_EQ(1, area->fCallbacksEnabled) << "suspended during the call only";
}

TEST_F(KavimoAreaEventTest, TheVRInterceptConvertsAnglesAndKeepsTheViewCentre) {
    CKavimoArea* area = Create();
    ASSERT_EQ(0, KV_SetEventHandler(Reference(), PStr("OnMovie"), -1));
    area->fCallbacksEnabled = 1;
    const long ref = long(uintptr_t(area));
    // A quarter turn in radians. The intercept hands angles to the method in degrees, hence the
    // 90.0 in the first three rows.
    float radians = float(3.14159265358979 / 2);
    // The horizontal position comes first and the vertical second. The table checks the second one
    // and the line after the loop the first.
    float center[2] = {0.25f, -3.5f};
    struct Case {
        SInt32 selector;
        void* parameter;
        SInt32 code;
        const char* variable;
        double value;
    } cases[] = {{0x2000, &radians, 21, "gKVPanAngle", 90.0},
                 {0x2001, &radians, 22, "gKVTiltAngle", 90.0},
                 {0x2002, &radians, 23, "gKVFieldOfView", 90.0},
                 {0x2003, center, 24, "gKVViewCenterY", -3.5},
                 {0x200A, reinterpret_cast<void*>(uintptr_t(9)), 20, "gKVHotSpot", 9}};
    for (const Case& c : cases) {
        QTVRInterceptRecord record{};
        record.selector = c.selector;
        record.paramCount = 1;
        record.parameter[0] = c.parameter;
        for (SInt32 answer : {0, 1}) {
            fAnswer = kvh::Value::Longint(answer);
            // The method's answer decides whether QuickTime VR drops the operation: 1 sets the
            // flag and 0 clears it. The flag starts the other way round, so both outcomes have to
            // be written.
            Boolean cancel = !answer;
            CKavimoArea::VRIntercept(nullptr, &record, SInt32(ref), &cancel);
            EXPECT_EQ(answer != 0, cancel != 0) << c.variable;
            ASSERT_EQ(3u, fParams.size());
            EXPECT_EQ(c.code, fParams[2].longint);
            std::optional<kvh::Value> v = fHost->ProcessVariable(c.variable);
            ASSERT_TRUE(v.has_value()) << c.variable;
            // The hot spot, code 20, is kept in a longint variable and the others in real ones, so
            // the value is taken from a different field.
            EXPECT_NEAR(c.value, c.code == 20 ? double(v->longint) : v->real, 1e-4) << c.variable;
        }
    }
    EXPECT_NEAR(0.25, fHost->ProcessVariable("gKVViewCenterX")->real, 1e-6);
    // Without a method the cancel flag is cleared and nothing is called.
    ASSERT_EQ(0, KV_SetEventHandler(Reference(), PStr(""), 0));
    fParams.clear();
    QTVRInterceptRecord record{};
    record.selector = 0x2000;
    record.parameter[0] = &radians;
    Boolean cancel = true;
    CKavimoArea::VRIntercept(nullptr, &record, SInt32(ref), &cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(fParams.empty());
    cancel = true;
    // The last argument is the reference value that normally carries the area. With 0 the callback
    // reports an error but still clears the flag, so the move is not blocked.
    EXPECT_EQ(-50, CKavimoArea::VRLeaveNode(nullptr, 1, 2, &cancel, 0)) << "no area";
    EXPECT_FALSE(cancel);
}

TEST_F(KavimoAreaEventTest, AnAreaGivenTheMovieItShowsKeepsIt) {
    CKavimoArea* area = Create();
    long reference = 0;
    ASSERT_EQ(0, KV_NewMovie(&reference));
    CMovie* movie = CMovieFactory::LiveMovie(reference);
    ASSERT_EQ(noErr, area->SetMovie(movie));
    // Setting a movie lets go of the one shown before. If the same movie were treated that way,
    // the area would be left with a disposed object, so it has to be recognised and kept.
    EXPECT_EQ(noErr, area->SetMovie(movie));
    EXPECT_EQ(movie, area->fMovie);
    EXPECT_TRUE(CMovieFactory::IsAMovie(movie));
    EXPECT_EQ(area, movie->fOwnerArea);
    // The area owns its movie, so taking it away disposes of it. The pointer is only looked up
    // afterwards and no longer followed.
    EXPECT_EQ(noErr, area->SetMovie(nullptr));
    EXPECT_FALSE(CMovieFactory::IsAMovie(movie));
}

TEST_F(KavimoAreaEventTest, TheEventVariablesReadBackIntoAnEventRecord) {
    CKavimoArea* area = Create();
    EventRecord e{};
    e.what = mouseDown;
    e.message = 0x1234;
    e.when = 987;
    // A Point lists the vertical coordinate first. The area starts at left 10 and top 20, so 50
    // and 100 in the window become 40 and 80 in the variables.
    e.where = Point{100, 50};
    e.modifiers = shiftKey | cmdKey;
    area->SetEventVars(&e);
    EXPECT_EQ(40, fHost->ProcessVariable("gKVEventWhereH")->longint) << "from the area's left";
    EXPECT_EQ(80, fHost->ProcessVariable("gKVEventWhereV")->longint) << "from the area's top";
    EventRecord back{};
    // Reading back has to add the area's origin again, so that the record holds the window's 50
    // and 100 once more.
    area->GetEventVars(&back);
    // The record is packed: its fields are compared as values.
    const SInt32 expected[] = {e.what, SInt32(e.message), SInt32(e.when), e.where.h, e.where.v, e.modifiers};
    const SInt32 got[] = {back.what,    SInt32(back.message), SInt32(back.when),
                          back.where.h, back.where.v,         back.modifiers};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], got[i]) << "field " << i;
    // Starts as 1, so the 0 checked below has to be written by the callback, which does so even
    // without a movie.
    short display = 1;
    EXPECT_EQ(noErr, CKavimoArea::TextMediaProc(nullptr, nullptr, &display, 0));
    EXPECT_EQ(0, display);
}

TEST_F(KavimoAreaEventTest, SizeChangesAndEditsLayTheAreaOutWithoutAMethod) {
    CKavimoArea* area = Create();
    long reference = 0;
    ASSERT_EQ(0, KV_NewMovie(&reference));
    ASSERT_EQ(noErr, area->SetMovie(CMovieFactory::LiveMovie(reference)));
    // Makes sure no handler is set, so the layout below is the area's own work and not the outcome
    // of a method call.
    ASSERT_EQ(0, area->fEventMethodID);
    for (short action : {26, 50}) {
        // Taken anew for each action, so the second one has to add an invalidation of its own.
        const SInt32 before = area->fPendingInvalidations;
        EXPECT_FALSE(CKavimoArea::ActionFilter(area->fController, action, nullptr, long(uintptr_t(area))))
            << "the controller goes on with action " << action;
        EXPECT_GT(area->fPendingInvalidations, before) << "action " << action;
    }
    // Without an area in the reference value the filter has to return at once and let the
    // controller go on.
    EXPECT_FALSE(CKavimoArea::ActionFilter(area->fController, 50, nullptr, 0)) << "no area";
}

TEST_F(KavimoAreaEventTest, AnAreaInAnExternalWindowErasesItselfBeforeItsNewLayout) {
    // The classic creation event with `when` -1: an external window.
    EventRecord e{};
    e.what = 16;
    e.when = UInt32(-1);
    e.modifiers = 1;
    PStr name("vMovie");
    // The event is dispatched directly because Send leaves `when` and the modifiers at zero.
    gKavimoAreaManager->DispatchEvent(&e, &fRect, name, &fReference);
    ASSERT_NE(nullptr, fReference);
    Send(0);
    CKavimoArea* area = static_cast<CKavimoArea*>(fReference);
    ASSERT_TRUE(area->InExternalWindow());
    const RGBColor black = {0, 0, 0};
    RGBForeColor(&black);
    // The area is painted black first, so that white pixels afterwards prove that it was erased.
    PaintRect(&fRect);
    CKavimoArea::ActionFilter(nullptr, 26, nullptr, long(uintptr_t(area)));
    RGBColor c;
    // The point lies 5 pixels inside the top left corner, at 15 across and 25 down.
    GetCPixel(fRect.left + 5, fRect.top + 5, &c);
    EXPECT_EQ(0xFFFF, c.red);
    EXPECT_EQ(0xFFFF, c.blue);
}

TEST_F(KavimoAreaEventTest, ATrackChangeThatMovesTheMovieBoxRedrawsTheArea) {
    CKavimoArea* area = Create();
    long reference = 0;
    ASSERT_EQ(0, KV_NewMovie(&reference));
    CMovie* movie = CMovieFactory::LiveMovie(reference);
    // Track sizes are fixed-point numbers with the whole part in the upper 16 bits, hence the
    // shift.
    Track track = NewMovieTrack(movie->fMovie, 64 << 16, 48 << 16, 0);
    Media media = NewTrackMedia(track, VideoMediaType, 600, nullptr, 0);
    ImageDescriptionHandle description =
        reinterpret_cast<ImageDescriptionHandle>(QTMLNewHandleClear(sizeof(ImageDescription)));
    (*description)->idSize = sizeof(ImageDescription);
    (*description)->cType = kRawCodecType;
    (*description)->width = 64;
    (*description)->height = 48;
    (*description)->depth = 32;
    // One frame takes 64 * 48 pixels of 4 bytes each, 12288 bytes.
    Handle data = QTMLNewHandleClear(64 * 48 * 4);
    BeginMediaEdits(media);
    AddMediaSample(media, data, 0, 64 * 48 * 4, 600, reinterpret_cast<SampleDescriptionHandle>(description),
                   1, 0, nullptr);
    EndMediaEdits(media);
    // A track plays nothing until its media is inserted, so without this step the movie would stay
    // empty.
    InsertMediaIntoTrack(track, 0, 0, GetMediaDuration(media), 0x10000);
    // The sample has been added to the media, so the test's own data and description can go.
    QTMLDisposeHandle(data);
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    const long id = long(GetTrackID(track));
    ASSERT_EQ(noErr, area->SetMovie(movie));
    // Both checks below use this one count: the usage change must leave it as it is, and the
    // enabling command must raise it.
    const SInt32 before = area->fPendingInvalidations;
    EXPECT_EQ(0, KV_SetTrackUsage(reference, id, 2 | 4));
    EXPECT_EQ(before, area->fPendingInvalidations) << "the box stays: the controller only hears of it";
    // The movie has only this track, so its state alone decides the movie's box.
    EXPECT_EQ(0, KV_SetTrackEnabled(reference, id, 2));
    EXPECT_GT(area->fPendingInvalidations, before) << "the box changed: the area is redrawn";
}

} // namespace
