// The component information commands called directly: the importer and exporter lists, codecs, and
// one importer's or exporter's subtype, name, extensions, MIME types and media type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "movie/commands/ComponentInfoCommands.h"

namespace {

std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Reads elements 1 to the array size in order. A text array gives a pointer to its element, while
// other kinds copy into the Str255. The length byte is cleared first, so a missing text element
// yields an empty string instead of stack contents.
std::vector<std::string> Strings(const CArray& a) {
    std::vector<std::string> out;
    for (long i = 1; i <= a.GetArraySize(); ++i) {
        Str255 s;
        s[0] = 0;
        if (a.IsArrayText()) {
            CTextBlock* t = nullptr;
            a.At(i, &t);
            if (t) t->CopyTo(s);
        } else {
            a.At(i, s);
        }
        out.push_back(P(s));
    }
    return out;
}

// A text array that gives its texts back at the end of the test, as the host frees an array's texts.
struct TextArray : CArray {
    TextArray() : CArray(kKindTextArray) {}
    ~TextArray() { SetArraySize(0); }
};

// The commands take a component as a long, so the pointer goes through intptr_t to become an
// integer first.
long Reference(Component c) {
    return long(reinterpret_cast<intptr_t>(c));
}

// Every test runs between EnterMovies and ExitMovies. The control state is reset outside that
// pair, so components registered or changed by a test are dealt with only after QuickTime has been
// left.
class ComponentInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
    }
    void TearDown() override {
        ExitMovies();
        TBControl_Reset();
    }
    // Packs four characters into an OSType with the first in the top byte: "WAVE" becomes
    // 0x57415645. The subtype must supply all four, so a short one needs its space, as in "wav ".
    // The zero manufacturer, flags and mask place no further condition, and the result is null
    // when nothing matches.
    Component Find(OSType type, const char* subtype) {
        ComponentDescription d = {
            type, OSType((subtype[0] << 24) | (subtype[1] << 16) | (subtype[2] << 8) | subtype[3]), 0, 0, 0};
        return FindNextComponent(nullptr, &d);
    }
};

TEST_F(ComponentInfoTest, ImporterListReplacesOldValuesAndRefusesOtherArrays) {
    CArray importers(kKindLongintArray);
    // Starts with 50 old elements; the size check below fails if the command appends to them or
    // leaves any behind.
    ASSERT_EQ(noErr, importers.SetArraySize(50));
    EXPECT_EQ(0, KV_GetMovieImporters(&importers));
    // A zero subtype matches all, so the same description serves for the expected count and for
    // the first component.
    ComponentDescription eat = {MovieImportType, 0, 0, 0, 0};
    EXPECT_EQ(CountComponents(&eat), importers.GetArraySize());
    long first = 0;
    importers.At(1, first);
    EXPECT_EQ(Reference(FindNextComponent(nullptr, &eat)), first);

    CArray reals(kKindRealArray);
    EXPECT_EQ(paramErr, KV_GetMovieImporters(&reals));
    EXPECT_EQ(paramErr, KV_GetMovieExporters(nullptr));
}

TEST_F(ComponentInfoTest, ExporterListHoldsEveryMovieExporter) {
    CArray exporters(kKindLongintArray);
    EXPECT_EQ(0, KV_GetMovieExporters(&exporters));
    ComponentDescription spit = {MovieExportType, 0, 0, 0, 0};
    EXPECT_EQ(CountComponents(&spit), exporters.GetArraySize());
    // Without this lower limit, an empty list would pass the comparison above whenever no exporter
    // was registered.
    EXPECT_GE(exporters.GetArraySize(), 2);
}

TEST_F(ComponentInfoTest, CodecsFillBothArraysAndNeedStringArrays) {
    TextArray types, names;
    CArray longs(kKindLongintArray);
    EXPECT_EQ(0, KV_GetCodecs(&types, &names));
    ASSERT_GT(types.GetArraySize(), 0);
    EXPECT_EQ(types.GetArraySize(), names.GetArraySize());
    EXPECT_EQ("raw ", Strings(types)[0]);
    // The arrays still hold the codecs from the first call, so the size of 0 afterwards shows that
    // types is emptied even though names is refused.
    EXPECT_EQ(paramErr, KV_GetCodecs(&types, &longs));
    EXPECT_EQ(0, types.GetArraySize()) << "the given arrays are emptied first";
    EXPECT_EQ(paramErr, KV_GetCodecs(&types, nullptr));
}

TEST_F(ComponentInfoTest, MimeListItemsAreLowerCasedSplitAndAddedOnce) {
    ComponentDescription d = {MovieImportType, FOUR_CHAR_CODE("JPGx"), FOUR_CHAR_CODE("test"),
                              hasMovieImportMIMEList, 0};
    // Entries are separated by semicolons and their fields by bars: description, MIME type,
    // extensions. The first entry gives jpg, jpeg and jpe, after lower-casing and dropping the dot
    // of ".jpe". The second has no description, adds image/jpg, and its jpg and jpe are dropped as
    // duplicates.
    Component c = TBComponents_RegisterImportExport(
        &d, "", "JPEG image|image/jpeg|JPG,JPEG,.jpe;|image/jpg|jpg,jpe", 0, 0, nullptr);
    ASSERT_NE(nullptr, c);
    Str255 subtype, name, info;
    TextArray extensions, mimes;
    EXPECT_EQ(0, KV_GetMovieImporterInfo(Reference(c), subtype, name, info, &extensions, &mimes));
    EXPECT_EQ("JPGx", P(subtype));
    EXPECT_EQ("JPEG image", P(name)) << "the first description names an importer without a name";
    EXPECT_EQ((std::vector<std::string>{"jpg", "jpeg", "jpe"}), Strings(extensions));
    EXPECT_EQ((std::vector<std::string>{"image/jpeg", "image/jpg"}), Strings(mimes));
}

