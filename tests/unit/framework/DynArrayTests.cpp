// CDynArray: positions from 1, clamped insertion, removal, the nested lock and failed resizes.
#include <gtest/gtest.h>

#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/utils/CDynArray.h"

namespace {

// Test bodies keep their arrays as locals, so these are destroyed before TearDown runs. A handle
// still counted there was left behind by the array.
class DynArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset first, then count: the baseline must describe the state in which the test body
        // starts.
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
    }
    void TearDown() override {
        EXPECT_EQ(fLive, TBMem_LiveHandles()) << "the array disposes its handle";
        TBControl_Reset();
    }
    long fLive = 0;
};

// Reads the array back through GetNthItem, positions 1 to GetCount() inclusive. The -1 put in v
// beforehand makes a failed read visible in the returned list.
std::vector<long> Items(CDynArray& a) {
    std::vector<long> out;
    for (long i = 1; i <= a.GetCount(); ++i) {
        long v = -1;
        EXPECT_EQ(0, a.GetNthItem(i, &v));
        out.push_back(v);
    }
    return out;
}

// An ASSERT in a helper leaves only the helper. After a failed append the test goes on with a
// shorter array.
void Fill(CDynArray& a, std::initializer_list<long> values) {
    for (long v : values)
        ASSERT_EQ(0, a.AppendItem(&v));
}

TEST_F(DynArrayTest, StartsEmptyWithoutHandleAndNegativeItemSizeBecomesZero) {
    CDynArray a(4);
    EXPECT_EQ(0, a.GetCount());
    EXPECT_EQ(nullptr, a.GetItemPtr(1));
    CDynArray zero(-5);
    EXPECT_EQ(0, zero.GetItemSize());
    // An append of a size 0 item still raises the count, but the later read leaves 'y' in place.
    char byte = 'x';
    EXPECT_EQ(0, zero.AppendItem(&byte));
    EXPECT_EQ(1, zero.GetCount());
    char out = 'y';
    EXPECT_EQ(0, zero.GetNthItem(1, &out));
    EXPECT_EQ('y', out) << "items of size 0 copy nothing";
}

