// Atom paths: the parser over a table of valid and malformed paths, both resolvers over missing and
// mismatched atoms, and QTAtomUtils' typed reads and writes, checked against the stored bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/Handles.h"
#include "imaging/AtomPaths.h"
#include "tests/support/BothHeaps.h"

namespace {

constexpr OSType Type(const char (&s)[5]) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}

std::string Str(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

struct Row {
    OSType type;
    SInt32 index, id, form;
};

struct ParseCase {
    const char* name;
    std::string path;
    OSErr result;
    std::vector<Row> rows;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(AtomPathParseTest, PathsParseIntoTheirComponents) {
    const OSType KVDI = Type("KVDI"), ABCD = Type("ABCD");
    const ParseCase cases[] = {
        {"index components", "/KVDI:1/PLAC:1", noErr, {{KVDI, 1, 0, 2}, {Type("PLAC"), 1, 0, 2}}},
        {"ID component, trailing slash",
         "/KVDI:1/PART?16/",
         noErr,
         {{KVDI, 1, 0, 2}, {Type("PART"), 0, 16, 4}}},
        {"index then ID", "/ABCD:2?5", noErr, {{ABCD, 2, 5, 6}}},
        {"ID then index", "/ABCD?5:2", noErr, {{ABCD, 2, 5, 14}}},
        {"other separator", "/ABCD;5", noErr, {{ABCD, 0, 0, 0}}},
        {"other pair of separators", "/ABCD:1:2", noErr, {{ABCD, 0, 0, 0}}},
        {"octal", "/ABCD?010", noErr, {{ABCD, 0, 8, 4}}},
        {"hexadecimal", "/ABCD?0x10", noErr, {{ABCD, 0, 16, 4}}},
        {"octal ends before an 8", "/ABCD?08", noErr, {{ABCD, 0, 0, 4}}},
        {"negative ID", "/ABCD?-3", noErr, {{ABCD, 0, -3, 4}}},
        {"spaces and punctuation in the type", "/a b.:7", noErr, {{Type("a b."), 7, 0, 2}}},
        {"doubled slash ends the path", "/KVDI:1//PLAC:1", noErr, {{KVDI, 1, 0, 2}}},
        {"root only", "/", noErr, {}},
        {"nothing", "", noErr, {}},
        {"no leading slash", "KVDI:1", paramErr, {}},
        {"no separator", "/KVDI", paramErr, {}},
        {"no number", "/KVDI:", paramErr, {}},
        {"short type", "/AB:1/", paramErr, {}},
        {"rows before a bad component stay", "/KVDI:1/XX", paramErr, {{KVDI, 1, 0, 2}}},
        {"a component of 256 characters", "/ABCD:" + std::string(250, '0') + "1", noErr, {{ABCD, 1, 0, 2}}},
        {"a component of 257 characters",
         "/ABCD:" + std::string(251, '0') + "1",
         paramErr,
         {{ABCD, 0, 0, 2}}}, // its first 256 characters parse; the 257th is not a "/"
    };
    for (const ParseCase& k : cases) {
        AtomSpec specs[kMaxAtomPathSpecs];
        long count = -1;
        EXPECT_EQ(k.result,
                  ParseAtomPath(k.path.data(), long(k.path.size()), specs, kMaxAtomPathSpecs, &count))
            << k.name;
        ASSERT_EQ(long(k.rows.size()), count) << k.name;
        for (size_t i = 0; i < k.rows.size(); ++i) {
            EXPECT_EQ(k.rows[i].type, specs[i].atomType) << k.name;
            EXPECT_EQ(k.rows[i].index, int(specs[i].index)) << k.name;
            EXPECT_EQ(k.rows[i].id, int(specs[i].id)) << k.name;
            EXPECT_EQ(k.rows[i].form, int(specs[i].form)) << k.name;
        }
    }
}

TEST(AtomPathParseTest, ParsingStopsAtTheMaximumWithoutAnError) {
    const std::string path = Repeat("/ABCD:1", 65);
    AtomSpec specs[kMaxAtomPathSpecs];
    long count = 0;
    EXPECT_EQ(noErr, ParseAtomPath(path.data(), long(path.size()), specs, kMaxAtomPathSpecs, &count));
    EXPECT_EQ(64, count);
    AtomSpec two[2];
    EXPECT_EQ(noErr, ParseAtomPath("/ABCD:1/ABCD:2/bad", 18, two, 2, &count));
    EXPECT_EQ(2, count);
}

// root { KVDI#1 { PLAC#1 = 01020304, PART#16 = FFFFFFFF, PART#2, EVME#1 "Meth", HALF#1 = ABCD } ABCD#5 ABCD#7
// }
class AtomPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLiveBefore = LiveHandlesOfBothHeaps();
        ASSERT_EQ(noErr, QTNewAtomContainer(&fC));
        QTAtom kvdi = 0;
        ASSERT_EQ(noErr, QTInsertChild(fC, 0, Type("KVDI"), 1, 1, 0, nullptr, &kvdi));
        const UInt8 plac[] = {1, 2, 3, 4}, part[] = {0xFF, 0xFF, 0xFF, 0xFF}, half[] = {0xAB, 0xCD};
        ASSERT_EQ(noErr, QTInsertChild(fC, kvdi, Type("PLAC"), 1, 0, 4, plac, nullptr));
        ASSERT_EQ(noErr, QTInsertChild(fC, kvdi, Type("PART"), 16, 0, 4, part, nullptr));
        ASSERT_EQ(noErr, QTInsertChild(fC, kvdi, Type("PART"), 2, 0, 0, nullptr, nullptr));
        ASSERT_EQ(noErr, QTInsertChild(fC, kvdi, Type("EVME"), 1, 0, 4, "Meth", nullptr));
        ASSERT_EQ(noErr, QTInsertChild(fC, kvdi, Type("HALF"), 1, 0, 2, half, nullptr));
        ASSERT_EQ(noErr, QTInsertChild(fC, 0, Type("ABCD"), 5, 0, 0, nullptr, nullptr));
        ASSERT_EQ(noErr, QTInsertChild(fC, 0, Type("ABCD"), 7, 0, 0, nullptr, nullptr));
    }
    void TearDown() override {
        EXPECT_EQ(noErr, QTDisposeAtomContainer(fC));
        EXPECT_EQ(fLiveBefore, LiveHandlesOfBothHeaps());
    }
    long fLiveBefore = 0;
    QTAtom Atom(const char* path) {
        QTAtom atom = -1;
        AtomSpec specs[kMaxAtomPathSpecs];
        long count = 0;
        EXPECT_EQ(noErr, ParseAtomPath(path, long(std::strlen(path)), specs, kMaxAtomPathSpecs, &count));
        EXPECT_EQ(noErr, ResolveAtomOld(fC, specs, count, &atom)) << path;
        return atom;
    }
    QTAtomContainer fC = nullptr;
};

