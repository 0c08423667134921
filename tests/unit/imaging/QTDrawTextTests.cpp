// Text drawn through a one-sample text movie into QuickTime's current world.
#include <gtest/gtest.h>

#include <string>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/QTDrawText.h"
#include "tests/support/BothHeaps.h"

namespace {

// The tests call QTDrawText in a 20 by 20, 32-bit world that SetUp erases and makes current, then
// look at two results: the characters asked for and the pixels left behind. The world's text
// procedure is replaced by one that only appends its bytes to gDrawn, so no glyphs disturb the
// pixels. The handle count is taken after a first warm-up call and compared again in TearDown.
std::string gDrawn;

class QTDrawTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        EnterMovies();
        Rect bounds = {0, 0, 20, 20};
        ASSERT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, &bounds, nullptr, nullptr, 0));
        QTMLGetGWorld(&fSavedPort, &fSavedDevice);
        QTMLSetGWorld(fWorld, nullptr);
        QTMLEraseRect(&bounds);
        CQDProcs procs;
        QTMLSetStdCProcs(&procs);
        // A lambda without captures converts to a plain function pointer, which is why the bytes
        // go to a global and not to a fixture member.
        procs.textProc = [](short count, const void* text, Point, Point) {
            gDrawn.append(static_cast<const char*>(text), size_t(count));
        };
        QTMLSetPortGrafProcs(fWorld, &procs);
        // The shared window-manager world is made on first use and stays.
        Rect none = {0, 0, 0, 0};
        QTDrawText("", 0, &none, 0, dfDontDisplay);
        gDrawn.clear();
        fLive = LiveHandlesOfBothHeaps();
    }
    void TearDown() override {
        // Compared before the world is disposed, because the count was taken with the world alive.
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps()) << "the movie and its handles are gone";
        QTMLSetGWorld(fSavedPort, fSavedDevice);
        QTMLDisposeGWorld(fWorld);
        TBControl_Reset();
    }
    static RGBColor Pixel(short h, short v) {
        RGBColor c;
        QTMLGetCPixel(h, v, &c);
        return c;
    }

    GWorldPtr fWorld = nullptr;
    CGrafPtr fSavedPort = nullptr;
    GDHandle fSavedDevice = nullptr;
    long fLive = 0;
};

TEST_F(QTDrawTextTest, TheTextBoxIsDrawnInThePortsColoursOverTheDestination) {
    const RGBColor blue = {0, 0, 0xFFFF}, red = {0xFFFF, 0, 0};
    QTMLRGBBackColor(&blue);
    QTMLRGBForeColor(&red);
    // Top 5, left 4, bottom 10, right 16: the last pixel inside is (15, 9), so column 16 and row
    // 10 stay white.
    Rect where = {5, 4, 10, 16};
    ASSERT_EQ(noErr, QTDrawText("hello", 5, &where, 0, 0));
    EXPECT_EQ("hello", gDrawn);
    EXPECT_EQ(0xFFFF, int(Pixel(4, 5).blue));
    EXPECT_EQ(0, int(Pixel(4, 5).red));
    EXPECT_EQ(0, int(Pixel(15, 9).green));
    EXPECT_EQ(0xFFFF, int(Pixel(3, 5).green)) << "outside the destination nothing changes";
    EXPECT_EQ(0xFFFF, int(Pixel(16, 9).green));
    EXPECT_EQ(0xFFFF, int(Pixel(4, 10).green));
    RGBColor fore;
    QTMLGetForeColor(&fore);
    EXPECT_EQ(0xFFFF, int(fore.red)) << "the port keeps its colours";
    CGrafPtr port;
    GDHandle device;
    QTMLGetGWorld(&port, &device);
    EXPECT_EQ(fWorld, port);
}

TEST_F(QTDrawTextTest, KeyedTextLeavesTheBackground) {
    const RGBColor blue = {0, 0, 0xFFFF};
    QTMLRGBBackColor(&blue);
    Rect where = {2, 2, 8, 8};
    ASSERT_EQ(noErr, QTDrawText("k", 1, &where, 0, dfKeyedText));
    EXPECT_EQ("k", gDrawn);
    // White has full green and the blue back colour has none, so this shows that the box was not
    // filled.
    EXPECT_EQ(0xFFFF, int(Pixel(3, 3).green));
    EXPECT_EQ(paramErr, QTDrawText(nullptr, 3, &where, 0, 0));
}

} // namespace
