// The component catalogues: which components get records, what the records carry, names, sorting,
// deep copies, file tests, exporter type mapping and data-reference names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/utils/StringUtils.h"
#include "imaging/QTCatalogues.h"
#include "tests/support/BothHeaps.h"

namespace {

// Packs four characters with the first in the highest byte: "TIFF" gives 0x54494646. Going through
// UInt8 keeps a character above 127 from spreading its sign over the other bytes. The string needs
// four characters, hence the padding in codes such as "TIF ", and anything after the fourth is
// ignored.
OSType Code(const char* s) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}

std::string Name(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The number of records is the handle's size divided by the record size; a null handle counts as
// empty.
template <class T> long Count(T** h) {
    return h ? long(QTMLGetHandleSize(reinterpret_cast<Handle>(h)) / Size(sizeof(T))) : 0;
}

// Reads a handle as a packed list of four-byte values. Null gives an empty list, and a tail
// shorter than four bytes is left out.
std::vector<OSType> Values(Handle h) {
    std::vector<OSType> out;
    for (Size i = 0; h && i + 4 <= QTMLGetHandleSize(h); i += 4) {
        OSType v;
        std::memcpy(&v, *h + i, 4);
        out.push_back(v);
    }
    return out;
}

// Finds the first record with exactly this subtype, case included. The result points into the
// handle's block, so it must not be used after the handle is disposed of.
const ImporterInfo* Record(ImporterInfoHandle h, const char* subtype) {
    for (long i = 0; i < Count(h); ++i)
        if ((*h)[i].description.componentSubType == Code(subtype)) return &(*h)[i];
    return nullptr;
}

// Adds a component to the simulated registry. With aliasOf it stands for that other component
// under a further subtype. A file type of 0 also leaves the creator at 0.
Component Register(OSType type, const char* subtype, UInt32 flags, const char* name, const char* mimes,
                   Component aliasOf = nullptr, OSType fileType = 0) {
    ComponentDescription d = {type, Code(subtype), Code("test"), flags, 0};
    return TBComponents_RegisterImportExport(&d, name, mimes, fileType, fileType ? Code("ogle") : 0, aliasOf);
}

const UInt32 kList = hasMovieImportMIMEList, kExtension = movieImportSubTypeIsFileExtension,
             kInPlace = canMovieImportInPlace;

} // namespace

// The shared catalogues live from QTUtils_Init to QTUtils_Deinit, so no test sees those built from
// another test's components.
class QTCataloguesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        QTUtils_Init();
    }
    void TearDown() override {
        QTUtils_Deinit();
        // Checks that no component instance was left open. It comes before the final reset, which
        // could otherwise hide a leak.
        EXPECT_EQ(0, TBComponents_LiveInstances());
        TBControl_Reset();
    }
};

TEST_F(QTCataloguesTest, FirstImporterOfASubtypeWinsAndAliasesAddTheirSubtypesOnce) {
    // Clears the registered importers and exporters, so that the counts below depend only on what
    // the test registers.
    TBComponents_RemoveImportExport();
    const OSType grip = GraphicsImporterComponentType;
    Component first = Register(grip, "TIFF", kList, "TIFF one", "TIFF Image|image/tiff|tif");
    Register(grip, "TIFF", 0, "TIFF two", nullptr);
    // The flags decide where an alias's subtype goes: without kExtension it is a file type, with
    // it a file name extension.
    Component asType = Register(grip, "TIF ", 0, "", nullptr, first);
    Register(grip, "tiff", kExtension, "", nullptr, first);
    Register(grip, "tiff", kExtension, "", nullptr, first); // the same extension again
    Register(grip, "grip", 0, "base", nullptr);
    ImporterInfoHandle h = QTUtils_BuildGraphicImporterInfoHandle();
    // Six registrations give one record: the second "TIFF" loses to the first, the three aliases
    // are folded into their target, and the base "grip" importer gets none.
    ASSERT_EQ(1, Count(h));
    const ImporterInfo& r = (*h)[0];
    EXPECT_EQ(first, r.component);
    EXPECT_EQ("TIFF Image", Name(r.name));
    EXPECT_EQ("image/tiff", Name(r.mimeType));
    // All three aliases are listed, the repeated one included, while the list of extensions below
    // holds "tiff" only once.
    EXPECT_EQ(3u, Values(r.aliases).size());
    EXPECT_EQ(std::vector<OSType>{Code("TIF ")}, Values(r.extraFileTypes));
    EXPECT_EQ(std::vector<OSType>{Code("tiff")}, Values(r.extraExtensions));
    EXPECT_EQ(Code("TIF "), QTUtils_GetComponentSubType(asType));
    // Looking up the alias's subtype gives the component it stands for, while the alias itself
    // still reports its own subtype.
    EXPECT_EQ(first, QTUtils_GetComponent(grip, Code("TIF ")));
    QTUtils_DisposeImporterInfoHandle(h);
}

