// QuickTime for Windows' port of a native window: it draws into the pixels of the host window shown
// in that native window, follows them when the window is resized, and keeps no pixels once the window
// is gone or for a native window the host never named.
#include "MacWindows.h"
#include "QDTests.h"
#include "QTML.h"

namespace {

class NativeWindowPortTest : public QDTest {
protected:
    WindowRef MakeWindow(short width, short height) {
        Rect r = MakeRect(40, 60, short(40 + width), short(60 + height));
        return NewCWindow(nullptr, &r, nullptr, true, documentProc, reinterpret_cast<WindowRef>(-1), false,
                          0);
    }
    static RGBColor PixelIn(GrafPtr port, short h, short v) {
        GrafPtr saved;
        GetPort(&saved);
        SetPort(port);
        RGBColor c;
        GetCPixel(h, v, &c);
        SetPort(saved);
        return c;
    }
    static void Paint(GrafPtr port, const Rect& r, const RGBColor& colour) {
        GrafPtr saved;
        GetPort(&saved);
        SetPort(port);
        RGBForeColor(&colour);
        PaintRect(&r);
        SetPort(saved);
    }
    // The same through QuickTime's own QuickDraw, which owns QuickTime's port (on 32-bit Windows a
    // QuickDraw apart from the host's).
    static RGBColor QTPixelIn(GrafPtr port, short h, short v) {
        GrafPtr saved;
        QTMLGetPort(&saved);
        QTMLSetPort(port);
        RGBColor c;
        QTMLGetCPixel(h, v, &c);
        QTMLSetPort(saved);
        return c;
    }
    static void QTPaint(GrafPtr port, const Rect& r, const RGBColor& colour) {
        GrafPtr saved;
        QTMLGetPort(&saved);
        QTMLSetPort(port);
        RGBColor back;
        QTMLGetBackColor(&back);
        QTMLRGBBackColor(&colour);
        QTMLEraseRect(&r);
        QTMLRGBBackColor(&back);
        QTMLSetPort(saved);
    }
    int fNative = 0; // the address of this stands for a native window handle
};

TEST_F(NativeWindowPortTest, BothPortsDrawOnTheOneWindowSurface) {
    WindowRef w = MakeWindow(100, 80);
    CGrafPtr host = GetWindowPort(w);
    TBWindows_SetNativeWindow(host, &fNative);
    GrafPtr qt = GrafPtr(CreatePortAssociation(&fNative, nullptr, 0));
    ASSERT_NE(nullptr, qt);
    EXPECT_EQ(1, TBQTML_LivePortAssociations());
    Rect bounds;
    QTMLGetPortBounds(CGrafPtr(qt), &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(0, 0, 100, 80)));
    QTPaint(qt, MakeRect(10, 10, 20, 20), kRed);
    EXPECT_EQ(kRed, PixelIn(host, 15, 15)) << "QuickTime's drawing is in the host's window";
    EXPECT_EQ(kWhite, PixelIn(host, 25, 15));
    Paint(host, MakeRect(30, 30, 40, 40), kBlue);
    EXPECT_EQ(kBlue, QTPixelIn(qt, 35, 35)) << "and the host's drawing is what QuickTime's port holds";
    DestroyPortAssociation(qt);
    EXPECT_EQ(0, TBQTML_LivePortAssociations());
    DisposeWindow(w);
}

TEST_F(NativeWindowPortTest, ThePortFollowsTheWindowsPixelsWhenItIsResized) {
    WindowRef w = MakeWindow(100, 80);
    // Named after the port was made: the host names its native windows when it is asked for them.
    GrafPtr qt = GrafPtr(CreatePortAssociation(&fNative, nullptr, 0));
    TBWindows_SetNativeWindow(GetWindowPort(w), &fNative);
    SizeWindow(w, 300, 200, false);
    Rect bounds;
    QTMLGetPortBounds(CGrafPtr(qt), &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)MakeRect(0, 0, 300, 200)));
    QTPaint(qt, MakeRect(280, 180, 290, 190), kRed);
    EXPECT_EQ(kRed, PixelIn(GetWindowPort(w), 285, 185));
    DestroyPortAssociation(qt);
    DisposeWindow(w);
}

TEST_F(NativeWindowPortTest, WithoutAHostWindowThePortHasNoPixelsAndDrawingDoesNothing) {
    int unnamed = 0;
    WindowRef w = MakeWindow(100, 80);
    TBWindows_SetNativeWindow(GetWindowPort(w), &fNative);
    GrafPtr qt = GrafPtr(CreatePortAssociation(&fNative, nullptr, 0));
    GrafPtr stray = GrafPtr(CreatePortAssociation(&unnamed, nullptr, 0));
    ASSERT_NE(nullptr, stray);
    DisposeWindow(w);
    for (GrafPtr port : {qt, stray}) {
        const BitMap* bits = QTMLGetPortBitMapForCopyBits(CGrafPtr(port));
        ASSERT_NE(nullptr, bits);
        EXPECT_EQ(nullptr, bits->baseAddr);
        QTPaint(port, MakeRect(0, 0, 50, 50), kRed); // nowhere to draw: no crash
    }
    EXPECT_EQ(nullptr, CreatePortAssociation(nullptr, nullptr, 0));
    DestroyPortAssociation(qt);
    DestroyPortAssociation(stray);
    DestroyPortAssociation(stray); // twice: nothing more
    EXPECT_EQ(0, TBQTML_LivePortAssociations());
}

} // namespace
