// The graphics importers and exporters over real image files made by the image libraries: decoded
// pixels, image counts and roles, profiles, metadata, resolution, damaged data, files chosen by their
// content, and exported images read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FilesTests.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "internal/ByteOrder.h"
#include "tests/fixtures/StillFixtures.h"

using filestest::Code;
using fixtures::StillOptions;

namespace {

// Runs the still importers and exporters over fixture images and compares the results with a known
// four-quadrant pattern. Open copies the bytes into a handle and gives it to a new importer, Draw
// renders the current image into a 32-bit world, and ExpectPattern samples that world through
// Pixel. The fixture holds one importer, one handle and one world, and each new Open or Draw
// replaces what the last one left. Export tests therefore take the world out of the fixture, or
// keep the source importer open, for as long as the exporter needs it. Tests over several formats
// walk a table and name the current row with SCOPED_TRACE.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
    Handle h = QTMLNewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Copies the contents, so the handle can be disposed right after; it still belongs to the caller.
std::vector<uint8_t> BytesOf(Handle h) {
    return std::vector<uint8_t>(*h, *h + QTMLGetHandleSize(h));
}

// One row of the format table: how to open the format, how to make a sample, and what its image
// description and pixels should be.
struct Format {
    const char* name;
    const char* subtype;
    // The cType expected in the image description, which need not match the importer's subtype.
    OSType codec;
    short depth;
    int tolerance; // per channel, for lossy formats
    // A plain function pointer, so a maker must take the options and nothing else.
    std::vector<uint8_t> (*make)(const StillOptions&);
};

// MakeBMPStill wants a bit depth as well, so this and BMP24 fix it to fit Format::make.
std::vector<uint8_t> BMP8(const StillOptions& o) {
    return fixtures::MakeBMPStill(o, 8);
}
std::vector<uint8_t> BMP24(const StillOptions& o) {
    return fixtures::MakeBMPStill(o, 24);
}

// The two BMP rows share importer and codec and differ in depth. JPEG alone gets a tolerance, as
// the other formats must give the pixels back exactly.
const Format kFormats[] = {
    {"JPEG", "JPEG", Code("jpeg"), 24, 40, fixtures::MakeJPEGStill},
    {"PNG", "PNGf", Code("png "), 24, 0, fixtures::MakePNGStill},
    {"GIF", "GIFf", Code("gif "), 8, 0, fixtures::MakeGIFStill},
    {"TIFF", "TIFF", Code("tiff"), 24, 0, fixtures::MakeTIFFStill},
    {"BMP8", "BMPf", Code("WRLE"), 8, 0, BMP8},
    {"BMP24", "BMPf", Code("WRLE"), 24, 0, BMP24},
};

// Adds one importer, its data and one drawing world to the test volume. Tests that open a
// component of their own, or take fWorld away, must release it themselves.
class StillTest : public filestest::TestVolume {
protected:
    // The importer is closed before the handle and world it was given, and the base class comes
    // last so that its volume outlives them.
    void TearDown() override {
        if (fImporter) CloseComponent(fImporter);
        if (fData) QTMLDisposeHandle(fData);
        if (fWorld) QTMLDisposeGWorld(fWorld);
        filestest::TestVolume::TearDown();
    }
    // An importer of that subtype on a copy of the bytes.
    ComponentInstance Open(const char* subtype, const std::vector<uint8_t>& bytes) {
        // The previous importer is closed here, so a pointer from an earlier Open is dead once
        // this returns.
        if (fImporter) CloseComponent(fImporter);
        if (fData) QTMLDisposeHandle(fData);
        fImporter = nullptr;
        fImporter = OpenDefaultComponent(GraphicsImporterComponentType, Code(subtype));
        EXPECT_NE(nullptr, fImporter);
        fData = HandleOf(bytes);
        EXPECT_EQ(noErr, GraphicsImportSetDataHandle(fImporter, fData));
        return fImporter;
    }
    // The importer's current image drawn into a new 32-bit world of its natural size.
    OSErr Draw(ComponentInstance gi) {
        Rect r = {0, 0, 0, 0};
        OSErr error = OSErr(GraphicsImportGetNaturalBounds(gi, &r));
        // Damaged data often stops here, before a world is made; fWorld then still holds whatever
        // was drawn before.
        if (error != noErr) return error;
        if (fWorld) QTMLDisposeGWorld(fWorld);
        EXPECT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0));
        // The importer may still refer to the world disposed above, so it needs the new one before
        // it draws.
        GraphicsImportSetGWorld(gi, fWorld, nullptr);
        return OSErr(GraphicsImportDraw(gi));
    }
    fixtures::RGB Pixel(int x, int y) const {
        PixMapHandle pm = QTMLGetGWorldPixMap(fWorld);
        // Rows are stepped by the world's own row bytes, not by width × 4. There must be a world,
        // so call this after a Draw or after making fWorld by hand.
        const UInt8* p =
            reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(pm)) + y * QTMLGetPixRowBytes(pm) + x * 4;
        // The pixel is alpha, red, green, blue; the alpha byte is left out.
        return {p[1], p[2], p[3]};
    }
    // The centre of each quadrant shows the pattern of that image.
    void ExpectPattern(int width, int height, int image, int tolerance, const std::string& what) {
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx) {
                // For 32 × 16 this gives x = 8 and 24, y = 4 and 12. The centres stay clear of the
                // quadrant edges, where scaling or lossy coding would mix colours.
                int x = width / 4 + qx * width / 2, y = height / 4 + qy * height / 2;
                // The pattern's image number starts at 0, while importer indexes start at 1, so
                // frame 2 is checked as image 1.
                fixtures::RGB want = fixtures::StillPatternAt(x, y, width, height, image), got = Pixel(x, y);
                EXPECT_NEAR(want.r, got.r, tolerance) << what << " at " << x << "," << y;
                EXPECT_NEAR(want.g, got.g, tolerance) << what << " at " << x << "," << y;
                EXPECT_NEAR(want.b, got.b, tolerance) << what << " at " << x << "," << y;
            }
    }
    // These three belong to the fixture, and null means there is nothing to release.
    ComponentInstance fImporter = nullptr;
    Handle fData = nullptr;
    GWorldPtr fWorld = nullptr;
};

} // namespace

