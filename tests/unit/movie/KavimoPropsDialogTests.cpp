// The area properties dialog over the plug-in's own resources and the host's scripted dialogs: the
// form shows the stored record, a confirmed dialog writes the edits back, a cancelled one leaves the
// container alone, and a missing event method is only warned about.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "HostDialogs.h"
#include "HostSim.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "movie/area/CKavimoArea.h"
#include "movie/dialogs/KavimoPropsDialog.h"

namespace {

using kvh::DialogStep;
using Typed = std::map<std::string, std::string>;

// Drops the last two components of the plug-in's path and looks in the Resources folder beside
// them: a/b/c becomes a/Resources/KavimoLight.rsrc. Both slash kinds count as separators.
std::string PluginResources() {
    std::string path = kvh::HostSim::DefaultPluginPath();
    for (int i = 0; i < 2; ++i)
        path = path.substr(0, path.find_last_of("/\\"));
    return path + "/Resources/KavimoLight.rsrc";
}

// Writes a Pascal string: one length byte, then the characters, with no terminating zero. The
// buffer needs size + 1 bytes, and a length above 255 does not fit the length byte.
void SetP(unsigned char* to, const std::string& s) {
    to[0] = UInt8(s.size());
    std::memcpy(to + 1, s.data(), s.size());
}
// The reverse of SetP: the length byte alone decides how many characters are taken, so whatever
// lies behind them in the buffer is ignored.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

const char kOK[] = "__kv_prop_ok";
const char kEnter[] = "__kv_prop_enter";
const char kCancel[] = "__kv_prop_cancel";
// These two name parallel lists, the marks and the labels of the same events. The name serves as
// the array, as the variable holding the selected row, and as the object a script clicks.
const char kEventCheck[] = "__kv_prop_evt_check";
const char kEventNames[] = "__kv_prop_evt_names";

// Each test edits fProps, calls Run to pack it and play a scripted dialog, and then reads the
// result with Stored or looks at the form through Dialogs().Last(). The dialog works on the
// container, so fProps keeps what the test put there.
class KavimoPropsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        FSSpec spec = {};
        ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PluginResources().c_str(), &spec)) << PluginResources();
        fRes = FSpOpenResFile(&spec, fsRdPerm);
        ASSERT_GT(fRes, 0) << "the plug-in's resources are built with the plug-in";
        // Opening the file also made it the current resource file. Switching away leaves
        // fPackageResFile, set below, as the way to the plug-in's resources.
        UseResFile(0);
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = 0x0810;
        // These FourD values are static and outlive the fixture, so TearDown has to put them back
        // for later tests.
        fSaved = {FourD::fVersion, FourD::fPackageResFile};
        FourD::fVersion = 0x0810;
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = nullptr;
        FourD::fPackageResFile = fRes;
        // Starting from the defaults lets a test set just the fields it is about.
        CKavimoAreaProps::SetDefaultProperties(&fProps);
    }
    // Runs even when an assertion in SetUp failed, so the container and the resource file are
    // released only if they were obtained.
    void TearDown() override {
        if (fContainer) QTDisposeAtomContainer(fContainer);
        // The entry point is cleared before the simulated host is destroyed, so no call can be
        // routed to a host that is gone.
        FourD::fCallBackAddress = nullptr;
        FourD::fVersion = fSaved.version;
        FourD::fPackageResFile = fSaved.resFile;
        fHost.reset();
        if (fRes > 0) CloseResFile(fRes);
        TBControl_Reset();
    }

    kvh::DialogHost& Dialogs() { return kvh::Dialogs(*fHost); }

    // Stores fProps, runs the dialog on the script, and answers whether it was confirmed.
    bool Run(const std::vector<DialogStep>& steps, const std::string& name = "vMovie") {
        // The container is made on the first run and reused by later runs in the same test. EXPECT
        // is used because ASSERT returns without a value, which a function returning bool does not
        // allow.
        if (!fContainer) {
            EXPECT_EQ(noErr, QTNewAtomContainer(&fContainer));
        }
        // Packing on every run overwrites the edits of the run before, so each dialog starts from
        // fProps and not from the last stored result.
        CKavimoAreaProps::PackPropertiesIntoContainer(&fProps, fContainer);
        Dialogs().Script(steps);
        unsigned char areaName[256];
        SetP(areaName, name);
        Rect r = {10, 20, 250, 340};
        return CKavimoArea::DoPropertiesDialog(fContainer, areaName, &r);
    }
    // Unpacks a fresh copy from the container, which is where a confirmed dialog leaves its edits.
    // Needs an earlier Run, since that creates the container.
    KavimoProps Stored() {
        alignas(4) KavimoProps p;
        CKavimoAreaProps::UnpackPropertiesFromContainer(fContainer, &p);
        return p;
    }
    static long Var(kvh::HostDialog* d, const std::string& name) { return d->variables[name].longint; }
    // Index 0 is the array's extra element and rows count from 1, so a selected row number can be
    // passed as it is. An index past the end throws instead of reading a stray value.
    static long Element(kvh::HostDialog* d, const std::string& array, size_t i) {
        return d->arrays[array].elements.at(i).longint;
    }

    std::unique_ptr<kvh::HostSim> fHost;
    struct {
        SInt32 version;
        SInt16 resFile;
    } fSaved{};
    short fRes = 0;
    alignas(4) KavimoProps fProps; // the property readers take its fields as longs
    QTAtomContainer fContainer = nullptr;
};

