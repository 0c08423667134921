// The built-in importers and exporters: aliases, MIME type lists in the atom container layout, the
// exporters' default file types, and file validation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FilesTests.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "internal/ByteOrder.h"

using filestest::Code;

namespace {

// Looks a component up by type and subtype alone: the zero manufacturer, flags and mask put no
// condition on those fields, and the null start makes the search begin at the first registered
// component. With a zero mask, aliases are found just like real components.
Component Find(OSType type, const char* subtype) {
    ComponentDescription want = {type, Code(subtype), 0, 0, 0};
    return FindNextComponent(nullptr, &want);
}

// The data of the root's child of that type and ID, or "<none>".
std::string RootChild(Handle container, OSType type, uint32_t id) {
    // This address holds only while the handle's block stays put, so nothing in the walk may
    // resize or dispose of the container.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*container);
    Size size = QTMLGetHandleSize(container);
    if (size < 32) return "<none>";
    // The children begin after 12 zero bytes and the root atom's own 20-byte header, and 12 + 20 =
    // 32. A shorter container cannot hold even the root.
    Size at = 32;
    // Steps over siblings by their stored sizes, going on only while a whole 20-byte header still
    // fits. A child holding "jpg" is 23 bytes long, so the next one starts 23 bytes further on.
    while (at + 20 <= size) {
        uint32_t atomSize = tb::ReadBE32(p + at);
        // A size below 20 could keep the walk from advancing, and one that runs past the end would
        // read outside the handle. Both give "<bad>", so a damaged layout is told apart from an
        // absent atom.
        if (atomSize < 20 || at + Size(atomSize) > size) return "<bad>";
        // The fields are big-endian whatever the host, hence ReadBE32: size at 0, type at 4, ID at
        // 8, with the data from 20 on.
        if (tb::ReadBE32(p + at + 4) == type && tb::ReadBE32(p + at + 8) == id)
            return std::string(reinterpret_cast<const char*>(p + at + 20), atomSize - 20);
        at += atomSize;
    }
    return "<none>";
}

} // namespace

class ImportExportTest : public filestest::TestVolume {};

TEST_F(ImportExportTest, AliasesResolveToTheirTargetAndInstancesNameTheirComponent) {
    Component jpeg = Find(GraphicsImporterComponentType, "JPEG");
    Component alias = Find(GraphicsImporterComponentType, "jpg ");
    ASSERT_NE(nullptr, jpeg);
    ASSERT_NE(nullptr, alias);
    // Null is the answer for a component that is not an alias, so it means "already the real one"
    // and not a failed lookup.
    EXPECT_EQ(nullptr, ResolveComponentAlias(jpeg));
    EXPECT_EQ(jpeg, ResolveComponentAlias(alias));
    ComponentInstance ci = OpenComponent(jpeg);
    ComponentDescription cd;
    // The instance is passed where a component is expected; the call accepts it and reports the
    // component behind it through the flags mask.
    ASSERT_EQ(noErr, GetComponentInfo(reinterpret_cast<Component>(ci), &cd, nullptr, nullptr, nullptr));
    // The mask field is 32 bits wide, so the expected address is narrowed the same way before the
    // two are compared.
    EXPECT_EQ(UInt32(reinterpret_cast<uintptr_t>(jpeg)), cd.componentFlagsMask);
    CloseComponent(ci);
}

TEST_F(ImportExportTest, MimeListsAreAtomContainers) {
    ComponentInstance ci = OpenComponent(Find(GraphicsImporterComponentType, "JPEG"));
    QTAtomContainer list = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetMIMETypeList(ci, &list));
    ASSERT_NE(nullptr, list);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*list);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(0, p[i]);
    EXPECT_EQ(Code("sean"), tb::ReadBE32(p + 16));
    // The root's size counts from its own header, so it is the handle's size less the 12 zero
    // bytes in front.
    EXPECT_EQ(UInt32(QTMLGetHandleSize(list) - 12), tb::ReadBE32(p + 12));
    EXPECT_EQ("JPEG Image", RootChild(list, Code("desc"), 1));
    EXPECT_EQ("image/jpeg", RootChild(list, Code("mime"), 1));
    EXPECT_EQ("jpg", RootChild(list, Code("ext "), 1));
    // The caller owns the list it was given. The variable keeps the old address afterwards, so the
    // later null check shows that a failing call cleared it.
    QTMLDisposeHandle(list);
    // The wrong kind of call for the instance, and a component without a list.
    EXPECT_EQ(badComponentInstance, MovieImportGetMIMETypeList(ci, &list));
    CloseComponent(ci);
    ComponentInstance mp3 = OpenComponent(Find(MovieImportType, "MP3 "));
    EXPECT_EQ(badComponentSelector, MovieImportGetMIMETypeList(mp3, &list));
    EXPECT_EQ(nullptr, list);
    CloseComponent(mp3);
}

