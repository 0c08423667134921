// The scoped state savers: each puts back what it recorded on every way out of its scope, nested
// savers unwind in order, and the lockers restore a handle's lock in both directions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "QTML.h"
#include "ToolboxControl.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"

namespace {

class StateSaver : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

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

struct LockCase {
    const char* name;
    bool lockedBefore;
    int insideAction; // 0 nothing, 1 unlock, 2 lock
    bool lockedInside;
    bool lockedAfter;
};

const LockCase kLockCases[] = {
    {"unlocked: locked inside, unlocked after", false, 0, true, false},
    {"locked, unlocked by the scope: locked again after", true, 1, false, true},
    {"unlocked, locked by the scope itself: still unlocked after", false, 2, true, false},
    {"locked and left alone: stays locked", true, 0, true, true},
};

// One layer's memory calls: the host's, or QuickTime's (a locker is given handles of its own layer).
struct MemoryLayer {
    Handle (*make)(Size);
    void (*lock)(Handle);
    void (*unlock)(Handle);
    void (*dispose)(Handle);
    Boolean (*isLocked)(Handle);
};
const MemoryLayer kHostMemory = {NewHandle, HLock, HUnlock, DisposeHandle, IsHandleLocked};
const MemoryLayer kQTMLMemory = {QTMLNewHandle, QTMLHLock, QTMLHUnlock, QTMLDisposeHandle,
                                 IsQTMLHandleLocked};

template <class Locker> void RunLockCases(const MemoryLayer& m) {
    for (const LockCase& c : kLockCases) {
        Handle h = m.make(16);
        if (c.lockedBefore) m.lock(h);
        {
            Locker locker(h);
            if (c.insideAction == 1) m.unlock(h);
            if (c.insideAction == 2) m.lock(h);
            EXPECT_EQ(c.lockedInside, m.isLocked(h) != 0) << c.name;
        }
        EXPECT_EQ(c.lockedAfter, m.isLocked(h) != 0) << c.name;
        m.dispose(h);
    }
    Locker none(nullptr); // does nothing at either end
}

TEST_F(StateSaver, HandleLockersLeaveTheLockAsTheyFoundIt) {
    RunLockCases<SQTMLHandleLocker>(kQTMLMemory);
    RunLockCases<SHandleLocker>(kHostMemory);
}

TEST_F(StateSaver, ResFileSetterSwitchesOnlyWhenTheFileDiffers) {
    // A failed look-up leaves ResError set; a UseResFile call would clear it.
    GetResource(FOUR_CHAR_CODE("none"), 1);
    ASSERT_NE(noErr, ResError());
    {
        SResFileSetter same(CurResFile());
        EXPECT_NE(noErr, ResError()) << "no UseResFile when the file is already current";
    }
    EXPECT_NE(noErr, ResError()) << "nor on the way out";
    const short current = CurResFile();
    {
        SResFileSetter other(short(current + 77)); // not open: UseResFile refuses it
        EXPECT_EQ(resFNotFound, ResError()) << "a different file is made current";
    }
    EXPECT_EQ(current, CurResFile());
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
    QTMLGetGWorld(&startPort, &startDevice);
    try {
        SQTMLGWorldSetter setter(world, nullptr);
        CGrafPtr port;
        GDHandle device;
        QTMLGetGWorld(&port, &device);
        EXPECT_EQ(world, port);
        EXPECT_EQ(QTMLGetGWorldDevice(world), device);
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
    QTMLAllowPurgePixels(pm);
    const GWorldFlags before = QTMLGetPixelsState(pm);
    {
        SQTMLPixelsState state(world);
        EXPECT_EQ(before, QTMLGetPixelsState(pm)) << "it records, it does not lock";
        QTMLLockPixels(pm);
        QTMLNoPurgePixels(pm);
        EXPECT_EQ(GWorldFlags(pixelsLocked), QTMLGetPixelsState(pm));
    }
    EXPECT_EQ(before, QTMLGetPixelsState(pm));
    { SQTMLPixelsState none(nullptr); }
    QTMLDisposeGWorld(world);
}

TEST_F(StateSaver, ColorAndTextStatesPutThePortsSettingsBack) {
    GWorldPtr world = QTWorld();
    SQTMLPortSetter port(world);
    const RGBColor fore = {1, 2, 3}, back = {4, 5, 6}, other = {7, 8, 9};
    QTMLRGBForeColor(&fore);
    QTMLRGBBackColor(&back);
    QTMLTextFont(4);
    QTMLTextSize(9);
    QTMLTextFace(bold);
    QTMLTextMode(srcOr);
    {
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
    EXPECT_EQ(first, second) << "one shared world for the whole load";
    Rect bounds;
    QTMLGetPortBounds(first, &bounds);
    EXPECT_EQ(32, bounds.right);
    EXPECT_EQ(32, bounds.bottom);
    EXPECT_EQ(32, (**QTMLGetGWorldPixMap(first)).pixelSize);
}

} // namespace
