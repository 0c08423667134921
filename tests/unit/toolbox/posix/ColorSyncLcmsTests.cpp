// Profiles written by lcms2 (version 4, localised descriptions) read through ColorSync.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ColorSync.h"
#include "tests/fixtures/StillFixtures.h"

TEST(ColorSyncLcmsTest, AVersion4ProfileGivesItsDescription) {
    // The profile location points into this vector, which therefore stays alive and unchanged
    // until the profile is closed.
    std::vector<uint8_t> bytes = fixtures::MakeICCProfile("Display P3 Test");
    // Clears the location first, so that parts of the record not set below hold zeros.
    CMProfileLocation where;
    std::memset(&where, 0, sizeof where);
    where.locType = cmPtrBasedProfile;
    where.u.ptrLoc.p = reinterpret_cast<Ptr>(bytes.data());
    CMProfileRef ref = nullptr;
    ASSERT_EQ(noErr, CMOpenProfile(&ref, &where));
    UInt32 size = 0;
    ASSERT_EQ(noErr, CMGetProfileSize(ref, &size));
    EXPECT_EQ(bytes.size(), size);
    Str255 name;
    // The name comes back as a Pascal string, and null means the script code is not wanted.
    ASSERT_EQ(noErr, CMGetScriptProfileDescription(ref, name, nullptr));
    EXPECT_EQ("Display P3 Test", std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    EXPECT_EQ(noErr, CMCloseProfile(ref));
}
