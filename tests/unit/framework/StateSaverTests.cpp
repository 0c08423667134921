// The scoped state savers of QuickTime's layers and the host's QuickDraw: each puts back what it
// recorded on every way out of its scope, nested savers unwind in order (the host's handle locker and
// resource-file setter, which every build has, are tested in HostStateSaverTests).
#include <gtest/gtest.h>

#include <stdexcept>

#include "QTML.h"
#include "ToolboxControl.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"
#include "tests/unit/framework/LockCases.h"

namespace {

// Puts each saver in an inner block, changes the state it guards and checks after the block that
// the earlier state is back. Small offscreen worlds serve as the ports to switch between, and
// helpers read the current port of either QuickDraw. State must be read through the layer whose
// saver is tested, since the host's and QuickTime's can be separate.
class StateSaver : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

// A square world, 32 bits deep, which the caller has to dispose of. A failure is recorded as a
// test failure and the world is still returned.
GWorldPtr NewWorld(short size = 8) {
    GWorldPtr w = nullptr;
    Rect r = {0, 0, size, size};
    EXPECT_EQ(noErr, NewGWorld(&w, 32, &r, nullptr, nullptr, 0));
    return w;
}

GrafPtr CurrentPort() {
    GrafPtr p;
    GetPort(&p);
    return p;
}

// The same in QuickTime's QuickDraw.
GWorldPtr QTWorld(short size = 8) {
    GWorldPtr w = nullptr;
    Rect r = {0, 0, size, size};
    EXPECT_EQ(noErr, QTMLNewGWorld(&w, 32, &r, nullptr, nullptr, 0));
    return w;
}

GrafPtr QTCurrentPort() {
    GrafPtr p;
    QTMLGetPort(&p);
    return p;
}

// The QuickTime counterpart of kHostMemory, so that the shared cases make, lock and test their
// handles in the layer the locker works on.
const MemoryLayer kQTMLMemory = {QTMLNewHandle, QTMLHLock, QTMLHUnlock, QTMLDisposeHandle,
                                 IsQTMLHandleLocked};

TEST_F(StateSaver, QuickTimeHandleLockersLeaveTheLockAsTheyFoundIt) {
    RunLockCases<SQTMLHandleLocker>(kQTMLMemory);
}

// The SQTML savers act on QuickTime's QuickDraw, the others on the host's (one QuickDraw on the Mac,
// two on 32-bit Windows): each is checked through its own layer's calls.
TEST_F(StateSaver, PortSettersNestAndRestoreInReverseOrder) {
    GWorldPtr a = QTWorld(), b = QTWorld();
    const GrafPtr start = QTCurrentPort();
    {
        SQTMLPortSetter first(a);
        EXPECT_EQ(a, QTCurrentPort());
        {
            SQTMLPortSetter second(b);
            EXPECT_EQ(b, QTCurrentPort());
        }
        // A setter restores the port that was current when it was built. Leaving the inner block
        // therefore leads back to a, and only the outer one leads back to the start.
        EXPECT_EQ(a, QTCurrentPort());
    }
    EXPECT_EQ(start, QTCurrentPort());
    QTMLDisposeGWorld(a);
    QTMLDisposeGWorld(b);

    GWorldPtr c = NewWorld(), d = NewWorld();
    const GrafPtr hostStart = CurrentPort();
    {
        SPortSetter first(c);
        EXPECT_EQ(c, CurrentPort());
        {
            SPortSetter second(d);
            EXPECT_EQ(d, CurrentPort());
        }
        EXPECT_EQ(c, CurrentPort());
    }
    EXPECT_EQ(hostStart, CurrentPort());
    DisposeGWorld(c);
    DisposeGWorld(d);
}

TEST_F(StateSaver, GWorldSetterRestoresWorldAndDeviceWhenAnExceptionLeavesTheScope) {
    GWorldPtr world = QTWorld();
    CGrafPtr startPort;
    GDHandle startDevice;
    // Port and device are recorded together because the setter changes both.
    QTMLGetGWorld(&startPort, &startDevice);
    try {
        SQTMLGWorldSetter setter(world, nullptr);
        CGrafPtr port;
        GDHandle device;
        QTMLGetGWorld(&port, &device);
        EXPECT_EQ(world, port);
        // The setter was given a null device, yet the current device must be the world's own.
        EXPECT_EQ(QTMLGetGWorldDevice(world), device);
        // The setter is destroyed while the stack unwinds, before the handler is entered, so the
        // checks after it see the restored state.
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    CGrafPtr port;
    GDHandle device;
    QTMLGetGWorld(&port, &device);
    EXPECT_EQ(startPort, port);
    EXPECT_EQ(startDevice, device);
    QTMLDisposeGWorld(world);
}

TEST_F(StateSaver, PixelsStateGivesBackTheEarlierLockAndPurgeState) {
    GWorldPtr world = QTWorld();
    PixMapHandle pm = QTMLGetGWorldPixMap(world);
    // Makes the pixels purgeable first, so that the state to be restored differs from the one set
    // inside the block.
    QTMLAllowPurgePixels(pm);
    const GWorldFlags before = QTMLGetPixelsState(pm);
    {
        SQTMLPixelsState state(world);
        EXPECT_EQ(before, QTMLGetPixelsState(pm)) << "it records, it does not lock";
        QTMLLockPixels(pm);
        QTMLNoPurgePixels(pm);
        // Equality with pixelsLocked alone shows that the lock is on and the purgeable flag is
        // off.
        EXPECT_EQ(GWorldFlags(pixelsLocked), QTMLGetPixelsState(pm));
    }
    EXPECT_EQ(before, QTMLGetPixelsState(pm));
    { SQTMLPixelsState none(nullptr); }
    QTMLDisposeGWorld(world);
}

TEST_F(StateSaver, ColorAndTextStatesPutThePortsSettingsBack) {
    GWorldPtr world = QTWorld();
    // The colour and text calls below act on the current port, so the world must be made current
    // before its settings are given.
    SQTMLPortSetter port(world);
    const RGBColor fore = {1, 2, 3}, back = {4, 5, 6}, other = {7, 8, 9};
    QTMLRGBForeColor(&fore);
    QTMLRGBBackColor(&back);
    QTMLTextFont(4);
    QTMLTextSize(9);
    QTMLTextFace(bold);
    QTMLTextMode(srcOr);
    {
        // Neither saver takes a port; they record the settings of the current one, so they have to
        // be built before the changes.
        SQTMLColorState colors;
        SQTMLTextState text;
        QTMLRGBForeColor(&other);
        QTMLRGBBackColor(&other);
        QTMLTextFont(21);
        QTMLTextSize(24);
        QTMLTextFace(italic | underline);
        QTMLTextMode(srcCopy);
    }
    RGBColor c;
    QTMLGetForeColor(&c);
    // The three components of each colour differ, so red, blue and green also show that none was
    // swapped.
    EXPECT_EQ(fore.red, c.red);
    EXPECT_EQ(fore.blue, c.blue);
    QTMLGetBackColor(&c);
    EXPECT_EQ(back.green, c.green);
    EXPECT_EQ(4, QTMLGetPortTextFont(world));
    EXPECT_EQ(9, QTMLGetPortTextSize(world));
    EXPECT_EQ(bold, QTMLGetPortTextFace(world));
    EXPECT_EQ(srcOr, QTMLGetPortTextMode(world));
    QTMLDisposeGWorld(world);
}

TEST_F(StateSaver, HostTextStatePutsTheHostPortsSettingsBack) {
    GWorldPtr world = NewWorld();
    SPortSetter port(world);
    TextFont(4);
    TextSize(9);
    TextFace(bold);
    TextMode(srcOr);
    {
        // The same check on the host's own port, for font, size, face and mode; all four are
        // changed, so each has to be restored by the saver.
        STextState text;
        TextFont(21);
        TextSize(24);
        TextFace(italic | underline);
        TextMode(srcCopy);
    }
    EXPECT_EQ(4, GetPortTextFont(world));
    EXPECT_EQ(9, GetPortTextSize(world));
    EXPECT_EQ(bold, GetPortTextFace(world));
    EXPECT_EQ(srcOr, GetPortTextMode(world));
}

TEST_F(StateSaver, WindowManagerPortSetterUsesTheSharedWorld) {
    const GrafPtr start = QTCurrentPort();
    GrafPtr first, second;
    {
        SQTMLWMgrPortSetter setter;
        first = QTCurrentPort();
    }
    EXPECT_EQ(start, QTCurrentPort());
    {
        SQTMLWMgrPortSetter setter;
        second = QTCurrentPort();
    }
    // Two setters, one after the other, must lead to the same port.
    EXPECT_EQ(first, second) << "one shared world for the whole load";
    Rect bounds;
    // Both setters are gone by now, so the world has to outlive them for its bounds and depth to
    // be read.
    QTMLGetPortBounds(first, &bounds);
    EXPECT_EQ(32, bounds.right);
    EXPECT_EQ(32, bounds.bottom);
    EXPECT_EQ(32, (**QTMLGetGWorldPixMap(first)).pixelSize);
}

} // namespace
