// The movie area's properties container: the bytes written for the defaults, rewriting a container in
// place, reading back what was written, and defaults for what is missing or damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/AtomPaths.h"
#include "movie/area/KavimoProps.h"
#include "tests/fixtures/AtomContainerFixtures.h"
#include "tests/support/BothHeaps.h"

namespace {

using Bytes = std::vector<UInt8>;

// Appends the value with its high byte first, whatever the host's byte order: 540 goes in as 00 00
// 02 1C. The shift is signed because the loop ends when it drops to -8.
void Put32(Bytes& b, UInt32 v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(UInt8(v >> shift));
}
// Copies exactly four characters and no terminator, so the string must have at least four.
void PutType(Bytes& b, const char* t) {
    b.insert(b.end(), t, t + 4);
}
// Writes the 20 bytes that head an atom: size, type, ID, two zero bytes, a 16-bit child count and
// four more zeros. The size is written as given, so the caller must already have counted this
// header and all that follows inside the atom.
void PutHeader(Bytes& b, UInt32 size, const char* type, UInt32 id, UInt16 children) {
    Put32(b, size);
    PutType(b, type);
    Put32(b, id);
    b.push_back(0), b.push_back(0), b.push_back(UInt8(children >> 8)), b.push_back(UInt8(children));
    Put32(b, 0);
}

// The parameter is an array of five chars, so a literal that is not four characters long does not
// compile. Each char passes through UInt8 first, because a negative char would otherwise spread
// its sign bits over the bytes above it.
constexpr OSType Code(const char (&t)[5]) {
    return (OSType(UInt8(t[0])) << 24) | (OSType(UInt8(t[1])) << 16) | (OSType(UInt8(t[2])) << 8) |
           OSType(UInt8(t[3]));
}

// Copies the bytes out, so the result stays valid when the handle is resized, changed or disposed.
Bytes Contents(Handle h) {
    return Bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + QTMLGetHandleSize(h));
}

// The record starts uninitialised, so bytes that SetDefaultProperties leaves alone are undefined.
// Same takes care not to compare the unused end of the name.
KavimoProps Defaults() {
    KavimoProps p;
    CKavimoAreaProps::SetDefaultProperties(&p);
    return p;
}

// Compares everything before eventMethod as raw bytes, then the name's length byte, then only as
// many characters as that length says. What lies behind a short name may be left over and must not
// count. This relies on eventMethod being the last member.
bool Same(const KavimoProps& a, const KavimoProps& b) {
    return std::memcmp(&a, &b, sizeof a - sizeof a.eventMethod) == 0 &&
           a.eventMethod[0] == b.eventMethod[0] &&
           std::memcmp(a.eventMethod + 1, b.eventMethod + 1, a.eventMethod[0]) == 0;
}

// Each test keeps its container in fC, and TearDown disposes of it. A handle left over from either
// heap then shows as a changed count.
class KavimoPropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        // Counted after the reset, so that whatever the reset does to the heaps is not taken for a
        // leak.
        fLive = LiveHandlesOfBothHeaps();
    }
    void TearDown() override {
        if (fC) {
            EXPECT_EQ(noErr, QTDisposeAtomContainer(fC));
        }
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
    }
    // The containers are QuickTime's handles.
    QTAtomContainer fC = nullptr;
    // Live handles before the test body ran; the same number must be left once fC is gone.
    long fLive = 0;
};

TEST_F(KavimoPropsTest, DefaultsAreTheDocumentedValues) {
    const KavimoProps p = Defaults();
    const SInt32 expected[20] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, -1, -1, -1, -1, -1, -1, 0};
    SInt32 fields[20];
    // Reads the leading members as one run of twenty 32-bit values, so the order of the members is
    // tested along with their values.
    std::memcpy(fields, &p, sizeof fields);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(expected[i], fields[i]) << "field " << i;
    EXPECT_EQ(0, p.eventMethod[0]);
    KavimoProps standalone;
    // The fill makes any compared field that the next call leaves unset differ from the defaults.
    std::memset(&standalone, 0x5A, sizeof standalone);
    CKavimoAreaProps::SetStandaloneWindowProperties(&standalone);
    EXPECT_TRUE(Same(p, standalone));
}