TEST_F(QTCataloguesTest, MovieImportersNeedInPlaceImportAndAreNotMovies) {
    ImporterInfoHandle h = QTUtils_BuildMovieImporterInfoHandle();
    EXPECT_EQ(nullptr, Record(h, "MooV"));
    EXPECT_NE(nullptr, Record(h, "WAVE"));
    const ImporterInfo* wave = Record(h, "WAVE");
    EXPECT_EQ(std::vector<OSType>{Code("wav ")}, Values(wave->extraExtensions));
    EXPECT_EQ(1u, Values(wave->aliases).size());
    QTUtils_DisposeImporterInfoHandle(h);
    TBComponents_RemoveImportExport();
    // "DV  " is left out because it lacks the in-place flag. The two that follow have it but are
    // left out as movie subtypes.
    Register(MovieImportType, "DV  ", 0, "DV", nullptr);
    Register(MovieImportType, "moov", kInPlace, "Movie", nullptr);
    Register(MovieImportType, "MOV ", kInPlace, "Movie", nullptr);
    h = QTUtils_BuildMovieImporterInfoHandle();
    EXPECT_EQ(0, Count(h));
    QTUtils_DisposeImporterInfoHandle(h);
}

// The "grip" record in the movie catalogue gathers the file types and extensions of the graphics
// importers, so one record answers for the images. Only a sample of them is checked.
TEST_F(QTCataloguesTest, ImageAsMovieImporterCarriesEveryGraphicsImporterType) {
    ImporterInfoHandle h = QTUtils_BuildMovieImporterInfoHandle();
    const ImporterInfo* images = Record(h, "grip");
    ASSERT_NE(nullptr, images);
    std::vector<OSType> types = Values(images->extraFileTypes);
    for (const char* t : {"JPEG", "PICT", "PNGf"})
        EXPECT_NE(types.end(), std::find(types.begin(), types.end(), Code(t))) << t;
    std::vector<OSType> extensions = Values(images->extraExtensions);
    for (const char* e : {"jpg ", "pict"})
        EXPECT_NE(extensions.end(), std::find(extensions.begin(), extensions.end(), Code(e))) << e;
    QTUtils_DisposeImporterInfoHandle(h);
}

TEST_F(QTCataloguesTest, NamesFallBackToTheComponentNameThenTheSubtype) {
    ImporterInfoHandle h = QTUtils_BuildMovieImporterInfoHandle();
    ASSERT_NE(nullptr, Record(h, "MP3 "));
    // The subtype keeps its padding, so "MP3 " followed by " file" has two spaces.
    EXPECT_EQ("MP3  file", Name(Record(h, "MP3 ")->name));
    EXPECT_EQ("WAVE audio", Name(Record(h, "WAVE")->name));
    EXPECT_EQ("Image", Name(Record(h, "grip")->name)) << "the image-as-movie importer's list is not read";
    QTUtils_DisposeImporterInfoHandle(h);
    TBComponents_RemoveImportExport();
    // With neither a list nor a component name, only the subtype is left. For graphics importers
    // the added word is "image" instead of "file".
    Register(GraphicsImporterComponentType, "XBM ", 0, "", nullptr);
    h = QTUtils_BuildGraphicImporterInfoHandle();
    EXPECT_EQ("XBM  image", Name((*h)[0].name));
    QTUtils_DisposeImporterInfoHandle(h);
}