TEST_F(KavimoPropsDialogTest, TheFormShowsTheStoredRecord) {
    fProps.placement = 2;
    // Looping 2 is loop with back and forth, so both check boxes are expected to be set below.
    fProps.looping = 2;
    fProps.frame = 1;
    fProps.badge = 1;
    fProps.vrZoomButtons = -1;
    fProps.stepButtons = 0;
    // Each event code is a bit number: codes 3 and 12 give 8 + 4096 = 4104.
    fProps.eventMask = (1 << 3) | (1 << 12);
    SetP(fProps.eventMethod, "OnMovie");
    // Cancelling is enough here, because the form is filled before the first scripted click and
    // the closed dialog can still be examined.
    EXPECT_FALSE(Run({DialogStep::Click(kCancel)}));

    kvh::HostDialog* d = Dialogs().Last();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("KV_Area_Props", d->form);
    EXPECT_EQ("Movie Area Properties", d->title);
    EXPECT_FALSE(d->open);
    EXPECT_EQ("vMovie", d->variables["__kv_prop_var_s"].text);
    EXPECT_EQ("OnMovie", d->variables["__kv_prop_handler"].text);
    EXPECT_EQ(1, Var(d, "__kv_prop_tab"));
    EXPECT_EQ(4u, d->arrays["__kv_prop_tab"].elements.size())
        << "element 0 and three tabs: the last is removed";
    EXPECT_EQ(3, Var(d, "__kv_prop_placement_p")) << "the entry whose value is 2";
    EXPECT_EQ(2, Element(d, "__kv_prop_placement_vals", 3));
    EXPECT_EQ(1, Var(d, "__kv_prop_loop_c"));
    EXPECT_EQ(1, Var(d, "__kv_prop_palin_c"));
    EXPECT_EQ(1, Var(d, "__kv_prop_frame_c"));
    EXPECT_EQ(1, Var(d, "__kv_prop_badge_c"));
    // The popup holds a row number, so the row is looked up in the parallel value array. This
    // checks the chosen value without fixing the order of the entries.
    EXPECT_EQ(-1, Element(d, "__kv_prop_zoom_val", size_t(Var(d, "__kv_prop_zoom_p"))));
    EXPECT_EQ(0, Element(d, "__kv_prop_step_val", size_t(Var(d, "__kv_prop_step_p"))));

    const kvh::HostArray& ids = d->arrays["__kv_prop_evt_ids"];
    const kvh::HostArray& marks = d->arrays[kEventCheck];
    ASSERT_EQ(ids.elements.size(), marks.elements.size());
    ASSERT_EQ(ids.elements.size(), d->arrays[kEventNames].elements.size());
    // Rows start at 1, past element 0. The visible mark and the numeric value of a row must both
    // agree with the mask bit for that row's code.
    for (size_t row = 1; row < ids.elements.size(); ++row) {
        bool on = ids.elements[row].longint == 3 || ids.elements[row].longint == 12;
        EXPECT_EQ(on ? "+" : "", marks.elements[row].text) << "row " << row;
        EXPECT_EQ(on ? 1 : 0, Element(d, "__kv_prop_evt_vals", row)) << "row " << row;
    }
    EXPECT_EQ(0, Var(d, kEventCheck)) << "the lists start deselected";
    EXPECT_EQ(0, Var(d, kEventNames));
    EXPECT_FALSE(d->Object("__kv_prop_edit_c")->enabled);
    EXPECT_FALSE(d->Object("__kv_prop_custom_p")->enabled);
    EXPECT_TRUE(d->Object("__kv_prop_badge_c")->enabled);
}

