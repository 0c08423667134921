// The lock cases a handle locker must meet, run through one memory layer's calls: the tests of the
// host's locker and of QuickTime's share them.
#pragma once

#include <gtest/gtest.h>

#include "MacMemory.h"

struct LockCase {
    const char* name;
    bool lockedBefore;
    int insideAction; // 0 nothing, 1 unlock, 2 lock
    bool lockedInside;
    bool lockedAfter;
};

inline const LockCase kLockCases[] = {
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
inline const MemoryLayer kHostMemory = {NewHandle, HLock, HUnlock, DisposeHandle, IsHandleLocked};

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