TEST_F(QTCataloguesTest, ExportersWithoutFileTypeOrListFallBack) {
    ExporterInfoHandle h = QTUtils_BuildGraphicExporterInfoHandle();
    ASSERT_EQ(5, Count(h)) << "the base exporter has no record";
    // These are plain copies of the records in registry order, so handles inside them still belong
    // to h, which is disposed of only after the checks.
    ExporterInfo jpeg = (*h)[0], png = (*h)[1], bmp = (*h)[2], pict = (*h)[3], tiff = (*h)[4];
    EXPECT_EQ("image/x-pict", Name(pict.mimeType));
    EXPECT_EQ("image/tiff", Name(tiff.mimeType));
    EXPECT_EQ("JPEG Image", Name(jpeg.name));
    EXPECT_EQ("image/jpeg", Name(jpeg.mimeType));
    EXPECT_EQ(Code("JPEG"), jpeg.fileType);
    EXPECT_EQ("image/png", Name(png.mimeType));
    // BMP follows PNG in the catalogue and has no list of its own, so values left over from the
    // record before would show up here and in the empty MIME type.
    EXPECT_EQ("BMP", Name(bmp.name)) << "not the previous exporter's name";
    EXPECT_EQ(0, bmp.mimeType[0]);
    EXPECT_EQ(Code("BMPf"), bmp.fileType);
    EXPECT_EQ(Code("ogle"), bmp.creator);
    QTUtils_DisposeExporterInfoHandle(h);
    EXPECT_EQ(5, QTUtils_CountGraphicExporters());
}

TEST_F(QTCataloguesTest, SortingIsByteOrderAndCopiesAreDeep) {
    TBComponents_RemoveImportExport();
    // Only the first four letters become the subtype, so "alpha" and "Alpha" register as "alph"
    // and "Alph" and remain two different importers.
    for (const char* n : {"beta", "Zeta", "alpha", "Alpha"})
        Register(GraphicsImporterComponentType, n, 0, n, nullptr);
    Component target = FindNextComponent(nullptr, nullptr);
    (void)target;
    ImporterInfoHandle sorted = QTUtils_GetSharedSortedGraphicImporterInfoHandle();
    ASSERT_EQ(4, Count(sorted));
    std::vector<std::string> names;
    for (long i = 0; i < 4; ++i)
        names.push_back(Name((*sorted)[i].name));
    // Capital letters have lower byte values than small ones, so "Zeta" comes before "alpha"; an
    // order that ignored case would put it last.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Zeta", "alpha", "beta"}), names);
    // The shared handle belongs to the catalogue and is not disposed of by its callers, unlike the
    // copies below.
    EXPECT_EQ(sorted, QTUtils_GetSharedSortedGraphicImporterInfoHandle()) << "built once";

    ImporterInfoHandle movies = QTUtils_CopySortedMovieImporterInfoHandle();
    // With no movie importers registered the copy is empty, and disposing of it must still work.
    EXPECT_EQ(0, Count(movies));
    QTUtils_DisposeImporterInfoHandle(movies);
}

TEST_F(QTCataloguesTest, DeepCopiesOwnTheirHandles) {
    ImporterInfoHandle shared = QTUtils_GetSharedSortedMovieImporterInfoHandle();
    ImporterInfoHandle copy = QTUtils_CopySortedMovieImporterInfoHandle();
    ASSERT_EQ(Count(shared), Count(copy));
    const ImporterInfo* a = Record(shared, "WAVE");
    const ImporterInfo* b = Record(copy, "WAVE");
    ASSERT_TRUE(a && b);
    // Different handles with equal contents show that the lists inside the record were copied as
    // well, not only the pointers to them.
    EXPECT_NE(a->extraExtensions, b->extraExtensions);
    EXPECT_EQ(Values(a->extraExtensions), Values(b->extraExtensions));
    // Counted while the copy exists, so that disposing of it has to bring the number down.
    long live = LiveHandlesOfBothHeaps();
    QTUtils_DisposeImporterInfoHandle(copy);
    EXPECT_LT(LiveHandlesOfBothHeaps(), live);
    // Both pointers into the catalogues are dead from here on. TearDown calls QTUtils_Deinit once
    // more.
    QTUtils_Deinit();
    QTUtils_Deinit(); // the second time finds nothing to free
}

