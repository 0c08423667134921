// Host windows, colours, printer and alerts over the host simulator and the platform's windows: the
// kinds and the window list as each build reads them, the searches from the front, focus gates,
// colour numbers, and the texts alerts hand the host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "HostSim.h"
#include "MacWindows.h"
#include "framework/FourD.h"
#include "framework/FourDColors.h"

namespace {

// Exercises FourD's window, colour, printer, alert and tip operations on hosts 0x066F, 0x067F and
// 0x1130, which lie on either side of the versions where behaviour changes. The fixture hooks
// FourD's entries to the simulator and fetches the low-memory block. Tests then make platform
// windows through Window() and set the host's answers through Services(). Expectations branch on
// version and build macros, because one and the same call may ask the host, read the window record
// or answer a constant.
class FourDWindowsTest : public ::testing::TestWithParam<SInt32> {
protected:
    void SetUp() override {
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = GetParam();
        fSaved = {FourD::fVersion, FourD::fMacLowMem};
        FourD::fVersion = GetParam();
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = FourD::IsVersion11OrLater() ? &kvh_HostEntry11 : nullptr;
        // The low-memory block as start-up gets it.
        ParameterBlock b{};
        kvh_HostEntry(159, &b);
        // If the host reports an error the pointer becomes null, whatever the block holds.
        FourD::fMacLowMem = b.error == noErr ? b.handle : nullptr;
    }
    void TearDown() override {
        // fWindows may hold only live windows: a test that disposes one itself has to erase it
        // from the vector, or it would be disposed twice here.
        for (WindowRef w : fWindows)
            DisposeWindow(w);
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fVersion = fSaved.version;
        FourD::fMacLowMem = fSaved.lowMem;
        fHost.reset();
    }
    // A window made in front of the others.
    WindowRef Window(short kind, bool visible = true) {
        Rect r{40, 40, 140, 240};
        // The -1 as the window to go behind puts the new one in front, so the list runs in the
        // reverse order of the calls.
        WindowRef w = NewCWindow(nullptr, &r, reinterpret_cast<const unsigned char*>("\x01w"), visible, 0,
                                 reinterpret_cast<WindowRef>(-1), false, 0);
        SetWindowKind(w, kind);
        fWindows.push_back(w);
        return w;
    }
    kvh::HostWindowServices& Services() { return fHost->State().windowServices; }

