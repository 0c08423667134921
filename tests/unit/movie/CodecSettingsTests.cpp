// The image-compression settings dialog and the sound-recording command that only clears its target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MacMemory.h"
#include "StdCompression.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "movie/commands/VersionCommands.h"

namespace {

// Resets the simulated Toolbox before as well as after each test, so that a scripted dialog answer
// neither comes in from an earlier test nor goes on to a later one.
class CodecSettings : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

// Turns a Pascal string into a std::string: s[0] is the length and the text starts at s + 1, so
// the bytes 4, 'j', 'p', 'e', 'g' give "jpeg".
std::string P(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

}  // namespace

TEST_F(CodecSettings, AnsweredDialogHandsBackTheChosenSettings) {
    unsigned char type[256] = "\x04jpeg";
    long quality = codecNormalQuality, depth = 24;
    TBSC_SetDialogAnswer(false, FOUR_CHAR_CODE("png "), 32, codecHighQuality);
    EXPECT_EQ(0, KV_DoCodecSettingsDialog(type, &quality, &depth, nullptr, nullptr));
    EXPECT_EQ("png ", P(type));
    EXPECT_EQ(long(codecHighQuality), quality);
    EXPECT_EQ(32, depth);
    EXPECT_EQ(0, TBComponents_LiveInstances()) << "the component is closed";
}

TEST_F(CodecSettings, CancelLeavesTheOutputsAsTheyWere) {
    unsigned char type[256] = "\x04jpeg";
    // Values unlike the zeros of the scripted answer, so a command that copied the answer out in
    // spite of the cancel would be noticed.
    long quality = 7, depth = 8;
    TBSC_SetDialogAnswer(true, 0, 0, 0);
    // -128 is userCanceledErr, handed back as the command's result.
    EXPECT_EQ(-128, KV_DoCodecSettingsDialog(type, &quality, &depth, nullptr, nullptr));
    EXPECT_EQ("jpeg", P(type));
    EXPECT_EQ(7, quality);
    EXPECT_EQ(8, depth);
}

TEST_F(CodecSettings, OffersTheCodecTypesOfATextArrayAndTheTestPicture) {
    long liveBefore = TBMem_LiveHandles();
    CArray array(kKindTextArray);
    ASSERT_EQ(0, array.SetArraySize(2));
    CTextBlock* element = nullptr;
    // Elements are numbered from 1, and At hands out a pointer to the array's own element, so
    // SetTo changes the array itself.
    array.At(1, &element);
    // Seven characters on purpose: the offered type below is 'jpeg', so only the first four count.
    element->SetTo("jpegXYZ");
    array.At(2, &element);
    element->SetTo("raw ");
    // Of the 16 bytes, 10 must reach the dialog as the test picture, which leaves 6 for the
    // trailer.
    Handle picture = NewHandleClear(16);  // an empty host picture: 10 bytes and the trailer

    unsigned char type[256] = "\x04jpeg";
    long quality = 0, depth = 0;
    EXPECT_EQ(0, KV_DoCodecSettingsDialog(type, &quality, &depth, reinterpret_cast<PicHandle>(picture), &array));
    OSType offered[4] = {};
    ASSERT_EQ(2, TBSC_LastOfferedTypes(offered, 4));
    EXPECT_EQ(FOUR_CHAR_CODE("jpeg"), offered[0]);
    EXPECT_EQ(FOUR_CHAR_CODE("raw "), offered[1]);
    EXPECT_EQ(10, TBSC_LastTestPictureSize()) << "QuickTime gets the picture without the host's trailer";

    DisposeHandle(picture);
    array.SetArraySize(0);
    array.At(0, &element);
    if (element) element->SetLength(0);
    EXPECT_EQ(0, TBComponents_LiveInstances());
    EXPECT_LE(TBMem_LiveHandles(), liveBefore + 1) << "the test picture copy and the type list are released";
}

TEST_F(CodecSettings, RecordSoundOnlyClearsItsTarget) {
    Handle blob = NewHandle(12);
    long before = TBMem_LiveHandles();
    EXPECT_EQ(0, KV_RecordSoundToBLOB(&blob, 0));
    // The null target and the handle count belong together: one handle fewer shows that the old
    // blob was disposed, not merely forgotten.
    EXPECT_EQ(nullptr, blob);
    EXPECT_EQ(before - 1, TBMem_LiveHandles());
    // The target is already null here, yet a failed allocation must still come back as the
    // command's result.
    TBMem_FailAllocations(0, 1);
    EXPECT_EQ(memFullErr, KV_RecordSoundToBLOB(&blob, 0));
}