TEST_F(ImportExportTest, ExportersGiveTheirFileTypeOrFail) {
    ComponentInstance jpeg = OpenComponent(Find(GraphicsExporterComponentType, "JPEG"));
    ComponentInstance bmp = OpenComponent(Find(GraphicsExporterComponentType, "BMPf"));
    OSType type = 0, creator = 0;
    EXPECT_EQ(noErr, GraphicsExportGetDefaultFileTypeAndCreator(jpeg, &type, &creator));
    EXPECT_EQ(Code("JPEG"), type);
    EXPECT_EQ(Code("ogle"), creator);
    // BMPf has no default file type to give. Just the failure is required here, not a particular
    // error code.
    EXPECT_NE(noErr, GraphicsExportGetDefaultFileTypeAndCreator(bmp, &type, &creator));
    QTAtomContainer list = nullptr;
    ASSERT_EQ(noErr, GraphicsExportGetMIMETypeList(jpeg, &list));
    EXPECT_EQ("image/jpeg", RootChild(list, Code("mime"), 1));
    EXPECT_NE("<none>", RootChild(list, Code("expo"), 1))
        << "exporters also nest each format in an 'expo' atom";
    QTMLDisposeHandle(list);
    CloseComponent(jpeg);
    CloseComponent(bmp);
}

TEST_F(ImportExportTest, ValidationClaimsFilesByTypeOrExtension) {
    WriteFile("song.WAV", "RIFF");
    // The contents of these files are placeholders; the names decide the outcome, and "song.WAV"
    // also shows that the case of an extension does not matter.
    WriteFile("notes.txt", "x");
    ComponentInstance wave = OpenComponent(Find(MovieImportType, "WAVE"));
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"song.WAV", true}, {"notes.txt", false}};
    for (const Case& c : cases) {
        FSSpec spec = SpecOf(c.name);
        // Starts as the opposite of the expected answer, so a call that returns noErr without
        // writing its result fails the test.
        Boolean valid = !c.valid;
        EXPECT_EQ(noErr, MovieImportValidate(wave, &spec, nullptr, &valid));
        EXPECT_EQ(c.valid, bool(valid)) << c.name;
    }
    CloseComponent(wave);
    ComponentInstance jpeg = OpenComponent(Find(GraphicsImporterComponentType, "JPEG"));
    WriteFile("photo.jpg", "x");
    FSSpec spec = SpecOf("photo.jpg");
    AliasHandle alias = nullptr;
    ASSERT_EQ(noErr, QTNewAlias(&spec, &alias, true));
    // Unlike the movie importer, which takes the file in the validating call, the graphics
    // importer must be given its file first, as an alias data reference.
    ASSERT_EQ(noErr, GraphicsImportSetDataReference(jpeg, reinterpret_cast<Handle>(alias), Code("alis")));
    // Disposed of before validation on purpose: the importer has to manage without the caller's
    // handle.
    QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    Boolean valid = false;
    EXPECT_EQ(noErr, GraphicsImportValidate(jpeg, &valid));
    EXPECT_TRUE(valid);
    CloseComponent(jpeg);
}

TEST_F(ImportExportTest, RegisteredComponentsReplaceTheBuiltInOnes) {
    TBComponents_RemoveImportExport();
    // A zero subtype matches any graphics importer, so the count of 0 covers them all.
    ComponentDescription want = {GraphicsImporterComponentType, 0, 0, 0, 0};
    EXPECT_EQ(0, CountComponents(&want));
    ComponentDescription d = {GraphicsImporterComponentType, Code("TIFF"), Code("test"),
                              hasMovieImportMIMEList, 0};
    // Formats are separated by semicolons and the fields within one by bars: description, MIME
    // type, extension. The second format here begins with a bar, so its description is empty.
    Component tiff = TBComponents_RegisterImportExport(
        &d, "TIFF", "TIFF Image|image/tiff|tif;|image/x-tiff|tiff", 0, 0, nullptr);
    ASSERT_NE(nullptr, tiff);
    ComponentInstance ci = OpenComponent(tiff);
    QTAtomContainer list = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetMIMETypeList(ci, &list));
    EXPECT_EQ("", RootChild(list, Code("desc"), 2));
    EXPECT_EQ("image/x-tiff", RootChild(list, Code("mime"), 2));
    EXPECT_EQ("tiff", RootChild(list, Code("ext "), 2));
    QTMLDisposeHandle(list);
    CloseComponent(ci);
}
