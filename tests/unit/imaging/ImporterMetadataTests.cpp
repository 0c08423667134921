// What importer objects read of an image file about itself: metadata items and tables, the colour
// profile and its name, image roles and pages, the embedded thumbnail and a JPEG's APP13 segments.
#include <gtest/gtest.h>

#include <cstring>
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
#include "tests/fixtures/StillFixtures.h"

namespace {

// Handles of QuickTime's heap (its own on win32), as the importer objects take and give them.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
    Handle h = QTMLNewHandle(Size(bytes.size()));
    // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// The length comes from the handle's size, so the data need no terminator and may hold zero bytes.
// The handle stays the caller's to dispose of.
std::string TextOf(Handle h) {
    return std::string(*h, *h + QTMLGetHandleSize(h));
}

// A JPEG with APP13 segments (and bytes after each) inserted after its start-of-image marker.
std::vector<uint8_t> WithAPP13(std::vector<uint8_t> jpeg, const std::vector<std::string>& payloads,
                               const std::string& stray = "") {
    std::vector<uint8_t> inserted;
    for (const std::string& p : payloads) {
        // A JPEG segment's length counts its own two bytes but not the marker: "Photoshop 3.0" has
        // 13 characters, so 15 is written, high byte first, as 0x00 0x0F.
        const size_t length = p.size() + 2;
        inserted.insert(inserted.end(), {0xFF, 0xED, uint8_t(length >> 8), uint8_t(length)});
        inserted.insert(inserted.end(), p.begin(), p.end());
        // These bytes follow the declared end of the segment, so its length does not cover them.
        inserted.insert(inserted.end(), stray.begin(), stray.end());
    }
    // Two bytes in is just past the start-of-image marker, which has to stay first in the file.
    jpeg.insert(jpeg.begin() + 2, inserted.begin(), inserted.end());
    return jpeg;
}

// Runs each test between starting and stopping the importer factory and compares the number of
// live handles before and after. A test must therefore destroy its importers and dispose of the
// handles it was given, or TearDown fails it.
class ImporterMetadataTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        { SQTMLWMgrPortSetter made; }
        fSavedVersion = gQuickTimeVersion;
        gQuickTimeVersion = 0x07608000;
        // The count is taken after the port setter has come and gone but before the factory
        // starts, so whatever handles the factory makes must be gone again once it is stopped.
        fLive = TBMem_LiveHandles();
        CImporterFactory::InitFactory();
    }
    void TearDown() override {
        // The factory is stopped and the collected handles are disposed of before the live count
        // is compared; in another order they would show up as leaks.
        CImporterFactory::DeinitFactory();
        for (Handle h : fData)
            QTMLDisposeHandle(h);
        EXPECT_EQ(fLive, TBMem_LiveHandles());
        gQuickTimeVersion = fSavedVersion;
        TBControl_Reset();
    }
    // A failed open is recorded but does not end the test. The result starts as null, so the
    // caller gets null if the factory sets nothing.
    CImporter* Open(OSType subtype, const std::vector<uint8_t>& bytes) {
        // The importer's data are QuickTime's copy of the bytes (a handle of QuickTime's heap on win32).
        CImporter* importer = nullptr;
        EXPECT_EQ(noErr, CImporterFactory::NewImporterForBuffer(bytes.data(), long(bytes.size()), subtype,
                                                                &importer));
        return importer;
    }
    unsigned long fSavedVersion = 0;
    long fLive = 0;
    std::vector<Handle> fData;
};

} // namespace