TEST_F(ComponentInfoTest, UndefinedArraysFillOnlyTheStrings) {
    Component wav = Find(MovieImportType, "WAVE");
    ASSERT_NE(nullptr, wav);
    Str255 subtype, name, info;
    // An array of undefined kind means that its list is not wanted and is left alone; an array of
    // a wrong kind, like the reals below, is an error.
    CArray a(kKindUndefined), b(kKindUndefined);
    EXPECT_EQ(0, KV_GetMovieImporterInfo(Reference(wav), subtype, name, info, &a, &b));
    EXPECT_EQ("WAVE", P(subtype));
    EXPECT_EQ(0, a.GetArraySize());
    CArray reals(kKindRealArray);
    EXPECT_EQ(paramErr, KV_GetMovieImporterInfo(Reference(wav), subtype, name, info, &reals, &b));
}

TEST_F(ComponentInfoTest, ExtensionSubtypeImporterGivesItsTrimmedSubtype) {
    Component alias = Find(MovieImportType, "wav ");
    ASSERT_NE(nullptr, alias);
    Str255 subtype, name, info;
    TextArray extensions, mimes;
    ASSERT_EQ(noErr, KV_GetMovieImporterInfo(Reference(alias), subtype, name, info, &extensions, &mimes));
    EXPECT_EQ("wav ", P(subtype));
    // The four-character subtype keeps its space in the string above, but the extension made from
    // it loses it.
    EXPECT_EQ((std::vector<std::string>{"wav"}), Strings(extensions));
    EXPECT_EQ(0, mimes.GetArraySize());
}

TEST_F(ComponentInfoTest, ExporterGivesItsExtensionWithoutTrailingSpaceAndItsMediaType) {
    Component mp4 = Find(MovieExportType, "MPG4");
    ASSERT_NE(nullptr, mp4);
    Str255 subtype, name, info, extension, media;
    EXPECT_EQ(0, KV_GetMovieExporterInfo(Reference(mp4), subtype, name, info, extension, media));
    EXPECT_EQ("MPG4", P(subtype));
    EXPECT_EQ("MPEG-4", P(name));
    EXPECT_EQ("mp4", P(extension));
    EXPECT_EQ("vide", P(media)) << "an exporter that must get its media type asks for it";
    Component mov = Find(MovieExportType, "MooV");
    EXPECT_EQ(0, KV_GetMovieExporterInfo(Reference(mov), subtype, name, info, extension, media));
    EXPECT_EQ("appl", P(media)) << "otherwise the manufacturer";
    // A reference that belongs to no component gives an error, and the subtype left by the
    // previous call must be emptied.
    EXPECT_NE(0, KV_GetMovieExporterInfo(0x1234, subtype, name, info, extension, media));
    EXPECT_EQ("", P(subtype));
}

// A first byte larger than the handle does not settle the form. 'W' is 87 in a 3-byte handle, yet
// the name is taken as bare characters; 200 in a 5-byte handle counts as a length and is cut to
// the 4 bytes that follow.
TEST(ComponentInfoStrings, NameHandlesOfBothForms) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::string expected;
    } cases[] = {
        {{5, 'Q', 'u', 'i', 'c', 'k'}, "Quick"},
        {{'W', 'A', 'V'}, "WAV"},            // bare characters
        {{2, 'a', 'b'}, "ab"},               // short, but a length byte of 2
        {{200, 'a', 'b', 'c', 'd'}, "abcd"}, // a length beyond the handle is cut
    };
    for (const Case& c : cases) {
        // The handle is exactly as long as the name, with no terminator, so reading past its size
        // would go out of bounds.
        Handle h = QTMLNewHandle(Size(c.bytes.size()));
        std::memcpy(*h, c.bytes.data(), c.bytes.size());
        Str255 text;
        ComponentNameInQTMLHandleToString(h, text);
        EXPECT_EQ(c.expected, P(text));
        QTMLDisposeHandle(h);
    }
    // Filled beforehand, so the test shows that a null handle clears the text rather than leaving
    // it untouched.
    Str255 text = {3, 'x', 'y', 'z'};
    ComponentNameInQTMLHandleToString(nullptr, text);
    EXPECT_EQ("", P(text));
}

TEST(ComponentInfoStrings, CommaSeparatedItemsMergeWithoutDuplicates) {
    // Starts as "a,b,.c," and receives "b,d,a". The dot and the trailing comma disappear, b and a
    // are already present, and only d is appended, giving "a,b,c,d".
    Str255 list = {7, 'a', ',', 'b', ',', '.', 'c', ','};
    const unsigned char more[] = {5, 'b', ',', 'd', ',', 'a'};
    CheckAppendCommaSeparatedItems(list, more);
    EXPECT_EQ("a,b,c,d", P(list));
}

} // namespace