    std::unique_ptr<kvh::HostSim> fHost;
    std::vector<WindowRef> fWindows;
    struct {
        SInt32 version;
        void* lowMem;
    } fSaved{};
};

INSTANTIATE_TEST_SUITE_P(Hosts, FourDWindowsTest, ::testing::Values(0x066F, 0x067F, 0x1130));

TEST_P(FourDWindowsTest, WindowKindsAnswerTheirPredicates) {
    WindowRef floating = Window(14);
    EXPECT_EQ(0, FourD::WindowKind(nullptr));
    EXPECT_EQ(14, FourD::WindowKind(floating));
    EXPECT_TRUE(FourD::IsFloatingWindow(floating));
    EXPECT_FALSE(FourD::IsRegularWindow(floating));
    EXPECT_FALSE(FourD::IsFloatingWindow(nullptr));
#if defined(KV_TARGET_MAC)
    // From 6.8 the Mac asks the host by the command's name with the window as a number.
    bool asked = !fHost->State().statements.empty();
    // With the tested versions only 0x1130 leaves a statement; 0x066F and 0x067F lie below 6.8.
    EXPECT_EQ(FourD::IsVersion68OrLater(), asked);
    if (asked) {
        // A position of 0 means that the statement begins with the command; a match further in
        // would fail.
        EXPECT_EQ(0u, fHost->State().statements.back().find("Window kind("));
    }
#else
    EXPECT_TRUE(fHost->State().statements.empty()) << "the Windows builds read the window record";
#endif
}

TEST_P(FourDWindowsTest, SearchesWalkTheWindowListFromTheFront) {
    // Made from back to front, so the list reads floating, hidden, back.
    WindowRef back = Window(8);
    WindowRef hidden = Window(8, false);
    WindowRef floating = Window(14);
    FourD::SetWindowProcess(back, 3);
    FourD::SetWindowProcess(floating, 3);
    EXPECT_EQ(3, FourD::GetWindowProcess(back));
#if defined(KV_TARGET_WIN64)
    // The 64-bit build has no window list.
    EXPECT_EQ(nullptr, FourD::GetFrontmostWindow());
    EXPECT_EQ(nullptr, FourD::GetFrontmostNonFloatingWindow());
    EXPECT_EQ(nullptr, FourD::GetFrontmostWindowOfProcess(3));
    EXPECT_FALSE(FourD::IsWindow(back));
    EXPECT_FALSE(FourD::HasDebuggerWindowOpen());
    (void)hidden;
#else
    EXPECT_EQ(floating, FourD::GetFrontmostWindow());
    // Stepping through the list does not pass over hidden windows; that is left to the
    // non-floating searches.
    EXPECT_EQ(hidden, FourD::GetNextMacWindow(floating));
    EXPECT_EQ(back, FourD::GetNextMacWindow(hidden));
    EXPECT_EQ(nullptr, FourD::GetNextMacWindow(nullptr));
    EXPECT_EQ(back, FourD::GetFrontmostNonFloatingWindow()) << "floating and hidden windows are passed";
    EXPECT_EQ(floating, FourD::GetFrontmostWindowOfProcess(3));
    // Process 3 owns both floating and back, so this differs from the line above only in passing
    // over the floating window.
    EXPECT_EQ(back, FourD::GetFrontmostNonFloatingWindowOfProcess(3));
    EXPECT_EQ(nullptr, FourD::GetFrontmostWindowOfProcess(4));
    EXPECT_TRUE(FourD::IsWindow(hidden));
    DisposeWindow(hidden);
    // hidden was made second and so has index 1. It leaves the vector because it is already
    // disposed.
    fWindows.erase(fWindows.begin() + 1);
    EXPECT_FALSE(FourD::IsWindow(hidden));
    EXPECT_EQ(back, FourD::GetNextMacWindow(floating)) << "the records follow the list";
#endif
}

#if defined(KV_TARGET_WIN32)
TEST_P(FourDWindowsTest, WithoutALowMemoryBlockThereIsNoWindowList) {
    // A window exists, so the null answer comes from the missing block and not from an empty list.
    Window(8);
    FourD::fMacLowMem = nullptr;
    EXPECT_EQ(nullptr, FourD::GetFrontmostWindow());
}
#endif

TEST_P(FourDWindowsTest, FocusReachesTheHostFromVersion67) {
    WindowRef w = Window(8);
    FourD::SetWindowFocusable(w, 1);
    FourD::SetWindowFocused(w, 1);
    // Of the tested versions only 0x066F is below the gate. There the setters have no effect, and
    // the questions answer false and null.
    bool reaches = GetParam() >= 0x0670;
    EXPECT_EQ(reaches, FourD::IsWindowFocusable(w));
    EXPECT_EQ(reaches, FourD::IsWindowFocused(w));
    EXPECT_EQ(reaches ? w : nullptr, FourD::GetFocusedWindow());
    // Two setters and three questions make five host calls. Below the gate the count has to be 0,
    // so the wrappers answer without asking.
    EXPECT_EQ(reaches ? 5 : 0, fHost->CountCalls(-418, false) + fHost->CountCalls(-419, false) +
                                   fHost->CountCalls(-420, false) + fHost->CountCalls(-421, false) +
                                   fHost->CountCalls(-422, false));
}

TEST_P(FourDWindowsTest, HighlightColourComesFromThePlatform) {
    RGBColor c{};
#if defined(KV_TARGET_WIN64)
    FourD::LMGetHiliteColor(&c);
    EXPECT_EQ(0x3333, c.red) << "addressed by the host's low-memory block";
    EXPECT_EQ(0x9999, c.blue);
    // Without the block the answer is a fixed grey, distinct from the colour read before, which
    // shows that the pointer is looked at on each call.
    FourD::fMacLowMem = nullptr;
    FourD::LMGetHiliteColor(&c);
    EXPECT_EQ(0x7777, c.red);
    EXPECT_EQ(0x7777, c.green);
    EXPECT_EQ(0x7777, c.blue);
#else
    RGBColor set{0x1111, 0x2222, 0x3333};
    // Set through the platform's own call and not in the simulator, so reading it back shows where
    // the colour comes from.
    LMSetHiliteRGB(&set);
    FourD::LMGetHiliteColor(&c);
    EXPECT_EQ(0x2222, c.green);
#endif
}

// One conversion: the platform interface the host reports, the colour number, and the expected
// error and parts. The parts count on an error as well, since the record is then expected to be
// black.
struct ColourCase {
    SInt32 platform;
    long colour;
    short error;
    UInt16 red, green, blue;
};

TEST_P(FourDWindowsTest, ColourNumbersBecomeRGB) {
    // A positive number holds one byte per part, repeated to fill 16 bits: red 0x12 becomes
    // 0x1212. Negative numbers are default colours whose shade can depend on the platform: -3
    // gives 0x8888 on 7 but 0x7F7F on 0. The number -5 is refused.
    const ColourCase cases[] = {
        {2, 0x123456, 0, 0x1212, 0x3434, 0x5656},
        {7, -3, 0, 0x8888, 0x8888, 0x8888},
        {0, -3, 0, 0x7F7F, 0x7F7F, 0x7F7F},
        {2, -2, 0, 0xC0C0, 0xC0C0, 0xC0C0},
        {1, -1, 0, 0, 0, 0},
        {2, -5, paramErr, 0, 0, 0},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.colour);
        Services().platformInterface = c.platform;
        // No case expects a part of 1, so a part left unwritten shows up.
        RGBColor rgb{1, 1, 1};
        EXPECT_EQ(c.error, FourD::GetRGBColor(c.colour, &rgb));
        EXPECT_EQ(c.red, rgb.red);
        EXPECT_EQ(c.green, rgb.green);
        EXPECT_EQ(c.blue, rgb.blue);
    }
    Services().platformInterfaceError = -1;
    RGBColor rgb;
    // The same -1 gave black on platform 1 above. The failed query changes the colour, but the
    // caller still gets noErr.
    EXPECT_EQ(noErr, FourD::GetRGBColor(-1, &rgb));
    EXPECT_EQ(0xFFFF, rgb.red) << "white when the platform interface cannot be read";
}

