// Importer objects over real image files: the file and URL creators, data replacement and copies, the
// forwards and their resets, the format tests, the image-count gate, the description readers and the
// scoped setters. Data, descriptions and worlds handed to the importers are QuickTime's (its own heap
// on win32); only the host copy of the data is the host's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/KPlug.h"
#include "framework/utils/StateSavers.h"
#include "imaging/CImporter.h"
#include "imaging/ImagePixelFormats.h"
#include "imaging/ImporterSetters.h"
#include "tests/fixtures/StillFixtures.h"
#include "tests/support/BothHeaps.h"

namespace {

constexpr OSErr kNoImporter = OSErr(0x8001);

// A handle of QuickTime's heap, as the importers take their data.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
    Handle h = QTMLNewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> BytesOf(Handle h) {
    return std::vector<uint8_t>(*h, *h + QTMLGetHandleSize(h));
}

std::vector<uint8_t> BytesOfHostHandle(Handle h) {
    return std::vector<uint8_t>(*h, *h + GetHandleSize(h));
}

class CImporterStillsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        { SQTMLWMgrPortSetter made; }
        fSavedVersion = gQuickTimeVersion;
        gQuickTimeVersion = 0x07608000;
        fLive = LiveHandlesOfBothHeaps();
        CImporterFactory::InitFactory();
        fFolder = std::filesystem::temp_directory_path() / ("kv-stills-" + std::to_string(getpid()));
        std::filesystem::create_directories(fFolder);
        fFolder = std::filesystem::canonical(fFolder);
    }
    void TearDown() override {
        CImporterFactory::DeinitFactory();
        if (fWorld) QTMLDisposeGWorld(fWorld);
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
        gQuickTimeVersion = fSavedVersion;
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    FSSpec Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(fFolder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        FSSpec spec;
        EXPECT_EQ(noErr, TBFiles_PathToFSSpec((fFolder / name).string().c_str(), &spec));
        return spec;
    }
    fixtures::RGB Pixel(int x, int y) const {
        PixMapHandle pm = QTMLGetGWorldPixMap(fWorld);
        const UInt8* p =
            reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(pm)) + y * QTMLGetPixRowBytes(pm) + x * 4;
        return {p[1], p[2], p[3]};
    }
    unsigned long fSavedVersion = 0;
    long fLive = 0;
    std::filesystem::path fFolder;
    GWorldPtr fWorld = nullptr;
};

} // namespace

TEST_F(CImporterStillsTest, AFileOpensTheImporterOfItsFormatAndDrawsIt) {
    fixtures::StillOptions o;
    o.dpi = 144;
    FSSpec file = Write("photo.jpg", fixtures::MakeJPEGStill(o));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForFile(&file, &importer));
    ASSERT_NE(nullptr, importer);
    EXPECT_TRUE(importer->IsJPEGImporter());
    EXPECT_FALSE(importer->IsTIFFImporter());
    EXPECT_FALSE(importer->IsPDFImporter());
    EXPECT_FALSE(importer->IsJP2Importer());
    EXPECT_FALSE(importer->IsFlashPixImporter());
    EXPECT_FALSE(importer->IsPICTImporter());
    FSSpec named;
    ASSERT_EQ(noErr, importer->GetDataFile(&named));
    EXPECT_EQ(0, std::memcmp(named.name, file.name, size_t(file.name[0]) + 1));
    Point size;
    ASSERT_EQ(noErr, importer->GetSize(&size));
    EXPECT_EQ(32, size.h);
    EXPECT_EQ(16, size.v);
    Fixed h = 0, v = 0;
    ASSERT_EQ(noErr, importer->GetRes(&h, &v));
    EXPECT_EQ(Fixed(144L << 16), h);
    EXPECT_EQ(Fixed(144L << 16), v);
    short depth = 0;
    ASSERT_EQ(noErr, importer->GetDepth(&depth));
    EXPECT_EQ(24, depth);
    OSType space = 1;
    ASSERT_EQ(noErr, importer->GetColorSpace(&space));
    EXPECT_EQ(0u, space) << "no 'cspc' extension";
    Rect r = {0, 0, 16, 32};
    ASSERT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0));
    ASSERT_EQ(noErr, importer->DrawOnOffscreen(fWorld, 1024, 0, nullptr));
    EXPECT_NEAR(255, Pixel(8, 4).r, 40);
    EXPECT_NEAR(255, Pixel(24, 12).b, 40);
    Handle compressed = nullptr;
    ASSERT_EQ(noErr, importer->GetCompressedData(&compressed));
    EXPECT_EQ(fixtures::MakeJPEGStill(o), BytesOf(compressed));
    QTMLDisposeHandle(compressed);
    CImporterFactory::DestroyImporter(importer);
}

