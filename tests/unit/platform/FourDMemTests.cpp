// The Windows builds' handle API over the host's version-11 handles: each call's module error, the
// edge cases of appending, and every handle given back to the host.
#if defined(KV_TARGET_WIN)
#include <gtest/gtest.h>

#include <cstring>

#include "HostSim.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "platform/win/FourDMem.h"

namespace {

// The handle calls reach the host through static members of FourD, which outlive a test. SetUp
// saves them and points the entry at the simulated host, and TearDown puts them back. fHost is
// made anew for each test, so the closing count covers only that test's handles.
class FourDMemTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fSavedVersion = FourD::fVersion;
        fSavedEntry = FourD::fCallBack11Address;
        FourD::fVersion = 0x1200;
        FourD::fCallBack11Address = kvh_HostEntry11;
    }
    void TearDown() override {
        FourD::fVersion = fSavedVersion;
        FourD::fCallBack11Address = fSavedEntry;
        EXPECT_EQ(0, fHost.LiveHandles()) << "every handle goes back to the host";
        TBControl_Reset();
    }
    kvh::HostSim fHost;
    SInt32 fSavedVersion = 0;
    FourDCallBack11 fSavedEntry = nullptr;
};

} // namespace

TEST_F(FourDMemTest, HandlesAreTheHostsAndEveryCallSetsTheError) {
    Handle h = FourDNewHandleClear(8);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(noErr, FourDMemError());
    // The live count shows that the handle came from the host and not from a local allocator.
    EXPECT_EQ(1, fHost.LiveHandles());
    EXPECT_EQ(8, FourDGetHandleSize(h));
    EXPECT_EQ(0, std::memcmp(*h, "\0\0\0\0\0\0\0\0", 8));
    FourDSetHandleSize(h, 20);
    EXPECT_EQ(noErr, FourDMemError());
    EXPECT_EQ(20, FourDGetHandleSize(h));
    FourDDisposeHandle(h);
    EXPECT_EQ(noErr, FourDMemError());

    // A size of 0 alone could also mean an empty handle; only the module error tells a null one
    // apart.
    EXPECT_EQ(0, FourDGetHandleSize(nullptr));
    EXPECT_EQ(nilHandleErr, FourDMemError());
    FourDDisposeHandle(nullptr);
    EXPECT_EQ(nilHandleErr, FourDMemError());
    FourDHLock(nullptr);
    EXPECT_EQ(nilHandleErr, FourDMemError());
}

TEST_F(FourDMemTest, AppendingAndCopying) {
    Handle h = nullptr;
    ASSERT_EQ(noErr, FourDPtrToHand("abc", &h, 3));
    EXPECT_EQ(noErr, FourDPtrAndHand("de", h, 2));
    // A null pointer is accepted only with a length of 0; with length 1 below it gives paramErr.
    EXPECT_EQ(noErr, FourDPtrAndHand(nullptr, h, 0)) << "nothing to append";
    EXPECT_EQ(5, FourDGetHandleSize(h));
    EXPECT_EQ(0, std::memcmp(*h, "abcde", 5));
    EXPECT_EQ(paramErr, FourDPtrAndHand("x", h, -1));
    EXPECT_EQ(paramErr, FourDPtrAndHand(nullptr, h, 1));
    EXPECT_EQ(paramErr, FourDPtrAndHand("x", nullptr, 1));
    Handle other = nullptr;
    ASSERT_EQ(noErr, FourDPtrToHand("fg", &other, 2));
    EXPECT_EQ(noErr, FourDHandAndHand(other, h));
    // The 5 bytes from before plus 2 give 7, which also shows that the refused calls in between
    // changed nothing.
    EXPECT_EQ(0, std::memcmp(*h, "abcdefg", 7));
    EXPECT_EQ(paramErr, FourDHandAndHand(nullptr, h));
    char moved[4] = "xyz";
    FourDBlockMove("ab", moved, 2);
    // Only 2 of the 4 bytes are overwritten, so the "z" and the terminator remain.
    EXPECT_STREQ("abz", moved);
    // Appending copied the bytes and left this handle with the test, so both must be disposed or
    // TearDown's count fails.
    FourDDisposeHandle(other);
    FourDDisposeHandle(h);
}
#endif
