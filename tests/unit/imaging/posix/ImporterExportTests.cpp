// Importer objects turning their image into thumbnails, exported files and handles, pictures at the
// image's resolution, and file names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/KPlug.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/QTCatalogues.h"
#include "imaging/posix/COffscreen.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

// The caller owns the handle; Open passes it on to fData for TearDown to dispose.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A picture's frame size (its header is big-endian).
void FrameSize(PicHandle picture, int* w, int* h) {
    // The first two bytes hold the picture's size and are skipped. The frame follows as top, left,
    // bottom, right at offsets 0, 2, 4 and 6, so the width is the word at 6 minus the word at 2.
    const UInt8* p = reinterpret_cast<const UInt8*>(*picture) + 2;
    // The cast to short keeps the sign of a coordinate: bytes FF F6 give -10, not 65526.
    auto be = [p](int i) { return int(short(p[i] << 8 | p[i + 1])); };
    *w = be(6) - be(2);
    *h = be(4) - be(0);
}

// Gives each test a folder, an initialised factory and the storage for what it opens. Tests take
// importers from Open and do not destroy them; the data handles stay in fData until the factory
// has been shut down.
class ImporterExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        { SQTMLWMgrPortSetter made; }
        // The version is global state shared with other tests, so it is saved before it is
        // overwritten and put back in TearDown.
        fSavedVersion = gQuickTimeVersion;
        gQuickTimeVersion = 0x07608000;
        QTUtils_Init();
        CImporterFactory::InitFactory();
        fFolder = std::filesystem::temp_directory_path() / ("kv-export-" + std::to_string(getpid()));
        std::filesystem::create_directories(fFolder);
        // canonical needs a path that exists, so the folder is created first. It also resolves
        // links in the path to the temporary directory.
        fFolder = std::filesystem::canonical(fFolder);
    }
    void TearDown() override {
        // The factory goes first, because the handles in fData were given to its importers as
        // their data.
        CImporterFactory::DeinitFactory();
        QTUtils_Deinit();
        for (Handle h : fData)
            DisposeHandle(h);
        if (fWorld) DisposeGWorld(fWorld);
        gQuickTimeVersion = fSavedVersion;
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    CImporter* Open(OSType subtype, const std::vector<uint8_t>& bytes) {
        fData.push_back(HandleOf(bytes));
        CImporter* importer = nullptr;
        // A failure is recorded but does not end the test, since an ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(noErr, CImporterFactory::NewImporterForData(fData.back(), subtype, &importer));
        return importer;
    }
    FSSpec Spec(const std::string& name) {
        FSSpec spec;
        OSErr error = TBFiles_PathToFSSpec((fFolder / name).c_str(), &spec);
        // fnfErr is accepted because a spec may name a file that is still to be written, as
        // copy.tif is below.
        EXPECT_TRUE(error == noErr || error == fnfErr);
        return spec;
    }
    // Draws a picture into a new 32-bit world of its size; the pixel at (x, y) as 0x00RRGGBB.
    UInt32 PixelOf(PicHandle picture, int x, int y) {
        int w = 0, h = 0;
        FrameSize(picture, &w, &h);
        // The rectangle starts at zero and has the frame's size, so the picture is drawn without
        // scaling and x and y are plain pixel positions.
        Rect r = {0, 0, short(h), short(w)};
        // Only one world is kept at a time. The last one stays in fWorld for TearDown.
        if (fWorld) DisposeGWorld(fWorld);
        EXPECT_EQ(noErr, NewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0));
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        // DrawPicture draws into the current port, so the old port and device are saved here and
        // set again once the drawing is done.
        GetGWorld(&port, &device);
        SetGWorld(fWorld, nullptr);
        DrawPicture(picture, &r);
        SetGWorld(port, device);
        PixMapHandle pm = GetGWorldPixMap(fWorld);
        // Rows may be padded, so the step from row to row is the row bytes and not the width times
        // 4. Each pixel is four bytes: p[0] is unused, then come red, green and blue.
        const UInt8* p = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)) + y * GetPixRowBytes(pm) + x * 4;
        return UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
    }
    unsigned long fSavedVersion = 0;
    std::vector<Handle> fData;
    std::filesystem::path fFolder;
    GWorldPtr fWorld = nullptr;
};

} // namespace

