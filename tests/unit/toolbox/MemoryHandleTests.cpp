// The Memory Manager's handles and pointers: relocation on growth, lock state, MemError after every call,
// the copy and concatenation calls, and robustness against handles that are not live.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"

namespace {

// The tests watch three things together: the handle, which stays the same, the master pointer *h,
// which changes when a block moves, and MemError, which each call overwrites and which must
// therefore be read straight after the call it concerns.
class MemoryHandleTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }

    // The handle is exactly as long as the text, with no terminating zero, so its contents must be
    // read by size and not as a C string. Empty text gives a zero-size handle.
    static Handle HandleOf(const std::string& text) {
        Handle h = NewHandle(Size(text.size()));
        if (h && !text.empty()) std::memcpy(*h, text.data(), text.size());
        return h;
    }
    // Takes the length from the handle, so zero bytes inside it are kept. The handle must have a
    // block, and since GetHandleSize sets MemError, a test has to check MemError before calling
    // this.
    static std::string Contents(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }
    // Leaves MemError non-zero, so a following call is seen to set it.
    static void DirtyMemError() {
        GetHandleSize(nullptr);
        ASSERT_EQ(nilHandleErr, MemError());
    }
};

TEST_F(MemoryHandleTest, GrowingMovesTheBlockAndKeepsItsContents) {
    Handle h = HandleOf("abcdefgh");
    const Ptr before = *h;
    SetHandleSize(h, 4096);
    EXPECT_EQ(noErr, MemError());
    // Growth is required to move the block, so code that wrongly keeps a pointer across it shows
    // up instead of working by luck.
    EXPECT_NE(before, *h);
    EXPECT_EQ(4096, GetHandleSize(h));
    EXPECT_EQ(0, std::memcmp(*h, "abcdefgh", 8));
    DisposeHandle(h);
}

#if defined(__SANITIZE_ADDRESS__)
// What relocation is for: a pointer kept across growth, or a read past a shrunk size, is caught.
TEST_F(MemoryHandleTest, StalePointerAfterGrowthIsCaught) {
    Handle h = HandleOf("abcdefgh");
    // Reading through a volatile pointer keeps the compiler from dropping a load whose value is
    // not used.
    volatile const char* stale = *h;
    SetHandleSize(h, 64);
    // The bad read happens in a child process, so the handle is still intact in this one and is
    // disposed of as usual.
    EXPECT_DEATH((void)stale[0], "heap-use-after-free");
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, ReadPastAShrunkSizeIsCaught) {
    Handle h = NewHandle(64);
    SetHandleSize(h, 8);
    volatile const char* p = *h;
    // Offset 40 lies inside the original 64 bytes but beyond the 8 that remain. The block did not
    // move, so the read is caught only because the cut-off tail is poisoned.
    EXPECT_DEATH((void)p[40], "use-after-poison");
    DisposeHandle(h);
}
#endif