TEST_F(CImporterStillsTest, AURLGivesQuickTimeItsCharactersEndingInAZeroByte) {
    const char* url = "http://example.com/a";
    GraphicsImportComponent ci = reinterpret_cast<GraphicsImportComponent>(1);
    // Our QuickTime reads no URL image: the reference is made, handed over and disposed.
    EXPECT_NE(noErr, CImporterFactory::NewImporterForURL(url, long(std::strlen(url)), &ci));
    EXPECT_EQ(nullptr, ci);
    Handle h = HandleOf(std::vector<uint8_t>(url, url + std::strlen(url) + 1));
    CImporter* object = nullptr;
    EXPECT_NE(noErr, CImporterFactory::NewImporterForURL(h, &object));
    ASSERT_NE(nullptr, object) << "the object stays registered with the error";
    EXPECT_TRUE(CImporterFactory::IsAnImporter(object));
    EXPECT_EQ(nullptr, object->importer);
    QTMLDisposeHandle(h);
}

TEST_F(CImporterStillsTest, ReplacingTheDataForgetsWhatWasLearntAndDisposesTheOldData) {
    fixtures::StillOptions o;
    Handle png = HandleOf(fixtures::MakePNGStill(o));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(png, FOUR_CHAR_CODE("PNGf"), &importer));
    short depth = 0;
    ASSERT_EQ(noErr, importer->GetDepth(&depth));
    ASSERT_NE(nullptr, importer->imageDesc);
    importer->imageFlags = QTMLNewHandle(4);
    importer->pageIndex = QTMLNewHandle(4);
    o.width = 8;
    Handle other = HandleOf(fixtures::MakePNGStill(o));
    ASSERT_EQ(noErr, importer->SetDataHandle(other));
    EXPECT_EQ(nullptr, importer->imageDesc);
    EXPECT_EQ(nullptr, importer->imageFlags);
    EXPECT_EQ(nullptr, importer->pageIndex);
    Point size;
    ASSERT_EQ(noErr, importer->GetSize(&size));
    EXPECT_EQ(8, size.h);
    Handle copy = nullptr;
    ASSERT_EQ(noErr, importer->GetDataHandle(&copy));
    EXPECT_EQ(BytesOf(other), BytesOf(copy));
    QTMLDisposeHandle(copy);
    ASSERT_EQ(noErr, importer->GetASIDataHandle(&copy));
    EXPECT_EQ(BytesOf(other), BytesOfHostHandle(copy));
    DisposeHandle(copy);
    EXPECT_EQ(nilHandleErr, CImporterFactory::SetImporterData(importer, nullptr));
    EXPECT_EQ(nilHandleErr, CImporterFactory::SetImporterPictData(importer->importer, nullptr));
    CImporterFactory::DestroyImporter(importer);
    QTMLDisposeHandle(png);
    QTMLDisposeHandle(other);
}

TEST_F(CImporterStillsTest, HostDataIsCopiedIntoQuickTimesHeap) {
    fixtures::StillOptions o;
    const std::vector<uint8_t> png = fixtures::MakePNGStill(o);
    Handle host = NewHandle(Size(png.size()));
    std::memcpy(*host, png.data(), png.size());
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForASIData(host, FOUR_CHAR_CODE("PNGf"), &importer));
    DisposeHandle(host); // the importer reads its own copy
    Point size;
    ASSERT_EQ(noErr, importer->GetSize(&size));
    EXPECT_EQ(32, size.h);
    o.width = 8;
    const std::vector<uint8_t> smaller = fixtures::MakePNGStill(o);
    host = NewHandle(Size(smaller.size()));
    std::memcpy(*host, smaller.data(), smaller.size());
    ASSERT_EQ(noErr, importer->SetASIDataHandle(host));
    DisposeHandle(host);
    ASSERT_EQ(noErr, importer->GetSize(&size));
    EXPECT_EQ(8, size.h);
    Handle copy = nullptr;
    ASSERT_EQ(noErr, importer->GetDataHandle(&copy));
    EXPECT_EQ(smaller, BytesOf(copy));
    QTMLDisposeHandle(copy);
    EXPECT_EQ(nilHandleErr, importer->SetASIDataHandle(nullptr));
    CImporter* none = nullptr;
    EXPECT_EQ(nilHandleErr, CImporterFactory::NewImporterForASIData(nullptr, FOUR_CHAR_CODE("PNGf"), &none));
    EXPECT_EQ(nullptr, none);
    CImporterFactory::DestroyImporter(importer);
}

