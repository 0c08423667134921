// CTextBlock: the 32000-character cap, copies between forms, appends, replacements and the state
// after a failed allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/CTextBlock.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// The length is tested first because an empty text has a null handle, which must not be
// dereferenced. The characters have no terminator, so the length decides how many are taken.
std::string Text(const CTextBlock& t) {
    if (t.GetLength() == 0) return "";
    return std::string(*t.fHandle, size_t(t.GetLength()));
}

void SetP(unsigned char* dst, const std::string& s) {
    dst[0] = UInt8(s.size());
    std::memcpy(dst + 1, s.data(), s.size());
}

// The caller owns the result. Texts copy the characters out of it, so each test that makes one
// disposes it itself.
Handle HandleOf(const std::string& s) {
    Handle h = NewHandle(Size(s.size()));
    if (!s.empty()) std::memcpy(*h, s.data(), s.size());
    return h;
}

// Compares the live handles before and after each test. SetLength(0) disposes a text's handle,
// which is why the tests end by calling it on each text that still holds characters.
class CTextBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
    }
    // Every text made in a test is released by it.
    void TearDown() override { EXPECT_EQ(TBMem_LiveHandles(), fLive); }
    long fLive = 0;
};

TEST_F(CTextBlockTest, HasTheHostLayoutAndStartsEmpty) {
    // The equal size lets an element of a text array be used in place as a CTextBlock.
    static_assert(sizeof(CTextBlock) == sizeof(TextBlock), "layout");
    CTextBlock t;
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(Field(t.fHandle), nullptr);
}

TEST_F(CTextBlockTest, ConstructorsCopyEachForm) {
    Str255 p;
    SetP(p, "pascal");
    Handle h = HandleOf("handle");
    CTextBlock fromP(p), fromC("c string"), fromChars("abcdef", 3), fromHandle(h), negative("abc", -1);
    CTextBlock copy(fromC);
    CTextBlock copyOfPointer(&fromP);
    EXPECT_EQ(Text(fromP), "pascal");
    EXPECT_EQ(Text(fromC), "c string");
    EXPECT_EQ(Text(fromChars), "abc");
    EXPECT_EQ(Text(fromHandle), "handle");
    EXPECT_EQ(negative.GetLength(), 0);
    EXPECT_EQ(Text(copy), "c string");
    // Each copy needs a handle of its own. With a shared one, the clean-up loop below would
    // dispose the same block twice.
    EXPECT_NE(Field(copy.fHandle), Field(fromC.fHandle));
    EXPECT_EQ(Text(copyOfPointer), "pascal");
    // The seventh text is left out: its negative length made it empty, so it owns no handle.
    for (CTextBlock* t : {&fromP, &fromC, &fromChars, &fromHandle, &copy, &copyOfPointer})
        t->SetLength(0);
    DisposeHandle(h);
}

TEST_F(CTextBlockTest, AssignmentCopiesTheCharacters) {
    CTextBlock a("first"), b("second");
    a = b;
    EXPECT_EQ(Text(a), "second");
    EXPECT_NE(Field(a.fHandle), Field(b.fHandle));
    CTextBlock& same = a; // through a reference: assigning a to itself by name is a warning
    // Self-assignment must not give up the old characters before they have been copied.
    a = same;
    EXPECT_EQ(Text(a), "second");
    a.SetLength(0);
    b.SetLength(0);
}

TEST_F(CTextBlockTest, SetLengthCapsDisposesAndIgnoresNegatives) {
    CTextBlock t("abc");
    // A negative length changes nothing yet answers noErr, whereas SetTo with a negative count
    // answers paramErr.
    EXPECT_EQ(t.SetLength(-5), noErr);
    EXPECT_EQ(Text(t), "abc");
    EXPECT_EQ(t.SetLength(32767), noErr);
    EXPECT_EQ(t.GetLength(), 32000);
    EXPECT_EQ(GetHandleSize(t.fHandle), 32000);
    EXPECT_EQ(t.SetLength(0), noErr);
    EXPECT_EQ(Field(t.fHandle), nullptr);
}

