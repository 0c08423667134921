// Atom containers: the stored layout byte for byte, nested atoms found by index and ID, insertion order
// among atoms of one type, data edits that resize every ancestor, locking, and damaged bytes that every
// call refuses without reading outside the handle.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AtomContainers.h"
#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packs the first character into the top byte, so "sean" becomes 0x7365616E whatever the host's
// byte order. The array reference of length 5 accepts just four characters plus the terminator,
// and the uint8_t casts keep a character above 0x7F from sign-extending over its neighbours.
constexpr QTAtomType Type(const char (&s)[5]) {
    return QTAtomType((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                      (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

// Writes the most significant byte first: 20 becomes 00 00 00 14. The expected layouts therefore
// don't depend on how the host stores integers.
void Put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}
// An atom header as the container stores it.
void PutAtom(Bytes& b, uint32_t size, const char (&type)[5], uint32_t id, uint16_t children) {
    // Twenty bytes go out: size, type, ID, two zero bytes, a 16-bit child count and four more zero
    // bytes. The size has to cover these 20 plus all data and child atoms that follow, and the
    // caller works it out; nothing here checks it, which is what lets a test write any tree it
    // likes.
    Put32(b, size);
    Put32(b, uint32_t(Type(type)));
    Put32(b, id);
    b.push_back(0), b.push_back(0);
    b.push_back(uint8_t(children >> 8)), b.push_back(uint8_t(children));
    Put32(b, 0);
}

// Returns a copy, so a snapshot taken before a call can still be compared after the container has
// been edited or its block has moved.
Bytes Contents(Handle h) {
    return Bytes(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + QTMLGetHandleSize(h));
}

// The caller owns the new handle and must dispose of it, or the fixture's handle count will not
// balance. An empty vector skips the copy because its data() may be null.
Handle HandleOf(const Bytes& b) {
    Handle h = QTMLNewHandle(Size(b.size()));
    if (!b.empty()) std::memcpy(*h, b.data(), b.size());
    return h;
}

// Copies the bytes out at once, since the pointer leads into the container's block and a later
// edit may move it. On an error *out keeps its old contents, so a test must check the returned
// code before trusting the string.
long DataOf(QTAtomContainer c, QTAtom atom, std::string* out) {
    long size = -1;
    Ptr p = nullptr;
    const OSErr err = QTGetAtomDataPtr(c, atom, &size, &p);
    if (err == noErr) *out = std::string(p, size_t(size));
    return err;
}

// Gives each test a fresh container in fC and checks afterwards that the number of live handles is
// back where it began. Any further container or handle a test makes must be disposed of by that
// test.
class AtomContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        // Counted after the reset but before fC exists, so that disposing of fC brings the count
        // back to this value.
        fLiveHandles = TBQTML_LiveHandles(); // QuickTime's own blocks, which outlive a reset
        ASSERT_EQ(noErr, QTNewAtomContainer(&fC));
    }
    void TearDown() override {
        // fC stays null when its creation failed in SetUp; TearDown still runs then and has
        // nothing to dispose of.
        if (fC) {
            EXPECT_EQ(noErr, QTDisposeAtomContainer(fC));
        }
        EXPECT_EQ(fLiveHandles, TBQTML_LiveHandles());
    }
    // The length comes from data.size(), so data may contain zero bytes, and the default gives an
    // atom with no data. The returned atom is an offset: it survives edits further along in the
    // container but goes stale when bytes before it are added or removed. A parent can therefore
    // be reused while children are inserted below it.
    QTAtom Insert(QTAtom parent, QTAtomType type, QTAtomID id, short index, const std::string& data = "") {
        QTAtom atom = -1;
        EXPECT_EQ(noErr, QTInsertChild(fC, parent, type, id, index, long(data.size()), data.data(), &atom));
        return atom;
    }
    QTAtomContainer fC = nullptr;
    long fLiveHandles = 0;
};

TEST_F(AtomContainerTest, AnEmptyContainerIsTheHeaderAndTheSeanRoot) {
    // The header's 12 bytes are all zero in a fresh container; the root's 20 bytes follow, which
    // makes the 32 checked below.
    Bytes expected(12, 0);
    PutAtom(expected, 20, "sean", 1, 0);
    EXPECT_EQ(expected, Contents(fC));
    EXPECT_EQ(32, QTMLGetHandleSize(fC));
}

TEST_F(AtomContainerTest, NestedAtomsAreStoredByteForByte) {
    const QTAtom root = Insert(kParentAtomIsContainer, Type("KVDI"), 1, 1);
    // The explicit length of 4 is needed because the literal begins with zero bytes and would
    // otherwise become an empty string.
    Insert(root, Type("LOOP"), 1, 1, std::string("\0\0\0\2", 4));
    // Index 1 counts among EVME atoms only. There are none yet, so the atom lands after LOOP, not
    // before it.
    Insert(root, Type("EVME"), 1, 1, "Ev");

    Bytes expected(12, 0);
    // Each size includes the whole subtree: LOOP is 20 + 4 = 24, EVME 20 + 2 = 22, KVDI 20 + 24 +
    // 22 = 66 and the root 20 + 66 = 86.
    PutAtom(expected, 20 + 20 + 24 + 22, "sean", 1, 1);
    PutAtom(expected, 20 + 24 + 22, "KVDI", 1, 2);
    PutAtom(expected, 24, "LOOP", 1, 0);
    Put32(expected, 2);
    PutAtom(expected, 22, "EVME", 1, 0);
    expected.push_back('E'), expected.push_back('v');
    EXPECT_EQ(expected, Contents(fC));
}

TEST_F(AtomContainerTest, StoredBytesReadBackAsTheSameTree) {
    // The tree is built by hand, not by insertion, so reading is tested apart from writing. KVDI
    // starts at 12 + 20 = 32 and its child ABCD at 52.
    Bytes stored(12, 0);
    PutAtom(stored, 20 + 20 + 21, "sean", 1, 1);
    PutAtom(stored, 20 + 21, "KVDI", 7, 1);
    PutAtom(stored, 21, "ABCD", 9, 0);
    stored.push_back('x');
    // This container is separate from fC, so the test has to dispose of it itself.
    QTAtomContainer c = HandleOf(stored);

    QTAtomID id = 0;
    const QTAtom kvdi = QTFindChildByIndex(c, kParentAtomIsContainer, Type("KVDI"), 1, &id);
    EXPECT_EQ(32, kvdi); // atoms are their offsets
    EXPECT_EQ(7, id);
    short index = 0;
    const QTAtom leaf = QTFindChildByID(c, kvdi, Type("ABCD"), 9, &index);
    EXPECT_EQ(1, index);
    std::string data;
    EXPECT_EQ(noErr, DataOf(c, leaf, &data));
    EXPECT_EQ("x", data);
    EXPECT_EQ(kvdi, QTGetAtomParent(c, leaf));
    // A top-level atom reports the container constant as its parent, not the offset 12 at which
    // the root is stored.
    EXPECT_EQ(kParentAtomIsContainer, QTGetAtomParent(c, kvdi));
    EXPECT_EQ(noErr, QTDisposeAtomContainer(c));
}

TEST_F(AtomContainerTest, IndexOneGoesBeforeTheAtomsOfItsTypeAndZeroAfterThem) {
    const QTAtom parent = Insert(kParentAtomIsContainer, Type("KVDI"), 1, 1);
    Insert(parent, Type("PART"), 1, 1);
    Insert(parent, Type("EVTS"), 1, 1);
    Insert(parent, Type("PART"), 2, 1); // before PART 1
    Insert(parent, Type("PART"), 3, 0); // after every child
    // At this point the PART atoms stand in the order 2, 1, 3 with EVTS between 1 and 3. The third
    // PART is therefore PART 3, and the new one goes directly before it, behind EVTS.
    Insert(parent, Type("PART"), 4, 3); // before PART 3, the third of its type
    std::vector<std::pair<QTAtomType, QTAtomID>> order;
    QTAtom child = 0;
    // The walk starts with child 0, passes each child back in to get the next, and ends when the
    // answer is 0 with noErr.
    while (QTNextChildAnyType(fC, parent, child, &child) == noErr && child) {
        QTAtomType type = 0;
        QTAtomID id = 0;
        ASSERT_EQ(noErr, QTGetAtomTypeAndID(fC, child, &type, &id));
        order.emplace_back(type, id);
    }
    const std::vector<std::pair<QTAtomType, QTAtomID>> expected = {
        {Type("PART"), 2}, {Type("PART"), 1}, {Type("EVTS"), 1}, {Type("PART"), 4}, {Type("PART"), 3}};
    EXPECT_EQ(expected, order);
    EXPECT_EQ(4, QTCountChildrenOfType(fC, parent, Type("PART")));
    // Type 0 matches every type, so EVTS is counted too.
    EXPECT_EQ(5, QTCountChildrenOfType(fC, parent, 0));
    QTAtomID id = 0;
    // The index skips atoms of other types: PART 4 is the fourth child of the parent but the third
    // PART.
    QTFindChildByIndex(fC, parent, Type("PART"), 3, &id);
    EXPECT_EQ(4, id);
}

TEST_F(AtomContainerTest, InsertionRefusesDuplicatesBadIndexesAndChildrenOfDataAtoms) {
    const QTAtom parent = Insert(kParentAtomIsContainer, Type("KVDI"), 1, 1);
    const QTAtom leaf = Insert(parent, Type("LOOP"), 1, 1, "data");
    // Taken once the valid atoms are in place; the comparison at the end shows that none of the
    // seven refused insertions changed a byte.
    const Bytes before = Contents(fC);
    // Starting from 99 shows that a refused insertion sets the output to 0 and does not just leave
    // it alone.
    QTAtom atom = 99;
    EXPECT_EQ(duplicateAtomTypeAndIDErr, QTInsertChild(fC, parent, Type("LOOP"), 1, 1, 0, nullptr, &atom));
    EXPECT_EQ(0, atom);
    // Only one LOOP exists, so index 3 would leave a gap after it.
    EXPECT_EQ(paramErr, QTInsertChild(fC, parent, Type("LOOP"), 2, 3, 0, nullptr, nullptr));
    EXPECT_EQ(paramErr, QTInsertChild(fC, parent, Type("LOOP"), 2, -1, 0, nullptr, nullptr));
    EXPECT_EQ(paramErr, QTInsertChild(fC, parent, Type("LOOP"), 2, 1, -4, nullptr, nullptr));
    // Four bytes of data are announced but the pointer is null; a size of 0 with a null pointer is
    // accepted elsewhere in these tests.
    EXPECT_EQ(paramErr, QTInsertChild(fC, parent, Type("LOOP"), 2, 1, 4, nullptr, nullptr));
    // An atom holds either data or children. This leaf has the data "data", so it cannot become a
    // parent.
    EXPECT_EQ(cannotBeLeafAtomErr, QTInsertChild(fC, leaf, Type("LOOP"), 1, 1, 0, nullptr, nullptr));
    // Two bytes past the start of an atom is still inside its header, where no atom begins.
    EXPECT_EQ(invalidAtomErr, QTInsertChild(fC, leaf + 2, Type("LOOP"), 1, 1, 0, nullptr, nullptr));
    EXPECT_EQ(before, Contents(fC));
}

TEST_F(AtomContainerTest, AnIDOfZeroGetsOneNoSiblingHas) {
    Insert(kParentAtomIsContainer, Type("vide"), 1, 1);
    Insert(kParentAtomIsContainer, Type("vide"), 3, 0);
    QTAtomID id = 0;
    // IDs 1 and 3 are taken, so the new atom gets 2, the lowest free one, and not 4.
    const QTAtom fresh = Insert(kParentAtomIsContainer, Type("vide"), 0, 0);
    ASSERT_EQ(noErr, QTGetAtomTypeAndID(fC, fresh, nullptr, &id));
    EXPECT_EQ(2, id);
}

TEST_F(AtomContainerTest, SettingDataResizesTheAtomAndEveryAncestor) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1);
    const QTAtom b = Insert(a, Type("BBBB"), 1, 1);
    const QTAtom c = Insert(b, Type("CCCC"), 1, 1, "12");
    Insert(a, Type("DDDD"), 1, 0, "tail");
    // The data grows from 2 to 6 bytes. The atom's own offset stays good because the new bytes
    // come after its header, but DDDD behind it moves by 4, which is why it is looked up again
    // below and not remembered from its insertion.
    ASSERT_EQ(noErr, QTSetAtomData(fC, c, 6, "123456"));
    std::string data;
    EXPECT_EQ(noErr, DataOf(fC, c, &data));
    EXPECT_EQ("123456", data);
    const QTAtom d = QTFindChildByID(fC, a, Type("DDDD"), 1, nullptr);
    EXPECT_EQ(noErr, DataOf(fC, d, &data));
    EXPECT_EQ("tail", data);
    // Header and root take 32, AAAA and BBBB 20 each for their headers, CCCC 20 + 6 and DDDD 20 +
    // 4: 122 bytes.
    EXPECT_EQ(32 + 20 + 20 + 26 + 24, QTMLGetHandleSize(fC));

    // Size 0 with a null pointer empties the atom but keeps its header, so the total falls by 6 to
    // 116.
    ASSERT_EQ(noErr, QTSetAtomData(fC, c, 0, nullptr));
    EXPECT_EQ(noErr, DataOf(fC, c, &data));
    EXPECT_EQ("", data);
    EXPECT_EQ(32 + 20 + 20 + 20 + 24, QTMLGetHandleSize(fC));
    // BBBB has a child, so it can neither take data nor give any.
    EXPECT_EQ(cannotBeLeafAtomErr, QTSetAtomData(fC, b, 1, "x"));
    EXPECT_EQ(cannotBeLeafAtomErr, DataOf(fC, b, &data));
    EXPECT_EQ(invalidAtomErr, QTSetAtomData(fC, kParentAtomIsContainer, 1, "x"));
}