struct ResolveCase {
    const char* path;
    OSErr oldResult; // ResolveAtomOld (through TestPath with a Boolean)
    OSErr result;    // ResolveAtom (through TestPath with a depth)
    long depth;
};

TEST_F(AtomPathTest, PathsResolveOrSayWhereTheyStop) {
    const ResolveCase cases[] = {
        {"/KVDI:1/PLAC:1", noErr, noErr, 2},
        {"/KVDI:1/PART?16/", noErr, noErr, 2},
        {"/KVDI?1/PART:2", noErr, noErr, 2},
        {"/", noErr, noErr, 0},
        {"/KVDI:2", paramErr, atomIndexInvalidErr, 0},
        {"/KVDI:1/PART?3", paramErr, invalidAtomErr, 1},
        {"/KVDI:1/PLAC:1/DEEP:1", paramErr, atomIndexInvalidErr, 2},
        {"/ABCD:2?7", noErr, noErr, 1},
        {"/ABCD:2?5", noErr, invalidAtomErr, 0},      // the old resolver looks at the index only
        {"/ABCD?7:1", noErr, atomIndexInvalidErr, 0}, // ID 7 is the second ABCD
        {"/ABCD?7:2", noErr, noErr, 1},
        {"/ABCD;1", paramErr, invalidAtomErr, 0}, // neither number: ID 0 for the old one
        {"ABCD:1", paramErr, paramErr, 0},
    };
    for (const ResolveCase& k : cases) {
        Boolean exists = true;
        EXPECT_EQ(k.oldResult, QTAtomUtils::TestPath(fC, k.path, &exists)) << k.path;
        EXPECT_EQ(k.oldResult == noErr, bool(exists)) << k.path;
        EXPECT_EQ(k.oldResult == noErr, bool(QTAtomUtils::TestPath(fC, k.path))) << k.path;
        long depth = -1;
        EXPECT_EQ(k.result, QTAtomUtils::TestPath(fC, k.path, &depth)) << k.path;
        EXPECT_EQ(k.depth, depth) << k.path;
    }
}