TEST_F(StillTest, EveryFormatDrawsItsPatternWithItsDescription) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        StillOptions o;
        o.width = 32;
        o.height = 16;
        // The importer is asked for bounds, description and count before anything is drawn, so
        // these must come from the file alone.
        ComponentInstance gi = Open(f.subtype, f.make(o));
        Rect natural;
        ASSERT_EQ(noErr, GraphicsImportGetNaturalBounds(gi, &natural));
        EXPECT_EQ(32, natural.right);
        EXPECT_EQ(16, natural.bottom);
        ImageDescriptionHandle desc = nullptr;
        ASSERT_EQ(noErr, GraphicsImportGetImageDescription(gi, &desc));
        EXPECT_EQ(f.codec, (**desc).cType);
        EXPECT_EQ(f.depth, (**desc).depth);
        EXPECT_EQ(32, (**desc).width);
        EXPECT_EQ(16, (**desc).height);
        // The description is a new handle that the caller disposes.
        QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
        unsigned long count = 0;
        ASSERT_EQ(noErr, GraphicsImportGetImageCount(gi, &count));
        EXPECT_EQ(1u, count);
        ASSERT_EQ(noErr, Draw(gi));
        ExpectPattern(32, 16, 0, f.tolerance, f.name);
    }
}

TEST_F(StillTest, DrawingScalesIntoTheBoundsAndTheSourceRectangle) {
    StillOptions o;
    ComponentInstance gi = Open("PNGf", fixtures::MakePNGStill(o));
    // The Rect is top, left, bottom, right: 64 wide and 32 high, twice the image each way.
    Rect big = {0, 0, 32, 64};
    // The world is made by hand because Draw would size it to the natural bounds and nothing would
    // be scaled.
    ASSERT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, &big, nullptr, nullptr, 0));
    GraphicsImportSetGWorld(gi, fWorld, nullptr);
    ASSERT_EQ(noErr, GraphicsImportSetBoundsRect(gi, &big));
    ASSERT_EQ(noErr, GraphicsImportDraw(gi));
    ExpectPattern(64, 32, 0, 0, "doubled");
    // Top 8, left 0, bottom 16, right 16: the lower left quadrant of the 32 × 16 image.
    Rect blueQuadrant = {8, 0, 16, 16};
    ASSERT_EQ(noErr, GraphicsImportSetSourceRect(gi, &blueQuadrant));
    ASSERT_EQ(noErr, GraphicsImportDraw(gi));
    // The bounds set earlier still hold, so the quadrant now fills the whole world and is found
    // even near the lower right corner.
    EXPECT_EQ(255, Pixel(60, 30).b);
    EXPECT_EQ(0, Pixel(60, 30).r);
}