TEST_P(FourDWindowsTest, DefaultColoursMapToDrawingColourIndexes) {
    struct Case {
        SInt32 platform;
        long colour, index;
    };
    // The index depends on both columns: -2 gives 0 on platform 0 but 1 on platform 3. An index of
    // -1 means no mapping, as for the positive colour 5 or for platforms 4 and -2, whereas
    // platform -1 answers 0 like platform 0.
    const Case cases[] = {{0, -3, 2}, {0, -2, 0},  {2, -4, 1}, {1, -1, 3},  {3, -2, 1},
                          {3, -3, 2}, {4, -2, -1}, {2, 5, -1}, {-1, -2, 0}, {-2, -2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.colour);
        Services().platformInterface = c.platform;
        EXPECT_EQ(c.index, MapDefaultColorToSysColors4DSelector(c.colour));
    }
    long r = 0, g = 0, b = 0;
    EXPECT_EQ(noErr, FourD::GetDrawingColor(2, &r, &g, &b));
    EXPECT_EQ(0x8888, r);
    // 4 is one past the highest index in the table above, and is refused.
    EXPECT_EQ(paramErr, FourD::GetDrawingColor(4, &r, &g, &b));
}

TEST_P(FourDWindowsTest, AlertsAndConfirmationsHandTheHostTheirText) {
    FourD::AlertV6("%d files left", 3);
    // This overload of Confirm takes a finished length-prefixed text; the other call formats its
    // arguments first.
    unsigned char text[] = "\x05Sure?";
    // The simulated user's answer has to be set before each Confirm(), which returns it.
    Services().confirmAnswer = false;
    EXPECT_FALSE(FourD::Confirm(text));
    Services().confirmAnswer = true;
    EXPECT_TRUE(FourD::Confirm("Delete %s?", "clip"));
    FourD::AlertV6("%s", std::string(300, 'a').c_str());
    const auto& alerts = Services().alerts;
    ASSERT_EQ(4u, alerts.size());
    EXPECT_EQ("3 files left", alerts[0]);
    EXPECT_EQ("Sure?", alerts[1]);
    EXPECT_EQ("Delete clip?", alerts[2]);
    EXPECT_EQ(255u, alerts[3].size()) << "cut to 255 bytes";
    // Two of the four calls go by selector -250, and only on 0x1130; the log above receives all
    // four texts on each version.
    EXPECT_EQ(FourD::IsVersion11OrLater() ? 2 : 0, fHost->CountCalls(-250, true));
}

TEST_P(FourDWindowsTest, ThePrinterIsTakenOnceAtATime) {
    EXPECT_FALSE(FourD::IsPrinterBusy());
    EXPECT_TRUE(FourD::AcquirePrinter());
    EXPECT_FALSE(FourD::AcquirePrinter());
    FourD::ReleasePrinter();
    // Busy is now set on the host's side, after our own hold was released, and has to be noticed
    // all the same.
    Services().printerBusy = true;
    EXPECT_TRUE(FourD::IsPrinterBusy());
}

TEST_P(FourDWindowsTest, TipTextsAreCutTo247Bytes) {
    Rect r{0, 0, 10, 10};
    unsigned char text[256];
    // The longest text a length byte can state, so 8 of its 255 characters have to go.
    text[0] = 255;
    std::memset(text + 1, 't', 255);
    FourD::CreateTip(&r, nullptr, text);
#if defined(KV_TARGET_WIN64)
    EXPECT_TRUE(Services().tips.empty()) << "the 64-bit build shows no tips";
#else
    ASSERT_EQ(1u, Services().tips.size());
    EXPECT_EQ(247u, Services().tips[0].size());
#endif
}

#if defined(KV_TARGET_WIN64)
TEST_P(FourDWindowsTest, TheUpdateDeviceContextIsSignExtended) {
    // The top bit is set, which tells the two widenings apart: from 32 bits, zero extension would
    // give 0x00000000FFFFFFFE, while sign extension gives -2 again.
    Services().updateHDC = -2;
    EXPECT_EQ(reinterpret_cast<void*>(intptr_t(-2)), FourD::GetUpdateHDC());
}
#endif

} // namespace