TEST_F(DynArrayTest, InsertClampsThePositionAndWritesItBack) {
    // With three items the valid insert positions are 1 to 4. So 0 and -7 become 1, and 10 becomes
    // 4, which appends.
    struct Case {
        long position;
        long expectedPosition;
        std::vector<long> expected;
    } cases[] = {
        {0, 1, {9, 1, 2, 3}}, {-7, 1, {9, 1, 2, 3}}, {1, 1, {9, 1, 2, 3}},
        {2, 2, {1, 9, 2, 3}}, {4, 4, {1, 2, 3, 9}},  {10, 4, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        CDynArray a(sizeof(long));
        Fill(a, {1, 2, 3});
        // InsertItem writes the clamped position through the pointer, so it gets a copy and the
        // case keeps the number it started with.
        long position = c.position;
        long nine = 9;
        EXPECT_EQ(0, a.InsertItem(&position, &nine));
        EXPECT_EQ(c.expectedPosition, position) << c.position;
        EXPECT_EQ(c.expected, Items(a)) << c.position;
    }
}

TEST_F(DynArrayTest, PositionsOutsideTheArrayAreRefusedAndChangeNothing) {
    CDynArray a(sizeof(long));
    Fill(a, {5, 6});
    long v = 77;
    // For two items these are just below the first position, just past the last one, and negative.
    // Unlike InsertItem, these calls do not clamp.
    for (long bad : {0L, 3L, -1L}) {
        EXPECT_EQ(kDynArrayIndexErr, a.GetNthItem(bad, &v)) << bad;
        EXPECT_EQ(kDynArrayIndexErr, a.SetNthItem(bad, &v)) << bad;
        EXPECT_EQ(kDynArrayIndexErr, a.RemoveItem(bad)) << bad;
        EXPECT_EQ(nullptr, a.GetItemPtr(bad)) << bad;
    }
    // Still 77: a refused read leaves the caller's variable alone.
    EXPECT_EQ(77, v);
    EXPECT_EQ((std::vector<long>{5, 6}), Items(a));
}

TEST_F(DynArrayTest, SetAndRemoveMoveTheRightItems) {
    CDynArray a(sizeof(long));
    Fill(a, {1, 2, 3, 4});
    long v = 20;
    EXPECT_EQ(0, a.SetNthItem(2, &v));
    // After the set the items are 1, 20, 3, 4. Removing the first moves the rest down; removing
    // position 3, by then the last, has nothing to move.
    EXPECT_EQ(0, a.RemoveItem(1));
    EXPECT_EQ((std::vector<long>{20, 3, 4}), Items(a));
    EXPECT_EQ(0, a.RemoveItem(3));
    EXPECT_EQ((std::vector<long>{20, 3}), Items(a));
}

TEST_F(DynArrayTest, RemovingTheOnlyItemLeavesAnEmptyArray) {
    CDynArray a(sizeof(long));
    Fill(a, {1});
    EXPECT_EQ(0, a.RemoveItem(1));
    EXPECT_EQ(0, a.GetCount());
    EXPECT_EQ(nullptr, a.GetItemPtr(1));
    // An array emptied by removal can be filled again.
    Fill(a, {8});
    EXPECT_EQ((std::vector<long>{8}), Items(a));
}

TEST_F(DynArrayTest, SetSizeOfMinusOneOrTheCountChangesNothing) {
    CDynArray a(sizeof(long));
    Fill(a, {1, 2});
    // With allocations failing, a result of 0 shows that neither SetSize call needed new memory.
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(0, a.SetSize(-1));
    EXPECT_EQ(0, a.SetSize(2));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ((std::vector<long>{1, 2}), Items(a));
    EXPECT_EQ(0, a.DeleteAll());
    EXPECT_EQ(0, a.GetCount());
}

TEST_F(DynArrayTest, AFailedGrowthKeepsTheCountAndTheItems) {
    CDynArray a(sizeof(long));
    Fill(a, {1, 2, 3});
    // The failure stays on for three kinds of growth, and is lifted before the items are read
    // back.
    TBMem_FailAllocations(0, -1);
    long v = 9, position = 1;
    EXPECT_EQ(memFullErr, a.AppendItem(&v));
    EXPECT_EQ(memFullErr, a.InsertItem(&position, &v));
    EXPECT_EQ(memFullErr, a.SetSize(100));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ((std::vector<long>{1, 2, 3}), Items(a));
    // The same failure on an array that has never held an item: its first append fails and the
    // count stays 0.
    CDynArray fresh(sizeof(long));
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr, fresh.AppendItem(&v));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(0, fresh.GetCount());
}

TEST_F(DynArrayTest, OperationsInsideACallersLockLeaveTheHandleLocked) {
    CDynArray a(sizeof(long));
    Fill(a, {1, 2});
    a.Lock();
    // This pointer stays usable only because the caller holds the lock across the reads that
    // follow.
    long* first = static_cast<long*>(a.GetItemPtr(1));
    ASSERT_NE(nullptr, first);
    Handle h = a.GetHandle();
    long v = 0;
    EXPECT_EQ(0, a.GetNthItem(2, &v));
    EXPECT_EQ(2, v);
    // GetNthItem takes and releases a lock of its own. It must not undo the caller's, or the
    // pointer in first could go stale.
    EXPECT_TRUE(IsHandleLocked(h));
    EXPECT_EQ(first, a.GetItemPtr(1)) << "the items do not move while locked";
    a.Unlock();
    EXPECT_FALSE(IsHandleLocked(h));
    EXPECT_EQ(0, a.GetNthItem(1, &v));
    EXPECT_FALSE(IsHandleLocked(h)) << "an operation's own lock is released";
}

} // namespace