TEST_F(StillTest, TransparentPartsDrawWhite) {
    StillOptions o;
    o.alpha = true;
    ComponentInstance gi = Open("PNGf", fixtures::MakePNGStill(o));
    ImageDescriptionHandle desc = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetImageDescription(gi, &desc));
    EXPECT_EQ(32, (**desc).depth);
    QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
    ASSERT_EQ(noErr, Draw(gi));
    // One point lies in a transparent part, which must come out white, and one in an opaque part,
    // which must keep its green.
    fixtures::RGB left = Pixel(4, 4), right = Pixel(28, 4);
    EXPECT_EQ(255, left.r);
    EXPECT_EQ(255, left.g);
    EXPECT_EQ(255, left.b);
    EXPECT_EQ(0, right.r);
    EXPECT_EQ(255, right.g);
}

TEST_F(StillTest, GIFFramesAndTIFFPagesAreImagesWithRoles) {
    StillOptions o;
    o.images = 3;
    ComponentInstance gi = Open("GIFf", fixtures::MakeGIFStill(o));
    unsigned long count = 0, index = 0;
    ASSERT_EQ(noErr, GraphicsImportGetImageCount(gi, &count));
    EXPECT_EQ(3u, count);
    ASSERT_EQ(noErr, GraphicsImportSetImageIndex(gi, 2));
    ASSERT_EQ(noErr, GraphicsImportGetImageIndex(gi, &index));
    EXPECT_EQ(2u, index);
    ASSERT_EQ(noErr, Draw(gi));
    // Index 2 is the second frame, so the pattern expected is image 1.
    ExpectPattern(32, 16, 1, 0, "GIF frame 2");
    // With three frames the valid indexes are 1 to 3; both neighbours of that range are refused.
    EXPECT_EQ(paramErr, GraphicsImportSetImageIndex(gi, 4));
    EXPECT_EQ(paramErr, GraphicsImportSetImageIndex(gi, 0));

    o.images = 2;
    o.pageFlags = true;
    o.reducedFirst = true;
    // This closes the GIF importer, and gi now means the TIFF one.
    gi = Open("TIFF", fixtures::MakeTIFFStill(o));
    ASSERT_EQ(noErr, GraphicsImportGetImageCount(gi, &count));
    // Two pages plus the reduced image placed before them.
    EXPECT_EQ(3u, count);
    // In index order: the reduced image is the thumbnail and the two others are pages.
    const char* roles[] = {"n=th", "n=pg", "n=pg"};
    for (unsigned long i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // The metadata describe the current image, so the index must be set before they are read.
        ASSERT_EQ(noErr, GraphicsImportSetImageIndex(gi, i));
        UserData list = nullptr;
        ASSERT_EQ(noErr, NewUserData(&list));
        ASSERT_EQ(noErr, GraphicsImportGetMetaData(gi, list));
        Handle role = QTMLNewHandle(0);
        ASSERT_EQ(noErr, GetUserData(list, role, Code("nth?"), 1));
        ASSERT_EQ(4, QTMLGetHandleSize(role));
        // The role is stored as four characters; reading them as a big-endian number makes them
        // comparable with Code.
        EXPECT_EQ(Code(roles[i - 1]), tb::ReadBE32(*role));
        QTMLDisposeHandle(role);
        DisposeUserData(list);
    }
    ASSERT_EQ(noErr, GraphicsImportSetImageIndex(gi, 1));
    Rect natural;
    ASSERT_EQ(noErr, GraphicsImportGetNaturalBounds(gi, &natural));
    // Half of the 32 that a full page has.
    EXPECT_EQ(16, natural.right) << "the reduced image";
    ASSERT_EQ(noErr, GraphicsImportSetImageIndex(gi, 3));
    // The reduced image takes index 1, so page 2 is index 3 and shows pattern image 1.
    ASSERT_EQ(noErr, Draw(gi));
    ExpectPattern(32, 16, 1, 0, "TIFF page 2");
}

