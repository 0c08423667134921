// CArray: element 0 and the count, resizing that clears new elements and releases dropped ones,
// string capacities, Find, two-dimensional rows, Unicode host strings, and the lockers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// Compares the number of live handles before and after each test. Tests whose elements own handles
// shrink the array to 0 before they end, which releases what the elements from 1 up hold.
class CArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the count, so what an earlier test left behind is not part of the
        // starting number.
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
    }
    void TearDown() override {
        EXPECT_EQ(fLive, TBMem_LiveHandles()) << "every handle made in a test is released";
        TBControl_Reset();
    }
    long fLive = 0;
};

// A string array as the host makes it: the leading element size, then count + 1 elements.
void MakeStringArray(CArray& a, SInt16 elementSize, long count) {
    ASSERT_TRUE(a.IsArrayString());
    // The element size has to be in the handle before the array is sized, because a fresh string
    // array reports an element size of 0.
    SetHandleSize(a.u.fArray.fElements, 2);
    std::memcpy(*a.u.fArray.fElements, &elementSize, 2);
    ASSERT_EQ(0, a.SetArraySize(count));
}

// Puts the length byte in front of the characters, so "abc" becomes 3, a, b, c. The string may
// have at most 255 characters.
std::string P(const std::string& s) {
    return std::string(1, char(s.size())) + s;
}
// The pointer belongs to the string passed in. With a temporary, as in PS(P("abc")), it may be
// used only within the same full expression.
const unsigned char* PS(const std::string& p) {
    return reinterpret_cast<const unsigned char*>(p.data());
}

// A string array answers 0 because its element size is not fixed by the kind but stored in the
// handle. The other sizes are those of the stored values, and element 0 is not part of the
// reported count.
TEST_F(CArrayTest, KindsAndElementSizes) {
    struct Case {
        short kind;
        long size;
    } cases[] = {{kKind2DArray, long(sizeof(ArrayRow))},
                 {kKindRealArray, 8},
                 {kKindIntegerArray, 2},
                 {kKindLongintArray, 4},
                 {kKindDateArray, 6},
                 {kKindTextArray, long(sizeof(TextBlock))},
                 {kKindPictureArray, long(sizeof(Handle))},
                 {kKindStringArray, 0},
                 {kKindBooleanArray, 1},
                 {kKindUnicodeArray, long(sizeof(FDStringBlock))}};
    for (const Case& c : cases) {
        CArray a(c.kind);
        EXPECT_TRUE(a.IsArray()) << c.kind;
        EXPECT_EQ(c.size, a.GetElementSize()) << c.kind;
        EXPECT_EQ(0, a.GetArraySize()) << c.kind;
    }
    CArray undefined(kKindUndefined);
    EXPECT_TRUE(undefined.IsUndefined());
    EXPECT_FALSE(undefined.IsArray());
    EXPECT_EQ(0, undefined.GetElementSize());
    static_assert(sizeof(CArray) == 260, "a CArray is a host value");
}

TEST_F(CArrayTest, GrowingClearsEveryNewElementAndIndexZeroExists) {
    CArray a(kKindLongintArray);
    ASSERT_EQ(0, a.SetArraySize(3));
    // Three elements plus element 0 make four longints of 4 bytes, 16 in all.
    EXPECT_EQ(4 * 4, GetHandleSize(a.u.fArray.fElements));
    for (long i = 0; i <= 3; ++i) {
        long v = -1;
        a.At(i, v);
        EXPECT_EQ(0, v) << i;
    }
    long v = 55;
    a.At(4, v);
    EXPECT_EQ(0, v) << "out of range reads give a cleared output";
    // Writes at 4 and at -1 fall outside 0 to 3 and must be dropped without touching the block.
    a.AtPut(4, 9L);
    a.AtPut(-1, 9L);
    a.AtPut(3, 33L);
    a.At(3, v);
    EXPECT_EQ(33, v);
    // Element 3 held 33. Going down to 1 and back to 3 must not bring the old value back.
    ASSERT_EQ(0, a.SetArraySize(1));
    ASSERT_EQ(0, a.SetArraySize(3));
    a.At(3, v);
    EXPECT_EQ(0, v) << "an element dropped and grown again is cleared";
}