TEST_F(CTextBlockTest, SetToOfALongStringKeepsThe32000First) {
    std::string huge(40000, 'x');
    // Index 31999 is character 32000 for GetChar, which counts from 1. Finding the L there shows
    // that the cut takes away the end and not the start.
    huge[31999] = 'L';
    CTextBlock t;
    EXPECT_EQ(t.SetTo(huge.c_str()), noErr);
    EXPECT_EQ(t.GetLength(), 32000);
    EXPECT_EQ(t.GetChar(32000), 'L');
    t.SetLength(0);
}

TEST_F(CTextBlockTest, SetToVariants) {
    CTextBlock t("old");
    EXPECT_EQ(t.SetTo("abc", -1), paramErr);
    EXPECT_EQ(Text(t), "old");
    EXPECT_EQ(t.SetTo("abcdef", 4), noErr);
    EXPECT_EQ(Text(t), "abcd");
    // The cast picks the handle overload. A null handle counts as an empty text and not as an
    // error.
    EXPECT_EQ(t.SetTo(static_cast<char**>(nullptr)), noErr);
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(Field(t.fHandle), nullptr);
    Str255 p;
    SetP(p, "");
    t.SetTo("x");
    EXPECT_EQ(t.SetTo(p), noErr);
    EXPECT_EQ(Field(t.fHandle), nullptr);
}

// Positions run from 1 to the length. Reading at 0 or 4 gives 0, and writing there is ignored, so
// only the B arrives.
TEST_F(CTextBlockTest, GetAndSetCharStayInRange) {
    CTextBlock t("abc");
    EXPECT_EQ(t.GetChar(0), 0);
    EXPECT_EQ(t.GetChar(1), 'a');
    EXPECT_EQ(t.GetChar(3), 'c');
    EXPECT_EQ(t.GetChar(4), 0);
    t.SetChar(2, 'B');
    t.SetChar(0, 'X');
    t.SetChar(4, 'X');
    EXPECT_EQ(Text(t), "aBc");
    t.SetLength(0);
}

// Each form has its own limit: the Pascal form stops at 255, the C form adds a terminator after
// all 300 characters, and the counted form writes 5 characters and a terminator into 6 bytes. The
// handle form makes a new block that the caller disposes.
TEST_F(CTextBlockTest, CopyToEachForm) {
    std::string chars(300, 'q');
    CTextBlock t(chars.c_str());
    Str255 p;
    t.CopyTo(p);
    EXPECT_EQ(p[0], 255);
    char c[301];
    t.CopyTo(c);
    EXPECT_EQ(std::strlen(c), 300u);
    char small[6];
    t.CopyTo(small, 5);
    EXPECT_STREQ(small, "qqqqq");
    t.CopyTo(static_cast<char*>(nullptr), 5);
    char** h = nullptr;
    t.CopyTo(&h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 300);
    EXPECT_NE(h, Field(t.fHandle));
    DisposeHandle(h);
    char raw[4] = {'-', '-', '-', '-'};
    CTextBlock ab("ab");
    // The raw form writes the characters alone, without length or terminator, so the last two
    // marks stay.
    ab.CopyTo(static_cast<void*>(raw));
    EXPECT_EQ(std::string(raw, 4), "ab--");
    ab.SetLength(0);
    t.SetLength(0);
}

TEST_F(CTextBlockTest, CopyToOfAnEmptyText) {
    CTextBlock t;
    Str255 p;
    // Both buffers start filled, so the test sees that an empty text writes a length of 0 and an
    // empty C string.
    p[0] = 9;
    t.CopyTo(p);
    EXPECT_EQ(p[0], 0);
    char c[4] = "xyz";
    t.CopyTo(c);
    EXPECT_STREQ(c, "");
}