TEST_F(AtomContainerTest, DataCanBeSetFromTheContainersOwnBytes) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1, "abc");
    // Saved first because the next call overwrites its own source: the 32 + 23 = 55 bytes of the
    // container become the data of an atom that held 3. The data must equal the bytes as they were
    // before the edit, so the call cannot go on reading from the old address once the block has
    // been resized.
    const Bytes whole = Contents(fC);
    ASSERT_EQ(noErr, QTSetAtomData(fC, a, long(whole.size()), *fC)); // grows, so the block moves
    std::string data;
    EXPECT_EQ(noErr, DataOf(fC, a, &data));
    EXPECT_EQ(std::string(whole.begin(), whole.end()), data);
}

// One call of QTCopyAtomDataToPtr on four bytes of data. A copied value of -1 means the call must
// leave its size output as it was.
struct CopyCase {
    const char* name;
    long bufferSize;
    Boolean sizeOrLessOK;
    OSErr result;
    long copied;
};

TEST_F(AtomContainerTest, CopyingDataToAPointerHonoursTheSizeRule) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1, "abcd");
    const CopyCase cases[] = {
        {"exact", 4, false, noErr, 4},
        {"shorter buffer copies its size", 2, false, noErr, 2},
        {"longer buffer with less allowed", 8, true, noErr, 4},
        {"longer buffer with less refused", 8, false, paramErr, -1},
        {"negative size", -1, true, paramErr, -1},
    };
    // A buffer smaller than the data gets as much as it holds, whatever the flag says. The flag
    // matters only when the buffer is larger than the data: 8 for 4 bytes passes with it and is
    // refused without it.
    for (const CopyCase& k : cases) {
        char buffer[8] = {};
        long copied = -1;
        EXPECT_EQ(k.result, QTCopyAtomDataToPtr(fC, a, k.sizeOrLessOK, k.bufferSize, buffer, &copied))
            << k.name;
        EXPECT_EQ(k.copied, copied) << k.name;
        // On a refusal copied is still -1, which as a size_t would make memcmp run far beyond the
        // buffer.
        if (k.result == noErr) {
            EXPECT_EQ(0, std::memcmp(buffer, "abcd", size_t(copied))) << k.name;
        }
    }
    // The handle starts empty, so the size of 4 shows that the call resizes it to fit the data.
    Handle h = QTMLNewHandle(0);
    EXPECT_EQ(noErr, QTCopyAtomDataToHandle(fC, a, h));
    EXPECT_EQ(4, QTMLGetHandleSize(h));
    QTMLDisposeHandle(h);
}