TEST_F(CArrayTest, NegativeSizeIsRefusedAndTheSameSizeTouchesNothing) {
    CArray a(kKindRealArray);
    ASSERT_EQ(0, a.SetArraySize(2));
    a.SetCurrentIndex(2);
    EXPECT_EQ(paramErr, a.SetArraySize(-1));
    // From here on allocations fail, so success with the unchanged size shows that no memory is
    // asked for, while growing to 50 has to fail.
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(0, a.SetArraySize(2));
    EXPECT_EQ(memFullErr, a.SetArraySize(50));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(2, a.GetArraySize()) << "a failed resize keeps the count";
    // The current element was 2, which no longer exists in an array of one.
    ASSERT_EQ(0, a.SetArraySize(1));
    EXPECT_EQ(0, a.GetCurrentIndex()) << "a current element beyond the new count becomes 0";
}

TEST_F(CArrayTest, AHostCountBelowZeroResizesFromNothing) {
    // Found by fuzzing: the clearing of the new elements started before the handle.
    for (SInt8 kind : {kKindRealArray, kKind2DArray}) {
        CArray a(kind);
        SetHandleSize(a.u.fArray.fElements, 0);
        // A count of -3 would put the first new element at index -2, before the block. The resize
        // has to treat it as an empty array and clear elements 0 to 2.
        a.u.fArray.fCount = -3;
        ASSERT_EQ(0, a.SetArraySize(2)) << int(kind);
        EXPECT_EQ(2, a.GetArraySize());
        double d = -1;
        a.At(2, d);
        if (kind == kKindRealArray) {
            EXPECT_EQ(0.0, d);
        }
        // The kind is part of the loop condition, so a real array skips the loop.
        for (long row = 1; kind == kKind2DArray && row <= 2; ++row)
            EXPECT_NE(nullptr, a.RowRecord(row));
        ASSERT_EQ(0, a.SetArraySize(0));
    }
}

TEST_F(CArrayTest, NumbersAreNotWrittenOverElementsThatOwnTheirValue) {
    // Found by fuzzing: a longint written into a text array cut its text's handle.
    for (SInt8 kind : {kKindTextArray, kKindPictureArray, kKind2DArray}) {
        CArray a(kind);
        ASSERT_EQ(0, a.SetArraySize(1));
        // The raw bytes are compared because reading with a type that does not fit the kind gives
        // a cleared value and would hide a change. The calls below go through the longint,
        // integer, real, boolean and date overloads.
        std::vector<char> before(*a.u.fArray.fElements,
                                 *a.u.fArray.fElements + GetHandleSize(a.u.fArray.fElements));
        a.AtPut(1, 3L);
        a.AtPut(1, short(4));
        a.AtPut(1, 2.5);
        a.AtPut(1, static_cast<unsigned char>(1));
        a.AtPut(1, DateBlock{1, 2, 2000});
        EXPECT_EQ(before, std::vector<char>(*a.u.fArray.fElements,
                                            *a.u.fArray.fElements + GetHandleSize(a.u.fArray.fElements)))
            << int(kind);
        ASSERT_EQ(0, a.SetArraySize(0));
        if (kind == kKind2DArray) {
            // Element 0 outlives a resize to 0, so the handle of row 0 is released here by hand;
            // otherwise TearDown would count it as live.
            ArrayRow* row0 = a.RowRecord(0);
            ASSERT_NE(nullptr, row0);
            if (row0->fElements) DisposeHandle(row0->fElements);
            row0->fElements = nullptr;
        }
    }
}

TEST_F(CArrayTest, ShrinkingATextArrayDisposesTheDroppedTexts) {
    CArray a(kKindTextArray);
    ASSERT_EQ(0, a.SetArraySize(5));
    // Taken after the resize: empty texts own no handle, so each SetTo below adds exactly one.
    long before = TBMem_LiveHandles();
    for (long i = 1; i <= 5; ++i) {
        CTextBlock* t = nullptr;
        // This overload gives a pointer to the element inside the array, not a copy, so SetTo
        // changes the array itself. Ask for it again after a resize, as is done for the kept text,
        // since the block can move.
        a.At(i, &t);
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(0, t->SetTo("element"));
    }
    EXPECT_EQ(before + 5, TBMem_LiveHandles());
    ASSERT_EQ(0, a.SetArraySize(2));
    EXPECT_EQ(before + 2, TBMem_LiveHandles());
    CTextBlock* kept = nullptr;
    a.At(2, &kept);
    EXPECT_EQ(7, kept->GetLength());
    a.SetArraySize(0);
}

