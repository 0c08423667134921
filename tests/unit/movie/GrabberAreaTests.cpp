// The video-capture area on the toolbox's sequence grabber, created and driven through its manager as
// the host would, and the charger process that idles recording grabbers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "HostSim.h"
#include "MacWindows.h"
#include "Menus.h"
#include "QuickDraw.h"
#include "Scrap.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "movie/area/CKavimoArea.h"
#include "movie/grabber/Charger.h"
#include "movie/grabber/KGrabberArea.h"
#include "tests/support/BothHeaps.h"

namespace {

// Exercises the capture area by sending host events through its manager and then looking at the
// area, the simulated sequence grabber's counters and the pixels of a real window port. The
// fixture installs a simulated host in FourD's static fields and opens a window; Create sends the
// creation event and a first idle, after which the tests call the area directly. The area lives
// behind fReference, which the manager fills in, so a test that deletes its area must clear that
// field before creating another. The last two tests call the task functions for grabbers and
// movies, and one of them also runs the charger process.
struct PStr {
    explicit PStr(const std::string& s) {
        // The length goes into one byte and the buffer holds 256, so the string may be at most 255
        // bytes long.
        p[0] = UInt8(s.size());
        std::memcpy(p + 1, s.data(), s.size());
    }
    // The pointer leads into the object itself. A temporary may be passed straight to a call, but
    // a pointer kept beyond that statement would dangle.
    operator unsigned char*() { return p; }
    unsigned char p[256];
};

bool operator==(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class GrabberAreaTest : public ::testing::Test {
protected:
    // The order matters: FourD's static fields are saved before they are overwritten, and the host
    // and the window's port are in place before the area manager starts.
    void SetUp() override {
        TBControl_Reset();
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = 0x0810;
        fSaved = {FourD::fVersion, FourD::fCallBackAddress, FourD::fCallBack11Address};
        FourD::fVersion = 0x0810;
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = nullptr;
        // A Rect lists top, left, bottom, right, so the window is 300 wide and 200 high.
        Rect bounds = {40, 40, 240, 340};
        fWindow = NewCWindow(nullptr, &bounds, PStr("Form"), true, documentProc,
                             reinterpret_cast<WindowRef>(-1), false, 0);
        // Pixel reads from the current port, so the window's port has to be the current one.
        SetPort(GetWindowPort(fWindow));
        InitKGrabberArea();
    }
    // Undoes SetUp from the end: the manager goes while the window and host still exist, and the
    // host object is destroyed only after FourD no longer points at its entry.
    void TearDown() override {
        DeinitKGrabberArea();
        DisposeWindow(fWindow);
        FourD::fVersion = fSaved.version;
        FourD::fCallBackAddress = fSaved.classic;
        FourD::fCallBack11Address = fSaved.v11;
        fHost.reset();
        TBControl_Reset();
    }
    // Passes fReference by address, so a creation event can store the new area there and later
    // events find it again.
    EventRecord Send(UInt16 what, UInt32 message = 0) {
        EventRecord e{};
        e.what = what;
        e.message = message;
        PStr name("vGrab");
        gKGrabberAreaManager->DispatchEvent(&e, &fRect, name, &fReference);
        return e;
    }
    // An area of an input form (602 with the host's record), its port set up by the first idle.
    CKGrabberArea* Create(UInt8 formType = 1) {
        // The event carries only the address of this record, which therefore has to stay alive
        // until Send returns.
        InitXStruct x{};
        x.fFormType = formType;
        Send(602, UInt32(uintptr_t(&x)));
        // When no area was made there is nothing to idle and Create returns null, which callers
        // test before they use it.
        if (fReference) Send(0);
        return static_cast<CKGrabberArea*>(fReference);
    }
    RGBColor Pixel(short h, short v) {
        RGBColor c;
        GetCPixel(h, v, &c);
        return c;
    }

    std::unique_ptr<kvh::HostSim> fHost;
    struct {
        SInt32 version;
        FourDCallBack classic;
        FourDCallBack11 v11;
    } fSaved{};
    WindowRef fWindow = nullptr;
    CXArea* fReference = nullptr;
    Rect fRect = {10, 10, 110, 210}; // 200 x 100
};

TEST_F(GrabberAreaTest, AnInputFormAreaGetsAGrabberOnItsPort) {
    CKGrabberArea* area = Create();
    ASSERT_NE(nullptr, area);
    ASSERT_NE(nullptr, area->fGrabber);
    CGrafPtr port = nullptr;
    SGGetGWorld(area->fGrabber, &port, nullptr);
#if defined(KV_TARGET_WIN32)
    // QuickTime's own port for the area's native window, over the window's pixels.
    EXPECT_NE(nullptr, port);
    EXPECT_EQ(area->fQTPort, port);
    EXPECT_NE(reinterpret_cast<CGrafPtr>(area->fPort), port);
    EXPECT_EQ(1, TBQTML_LivePortAssociations());
#else
    EXPECT_EQ(reinterpret_cast<CGrafPtr>(area->fPort), port);
#endif
    EXPECT_TRUE(area->fVisibleArea);
    EXPECT_TRUE(area->CanBeSelected());
    // Event 17 deletes the area. The local pointer is dead from here on, so only the manager's and
    // toolbox's counts are examined.
    Send(17);
    EXPECT_EQ(0u, gKGrabberAreaManager->CountAreas());
    EXPECT_EQ(0, TBComponents_LiveInstances()) << "the grabber is closed with its area";
    EXPECT_EQ(0, TBQTML_LivePortAssociations()) << "and QuickTime's port of its window";

    // Without this, the next creation event would be sent with the deleted area's reference.
    fReference = nullptr;
    CKGrabberArea* listArea = Create(0);
    ASSERT_NE(nullptr, listArea);
    EXPECT_EQ(nullptr, listArea->fGrabber) << "only input forms capture";
}

TEST_F(GrabberAreaTest, ChannelsFillFourSlotsAndArePlacedInTheArea) {
    CKGrabberArea* area = Create();
    ASSERT_NE(nullptr, area);
    long slot = 0;
    ASSERT_EQ(0, area->NewChannel(SeqGrabVideoChannelType, &slot));
    EXPECT_EQ(1, slot);
    // Slots are numbered from 1 but the array from 0, so slot 1 is element 0.
    SGChannel video = area->fChannels[0].fChannel;
    Boolean screen = true;
    SGGetUseScreenBuffer(video, &screen);
    EXPECT_FALSE(screen) << "video channels do without the screen buffer";
    long refCon = 0;
    SGGetChannelRefCon(video, &refCon);
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(area)), refCon);
    EXPECT_EQ(1, area->GetGrabberChannelRefIndex(video));
    Rect r;
    area->GetChannelRect(1, &r);
    EXPECT_LE(r.right - r.left, 200);
    EXPECT_EQ(100, r.bottom - r.top) << "the camera's picture fills the area's height";
    // With a height of 100, proportions of 640 to 480 give a width of about 133, and 133 * 0.75 is
    // 99.75. The tolerance of 1 allows for whole pixels.
    EXPECT_NEAR((r.right - r.left) * 480.0 / 640.0, r.bottom - r.top, 1.0) << "in the camera's proportions";
    EXPECT_NEAR(200 - r.right, r.left, 1) << "centred";
    Rect bounds;
    SGGetChannelBounds(video, &bounds);
    // The channel's rectangle is relative to the area, so the area's left edge, 10, has to be
    // added.
    EXPECT_EQ(r.left + fRect.left, bounds.left) << "the grabber works in window coordinates";