TEST_F(AtomPathTest, ResolveAtomHandsBackTheAtomThatFailedItsCheck) {
    AtomSpec spec[1];
    long count = 0, depth = -1;
    ASSERT_EQ(noErr, ParseAtomPath("/ABCD:2?5", 9, spec, 1, &count));
    QTAtom atom = 0;
    EXPECT_EQ(invalidAtomErr, ResolveAtom(fC, spec, count, &depth, &atom));
    EXPECT_EQ(0, depth);
    EXPECT_EQ(QTFindChildByID(fC, 0, Type("ABCD"), 7, nullptr), atom);
    ASSERT_EQ(noErr, ParseAtomPath("/ABCD:3", 7, spec, 1, &count));
    EXPECT_EQ(atomIndexInvalidErr, ResolveAtom(fC, spec, count, &depth, &atom));
    EXPECT_EQ(0, atom);
}

TEST_F(AtomPathTest, APathLongerThanTheMaximumIsItsFirstComponents) {
    QTAtomContainer deep = nullptr;
    ASSERT_EQ(noErr, QTNewAtomContainer(&deep));
    QTAtom parent = 0;
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(noErr, QTInsertChild(deep, parent, Type("ABCD"), 1, 1, 0, nullptr, &parent));
    EXPECT_TRUE(QTAtomUtils::TestPath(deep, Repeat("/ABCD:1", 65).c_str()));
    EXPECT_FALSE(QTAtomUtils::TestPath(deep, Repeat("/ABCD:1", 63).append("/ABCD:2").c_str()));
    EXPECT_EQ(noErr, QTDisposeAtomContainer(deep));
}

TEST_F(AtomPathTest, LongsReadBigEndianAndShortAtomsFillTheHighHalf) {
    long v = 99;
    EXPECT_EQ(noErr, QTAtomUtils::GetLong(fC, "/KVDI:1/PLAC:1", &v));
    EXPECT_EQ(0x01020304, v);
    EXPECT_EQ(noErr, QTAtomUtils::GetLong(fC, "/KVDI:1/PART?16/", &v));
    EXPECT_EQ(-1, v);
    EXPECT_EQ(noErr, QTAtomUtils::GetLong(fC, "/KVDI:1/HALF:1", &v));
    EXPECT_EQ(long(0xABCD0000u), v);
    v = 99;
    EXPECT_EQ(paramErr, QTAtomUtils::GetLong(fC, "/KVDI:1/LOOP:1", &v));
    EXPECT_EQ(0, v);
    v = 99;
    EXPECT_EQ(paramErr, QTAtomUtils::GetLong(fC, "/KVDI", &v));
    EXPECT_EQ(0, v);
    OSType t = 1;
    EXPECT_EQ(noErr, QTAtomUtils::GetOSType(fC, "/KVDI:1/EVME:1", &t));
    EXPECT_EQ(Type("Meth"), t);
}

