// The host's scoped state savers, in every build: the handle locker restores a handle's lock in both
// directions, the resource-file setter switches only when it must and puts the file back.
#include <gtest/gtest.h>

#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/utils/StateSavers.h"
#include "tests/unit/framework/LockCases.h"

namespace {

class HostStateSaver : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

TEST_F(HostStateSaver, HandleLockersLeaveTheLockAsTheyFoundIt) {
    RunLockCases<SHandleLocker>(kHostMemory);
}

TEST_F(HostStateSaver, ResFileSetterSwitchesOnlyWhenTheFileDiffers) {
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

} // namespace