TEST_F(CImporterStillsTest, ImagesOfAFileNeedQuickTime4) {
    fixtures::StillOptions o;
    o.images = 3;
    Handle gif = HandleOf(fixtures::MakeGIFStill(o));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(gif, FOUR_CHAR_CODE("GIFf"), &importer));
    long count = 0, index = 0;
    ASSERT_EQ(noErr, importer->CountImages(&count));
    EXPECT_EQ(3, count);
    short depth = 0;
    ASSERT_EQ(noErr, importer->GetDepth(&depth));
    ImageDescriptionHandle first = importer->imageDesc;
    ASSERT_EQ(noErr, importer->SetCurrentImage(1));
    EXPECT_EQ(first, importer->imageDesc) << "the same image keeps its description";
    ASSERT_EQ(noErr, importer->SetCurrentImage(3));
    EXPECT_EQ(nullptr, importer->imageDesc);
    ASSERT_EQ(noErr, importer->GetCurrentImage(&index));
    EXPECT_EQ(3, index);
    gQuickTimeVersion = 0x03000000;
    EXPECT_EQ(OSErr(0x0005), importer->CountImages(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(OSErr(0x0005), importer->GetCurrentImage(&index));
    EXPECT_EQ(OSErr(0x0005), importer->SetCurrentImage(2));
    CImporterFactory::DestroyImporter(importer);
    QTMLDisposeHandle(gif);
}

TEST_F(CImporterStillsTest, WithoutAnImporterTheForwardsAnswerAndResetTheirOutputs) {
    CImporter empty;
    MatrixRecord m;
    std::memset(&m, 0x55, sizeof m);
    EXPECT_EQ(kNoImporter, empty.GetMatrix(&m));
    EXPECT_EQ(0x10000, m.matrix[0][0]);
    EXPECT_EQ(0x40000000, m.matrix[2][2]);
    Rect r = {1, 2, 3, 4};
    EXPECT_EQ(kNoImporter, empty.GetBounds(&r));
    EXPECT_EQ(0, r.bottom);
    r = {1, 2, 3, 4};
    EXPECT_EQ(kNoImporter, empty.GetSourceRect(&r));
    EXPECT_EQ(0, r.right);
    long mode = 5;
    RGBColor colour = {1, 2, 3};
    EXPECT_EQ(kNoImporter, empty.GetGraphicsMode(&mode, &colour));
    EXPECT_EQ(0, mode);
    EXPECT_EQ(0xFFFF, colour.red);
    UInt32 quality = 9;
    EXPECT_EQ(kNoImporter, empty.GetQuality(&quality));
    EXPECT_EQ(0u, quality);
    CGrafPtr world = reinterpret_cast<CGrafPtr>(1);
    GDHandle device = reinterpret_cast<GDHandle>(1);
    EXPECT_EQ(kNoImporter, empty.GetGWorld(&world, &device));
    EXPECT_EQ(nullptr, world);
    EXPECT_EQ(nullptr, device);
    QTAtomContainer list = reinterpret_cast<QTAtomContainer>(1);
    EXPECT_EQ(kNoImporter, empty.GetMIMETypeList(&list));
    EXPECT_EQ(nullptr, list);
    EXPECT_FALSE(empty.CanDo(1));
    EXPECT_EQ(kNoImporter, empty.Draw());
    EXPECT_EQ(kNoImporter, empty.SetDataHandle(nullptr));
    Handle data = nullptr;
    EXPECT_EQ(kNoImporter, empty.GetCompressedData(&data));
    Boolean valid = true;
    EXPECT_EQ(kNoImporter, empty.Validate(&valid));
    Fixed h = 1, v = 1;
    EXPECT_EQ(kNoImporter, empty.GetRes(&h, &v));
    EXPECT_EQ(0, h);
    CTabHandle colours = reinterpret_cast<CTabHandle>(1);
    EXPECT_EQ(kNoImporter, empty.GetColors(&colours));
    EXPECT_EQ(nullptr, colours);
}

TEST_F(CImporterStillsTest, TheColourSpaceIsTheFirstCspcExtension) {
    CImporter importer;
    const Size base = sizeof(ImageDescription);
    Handle h = QTMLNewHandleClear(base + 8 + 12);
    ImageDescription* d = reinterpret_cast<ImageDescription*>(*h);
    d->idSize = SInt32(base + 20);
    d->clutID = -1;
    const UInt8 extensions[] = {0, 0,  0,   8,   'f', 'r', 'e', 'e', 0,   0,
                                0, 12, 'c', 's', 'p', 'c', 'b', '3', '2', 'a'};
    std::memcpy(*h + base, extensions, sizeof extensions);
    importer.imageDesc = reinterpret_cast<ImageDescriptionHandle>(h);
    OSType space = 0;
    ASSERT_EQ(noErr, importer.GetColorSpace(&space));
    EXPECT_EQ(FOUR_CHAR_CODE("b32a"), space);
    CTabHandle colours = reinterpret_cast<CTabHandle>(1);
    ASSERT_EQ(noErr, importer.GetColors(&colours));
    EXPECT_EQ(nullptr, colours) << "clut -1: no table";
}

TEST_F(CImporterStillsTest, ScopedSettersPutTheImporterBack) {
    fixtures::StillOptions o;
    Handle png = HandleOf(fixtures::MakePNGStill(o));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(png, FOUR_CHAR_CODE("PNGf"), &importer));
    const Rect bounds = {0, 0, 8, 8}, source = {0, 0, 4, 4};
    const RGBColor red = {0xFFFF, 0, 0};
    Rect r;
    UInt32 quality = 0;
    long mode = 0;
    RGBColor colour;
    {
        SImporterGeometrySetter geometry(importer, &bounds, &source);
        SImporterQualitySetter q(importer, 1024);
        SImporterGraphicsModeSetter m(importer, 36, &red);
        SImporterGWorldSetter w(importer, reinterpret_cast<CGrafPtr>(&r), nullptr);
        importer->GetBounds(&r);
        EXPECT_EQ(8, r.right);
        importer->GetQuality(&quality);
        EXPECT_EQ(1024u, quality);
        importer->GetGraphicsMode(&mode, &colour);
        EXPECT_EQ(36, mode);
        EXPECT_EQ(0, colour.green);
        {
            SImporterGraphicsModeSetter keep(importer, 8);
            importer->GetGraphicsMode(&mode, &colour);
            EXPECT_EQ(8, mode);
            EXPECT_EQ(0xFFFF, colour.red) << "the colour stays";
            EXPECT_EQ(0, colour.blue);
        }
    }
    importer->GetBounds(&r);
    EXPECT_EQ(32, r.right);
    importer->GetSourceRect(&r);
    EXPECT_EQ(32, r.right);
    importer->GetQuality(&quality);
    EXPECT_EQ(512u, quality);
    importer->GetGraphicsMode(&mode, &colour);
    EXPECT_EQ(0, mode);
    EXPECT_EQ(0xFFFF, colour.green);
    CGrafPtr world = reinterpret_cast<CGrafPtr>(1);
    importer->GetGWorld(&world, nullptr);
    EXPECT_EQ(nullptr, world);
    { SImporterQualitySetter nothing(nullptr, 5); }
    CImporterFactory::DestroyImporter(importer);
    QTMLDisposeHandle(png);
}

