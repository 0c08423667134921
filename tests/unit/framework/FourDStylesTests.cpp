// The plug-in's style resources and resource number tables, read from a resource file of its own:
// look-ups by ID and by name, the sizes a list must have, each platform's font specification, the
// big-endian lists of old hosts on Windows, and the current resource file kept as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files.h"
#include "MacWindows.h"
#include "MacMemory.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/FourDStyles.h"

namespace {

// Writes a resource file to a temporary folder, makes it the plug-in's package file and looks up
// styles and numbers in it through FourD. StyleX and List build the records, whose sizes, values
// and faces follow from the platform index, so a result tells which specification was taken. Lists
// with a wrong size or count are passed straight in as handles made by HandleOf. After each test
// TearDown checks that the look-ups left the current resource file alone, then restores the
// globals and deletes the folder.
constexpr ResType kStlx = FOUR_CHAR_CODE("Stlx");
constexpr ResType kStyl = FOUR_CHAR_CODE("Styl");
constexpr ResType kNumbers = FOUR_CHAR_CODE("KNum");

// Exchanges the two bytes, so 0x0102 becomes 0x0201. The shift is done in int, and the cast drops
// what moves above bit 15.
UInt16 Swap(UInt16 v) {
    return UInt16((v >> 8) | (v << 8));
}

FourDStyleX StyleX(const char* name, SInt16 id, SInt16 value, short size) {
    FourDStyleX s;
    // Clears the bytes that the names leave unused, so a record holds no stray memory when it is
    // copied out whole.
    std::memset(&s, 0, sizeof s);
    s.fName[0] = UInt8(std::strlen(name));
    std::memcpy(s.fName + 1, name, s.fName[0]);
    s.fID = id;
    s.fValue = value;
    for (int i = 0; i < 5; ++i) {
        // Geneva is put in this platform's slot alone, so taking another slot gives Courier and
        // fails the font check.
        const char* font = i == kPlatformStyleSpec ? "Geneva" : "Courier";
        s.fSpecs[i].fFontName[0] = UInt8(std::strlen(font));
        std::memcpy(s.fSpecs[i].fFontName + 1, font, s.fSpecs[i].fFontName[0]);
        s.fSpecs[i].fValue = SInt16(100 + i);
        // With a size of 12 the five slots hold 12 to 16, and their faces 0 to 4.
        s.fSpecs[i].fSize = UInt8(size + i);
        s.fSpecs[i].fFace = UInt8(i);
    }
    return s;
}

// A list: a 16-bit count, two bytes, then the records (optionally in big-endian order).
std::vector<char> List(const std::vector<FourDStyleX>& styles, bool bigEndian = false) {
    std::vector<char> data(4, 0);
    UInt16 count = UInt16(styles.size());
    if (bigEndian) count = Swap(count);
    std::memcpy(data.data(), &count, 2);
    for (FourDStyleX s : styles) {
        // The ids and values are 16-bit and get swapped; names are single bytes and have no order.
        // The loop works on a copy, so the caller's records stay in machine order.
        if (bigEndian) {
            s.fID = SInt16(Swap(UInt16(s.fID)));
            s.fValue = SInt16(Swap(UInt16(s.fValue)));
            for (FourDStyleSpec& spec : s.fSpecs)
                spec.fValue = SInt16(Swap(UInt16(spec.fValue)));
        }
        const char* p = reinterpret_cast<const char*>(&s);
        data.insert(data.end(), p, p + sizeof s);
    }
    return data;
}

// The caller owns the handle until it is added to a resource file. An empty vector may have a null
// data pointer, so the copy is skipped for it.
Handle HandleOf(const std::vector<char>& data) {
    Handle h = NewHandle(Size(data.size()));
    if (!data.empty()) std::memcpy(*h, data.data(), data.size());
    return h;
}

class FourDStylesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be an array that can be
        // changed, not a pointer to a literal.
        char folder[] = "/tmp/kv_fourdstyles_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        fSaved = {FourD::fPackageResFile, FourD::fProcResId, FourD::fVersion};
        // A version from 6.8 on, so lists are read in machine order unless a test sets an older
        // one.
        FourD::fVersion = 0x1200;
        FourD::fProcResId = 11566;
        FSSpec spec;
        TBFiles_PathToFSSpec((fFolder + "/plugin.rsrc").c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVLT"), FOUR_CHAR_CODE("rsrc"), 0);
        // Permission 3 opens the file for reading and writing, which adding resources needs.
        fPluginFile = FSpOpenResFile(&spec, 3);
        ASSERT_GT(fPluginFile, 0);
        Add(kStlx, 128, List({StyleX("Title", 3, 7, 12), StyleX("\x83t\x8E", 5, 8, 18)}));
        // The id and value each have two different bytes, so reading them in the wrong order gives
        // another number: 0x0201 for the id.
        Add(kStlx, 129, List({StyleX("Old", 0x0102, 0x0304, 9)}, true));
        // A single style has no count in front: the record starts with its name's length byte.
        // These 238 bytes are accepted as a whole record, the 100 of the next resource are not.
        std::vector<char> styl(238, 0);
        styl[0] = 4;
        std::memcpy(&styl[1], "Body", 4);
        Add(kStyl, 128, styl);
        Add(kStyl, 129, std::vector<char>(100, 0));
        // Numbers: count 2; ('abcd', 1) -> 40, ('abcd', 2) -> 41.
        std::vector<char> numbers(2 + 16, 0);
        SInt16 count = 2;
        std::memcpy(numbers.data(), &count, 2);
        // Entries of eight bytes follow the 16-bit count: key at 0, sub-key at 4, number at 6. The
        // second entry starts at byte 10, so its sub-key is at 14 and its number at 16, which ends
        // the table at 18.
        for (SInt16 i = 0; i < 2; ++i) {
            UInt32 key = FOUR_CHAR_CODE("abcd");
            SInt16 sub = SInt16(i + 1), number = SInt16(40 + i);
            std::memcpy(&numbers[2 + 8 * i], &key, 4);
            std::memcpy(&numbers[6 + 8 * i], &sub, 2);
            std::memcpy(&numbers[8 + 8 * i], &number, 2);
        }
        Add(kNumbers, 11566, numbers);
        // The host's debugger title prefix: item 1 of string list 77.
        std::string strings = std::string("\x00\x01", 2) + "\x08" + "Debug - ";
        // A string list starts with a 16-bit big-endian count, here the bytes 0 and 1, followed by
        // Pascal strings. The count is built with an explicit length because a C string would end
        // at its zero byte.
        Add(FOUR_CHAR_CODE("STR#"), 77, std::vector<char>(strings.begin(), strings.end()));
        UpdateResFile(fPluginFile);
        FourD::fPackageResFile = fPluginFile;
        // Noted after the file was opened, since opening makes it the current one.
        fCurrent = CurResFile();
    }
    void TearDown() override {
        EXPECT_EQ(fCurrent, CurResFile()) << "the current resource file is restored";
        FourD::fPackageResFile = fSaved.package;
        FourD::fProcResId = fSaved.resID;
        FourD::fVersion = fSaved.version;
        // The file is closed before its folder is removed.
        CloseResFile(fPluginFile);
        std::system(("rm -rf " + fFolder).c_str());
    }
    // AddResource takes over the handle, so it is not disposed here; closing the file releases it.
    // The name is an empty Pascal string.
    void Add(ResType type, short id, const std::vector<char>& data) {
        unsigned char noName[1] = {0};
        AddResource(HandleOf(data), type, id, noName);
        ASSERT_EQ(noErr, ResError());
    }

