// Export settings as text, the depth in settings, and images exported through graphics exporters:
// settings given back, Exif, IPTC in JPEG output, unknown file types.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MacErrors.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "imaging/AtomPaths.h"
#include "imaging/QTCatalogues.h"
#include "imaging/QTExport.h"

#if !defined(KV_TARGET_WIN) // the export toolkit exists on the Mac build only

namespace {

// The tests build settings containers by hand, run them or a small graphics world through the
// exporters, and read the text, atoms or bytes that come back. Settings lays out big-endian atom
// data with PutBE32, TextFor turns a container into text, and ReadFile and MarkerOffset take
// exported JPEG output apart. The fixture owns one temporary folder, one world and one user data
// list. They are released in TearDown, where no component instance may still be open.
void PutBE32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

// Settings with a 'vide' atom holding the given 'sptl' and 'tprl' atoms (absent when their flag is off).
QTAtomContainer Settings(bool sptl, OSType codec, short depth, long quality, bool tprl, Fixed rate) {
    QTAtomContainer c = nullptr;
    EXPECT_EQ(noErr, QTNewAtomContainer(&c));
    QTAtom vide = 0;
    EXPECT_EQ(noErr,
              QTInsertChild(c, kParentAtomIsContainer, FOUR_CHAR_CODE("vide"), 1, 1, 0, nullptr, &vide));
    if (sptl) {
        // 14 bytes: codec at 0, depth as a 16-bit value at 8, quality at 10. Bytes 4 to 7 stay
        // zero.
        UInt8 d[14] = {};
        PutBE32(d, codec);
        d[8] = UInt8(depth >> 8);
        d[9] = UInt8(depth);
        PutBE32(d + 10, UInt32(quality));
        EXPECT_EQ(noErr, QTInsertChild(c, vide, FOUR_CHAR_CODE("sptl"), 1, 1, sizeof d, d, nullptr));
    }
    if (tprl) {
        // 12 bytes with the frame rate as a 16.16 number at offset 4; the rest stays zero.
        UInt8 d[12] = {};
        PutBE32(d + 4, UInt32(rate));
        EXPECT_EQ(noErr, QTInsertChild(c, vide, FOUR_CHAR_CODE("tprl"), 1, 1, sizeof d, d, nullptr));
    }
    return c;
}

// A file that can't be opened gives an empty vector, because the stream iterator is then at its
// end from the start.
std::vector<UInt8> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The offset of the first marker of that code in a JPEG stream's headers (before entropy data), or -1.
long MarkerOffset(const std::vector<UInt8>& jpeg, UInt8 code) {
    // The first two bytes are the start-of-image marker, which has no length field.
    size_t i = 2;
    while (i + 3 < jpeg.size()) {
        if (jpeg[i] != 0xFF) return -1;
        if (jpeg[i + 1] == code) return long(i);
        // Tested after the wanted code, so a search for 0xDA itself still finds the start of scan.
        if (jpeg[i + 1] == 0xDA) return -1;
        // The length counts its own two bytes but not the marker's two. A segment at 2 with length
        // 16 is followed by the next marker at 2 + 2 + 16 = 20.
        i += 2 + size_t(jpeg[i + 2] << 8 | jpeg[i + 3]);
    }
    return -1;
}

} // namespace

class QTExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        QTUtils_Init();
        std::string made = (std::filesystem::temp_directory_path() / "kv-export-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so it needs a writable buffer that
        // ends in a zero.
        std::vector<char> pattern(made.begin(), made.end());
        pattern.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        fFolder = std::filesystem::canonical(pattern.data()).string();
    }
    void TearDown() override {
        // Only what a test left in the fields is disposed here, and that before QTUtils_Deinit.
        // The instance count comes after it, so that components held by the utilities themselves
        // are closed by then.
        if (fWorld) DisposeGWorld(fWorld);
        if (fUserData) DisposeUserData(fUserData);
        QTUtils_Deinit();
        EXPECT_EQ(0, TBComponents_LiveInstances());
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    std::string Posix(const std::string& name) const { return fFolder + "/" + name; }
    FSSpec Spec(const std::string& name) {
        FSSpec spec;
        OSErr error = TBFiles_PathToFSSpec(Posix(name).c_str(), &spec);
        // fnfErr is fine: the specification is mostly wanted for a file that the export has yet to
        // make.
        EXPECT_TRUE(error == noErr || error == fnfErr) << error;
        return spec;
    }
    GraphicInput World(short depth, short width = 8, short height = 4) {
        Rect r = {0, 0, height, width};
        // A second call overwrites fWorld, so a test that needs several worlds must dispose of the
        // last one first.
        EXPECT_EQ(noErr, NewGWorld(&fWorld, depth, &r, nullptr, nullptr, 0));
        GraphicInput input = {kGraphicInputGWorld, fWorld, 0, nullptr, nullptr, nullptr};
        return input;
    }
    void AddIPTC(GraphicInput* input, size_t n) {
        if (!fUserData) {
            // The assertion macro returns from this helper only, not from the test that called it.
            ASSERT_EQ(noErr, NewUserData(&fUserData));
        }
        Handle h = NewHandle(Size(n));
        std::memset(*h, 0x1C, n);
        ASSERT_EQ(noErr, AddUserData(fUserData, h, FOUR_CHAR_CODE("iptc")));
        DisposeHandle(h);
        // The input just borrows the list; the fixture keeps it until TearDown.
        input->userData = fUserData;
    }
    // Disposes of the settings it is given, so a container can be passed straight from Settings
    // and must not be used afterwards. The size is the capacity told to the call.
    std::string TextFor(QTAtomContainer settings, long size = 256) {
        ComponentInstance movieExporter = nullptr;
        EXPECT_EQ(noErr, OpenAComponent(QTUtils_GetComponent(FOUR_CHAR_CODE("spit"), FOUR_CHAR_CODE("MooV")),
                                        &movieExporter));
        EXPECT_EQ(noErr, MovieExportSetSettingsFromAtomContainer(movieExporter, settings));
        QTDisposeAtomContainer(settings);
        // Filled with 'x' so that the string's end comes from a terminator written by the call and
        // not from zeroed memory.
        std::vector<char> text(size_t(size) + 1, 'x');
        EXPECT_EQ(noErr, QTUtils_GetMovieExportSettingsAsText(movieExporter, text.data(), size));
        CloseComponent(movieExporter);
        return text.data();
    }
    std::string fFolder;
    GWorldPtr fWorld = nullptr;
    UserData fUserData = nullptr;
};

TEST_F(QTExportTest, SettingsTextNamesCodecDepthQualityAndFrameRate) {
    ComponentDescription codec = {FOUR_CHAR_CODE("imco"), FOUR_CHAR_CODE("jpeg"), FOUR_CHAR_CODE("appl"), 0,
                                  0};
    // With a codec component registered under this name, the text shows the name. The next test
    // registers none and gets the bare code 'rle ' in its place.
    ASSERT_NE(nullptr, TBComponents_RegisterImportExport(&codec, "Photo - JPEG", nullptr, 0, 0, nullptr));
    // 15 << 16 is 15.0 as a 16.16 number, and 512 is the value that reads as normal quality.
    EXPECT_EQ("Codec: 'Photo - JPEG', Depth: 24, Normal Quality, Frame Rate: 15.00",
              TextFor(Settings(true, FOUR_CHAR_CODE("jpeg"), 24, 512, true, 15 << 16)));
}