TEST_F(ImporterMetadataTest, TheProfileAndItsNameComeFromTheFile) {
    fixtures::StillOptions o;
    o.profile = fixtures::MakeICCProfile("Test Profile");
    // The same profile is embedded in three file formats, and the name and the bytes must come out
    // alike from each.
    for (OSType subtype : {FOUR_CHAR_CODE("JPEG"), FOUR_CHAR_CODE("PNGf"), FOUR_CHAR_CODE("TIFF")}) {
        CImporter* importer = Open(subtype, subtype == FOUR_CHAR_CODE("JPEG")   ? fixtures::MakeJPEGStill(o)
                                            : subtype == FOUR_CHAR_CODE("PNGf") ? fixtures::MakePNGStill(o)
                                                                                : fixtures::MakeTIFFStill(o));
        Str255 name;
        ASSERT_EQ(noErr, importer->GetProfileName(name));
        // A Str255 keeps its length in byte 0 and its text from byte 1 on, without a terminator.
        EXPECT_EQ("Test Profile", std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        Handle copy = nullptr;
        // The handle is the caller's own, apart from the importer, so the test disposes of it
        // itself.
        ASSERT_EQ(noErr, importer->GetProfile(&copy));
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(o.profile.size(), size_t(QTMLGetHandleSize(copy)));
        char cName[256];
        ASSERT_EQ(noErr, QTUtils_GetProfileNameC(copy, cName));
        EXPECT_STREQ("Test Profile", cName);
        QTMLDisposeHandle(copy);
        CImporterFactory::DestroyImporter(importer);
    }
    o.profile.clear();
    CImporter* plain = Open(FOUR_CHAR_CODE("GIFf"), fixtures::MakeGIFStill(o));
    // The name starts out as "abc", so a length of 0 afterwards proves that a file without a
    // profile empties the string instead of leaving it alone. That case is no error.
    Str255 name = {3, 'a', 'b', 'c'};
    EXPECT_EQ(noErr, plain->GetProfileName(name));
    EXPECT_EQ(0, name[0]);
    CImporterFactory::DestroyImporter(plain);
}

TEST_F(ImporterMetadataTest, ProfileNamesOfBadDataAreErrors) {
    Str255 name;
    EXPECT_EQ(paramErr, QTUtils_GetProfileName(nullptr, name));
    // 300 bytes are more than the 128 of an ICC header, so this handle has to be refused for its
    // contents and not for being short.
    Handle junk = HandleOf(std::vector<uint8_t>(300, 7));
    EXPECT_NE(noErr, QTUtils_GetProfileName(junk, name));
    // On failure the name is emptied too, so a caller who ignores the error does not read
    // leftovers.
    EXPECT_EQ(0, name[0]);
    std::vector<uint8_t> cut = fixtures::MakeICCProfile("Cut");
    cut.resize(200); // shorter than its header says
    Handle shorter = HandleOf(cut);
    EXPECT_NE(noErr, QTUtils_GetProfileName(shorter, name));
    QTMLDisposeHandle(junk);
    QTMLDisposeHandle(shorter);
}

TEST_F(ImporterMetadataTest, MetadataItemsTablesAndContainers) {
    fixtures::StillOptions o;
    o.comment = "hello";
    CImporter* importer = Open(FOUR_CHAR_CODE("PNGf"), fixtures::MakePNGStill(o));
    Handle item = nullptr;
    ASSERT_EQ(noErr, importer->GetMetaDataItem(0xA9636D74, &item));
    EXPECT_EQ("hello", TextOf(item));
    QTMLDisposeHandle(item);
    ImageMeta** table = nullptr;
    ASSERT_EQ(noErr, importer->GetImageMeta(&table));
    ASSERT_EQ(Size(sizeof(ImageMeta)), QTMLGetHandleSize(reinterpret_cast<Handle>(table)));
    EXPECT_EQ(OSType(0xA9636D74), (*table)[0].type);
    // The table's entry holds the text in a handle of its own, with the same contents as the
    // single item read above.
    EXPECT_EQ("hello", TextOf((*table)[0].data));
    // The entry's handle is reached through the table, so it goes before the table does.
    QTMLDisposeHandle((*table)[0].data);
    QTMLDisposeHandle(reinterpret_cast<Handle>(table));
    Handle flat = nullptr;
    ASSERT_EQ(noErr, importer->GetTagContainer(&flat));
    EXPECT_GT(QTMLGetHandleSize(flat), 5);
    UserData back = nullptr;
    // The flat container must be in the form NewUserDataFromHandle takes: turned back into a list,
    // it holds the comment exactly once.
    ASSERT_EQ(noErr, NewUserDataFromHandle(flat, &back));
    EXPECT_EQ(1, CountUserDataType(back, 0xA9636D74));
    DisposeUserData(back);
    QTMLDisposeHandle(flat);
    CImporterFactory::DestroyImporter(importer);
}

TEST_F(ImporterMetadataTest, RolesMakeThumbnailsAndPages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        OSType subtype;
        // CountPages falls back on the images when no roles are given, while CountPagesStrict then
        // gives 0: three GIF frames are 3 pages but 0 strict ones. The thumbnail is an index from
        // 1, and 0 means there is none.
        long images, pages, strictPages, thumbnail;
    };
    fixtures::StillOptions single, gif, tiff5, tiffThumb;
    gif.images = 3;
    tiff5.images = 5;
    // The reduced image comes on top of these two, so the file holds three: image 1 is the
    // thumbnail and images 2 and 3 are the pages.
    tiffThumb.images = 2;
    tiffThumb.reducedFirst = true;
    tiffThumb.pageFlags = true;
    const Case cases[] = {
        {"one image", fixtures::MakePNGStill(single), FOUR_CHAR_CODE("PNGf"), 1, 1, 0, 0},
        {"frames without roles", fixtures::MakeGIFStill(gif), FOUR_CHAR_CODE("GIFf"), 3, 3, 0, 0},
        {"five TIFF pages are all pages", fixtures::MakeTIFFStill(tiff5), FOUR_CHAR_CODE("TIFF"), 5, 5, 5, 0},
        {"a thumbnail and two pages", fixtures::MakeTIFFStill(tiffThumb), FOUR_CHAR_CODE("TIFF"), 3, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImporter* importer = Open(c.subtype, c.bytes);
        long n = -1;
        ASSERT_EQ(noErr, importer->CountImages(&n));
        EXPECT_EQ(c.images, n);
        ASSERT_EQ(noErr, importer->CountPages(&n));
        EXPECT_EQ(c.pages, n);
        ASSERT_EQ(noErr, importer->CountPagesStrict(&n));
        EXPECT_EQ(c.strictPages, n);
        ASSERT_EQ(noErr, importer->GetThumbnailIndex(&n));
        EXPECT_EQ(c.thumbnail, n);
        // Pages are numbered from 1 to the page count, so 0 and one past the end are both refused.
        EXPECT_EQ(paramErr, importer->SetCurrentPage(0));
        EXPECT_EQ(paramErr, importer->SetCurrentPage(c.pages + 1));
        ASSERT_EQ(noErr, importer->SetCurrentPage(c.pages));
        long page = 0, image = 0;
        ASSERT_EQ(noErr, importer->GetCurrentPage(&page));
        EXPECT_EQ(c.pages, page);
        // Page and image numbers differ once a thumbnail comes first: in the last case page 2 is
        // image 3.
        ASSERT_EQ(noErr, importer->GetCurrentImage(&image));
        EXPECT_EQ(c.images, image) << "the last page is the last image";
        unsigned long flags = 0;
        EXPECT_EQ(paramErr, importer->GetIndexedImageType(c.images + 1, &flags));
        PicHandle thumbnail = nullptr;
        // A file without a thumbnail is no error: the call succeeds and the picture stays null.
        ASSERT_EQ(noErr, importer->GetEmbeddedThumbnail(&thumbnail));
        EXPECT_EQ(c.thumbnail != 0, thumbnail != nullptr);
        if (thumbnail) {
            // A picture starts with a 2-byte size, then its frame as four shorts: top, left,
            // bottom, right. Past the size, left is at bytes 2 and 3 and right at bytes 6 and 7.
            const UInt8* frame = reinterpret_cast<const UInt8*>(*thumbnail) + 2; // big-endian
            const int left = short(frame[2] << 8 | frame[3]), right = short(frame[6] << 8 | frame[7]);
            EXPECT_EQ(16, right - left) << "the half-size thumbnail";
            KillPicture(thumbnail);
            // The thumbnail is another image of the same importer, so fetching it must not leave
            // the importer on that image.
            ASSERT_EQ(noErr, importer->GetCurrentImage(&image));
            EXPECT_EQ(c.images, image) << "the current image is back";
        }
        CImporterFactory::DestroyImporter(importer);
    }
}

TEST_F(ImporterMetadataTest, AJPEGsExifThumbnailIsItsEmbeddedThumbnail) {
    fixtures::StillOptions big, small;
    // The two sizes differ, so the frame of the picture tells which image was drawn.
    big.width = 64, big.height = 32;
    small.width = 16, small.height = 8;
    CImporter* importer =
        Open(FOUR_CHAR_CODE("JPEG"),
             fixtures::WithExifThumbnail(fixtures::MakeJPEGStill(big), fixtures::MakeJPEGStill(small)));
    long n = -1;
    ASSERT_EQ(noErr, importer->CountImages(&n));
    EXPECT_EQ(2, n);
    ASSERT_EQ(noErr, importer->GetThumbnailIndex(&n));
    // Here the thumbnail comes after the main image, as number 2, whereas in the TIFF above it was
    // number 1.
    EXPECT_EQ(2, n);
    ASSERT_EQ(noErr, importer->CountPages(&n));
    EXPECT_EQ(1, n) << "the thumbnail is no page";
    PicHandle thumbnail = nullptr;
    ASSERT_EQ(noErr, importer->GetEmbeddedThumbnail(&thumbnail));
    ASSERT_NE(nullptr, thumbnail);
    const UInt8* frame = reinterpret_cast<const UInt8*>(*thumbnail) + 2; // big-endian
    // Bytes 4 and 5 less bytes 0 and 1 are bottom less top, the height of 8; the next check takes
    // right less left, the width of 16.
    EXPECT_EQ(8, short(frame[4] << 8 | frame[5]) - short(frame[0] << 8 | frame[1]));
    EXPECT_EQ(16, short(frame[6] << 8 | frame[7]) - short(frame[2] << 8 | frame[3]));
    KillPicture(thumbnail);
    long image = 0;
    ASSERT_EQ(noErr, importer->GetCurrentImage(&image));
    EXPECT_EQ(1, image) << "the current image is back";
    CImporterFactory::DestroyImporter(importer);
}

TEST_F(ImporterMetadataTest, APP13SegmentsAreReadBackToBack) {
    fixtures::StillOptions o;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        OSType subtype;
        OSErr result;
        // The expected bytes leave out markers and lengths, so "Photoshop 3.0" and "more" run
        // together. Stray bytes after a segment are kept: "8BIM" followed by "xyz" reads
        // "8BIMxyz".
        std::string payload; // "" with no handle
    } cases[] = {
        {"two segments", WithAPP13(fixtures::MakeJPEGStill(o), {"Photoshop 3.0", "more"}),
         FOUR_CHAR_CODE("JPEG"), noErr, "Photoshop 3.0more"},
        {"stray bytes after a segment", WithAPP13(fixtures::MakeJPEGStill(o), {"8BIM"}, "xyz"),
         FOUR_CHAR_CODE("JPEG"), noErr, "8BIMxyz"},
        {"no APP13", fixtures::MakeJPEGStill(o), FOUR_CHAR_CODE("JPEG"), noErr, ""},
        {"a PNG", fixtures::MakePNGStill(o), FOUR_CHAR_CODE("PNGf"), OSErr(-2026), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImporter* importer = Open(c.subtype, c.bytes);
        Handle data = nullptr;
        EXPECT_EQ(c.result, importer->GetAPP13Marker(&data));
        // A JPEG without APP13 succeeds with a null handle, while a PNG is an error; in both cases
        // no handle may be given out.
        if (c.payload.empty()) {
            EXPECT_EQ(nullptr, data);
        } else {
            ASSERT_NE(nullptr, data);
            EXPECT_EQ(c.payload, TextOf(data));
            QTMLDisposeHandle(data);
        }
        CImporterFactory::DestroyImporter(importer);
    }
}

TEST_F(ImporterMetadataTest, SegmentLengthsBelowTwoAreRefused) {
    fixtures::StillOptions o;
    std::vector<uint8_t> jpeg = fixtures::MakeJPEGStill(o);
    // A comment-like segment whose length says 1, though the length field alone takes 2 bytes.
    // Taking 2 from it for the payload size would go below zero.
    jpeg.insert(jpeg.begin() + 2, {0xFF, 0xEE, 0x00, 0x01});
    CImporter* importer = Open(FOUR_CHAR_CODE("JPEG"), jpeg);
    unsigned long offset = 0;
    UInt8 marker = 0;
    ASSERT_EQ(noErr, importer->FirstMarker(&offset, &marker));
    EXPECT_EQ(0xD8, marker);
    ASSERT_EQ(noErr, importer->NextMarker(&offset, &marker));
    EXPECT_EQ(0xEE, marker);
    // The skip gets a copy of the offset, so that ReadSegment afterwards starts from the same
    // marker whatever the skip does to its argument.
    unsigned long at = offset;
    EXPECT_EQ(OSErr(-8969), importer->SkipSegment(&at));
    Handle segment = nullptr;
    EXPECT_EQ(OSErr(-8969), importer->ReadSegment(&offset, &segment, false));
    // The refused segment must not leave a handle behind, or the fixture's count would be off.
    EXPECT_EQ(nullptr, segment);
    CImporterFactory::DestroyImporter(importer);
}

TEST_F(ImporterMetadataTest, RoleEntriesOfAListAndOfAnImporter) {
    UserData list = nullptr;
    ASSERT_EQ(noErr, NewUserData(&list));
    ASSERT_EQ(noErr, SetImageIndexInfo(list, FOUR_CHAR_CODE("n=th")));
    // The handle starts empty; GetUserData sizes it to the item, here the four characters of the
    // role.
    Handle h = QTMLNewHandle(0);
    ASSERT_EQ(noErr, GetUserData(list, h, FOUR_CHAR_CODE("nth?"), 1));
    EXPECT_EQ("n=th", TextOf(h));
    QTMLDisposeHandle(h);
    DisposeUserData(list);
    fixtures::StillOptions o;
    o.images = 1;
    // With the reduced image first, a newly opened importer stands on the thumbnail, so the
    // thumbnail role is found and the page role is not.
    o.reducedFirst = true;
    CImporter* importer = Open(FOUR_CHAR_CODE("TIFF"), fixtures::MakeTIFFStill(o));
    Boolean is = false;
    ASSERT_EQ(noErr, IsIndexedImageOfType(importer->importer, FOUR_CHAR_CODE("n=th"), &is));
    EXPECT_TRUE(is);
    ASSERT_EQ(noErr, IsIndexedImageOfType(importer->importer, FOUR_CHAR_CODE("n=pg"), &is));
    EXPECT_FALSE(is);
    // A null importer is a parameter error, not merely the answer false.
    EXPECT_EQ(paramErr, IsIndexedImageOfType(nullptr, FOUR_CHAR_CODE("n=th"), &is));
    EXPECT_EQ(noErr, ReportIndexedImageTypes());
    CImporterFactory::DestroyImporter(importer);
}
