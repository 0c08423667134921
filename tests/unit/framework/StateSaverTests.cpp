// The scoped state savers: each puts back what it recorded on every way out of its scope, nested
// savers unwind in order, and the lockers restore a handle's lock in both directions.
#include <gtest/gtest.h>

#include <stdexcept>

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

template <class Locker> void RunLockCases(Boolean (*isLocked)(Handle)) {
    for (const LockCase& c : kLockCases) {
        Handle h = NewHandle(16);
        if (c.lockedBefore) HLock(h);
        {
            Locker locker(h);
            if (c.insideAction == 1) HUnlock(h);
            if (c.insideAction == 2) HLock(h);
            EXPECT_EQ(c.lockedInside, isLocked(h) != 0) << c.name;
        }
        EXPECT_EQ(c.lockedAfter, isLocked(h) != 0) << c.name;
        DisposeHandle(h);
    }
    Locker none(nullptr); // does nothing at either end
}

TEST_F(StateSaver, HandleLockersLeaveTheLockAsTheyFoundIt) {
    RunLockCases<SQTMLHandleLocker>(IsQTMLHandleLocked);
    RunLockCases<SHandleLocker>(IsHandleLocked);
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

TEST_F(StateSaver, PortSettersNestAndRestoreInReverseOrder) {
    GWorldPtr a = NewWorld(), b = NewWorld();
    const GrafPtr start = CurrentPort();
    {
        SQTMLPortSetter first(a);
        EXPECT_EQ(a, CurrentPort());
        {
            SPortSetter second(b);
            EXPECT_EQ(b, CurrentPort());
        }
        EXPECT_EQ(a, CurrentPort());
    }
    EXPECT_EQ(start, CurrentPort());
    DisposeGWorld(a);
    DisposeGWorld(b);
}

TEST_F(StateSaver, GWorldSetterRestoresWorldAndDeviceWhenAnExceptionLeavesTheScope) {
    GWorldPtr world = NewWorld();
    CGrafPtr startPort;
    GDHandle startDevice;
    GetGWorld(&startPort, &startDevice);
    try {
        SQTMLGWorldSetter setter(world, nullptr);
        CGrafPtr port;
        GDHandle device;
        GetGWorld(&port, &device);
        EXPECT_EQ(world, port);
        EXPECT_EQ(GetGWorldDevice(world), device);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    CGrafPtr port;
    GDHandle device;
    GetGWorld(&port, &device);
    EXPECT_EQ(startPort, port);
    EXPECT_EQ(startDevice, device);
    DisposeGWorld(world);
}

TEST_F(StateSaver, PixelsStateGivesBackTheEarlierLockAndPurgeState) {
    GWorldPtr world = NewWorld();
    PixMapHandle pm = GetGWorldPixMap(world);
    AllowPurgePixels(pm);
    const GWorldFlags before = GetPixelsState(pm);
    {
        SQTMLPixelsState state(world);
        EXPECT_EQ(before, GetPixelsState(pm)) << "it records, it does not lock";
        LockPixels(pm);
        NoPurgePixels(pm);
        EXPECT_EQ(GWorldFlags(pixelsLocked), GetPixelsState(pm));
    }
    EXPECT_EQ(before, GetPixelsState(pm));
    { SQTMLPixelsState none(nullptr); }
    DisposeGWorld(world);
}

TEST_F(StateSaver, ColorAndTextStatesPutThePortsSettingsBack) {
    GWorldPtr world = NewWorld();
    SQTMLPortSetter port(world);
    const RGBColor fore = {1, 2, 3}, back = {4, 5, 6}, other = {7, 8, 9};
    RGBForeColor(&fore);
    RGBBackColor(&back);
    TextFont(4);
    TextSize(9);
    TextFace(bold);
    TextMode(srcOr);
    {
        SQTMLColorState colors;
        SQTMLTextState text;
        STextState hostText;
        RGBForeColor(&other);
        RGBBackColor(&other);
        TextFont(21);
        TextSize(24);
        TextFace(italic | underline);
        TextMode(srcCopy);
    }
    RGBColor c;
    GetForeColor(&c);
    EXPECT_EQ(fore.red, c.red);
    EXPECT_EQ(fore.blue, c.blue);
    GetBackColor(&c);
    EXPECT_EQ(back.green, c.green);
    EXPECT_EQ(4, GetPortTextFont(world));
    EXPECT_EQ(9, GetPortTextSize(world));
    EXPECT_EQ(bold, GetPortTextFace(world));
    EXPECT_EQ(srcOr, GetPortTextMode(world));
}

TEST_F(StateSaver, WindowManagerPortSetterUsesTheSharedWorld) {
    const GrafPtr start = CurrentPort();
    GrafPtr first, second;
    {
        SQTMLWMgrPortSetter setter;
        first = CurrentPort();
    }
    EXPECT_EQ(start, CurrentPort());
    {
        SQTMLWMgrPortSetter setter;
        second = CurrentPort();
    }
    EXPECT_EQ(first, second) << "one shared world for the whole load";
    Rect bounds;
    GetPortBounds(first, &bounds);
    EXPECT_EQ(32, bounds.right);
    EXPECT_EQ(32, bounds.bottom);
    EXPECT_EQ(32, GetPixDepth(GetGWorldPixMap(first)));
}

} // namespace