TEST_F(AtomPathTest, WrittenLongsAndTypesAreStoredBigEndian) {
    ASSERT_EQ(noErr, QTAtomUtils::InsertLong(fC, "/KVDI:1/", Type("LOOP"), 1, 1, 0x11223344));
    ASSERT_EQ(noErr, QTAtomUtils::InsertOSType(fC, "/KVDI:1", Type("TYPE"), 1, 1, Type("abcd")));
    UInt8 bytes[8] = {};
    long size = sizeof bytes;
    ASSERT_EQ(noErr, QTAtomUtils::GetData(fC, "/KVDI:1/LOOP:1", bytes, &size));
    ASSERT_EQ(4, size);
    EXPECT_EQ(0, std::memcmp(bytes, "\x11\x22\x33\x44", 4));
    size = sizeof bytes;
    ASSERT_EQ(noErr, QTAtomUtils::GetData(fC, "/KVDI:1/TYPE:1", bytes, &size));
    EXPECT_EQ(0, std::memcmp(bytes, "abcd", 4));

    ASSERT_EQ(noErr, QTAtomUtils::SetLong(fC, "/KVDI:1/LOOP:1", -2));
    ASSERT_EQ(noErr, QTAtomUtils::SetOSType(fC, "/KVDI:1/TYPE:1", Type("wxyz")));
    long v = 0;
    OSType t = 0;
    EXPECT_EQ(noErr, QTAtomUtils::GetLong(fC, "/KVDI:1/LOOP:1", &v));
    EXPECT_EQ(-2, v);
    EXPECT_EQ(noErr, QTAtomUtils::GetOSType(fC, "/KVDI:1/TYPE:1", &t));
    EXPECT_EQ(Type("wxyz"), t);
}

struct StringCase {
    const char* name;
    std::string data;
    std::string text;
};

TEST_F(AtomPathTest, StringsReadFromCharactersOrFromALengthPrefixedString) {
    const StringCase cases[] = {
        {"length-prefixed",
         std::string("\x03"
                     "abc"),
         "abc"},
        {"trailing zeros dropped", std::string("abc\0\0", 5), "abc"},
        {"first byte that fits the length", std::string("\x02xy"), "xy"},
        {"plain characters", "Meth", "Meth"},
        {"no data", "", ""},
        {"only zeros", std::string(3, '\0'), ""},
        {"300 bytes keep their first 255", std::string(300, 'q'), std::string(255, 'q')},
    };
    for (const StringCase& k : cases) {
        ASSERT_EQ(noErr, QTAtomUtils::SetData(fC, "/KVDI:1/EVME:1", k.data.data(), long(k.data.size())))
            << k.name;
        Str255 text = {5, 'j', 'u', 'n', 'k', '!'};
        EXPECT_EQ(noErr, QTAtomUtils::GetString(fC, "/KVDI:1/EVME:1", text)) << k.name;
        EXPECT_EQ(k.text, Str(text)) << k.name;
    }
    Str255 text = {3, 'o', 'l', 'd'};
    EXPECT_EQ(paramErr, QTAtomUtils::GetString(fC, "/KVDI:1/NONE:1", text));
    EXPECT_EQ("", Str(text));
}

TEST_F(AtomPathTest, StringsAreStoredWithoutTheirLengthByte) {
    const unsigned char name[] = "\x06Method";
    QTAtom kvdi = Atom("/KVDI:1"), added = 0;
    ASSERT_EQ(noErr, QTAtomUtils::InsertString(fC, kvdi, Type("NAME"), 1, 1, name, &added));
    EXPECT_NE(0, added);
    long size = 0;
    EXPECT_EQ(noErr, QTAtomUtils::GetSize(fC, added, &size));
    EXPECT_EQ(6, size);
    const unsigned char empty[] = "";
    ASSERT_EQ(noErr, QTAtomUtils::InsertString(fC, "/KVDI:1/", Type("NONE"), 1, 1, empty));
    EXPECT_EQ(noErr, QTAtomUtils::GetSize(fC, "/KVDI:1/NONE:1", &size));
    EXPECT_EQ(0, size);
    ASSERT_EQ(noErr,
              QTAtomUtils::SetString(fC, "/KVDI:1/NAME:1", reinterpret_cast<const unsigned char*>("\x02Hi")));
    EXPECT_EQ(noErr, QTAtomUtils::GetSize(fC, "/KVDI:1/NAME:1", &size));
    EXPECT_EQ(2, size);
}

