// The Memory Manager's test controls: injected allocation failures (which calls count as allocations,
// and that a failed call leaves its inputs alone), live-block counts, heap ids and the stack answer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"

namespace {

// Each test starts from reset controls and ends with injection switched off, so an armed failure
// that a test did not use up cannot hit an allocation made outside it.
class MemoryControlTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBMem_FailAllocations(0, 0); }
};

TEST_F(MemoryControlTest, FailureStartsAfterTheGivenNumberOfAllocations) {
    // The first number is how many allocations still succeed, the second how many then fail. With
    // 2 and 1, a and b succeed, c fails and d succeeds again.
    TBMem_FailAllocations(2, 1);
    Handle a = NewHandle(4);
    Handle b = NewHandle(4);
    Handle c = NewHandle(4);
    // MemError reports on the latest call alone, so it has to be read before d is allocated.
    EXPECT_EQ(memFullErr, MemError());
    Handle d = NewHandle(4);
    EXPECT_NE(nullptr, a);
    EXPECT_NE(nullptr, b);
    EXPECT_EQ(nullptr, c);
    EXPECT_NE(nullptr, d);
    DisposeHandle(a);
    DisposeHandle(b);
    DisposeHandle(d);
}

TEST_F(MemoryControlTest, CountMinusOneFailsEveryAllocationUntilReset) {
    // A count of -1 never runs out, so the failures last until the controls are reset.
    TBMem_FailAllocations(0, -1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(nullptr, NewPtr(1));
        EXPECT_EQ(memFullErr, MemError());
    }
    TBControl_Reset();
    Ptr p = NewPtr(1);
    EXPECT_NE(nullptr, p);
    DisposePtr(p);
}

struct AllocationCase {
    const char* name;
    // Runs the call with injection armed against `h` (a live 4-byte handle holding "abcd"); answers the
    // error.
    std::function<OSErr(Handle h)> call;
};

// The cases share one pattern: arm a single failure, make one call, then check that the error is
// reported, nothing was leaked and the handle kept its size and bytes.
TEST_F(MemoryControlTest, EveryAllocatingCallFailsWithMemFullAndLeavesItsHandle) {
    const std::vector<AllocationCase> cases = {
        {"NewHandle", [](Handle) { return NewHandle(8) ? noErr : MemError(); }},
        {"NewHandleClear", [](Handle) { return NewHandleClear(8) ? noErr : MemError(); }},
        {"NewPtr", [](Handle) { return NewPtr(8) ? noErr : MemError(); }},
        {"NewPtrClear", [](Handle) { return NewPtrClear(8) ? noErr : MemError(); }},
        {"SetHandleSize grow",
         [](Handle h) {
             // SetHandleSize returns nothing, so its error can be had from MemError alone.
             SetHandleSize(h, 100);
             return MemError();
         }},
        {"HandToHand",
         [](Handle h) {
             // HandToHand overwrites its argument with the copy on success. A local variable is
             // passed so that the check below can see it unchanged after the failure.
             Handle c = h;
             OSErr e = HandToHand(&c);
             EXPECT_EQ(h, c);
             return e;
         }},
        {"PtrToHand",
         [](Handle) {
             Handle n = nullptr;
             return PtrToHand("xyz", &n, 3);
         }},
        {"PtrToXHand grow", [](Handle h) { return PtrToXHand("123456", h, 6); }},
        {"PtrAndHand", [](Handle h) { return PtrAndHand("e", h, 1); }},
        {"HandAndHand", [](Handle h) { return HandAndHand(h, h); }},
    };
    for (const AllocationCase& c : cases) {
        Handle h = NewHandle(4);
        std::memcpy(*h, "abcd", 4);
        // Counted after h exists and before the failure is armed, so a difference later can come
        // only from the call under test.
        const long handles = TBMem_LiveHandles();
        const long pointers = TBMem_LivePointers();
        TBMem_FailAllocations(0, 1);
        EXPECT_EQ(memFullErr, c.call(h)) << c.name;
        // Has to precede GetHandleSize, which sets MemError itself.
        EXPECT_EQ(memFullErr, MemError()) << c.name;
        EXPECT_EQ(handles, TBMem_LiveHandles()) << c.name;
        EXPECT_EQ(pointers, TBMem_LivePointers()) << c.name;
        EXPECT_EQ(4, GetHandleSize(h)) << c.name;
        EXPECT_EQ(0, std::memcmp(*h, "abcd", 4)) << c.name;
        // Disarms even if the call did not use the failure up; otherwise the next round's
        // NewHandle would fail and the memcpy would go through a null handle.
        TBMem_FailAllocations(0, 0);
        DisposeHandle(h);
    }
}

