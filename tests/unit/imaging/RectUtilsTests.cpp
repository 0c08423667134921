// Rectangle and port utilities: fitting, covering, centring, clamping, thumbnail sizes for unequal
// resolutions, and the two port queries.
#include <gtest/gtest.h>

#include "ToolboxControl.h"
#include "imaging/RectUtils.h"

namespace {

// The tests feed rectangles with small, hand-checkable numbers to the fitting, centring and
// clamping functions and compare the sides and the 16.16 scale that come back. Two last checks ask
// ports for their depth and kind. R takes left, top, right, bottom, which is not the order of the
// Rect structure, so the tables here read as x, y, x, y.
Rect R(short left, short top, short right, short bottom) {
    Rect r;
    SetUpRect(&r, left, top, right, bottom);
    return r;
}

void ExpectRect(const Rect& expected, const Rect& got, const char* what = "") {
    EXPECT_EQ(expected.left, got.left) << what;
    EXPECT_EQ(expected.top, got.top) << what;
    EXPECT_EQ(expected.right, got.right) << what;
    EXPECT_EQ(expected.bottom, got.bottom) << what;
}

TEST(RectUtils, FitRectScaledPropShrinksButNeverEnlarges) {
    struct Case {
        const char* name;
        Rect source, box;
        Boolean center;
        Rect expected;
        // The smaller of the two side ratios, at most 1. For the tall source it is 100 / 400 =
        // 0x4000, giving a width of 25, and centring puts the left side at 10 + 37.5, rounded up
        // to 48.
        Fixed scale;
    } cases[] = {
        {"320 x 240 into 160 x 160", R(0, 0, 320, 240), R(0, 0, 160, 160), false, R(0, 0, 160, 120), 0x8000},
        {"centred: moved down by 20", R(0, 0, 320, 240), R(0, 0, 160, 160), true, R(0, 20, 160, 140), 0x8000},
        {"smaller than the box", R(5, 5, 55, 25), R(100, 100, 300, 300), false, R(100, 100, 150, 120),
         0x10000},
        {"tall source", R(0, 0, 100, 400), R(10, 10, 110, 110), true, R(48, 10, 73, 110), 0x4000},
    };
    for (const Case& c : cases) {
        Rect result;
        Fixed scale = 0;
        FitRectScaledProp(&c.source, &c.box, &result, c.center, &scale);
        ExpectRect(c.expected, result, c.name);
        EXPECT_EQ(c.scale, scale) << c.name;
        FitRectScaledProp(&c.source, &c.box, &result, c.center, nullptr); // the scale is optional
    }
}

TEST(RectUtils, XFitRectScaledPropFitsOrCovers) {
    Rect source = R(0, 0, 320, 240), box = R(0, 0, 120, 120), result;
    Fixed scale = 0;
    // The ratios are 120 / 320 = 0.375 and 120 / 240 = 0.5. Fitting takes the smaller one, so the
    // height is 240 * 0.375 = 90.
    XFitRectScaledProp(&source, &box, &result, false, false, &scale);
    EXPECT_EQ(0x6000, scale);
    ExpectRect(R(0, 0, 120, 90), result, "fit");
    // Covering takes the larger ratio, 0.5, so the width of 160 runs past the box while the height
    // just fills it.
    XFitRectScaledProp(&source, &box, &result, false, true, &scale);
    EXPECT_EQ(0x8000, scale);
    ExpectRect(R(0, 0, 160, 120), result, "cover: larger than the box");
    Rect small = R(0, 0, 10, 10);
    XFitRectScaledProp(&small, &box, &result, false, false, &scale);
    // Unlike FitRectScaledProp there is no limit at 1: 120 / 10 gives 12.
    EXPECT_EQ(12 * 0x10000, scale) << "it enlarges";
}

TEST(RectUtils, CenteringAndUnscaledPlacement) {
    Rect outer = R(0, 0, 10, 10), inner = R(50, 50, 53, 54);
    CenterRectInRect(&outer, &inner);
    EXPECT_EQ(4, inner.left) << "Fix2Long of 3.5 rounds up";
    EXPECT_EQ(3, inner.right - inner.left);
    // (10 - 4) / 2 is a whole number, so nothing is rounded on this axis.
    EXPECT_EQ(3, inner.top);
    Rect result;
    Rect big = R(0, 0, 30, 20), box = R(10, 10, 20, 20);
    // The 30 by 20 size is kept and only the corner moves to the box's (10, 10).
    FitRectTruncated(&big, &box, &result, false);
    ExpectRect(R(10, 10, 40, 30), result, "unscaled, past the box");
    FitRectTruncated(&big, &box, &result, true);
    // The box's centre is (15, 15); half of 30 and half of 20 back from it gives (0, 5).
    ExpectRect(R(0, 5, 30, 25), result, "centred");
}

TEST(RectUtils, ConstrainRectClampsEachSide) {
    Rect bounds = R(0, 0, 40, 40);
    struct Case {
        const char* name;
        Rect in, expected;
    } cases[] = {
        {"overhanging", R(-10, -10, 50, 50), R(0, 0, 40, 40)},
        {"inside", R(5, 5, 10, 10), R(5, 5, 10, 10)},
        {"entirely right of the bounds", R(60, 5, 80, 10), R(40, 5, 40, 10)},
        {"entirely above", R(5, -30, 10, -20), R(5, 0, 10, 0)},
    };
    for (const Case& c : cases) {
        Rect r = c.in;
        // The sides are clamped one by one and the size is not kept. A rectangle from 60 to 80
        // ends with both sides at 40, so it is empty and lies on the edge of the bounds.
        ConstrainRect(&bounds, &r);
        ExpectRect(c.expected, r, c.name);
    }
}

TEST(RectUtils, ThumbnailsMakePixelsSquareThenFit) {
    short w = 0, h = 0;
    Fixed hs = 0, vs = 0;
    // 200 pixels at 144 per inch are as wide as 100 at 72, so the width is halved to match. The
    // 100 by 100 result already fits, and the vertical scale stays at 1.
    CalcThumbnailSize(200, 100, 144 << 16, 72 << 16, 100, 100, &w, &h, &hs, &vs);
    EXPECT_EQ(100, w);
    EXPECT_EQ(100, h);
    EXPECT_EQ(0x8000, hs);
    EXPECT_EQ(0x10000, vs);
    // Equal resolutions need no correction, so both scales are the plain fit, 100 / 400 = 0x4000.
    CalcThumbnailSize(400, 300, 72 << 16, 72 << 16, 100, 100, &w, &h, &hs, &vs);
    EXPECT_EQ(100, w);
    EXPECT_EQ(75, h);
    EXPECT_EQ(0x4000, hs);
    EXPECT_EQ(0x4000, vs);
    // The two scale results are optional and may be null.
    CalcThumbnailSize(100, 200, 72 << 16, 144 << 16, 100, 100, &w, &h, nullptr, nullptr);
    EXPECT_EQ(100, w) << "the finer vertical resolution halves the height first";
    EXPECT_EQ(100, h);
}

TEST(RectUtils, PortQueriesAnswerForThePortOrTheCurrentOne) {
    TBControl_Reset();
    // The port current at the start is made now, so it cannot take the place of a world disposed below.
    GrafPtr start = nullptr;
    GetPort(&start);
    Rect r = R(0, 0, 4, 4);
    GWorldPtr mono = nullptr, deep = nullptr;
    ASSERT_EQ(noErr, NewGWorld(&mono, 1, &r, nullptr, nullptr, 0));
    ASSERT_EQ(noErr, NewGWorld(&deep, 16, &r, nullptr, nullptr, 0));
    EXPECT_EQ(1, GetPortPixelDepth(mono)) << "a black-and-white port";
    EXPECT_EQ(16, GetPortPixelDepth(deep));
    SetGWorld(deep, nullptr);
    // Null stands for the current port, which SetGWorld has just made the 16-bit world.
    EXPECT_EQ(16, GetPortPixelDepth(nullptr));
    EXPECT_TRUE(IsColorGrafPort(nullptr));
    // Made current again first, so that the world disposed below is not the current port.
    SetPort(start);
    DisposeGWorld(mono);
    DisposeGWorld(deep);
    EXPECT_FALSE(IsColorGrafPort(mono)) << "a disposed port";
    EXPECT_EQ(1, GetPortPixelDepth(mono));
    TBControl_Reset();
}

} // namespace
