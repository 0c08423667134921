// What the graphics importers make of a file's structure before its pixels: GIF frames larger than a
// still may take are refused as damaged before anything allocates for them, and a JPEG's Exif
// thumbnail is its second image, marked as the thumbnail; a PNG chunk longer than the file is damage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// Feeds the importers hand-built or altered files and checks what they make of the structure.
// GIFWithFrames writes GIFs with chosen frame sizes, while the JPEG and PNG cases start from
// fixture files. The fixture class owns one importer, one data handle and one world: Open replaces
// the first two, Draw replaces the world, and Pixel reads from it. So a test calls Open, then
// Draw, then Pixel, and must not use an importer from an earlier Open.
constexpr OSType kGIF = 0x47494666, kJPEG = 0x4A504547;

// Appends the low 16 bits, low byte first, as GIF stores its sizes.
void LE16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A GIF of a 16 × 16 screen whose frames have the given sizes: a frame of one pixel is coded whole, any
// other as a clear and an end code alone.
std::vector<uint8_t> GIFWithFrames(const std::vector<std::pair<unsigned, unsigned>>& sizes) {
    std::vector<uint8_t> out = {'G',  'I', 'F', '8', '9', 'a', 16,  0,   16, 0,
                                0x80, 0,   0,   0,   0,   0,   255, 255, 255};
    for (const auto& s : sizes) {
        // Left and top are zero, so a frame can outgrow the screen by its size alone.
        out.insert(out.end(), {0x2C, 0, 0, 0, 0});
        LE16(out, s.first);
        LE16(out, s.second);
        out.push_back(0);
        // Codes are packed from the low bit up: 4 + 0 × 8 + 5 × 64 = 324 = 0x144, stored as 0x44,
        // 0x01. Without the pixel, 4 + 5 × 8 = 44 = 0x2C.
        if (s.first * s.second == 1)
            out.insert(out.end(), {2, 2, 0x44, 0x01, 0}); // three-bit codes 4 (clear), 0, 5 (end)
        else
            out.insert(out.end(), {2, 1, 0x2C, 0}); // 4, 5
    }
    out.push_back(0x3B);
    return out;
}

class StillContainerTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    // GoogleTest runs this even after a failed ASSERT. The importer goes first because it was
    // given both the handle and the world.
    void TearDown() override {
        if (fImporter) CloseComponent(fImporter);
        if (fData) QTMLDisposeHandle(fData);
        if (fWorld) QTMLDisposeGWorld(fWorld);
        TBControl_Reset();
    }
    // The fixture keeps ownership of the returned importer, so tests do not close it.
    ComponentInstance Open(OSType subtype, const std::vector<uint8_t>& bytes) {
        if (fImporter) CloseComponent(fImporter);
        if (fData) QTMLDisposeHandle(fData);
        fImporter = OpenDefaultComponent(GraphicsImporterComponentType, subtype);
        EXPECT_NE(nullptr, fImporter);
        fData = QTMLNewHandle(Size(bytes.size()));
        std::memcpy(*fData, bytes.data(), bytes.size());
        EXPECT_EQ(noErr, GraphicsImportSetDataHandle(fImporter, fData));
        return fImporter;
    }
    // A bounds error returns before the world is touched, so fWorld may then be null or hold an
    // earlier drawing.
    OSErr Draw(ComponentInstance gi, Rect* natural) {
        OSErr error = OSErr(GraphicsImportGetNaturalBounds(gi, natural));
        if (error != noErr) return error;
        if (fWorld) QTMLDisposeGWorld(fWorld);
        EXPECT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, natural, nullptr, nullptr, 0));
        // The importer may still point at the world just disposed, so the new one must be set
        // before drawing.
        GraphicsImportSetGWorld(gi, fWorld, nullptr);
        return OSErr(GraphicsImportDraw(gi));
    }
    fixtures::RGB Pixel(int x, int y) const {
        PixMapHandle pm = QTMLGetGWorldPixMap(fWorld);
        const UInt8* p =
            reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(pm)) + y * QTMLGetPixRowBytes(pm) + x * 4;
        // Byte 0 is alpha and is skipped.
        return {p[1], p[2], p[3]};
    }
    ComponentInstance fImporter = nullptr;
    Handle fData = nullptr;
    GWorldPtr fWorld = nullptr;
};

} // namespace