TEST_F(CTextBlockTest, AppendStopsAt32000) {
    CTextBlock t(std::string(31995, 'a').c_str());
    // Only 5 of the 10 characters fit, since 31995 + 5 = 32000, and the last one kept is the 4. A
    // cut append still answers noErr, even when nothing more fits.
    EXPECT_EQ(t.Append("0123456789"), noErr);
    EXPECT_EQ(t.GetLength(), 32000);
    EXPECT_EQ(t.GetChar(32000), '4');
    EXPECT_EQ(t.Append("more"), noErr);
    EXPECT_EQ(t.GetLength(), 32000);
    t.SetLength(0);
}

TEST_F(CTextBlockTest, AppendEachForm) {
    CTextBlock t("a"), other("b");
    Str255 p;
    SetP(p, "c");
    Handle h = HandleOf("d");
    t.Append(other);
    t.Append(&other);
    t.Append(p);
    t.Append("e");
    t.Append(h);
    EXPECT_EQ(t.Append("fgh", 2), noErr);
    EXPECT_EQ(Text(t), "abbcedfg");
    // Refused arguments leave the text as it was. A count above the cap is an error here, while a
    // C string that is too long is cut, as SetTo shows.
    EXPECT_EQ(t.Append(nullptr, 2), paramErr);
    EXPECT_EQ(t.Append("x", 40000), paramErr);
    EXPECT_EQ(Text(t), "abbcedfg");
    t.SetLength(0);
    other.SetLength(0);
    DisposeHandle(h);
}

TEST_F(CTextBlockTest, AppendOfItselfAndOfItsOwnCharacters) {
    CTextBlock t("abc");
    t.Append(t);
    EXPECT_EQ(Text(t), "abcabc");
    // Two characters from offset 1 of "abcabc" are "bc". The source must still be readable after
    // the block has been resized for them.
    t.Append(*t.fHandle + 1, 2); // characters inside our own block, which moves when it grows
    EXPECT_EQ(Text(t), "abcabcbc");
    t.SetTo(*t.fHandle + 3, 3);
    EXPECT_EQ(Text(t), "abc");
    t.SetLength(0);
}

