// QuickDraw's rectangle arithmetic and the Toolbox's fixed-point functions (rounding, pinning on
// overflow and division by zero), and local and global coordinates of a moved origin.
#include "FixMath.h"
#include "QDTests.h"

namespace {

// These tests call the toolbox with small known inputs and compare the results with values worked
// out by hand. The rectangle and fixed-point tests need no port. The coordinate and text tests
// first make a World current, because the settings they change and read belong to the port.
class QDRect : public QDTest {};

TEST_F(QDRect, RectangleArithmetic) {
    Rect a = MakeRect(0, 0, 10, 10), b = MakeRect(5, 5, 15, 15), c = MakeRect(20, 20, 30, 30), out;
    EXPECT_TRUE(SectRect(&a, &b, &out));
    // The cast turns the temporary into something whose address can be taken. It lives to the end
    // of the full expression, long enough for the call.
    EXPECT_TRUE(EqualRect(&out, &(const Rect&)MakeRect(5, 5, 10, 10)));
    EXPECT_FALSE(SectRect(&a, &c, &out));
    EXPECT_TRUE(EqualRect(&out, &(const Rect&)MakeRect(0, 0, 0, 0)))
        << "no intersection gives the empty rectangle";
    Rect touching = MakeRect(10, 0, 20, 10);
    EXPECT_FALSE(SectRect(&a, &touching, &out)) << "rectangles sharing an edge do not intersect";
    UnionRect(&a, &c, &out);
    EXPECT_TRUE(EqualRect(&out, &(const Rect&)MakeRect(0, 0, 30, 30)));
    Rect in = a;
    InsetRect(&in, 2, 3);
    EXPECT_TRUE(EqualRect(&in, &(const Rect&)MakeRect(2, 3, 8, 7)));
    // The rectangle is 6 wide and loses 4 on each side: left becomes 6 and right 4. Such a crossed
    // result is replaced by zeros and not kept.
    InsetRect(&in, 4, 0);
    EXPECT_TRUE(EqualRect(&in, &(const Rect&)MakeRect(0, 0, 0, 0)))
        << "inset past empty is the empty rectangle";
    Rect moved = a;
    OffsetRect(&moved, -3, 4);
    EXPECT_TRUE(EqualRect(&moved, &(const Rect&)MakeRect(-3, 4, 7, 14)));
    EXPECT_TRUE(PtInRect(Point{0, 0}, &a));
    // A Point lists v before h, so {10, 5} is on the bottom edge and {5, 10} on the right one.
    EXPECT_FALSE(PtInRect(Point{10, 5}, &a)) << "the bottom edge is outside";
    EXPECT_FALSE(PtInRect(Point{5, 10}, &a)) << "the right edge is outside";
    EXPECT_TRUE(EmptyRect(&(const Rect&)MakeRect(5, 5, 5, 9)));
    // The corners come in the wrong order. The smaller v and h become top and left: v runs from 2
    // to 8 and h from 3 to 9.
    Pt2Rect(Point{8, 9}, Point{2, 3}, &out);
    EXPECT_TRUE(EqualRect(&out, &(const Rect&)MakeRect(3, 2, 9, 8)));
    Rect mapped = MakeRect(1, 1, 2, 2);
    // The 10 by 10 source maps to 20 wide and 30 high, so h doubles and v triples before 100 is
    // added: left 1 gives 102 and top 1 gives 103.
    MapRect(&mapped, &a, &(const Rect&)MakeRect(100, 100, 120, 130));
    EXPECT_TRUE(EqualRect(&mapped, &(const Rect&)MakeRect(102, 103, 104, 106)));
}

TEST_F(QDRect, FixedPointRoundsAndPins) {
    // Expected values are bit patterns, with 0x10000 as 1.0. For 2/3, 43690.67 rounds up to
    // 0xAAAB, and -3.5 rounds away from zero to -4. A Frac has 30 fraction bits, so one half is
    // 0x20000000. Whole numbers above 32767 do not fit a Fixed and are pinned.
    struct Case {
        const char* name;
        Fixed got;
        Fixed expected;
    } cases[] = {
        {"Long2Fix", Long2Fix(3), 0x30000},
        {"Long2Fix pins", Long2Fix(40000), 0x7FFFFFFF},
        {"Long2Fix pins negative", Long2Fix(-40000), SInt32(0x80000000)},
        {"FixRatio", FixRatio(1, 3), 0x5555},
        {"FixRatio 2/3 rounds", FixRatio(2, 3), 0xAAAB},
        {"FixRatio by zero", FixRatio(5, 0), 0x7FFFFFFF},
        {"FixRatio negative by zero", FixRatio(-5, 0), SInt32(0x80000000)},
        {"FixMul", FixMul(0x18000, 0x20000), 0x30000},
        {"FixMul pins", FixMul(0x7FFF0000, 0x20000), 0x7FFFFFFF},
        {"FixDiv", FixDiv(0x30000, 0x20000), 0x18000},
        {"FixDiv by zero", FixDiv(0x10000, 0), 0x7FFFFFFF},
        {"Fix2Long rounds half up", Fixed(Fix2Long(0x38000)), 4},
        {"Fix2Long rounds down", Fixed(Fix2Long(0x37FFF)), 3},
        {"Fix2Long negative half", Fixed(Fix2Long(-0x38000)), -4},
        {"FixRound", FixRound(0x28000), 3},
        {"X2Fix", X2Fix(0.375), 0x6000},
        {"Fix2Frac", Fix2Frac(0x8000), 0x20000000},
        {"FracMul", FracMul(0x20000000, 0x20000000), 0x10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.got) << c.name;
    EXPECT_DOUBLE_EQ(1.5, Fix2X(0x18000));
}

TEST_F(QDRect, LocalAndGlobalCoordinatesFollowTheOrigin) {
    World w(32, 20, 20);
    SetGWorld(w.get(), nullptr);
    SetOrigin(100, 50);
    Rect bounds;
    GetPortBounds(w.get(), &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(100, 50, 120, 70)));
    // The initialiser gives v = 55 and h = 105; subtracting the origin (h 100, v 50) leaves 5 for
    // both.
    Point p = {55, 105};
    LocalToGlobal(&p);
    EXPECT_EQ(5, p.h);
    EXPECT_EQ(5, p.v);
    GlobalToLocal(&p);
    EXPECT_EQ(105, p.h);
    RGBForeColor(&kRed);
    Rect r = MakeRect(100, 50, 101, 51);
    PaintRect(&r);
    EXPECT_EQ(kRed, w.Pixel(100, 50)) << "the first pixel, in the new coordinates";
}

TEST_F(QDRect, TextSettingsAndMeasuringFollowThePort) {
    World w(32, 4, 4);
    SetGWorld(w.get(), nullptr);
    TextFont(kFontIDMonaco);
    TextSize(24);
    TextFace(bold | italic);
    TextMode(srcCopy);
    EXPECT_EQ(kFontIDMonaco, GetPortTextFont(w.get()));
    EXPECT_EQ(24, GetPortTextSize(w.get()));
    EXPECT_EQ(bold | italic, GetPortTextFace(w.get()));
    EXPECT_EQ(srcCopy, GetPortTextMode(w.get()));
    // A Pascal string that starts with its length. The literal is split because a, b and c are hex
    // digits and would otherwise be read as part of the \x03 escape.
    const unsigned char text[] = "\x03"
                                 "abc";
    // Monaco gives its characters one width, so three times the width of 'a' also measures "abc".
    EXPECT_EQ(3 * CharWidth('a'), StringWidth(text));
    // Starting at h = 0 makes the pen's final position equal to the width drawn.
    MoveTo(0, 0);
    DrawString(text);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(StringWidth(text), pen.h) << "drawing text advances the pen";
    short helvetica = 0;
    // The name is in lower case, so the lookup has to ignore case to find Helvetica.
    GetFNum(reinterpret_cast<ConstStr255Param>("\x09"
                                               "helvetica"),
            &helvetica);
    EXPECT_EQ(kFontIDHelvetica, helvetica);
}

} // namespace