TEST_F(QTCataloguesTest, FileNameTestComparesExtensionsWithoutCase) {
    ImporterInfoHandle h = QTUtils_BuildGraphicImporterInfoHandle();
    const ImporterInfo* jpeg = Record(h, "JPEG");
    ASSERT_NE(nullptr, jpeg);
    Str255 mimes, extensions;
    QTUtils_GetGraphicsImporterInfoMimeTypesAndExtensions(jpeg, mimes, extensions);
    EXPECT_EQ("image/jpeg", Name(mimes));
    // The alias's subtype "jpg " loses its padding before it is compared with the list's "jpg", so
    // the two merge.
    EXPECT_EQ("jpg", Name(extensions)) << "the alias's extension and the list's are the same item";
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {
        {"PHOTO.JPG", true}, {"photo.jpg", true}, {"photo", false}, {"photo.png", false}, {"jpg", false}};
    for (const Case& c : cases) {
        Str255 name;
        CopyC2PStr(c.name, name);
        EXPECT_EQ(c.opens, bool(QTUtils_CanImporterOpenFileName(jpeg, name))) << c.name;
    }
    EXPECT_TRUE(QTUtils_CanImporterOpenFileType(jpeg, Code("JPEG")));
    EXPECT_FALSE(QTUtils_CanImporterOpenFileType(jpeg, Code("PICT")));
    EXPECT_FALSE(QTUtils_CanImporterOpenFileType(nullptr, Code("JPEG")));
    QTUtils_DisposeImporterInfoHandle(h);
}

TEST_F(QTCataloguesTest, ExporterTypesMapThroughMimeTypes) {
    TBComponents_RemoveImportExport();
    Register(GraphicsImporterComponentType, "PNG ", kList, "PNG", "PNG Image|image/png|png");
    Register(GraphicsExporterComponentType, "PNGf", kList, "PNG", "PNG Image|image/png|png", nullptr,
             Code("PNGf"));
    Register(GraphicsExporterComponentType, "BMPf", 0, "BMP", nullptr);
    // The exporter's type is turned into a MIME type, image/png, and that into the importer with
    // the same MIME type, "PNG ". A type that is already an importer's stays as it is, and so does
    // BMPf, which has no MIME type to go through.
    EXPECT_EQ(Code("PNG "), QTUtils_NormalExporterType_(Code("PNGf")));
    EXPECT_EQ(Code("PNG "), QTUtils_NormalExporterType_(Code("PNG ")));
    EXPECT_EQ(Code("BMPf"), QTUtils_NormalExporterType_(Code("BMPf")));
    // The way back: "PNG " leads through image/png to the exporter's "PNGf". TIFF has no exporter
    // here and comes back unchanged.
    EXPECT_EQ(Code("PNGf"), QTUtils_RealExporterType_(Code("PNG ")));
    EXPECT_EQ(Code("TIFF"), QTUtils_RealExporterType_(Code("TIFF")));
}

TEST_F(QTCataloguesTest, InstancesNameTheirComponentAndGetTheirRecord) {
    Component jpeg = QTUtils_GetComponent(GraphicsImporterComponentType, Code("JPEG"));
    Component alias = nullptr;
    ComponentDescription want = {GraphicsImporterComponentType, Code("jpg "), 0, 0, 0};
    // Searches for the alias component itself; QTUtils_GetComponent would follow it to its target.
    alias = FindNextComponent(nullptr, &want);
    ComponentInstance ci = OpenComponent(alias);
    EXPECT_EQ(alias, QTUtils_GetComponentFromInstance(ci));
    ImporterInfoHandle one = QTUtils_GetGraphicsImporterInfoHandle(ci);
    ASSERT_EQ(1, Count(one));
    // The instance was opened from the alias, yet its record names the real JPEG component.
    EXPECT_EQ(jpeg, (*one)[0].component);
    QTUtils_DisposeImporterInfoHandle(one);
    // The instance has to be closed here, because TearDown expects none to be left open.
    CloseComponent(ci);
    EXPECT_TRUE(QTUtils_IsComponentAvailable(GraphicsImporterComponentType, Code("JPEG")));
    EXPECT_FALSE(QTUtils_IsComponentAvailable(GraphicsImporterComponentType, Code("none")));
    EXPECT_EQ(nullptr, QTUtils_GetComponentFromInstance(nullptr));
}

