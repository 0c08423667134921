// The host's picture files: an image written as PNG comes back with the same pixels, as JPEG within
// the codec's loss; empty images and unwritable places are refused and leave no file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostImageFile.h"

namespace {

// Pictures are written to a temporary folder and read back through the same pair of functions,
// then compared with the pixels in memory. Each test gets a fresh folder that TearDown removes
// with its contents, so file names can repeat between tests. Path places a name in that folder,
// and Pattern makes a picture whose size and byte count agree, which the refusal test then breaks
// on purpose.
class HostImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kv-images-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        fFolder = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw when removal fails, so cleanup cannot
        // fail a test that passed.
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
    std::string Path(const std::string& name) const { return fFolder + "/" + name; }

    // A gradient with sharp edges: every channel differs from pixel to pixel.
    static kvh::HostImage Pattern(int width, int height) {
        kvh::HostImage image;
        image.width = width;
        image.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Scales 0..width-1 to 0..255: at width 7, x = 3 gives 765 / 6 = 127 and x = 6
                // gives 255. A width of 1 divides by 1 instead of 0.
                image.rgb.push_back(UInt8(x * 255 / (width > 1 ? width - 1 : 1)));
                image.rgb.push_back(UInt8(y * 255 / (height > 1 ? height - 1 : 1)));
                image.rgb.push_back(UInt8((x + y) % 2 ? 0xFF : 0x20));
            }
        return image;
    }

    std::string fFolder;
};

TEST_F(HostImageFileTest, APNGReadsBackWithEveryPixelAsWritten) {
    // One pixel takes the guarded division in Pattern, and 7 pixels make rows of 21 bytes, which
    // is no multiple of four.
    for (auto size : {std::pair<int, int>{1, 1}, {7, 3}, {320, 240}}) {
        kvh::HostImage written = Pattern(size.first, size.second), read;
        std::string error;
        ASSERT_TRUE(kvh::WriteImageFile(Path("p.png"), written, error)) << error;
        ASSERT_TRUE(kvh::ReadImageFile(Path("p.png"), read, error)) << error;
        EXPECT_EQ(written.width, read.width);
        EXPECT_EQ(written.height, read.height);
        EXPECT_EQ(written.rgb, read.rgb) << size.first << " x " << size.second;
    }
}

TEST_F(HostImageFileTest, AJPEGNameWritesAJPEGCloseToTheImage) {
    kvh::HostImage written;
    written.width = 64;
    written.height = 48;
    // One flat colour has no edges for the codec to blur, which keeps the loss within the small
    // limit checked below.
    for (int i = 0; i < 64 * 48; ++i) {
        written.rgb.push_back(0x33);
        written.rgb.push_back(0x99);
        written.rgb.push_back(0xCC);
    }
    kvh::HostImage read;
    std::string error;
    ASSERT_TRUE(kvh::WriteImageFile(Path("p.JPG"), written, error)) << error;
    std::ifstream in(Path("p.JPG"), std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    // FF D8 opens a JPEG stream. The casts matter where char is signed: a byte FF read into magic
    // is then -1, which would not equal the int 0xFF.
    EXPECT_EQ(char(0xFF), magic[0]);
    EXPECT_EQ(char(0xD8), magic[1]);
    ASSERT_TRUE(kvh::ReadImageFile(Path("p.JPG"), read, error)) << error;
    // Must stop the test on a mismatch, because the loop indexes both arrays by the size of one.
    ASSERT_EQ(written.rgb.size(), read.rgb.size());
    for (size_t i = 0; i < read.rgb.size(); ++i)
        ASSERT_LE(std::abs(int(read.rgb[i]) - int(written.rgb[i])), 4) << i;
}

TEST_F(HostImageFileTest, EmptyImagesAndMissingFoldersAreRefusedWithoutAFile) {
    kvh::HostImage empty, wrongSize = Pattern(4, 4);
    // 4 x 4 pixels need 48 bytes; dropping one leaves 47, which no longer fits the stated size.
    wrongSize.rgb.pop_back();
    std::string error;
    EXPECT_FALSE(kvh::WriteImageFile(Path("e.png"), empty, error));
    EXPECT_EQ("the picture is empty", error);
    EXPECT_FALSE(kvh::WriteImageFile(Path("w.png"), wrongSize, error));
    EXPECT_FALSE(kvh::WriteImageFile(Path("none/p.png"), Pattern(2, 2), error));
    EXPECT_NE(std::string::npos, error.find("cannot write")) << error;
    EXPECT_FALSE(std::filesystem::exists(Path("e.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("w.png")));
}

TEST_F(HostImageFileTest, AFileThatIsNoPNGIsNotRead) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read.
    std::ofstream(Path("bad.png")) << "not a picture at all";
    kvh::HostImage image;
    std::string error;
    EXPECT_FALSE(kvh::ReadImageFile(Path("bad.png"), image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(kvh::ReadImageFile(Path("missing.png"), image, error));
}

} // namespace