TEST_F(AtomPathTest, InsertingByFullPathTakesTheLastComponentAsTheNewAtom) {
    const char data[] = "new";
    ASSERT_EQ(noErr, QTAtomUtils::Insert(fC, "/KVDI:1/NEWA?9:1", data, 3));
    long id = 0;
    EXPECT_EQ(noErr, QTAtomUtils::GetID(fC, "/KVDI:1/NEWA:1", &id));
    EXPECT_EQ(9, id);
    EXPECT_EQ(paramErr, QTAtomUtils::Insert(fC, "/", data, 3));
    EXPECT_EQ(atomIndexInvalidErr, QTAtomUtils::Insert(fC, "/KVDI:4/NEWA?9:1", data, 3));
    EXPECT_EQ(duplicateAtomTypeAndIDErr, QTAtomUtils::Insert(fC, "/KVDI:1/NEWA?9:1", data, 3));
}

TEST_F(AtomPathTest, InsertingByAtomWritesTheNewAtomOnlyOnSuccess) {
    QTAtom added = 77;
    EXPECT_EQ(duplicateAtomTypeAndIDErr,
              QTAtomUtils::Insert(fC, Atom("/KVDI:1"), Type("PLAC"), 1, 1, &added));
    EXPECT_EQ(0, added);
    EXPECT_EQ(noErr, QTAtomUtils::InsertLong(fC, Atom("/KVDI:1"), Type("PLAC"), 2, 0, 5, &added));
    EXPECT_EQ(Atom("/KVDI:1/PLAC?2"), added);
    EXPECT_EQ(paramErr, QTAtomUtils::InsertLong(fC, "/KVDI:3", Type("PLAC"), 3, 1, 5));
}

