// The movie area's placement rule without a movie and its controller-part table.
#include <gtest/gtest.h>

#include "movie/area/CKavimoArea.h"

namespace {

struct BarCase {
    long placement;
    Rect controller;
};

class KavimoAreaBarPlacementTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(KavimoAreaBarPlacementTest, WithoutAMovieOnlyTheBarIsPlaced) {
    CKavimoArea area;
    area.fAreaRect = Rect{100, 50, 200, 250};
    area.fControllerBarHeight = 16;
    Rect movie, controller;
    area.CalcPlacement(GetParam().placement, &movie, &controller);
    EXPECT_TRUE(EqualRect(&GetParam().controller, &controller));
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
    area.fAreaRect = Rect{10, 10, 10, 80};
    area.fControllerBarHeight = 16;
    Rect movie, controller;
    area.CalcPlacement(0, &movie, &controller);
    Rect empty = {10, 10, 10, 10};
    EXPECT_TRUE(EqualRect(&empty, &movie));
    EXPECT_TRUE(EqualRect(&empty, &controller));
}

TEST(KavimoAreaPartsTest, PartsAndControllerFlagsMapBothWays) {
    const long table[][2] = {{1, 0x1},      {2, 0x2},      {3, 0x4},      {4, 0x20},      {16, 0x10000},
                             {17, 0x20000}, {18, 0x40000}, {19, 0x80000}, {20, 0x100000}, {21, 0x200000}};
    for (const auto& row : table) {
        EXPECT_EQ(row[1], CKavimoArea::PartToButton(row[0])) << row[0];
        EXPECT_EQ(row[0], CKavimoArea::ButtonToPart(row[1])) << row[1];
    }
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
            SSuspendCallbacks inner(&area);
            EXPECT_EQ(0, area.fCallbacksEnabled);
        }
        EXPECT_EQ(0, area.fCallbacksEnabled);
    }
    EXPECT_EQ(1, area.fCallbacksEnabled);
}

} // namespace