    std::string fFolder;
    short fPluginFile = 0, fCurrent = 0;
    struct {
        SInt16 package, resID;
        SInt32 version;
    } fSaved{};
};

TEST_F(FourDStylesTest, ListsAreSearchedByIDAndByName) {
    Handle list = FourD::GetPluginResource(kStlx, 128);
    ASSERT_NE(nullptr, list);
    FourDStyleX s;
    // Id 5 is in the second record, so the search has to step over a whole record to reach it.
    EXPECT_EQ(noErr, FourD::GetStyleXByID(list, 5, &s));
    EXPECT_EQ(18, s.fSpecs[0].fSize);
    EXPECT_EQ(noErr, FourD::GetStyleXByName(list, reinterpret_cast<const unsigned char*>("\x05TITLE"), &s));
    EXPECT_EQ(3, int(s.fID));
    // The record still holds the style found just before, so the zeros below prove that a failed
    // search clears it.
    EXPECT_EQ(noErr, FourD::GetStyleXByID(list, 9, &s)) << "not found is no error";
    EXPECT_EQ(0, s.fName[0]);
    EXPECT_EQ(0, int(s.fID));
#if !defined(KV_TARGET_WIN)
    // The literal is split because "e" is a hex digit and would be read as part of the escape. The
    // stored name has two bytes above ASCII that must match plain letters.
    EXPECT_EQ(noErr, FourD::GetStyleXByName(list,
                                            reinterpret_cast<const unsigned char*>("\x03"
                                                                                   "ete"),
                                            &s));
    EXPECT_EQ(5, int(s.fID)) << "diacritics are folded";
#endif
}