TEST_F(MemoryControlTest, ShrinkingAndReadingDoNotCountAsAllocations) {
    Handle h = NewHandle(16);
    // One failure stays armed across the calls below. If one of them counted as an allocation it
    // would use the failure up, and the NewHandle at the end would succeed.
    TBMem_FailAllocations(0, 1);
    SetHandleSize(h, 8);
    EXPECT_EQ(noErr, MemError());
    // Three bytes go into an 8-byte handle, so this shrinks the block in place and needs no new
    // memory.
    EXPECT_EQ(noErr, PtrToXHand("abc", h, 3));
    GetHandleSize(h);
    HLock(h);
    HUnlock(h);
    EXPECT_EQ(nullptr, NewHandle(1)); // the armed failure is still waiting
    DisposeHandle(h);
}

TEST_F(MemoryControlTest, ReallocateHandleFailureLeavesAnEmptyHandle) {
    Handle h = NewHandle(4);
    TBMem_FailAllocations(0, 1);
    // The old block is given up before the new one is requested, so on failure the contents are
    // gone. SetHandleSize differs: it keeps the old block when it cannot grow.
    ReallocateHandle(h, 8);
    EXPECT_EQ(memFullErr, MemError());
    EXPECT_TRUE(IsHandleValid(h));
    EXPECT_EQ(nullptr, *h);
    DisposeHandle(h);
}

TEST_F(MemoryControlTest, LiveCountsFollowCreationAndDisposal) {
    const long handles = TBMem_LiveHandles();
    const long pointers = TBMem_LivePointers();
    Handle a = NewHandle(1);
    Handle b = a;
    // b starts as the same handle as a and is replaced by a copy, so two handles are live after
    // this and both need disposing of.
    HandToHand(&b);
    Ptr p = NewPtr(3);
    EXPECT_EQ(handles + 2, TBMem_LiveHandles());
    EXPECT_EQ(pointers + 1, TBMem_LivePointers());
    EmptyHandle(a); // an empty handle is still live
    EXPECT_EQ(handles + 2, TBMem_LiveHandles());
    DisposeHandle(a);
    DisposeHandle(b);
    DisposePtr(p);
    EXPECT_EQ(handles, TBMem_LiveHandles());
    EXPECT_EQ(pointers, TBMem_LivePointers());
}

TEST_F(MemoryControlTest, HandlesCarryTheHeapOfTheirLibraryCopy) {
    EXPECT_EQ(1, TBMem_HeapID());
    Handle h = NewHandle(2);
    EXPECT_EQ(TBMem_HeapID(), TBMem_HandleHeap(h));
    DisposeHandle(h);
    // After disposal h serves as a bare address to look up. A handle that is not live has no heap,
    // and the answer is -1, as it is for null.
    EXPECT_EQ(-1, TBMem_HandleHeap(h));
    EXPECT_EQ(-1, TBMem_HandleHeap(nullptr));
}

TEST_F(MemoryControlTest, StackSpaceAnswersTheSettableFreeStack) {
    EXPECT_EQ(512 * 1024, StackSpace());
    TBMem_SetStackSpace(12345);
    EXPECT_EQ(12345, StackSpace());
    // The reset restores the default answer as well as clearing injected failures, so a value set
    // in one test does not carry over to the next.
    TBControl_Reset();
    EXPECT_EQ(512 * 1024, StackSpace());
}

} // namespace
