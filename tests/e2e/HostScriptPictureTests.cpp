// WRITE PICTURE FILE in kvhost scripts: a host picture drawn and written as PNG or JPEG and read back,
// whichever byte order its header has, and the paths and pictures it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "HostImageFile.h"
#include "HostScript.h"
#include "MovieTests.h"
#include "tests/fixtures/PictFixtures.h"

namespace {

class HostScriptPictureTest : public MovieTest {
protected:
    void TearDown() override {
        fRunner.reset();
        MovieTest::TearDown();
    }
    // A text literal of the script language: a backslash (of a Windows path) is written twice.
    static std::string Literal(const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    }
    // Runs a script with "@DIR@" (the test's folder) and "@MISSING@" (a file in a missing folder) put
    // in place and the variables `fVariables` set; false when it did not prepare.
    bool Run(std::string text) {
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"@DIR@", Literal(FullPath(""))},
              std::pair<std::string, std::string>{"@MISSING@", Literal(FullPath("none/p.png"))}})
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        fRunner = std::make_unique<kvh::ScriptRunner>(Host(), fOut);
        for (auto& v : fVariables)
            fRunner->Variables()[v.first] = v.second;
        if (!fRunner->Prepare(text, "pictures.4d", fErr)) return false;
        fRunner->Run();
        return true;
    }
    kvh::HostImage Read(const std::string& name) {
        kvh::HostImage image;
        std::string error;
        EXPECT_TRUE(kvh::ReadImageFile(Posix(name), image, error)) << name << ": " << error;
        return image;
    }
    static UInt32 RGB(const kvh::HostImage& image, int x, int y) {
        const UInt8* p = image.Pixel(x, y);
        return UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
    }

    std::map<std::string, kvh::Value> fVariables;
    std::ostringstream fOut, fErr;
    std::unique_ptr<kvh::ScriptRunner> fRunner;
};

// A 30 x 20 picture, white with a black 15 x 10 rectangle at its top left.
std::vector<UInt8> Picture(bool hostHeaderOrder) {
    fixtures::PictBuilder b(2, 20, 30);
    b.HeaderOp().PaintRect(10, 15).End();
    std::vector<UInt8> bytes = b.Bytes();
    // The 32-bit Windows host keeps the size and the frame in its own (little-endian) byte order.
    if (hostHeaderOrder)
        for (size_t i = 0; i < 10; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

TEST_F(HostScriptPictureTest, APictureIsDrawnAndWrittenAsPNGOrJPEGWhicheverOrderItsHeaderHas) {
    for (bool hostOrder : {false, true}) {
        fRunner.reset();
        fOut.str("");
        fVariables["$pict"] = kvh::Value::Picture(Picture(hostOrder));
        ASSERT_TRUE(Run("WRITE PICTURE FILE(\"@DIR@p.png\";$pict)\n"
                        "WRITE PICTURE FILE(\"@DIR@p.jpg\";$pict)\n"))
            << fErr.str();
        kvh::HostImage png = Read("p.png");
        ASSERT_EQ(30, png.width);
        ASSERT_EQ(20, png.height);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                ASSERT_EQ(x < 15 && y < 10 ? 0u : 0xFFFFFFu, RGB(png, x, y))
                    << x << "," << y << " " << hostOrder;
        kvh::HostImage jpeg = Read("p.jpg");
        ASSERT_EQ(30, jpeg.width);
        EXPECT_LT(jpeg.Pixel(3, 3)[1], 24);
        EXPECT_GT(jpeg.Pixel(25, 15)[1], 231);
        EXPECT_NE(std::string::npos, fOut.str().find("(30 x 20)")) << fOut.str();
    }
}

TEST_F(HostScriptPictureTest, APathOutsideEveryFolderOrAnEmptyPictureIsRefusedAndNoFileIsLeft) {
    fVariables["$pict"] = kvh::Value::Picture(Picture(false));
    std::vector<UInt8> empty = Picture(false);
    empty[6] = empty[7] = empty[8] = empty[9] = 0;
    fVariables["$empty"] = kvh::Value::Picture(empty);
    ASSERT_TRUE(Run("WRITE PICTURE FILE(\"@MISSING@\";$pict)\n"
                    "WRITE PICTURE FILE(\"p.png\";$pict)\n"
                    "WRITE PICTURE FILE(\"@DIR@e.png\";$empty)\n"))
        << fErr.str();
    EXPECT_NE(std::string::npos, fOut.str().find("error: the folder")) << fOut.str();
    EXPECT_NE(std::string::npos, fOut.str().find("is not a full path")) << fOut.str();
    EXPECT_NE(std::string::npos, fOut.str().find("error: the picture's frame is empty")) << fOut.str();
    EXPECT_FALSE(std::filesystem::exists(Posix("e.png")));
}

} // namespace