TEST_F(KavimoPropsDialogTest, ACancelledDialogLeavesTheContainerAlone) {
    fProps.placement = 1;
    // The first script picks another placement and then cancels; the second has no steps at all,
    // so the dialog ends without a confirming click. Both must leave the stored 1.
    for (const std::vector<DialogStep>& steps :
         {std::vector<DialogStep>{DialogStep::Click(kCancel, {{"__kv_prop_placement_p", "3"}})},
          std::vector<DialogStep>{}}) {
        EXPECT_FALSE(Run(steps));
        EXPECT_EQ(1, int(Stored().placement));
    }
}

TEST_F(KavimoPropsDialogTest, AConfirmedDialogStoresTheEdits) {
    fProps.eventMask = 1 << 3;
    // The method has to exist in the host before the dialog is confirmed, or the missing method
    // warning would break the last check.
    ASSERT_GT(
        fHost->AddMethod("OnMovie", [](const std::vector<kvh::Value>&) { return kvh::Value::Longint(0); }),
        0);
    // Either list can toggle an event: row 2 is clicked through the marks and row 4 through the
    // labels. Popup edits are given as row numbers, not as the values to be stored.
    EXPECT_TRUE(Run({DialogStep::Click(kEventCheck, {{kEventCheck, "2"}}),
                     DialogStep::Click(kEventNames, {{kEventNames, "4"}}),
                     DialogStep::Click(kOK, {{"__kv_prop_placement_p", "4"},
                                             {"__kv_prop_frame_c", "0"},
                                             {"__kv_prop_controller_c", "0"},
                                             {"__kv_prop_loop_c", "1"},
                                             {"__kv_prop_palin_c", "1"},
                                             {"__kv_prop_keys_c", "1"},
                                             {"__kv_prop_speaker_p", "2"},
                                             {"__kv_prop_hotnames_p", "3"},
                                             {"__kv_prop_handler", "OnMovie"}})}));
    KavimoProps p = Stored();
    // Row 4 of the placement popup stands for -1. In the same way speaker row 2 is stored as 0 and
    // hot spot names row 3 as -1.
    EXPECT_EQ(-1, int(p.placement));
    EXPECT_EQ(0, int(p.frame));
    EXPECT_EQ(0, int(p.controllerVisible));
    EXPECT_EQ(2, int(p.looping));
    EXPECT_EQ(1, int(p.keys));
    EXPECT_EQ(0, int(p.speakerButton));
    EXPECT_EQ(-1, int(p.vrHotSpotNames));
    EXPECT_EQ("OnMovie", P(p.eventMethod));
    kvh::HostDialog* d = Dialogs().Last();
    // Codes are read from the form because a row number is not an event code. The mask began as 1
    // << 3; row 4 clears that bit and row 2 sets its own, leaving 1 << code2 alone.
    long code2 = Element(d, "__kv_prop_evt_ids", 2), code4 = Element(d, "__kv_prop_evt_ids", 4);
    ASSERT_EQ(3, code4) << "the mask set code 3 before the dialog";
    EXPECT_EQ(SInt32(1 << code2), int(p.eventMask)) << "row 2 toggled on, row 4 (code " << code4 << ") off";
    EXPECT_EQ(0, Var(d, kEventCheck)) << "a toggle deselects the lists again";
    EXPECT_TRUE(fHost->State().windowServices.alerts.empty()) << "the method exists";
}