TEST_F(AtomContainerTest, RemovingAtomsAndChildrenShrinksTheTree) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1);
    Insert(a, Type("BBBB"), 1, 1, "bb");
    Insert(a, Type("CCCC"), 1, 0, "cc");
    const QTAtom e = Insert(kParentAtomIsContainer, Type("EEEE"), 1, 0, "e");
    const QTAtom b = QTFindChildByIndex(fC, a, Type("BBBB"), 1, nullptr);
    ASSERT_EQ(noErr, QTRemoveAtom(fC, b));
    EXPECT_EQ(1, QTCountChildrenOfType(fC, a, 0));
    EXPECT_EQ(0, QTFindChildByIndex(fC, a, Type("BBBB"), 1, nullptr));
    ASSERT_EQ(noErr, QTRemoveChildren(fC, a));
    EXPECT_EQ(0, QTCountChildrenOfType(fC, a, 0));
    // EEEE was inserted at 32 + 20 + 22 + 22 = 96. The removals took out 44 bytes, so it now
    // starts at 52 and the container ends at 73; 96 lies beyond the end.
    EXPECT_EQ(invalidAtomErr, QTRemoveAtom(fC, e)); // its offset moved with the removals
    // Removing the children of the container itself leaves the header and an empty root, the same
    // bytes as a new container.
    ASSERT_EQ(noErr, QTRemoveChildren(fC, kParentAtomIsContainer));
    Bytes empty(12, 0);
    PutAtom(empty, 20, "sean", 1, 0);
    EXPECT_EQ(empty, Contents(fC));
    EXPECT_EQ(invalidAtomErr, QTRemoveAtom(fC, kParentAtomIsContainer));
}

