// The events a script's form statements send, as a plug-in area of the test's own receives them: clicks
// to the area under the point, keys and edit actions to the focused one, idle ticks, pages, updates and
// closing; and the window file holding exactly what the areas drew.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Events.h"
#include "HostImageFile.h"
#include "HostScript.h"
#include "HostSim.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"

namespace {

// One event as PaintingArea received it. The fields are copied by value because the handler
// changes the host's record after noting it. The tests work from these copies: Run plays a script,
// the handler appends a Seen for each event, and Events picks them out by code.
struct Seen {
    std::string area;
    UInt16 what;
    UInt32 message, when;
    Point where;
    UInt16 modifiers;
};
// Global because the plug-in entry is a plain function with nowhere else to keep state. SetUp
// clears it, so a test does not count events of the one before.
std::vector<Seen> gSeen;

// Each area paints its rectangle on updates: red for "vRed", blue for the others.
void KV_ENTRY_CALL PaintingArea(long selector, void* params, void*, void*) {
    // Selector 1 is the number SetUp gives the Painter area. Other selectors leave before params
    // is read, as the layout below is that of an area event.
    if (selector != 1) return;
    void** p = static_cast<void**>(params);
    EventRecord* e = static_cast<EventRecord*>(p[0]);
    const Rect* rect = static_cast<const Rect*>(p[1]);
    const UInt8* name = static_cast<const UInt8*>(p[2]);
    SInt32* reference = static_cast<SInt32*>(p[3]);
    // The name is a Pascal string: its first byte is the length, so 4 followed by "vRed" gives
    // four characters and no terminator is needed.
    std::string area(reinterpret_cast<const char*>(name + 1), name[0]);
    gSeen.push_back({area, e->what, e->message, e->when, e->where, e->modifiers});
    switch (e->what) {
    // Sent when an area is placed. The host keeps the reference in the area's variable, and the
    // two different values show that each variable got its own.
    case 602:
        *reference = area == "vRed" ? 0x1111 : 0x2222;
        e->modifiers = 0x600;
        break;
    // Sent on closing; the zero written here is what the area's variable holds afterwards.
    case 17:
        *reference = 0;
        break;
    // The whole rectangle is filled with a pure colour, so the window file can be compared pixel
    // by pixel with exact values.
    case 6: {
        RGBColor colour = area == "vRed" ? RGBColor{0xFFFF, 0, 0} : RGBColor{0, 0, 0xFFFF};
        RGBForeColor(&colour);
        PaintRect(rect);
        break;
    }
    default:
        break;
    }
}

class HostScriptEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        gSeen.clear();
        host = std::make_unique<kvh::HostSim>();
        kvh::CommandInfo area;
        area.number = 1;
        area.name = "Painter";
        area.flags = kCommandIsArea;
        host->Attach(PaintingArea, {area});
        char pattern[] = "/tmp/kv-events-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override {
        // The runner was built on *host, so it has to go before the host does.
        runner.reset();
        host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        TBControl_Reset();
    }

    // The empty tick wait replaces the runner's own waiting between ticks. A failed ASSERT leaves
    // only this function: the test is marked as failed, but its next lines still run.
    void Run(const std::string& text) {
        runner = std::make_unique<kvh::ScriptRunner>(*host, out);
        runner->SetTickWait([] {});
        ASSERT_TRUE(runner->Prepare(text, "events.4d", err)) << err.str();
        runner->Run();
    }
    // Keeps the order of arrival, so index 0 is the earliest event with this code.
    std::vector<Seen> Events(UInt16 what) const {
        std::vector<Seen> found;
        for (const Seen& s : gSeen)
            if (s.what == what) found.push_back(s);
        return found;
    }

    // Two areas: vRed at (10, 10)-(110, 60), vBlue over its right half at (60, 20)-(160, 80).
    const std::string kTwoAreas = "$w:=Open window(100;100;300;250)\n"
                                  "PLACE PLUGIN AREA(vRed;\"Painter\";10;10;110;60)\n"
                                  "PLACE PLUGIN AREA($blue;\"Painter\";60;20;160;80)\n";

    std::unique_ptr<kvh::HostSim> host;
    std::unique_ptr<kvh::ScriptRunner> runner;
    std::ostringstream out, err;
    std::string folder;
};

TEST_F(HostScriptEventTest, AreasAreCreatedWithTheirRectanglesAndTheirVariablesHoldTheirReferences) {
    Run(kTwoAreas);
    std::vector<Seen> made = Events(602);
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ("vRed", made[0].area);
    EXPECT_EQ("blue", made[1].area) << "the name of a local variable drops its '$'";
    // A name without '$' is a process variable and is asked of the host, while "$blue" is local
    // and lives in the runner. A missing variable becomes an empty Value and fails the comparison.
    EXPECT_EQ(kvh::Value::Longint(0x1111), host->ProcessVariable("vRed").value_or(kvh::Value()));
    EXPECT_EQ(kvh::Value::Longint(0x2222), runner->Variables()["$blue"]);
    EXPECT_FALSE(Events(6).empty()) << "placed areas are drawn";
}