TEST_F(StillTest, ProfilesCommentsAndResolutionComeFromTheFile) {
    const std::vector<uint8_t> profile = fixtures::MakeICCProfile("Test Profile");
    // A textItem of 0 means no comment is expected and skips that check. TIFF returns its text
    // under a different item from the other formats.
    struct Case {
        const char* subtype;
        std::vector<uint8_t> (*make)(const StillOptions&);
        bool hasProfile;
        OSType textItem;
        bool hasResolution;
    } cases[] = {
        {"JPEG", fixtures::MakeJPEGStill, true, 0xA9636D74, true},
        {"PNGf", fixtures::MakePNGStill, true, 0xA9636D74, true},
        {"TIFF", fixtures::MakeTIFFStill, true, 0xA9646573, true},
        {"GIFf", fixtures::MakeGIFStill, false, 0xA9636D74, false},
        {"BMPf", BMP24, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        StillOptions o;
        // The options are the same for each format, also where the table says that the importer
        // has no profile, text or resolution to give.
        o.profile = profile;
        o.comment = "a known comment";
        o.dpi = 144;
        ComponentInstance gi = Open(c.subtype, c.make(o));
        Handle got = nullptr;
        ASSERT_EQ(noErr, GraphicsImportGetColorSyncProfile(gi, &got));
        if (c.hasProfile) {
            ASSERT_NE(nullptr, got);
            EXPECT_EQ(profile, BytesOf(got));
            QTMLDisposeHandle(got);
        } else {
            // A file without a profile is no error: the call answers noErr and the handle is null.
            EXPECT_EQ(nullptr, got);
        }
        UserData list = nullptr;
        ASSERT_EQ(noErr, NewUserData(&list));
        ASSERT_EQ(noErr, GraphicsImportGetMetaData(gi, list));
        if (c.textItem) {
            Handle text = QTMLNewHandle(0);
            ASSERT_EQ(noErr, GetUserDataText(list, text, c.textItem, 1, 0));
            EXPECT_EQ("a known comment", std::string(*text, *text + QTMLGetHandleSize(text)));
            QTMLDisposeHandle(text);
        }
        DisposeUserData(list);
        ImageDescriptionHandle desc = nullptr;
        ASSERT_EQ(noErr, GraphicsImportGetImageDescription(gi, &desc));
        // Fixed has 16 fraction bits, so 144 dpi is 144 × 65536 = 9437184. GIF stores no
        // resolution and gets 72.
        const Fixed want = c.hasResolution ? Fixed(144L << 16) : Fixed(72L << 16);
        // 65536 is one dot per inch. The slack is needed because PNG and BMP store whole pixels
        // per metre: 144 dpi becomes 5669, which reads back as about 143.99.
        EXPECT_NEAR(double(want), double((**desc).hRes), 65536.0);
        QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
    }
}

TEST_F(StillTest, AResolutionBeyondWhatAFixedHoldsIsTheLargestOne) {
    // Found by fuzzing: a TIFF resolution of billions overflowed the conversion to Fixed.
    StillOptions o;
    o.dpi = 2000000000;
    ComponentInstance gi = Open("TIFF", fixtures::MakeTIFFStill(o));
    ImageDescriptionHandle desc = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetImageDescription(gi, &desc));
    // A Fixed holds whole numbers up to 32767, far below 2000000000, so the value must stop at the
    // largest Fixed and not wrap to a small or negative one.
    EXPECT_EQ(Fixed(0x7FFFFFFF), (**desc).hRes);
    QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
}

TEST_F(StillTest, DamagedDataAnswersAnErrorAndNeverCrashes) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        StillOptions o;
        std::vector<uint8_t> whole = f.make(o);
        // Four bytes hold little more than a signature, twenty cut into the headers, and half the
        // file keeps the headers but loses pixel data.
        for (size_t keep : {size_t(4), size_t(20), whole.size() / 2}) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(keep));
            ComponentInstance gi = Open(f.subtype, cut);
            OSErr error = Draw(gi);
            // Half a JPEG may still decode in part, so either answer is accepted there. For the
            // shorter cuts, and for the other formats at half length, an error is required.
            if (keep < whole.size() / 2 || std::string(f.name) != "JPEG") {
                EXPECT_NE(noErr, error) << "kept " << keep;
            }
        }
        std::vector<uint8_t> garbage(200, 0x5A);
        ComponentInstance gi = Open(f.subtype, garbage);
        Rect r;
        // Bytes with no valid signature must already fail when the bounds are asked for.
        EXPECT_EQ(codecBadDataErr, GraphicsImportGetNaturalBounds(gi, &r));
    }
}