TEST_F(AtomContainerTest, ChildTypesComeInTheOrderTheyFirstAppear) {
    Insert(kParentAtomIsContainer, Type("mime"), 1, 0);
    Insert(kParentAtomIsContainer, Type("ext "), 1, 0);
    Insert(kParentAtomIsContainer, Type("mime"), 2, 0);
    Insert(kParentAtomIsContainer, Type("desc"), 1, 0);
    std::vector<QTAtomType> types;
    QTAtomType t = 0;
    // Type 0 asks for the first type and is also the answer after the last. The second mime atom
    // adds nothing, because its type has already been reported.
    while (QTGetNextChildType(fC, kParentAtomIsContainer, t, &t) == noErr && t)
        types.push_back(t);
    EXPECT_EQ((std::vector<QTAtomType>{Type("mime"), Type("ext "), Type("desc")}), types);
}

TEST_F(AtomContainerTest, CopyingAnAtomAndInsertingItElsewhereKeepsItsSubtree) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1);
    Insert(a, Type("BBBB"), 5, 1, "bee");
    QTAtomContainer copy = nullptr;
    ASSERT_EQ(noErr, QTCopyAtom(fC, a, &copy));
    // The copy holds AAAA with ID 1, and the top level already has such an atom. Under OOOO the
    // same pair is accepted, since type and ID need to be unique only among the children of one
    // parent.
    EXPECT_EQ(duplicateAtomTypeAndIDErr, QTInsertChildren(fC, kParentAtomIsContainer, copy));
    const QTAtom other = Insert(kParentAtomIsContainer, Type("OOOO"), 1, 0);
    ASSERT_EQ(noErr, QTInsertChildren(fC, other, copy));
    // Both atoms are looked up at their new place, so the ID 5 and the data must have come along
    // with the copied subtree.
    const QTAtom a2 = QTFindChildByID(fC, other, Type("AAAA"), 1, nullptr);
    const QTAtom b2 = QTFindChildByID(fC, a2, Type("BBBB"), 5, nullptr);
    std::string data;
    EXPECT_EQ(noErr, DataOf(fC, b2, &data));
    EXPECT_EQ("bee", data);
    EXPECT_EQ(noErr, QTDisposeAtomContainer(copy));

    QTAtomContainer whole = nullptr;
    // Given the container constant in place of an atom, the copy is a whole container with
    // identical bytes, header included.
    ASSERT_EQ(noErr, QTCopyAtom(fC, kParentAtomIsContainer, &whole));
    EXPECT_EQ(Contents(fC), Contents(whole));
    EXPECT_EQ(noErr, QTDisposeAtomContainer(whole));
}

