// Host texts and file specifications: the full-path rules of the movie commands' path parameter.
// The Mac build's HFS full paths; the Windows builds take Windows paths.
#if defined(KV_TARGET_MAC)
#include <cstring>

#include "MacMemory.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "tests/unit/toolbox/FilesTests.h"

using filestest::NameOf;

namespace {

// Converts between HFS full paths held in a CTextBlock and FSSpec records, in both directions, on
// a volume supplied by the TestVolume fixture. Tests create folders and files first, then convert
// and compare error codes, names and texts. A missing last item still yields a name or a path, so
// paths for files yet to be created can be converted.
class FullPathTest : public filestest::TestVolume {};

TEST_F(FullPathTest, TextToSpecificationAnswersEachKindOfPath) {
    MakeFolder("Movies");
    WriteFile("Movies/clip.mov", "data");
    // A null name means that the name is not compared. The error tells what is missing: the last
    // item gives fnfErr, a folder on the way dirNFErr. The two long names mark the limit: 31
    // characters are merely not found, 32 are a bad name.
    struct Case {
        std::string text;
        OSErr result;
        const char* name;
    } cases[] = {
        {"TestVol:Movies:clip.mov", noErr, "clip.mov"},
        {"TestVol:Movies:", noErr, "Movies"},
        {"TestVol:Movies:gone.mov", fnfErr, "gone.mov"},
        {"TestVol:Gone:clip.mov", dirNFErr, nullptr},
        {"TestVol:Movies:" + std::string(32, 'x'), bdNamErr, nullptr},
        {"TestVol:Movies:" + std::string(31, 'x'), fnfErr, nullptr},
    };
    for (const Case& c : cases) {
        CTextBlock text(c.text.c_str());
        FSSpec spec;
        EXPECT_EQ(c.result, CTextBlockToFSSpec(&text, &spec)) << c.text;
        if (c.name) {
            EXPECT_EQ(c.name, NameOf(spec)) << c.text;
        }
        EXPECT_FALSE(IsHandleLocked(text.fHandle)) << "the text is unlocked again";
        text.SetLength(0);
    }
}

TEST_F(FullPathTest, NoTextAnswersNoSuchVolume) {
    FSSpec spec;
    CTextBlock empty;
    EXPECT_EQ(nsvErr, CTextBlockToFSSpec(nullptr, &spec));
    EXPECT_EQ(nsvErr, CTextBlockToFSSpec(&empty, &spec));
}

TEST_F(FullPathTest, SpecificationToTextWritesExistingAndMissingItems) {
    MakeFolder("Movies");
    WriteFile("Movies/clip.mov", "data");
    for (const char* item : {"Movies:clip.mov", "Movies:later.mov"}) {
        FSSpec spec = SpecOf(item);
        // Starts with other text, so the comparison also shows that the path replaces it.
        CTextBlock text("previous");
        EXPECT_EQ(noErr, FSSpecToCTextBlock(&spec, &text)) << item;
        EXPECT_EQ(std::string("TestVol:") + item, std::string(*text.fHandle, size_t(text.GetLength())));
        text.SetLength(0);
    }
}

} // namespace
#endif