TEST_F(FourDStylesTest, AListOfLessThan380BytesIsRefused) {
    std::vector<char> data = List({StyleX("Tiny", 1, 0, 9)});
    // One byte below the limit, the largest size that is still refused.
    data.resize(379);
    Handle list = HandleOf(data);
    FourDStyle style;
    // Filled with a non-zero pattern, so the zero name length shows that the refused call wrote to
    // the record.
    std::memset(&style, 0x55, sizeof style);
    EXPECT_EQ(paramErr, FourD::GetStyleByID(list, 1, &style));
    EXPECT_EQ(0, style.fName[0]) << "the output is zeroed";
    FourDStyleX x;
    EXPECT_EQ(paramErr, FourD::GetStyleXByID(nullptr, 1, &x));
    DisposeHandle(list);
}

TEST_F(FourDStylesTest, ACountBeyondTheHandleIsNotFollowed) {
    std::vector<char> data = List({StyleX("A", 1, 0, 9)});
    // The count claims 500 records where there is one. Id 77 is not among them, so the search goes
    // on until the handle's size stops it, and the result is an ordinary miss.
    UInt16 count = 500;
    std::memcpy(data.data(), &count, 2);
    Handle list = HandleOf(data);
    FourDStyleX s;
    EXPECT_EQ(noErr, FourD::GetStyleXByID(list, 77, &s));
    EXPECT_EQ(0, s.fName[0]);
    DisposeHandle(list);
}

TEST_F(FourDStylesTest, StyleResourcesMustBeWhole) {
    FourDStyle style;
    EXPECT_EQ(noErr, FourD::GetStyleRes(128, &style));
    EXPECT_EQ(4, style.fName[0]);
    EXPECT_EQ(paramErr, FourD::GetStyleRes(129, &style)) << "shorter than a record";
    // A missing resource has an error of its own, apart from paramErr for one that is too short.
    EXPECT_EQ(resNotFound, FourD::GetStyleRes(130, &style));
    FourDStyleX x;
    EXPECT_EQ(resNotFound, FourD::GetStyleXResByID(130, 3, &x));
}