TEST_F(StillContainerTest, GIFFramesTooLargeForAStillAreDamagedData) {
    // 65535² = 4294836225 is past a signed 32-bit number, while 46340² = 2147395600 is just under
    // its limit of 2147483647. Five frames of 8000 × 8000 add up to 320 million pixels.
    const struct {
        const char* what;
        std::vector<std::pair<unsigned, unsigned>> frames;
        OSErr expected;
    } cases[] = {
        {"a frame within the screen", {{1, 1}}, noErr},
        {"a frame of 65535 × 65535 on a 16 × 16 screen", {{65535, 65535}}, codecBadDataErr},
        {"a frame of 46340 × 46340, just within a signed size", {{46340, 46340}}, codecBadDataErr},
        {"a small frame, then a huge one", {{1, 1}, {40000, 40000}}, codecBadDataErr},
        {"frames that each fit but together exceed the budget",
         std::vector<std::pair<unsigned, unsigned>>(5, {8000, 8000}), codecBadDataErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ComponentInstance gi = Open(kGIF, GIFWithFrames(c.frames));
        Rect natural = {0, 0, 0, 0};
        EXPECT_EQ(c.expected, Draw(gi, &natural));
        unsigned long count = 0;
        // Counting the images must give the same answer as drawing, so the damage shows without
        // decoding pixels.
        EXPECT_EQ(c.expected, OSErr(GraphicsImportGetImageCount(gi, &count)));
        if (c.expected == noErr) {
            // The natural size is the screen's 16, not the frame's 1.
            EXPECT_EQ(16, natural.right);
            EXPECT_EQ(c.frames.size(), count);
        }
    }
}

TEST_F(StillContainerTest, AnExifThumbnailIsTheSecondImageMarkedAsTheThumbnail) {
    fixtures::StillOptions big, small;
    // The two sizes differ, so the bounds tell which image is selected.
    big.width = 32, big.height = 16;
    small.width = 16, small.height = 8;
    const std::vector<uint8_t> thumbnail = fixtures::MakeJPEGStill(small);
    ComponentInstance gi = Open(kJPEG, fixtures::WithExifThumbnail(fixtures::MakeJPEGStill(big), thumbnail));
    unsigned long count = 0;
    ASSERT_EQ(noErr, GraphicsImportGetImageCount(gi, &count));
    EXPECT_EQ(2u, count);
    Rect natural;
    ASSERT_EQ(noErr, Draw(gi, &natural));
    EXPECT_EQ(32, natural.right);

    // Image indexes start at 1; drawing and metadata then follow the selected image.
    ASSERT_EQ(noErr, GraphicsImportSetImageIndex(gi, 2));
    ASSERT_EQ(noErr, Draw(gi, &natural));
    EXPECT_EQ(16, natural.right);
    EXPECT_EQ(8, natural.bottom);
    // These are the quadrant centres of a 16 × 8 image; 40 per channel allows for JPEG loss.
    for (int y : {2, 6})
        for (int x : {4, 12}) {
            const fixtures::RGB want = fixtures::StillPatternAt(x, y, 16, 8), got = Pixel(x, y);
            EXPECT_NEAR(want.r, got.r, 40) << x << "," << y;
            EXPECT_NEAR(want.g, got.g, 40) << x << "," << y;
            EXPECT_NEAR(want.b, got.b, 40) << x << "," << y;
        }
    UserData items = nullptr;
    ASSERT_EQ(noErr, NewUserData(&items));
    ASSERT_EQ(noErr, GraphicsImportGetMetaData(gi, items));
    Handle role = QTMLNewHandle(0);
    ASSERT_EQ(noErr, GetUserData(items, role, 0x6E74683F, 1)); // 'nth?'
    ASSERT_EQ(4, QTMLGetHandleSize(role));
    EXPECT_EQ(0, std::memcmp(*role, "n=th", 4));
    QTMLDisposeHandle(role);
    DisposeUserData(items);
    EXPECT_EQ(paramErr, GraphicsImportSetImageIndex(gi, 3));
}

TEST_F(StillContainerTest, AnExifSegmentWithoutAThumbnailLeavesOneImage) {
    fixtures::StillOptions o;
    std::vector<uint8_t> jpeg = fixtures::WithExifThumbnail(fixtures::MakeJPEGStill(o), {});
    ComponentInstance gi = Open(kJPEG, jpeg);
    unsigned long count = 0;
    ASSERT_EQ(noErr, GraphicsImportGetImageCount(gi, &count));
    EXPECT_EQ(1u, count);
    Rect natural;
    EXPECT_EQ(noErr, Draw(gi, &natural));
}

TEST_F(StillContainerTest, APNGChunkClaimingMoreThanTheFileHoldsIsDamagedData) {
    std::vector<uint8_t> png = fixtures::MakePNGStill(fixtures::StillOptions());
    const uint8_t chunk[] = {0x77, 0x77, 0x77, 0x0C, 't', 'E', 'X', 't',
                             'C',  'o',  'm',  'm',  'e', 'n', 't', 0};
    // The signature takes 8 bytes and IHDR 4 + 4 + 13 + 4 = 25. The new chunk claims 0x7777770C
    // bytes, about 2 billion, but brings 8.
    png.insert(png.begin() + 8 + 25, chunk, chunk + sizeof chunk); // after the signature and IHDR
    Rect natural;
    EXPECT_EQ(codecBadDataErr, Draw(Open(0x504E4766, png), &natural)); // 'PNGf'
}