TEST_F(KavimoPropsDialogTest, EdgeCasesOfTheBoxesAndLists) {
    // Holds the record before the dialog, the clicks, and the record expected after it. Each
    // script ends in a confirming click, by OK or by the enter button, so the expected values have
    // really been written back.
    struct Case {
        const char* what;
        SInt32 placement, looping, mask;
        std::vector<DialogStep> steps;
        SInt32 placementAfter, loopingAfter, maskAfter;
    } cases[] = {
        {"an unknown placement shows and stores the first entry", 7, 0, 0, {DialogStep::Click(kOK)}, 0, 0, 0},
        {"back and forth without looping is no looping",
         0,
         1,
         0,
         {DialogStep::Click(kOK, {{"__kv_prop_loop_c", "0"}, {"__kv_prop_palin_c", "1"}})},
         0,
         0,
         0},
        {"a row toggled twice is as it was",
         0,
         0,
         1 << 1,
         {DialogStep::Click(kEventCheck, {{kEventCheck, "2"}}),
          DialogStep::Click(kEventNames, {{kEventNames, "2"}}), DialogStep::Click(kEnter)},
         0,
         0,
         1 << 1},
        {"a click with no row selected toggles nothing",
         0,
         0,
         1 << 2,
         {DialogStep::Click(kEventCheck, {{kEventCheck, "0"}}),
          DialogStep::Click(kEventNames, {{kEventNames, "99"}}), DialogStep::Click(kOK)},
         0,
         0,
         1 << 2},
    };
    // All cases share one container, which works because Run packs the record again each time. A
    // toggle pair on row 2 flips 1 << 1 off and on again, while rows 0 and 99 match no event and
    // leave the mask at 4.
    for (const Case& c : cases) {
        fProps.placement = c.placement;
        fProps.looping = c.looping;
        fProps.eventMask = c.mask;
        EXPECT_TRUE(Run(c.steps)) << c.what;
        KavimoProps p = Stored();
        EXPECT_EQ(c.placementAfter, int(p.placement)) << c.what;
        EXPECT_EQ(c.loopingAfter, int(p.looping)) << c.what;
        EXPECT_EQ(c.maskAfter, int(p.eventMask)) << c.what;
    }
    // The table proves only what is stored for placement 7. This cancelled run checks what is
    // shown: the popup stands on its first entry.
    fProps.placement = 7;
    Run({DialogStep::Click(kCancel)});
    EXPECT_EQ(1, Var(Dialogs().Last(), "__kv_prop_placement_p"));
}

TEST_F(KavimoPropsDialogTest, TheEventListOffersEveryCodeUnderItsOwnLabel) {
    // Codes 13 and 15 are not offered, so the 23 entries are not a plain count from 0 to 24. With
    // element 0 the arrays must have 24 elements, which also catches an extra or repeated row.
    const std::pair<SInt32, const char*> events[] = {{0, "Movie Edited"},
                                                     {1, "Mouse Down"},
                                                     {2, "Key Down"},
                                                     {3, "Play Rate Changed"},
                                                     {4, "Go To Time"},
                                                     {5, "Volume Changed"},
                                                     {6, "Step"},
                                                     {7, "Badge Clicked"},
                                                     {8, "Click in Movie"},
                                                     {9, "Custom Button Clicked"},
                                                     {10, "Selection Start Changed"},
                                                     {11, "Selection Duration Changed"},
                                                     {12, "Link to URL"},
                                                     {14, "Controller Size Changed"},
                                                     {16, "Enter Node"},
                                                     {17, "Leave Node"},
                                                     {18, "Enter Hot Spot"},
                                                     {19, "Leave Hot Spot"},
                                                     {20, "Hot Spot Triggered"},
                                                     {21, "Pan Angle Changed"},
                                                     {22, "Tilt Angle Changed"},
                                                     {23, "Field of View Changed"},
                                                     {24, "View Center Changed"}};
    EXPECT_FALSE(Run({DialogStep::Click(kCancel)}));
    // The loop goes on reading this first dialog's lists while it runs further dialogs, so it
    // relies on the host keeping closed dialogs.
    kvh::HostDialog* d = Dialogs().Last();
    const kvh::HostArray& ids = d->arrays["__kv_prop_evt_ids"];
    const kvh::HostArray& names = d->arrays[kEventNames];
    ASSERT_EQ(ids.elements.size(), names.elements.size());
    EXPECT_EQ(std::size(events) + 1, ids.elements.size()) << "element 0 and one row a code";
    for (const auto& e : events) {
        // Rows start at 1, so 0 can mean that the code was not found.
        size_t row = 0;
        for (size_t i = 1; i < ids.elements.size(); ++i)
            if (ids.elements[i].longint == e.first) row = i;
        ASSERT_NE(0u, row) << "code " << e.first;
        EXPECT_EQ(e.second, names.elements[row].text) << "code " << e.first;
        // Toggling that row on stores that code alone.
        fProps.eventMask = 0;
        // The script clicks the row, but the stored bit must come from the code: code 14 gives 1
        // << 14 = 16384 wherever its row stands in the list.
        const std::string r = std::to_string(row);
        EXPECT_TRUE(Run({DialogStep::Click(kEventCheck, {{kEventCheck, r}}), DialogStep::Click(kOK)}));
        EXPECT_EQ(SInt32(1) << e.first, int(Stored().eventMask)) << e.second;
    }
}