TEST_F(CImporterStillsTest, MatricesThatMoveOrTurnDrawThroughATemporaryWorld) {
    fixtures::StillOptions o;
    Handle png = HandleOf(fixtures::MakePNGStill(o));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(png, FOUR_CHAR_CODE("PNGf"), &importer));
    Rect r = {0, 0, 40, 64};
    ASSERT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0));
    auto erase = [&] {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        QTMLGetGWorld(&port, &device);
        QTMLSetGWorld(fWorld, nullptr);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
        QTMLRGBBackColor(&white);
        QTMLEraseRect(&r);
        QTMLSetGWorld(port, device);
    };
    MatrixRecord moved = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {10L << 16, 5L << 16, 0x40000000}}};
    ASSERT_EQ(noErr, importer->SetMatrix(&moved));
    erase();
    ASSERT_EQ(noErr, importer->DrawOnOffscreen(fWorld, 1024, 0, nullptr));
    EXPECT_EQ(255, Pixel(18, 9).r) << "red moved by (10, 5)";
    EXPECT_EQ(0, Pixel(18, 9).g);
    EXPECT_EQ(255, Pixel(2, 2).g) << "outside the image the world is untouched";
    MatrixRecord back;
    importer->GetMatrix(&back);
    EXPECT_EQ(10L << 16, back.matrix[2][0]) << "the matrix is put back";
    // A quarter turn: (x, y) goes to (16 - y, x).
    MatrixRecord turned = {{{0, 0x10000, 0}, {-0x10000, 0, 0}, {16L << 16, 0, 0x40000000}}};
    ASSERT_EQ(noErr, importer->SetMatrix(&turned));
    erase();
    ASSERT_EQ(noErr, importer->DrawOnOffscreen(fWorld, 1024, 0, nullptr));
    EXPECT_EQ(255, Pixel(12, 24).g) << "the green quadrant turned";
    EXPECT_EQ(0, Pixel(12, 24).r);
    EXPECT_EQ(255, Pixel(12, 4).r) << "the red quadrant turned";
    CImporterFactory::DestroyImporter(importer);
    QTMLDisposeHandle(png);
}