    long more = 0;
    ASSERT_EQ(0, area->NewChannel(SeqGrabSoundChannelType, &more));
    area->GetChannelRect(more, &r);
    EXPECT_TRUE(EmptyRect(&r)) << "sound has no place";
    ASSERT_EQ(0, area->NewChannel(SeqGrabVideoChannelType, &more));
    ASSERT_EQ(0, area->NewChannel(SeqGrabVideoChannelType, &more));
    // Slots 1, 3 and 4 hold video and slot 2 sound. A fifth channel finds no room, and the slot
    // number comes back as 0.
    EXPECT_EQ(couldntGetRequiredComponent, area->NewChannel(SeqGrabVideoChannelType, &more));
    EXPECT_EQ(0, more);
    EXPECT_EQ(badSGChannel, area->DisposeChannel(5));
    ASSERT_EQ(0, area->DisposeChannel(2));
    EXPECT_EQ(3, TBSG_LiveChannels());
    ASSERT_EQ(0, area->NewChannel(SeqGrabSoundChannelType, &more));
    EXPECT_EQ(2, more) << "the freed slot is used again";
}

TEST_F(GrabberAreaTest, FittingHalvesOrQuartersABigSourceBeforeScaling) {
    // Rows give top, left, bottom, right. In the first, 640 by 480 exceeds the 400 by 300 box but
    // its half, 320 by 240, fits. In the second that half exceeds 170 by 130, so a quarter, 160 by
    // 120, is taken. In the third nothing is enlarged.
    struct Case {
        Rect source, box;
        short width, height;
    } cases[] = {
        {{0, 0, 480, 640}, {0, 0, 300, 400}, 320, 240}, // half fits: shown at half size
        {{0, 0, 480, 640}, {0, 0, 130, 170}, 160, 120}, // a quarter fits
        {{0, 0, 120, 160}, {0, 0, 300, 400}, 160, 120}, // small sources keep their size
    };
    for (const Case& c : cases) {
        Rect out;
        CKGrabberArea::FitChannelRect(&c.source, &c.box, &out, true);
        EXPECT_EQ(c.width, out.right - out.left);
        EXPECT_EQ(c.height, out.bottom - out.top);
        // For the first row the width 320 in a box of 400 leaves 40 on either side; an odd
        // remainder may differ by one.
        EXPECT_NEAR((c.box.right - c.box.left) - out.right, out.left, 1) << "centred";
    }
}