TEST_F(StillTest, AFileGetsTheImporterOfItsContentWhateverItsName) {
    StillOptions o;
    WriteFile("really-a-png.jpg", std::string(reinterpret_cast<const char*>(fixtures::MakePNGStill(o).data()),
                                              fixtures::MakePNGStill(o).size()));
    FSSpec file = SpecOf("really-a-png.jpg");
    ComponentInstance gi = nullptr;
    // This importer is opened by the call and held in a local, so the test closes it, not the
    // fixture.
    ASSERT_EQ(noErr, GetGraphicsImporterForFile(&file, &gi));
    FSSpec named;
    ASSERT_EQ(noErr, GraphicsImportGetDataFile(gi, &named));
    EXPECT_EQ("really-a-png.jpg", filestest::NameOf(named));
    if (fWorld) QTMLDisposeGWorld(fWorld);
    fWorld = nullptr;
    // Draw works on the importer passed in, which need not be fImporter.
    ASSERT_EQ(noErr, Draw(gi));
    ExpectPattern(32, 16, 0, 0, "from the file");
    Handle ref = nullptr;
    OSType refType = 0;
    ASSERT_EQ(noErr, GraphicsImportGetDataReference(gi, &ref, &refType));
    // An importer opened on a file describes its data by an alias, not by a handle.
    EXPECT_EQ(Code("alis"), refType);
    QTMLDisposeHandle(ref);
    CloseComponent(gi);
    WriteFile("notes.txt", "just words");
    file = SpecOf("notes.txt");
    EXPECT_EQ(cantFindHandler, GetGraphicsImporterForFile(&file, &gi));

    // gi still held the importer closed above, so null here shows that the failed call cleared it.
    EXPECT_EQ(nullptr, gi);
}

TEST_F(StillTest, OffsetAndLimitSelectAnImageInsideLargerData) {
    StillOptions o;
    std::vector<uint8_t> jpeg = fixtures::MakeJPEGStill(o);
    // The JPEG lies between 100 zero bytes before it and 50 after it.
    std::vector<uint8_t> wrapped(100, 0);
    wrapped.insert(wrapped.end(), jpeg.begin(), jpeg.end());
    wrapped.insert(wrapped.end(), 50, 0);
    ComponentInstance gi = Open("JPEG", wrapped);
    Rect r;
    // Without an offset the data begin with zeros, which are no JPEG.
    EXPECT_EQ(codecBadDataErr, GraphicsImportGetNaturalBounds(gi, &r));
    // The limit is an end position counted from the start of the data, not a length, hence 100 is
    // added to the size.
    ASSERT_EQ(noErr, GraphicsImportSetDataReferenceOffsetAndLimit(gi, 100, 100 + jpeg.size()));
    unsigned long offset = 0, limit = 0, size = 0;
    ASSERT_EQ(noErr, GraphicsImportGetDataReferenceOffsetAndLimit(gi, &offset, &limit));
    EXPECT_EQ(100u, offset);
    ASSERT_EQ(noErr, GraphicsImportGetDataOffsetAndSize(gi, &offset, &size));
    EXPECT_EQ(100u, offset);
    // The size is the limit less the offset, which is the length of the JPEG itself.
    EXPECT_EQ(jpeg.size(), size);
    ASSERT_EQ(noErr, Draw(gi));
    ExpectPattern(32, 16, 0, 40, "inside");
}