TEST_F(KavimoPropsDialogTest, AMissingEventMethodIsWarnedOfAndStillStored) {
    EXPECT_TRUE(Run({DialogStep::Click(kOK, {{"__kv_prop_handler", "NoSuchMethod"}})}));
    // A reference to the host's live list, so the counts below add up over the three runs: 1 after
    // the first, 2 after the long name, and still 2 after the empty one.
    const std::vector<std::string>& alerts = fHost->State().windowServices.alerts;
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("Warning: Event handler method \"NoSuchMethod\" does not exist.", alerts[0]);
    EXPECT_EQ("NoSuchMethod", P(Stored().eventMethod));

    // Both names are given 40 characters and both are cut to 31, the area name as the form shows
    // it and the method name as it is stored. The long name also matches no method, which adds the
    // second alert.
    std::string longName(40, 'm');
    EXPECT_TRUE(Run({DialogStep::Click(kOK, {{"__kv_prop_handler", longName}})}, std::string(40, 'a')));
    EXPECT_EQ(std::string(31, 'm'), P(Stored().eventMethod)) << "the record holds 31 characters";
    EXPECT_EQ(std::string(31, 'a'), Dialogs().Last()->variables["__kv_prop_var_s"].text);

    EXPECT_TRUE(Run({DialogStep::Click(kOK, {{"__kv_prop_handler", ""}})}));
    EXPECT_EQ(2u, alerts.size()) << "an empty name is no method and no warning";
    EXPECT_EQ("", P(Stored().eventMethod));
}

TEST_F(KavimoPropsDialogTest, NoContainerOrNoFormShowsNothing) {
    // The step is left in the script on purpose: with a null container the call must return before
    // any dialog runs, so one step remains.
    Dialogs().Script({DialogStep::Click(kOK)});
    // A Pascal string of length 1.
    unsigned char name[] = {1, 'v'};
    EXPECT_FALSE(CKavimoArea::DoPropertiesDialog(nullptr, name, nullptr));
    EXPECT_EQ(1u, Dialogs().StepsLeft());

    fProps.placement = 1;
    FourD::fPackageResFile = 0; // the form cannot be found
    // The file is made not current and then closed, so the form is out of reach both ways. Setting
    // fRes to 0 keeps TearDown from closing the file a second time.
    UseResFile(0);
    CloseResFile(fRes);
    fRes = 0;
    // Had the dialog appeared, this script would have confirmed it and stored 2, the value of
    // placement row 3. The stored 1 shows that a missing form counts as not confirmed.
    EXPECT_FALSE(Run({DialogStep::Click(kOK, {{"__kv_prop_placement_p", "3"}})}));
    EXPECT_EQ(1, int(Stored().placement));
}

} // namespace