TEST_F(KavimoPropsTest, TheDefaultContainerIsStoredByteForByte) {
    ASSERT_EQ(noErr, CKavimoAreaProps::GetDefaultPropertiesContainer(&fC));
    ASSERT_NE(nullptr, fC);
    // Each child goes in at index 1 of its type, so every 'PART' atom lands before the ones written earlier.
    struct Child {
        const char* type;
        UInt32 id;
        SInt32 value;
    };
    // Listed in the order the atoms stand in the container. The PART atoms therefore run from the
    // highest ID down to 1, the reverse of the order they were inserted in.
    const Child children[] = {{"PLAC", 1, 0},   {"CVIS", 1, 1},   {"BADG", 1, 0},   {"LOOP", 1, 0},
                              {"PALL", 1, 0},   {"PSEL", 1, 0},   {"KEYS", 1, 0},   {"EDIT", 1, 0},
                              {"DRAG", 1, 0},   {"PART", 21, -1}, {"PART", 20, -1}, {"PART", 19, -1},
                              {"PART", 18, -1}, {"PART", 17, -1}, {"PART", 16, -1}, {"PART", 4, 0},
                              {"PART", 3, -1},  {"PART", 2, -1},  {"PART", 1, 0},   {"EVTS", 1, 0}};
    // A header of 20, twenty children of 24 bytes (20 of header and 4 of value), and the empty
    // EVME atom of 20: 520 bytes in all.
    const UInt32 kvdiSize = 20 + 20 * 24 + 20;
    // Twelve zero bytes stand before the root atom, which is why its size is 540 while the whole
    // handle holds 552 bytes.
    Bytes expected(12, 0);
    PutHeader(expected, 20 + kvdiSize, "sean", 1, 1);
    PutHeader(expected, kvdiSize, "KVDI", 1, 21);
    for (const Child& c : children) {
        PutHeader(expected, 24, c.type, c.id, 0);
        Put32(expected, UInt32(c.value));
    }
    // An empty name is stored as an atom without data. Not even its length byte is written.
    PutHeader(expected, 20, "EVME", 1, 0);
    EXPECT_EQ(expected, Contents(fC));
    EXPECT_TRUE(IsPropertiesContainerBlock(*fC, QTMLGetHandleSize(fC)));
}

TEST_F(KavimoPropsTest, WhatIsWrittenReadsBack) {
    KavimoProps p = Defaults();
    SInt32 fields[20];
    // Gives -1, 7, 15, 20 and so on. No two fields share a value, so atoms swapped between writing
    // and reading would be noticed.
    for (int i = 0; i < 20; ++i)
        fields[i] = (i % 3) - 1 + i * 7;
    std::memcpy(&p, fields, sizeof fields);
    std::memcpy(p.eventMethod, "\x0AMy_Handler", 11);
    // The container starts without a KVDI atom, so packing has to make the parent as well as its
    // children.
    ASSERT_EQ(noErr, QTNewAtomContainer(&fC));
    CKavimoAreaProps::PackPropertiesIntoContainer(&p, fC);
    KavimoProps back;
    // Cleared so that a match can only come from what was read, not from earlier stack contents.
    std::memset(&back, 0, sizeof back);
    CKavimoAreaProps::UnpackPropertiesFromContainer(fC, &back);
    EXPECT_TRUE(Same(p, back));
    long v = 0;
    // Only ten PART atoms exist, so the 16 in this path can only be an ID and not a position.
    EXPECT_EQ(noErr, QTAtomUtils::GetLong(fC, "/KVDI:1/PART?16/", &v));
    EXPECT_EQ(p.vrBackButton, v);
    long size = 0;
    EXPECT_EQ(noErr, QTAtomUtils::GetSize(fC, "/KVDI:1/EVME:1", &size));
    EXPECT_EQ(10, size); // the name without its length byte
}