TEST_F(AtomContainerTest, LocksNestAndAreCountedInTheHeader) {
    ASSERT_EQ(noErr, QTLockContainer(fC));
    ASSERT_EQ(noErr, QTLockContainer(fC));
    EXPECT_TRUE((QTMLHGetState(fC) & 0x80) != 0);
    // The lock count sits in the last of the 12 header bytes, so it is part of the stored
    // contents.
    EXPECT_EQ(2, (*fC)[11]);
    // A locked container cannot move, so it cannot grow.
    EXPECT_EQ(memFullErr, QTInsertChild(fC, 0, Type("AAAA"), 1, 1, 0, nullptr, nullptr));
    // The first unlock only lowers the count to 1. The handle's lock bit, 0x80 in its state, is
    // cleared by the second.
    ASSERT_EQ(noErr, QTUnlockContainer(fC));
    EXPECT_TRUE((QTMLHGetState(fC) & 0x80) != 0);
    ASSERT_EQ(noErr, QTUnlockContainer(fC));
    EXPECT_FALSE((QTMLHGetState(fC) & 0x80) != 0);
    EXPECT_EQ(0, (*fC)[11]);
    // One unlock too many answers noErr, and the insertion after it shows that the container is
    // still usable.
    EXPECT_EQ(noErr, QTUnlockContainer(fC));
    EXPECT_EQ(noErr, QTInsertChild(fC, 0, Type("AAAA"), 1, 1, 0, nullptr, nullptr));
}