TEST_F(StillTest, AsPictureGivesAPictureOfTheImage) {
    StillOptions o;
    ComponentInstance gi = Open("TIFF", fixtures::MakeTIFFStill(o));
    PicHandle picture = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetAsPicture(gi, &picture));
    ASSERT_NE(nullptr, picture);
    Rect r = {0, 0, 16, 32};
    ASSERT_EQ(noErr, QTMLNewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0));
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // QTMLDrawPicture draws into the current port, so the old port and device are saved here and
    // put back after drawing.
    QTMLGetGWorld(&port, &device);
    QTMLSetGWorld(fWorld, nullptr);
    QTMLDrawPicture(picture, &r);
    QTMLSetGWorld(port, device);
    QTMLKillPicture(picture);
    // The world was stored in fWorld, so Pixel reads what the picture drew; TIFF loses nothing,
    // hence no tolerance.
    ExpectPattern(32, 16, 0, 0, "the picture");
}

namespace {

// One round trip: the exporter that writes, the importer that reads back, and the difference
// allowed per channel.
struct ExportCase {
    const char* exporter;
    const char* importer;
    int tolerance;
};

} // namespace

TEST_F(StillTest, ExportersWriteFilesTheImportersReadBack) {
    const ExportCase cases[] = {
        {"PNGf", "PNGf", 0}, {"JPEG", "JPEG", 40}, {"TIFF", "TIFF", 0}, {"BMPf", "BMPf", 0}};
    StillOptions o;
    ComponentInstance source = Open("PNGf", fixtures::MakePNGStill(o));
    ASSERT_EQ(noErr, Draw(source));
    // The world leaves the fixture because the Draw calls in the loop dispose fWorld, and it is
    // the input of each export. The test disposes it at the end.
    GWorldPtr pattern = fWorld;
    fWorld = nullptr;
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.exporter);
        ComponentInstance ge = nullptr;
        ge = OpenDefaultComponent(GraphicsExporterComponentType, Code(c.exporter));
        ASSERT_NE(nullptr, ge);
        ASSERT_EQ(noErr, GraphicsExportSetInputGWorld(ge, pattern));
        Handle out = QTMLNewHandle(0);
        Handle ref = QTMLNewHandle(sizeof(Handle));
        // The reference holds a copy of the handle out, so the exporter writes into out, which
        // starts empty.
        std::memcpy(*ref, &out, sizeof out);
        ASSERT_EQ(noErr, GraphicsExportSetOutputDataReference(ge, ref, Code("hndl")));
        unsigned long written = 0;
        ASSERT_EQ(noErr, GraphicsExportDoExport(ge, &written));
        // The count reported must match what the output handle has grown to.
        EXPECT_EQ(written, (unsigned long)QTMLGetHandleSize(out));
        CloseComponent(ge);
        QTMLDisposeHandle(ref);
        // Open closes the source importer in the first round. That does no harm here, since the
        // exporter reads the world.
        ComponentInstance gi = Open(c.importer, BytesOf(out));
        QTMLDisposeHandle(out);
        ASSERT_EQ(noErr, Draw(gi));
        ExpectPattern(32, 16, 0, c.tolerance, c.exporter);
    }
    QTMLDisposeGWorld(pattern);
}

TEST_F(StillTest, PNGAndTIFFExportsEmbedTheProfileAsked) {
    StillOptions o;
    ComponentInstance source = Open("PNGf", fixtures::MakePNGStill(o));
    ASSERT_EQ(noErr, Draw(source));
    GWorldPtr pattern = fWorld;
    fWorld = nullptr;
    const std::vector<uint8_t> profile = fixtures::MakeICCProfile("Exported Profile");
    for (const char* format : {"PNGf", "TIFF"}) {
        SCOPED_TRACE(format);
        ComponentInstance ge = OpenDefaultComponent(GraphicsExporterComponentType, Code(format));
        ASSERT_NE(nullptr, ge);
        ASSERT_EQ(noErr, GraphicsExportSetInputGWorld(ge, pattern));
        // The profile goes in through the settings: take the exporter's container, add an 'iccp'
        // atom under 'vide', and hand the container back.
        QTAtomContainer settings = nullptr;
        ASSERT_EQ(noErr, GraphicsExportGetSettingsAsAtomContainer(ge, &settings));
        QTAtom vide = QTFindChildByIndex(settings, kParentAtomIsContainer, Code("vide"), 1, nullptr);
        ASSERT_EQ(noErr, QTInsertChild(settings, vide, Code("iccp"), 1, 1, long(profile.size()),
                                       profile.data(), nullptr));
        ASSERT_EQ(noErr, GraphicsExportSetSettingsFromAtomContainer(ge, settings));
        // The exporter has taken the settings by now; the container itself still belongs to the
        // test.
        QTDisposeAtomContainer(settings);
        Handle out = QTMLNewHandle(0);
        Handle ref = QTMLNewHandle(sizeof(Handle));
        std::memcpy(*ref, &out, sizeof out);
        ASSERT_EQ(noErr, GraphicsExportSetOutputDataReference(ge, ref, Code("hndl")));
        ASSERT_EQ(noErr, GraphicsExportDoExport(ge, nullptr));
        CloseComponent(ge);
        QTMLDisposeHandle(ref);
        ComponentInstance gi = Open(format, BytesOf(out));
        QTMLDisposeHandle(out);
        Handle got = nullptr;
        ASSERT_EQ(noErr, GraphicsImportGetColorSyncProfile(gi, &got));
        ASSERT_NE(nullptr, got);
        // The profile must come back byte for byte, not just be present.
        EXPECT_EQ(profile, BytesOf(got));
        QTMLDisposeHandle(got);
        ASSERT_EQ(noErr, Draw(gi));
        ExpectPattern(32, 16, 0, 0, format);
    }
    QTMLDisposeGWorld(pattern);
}

