// The movie area's placement rule without a movie and its controller-part table.
#include <gtest/gtest.h>

#include <string>

#include "Menus.h"
#include "MovieController.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "movie/area/CKavimoArea.h"

namespace {

// One expectation: a placement code and the rectangle the controller bar should get. Rect fields
// run top, left, bottom, right.
struct BarCase {
    long placement;
    Rect controller;
};

class KavimoAreaBarPlacementTest : public ::testing::TestWithParam<BarCase> {};

// The area is 100 high and the bar 16, so code 1 gives 100 to 116, code 2 gives 184 to 200, and
// codes 0 and -1 centre it: (100 - 16) / 2 = 42, hence 142 to 158. The bar keeps the full width
// each time.
TEST_P(KavimoAreaBarPlacementTest, WithoutAMovieOnlyTheBarIsPlaced) {
    CKavimoArea area;
    area.fAreaRect = Rect{100, 50, 200, 250};
    area.fControllerBarHeight = 16;
    Rect movie, controller;
    area.CalcPlacement(GetParam().placement, &movie, &controller);
    EXPECT_TRUE(EqualRect(&GetParam().controller, &controller));
    // With no movie its rectangle collapses onto the area's top left corner. EqualRect compares
    // coordinates, so an empty rectangle elsewhere would fail.
    Rect empty = {100, 50, 100, 50};
    EXPECT_TRUE(EqualRect(&empty, &movie));
}

INSTANTIATE_TEST_SUITE_P(Placements, KavimoAreaBarPlacementTest,
                         ::testing::Values(BarCase{1, Rect{100, 50, 116, 250}},
                                           BarCase{2, Rect{184, 50, 200, 250}},
                                           BarCase{0, Rect{142, 50, 158, 250}},
                                           BarCase{-1, Rect{142, 50, 158, 250}}));

TEST(KavimoAreaPlacementTest, AnEmptyAreaPlacesNothing) {
    CKavimoArea area;
    // Top equals bottom, so the area has no height although it is 70 wide; the 16 high bar must
    // not spill out of it.
    area.fAreaRect = Rect{10, 10, 10, 80};
    area.fControllerBarHeight = 16;
    Rect movie, controller;
    area.CalcPlacement(0, &movie, &controller);
    Rect empty = {10, 10, 10, 10};
    EXPECT_TRUE(EqualRect(&empty, &movie));
    EXPECT_TRUE(EqualRect(&empty, &controller));
}

TEST(KavimoAreaPartsTest, PartsAndControllerFlagsMapBothWays) {
    // The flag can't be computed from the part by one shift: part 3 is bit 2, part 4 is bit 5, and
    // parts 16 to 21 are the bit of their own number.
    const long table[][2] = {{1, 0x1},      {2, 0x2},      {3, 0x4},      {4, 0x20},      {16, 0x10000},
                             {17, 0x20000}, {18, 0x40000}, {19, 0x80000}, {20, 0x100000}, {21, 0x200000}};
    for (const auto& row : table) {
        EXPECT_EQ(row[1], CKavimoArea::PartToButton(row[0])) << row[0];
        EXPECT_EQ(row[0], CKavimoArea::ButtonToPart(row[1])) << row[1];
    }
    // Values outside the table give 0 in both directions.
    EXPECT_EQ(0, CKavimoArea::PartToButton(5));
    EXPECT_EQ(0, CKavimoArea::ButtonToPart(0x8));
}

TEST(KavimoAreaSuspendTest, SuspendingCallbacksRestoresTheSavedState) {
    CKavimoArea area;
    area.fCallbacksEnabled = 1;
    {
        SSuspendCallbacks outer(&area);
        EXPECT_EQ(0, area.fCallbacksEnabled);
        {
            // The inner guard saves 0 and puts 0 back, so callbacks stay off until the outer guard
            // ends. A guard that simply wrote 1 would fail the check after this block.
            SSuspendCallbacks inner(&area);
            EXPECT_EQ(0, area.fCallbacksEnabled);
        }
        EXPECT_EQ(0, area.fCallbacksEnabled);
    }
    EXPECT_EQ(1, area.fCallbacksEnabled);
}

} // namespace

// The edit menu follows what the controller says it can do; without a controller nothing is enabled.
TEST(KavimoAreaMenusTest, EditItemsFollowTheControllersInformation) {
    TBControl_Reset();
    ASSERT_EQ(noErr, EnterMovies());
    // A Pascal string with its length byte first. The literal is split because E and d are hex
    // digits and would be read as part of the \x04 escape.
    const std::string title = "\x04"
                              "Edit";
    // The length byte is 44, the number of characters that follow, and must change with the text.
    // Semicolons separate the items, so the dash is item 2 and Extra is item 8.
    const std::string items = std::string(1, char(44)) + "Undo;-;Cut;Copy;Paste;Clear;Select All;Extra";
    MenuRef edit = NewMenu(3, reinterpret_cast<const unsigned char*>(title.c_str()));
    AppendMenu(edit, reinterpret_cast<const unsigned char*>(items.c_str()));
    CKavimoArea area;
    area.DoSetupMenus(edit);
    for (UInt16 i : {1, 3, 4, 5, 6, 7})
        EXPECT_FALSE(IsMenuItemEnabled(edit, i)) << "item " << i << " without a controller";
    EXPECT_TRUE(IsMenuItemEnabled(edit, 2)) << "the separator is left alone";

    Movie movie = NewMovie(0);
    Rect box = {0, 0, 48, 64};
    area.fController = NewMovieController(movie, &box, 0);
    ASSERT_NE(nullptr, area.fController);
    MCEnableEditing(area.fController, true);
    long flags = 0;
    // Read after editing is switched on, so the expected flags and DoSetupMenus see the same
    // controller state.
    MCGetControllerInfo(area.fController, &flags);
    area.DoSetupMenus(edit);
    EXPECT_EQ((flags & 0x1) != 0, bool(IsMenuItemEnabled(edit, 1))) << "undo";
    EXPECT_EQ((flags & 0x200) != 0, bool(IsMenuItemEnabled(edit, 7))) << "select all";
    EXPECT_TRUE(IsMenuItemEnabled(edit, 8)) << "items past the edit items are left alone";
    // The controller goes before the movie it was made for. The field is then cleared because area
    // lives until the end of the test.
    DisposeMovieController(area.fController);
    area.fController = nullptr;
    DisposeMovie(movie);
    DisposeMenu(edit);
    ExitMovies();
    TBControl_Reset();
}