TEST_F(AtomContainerTest, AFailedAllocationLeavesTheContainerAsItWas) {
    Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1, "a");
    const Bytes before = Contents(fC);
    // Armed only after the snapshot, so that the insertion is the call that meets the failure, and
    // switched off again before the contents are compared.
    TBQTML_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr,
              QTInsertChild(fC, 0, Type("BBBB"), 1, 1, 100, std::string(100, 'b').data(), nullptr));
    TBQTML_FailAllocations(0, 0);
    EXPECT_EQ(before, Contents(fC));
}

TEST_F(AtomContainerTest, CallsWithoutAContainerAnswerParamErr) {
    // A disposed handle is a stale value that is not null, so a null test alone would not catch
    // it. Both kinds must get the same answers.
    Handle disposed = QTMLNewHandle(32);
    QTMLDisposeHandle(disposed);
    for (QTAtomContainer c : {QTAtomContainer(nullptr), disposed}) {
        EXPECT_EQ(paramErr, QTInsertChild(c, 0, Type("AAAA"), 1, 1, 0, nullptr, nullptr));
        EXPECT_EQ(paramErr, QTLockContainer(c));
        EXPECT_EQ(paramErr, QTDisposeAtomContainer(c));
        // These calls return a count or an atom and have no error code to give, so 0 stands for
        // failure.
        EXPECT_EQ(0, QTCountChildrenOfType(c, 0, 0));
        EXPECT_EQ(0, QTFindChildByIndex(c, 0, Type("AAAA"), 1, nullptr));
    }
    EXPECT_EQ(paramErr, QTNewAtomContainer(nullptr));
}

// A well-formed container: sean { AAAA#1 { BBBB#2 "xyz" } CCCC#3 "" }, and ways to damage it.
Bytes Sample() {
    // Offsets in the result: the root at 12, AAAA at 32, BBBB at 52 with its data at 72 to 74,
    // CCCC at 75, and the end at 95. The damage cases and the literal atoms 32 and 52 in the next
    // test rely on them, so a change here must be carried over there.
    Bytes b(12, 0);
    PutAtom(b, 20 + 20 + 23 + 20, "sean", 1, 2);
    PutAtom(b, 20 + 23, "AAAA", 1, 1);
    PutAtom(b, 23, "BBBB", 2, 0);
    b.push_back('x'), b.push_back('y'), b.push_back('z');
    PutAtom(b, 20, "CCCC", 3, 0);
    return b;
}

// The function edits a fresh copy of the sample in place, so the cases do not add up.
struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