TEST_F(AtomPathTest, ChildTypesAreCountedInTheOrderTheyComeFirst) {
    ChildrenTypeInfo** types = nullptr;
    ASSERT_EQ(noErr, QTAtomUtils::GetTypes(fC, "/KVDI:1", &types));
    ASSERT_NE(nullptr, types);
    // The table is QuickTime's handle.
    ASSERT_EQ(Size(4 * sizeof(ChildrenTypeInfo)), QTMLGetHandleSize(reinterpret_cast<Handle>(types)));
    const OSType expected[] = {Type("PLAC"), Type("PART"), Type("EVME"), Type("HALF")};
    const SInt32 counts[] = {1, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], (*types)[i].type);
        EXPECT_EQ(counts[i], int((*types)[i].count));
    }
    EXPECT_FALSE(IsQTMLHandleLocked(reinterpret_cast<Handle>(types)));
    QTMLDisposeHandle(reinterpret_cast<Handle>(types));

    types = reinterpret_cast<ChildrenTypeInfo**>(1);
    EXPECT_EQ(paramErr, QTAtomUtils::GetTypes(fC, "/NONE:1", &types));
    EXPECT_EQ(nullptr, types);
    long count = 9;
    EXPECT_EQ(noErr, QTAtomUtils::CountChildrenOfType(fC, "/KVDI:1", Type("PART"), &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(paramErr, QTAtomUtils::CountChildrenOfType(fC, "KVDI:1", Type("PART"), &count));
    EXPECT_EQ(0, count);
}

TEST_F(AtomPathTest, RemovingByPathTakesTheAtomOrOnlyItsChildren) {
    ASSERT_EQ(noErr, QTAtomUtils::Remove(fC, "/KVDI:1/PART?16", false));
    EXPECT_FALSE(QTAtomUtils::TestPath(fC, "/KVDI:1/PART?16"));
    EXPECT_TRUE(QTAtomUtils::TestPath(fC, "/KVDI:1/PART?2"));
    ASSERT_EQ(noErr, QTAtomUtils::Remove(fC, "/KVDI:1", true));
    EXPECT_TRUE(QTAtomUtils::TestPath(fC, "/KVDI:1"));
    long count = -1;
    EXPECT_EQ(noErr, QTAtomUtils::CountChildrenOfType(fC, "/KVDI:1", 0, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(paramErr, QTAtomUtils::Remove(fC, "/KVDI:1/PLAC:1", false));
}

TEST_F(AtomPathTest, IDsSizesAndDataLeaveTheirOutputsAloneOnErrors) {
    ASSERT_EQ(noErr, QTAtomUtils::SetID(fC, "/KVDI:1/PART?2", 3));
    long id = 0;
    EXPECT_EQ(noErr, QTAtomUtils::GetID(fC, "/KVDI:1/PART:2", &id));
    EXPECT_EQ(3, id);
    id = 42;
    long size = 42;
    char buffer[4];
    EXPECT_EQ(paramErr, QTAtomUtils::GetID(fC, "/KVDI:1/PART?2", &id));
    EXPECT_EQ(paramErr, QTAtomUtils::GetSize(fC, "/KVDI:9", &size));
    EXPECT_EQ(paramErr, QTAtomUtils::GetData(fC, "/KVDI:9", buffer, &size));
    EXPECT_EQ(cannotBeLeafAtomErr, QTAtomUtils::GetSize(fC, "/KVDI:1", &size));
    EXPECT_EQ(42, id);
    EXPECT_EQ(42, size);
    size = 2;
    EXPECT_EQ(noErr, QTAtomUtils::GetData(fC, "/KVDI:1/EVME:1", buffer, &size));
    EXPECT_EQ(2, size);
    EXPECT_EQ(0, std::memcmp(buffer, "Me", 2));
    EXPECT_EQ(noErr, QTAtomUtils::GetSize(fC, "/KVDI:1/EVME:1", &size));
    EXPECT_EQ(4, size);
    EXPECT_FALSE(IsHandleLocked(fC));
}

TEST_F(AtomPathTest, OperationsOnADamagedContainerAnswerItsError) {
    (*fC)[13] = 0x7F; // the root's size now overruns the handle
    long v = 5;
    EXPECT_EQ(paramErr, QTAtomUtils::GetLong(fC, "/KVDI:1/PLAC:1", &v)); // the lookup finds nothing
    EXPECT_EQ(0, v);
    EXPECT_EQ(invalidAtomContainerErr, QTAtomUtils::Insert(fC, "/", Type("ABCD"), 9, 1, nullptr, 0));
    EXPECT_EQ(invalidAtomContainerErr, QTAtomUtils::SetLong(fC, QTAtom(0), 1));
    (*fC)[13] = 0;
}

TEST(AtomContainerHeaderTest, OnlyZeroedHeadersWithASeanRootPass) {
    TBControl_Reset();
    QTAtomContainer c = nullptr;
    ASSERT_EQ(noErr, QTNewAtomContainer(&c));
    EXPECT_TRUE(QTAtomUtils::IsValidContainerHeader(*c));
    EXPECT_TRUE(QTAtomUtils_IsValidContainerHeader(*c));
    EXPECT_FALSE(QTAtomUtils::IsValidContainerHeader(nullptr));
    for (int at : {0, 5, 11, 16, 19}) {
        std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*c), reinterpret_cast<UInt8*>(*c) + 32);
        bytes[size_t(at)] ^= 0x20;
        EXPECT_FALSE(QTAtomUtils::IsValidContainerHeader(bytes.data())) << at;
    }
    std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*c), reinterpret_cast<UInt8*>(*c) + 32);
    bytes[12] = 0x55; // the root's size is not part of the test
    EXPECT_TRUE(QTAtomUtils::IsValidContainerHeader(bytes.data()));
    EXPECT_EQ(noErr, QTDisposeAtomContainer(c));
}

} // namespace