TEST_F(HostScriptEventTest, AClickGoesToTheTopAreaUnderThePointInWindowCoordinates) {
    // (80, 30) lies in both areas and goes to the one placed later. (20, 15) lies in vRed alone,
    // and (190, 140) is inside the 200 x 150 window but in neither area.
    Run(kTwoAreas + "POST CLICK(80;30;Shift key mask)\n"
                    "POST CLICK(20;15)\n"
                    "POST CLICK(190;140)\n");
    std::vector<Seen> clicks = Events(1);
    ASSERT_EQ(2u, clicks.size()) << out.str();
    EXPECT_EQ("blue", clicks[0].area);
    EXPECT_EQ(30, clicks[0].where.v);
    EXPECT_EQ(80, clicks[0].where.h);
    EXPECT_EQ(UInt16(shiftKey), clicks[0].modifiers);
    EXPECT_EQ("vRed", clicks[1].area);
    EXPECT_EQ(0, clicks[1].modifiers);
    EXPECT_NE(std::string::npos, out.str().find("POST CLICK(190;140)\n  (no area there)")) << out.str();
}

TEST_F(HostScriptEventTest, KeysAndEditActionsGoToTheAreaLastClickedOrPlaced) {
    // The first key comes before any click, so it goes to the area placed last. The click at (20,
    // 15) then moves the focus to vRed for everything after it.
    Run(kTwoAreas + "POST KEY(32)\n"
                    "POST CLICK(20;15)\n"
                    "POST KEY(29;Option key mask)\n"
                    "INVOKE ACTION(ak undo)\n"
                    "INVOKE ACTION(ak cut)\n"
                    "INVOKE ACTION(ak copy)\n"
                    "INVOKE ACTION(ak paste)\n"
                    "INVOKE ACTION(ak clear)\n"
                    "INVOKE ACTION(\"selectAll\")\n");
    std::vector<Seen> keys = Events(3);
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ("blue", keys[0].area);
    EXPECT_EQ(32u, keys[0].message);
    EXPECT_EQ("vRed", keys[1].area);
    EXPECT_EQ(29u, keys[1].message);
    EXPECT_EQ(UInt16(optionKey), keys[1].modifiers);
    for (UInt16 what = 30; what <= 35; ++what) {
        std::vector<Seen> edits = Events(what);
        ASSERT_EQ(1u, edits.size()) << what;
        EXPECT_EQ("vRed", edits[0].area) << what;
    }
}

TEST_F(HostScriptEventTest, IdleTicksGiveEveryAreaANullEventATickApart) {
    Run(kTwoAreas + "IDLE(3)\nIDLE\n");
    std::vector<Seen> idles = Events(0);
    // IDLE(3) gives three ticks and IDLE without a number gives one: four ticks for two areas make
    // eight events.
    ASSERT_EQ(8u, idles.size());
    for (size_t i = 0; i < idles.size(); i += 2) {
        EXPECT_EQ("vRed", idles[i].area);
        EXPECT_EQ("blue", idles[i + 1].area);
        if (i) {
            // Events come in pairs, one pair a tick, so two places back is the same area one tick
            // earlier. The first pair has nothing before it.
            EXPECT_EQ(idles[i - 2].when + 1, idles[i].when);
        }
    }
}

TEST_F(HostScriptEventTest, PagesAndClosingReachEveryArea) {
    Run(kTwoAreas + "FORM GOTO PAGE(2)\n"
                    "CLOSE WINDOW($w)\n"
                    "POST CLICK(20;15)\n");
    std::vector<Seen> pages = Events(71);
    ASSERT_EQ(2u, pages.size());
    // A page event carries the page number in the field that otherwise holds the time.
    EXPECT_EQ(2u, pages[0].when);
    EXPECT_EQ(2u, Events(17).size());
    EXPECT_EQ(kvh::Value::Longint(0), host->ProcessVariable("vRed").value_or(kvh::Value()));
    EXPECT_EQ(kvh::Value::Longint(0), runner->Variables()["$blue"]);
    EXPECT_NE(std::string::npos, out.str().find("error: no form window is open")) << out.str();
}

TEST_F(HostScriptEventTest, TheWindowFileHoldsExactlyWhatTheAreasDrewOverTheFormsBackground) {
#if defined(KV_TARGET_WIN)
    // The script needs a Windows path here, so /tmp/x/w.png becomes Z:\tmp\x\w.png. The file is
    // still read back through its POSIX path.
    std::string path = folder + "/w.png";
    for (char& c : path)
        if (c == '/') c = '\\';
    path = "Z:" + path;
#else
    char hfs[2048];
    ASSERT_EQ(noErr, TBFiles_PosixToHFSPath((folder + "/w.png").c_str(), hfs, sizeof hfs));
    std::string path = hfs;
#endif
    // A backslash starts an escape in a script's text literal, so each one is doubled.
    std::string literal;
    for (char c : path)
        literal += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Run(kTwoAreas + "WRITE WINDOW FILE(\"" + literal + "\")\n");
    kvh::HostImage image;
    std::string error;
    ASSERT_TRUE(kvh::ReadImageFile(folder + "/w.png", image, error)) << error << "\n" << out.str();
    ASSERT_EQ(200, image.width);
    ASSERT_EQ(150, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Blue is decided first because it lies on top: (80, 30) is blue, but (80, 15) is
            // above its top edge and stays red. Right and bottom edges are outside, so x = 160 is
            // background.
            bool blue = x >= 60 && x < 160 && y >= 20 && y < 80;
            bool red = !blue && x >= 10 && x < 110 && y >= 10 && y < 60;
            const UInt8* p = image.Pixel(x, y);
            UInt32 rgb = UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
            ASSERT_EQ(blue ? 0x0000FFu : red ? 0xFF0000u : 0xFFFFFFu, rgb) << x << "," << y;
        }
}

} // namespace