TEST_F(KavimoPropsTest, RewritingAContainerUpdatesItInPlace) {
    ASSERT_EQ(noErr, CKavimoAreaProps::GetDefaultPropertiesContainer(&fC));
    const Size before = QTMLGetHandleSize(fC);
    KavimoProps p = Defaults();
    p.looping = 2;
    p.drag = 1;
    p.vrHelpText = 0;
    std::memcpy(p.eventMethod, "\x04Meth", 5);
    CKavimoAreaProps::PackPropertiesIntoContainer(&p, fC);
    // The long values are overwritten at their old size. EVME goes from no data to the four
    // characters of the name, which accounts for the whole difference.
    EXPECT_EQ(before + 4, QTMLGetHandleSize(fC)); // only the name grew
    long count = 0;
    EXPECT_EQ(noErr, QTAtomUtils::CountChildrenOfType(fC, "/KVDI:1", 0, &count));
    // Still the twenty values and the name; a writer that inserted instead of replacing would have
    // raised the count.
    EXPECT_EQ(21, count);
    // Counts at the root: packing must find the existing KVDI atom and not add a second one.
    EXPECT_EQ(1, QTCountChildrenOfType(fC, 0, 0));
    KavimoProps back;
    CKavimoAreaProps::UnpackPropertiesFromContainer(fC, &back);
    EXPECT_TRUE(Same(p, back));
}

TEST_F(KavimoPropsTest, BytesStoredElsewhereReadTheSameOnEveryBuild) {
    using fixtures::AtomNode;
    // Children in another order than the writer's, and the parts by ID wherever they stand.
    const Bytes stored = fixtures::AtomContainerBytes(
        {AtomNode::Parent(Code("KVDI"), 1,
                          {AtomNode::Text(Code("EVME"), 1, "OnMovie"), AtomNode::Long(Code("PART"), 17, 1),
                           AtomNode::Long(Code("PLAC"), 1, 2), AtomNode::Long(Code("EVTS"), 1, 0x1FF),
                           AtomNode::Long(Code("PART"), 1, 1), AtomNode::Long(Code("DRAG"), 1, 1),
                           AtomNode::Long(Code("EDIT"), 1, 0)})});
    ASSERT_TRUE(IsPropertiesContainerBlock(stored.data(), long(stored.size())));
    // Built as a plain handle and not through QTNewAtomContainer, since the layout of the bytes
    // alone must make it a container. TearDown disposes of it like the others.
    fC = QTMLNewHandle(Size(stored.size()));
    std::memcpy(*fC, stored.data(), stored.size());
    // Most atoms are absent from the stored bytes, so the expected record is the defaults with
    // only the stored values laid over them.
    KavimoProps expected = Defaults();
    expected.placement = 2;
    expected.drag = 1;
    expected.frame = 1;
    expected.vrZoomButtons = 1;
    expected.eventMask = 0x1FF;
    std::memcpy(expected.eventMethod, "\x07OnMovie", 8);
    KavimoProps back;
    CKavimoAreaProps::UnpackPropertiesFromContainer(fC, &back);
    EXPECT_TRUE(Same(expected, back));
}

TEST_F(KavimoPropsTest, MissingAtomsReadAsTheirDefaults) {
    ASSERT_EQ(noErr, QTNewAtomContainer(&fC));
    ASSERT_EQ(noErr, QTAtomUtils::Insert(fC, "/", Code("KVDI"), 1, 1, nullptr, 0));
    ASSERT_EQ(noErr, QTAtomUtils::InsertLong(fC, "/KVDI:1/", Code("LOOP"), 1, 1, 2));
    KavimoProps expected = Defaults();
    expected.looping = 2;
    KavimoProps back;
    // A field without an atom would keep this fill if the reader did not set the default itself.
    std::memset(&back, 0x33, sizeof back);
    CKavimoAreaProps::UnpackPropertiesFromContainer(fC, &back);
    EXPECT_TRUE(Same(expected, back));

    // The record still holds looping 2 from the read above, so a null container must reset it and
    // not just return.
    CKavimoAreaProps::UnpackPropertiesFromContainer(nullptr, &back);
    EXPECT_TRUE(Same(Defaults(), back));
}