TEST_F(ImporterExportTest, ThumbnailsFitTheBoxAndCentreOnABackground) {
    fixtures::StillOptions o;
    o.width = 400;
    o.height = 300;
    CImporter* importer = Open(FOUR_CHAR_CODE("PNGf"), fixtures::MakePNGStill(o));
    PicHandle picture = nullptr;
    int w = 0, h = 0;
    // 400 by 300 in a box of 100 by 100 is scaled by 1/4, to 100 by 75. With no background the
    // picture has just that size.
    ASSERT_EQ(noErr, importer->GetThumbnail(&picture, 100, 100, 0, nullptr, nullptr));
    FrameSize(picture, &w, &h);
    EXPECT_EQ(100, w);
    EXPECT_EQ(75, h);
    EXPECT_EQ(0x00FF0000u, PixelOf(picture, 10, 10)) << "the red quadrant";
    KillPicture(picture);
    const RGBColor grey = {0x8000, 0x8000, 0x8000};
    // With a background the picture fills the whole box. The 25 spare rows are split above and
    // below, so (50, 5) is background and (10, 20) already lies in the image. Each 16-bit channel
    // of 0x8000 reads back as 0x80.
    ASSERT_EQ(noErr, importer->GetThumbnail(&picture, 100, 100, 0, &grey, nullptr));
    FrameSize(picture, &w, &h);
    EXPECT_EQ(100, w);
    EXPECT_EQ(100, h);
    EXPECT_EQ(0x00808080u, PixelOf(picture, 50, 5)) << "the background above";
    EXPECT_EQ(0x00FF0000u, PixelOf(picture, 10, 20)) << "the image from 12 down";
    KillPicture(picture);
    // 12 is not a pixel depth, and -157 is QuickDraw's cDepthErr. A negative box side is an error
    // in the parameters instead.
    EXPECT_EQ(OSErr(-157), importer->GetThumbnail(&picture, 100, 100, 12, nullptr, nullptr));
    EXPECT_EQ(paramErr, importer->GetThumbnail(&picture, -1, 100, 0, nullptr, nullptr));
    o.width = 50;
    o.height = 40;
    CImporter* small = Open(FOUR_CHAR_CODE("PNGf"), fixtures::MakePNGStill(o));
    // 50 by 40 already fits the box, so the image keeps its size. The depth of 8 given here is
    // accepted.
    ASSERT_EQ(noErr, small->GetThumbnail(&picture, 100, 100, 8, nullptr, nullptr));
    FrameSize(picture, &w, &h);
    EXPECT_EQ(50, w) << "never enlarged";
    KillPicture(picture);
}

TEST_F(ImporterExportTest, ThumbnailOffscreensOfAMaximumSize) {
    fixtures::StillOptions o;
    o.width = 200;
    o.height = 100;
    // Both a lossy and a lossless format go through the same steps, hence the wide tolerance on
    // the pixel value.
    for (OSType subtype : {FOUR_CHAR_CODE("JPEG"), FOUR_CHAR_CODE("TIFF")}) {
        CImporter* importer = Open(subtype, subtype == FOUR_CHAR_CODE("JPEG") ? fixtures::MakeJPEGStill(o)
                                                                              : fixtures::MakeTIFFStill(o));
        COffscreen* thumbnail = nullptr;
        // 200 by 100 in a box of 50 by 50 is scaled by 1/4, to 50 by 25.
        ASSERT_EQ(noErr, importer->CreateThumbnail(&thumbnail, 50, 50, 0, 0));
        EXPECT_EQ(50, thumbnail->width);
        EXPECT_EQ(25, thumbnail->height);
        UInt32 v = 0;
        // (40, 20) is right of 25 and below 12, so it falls in the lower right quadrant. The low
        // byte is blue, which is near 0 in the red quadrant.
        ASSERT_EQ(noErr, thumbnail->GetPixelValues(40, 20, 1, 1, &v));
        EXPECT_NEAR(255, int(v & 0xFF), 40) << "the white quadrant";
        delete thumbnail;
        PicHandle picture = nullptr;
        ASSERT_EQ(noErr, importer->CreateThumbnailPict(&picture, 20, 20, 0, 0));
        int w = 0, h = 0;
        FrameSize(picture, &w, &h);
        EXPECT_EQ(20, w);
        KillPicture(picture);
        // QuickDraw's grey depth codes are 32 plus the depth and end at 40 for 8 bits, so 41 is
        // refused.
        EXPECT_EQ(OSErr(-157), importer->CreateThumbnailThruOffscreen(&thumbnail, 50, 50, 41, 0));
        EXPECT_EQ(paramErr, importer->CreateThumbnailStd(&thumbnail, -1, 50, 0, 0));
    }
}