TEST_F(CImporterStillsTest, PixelFormatsAndRawDataOfAnImporter) {
    fixtures::StillOptions o;
    o.grey = true;
    const std::vector<uint8_t> jpeg = fixtures::MakeJPEGStill(o);
    Handle bytes = HandleOf(jpeg);
    GraphicsImportComponent ci = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(bytes, FOUR_CHAR_CODE("JPEG"), &ci));
    OSType format = 0;
    ASSERT_EQ(noErr, GetNativePixelFormatFromGraphicsImporter(ci, &format));
    EXPECT_EQ(OSType(40), format) << "a grey JPEG's depth";
    Handle raw = nullptr;
    ASSERT_EQ(noErr, GetCompressedPixelDataInHandle(ci, &raw));
    EXPECT_EQ(jpeg, BytesOf(raw));
    QTMLDisposeHandle(raw);
    EXPECT_EQ(paramErr, GetCompressedPixelDataInHandle(nullptr, &raw));
    EXPECT_EQ(paramErr, GetPixelFormatFromImageDesc(nullptr, &format));
    CImporterFactory::DestroyImporter(ci);
    QTMLDisposeHandle(bytes);
    // A 'cspc' extension names the format.
    const Size base = sizeof(ImageDescription);
    Handle h = QTMLNewHandleClear(base + 12);
    reinterpret_cast<ImageDescription*>(*h)->idSize = SInt32(base + 12);
    reinterpret_cast<ImageDescription*>(*h)->depth = 32;
    const UInt8 extension[] = {0, 0, 0, 12, 'c', 's', 'p', 'c', '2', 'v', 'u', 'y'};
    std::memcpy(*h + base, extension, sizeof extension);
    ASSERT_EQ(noErr, GetPixelFormatFromImageDesc(reinterpret_cast<ImageDescriptionHandle>(h), &format));
    EXPECT_EQ(FOUR_CHAR_CODE("2vuy"), format);
    QTMLDisposeHandle(h);
}

TEST_F(CImporterStillsTest, AnImportersRawDataDecompressIntoAWorldOfItsOwn) {
    fixtures::StillOptions o;
    Handle bytes = HandleOf(fixtures::MakeJPEGStill(o));
    GraphicsImportComponent ci = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForData(bytes, FOUR_CHAR_CODE("JPEG"), &ci));
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, DrawIntoAndGetGWorldFromGraphicsImporter(ci, &world));
    ASSERT_NE(nullptr, world);
    fWorld = world;
    PixMapHandle pm = QTMLGetGWorldPixMap(world);
    EXPECT_EQ(32, (**pm).bounds.right - (**pm).bounds.left);
    EXPECT_EQ(16, (**pm).bounds.bottom - (**pm).bounds.top);
    const int bytesPerPixel = (**pm).pixelSize / 8;
    const UInt8* base = reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(pm));
    const UInt8* red = base + 4 * QTMLGetPixRowBytes(pm) + 8 * bytesPerPixel + (bytesPerPixel == 4 ? 1 : 0);
    EXPECT_NEAR(255, red[0], 40);
    EXPECT_NEAR(0, red[2], 40);
    EXPECT_EQ(paramErr, DrawIntoAndGetGWorldFromGraphicsImporter(nullptr, &world));
    CImporterFactory::DestroyImporter(ci);
    QTMLDisposeHandle(bytes);
}