TEST_F(GrabberAreaTest, IdlesKeepThePreviewRunningAndRestartItAfterAFailedRecording) {
    CKGrabberArea* area = Create();
    ASSERT_NE(nullptr, area);
    long slot = 0;
    ASSERT_EQ(0, area->NewChannel(SeqGrabVideoChannelType, &slot));
    Rect r;
    area->GetChannelRect(slot, &r);
    // Moves the rectangle from area to window coordinates, which Pixel needs.
    OffsetRect(&r, fRect.left, fRect.top);
    ASSERT_EQ(0, SGStartPreview(area->fGrabber));
    const RGBColor before = Pixel(short(r.right - 2), short(r.top + 5));
    Send(0);
    EXPECT_EQ(1, TBSG_IdleCount());
    EXPECT_FALSE(Pixel(short(r.right - 2), short(r.top + 5)) == before) << "the next frame is drawn";
    EXPECT_FALSE(Pixel(short(r.left + 2), short(r.top + 5)) == Pixel(short(r.right - 2), short(r.top + 5)))
        << "in bars of colour across the channel";

    ASSERT_EQ(0, SGStartRecord(area->fGrabber));
    // Marks the area as previewing, so that it has a preview to return to once the recording
    // fails.
    area->fPreview = true;
    TBSG_FailIdle(-9401);
    Send(0);
    // Both start as the opposite of what is expected, so SGGetMode has to have written them.
    Boolean previewing = false, recording = true;
    SGGetMode(area->fGrabber, &previewing, &recording);
    EXPECT_FALSE(recording) << "a failed recording pass stops the grabber";
    EXPECT_TRUE(previewing) << "and the preview starts again";
}

TEST_F(GrabberAreaTest, CopyPutsAGrabbedFrameOnTheScrap) {
    CKGrabberArea* area = Create();
    ASSERT_NE(nullptr, area);
    // The scrap is emptied first, so that a picture found later can only come from DoCopy.
    ClearCurrentScrap();
    area->DoCopy();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    Size size = 0;
    EXPECT_NE(noErr, GetScrapFlavorSize(scrap, FOUR_CHAR_CODE("PICT"), &size))
        << "no channel, nothing grabbed";
    long slot = 0;
    ASSERT_EQ(0, area->NewChannel(SeqGrabVideoChannelType, &slot));
    area->DoCopy();
    // The scrap is fetched again because a reference does not stay valid once the scrap has been
    // cleared for new contents.
    GetCurrentScrap(&scrap);
    ASSERT_EQ(noErr, GetScrapFlavorSize(scrap, FOUR_CHAR_CODE("PICT"), &size));
    // A picture begins with a 2-byte size and an 8-byte frame, so more than 10 bytes means it
    // holds drawing data.
    EXPECT_GT(size, 10);
    Byte paused = 1;
    SGGetPause(area->fGrabber, &paused);
    EXPECT_EQ(0, paused) << "the pause state is restored";
    // The count is taken after a first copy, when the scrap already holds a picture. The next copy
    // replaces that one, so the total must not change.
    const long handles = LiveHandlesOfBothHeaps();
    area->DoCopy();
    EXPECT_EQ(handles, LiveHandlesOfBothHeaps()) << "copying again leaves no picture behind";
}