TEST_F(QTCataloguesTest, DataReferenceNames) {
    struct Case {
        const char* url;
        // The name is what follows the last slash: the whole text if there is no slash, and an
        // empty name if the slash comes last.
        const char* name;
    } cases[] = {{"http://example.com/a/clip.mov", "clip.mov"}, {"clip.mov", "clip.mov"}, {"http://x/", ""}};
    for (const Case& c : cases) {
        Handle ref = nullptr;
        // The size includes the terminating zero, which is part of a URL data reference.
        QTMLPtrToHand(c.url, &ref, long(std::strlen(c.url) + 1));
        Str255 name;
        EXPECT_EQ(noErr, QTUtils_GetDataRefFileName(ref, Code("url "), name));
        EXPECT_EQ(c.name, Name(name));
        QTMLDisposeHandle(ref);
    }
    Str255 name;
    EXPECT_EQ(nilHandleErr, QTUtils_GetDataRefFileName(nullptr, Code("url "), name));

    std::string made = (std::filesystem::temp_directory_path() / "kv-cat-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a zero.
    std::vector<char> pattern(made.begin(), made.end());
    pattern.push_back(0);
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    std::string file = std::string(pattern.data()) + "/gone.jpg";
    // The temporary stream closes at the end of the statement, so the file exists before the alias
    // to it is made.
    std::ofstream(file) << "x";
    FSSpec spec;
    ASSERT_EQ(noErr, TBFiles_PathToFSSpec(file.c_str(), &spec));
    AliasHandle alias = nullptr;
    ASSERT_EQ(noErr, QTNewAlias(&spec, &alias, true));
    std::filesystem::remove(file);
    // The file is gone but its folder is still there: the error says so, and the name is filled in
    // all the same.
    EXPECT_EQ(fnfErr, QTUtils_GetDataRefFileName(reinterpret_cast<Handle>(alias), Code("alis"), name));
    EXPECT_EQ("gone.jpg", Name(name));
    std::filesystem::remove_all(pattern.data());
    EXPECT_EQ(fnfErr, QTUtils_GetDataRefFileName(reinterpret_cast<Handle>(alias), Code("alis"), name));
    EXPECT_EQ(0, name[0]) << "no folder: no name, and never an uninitialised one";
    QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(QTCataloguesTest, HandleDataReferenceExtensions) {
    Handle ref = QTMLNewHandle(0);
    Str255 mime;
    CopyC2PStr("image/png", mime);
    // A null file name still adds one zero byte, an empty Pascal string, which keeps the place of
    // the name before the atoms that follow.
    EXPECT_EQ(noErr, QTUtils_AddFileNameExtensionToHandleDataRef(ref, nullptr));
    EXPECT_EQ(noErr, QTUtils_AddFileTypeExtensionToHandleDataRef(ref, Code("PNGf")));
    EXPECT_EQ(noErr, QTUTils_AddMIMETypeExtensionToHandleDataRef(ref, mime));
    EXPECT_EQ(paramErr, QTUTils_AddMIMETypeExtensionToHandleDataRef(ref, nullptr));
    // One byte for the empty name, then 4 + 4 + 4 for the file type atom and 4 + 4 + 1 + 9 for the
    // MIME atom. The call refused with paramErr has added nothing.
    ASSERT_EQ(1 + 12 + 18, QTMLGetHandleSize(ref));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*ref);
    EXPECT_EQ(0, p[0]);
    // An atom starts with its whole size, high byte first and header included: 12 here and 18 for
    // the next, which begins at offset 13. The literal is split after the size because the "f" of
    // "ftyp" would otherwise be read as part of the hexadecimal escape.
    EXPECT_EQ(0, std::memcmp(p + 1,
                             "\0\0\0\x0c"
                             "ftypPNGf",
                             12));
    EXPECT_EQ(0, std::memcmp(p + 13,
                             "\0\0\0\x12"
                             "mime\x09"
                             "image/png",
                             18));
    QTMLDisposeHandle(ref);
}