TEST_F(CTextBlockTest, FailedAllocationKeepsTheOldTextAndAnswersTheError) {
    CTextBlock t("abc");
    // The first argument is the number of allocations that still succeed and -1 lets the later
    // ones fail; 0, 0 ends it.
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(t.Append(std::string(5000, 'z').c_str()), memFullErr);
    EXPECT_EQ(t.GetLength(), 3);
    // The block must keep its old size too, so that it still matches the length.
    EXPECT_EQ(GetHandleSize(t.fHandle), 3);
    EXPECT_EQ(Text(t), "abc");

    CTextBlock empty;
    EXPECT_EQ(empty.SetTo("new"), memFullErr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(Field(empty.fHandle), nullptr);
    TBMem_FailAllocations(0, 0);
    t.SetLength(0);
}

TEST_F(CTextBlockTest, ReplaceEveryOccurrence) {
    unsigned char key[] = "\x03$1$";
    CTextBlock with("one");
    Str255 p;
    SetP(p, "P");
    Handle h = HandleOf("HH");
    struct Case {
        const char* expected;
        // The lambdas capture nothing and so fit one function pointer type, each choosing a
        // different overload of Replace. Arguments a case does not need are left unnamed.
        short (*replace)(CTextBlock&, const unsigned char*, CTextBlock&, unsigned char*, Handle);
    } cases[] = {
        {"a-one-b-one", [](CTextBlock& t, const unsigned char* k, CTextBlock& w, unsigned char*,
                           Handle) { return t.Replace(k, w); }},
        {"a-one-b-one", [](CTextBlock& t, const unsigned char* k, CTextBlock& w, unsigned char*,
                           Handle) { return t.Replace(k, &w); }},
        {"a-P-b-P", [](CTextBlock& t, const unsigned char* k, CTextBlock&, unsigned char* p,
                       Handle) { return t.Replace(k, p); }},
        {"a-xy-b-xy", [](CTextBlock& t, const unsigned char* k, CTextBlock&, unsigned char*,
                         Handle) { return t.Replace(k, "xyz", 2); }},
        {"a-HH-b-HH", [](CTextBlock& t, const unsigned char* k, CTextBlock&, unsigned char*,
                         Handle h) { return t.Replace(k, h); }},
        {"a--b-", [](CTextBlock& t, const unsigned char* k, CTextBlock&, unsigned char*,
                     Handle) { return t.Replace(k, ""); }},
    };
    for (const auto& c : cases) {
        CTextBlock t("a-$1$-b-$1$");
        EXPECT_EQ(c.replace(t, key, with, p, h), 2);
        EXPECT_EQ(Text(t), c.expected);
        // The block is cut or grown to fit exactly. The 11 characters become 7 with "P" and 5 with
        // the empty replacement.
        EXPECT_EQ(GetHandleSize(t.fHandle), t.GetLength());
        t.SetLength(0);
    }
    with.SetLength(0);
    DisposeHandle(h);
}

TEST_F(CTextBlockTest, ReplaceEdgeCases) {
    unsigned char key[] = "\x01x";
    CTextBlock empty;
    EXPECT_EQ(empty.Replace(key, "abc"), 0);
    EXPECT_EQ(Field(empty.fHandle), nullptr);

    CTextBlock t("xxx");
    EXPECT_EQ(t.Replace(key, ""), 3);
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(Field(t.fHandle), nullptr); // an emptied text gives up its handle

    t.SetTo("axa");
    CTextBlock none;
    EXPECT_EQ(t.Replace(key, none), 1);
    EXPECT_EQ(Text(t), "aa");
    EXPECT_EQ(t.Replace(key, "z"), 0);

    // The length byte 0x10 is 16, a key length that Replace refuses. The literal is in two pieces
    // because the hex escape would otherwise take in the digits that follow.
    unsigned char longKey[] = "\x10"
                              "0123456789abcdef";
    EXPECT_EQ(t.Replace(longKey, "z"), paramErr);
    EXPECT_EQ(Text(t), "aa");
    t.SetLength(0);
}

TEST_F(CTextBlockTest, ReplaceWithoutMemoryLeavesTheText) {
    unsigned char key[] = "\x01-";
    CTextBlock t("a-b-c");
    // Two dashes replaced by 3000 characters each would give 5 - 2 + 6000 = 6003, so the text
    // cannot do without a larger block.
    std::string replacement(3000, 'r');
    for (long after : {0L, 1L}) { // the temporary replacement fails, then the resize of the text
        TBMem_FailAllocations(after, -1);
        EXPECT_EQ(t.Replace(key, replacement.c_str()), memFullErr) << after;
        TBMem_FailAllocations(0, 0);
        EXPECT_EQ(Text(t), "a-b-c");
        EXPECT_EQ(GetHandleSize(t.fHandle), 5);
    }
    t.SetLength(0);
}

TEST_F(CTextBlockTest, ReplaceWithItself) {
    unsigned char key[] = "\x01-";
    CTextBlock t("a-b");
    // The dash becomes the text as it was before the call: "a" + "a-b" + "b". The dash that comes
    // in with it is not searched again, so the count is 1.
    EXPECT_EQ(t.Replace(key, t), 1);
    EXPECT_EQ(Text(t), "aa-bb");
    t.SetLength(0);
}

TEST_F(CTextBlockTest, ReplaceCutsTheResultAt32000) {
    unsigned char key[] = "\x01#";
    std::string source(20000, 'a');
    source[0] = '#';
    CTextBlock t(source.c_str());
    // The full result would be 20000 - 1 + 15000 = 34999 characters, so the last 2999 are dropped.
    // The replacement fills positions 1 to 15000 and the rest of the source follows from 15001.
    EXPECT_EQ(t.Replace(key, std::string(15000, 'b').c_str()), 1);
    EXPECT_EQ(t.GetLength(), 32000);
    EXPECT_EQ(GetHandleSize(t.fHandle), 32000);
    EXPECT_EQ(t.GetChar(15000), 'b');
    EXPECT_EQ(t.GetChar(15001), 'a');
    t.SetLength(0);
}

} // namespace