TEST_F(CArrayTest, ShrinkingAPictureArrayDisposesThePictures) {
    CArray a(kKindPictureArray);
    ASSERT_EQ(0, a.SetArraySize(2));
    long before = TBMem_LiveHandles();
    // The array stores the handle itself and owns it from then on. Two handles are added and
    // shrinking to 1 disposes the second, which leaves one more than before.
    a.AtPut(1, reinterpret_cast<Picture**>(NewHandle(10)));
    a.AtPut(2, reinterpret_cast<Picture**>(NewHandle(10)));
    ASSERT_EQ(0, a.SetArraySize(1));
    EXPECT_EQ(before + 1, TBMem_LiveHandles());
    Picture** p = nullptr;
    a.At(2, &p);
    EXPECT_EQ(nullptr, p);
    a.SetArraySize(0);
}

TEST_F(CArrayTest, StringsAreCutToTheElementCapacity) {
    CArray small(kKindStringArray);
    // Four bytes hold the length byte and three characters, so "abcdef" is cut to "abc". In the
    // array of 256 below, a length of 200 also checks that the length byte is read as unsigned.
    MakeStringArray(small, 4, 2);
    small.AtPut(1, PS(P("abcdef")));
    unsigned char out[256];
    small.At(1, out);
    EXPECT_EQ(P("abc"), std::string(reinterpret_cast<char*>(out), out[0] + 1));

    CArray large(kKindStringArray);
    MakeStringArray(large, 256, 1);
    std::string twoHundred(200, 'x');
    large.AtPut(1, PS(P(twoHundred)));
    large.At(1, out);
    EXPECT_EQ(200, out[0]);
    EXPECT_EQ(twoHundred, std::string(reinterpret_cast<char*>(out + 1), 200));
}

// A 7 stands in element 0 only, and the answer is -1 for not found. Once element 3 holds 7 as
// well, its index is the answer.
TEST_F(CArrayTest, FindSkipsElementZero) {
    CArray a(kKindLongintArray);
    ASSERT_EQ(0, a.SetArraySize(3));
    a.AtPut(0, 7L);
    a.AtPut(1, 1L);
    a.AtPut(2, 2L);
    a.AtPut(3, 3L);
    EXPECT_EQ(-1, a.Find(7));
    a.AtPut(3, 7L);
    EXPECT_EQ(3, a.Find(7));
}

TEST_F(CArrayTest, ATwoDimensionalArrayReadsTheRowRecordsElements) {
    CArray a(kKind2DArray);
    ArrayRow* row0 = a.RowRecord(0);
    ASSERT_NE(nullptr, row0);
    // The record of row 0 tells the element kind of the rows, so it is set before the array grows.
    row0->fKind = kKindBooleanArray;
    ASSERT_EQ(0, a.SetArraySize(3));
    EXPECT_TRUE(a.Is2DArrayBoolean());
    EXPECT_FALSE(a.Is2DArrayLongint());
    // Only row 2 gets elements. The rows are sized one by one, so row 1 still answers 0.
    ASSERT_EQ(0, a.SetRowSize(2, 4));
    EXPECT_EQ(4, a.GetRowSize(2));
    EXPECT_EQ(0, a.GetRowSize(1));
    ArrayRow* row2 = a.RowRecord(2);
    ASSERT_NE(nullptr, row2);
    (*row2->fElements)[1] = 1;
    unsigned char b = 9;
    a.At(2, 1, b);
    EXPECT_EQ(1, b);
    a.At(2, 2, b);
    EXPECT_EQ(0, b);
    long wrongKind = 5;
    // A longint read from a boolean row must not pick up the neighbouring bytes; the 5 becomes 0.
    a.At(2, 1, wrongKind);
    EXPECT_EQ(0, wrongKind) << "a read of another element kind stays cleared";
    a.At(4, 1, b);
    EXPECT_EQ(0, b) << "a row beyond the count";
    ASSERT_EQ(0, a.SetArraySize(0)); // releases the rows' handles
}

TEST_F(CArrayTest, ShrinkingATwoDimensionalArrayReleasesTheTextsOfItsRows) {
    CArray a(kKind2DArray);
    a.RowRecord(0)->fKind = kKindTextArray;
    ASSERT_EQ(0, a.SetArraySize(2));
    // This number already includes the handle of row 2. The text adds one and dropping the row
    // releases both, which gives before + 1 - 2 = before - 1.
    long before = TBMem_LiveHandles();
    ASSERT_EQ(0, a.SetRowSize(2, 3));
    CTextBlock* t = nullptr;
    a.At(2, 3, &t);
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(0, t->SetTo("in a row"));
    ASSERT_EQ(0, a.SetArraySize(1));
    EXPECT_EQ(before - 1, TBMem_LiveHandles()) << "the row's handle and its text are gone";
    a.SetArraySize(0);
}