TEST_F(QTExportTest, SettingsTextCases) {
    struct Case {
        bool sptl;
        // Read only when sptl is set. 1024 has a name of its own, while 700 matches no named level
        // and comes out as unknown.
        long quality;
        bool tprl;
        // A 16.16 number: 0x1E0000 is 30.0, and zero reads as "Best" and not as 0.00.
        Fixed rate;
        // Counts the terminator: a size of 20 leaves room for 19 characters, which ends the first
        // part after "Dept".
        long size;
        const char* text;
    } cases[] = {
        {true, 700, true, 0, 256, "Codec: 'rle ', Depth:  8, Unknown Quality, Frame Rate: Best"},
        {true, 1024, false, 0, 256, "Codec: 'rle ', Depth:  8, Lossless Quality"},
        {false, 0, true, 0x1E0000, 256, " Frame Rate: 30.00"},
        {false, 0, false, 0, 256, ""},
        // too small for the first part: what fits, and no room left for the frame rate
        {true, 0, true, 0, 20, "Codec: 'rle ', Dept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text,
                  TextFor(Settings(c.sptl, FOUR_CHAR_CODE("rle "), 8, c.quality, c.tprl, c.rate), c.size))
            << c.text;
}

TEST_F(QTExportTest, SettingsTextRefusesBadArguments) {
    char text[8];
    EXPECT_EQ(paramErr, QTUtils_GetMovieExportSettingsAsText(nullptr, text, 8));
    ComponentInstance e = nullptr;
    ASSERT_EQ(noErr,
              OpenAComponent(QTUtils_GetComponent(FOUR_CHAR_CODE("spit"), FOUR_CHAR_CODE("MooV")), &e));
    // A valid exporter is used here, so the refusals come from the zero size and the null buffer
    // alone.
    EXPECT_EQ(paramErr, QTUtils_GetMovieExportSettingsAsText(e, text, 0));
    EXPECT_EQ(paramErr, QTUtils_GetMovieExportSettingsAsText(e, nullptr, 8));
    CloseComponent(e);
}

TEST_F(QTExportTest, DepthIsReadAndWrittenInTheSpatialSettings) {
    QTAtomContainer s = Settings(true, FOUR_CHAR_CODE("jpeg"), 24, 512, false, 0);
    EXPECT_EQ(24, GetExportSettingsDepth(s, 0));
    EXPECT_EQ(noErr, SetExportSettingsDepth(s, 0, 40));
    EXPECT_EQ(40, GetExportSettingsDepth(s, 0));
    QTDisposeAtomContainer(s);
    // Without an 'sptl' atom the depth reads as 0. Setting it still reports noErr but adds no
    // atom, so it reads as 0 again afterwards.
    s = Settings(false, 0, 0, 0, false, 0);
    EXPECT_EQ(0, GetExportSettingsDepth(s, 0));
    EXPECT_EQ(noErr, SetExportSettingsDepth(s, 0, 8));
    EXPECT_EQ(0, GetExportSettingsDepth(s, 0));
    QTDisposeAtomContainer(s);
}

TEST_F(QTExportTest, ExportsAGWorldToABMPFileAndGivesBackSettingsWithoutResolutionOrInheritedDepth) {
    GraphicInput input = World(32, 5, 3);
    FSSpec file = Spec("out.bmp");
    // Starts as null, so the atoms found afterwards are those the export made, and the test has to
    // dispose of them.
    Handle settings = nullptr;
    ASSERT_EQ(noErr,
              QTUtils_ExportToFile(&input, &file, FOUR_CHAR_CODE("BMPf"), &settings, kExportThumbnail));
    std::vector<UInt8> bmp = ReadFile(Posix("out.bmp"));
    ASSERT_EQ(size_t(54 + 3 * 16), bmp.size()); // rows of 15 bytes padded to 16
    EXPECT_EQ('B', bmp[0]);
    EXPECT_EQ('M', bmp[1]);
    ASSERT_NE(nullptr, settings);
    EXPECT_FALSE(QTAtomUtils::TestPath(settings, "/vide:1/reso:1"));
    EXPECT_TRUE(QTAtomUtils::TestPath(settings, "/vide:1/thum:1"));
    // The world is 32 bits deep, but a depth merely taken over from the input is not handed back
    // as a setting.
    EXPECT_EQ(0, GetExportSettingsDepth(settings, 0));
    long thum[3] = {};
    long size = sizeof thum;
    ASSERT_EQ(noErr, QTAtomUtils::GetData(settings, "/vide:1/thum:1", thum, &size));
    // Byte 3 is the low byte of a big-endian 32-bit word, so reading single bytes gives 1 whatever
    // the host's byte order or the width of long.
    EXPECT_EQ(1, long(UInt32(((UInt8*)thum)[3])));
    DisposeHandle(settings);
}

TEST_F(QTExportTest, ExportWithSettingsAtomsKeepsTheCallersDepth) {
    GraphicInput input = World(32);
    // The depth of 24 differs from the world's 32 on purpose: if the input's depth were written
    // over it, the check below would see 32.
    QTAtomContainer settings = Settings(true, FOUR_CHAR_CODE("raw "), 24, 512, false, 0);
    Handle out = nullptr;
    ASSERT_EQ(noErr, QTUtils_ExportToHandle(&input, &out, FOUR_CHAR_CODE("JPEG"), &settings, 0));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(24, GetExportSettingsDepth(settings, 0));
    EXPECT_FALSE(QTAtomUtils::TestPath(settings, "/vide:1/meta:1"));
    DisposeHandle(out);
    QTDisposeAtomContainer(settings);
}

TEST_F(QTExportTest, ThumbnailFlagEnablesExifForColourJPEGButNotForGrey) {
    struct Case {
        short depth;
        bool exif;
    } cases[] = {{32, true}, {40, false}};
    for (const Case& c : cases) {
        GraphicInput input = World(c.depth);
        Handle out = nullptr, settings = nullptr;
        ASSERT_EQ(noErr,
                  QTUtils_ExportToHandle(&input, &out, FOUR_CHAR_CODE("JPEG"), &settings, kExportThumbnail));
        // The bytes are copied out, so they don't depend on the handle disposed below.
        std::vector<UInt8> jpeg(*out, *out + GetHandleSize(out));
        // 0xE1 is the APP1 marker, the segment that carries Exif data.
        EXPECT_EQ(c.exif, MarkerOffset(jpeg, 0xE1) >= 0) << c.depth;
        // the Exif atom was set automatically: it is not given back
        EXPECT_FALSE(QTAtomUtils::TestPath(settings, "/vide:1/exif:1")) << c.depth;
        DisposeHandle(out);
        DisposeHandle(settings);
        DisposeGWorld(fWorld);
        // Cleared so that TearDown doesn't dispose of the same world again after the last turn.
        fWorld = nullptr;
    }
}

TEST_F(QTExportTest, IPTCGoesIntoAnAPP13SegmentRightBeforeTheStartOfScan) {
    GraphicInput input = World(32);
    FSSpec plainFile = Spec("plain.jpg"), file = Spec("iptc.jpg");
    // The metadata flag is on but the input has no user data yet, so this file is the baseline
    // without an added segment.
    ASSERT_EQ(noErr,
              QTUtils_ExportToFile(&input, &plainFile, FOUR_CHAR_CODE("JPEG"), nullptr, kExportMetadata));
    const size_t n = 37;
    AddIPTC(&input, n);
    ASSERT_EQ(noErr, QTUtils_ExportToFile(&input, &file, FOUR_CHAR_CODE("JPEG"), nullptr, kExportMetadata));
    std::vector<UInt8> plain = ReadFile(Posix("plain.jpg")), jpeg = ReadFile(Posix("iptc.jpg"));
    // The segment adds 2 marker bytes, 2 length bytes, 14 bytes of signature and the data: for n =
    // 37 that is 55 bytes, or n + 18.
    ASSERT_EQ(plain.size() + n + 18, jpeg.size());
    long app13 = MarkerOffset(jpeg, 0xED);
    ASSERT_GT(app13, 0);
    // The length leaves out the marker: 2 + 14 + 37 = 53.
    EXPECT_EQ(n + 16, size_t(jpeg[app13 + 2] << 8 | jpeg[app13 + 3]));
    // 14 bytes take in the zero that ends the signature, so the data begins at 4 + 14 = 18 from
    // the marker.
    EXPECT_EQ(0, std::memcmp(&jpeg[app13 + 4], "Photoshop 3.0", 14));
    EXPECT_EQ(0x1C, jpeg[app13 + 18]);
    EXPECT_EQ(0xFF, jpeg[app13 + 4 + n + 16 - 2]);
    EXPECT_EQ(0xDA, jpeg[app13 + 4 + n + 16 - 1]); // the start of scan follows the segment
    // without the metadata flag nothing is inserted
    ASSERT_EQ(noErr, QTUtils_ExportToFile(&input, &file, FOUR_CHAR_CODE("JPEG"), nullptr, 0));
    EXPECT_EQ(plain.size(), ReadFile(Posix("iptc.jpg")).size());
}

TEST_F(QTExportTest, UnknownFileTypeOrInputKindIsRefused) {
    GraphicInput input = World(32);
    // Starts as a real handle, so the null seen below must have been stored by the failing call.
    Handle out = NewHandle(4), settings = nullptr;
    EXPECT_EQ(cantFindHandler, QTUtils_ExportToHandle(&input, &out, FOUR_CHAR_CODE("zzzz"), &settings, 0));
    EXPECT_EQ(nullptr, out);
    input.kind = FOUR_CHAR_CODE("what");
    FSSpec file = Spec("bad.bmp");
    EXPECT_EQ(paramErr, QTUtils_ExportToFile(&input, &file, FOUR_CHAR_CODE("BMPf"), nullptr, 0));
    // The input kind is refused without leaving an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(Posix("bad.bmp")));
}

TEST_F(QTExportTest, InputDepthAndResolutionComeFromTheImageDescription) {
    GraphicInput input = World(32);
    EXPECT_EQ(32, GetGraphicInputDepth(&input));
    Fixed h = 0, v = 0;
    GetGraphicInputRes(&input, &h, &v);
    // 0x480000 is 72.0 as a 16.16 number.
    EXPECT_EQ(0x480000, h);
    EXPECT_EQ(0x480000, v);
    GraphicInput none = {FOUR_CHAR_CODE("what"), nullptr, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(0, GetGraphicInputDepth(&none));
}

#endif