TEST_F(StillTest, JPEGExportKeepsTheQualityAskedAndEmbedsTheProfile) {
    StillOptions o;
    o.width = 64;
    o.height = 64;
    ComponentInstance source = Open("PNGf", fixtures::MakePNGStill(o));
    const std::vector<uint8_t> profile = fixtures::MakeICCProfile("Exported Profile");
    // 0 and 1023 are the two ends of the scale, codecMinQuality and codecMaxQuality.
    for (UInt32 quality : {UInt32(0), UInt32(1023)}) {
        ComponentInstance ge = nullptr;
        ge = OpenDefaultComponent(GraphicsExporterComponentType, Code("JPEG"));
        ASSERT_NE(nullptr, ge);
        // The exporter pulls its image from the source importer, so that importer has to stay open
        // through both rounds.
        ASSERT_EQ(noErr, GraphicsExportSetInputGraphicsImporter(ge, source));
        ASSERT_EQ(noErr, GraphicsExportSetCompressionQuality(ge, quality));
        UInt32 back = 0;
        ASSERT_EQ(noErr, GraphicsExportGetCompressionQuality(ge, &back));
        // The quality is checked by reading it back from the exporter; the size or look of the
        // output is not compared.
        EXPECT_EQ(quality, back);
        QTAtomContainer settings = nullptr;
        ASSERT_EQ(noErr, GraphicsExportGetSettingsAsAtomContainer(ge, &settings));
        QTAtom vide = QTFindChildByIndex(settings, kParentAtomIsContainer, Code("vide"), 1, nullptr);
        ASSERT_EQ(noErr, QTInsertChild(settings, vide, Code("iccp"), 1, 1, long(profile.size()),
                                       profile.data(), nullptr));
        ASSERT_EQ(noErr, GraphicsExportSetSettingsFromAtomContainer(ge, settings));
        QTDisposeAtomContainer(settings);
        Handle out = QTMLNewHandle(0);
        Handle ref = QTMLNewHandle(sizeof(Handle));
        std::memcpy(*ref, &out, sizeof out);
        ASSERT_EQ(noErr, GraphicsExportSetOutputDataReference(ge, ref, Code("hndl")));
        ASSERT_EQ(noErr, GraphicsExportDoExport(ge, nullptr));
        CloseComponent(ge);
        QTMLDisposeHandle(ref);
        ComponentInstance gi = nullptr;
        // A separate importer is opened here because Open would close source, which the next round
        // still needs.
        gi = OpenDefaultComponent(GraphicsImporterComponentType, Code("JPEG"));
        ASSERT_NE(nullptr, gi);
        ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, out));
        Handle got = nullptr;
        ASSERT_EQ(noErr, GraphicsImportGetColorSyncProfile(gi, &got));
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(profile, BytesOf(got));
        QTMLDisposeHandle(got);
        CloseComponent(gi);
        // The importer was given out itself and not a copy, so out is disposed after the importer
        // is closed.
        QTMLDisposeHandle(out);
    }
}