// A locker notes on entry whether the handle was locked and puts that state back on exit, even
// when the code inside has changed it. A null array and a row beyond the count are accepted and do
// nothing.
TEST_F(CArrayTest, LockersRestoreTheStateTheyFound) {
    CArray a(kKindLongintArray);
    {
        SArrayLocker lock(&a);
        EXPECT_TRUE(a.IsLocked());
    }
    EXPECT_FALSE(a.IsLocked());
    a.Lock();
    {
        SArrayLocker lock(&a);
        a.Unlock();
    }
    EXPECT_TRUE(a.IsLocked()) << "a handle found locked is locked again";
    a.Unlock();
    { SArrayLocker lock(nullptr); }
    CArray rows(kKind2DArray);
    rows.RowRecord(0)->fKind = kKindRealArray;
    ASSERT_EQ(0, rows.SetArraySize(1));
    {
        SArrayRowLocker lock(&rows, 1);
        EXPECT_TRUE(rows.IsRowLocked(1));
        SArrayRowLocker outside(&rows, 5);
    }
    EXPECT_FALSE(rows.IsRowLocked(1));
    rows.SetArraySize(0);
}

} // namespace

namespace {

// Unicode elements are host strings: made, set and released through the host's string operations.
TEST_F(CArrayTest, UnicodeElementsAreHostStringsReleasedWhenReplacedOrDropped) {
    // In this test the fake host makes a string at selector -612, fills it at -613 and releases it
    // at -614. Its strings share one buffer address, so their contents are checked in the set list
    // and not through the element.
    FakeHost host(0x1200);
    static UniChar hostUnits[4] = {0, 0, 0, 0};
    std::vector<std::vector<UniChar>> set;
    int released = 0;
    host.onV11 = [&](SInt32 selector, FDEngineBlock& b) -> SInt32 {
        if (selector == -612) b.fdString = FDStringBlock{0, hostUnits, 1, 2};
        if (selector == -613) {
            std::vector<UniChar> units;
            // The text to set arrives as zero-terminated UniChars, so the count is found by
            // walking up to the zero.
            for (const UniChar* u = static_cast<const UniChar*>(b.classic.handle); *u; ++u)
                units.push_back(*u);
            b.fdString.fCount = SInt32(units.size());
            set.push_back(units);
        }
        if (selector == -614) ++released;
        return 0;
    };
    CArray a(kKindUnicodeArray);
    ASSERT_EQ(0, a.SetArraySize(2));
    a.AtPut(1, PS(P("abc")));
    ASSERT_EQ(1u, set.size());
    EXPECT_EQ((std::vector<UniChar>{'a', 'b', 'c'}), set[0]);
    FDStringBlock element;
    std::memcpy(&element, a.ComputeAddress(1), sizeof element);
    EXPECT_EQ(3, Field(element.fCount));
    EXPECT_EQ(hostUnits, Field(element.fChars));

    // An empty text is stored as a null element. The array therefore calls release for the old
    // string and does not call set.
    a.AtPut(1, PS(P("")));
    EXPECT_EQ(1, released) << "the old string is released; an empty one is not made";
    EXPECT_EQ(1u, set.size());
    std::memcpy(&element, a.ComputeAddress(1), sizeof element);
    EXPECT_EQ(nullptr, Field(element.fChars));

    FDStringBlock source{2, hostUnits, 0, 0};
    hostUnits[0] = 'h';
    hostUnits[1] = 'i';
    a.AtPut(2, source);
    ASSERT_EQ(2u, set.size());
    EXPECT_EQ((std::vector<UniChar>{'h', 'i'}), set[1]);
    // Element 1 holds no string by now, so only element 2 is released and the total goes from 1 to
    // 2.
    ASSERT_EQ(0, a.SetArraySize(0));
    EXPECT_EQ(2, released) << "a dropped element's string is released";
    // The buffer is static and keeps its contents between runs in one process, so it is cleared
    // again for a repeated run.
    hostUnits[0] = hostUnits[1] = 0;
}

} // namespace