TEST_F(ImporterExportTest, ExportsGoToHandlesAndFilesButNeverOntoTheirOwnFile) {
    fixtures::StillOptions o;
    const std::vector<uint8_t> png = fixtures::MakePNGStill(o);
    std::ofstream(fFolder / "source.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    FSSpec source = Spec("source.png");
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForFile(&source, &importer));
    // A Str255 is a Pascal string: its length is in byte 0 and its characters start at byte 1. The
    // full name has length 10 and the base name, without ".png", length 6.
    Str255 name;
    ASSERT_EQ(noErr, importer->GetFileName(name));
    EXPECT_EQ("source.png", std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    ASSERT_EQ(noErr, importer->GetBaseFileName(name));
    EXPECT_EQ("source", std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    char cName[256];
    ASSERT_EQ(noErr, importer->GetFileNameC(cName));
    EXPECT_STREQ("source.png", cName);

    Handle out = nullptr;
    ASSERT_EQ(noErr, importer->ExportToHandle(&out, FOUR_CHAR_CODE("JPEG"), nullptr, 0));
    ASSERT_GT(QTMLGetHandleSize(out), 2);
    // A JPEG stream begins with the bytes FF D8. The casts matter where char is signed, as 0xFF
    // would otherwise compare as -1.
    EXPECT_EQ(0xFF, UInt8((*out)[0]));
    EXPECT_EQ(0xD8, UInt8((*out)[1]));
    QTMLDisposeHandle(out);
    // Cleared so that the check after the failing export shows that no handle was handed out.
    out = nullptr;
    EXPECT_EQ(OSErr(-2003), importer->ExportToHandle(&out, FOUR_CHAR_CODE("XXXX"), nullptr, 0));
    EXPECT_EQ(nullptr, out);

    // -48 is dupFNErr: the target is the file the importer reads from. The size check afterwards
    // shows that the refusal came before the file was truncated.
    EXPECT_EQ(OSErr(-48), importer->ExportToFile(&source, FOUR_CHAR_CODE("PNGf"), nullptr, 0));
    EXPECT_EQ(png.size(), std::filesystem::file_size(fFolder / "source.png")) << "left in place";
    FSSpec copy = Spec("copy.tif");
    ASSERT_EQ(noErr, importer->ExportToFile(&copy, FOUR_CHAR_CODE("TIFF"), nullptr, 0));
    CImporter* back = nullptr;
    // The written file is opened again as a new importer, so its format and width are judged from
    // its contents and not from the export's result alone.
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForFile(&copy, &back));
    EXPECT_TRUE(back->IsTIFFImporter());
    Point size;
    ASSERT_EQ(noErr, back->GetSize(&size));
    EXPECT_EQ(32, size.h);
}

TEST_F(ImporterExportTest, APictureAtTheImagesResolution) {
    fixtures::StillOptions o;
    CImporter* jpeg = Open(FOUR_CHAR_CODE("JPEG"), fixtures::MakeJPEGStill(o));
    PicHandle picture = nullptr;
    ASSERT_EQ(noErr, jpeg->GetAsPictureOfSameResolution(&picture));
    int w = 0, h = 0;
    FrameSize(picture, &w, &h);
    EXPECT_EQ(32, w);
    EXPECT_EQ(16, h);
    // (8, 4) is the middle of the upper left quadrant, which is 16 by 8 pixels. It keeps clear of
    // the edges, where JPEG blurs the colours.
    const UInt32 red = PixelOf(picture, 8, 4);
    EXPECT_NEAR(255, int(red >> 16), 40);
    CImporter* pict = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForPict(picture, &pict));
    PicHandle same = nullptr;
    ASSERT_EQ(noErr, pict->GetAsPictureOfSameResolution(&same));
    // The sizes are compared first and end the test if they differ, so memcmp cannot read past the
    // shorter picture. A picture importer is expected to return its picture byte for byte.
    ASSERT_EQ(GetHandleSize(reinterpret_cast<Handle>(picture)),
              GetHandleSize(reinterpret_cast<Handle>(same)));
    EXPECT_EQ(0, std::memcmp(*picture, *same, size_t(GetHandleSize(reinterpret_cast<Handle>(picture)))));
    KillPicture(same);
    KillPicture(picture);
    // An importer object with no image behind it. 0x8001 as a signed 16-bit OSErr is -32767.
    CImporter empty;
    EXPECT_EQ(OSErr(0x8001), empty.GetAsPictureOfSameResolution(&picture));
}