TEST(AtomContainerDamageTest, DamagedBytesAreRefusedByEveryCall) {
    // The indexes pick out header bytes: 15 is the low byte of the root's size, 16 the first
    // character of its type and 27 its child count; 35 is the low byte of AAAA's size; 52 to 55
    // are BBBB's size and 67 its child count. One byte is often enough: 27 set to 3 announces a
    // third child where only two are stored.
    const DamageCase cases[] = {
        {"shorter than an empty container", [](Bytes& b) { b.resize(31); }},
        {"cut inside an atom", [](Bytes& b) { b.resize(b.size() - 2); }},
        {"bytes after the root", [](Bytes& b) { b.push_back(0); }},
        {"root not sean", [](Bytes& b) { b[16] = 'S'; }},
        {"root size past the end", [](Bytes& b) { b[15] += 1; }},
        {"child size past its parent", [](Bytes& b) { b[35] += 4; }},
        {"child size below a header", [](Bytes& b) { b[55] = 19; }},
        {"child size zero", [](Bytes& b) { b[52] = b[53] = b[54] = b[55] = 0; }},
        {"child size huge", [](Bytes& b) { b[52] = 0xFF; }},
        {"more children than fit", [](Bytes& b) { b[27] = 3; }},
        {"fewer children than stored", [](Bytes& b) { b[27] = 1; }},
        {"leaf claiming a child", [](Bytes& b) { b[52 + 15] = 1; }},
        {"root with data and no children", [](Bytes& b) { b[27] = 0; }},
    };
    for (const DamageCase& k : cases) {
        TBControl_Reset();
        Bytes bytes = Sample();
        k.damage(bytes);
        QTAtomContainer c = HandleOf(bytes);
        long size = 0;
        Ptr p = nullptr;
        char buffer[4];
        QTAtomType type = 0;
        EXPECT_EQ(0, QTCountChildrenOfType(c, 0, 0)) << k.name;
        EXPECT_EQ(0, QTFindChildByIndex(c, 0, Type("AAAA"), 1, nullptr)) << k.name;
        EXPECT_EQ(0, QTFindChildByID(c, 0, Type("AAAA"), 1, nullptr)) << k.name;
        EXPECT_EQ(invalidAtomContainerErr, QTInsertChild(c, 0, Type("DDDD"), 1, 1, 0, nullptr, nullptr))
            << k.name;
        // Atoms 52 and 32 exist in the undamaged sample, so the error has to come from the check
        // of the container and not from a badly chosen atom.
        EXPECT_EQ(invalidAtomContainerErr, QTGetAtomDataPtr(c, 52, &size, &p)) << k.name;
        EXPECT_EQ(invalidAtomContainerErr, QTCopyAtomDataToPtr(c, 52, true, 4, buffer, &size)) << k.name;
        EXPECT_EQ(invalidAtomContainerErr, QTSetAtomData(c, 52, 1, "q")) << k.name;
        EXPECT_EQ(invalidAtomContainerErr, QTRemoveAtom(c, 32)) << k.name;
        EXPECT_EQ(invalidAtomContainerErr, QTGetNextChildType(c, 0, 0, &type)) << k.name;
        EXPECT_EQ(invalidAtomContainerErr, QTLockContainer(c)) << k.name;
        // None of the refused calls may have written anything, not even the lock count.
        EXPECT_EQ(bytes, Contents(c)) << k.name;
        // Disposing does not need a well-formed tree, so a damaged container can still be freed.
        EXPECT_EQ(noErr, QTDisposeAtomContainer(c)) << k.name;
    }
    // The undamaged sample reads.
    QTAtomContainer c = HandleOf(Sample());
    // Shows that the sample itself is accepted; otherwise a mistake in building it would make all
    // the damage cases pass.
    EXPECT_EQ(2, QTCountChildrenOfType(c, 0, 0));
    EXPECT_EQ(52, QTFindChildByID(c, 32, Type("BBBB"), 2, nullptr));
    EXPECT_EQ(noErr, QTDisposeAtomContainer(c));
}

TEST_F(AtomContainerTest, AtomValuesThatNameNoAtomAreRefused) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1, "abcdefgh");
    std::string data;
    // AAAA is at 32 and the container ends at 60. The values are one inside its header (33), the
    // start of its data (52), the root's own offset (12), one before the container and one far
    // past its end.
    for (QTAtom bad : {a + 1, a + 20, QTAtom(12), QTAtom(-5), QTAtom(100000)}) {
        EXPECT_EQ(invalidAtomErr, DataOf(fC, bad, &data)) << bad;
        EXPECT_EQ(invalidAtomErr, QTSetAtomID(fC, bad, 4)) << bad;
        EXPECT_EQ(0, QTCountChildrenOfType(fC, bad, 0)) << bad;
    }
}

TEST_F(AtomContainerTest, IDsStayUniqueAmongAtomsOfOneType) {
    const QTAtom a = Insert(kParentAtomIsContainer, Type("AAAA"), 1, 1);
    Insert(kParentAtomIsContainer, Type("AAAA"), 2, 0);
    Insert(kParentAtomIsContainer, Type("BBBB"), 3, 0);
    // Another AAAA has ID 2, so the change is refused. ID 3 is used only by a BBBB.
    EXPECT_EQ(duplicateAtomTypeAndIDErr, QTSetAtomID(fC, a, 2));
    EXPECT_EQ(noErr, QTSetAtomID(fC, a, 3)); // another type may have it
    // Changing the ID does not move the atom, so the old offset is still the right answer.
    EXPECT_EQ(a, QTFindChildByID(fC, 0, Type("AAAA"), 3, nullptr));
}

} // namespace