TEST_F(MemoryHandleTest, ShrinkingStaysInPlaceEvenWhenLocked) {
    Handle h = HandleOf("abcdefgh");
    HLock(h);
    const Ptr before = *h;
    // A lock forbids moving, not resizing. Shrinking leaves the block where it is, so it is
    // allowed.
    SetHandleSize(h, 3);
    EXPECT_EQ(noErr, MemError());
    EXPECT_EQ(before, *h);
    EXPECT_EQ("abc", Contents(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, LockedHandleCannotGrow) {
    Handle h = HandleOf("abcd");
    HLock(h);
    const Ptr before = *h;
    // One byte more is enough to be refused: growing means moving, which the lock forbids. The
    // same request succeeds after HUnlock.
    SetHandleSize(h, 5);
    EXPECT_EQ(memFullErr, MemError());
    EXPECT_EQ(before, *h);
    EXPECT_EQ("abcd", Contents(h));
    HUnlock(h);
    SetHandleSize(h, 5);
    EXPECT_EQ(noErr, MemError());
    EXPECT_EQ(5, GetHandleSize(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, AppendingToLockedHandleFailsAndLeavesIt) {
    Handle h = HandleOf("ab");
    HLock(h);
    // Appending has to grow the handle first, so it meets the same refusal as SetHandleSize, and
    // no part of the new text is written.
    EXPECT_EQ(memFullErr, PtrAndHand("cd", h, 2));
    EXPECT_EQ(memFullErr, MemError());
    EXPECT_EQ("ab", Contents(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, ZeroSizeHandleIsARealHandle) {
    Handle h = NewHandle(0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(noErr, MemError());
    // The master pointer is what tells a zero-size handle from an emptied one: here it is not
    // null, while EmptyHandle leaves it null.
    EXPECT_NE(nullptr, *h);
    EXPECT_EQ(0, GetHandleSize(h));
    EXPECT_EQ(noErr, MemError());
    EXPECT_TRUE(IsHandleValid(h));
    DisposeHandle(h);
    EXPECT_EQ(noErr, MemError());
}

TEST_F(MemoryHandleTest, NewHandleClearZeroesTheBlock) {
    Handle h = NewHandleClear(64);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(std::string(64, '\0'), Contents(h));
    DisposeHandle(h);
}

struct MemErrorCase {
    const char* name;
    std::function<void()> call;
    OSErr expected;
};

// The cases share h, locked and p and run in the order listed, so each relies on the state left by
// those before it.
TEST_F(MemoryHandleTest, EveryCallSetsMemError) {
    Handle h = HandleOf("0123456789");
    Handle locked = HandleOf("xy");
    HLock(locked);
    Ptr p = NewPtr(8);
    Handle out = nullptr;
    // h goes from 10 bytes to 20 and back to 10, is later replaced by "abc" and then extended by
    // "xy" to 5 bytes, which leaves room for the 2-byte moves at the end. HUnlock has to follow
    // HLock before h is moved, and locked must stay locked for its refusals.
    const std::vector<MemErrorCase> cases = {
        {"GetHandleSize", [&] { GetHandleSize(h); }, noErr},
        {"SetHandleSize grow", [&] { SetHandleSize(h, 20); }, noErr},
        {"SetHandleSize shrink", [&] { SetHandleSize(h, 10); }, noErr},
        {"SetHandleSize negative", [&] { SetHandleSize(h, -1); }, paramErr},
        {"SetHandleSize nil", [&] { SetHandleSize(nullptr, 4); }, nilHandleErr},
        {"SetHandleSize locked grow", [&] { SetHandleSize(locked, 100); }, memFullErr},
        {"HLock", [&] { HLock(h); }, noErr},
        {"HUnlock", [&] { HUnlock(h); }, noErr},
        {"HLock nil", [&] { HLock(nullptr); }, nilHandleErr},
        {"HGetState", [&] { HGetState(h); }, noErr},
        {"HSetState", [&] { HSetState(h, 0); }, noErr},
        {"HPurge", [&] { HPurge(h); }, noErr},
        {"HNoPurge", [&] { HNoPurge(h); }, noErr},
        {"MoveHHi", [&] { MoveHHi(h); }, noErr},
        {"MoveHHi locked", [&] { MoveHHi(locked); }, memLockedErr},
        {"EmptyHandle locked", [&] { EmptyHandle(locked); }, memPurErr},
        {"ReallocateHandle locked", [&] { ReallocateHandle(locked, 4); }, memLockedErr},
        {"IsHandleLocked", [&] { IsHandleLocked(h); }, noErr},
        {"NewHandle negative", [&] { NewHandle(-5); }, paramErr},
        {"DisposeHandle nil", [&] { DisposeHandle(nullptr); }, noErr},
        {"HandToHand nil place", [&] { HandToHand(nullptr); }, paramErr},
        {"PtrToHand negative", [&] { PtrToHand("a", &out, -1); }, paramErr},
        {"PtrToXHand", [&] { PtrToXHand("abc", h, 3); }, noErr},
        {"PtrAndHand nil", [&] { PtrAndHand("abc", nullptr, 3); }, nilHandleErr},
        {"HandAndHand", [&] { HandAndHand(locked, h); }, noErr},
        {"GetPtrSize", [&] { GetPtrSize(p); }, noErr},
        {"SetPtrSize grow", [&] { SetPtrSize(p, 9); }, memFullErr},
        {"SetPtrSize shrink", [&] { SetPtrSize(p, 4); }, noErr},
        {"GetPtrSize unknown", [&] { GetPtrSize(reinterpret_cast<Ptr>(&out)); }, paramErr},
        {"BlockMoveData", [&] { BlockMoveData("ab", *h, 2); }, noErr},
        {"BlockZero", [&] { BlockZero(*h, 2); }, noErr},
    };
    for (const MemErrorCase& c : cases) {
        // Sets an error first, so a call that succeeds without touching MemError is caught by the
        // noErr cases.
        DirtyMemError();
        c.call();
        EXPECT_EQ(c.expected, MemError()) << c.name;
    }
    HUnlock(locked);
    DisposeHandle(h);
    DisposeHandle(locked);
    DisposePtr(p);
}

TEST_F(MemoryHandleTest, HandlesThatAreNotLiveAreRefusedWithoutCrashing) {
    // Only the address is kept after disposal; the calls below must recognise it as no longer
    // live.
    Handle disposed = NewHandle(8);
    DisposeHandle(disposed);
    char storage[32] = {};
    Ptr master = storage;
    Handle fake = &master; // looks like a handle, was never one
    Ptr pointer = NewPtr(16);
    // A live block of the same Memory Manager, but one made as a pointer, so being known to the
    // manager is not enough to pass as a handle.
    Handle pointerAsHandle = reinterpret_cast<Handle>(pointer);

    // All three get the same answers: paramErr from the calls, neutral values from the queries.
    for (Handle bad : {disposed, fake, pointerAsHandle}) {
        // The size 0 would also be right for an empty but real handle, so MemError has to be read
        // to tell the two apart.
        EXPECT_EQ(0, GetHandleSize(bad));
        EXPECT_EQ(paramErr, MemError());
        SetHandleSize(bad, 100);
        EXPECT_EQ(paramErr, MemError());
        HLock(bad);
        EXPECT_EQ(paramErr, MemError());
        EXPECT_EQ(0, HGetState(bad));
        EXPECT_FALSE(IsHandleValid(bad));
        EXPECT_FALSE(IsHandleLocked(bad));
        EmptyHandle(bad);
        ReallocateHandle(bad, 4);
        EXPECT_EQ(paramErr, MemError());
        Handle copy = bad;
        EXPECT_EQ(paramErr, HandToHand(&copy));
        // A refused HandToHand leaves the caller's variable as it was, so the original handle is
        // not lost.
        EXPECT_EQ(bad, copy);
        EXPECT_EQ(paramErr, PtrAndHand("x", bad, 1));
        // Disposing of a dead handle is an error, whereas disposing of a null one is accepted with
        // noErr.
        DisposeHandle(bad);
        EXPECT_EQ(paramErr, MemError());
        EXPECT_EQ(-1, TBMem_HandleHeap(bad));
    }
    EXPECT_EQ(storage, master); // nothing was written through the fake handle
    DisposePtr(pointer);
}

TEST_F(MemoryHandleTest, StateBitsAreLockedPurgeableAndResource) {
    Handle h = NewHandle(4);
    EXPECT_EQ(0, HGetState(h));
    HLock(h);
    // HGetState answers a signed byte, in which 0x80 is -128; without the cast it would not equal
    // the positive 0x80.
    EXPECT_EQ(0x80, UInt8(HGetState(h)));
    EXPECT_TRUE(IsHandleLocked(h));
    HPurge(h);
    // The bits are independent: locked 0x80 and purgeable 0x40 together make 0xC0.
    EXPECT_EQ(0xC0, UInt8(HGetState(h)));
    // HSetState replaces both bits at once: 0xC0 becomes 0 here, since neither the lock nor the
    // purge bit is in 0x20.
    HSetState(h, SInt8(0x20)); // the resource bit is the Resource Manager's, not the caller's
    EXPECT_EQ(0, HGetState(h));
    HSetState(h, SInt8(0x80));
    EXPECT_TRUE(IsHandleLocked(h));
    HNoPurge(h);
    HUnlock(h);
    EXPECT_EQ(0, HGetState(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, SavedStateRestoresTheLock) {
    Handle h = NewHandle(4);
    const SInt8 saved = HGetState(h);
    HLock(h);
    // Restoring the saved state rather than calling HUnlock keeps a lock that was already there
    // when the state was saved.
    HSetState(h, saved);
    EXPECT_FALSE(IsHandleLocked(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, EmptiedHandleHasNoBlockUntilReallocated) {
    Handle h = HandleOf("abc");
    EmptyHandle(h);
    EXPECT_EQ(noErr, MemError());
    EXPECT_EQ(nullptr, *h);
    EXPECT_TRUE(IsHandleValid(h));
    // The size is 0 as for a zero-size handle, but MemError is nilHandleErr, since there is no
    // block behind the handle.
    EXPECT_EQ(0, GetHandleSize(h));
    EXPECT_EQ(nilHandleErr, MemError());
    Handle copy = h;
    EXPECT_EQ(nilHandleErr, HandToHand(&copy));
    // Gives the same handle a fresh block of 10 bytes, so copies of the handle held elsewhere
    // become usable again. The old contents do not come back.
    ReallocateHandle(h, 10);
    EXPECT_EQ(noErr, MemError());
    ASSERT_NE(nullptr, *h);
    EXPECT_EQ(10, GetHandleSize(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, MoveHHiAndHLockHiMoveAnUnlockedBlock) {
    Handle h = HandleOf("move me");
    Ptr before = *h;
    MoveHHi(h);
    EXPECT_NE(before, *h);
    EXPECT_EQ("move me", Contents(h));
    // Taken again after the move, so that the next comparison is about HLockHi alone.
    before = *h;
    // Moves the block first and locks it afterwards; in the other order the lock would prevent the
    // move.
    HLockHi(h);
    EXPECT_TRUE(IsHandleLocked(h));
    EXPECT_NE(before, *h);
    before = *h;
    HLockHi(h); // already locked: stays
    EXPECT_EQ(before, *h);
    EXPECT_EQ("move me", Contents(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, HandToHandMakesAnIndependentCopy) {
    Handle original = HandleOf("payload");
    // HandToHand reads the handle to copy from this variable and writes the new one back into it,
    // so the original has to be kept in another.
    Handle copy = original;
    ASSERT_EQ(noErr, HandToHand(&copy));
    ASSERT_NE(original, copy);
    EXPECT_NE(*original, *copy);
    EXPECT_EQ("payload", Contents(copy));
    (*copy)[0] = 'P';
    EXPECT_EQ("payload", Contents(original));
    DisposeHandle(original);
    DisposeHandle(copy);
}

TEST_F(MemoryHandleTest, PtrCallsBuildAndExtendHandles) {
    Handle h = nullptr;
    ASSERT_EQ(noErr, PtrToHand("abc", &h, 3));
    EXPECT_EQ("abc", Contents(h));
    ASSERT_EQ(noErr, PtrAndHand("de", h, 2));
    EXPECT_EQ("abcde", Contents(h));
    // Replaces the contents rather than appending: the 5 bytes "abcde" become the 2 bytes "xy".
    ASSERT_EQ(noErr, PtrToXHand("xy", h, 2));
    EXPECT_EQ("xy", Contents(h));
    Handle tail = HandleOf("123");
    // The source comes first and the destination second; only the destination changes.
    ASSERT_EQ(noErr, HandAndHand(tail, h));
    EXPECT_EQ("xy123", Contents(h));
    EXPECT_EQ("123", Contents(tail));
    DisposeHandle(h);
    DisposeHandle(tail);
}

TEST_F(MemoryHandleTest, AppendingAHandleOrItsOwnBytesToItselfWorks) {
    Handle h = HandleOf("abc");
    // Source and destination are one handle, so the source length has to be fixed at 3 before
    // growth makes it 6.
    ASSERT_EQ(noErr, HandAndHand(h, h));
    EXPECT_EQ("abcabc", Contents(h));
    // The source lies in the block that moves when the handle grows.
    ASSERT_EQ(noErr, PtrAndHand(*h + 1, h, 2));
    // The two bytes at offset 1 are "bc". They have to be found again after the move, or the
    // append would read from the block that was given up.
    EXPECT_EQ("abcabcbc", Contents(h));
    DisposeHandle(h);
}

TEST_F(MemoryHandleTest, PointersCannotGrowButCanShrink) {
    Ptr p = NewPtrClear(32);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(std::string(32, '\0'), std::string(p, 32));
    EXPECT_EQ(32, GetPtrSize(p));
    // The caller holds the block's address itself, with no master pointer to update, so a pointer
    // block cannot be moved and growing is refused, with the size kept at 32.
    SetPtrSize(p, 64);
    EXPECT_EQ(memFullErr, MemError());
    EXPECT_EQ(32, GetPtrSize(p));
    SetPtrSize(p, 8);
    EXPECT_EQ(noErr, MemError());
    EXPECT_EQ(8, GetPtrSize(p));
    DisposePtr(p);
    EXPECT_EQ(noErr, MemError());
    DisposePtr(nullptr);
    EXPECT_EQ(noErr, MemError());
    DisposePtr(p); // no longer live
    EXPECT_EQ(paramErr, MemError());
}

// The offsets and the count apply to the 12 letters "abcdefghijkl".
struct MoveCase {
    const char* name;
    int src;
    int dst;
    int count;
    const char* expected;
};

// In the forward case "abcdef" lands at offset 2, giving "ab" + "abcdef" + "ijkl". Copying byte by
// byte from the front would overwrite the source before reading it and give "ababababijkl".
TEST_F(MemoryHandleTest, BlockMoveHandlesOverlapBothWays) {
    const std::vector<MoveCase> cases = {
        {"forward overlap", 0, 2, 6, "ababcdefijkl"},
        {"backward overlap", 2, 0, 6, "cdefghghijkl"},
        {"disjoint", 0, 8, 4, "abcdefghabcd"},
        {"nothing", 0, 4, 0, "abcdefghijkl"},
    };
    for (const MoveCase& c : cases) {
        // Made afresh for each case, since the moves change it in place.
        char buffer[] = "abcdefghijkl";
        BlockMove(buffer + c.src, buffer + c.dst, c.count);
        EXPECT_STREQ(c.expected, buffer) << c.name;
        char data[] = "abcdefghijkl";
        BlockMoveData(data + c.src, data + c.dst, c.count);
        EXPECT_STREQ(c.expected, data) << c.name;
    }
    char zeroed[] = "abcdef";
    BlockZero(zeroed + 1, 3);
    // The result holds zero bytes, where a string comparison would stop, so all six bytes are
    // compared as memory.
    EXPECT_EQ(0, std::memcmp(zeroed, "a\0\0\0ef", 6));
}

} // namespace