TEST_F(GrabberAreaTest, MenusPagesAndVisibility) {
    CKGrabberArea* area = Create();
    ASSERT_NE(nullptr, area);
    MenuRef edit = NewMenu(3, PStr("Edit"));
    // Semicolons separate the items, so they number Undo 1, the divider 2, Cut 3, Copy 4, Paste 5,
    // Clear 6 and Select All 7.
    AppendMenu(edit, PStr("Undo;-;Cut;Copy;Paste;Clear;Select All"));
    area->DoSetupMenus(edit);
    EXPECT_FALSE(IsMenuItemEnabled(edit, 1));
    EXPECT_TRUE(IsMenuItemEnabled(edit, 2)) << "item 2 is left alone";
    EXPECT_FALSE(IsMenuItemEnabled(edit, 3));
    EXPECT_TRUE(IsMenuItemEnabled(edit, 4)) << "copy, while there is a grabber";
    for (UInt16 i : {5, 6, 7})
        EXPECT_FALSE(IsMenuItemEnabled(edit, i));
    DisposeMenu(edit);

    area->DoSwitchPageOut();
    EXPECT_FALSE(area->fVisibleArea);
    area->DoSwitchPageIn();
    EXPECT_TRUE(area->fVisibleArea);
    EXPECT_EQ(0, area->SetVisible(false));
    EXPECT_FALSE(area->fVisibleArea);
    EXPECT_EQ(0, area->SetVisible(false)) << "no change";
}

TEST_F(GrabberAreaTest, TheDesignModePlaceholderIsFramed) {
    Rect r = {20, 20, 70, 120};
    PStr name("vGrab");
    // The placeholder is drawn by the manager alone; no area exists in this test.
    gKGrabberAreaManager->DoDrawStructure(&r, name, 0);
    EXPECT_TRUE(Pixel(20, 20) == (RGBColor{0, 0, 0})) << "the frame";
    EXPECT_TRUE(Pixel(60, 40) == (RGBColor{0xFFFF, 0xFFFF, 0xFFFF})) << "erased inside";
}

TEST_F(GrabberAreaTest, TheChargerIdlesRecordingGrabbersAndEndsWithItsProcess) {
    CKGrabberArea* area = Create();
    ASSERT_NE(nullptr, area);
    long slot = 0;
    ASSERT_EQ(0, area->NewChannel(SeqGrabSoundChannelType, &slot));
    long count = 0;
    // TaskGrabber adds to the caller's count only for a grabber that is recording.
    TaskGrabber(area, &count);
    EXPECT_EQ(0, count) << "nothing records yet";
    ASSERT_EQ(0, SGStartRecord(area->fGrabber));
    TaskGrabber(area, &count);
    EXPECT_EQ(1, count);

    // Holds the new process back in the simulated host's queue, so that the test can see it
    // registered before its body runs.
    fHost->State().runNewProcessesAtOnce = false;
    ASSERT_EQ(0, StartCharger());
    EXPECT_NE(0, gChargerProcess);
    EXPECT_NE(0, FourD::FindProcess("$KavimoCharger"));
    // Set before the queue runs, so the charger's body finds its process dying and returns.
    fHost->State().processDying = true;
    fHost->RunQueuedProcesses();
    EXPECT_EQ(0, gChargerProcess) << "the charger ends when its process dies";
    EXPECT_EQ(1, fHost->State().killedProcesses);

    // The fixture does not save this field, so the test restores it itself.
    const SInt32 savedInfo = FourD::fProgramInfo;
    FourD::fProgramInfo = 1 << 25; // 4D Server
    EXPECT_EQ(0, StartCharger());
    EXPECT_EQ(0, gChargerProcess) << "never on 4D Server";
    FourD::fProgramInfo = savedInfo;
}

TEST_F(GrabberAreaTest, TheMovieTaskLeavesAreasWithoutAPlayingMovieAlone) {
    CKavimoArea empty;
    long count = 0;
    TaskMovie(&empty, &count);
    // A null area is accepted too and leaves the count as it was.
    TaskMovie(nullptr, &count);
    EXPECT_EQ(0, count) << "no controller, no movie: nothing to task";
}

} // namespace