TEST_F(FourDStylesTest, EachPlatformTakesItsOwnFontSpecification) {
    FourDStyleSpec spec;
    EXPECT_EQ(noErr, FourD::GetPlatformStyleSpecByID(128, 3, &spec));
    EXPECT_EQ(12 + kPlatformStyleSpec, spec.fSize);
    short font = -1, size = -1, face = -1, geneva = 0;
    // The expected number is looked up by name, so the test doesn't depend on how fonts are
    // numbered.
    GetFNum(reinterpret_cast<const unsigned char*>("\x06Geneva"), &geneva);
    EXPECT_EQ(noErr, FourD::GetPlatformStyleByID(128, 3, &font, &size, &face));
    EXPECT_EQ(geneva, font);
    EXPECT_EQ(12 + kPlatformStyleSpec, size);
    EXPECT_EQ(kPlatformStyleSpec, face);
    EXPECT_EQ(noErr, FourD::GetPlatformStyleByID(128, 3, nullptr, &size, nullptr)) << "outputs are optional";
    EXPECT_EQ(noErr, FourD::GetPlatformStyle(128, reinterpret_cast<const unsigned char*>("\x05title"), &font,
                                             &size, &face));
    EXPECT_EQ(12 + kPlatformStyleSpec, size);
    EXPECT_EQ(resNotFound, FourD::GetPlatformStyleByID(131, 3, &font, &size, &face));
}

TEST_F(FourDStylesTest, OldHostsListsAreBigEndianOnWindowsOnly) {
    // Below 6.8, where the byte order of a list depends on the platform.
    FourD::fVersion = 0x0670;
    FourDStyleX s;
#if defined(KV_TARGET_WIN)
    EXPECT_EQ(noErr, FourD::GetStyleXResByID(129, 0x0102, &s));
    EXPECT_EQ(0x0102, int(s.fID));
    EXPECT_EQ(0x0304, int(s.fValue));
    EXPECT_EQ(100, int(s.fSpecs[0].fValue));
    FourD::fVersion = 0x0680;
    // The stored bytes now read as 0x0201, so the old id is no longer found; that is not an error,
    // just an empty record.
    EXPECT_EQ(noErr, FourD::GetStyleXResByID(129, 0x0102, &s));
    EXPECT_EQ(0, s.fName[0]) << "from 6.8 the list is read in machine order";
#else
    // The bytes 01 02 read in little-endian order give 0x0201, so the list is found under the
    // swapped id.
    EXPECT_EQ(noErr, FourD::GetStyleXResByID(129, 0x0201, &s));
    EXPECT_EQ(0x0201, int(s.fID)) << "the Mac reads the values as they are";
#endif
}

TEST_F(FourDStylesTest, ResourceNumbersAreFoundByKeyAndSubKey) {
    EXPECT_EQ(41, FourD::GetResNum(kNumbers, FOUR_CHAR_CODE("abcd"), 2));
    // An unknown sub-key and a missing table both give 0, so 0 cannot be told apart from a number
    // that was not found.
    EXPECT_EQ(0, FourD::GetResNum(kNumbers, FOUR_CHAR_CODE("abcd"), 3));
    EXPECT_EQ(0, FourD::GetResNum(FOUR_CHAR_CODE("none"), FOUR_CHAR_CODE("abcd"), 1));
}

TEST_F(FourDStylesTest, DebuggerWindowsAreKnownByTheirTitlesPrefix) {
    Rect r{40, 40, 100, 100};
    // The title has 13 characters, of which the first eight match the prefix "Debug - " except for
    // case. The literal is split so that the "D" is not taken into the hex escape.
    WindowRef debugger = NewCWindow(nullptr, &r,
                                    reinterpret_cast<const unsigned char*>("\x0D"
                                                                           "DEBUG - Sum()"),
                                    true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    WindowRef other = NewCWindow(nullptr, &r,
                                 reinterpret_cast<const unsigned char*>("\x05"
                                                                        "Debug"),
                                 true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    EXPECT_TRUE(FourD::IsDebuggerWindow(debugger)) << "case-insensitive";
    EXPECT_FALSE(FourD::IsDebuggerWindow(other)) << "a title shorter than the prefix";
    EXPECT_FALSE(FourD::IsDebuggerWindow(nullptr));
    DisposeWindow(other);
    DisposeWindow(debugger);
}

} // namespace