TEST_F(KavimoPropsTest, ShortAtomsAndLongNamesAreReadAsFarAsTheRecordGoes) {
    ASSERT_EQ(noErr, QTNewAtomContainer(&fC));
    ASSERT_EQ(noErr, QTAtomUtils::Insert(fC, "/", Code("KVDI"), 1, 1, nullptr, 0));
    // Two bytes land in the high half of the big-endian value and the rest reads as zero: 00 01 00
    // 00.
    const UInt8 two[] = {0, 1};
    ASSERT_EQ(noErr, QTAtomUtils::Insert(fC, "/KVDI:1/", Code("PLAC"), 1, 1, two, 2));
    const std::string name(40, 'n');
    ASSERT_EQ(noErr, QTAtomUtils::Insert(fC, "/KVDI:1/", Code("EVME"), 1, 1, name.data(), long(name.size())));
    KavimoProps back;
    CKavimoAreaProps::UnpackPropertiesFromContainer(fC, &back);
    EXPECT_EQ(0x00010000, int(back.placement));
    // Forty characters are cut to the 31 that fit behind the length byte, and the length byte
    // gives the cut length.
    EXPECT_EQ(31, back.eventMethod[0]);
    EXPECT_EQ(std::string(31, 'n'), std::string(reinterpret_cast<char*>(back.eventMethod + 1), 31));
}

// Byte 33 follows the 12 leading zeros and the 20-byte root header, so it is the second byte of
// KVDI's size. The size is 520, or 00 00 02 08, and becomes 00 7F 02 08. The byte is put back to 0
// at the end so that TearDown disposes of a well-formed container.
TEST_F(KavimoPropsTest, ADamagedContainerReadsAsTheDefaults) {
    ASSERT_EQ(noErr, CKavimoAreaProps::GetDefaultPropertiesContainer(&fC));
    KavimoProps p = Defaults();
    // A value other than the default, so that reading on past the damage would show.
    p.badge = 1;
    CKavimoAreaProps::PackPropertiesIntoContainer(&p, fC);
    (*fC)[33] = 0x7F; // the KVDI atom's size now overruns the container
    KavimoProps back;
    CKavimoAreaProps::UnpackPropertiesFromContainer(fC, &back);
    EXPECT_TRUE(Same(Defaults(), back));
    (*fC)[33] = 0;
}

struct BlockCase {
    const char* name;
    // Passed as the block's length apart from the real one, so that 31 can be tried on 32 bytes.
    long size;
    int damagedByte; // -1: none
    bool accepted;
};

TEST_F(KavimoPropsTest, StoredBlocksAreContainersOnlyWhenLongEnoughWithAContainerHeader) {
    ASSERT_EQ(noErr, QTNewAtomContainer(&fC));
    // An empty container is 12 zero bytes and a 20-byte root header, hence 32. Byte 4 lies among
    // the zeros, and byte 17 is the second letter of the root's type.
    const BlockCase cases[] = {
        {"an empty container", 32, -1, true},
        {"shorter than an empty container", 31, -1, false},
        {"a reserved byte set", 32, 4, false},
        {"no sean root", 32, 17, false},
    };
    for (const BlockCase& k : cases) {
        Bytes bytes = Contents(fC);
        // Flipping the lowest bit is sure to change the byte. Each case damages its own copy, so
        // the container in fC stays whole.
        if (k.damagedByte >= 0) bytes[size_t(k.damagedByte)] ^= 1;
        EXPECT_EQ(k.accepted, bool(IsPropertiesContainerBlock(bytes.data(), k.size))) << k.name;
    }
    // The length would be enough, so the refusal is due to the null pointer.
    EXPECT_FALSE(IsPropertiesContainerBlock(nullptr, 64));
}

} // namespace