TEST_F(StillTest, DataAreValidForTheImporterOfTheirFormat) {
    StillOptions o;
    const std::vector<uint8_t> gif = fixtures::MakeGIFStill(o);
    Boolean valid = false;
    ASSERT_EQ(noErr, GraphicsImportValidate(Open("GIFf", gif), &valid));
    EXPECT_TRUE(valid);
    // A wrong format is not a failure of the call: it answers noErr and sets valid to false. valid
    // was true before, so the change is seen.
    ASSERT_EQ(noErr, GraphicsImportValidate(Open("PNGf", gif), &valid));
    EXPECT_FALSE(valid) << "a GIF is no PNG";
    WriteFile("noextension", std::string(gif.begin(), gif.end()));
    FSSpec file = SpecOf("noextension");
    // The data now come from a file, so this importer is opened by hand and closed at the end of
    // the test.
    ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, Code("GIFf"));
    ASSERT_EQ(noErr, GraphicsImportSetDataFile(gi, &file));
    ASSERT_EQ(noErr, GraphicsImportValidate(gi, &valid));
    EXPECT_TRUE(valid) << "a file of the format, whatever its name";
    CloseComponent(gi);
}

TEST_F(StillTest, AnImporterInputKeepsItsDepthAndResolution) {
    StillOptions o;
    o.grey = true;
    o.dpi = 144;
    ComponentInstance source = Open("JPEG", fixtures::MakeJPEGStill(o));
    ComponentInstance ge = OpenDefaultComponent(GraphicsExporterComponentType, Code("PNGf"));
    ASSERT_NE(nullptr, ge);
    // The importer is the input, not a world, because a 32-bit world would not carry the grey
    // depth. It must stay open until the export is done.
    ASSERT_EQ(noErr, GraphicsExportSetInputGraphicsImporter(ge, source));
    Handle out = QTMLNewHandle(0);
    Handle ref = QTMLNewHandle(sizeof(Handle));
    std::memcpy(*ref, &out, sizeof out);
    ASSERT_EQ(noErr, GraphicsExportSetOutputDataReference(ge, ref, Code("hndl")));
    ASSERT_EQ(noErr, GraphicsExportDoExport(ge, nullptr));
    CloseComponent(ge);
    QTMLDisposeHandle(ref);
    // This closes the source importer, which is no longer needed once the exporter is closed.
    ComponentInstance back = Open("PNGf", BytesOf(out));
    QTMLDisposeHandle(out);
    ImageDescriptionHandle desc = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetImageDescription(back, &desc));
    // QuickTime writes grey depths as 32 plus the bits, so 40 means 8-bit grey.
    EXPECT_EQ(40, (**desc).depth) << "grey stays grey";
    // Dividing by 65536 turns Fixed into dots per inch; PNG's whole pixels per metre give about
    // 143.99.
    EXPECT_NEAR(144.0, (**desc).hRes / 65536.0, 1.0);
    EXPECT_NEAR(144.0, (**desc).vRes / 65536.0, 1.0);
    QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
}

TEST_F(StillTest, CorruptedBytesNeverCrashTheReaders) {
    // The fixed seed gives the same bytes on each run. The sequence runs on across formats, so a
    // round depends on the rounds before it.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so they are dropped.
        return seed >> 8;
    };
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        StillOptions o;
        o.images = 2;
        const std::vector<uint8_t> whole = f.make(o);
        for (int round = 0; round < 60; ++round) {
            // Each round starts from the whole file again, so the damage does not pile up.
            std::vector<uint8_t> bytes = whole;
            // One to eight bytes are changed.
            const int changes = 1 + int(next() % 8);
            for (int i = 0; i < changes; ++i)
                bytes[next() % bytes.size()] = uint8_t(next());
            // Rounds 0, 3, 6 and so on are also cut short, to a length from 1 to the full size, so
            // never to nothing.
            if (round % 3 == 0) bytes.resize(1 + next() % bytes.size());
            ComponentInstance gi = Open(f.subtype, bytes);
            unsigned long count = 0;
            // When a count is still given, the last image is picked, so readers must also reach
            // past the first one in damaged data.
            if (GraphicsImportGetImageCount(gi, &count) == noErr && count > 1)
                GraphicsImportSetImageIndex(gi, count);
            Draw(gi); // any answer but a crash
        }
    }
}
