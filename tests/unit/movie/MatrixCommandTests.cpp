// The matrix commands on host real arrays: the conversions' shape checks, rows cut and added on the
// way back, and the operations against QuickTime's matrix arithmetic.
#include <gtest/gtest.h>

#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/CArray.h"
#include "movie/commands/MatrixCommands.h"

namespace {

// Resets the toolbox state on both sides of each test, so nothing carries over to the next. The
// arrays are emptied by the tests themselves.
class MatrixCommandTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }

    // A two-dimensional array of `rows` rows of `cols` elements of one kind.
    static void Shape(CArray& a, SInt8 rowKind, long rows, long cols) {
        // Row record 0 carries the element kind for the rows made afterwards, so it is set before
        // the array gets its size. An ASSERT that fails here leaves only this helper; the test
        // itself goes on.
        a.RowRecord(0)->fKind = rowKind;
        ASSERT_EQ(0, a.SetArraySize(rows));
        for (long r = 1; r <= rows; ++r)
            ASSERT_EQ(0, a.SetRowSize(r, cols));
    }
    // Rows and columns count from 1. Should At leave v alone, the -1 comes back, which the checks
    // against an identity matrix do not accept.
    static double At(const CArray& a, long r, long c) {
        double v = -1;
        a.At(r, c, v);
        return v;
    }
};

TEST_F(MatrixCommandTest, ConversionsRefuseArraysThatAreNotThreeByThreeReals) {
    struct Case {
        const char* what;
        SInt8 rowKind;
        // Each case breaks one condition only: too many columns, too few rows, or the right shape
        // with the wrong element kind.
        long rows, cols;
    } cases[] = {{"3 x 4 reals", kKindRealArray, 3, 4},
                 {"2 x 3 reals", kKindRealArray, 2, 3},
                 {"3 x 3 longints", kKindLongintArray, 3, 3}};
    for (const Case& c : cases) {
        CArray a(kKind2DArray);
        Shape(a, c.rowKind, c.rows, c.cols);
        MatrixRecord m;
        EXPECT_EQ(paramErr, ArrayRealToMatrix(&a, &m)) << c.what;
        a.SetArraySize(0);
    }
    CArray longints(kKind2DArray);
    // The shape is right, so only the element kind can cause the refusal on the way back.
    Shape(longints, kKindLongintArray, 3, 3);
    MatrixRecord identity;
    SetIdentityMatrix(&identity);
    EXPECT_EQ(paramErr, MatrixToArrayReal(&identity, &longints)) << "a longint two-dimensional array";
    longints.SetArraySize(0);
    CArray flat(kKindRealArray);
    EXPECT_EQ(paramErr, MatrixToArrayReal(&identity, &flat)) << "a one-dimensional array";
    EXPECT_EQ(paramErr, KV_SetIdentityMatrix(nullptr));
}

TEST_F(MatrixCommandTest, WritingAMatrixCutsAndAddsRowsAndElementsToThreeByThree) {
    // Taken before any array exists. Each array below lives in a block of its own, so it is
    // emptied and destroyed before the final count.
    long before = TBMem_LiveHandles();
    {
        CArray wide(kKind2DArray);
        Shape(wide, kKindRealArray, 3, 4);
        MatrixRecord m;
        SetIdentityMatrix(&m);
        ASSERT_EQ(0, MatrixToArrayReal(&m, &wide));
        for (long r = 1; r <= 3; ++r)
            EXPECT_EQ(3, wide.GetRowSize(r)) << "row " << r;
        // The conversion that refuses 3 x 4 accepts this array now, because writing the matrix cut
        // its rows to three elements.
        EXPECT_EQ(0, ArrayRealToMatrix(&wide, &m));
        wide.SetArraySize(0);
    }
    {
        CArray tall(kKind2DArray);
        Shape(tall, kKindRealArray, 5, 3);
        ASSERT_EQ(0, KV_SetIdentityMatrix(&tall));
        EXPECT_EQ(3, tall.GetArraySize()) << "rows 4 and 5 are released";
        for (long r = 1; r <= 3; ++r)
            for (long c = 1; c <= 3; ++c)
                EXPECT_EQ(r == c ? 1.0 : 0.0, At(tall, r, c)) << r << "," << c;
        tall.SetArraySize(0);
    }
    {
        CArray empty(kKind2DArray);
        // With no rows the helper only sets the element kind. The command must then make all three
        // rows and their elements from it.
        Shape(empty, kKindRealArray, 0, 0);
        ASSERT_EQ(0, KV_SetIdentityMatrix(&empty));
        EXPECT_EQ(3, empty.GetArraySize()) << "missing rows are made";
        EXPECT_EQ(1.0, At(empty, 3, 3));
        empty.SetArraySize(0);
    }
    EXPECT_EQ(before, TBMem_LiveHandles()) << "no row handle is left behind";
}

TEST_F(MatrixCommandTest, OperationsChangeTheMatrixInPlace) {
    CArray a(kKind2DArray);
    Shape(a, kKindRealArray, 3, 3);
    ASSERT_EQ(0, KV_SetIdentityMatrix(&a));
    long type = -1;
    ASSERT_EQ(0, KV_GetMatrixType(&a, &type));
    EXPECT_EQ(0, type) << "identity";

    ASSERT_EQ(0, KV_TranslateMatrix(&a, 10, 0));
    ASSERT_EQ(0, KV_GetMatrixType(&a, &type));
    EXPECT_EQ(1, type) << "translate";
    // The translation sits in the third row, x in column 1 and y in column 2.
    EXPECT_EQ(10.0, At(a, 3, 1));

    ASSERT_EQ(0, KV_ScaleMatrix(&a, 2, 3, 0, 0));
    EXPECT_EQ(2.0, At(a, 1, 1));
    EXPECT_EQ(3.0, At(a, 2, 2));
    // The scaling is applied after the translation already in the matrix, so the 10 becomes 10 * 2
    // = 20.
    EXPECT_EQ(20.0, At(a, 3, 1)) << "the translation is scaled too";
    ASSERT_EQ(0, KV_GetMatrixType(&a, &type));
    EXPECT_EQ(3, type) << "scale and translate";

    CArray b(kKind2DArray);
    Shape(b, kKindRealArray, 3, 3);
    ASSERT_EQ(0, KV_SetIdentityMatrix(&b));
    ASSERT_EQ(0, KV_TranslateMatrix(&b, 0, 5));
    // The second array takes the result, with a applied first and b after it. The y translation
    // therefore stays 5; the other order would scale it to 5 * 3 = 15.
    ASSERT_EQ(0, KV_ConcatMatrix(&a, &b));
    EXPECT_EQ(2.0, At(b, 1, 1));
    EXPECT_EQ(20.0, At(b, 3, 1));
    EXPECT_EQ(5.0, At(b, 3, 2));
    EXPECT_EQ(1.0, At(b, 3, 3));

    CArray bad(kKind2DArray);
    Shape(bad, kKindRealArray, 3, 2);
    EXPECT_EQ(paramErr, KV_ConcatMatrix(&bad, &b));
    EXPECT_EQ(paramErr, KV_GetMatrixType(&bad, &type));
    // It held 3 from the call above. Since 0 also means identity, only the returned error tells
    // the two apart.
    EXPECT_EQ(0, type) << "the type is cleared first";
    for (CArray* x : {&a, &b, &bad})
        x->SetArraySize(0);
}

TEST_F(MatrixCommandTest, RotationAndTransformedRectangles) {
    CArray a(kKind2DArray);
    Shape(a, kKindRealArray, 3, 3);
    ASSERT_EQ(0, KV_SetIdentityMatrix(&a));
    // The matrix is still the identity, so narrowing is all that can change a value: 40000 - 65536
    // = -25536.
    long left = 10, top = 20, right = 40000, bottom = 30;
    ASSERT_EQ(0, KV_TransformRect(&a, &left, &top, &right, &bottom));
    EXPECT_EQ(10, left);
    EXPECT_EQ(20, top);
    EXPECT_EQ(-25536, right) << "cut to 16 bits and sign-extended";
    EXPECT_EQ(30, bottom);

    ASSERT_EQ(0, KV_RotateMatrix(&a, 90, 0, 0));
    // Compared with a tolerance because sine and cosine are rounded on their way through fixed
    // point.
    EXPECT_NEAR(0.0, At(a, 1, 1), 1e-4);
    EXPECT_NEAR(1.0, At(a, 1, 2), 1e-4);
    EXPECT_NEAR(-1.0, At(a, 2, 1), 1e-4);
    // The corner (100, 50) goes to (-50, 100), so the rectangle becomes 50 wide and 100 high. Only
    // the extents are checked, not where the rectangle lies.
    left = 0, top = 0, right = 100, bottom = 50;
    ASSERT_EQ(0, KV_TransformRect(&a, &left, &top, &right, &bottom));
    EXPECT_EQ(50, right - left) << "a quarter turn swaps width and height";
    EXPECT_EQ(100, bottom - top);

    // The operations add to what the array holds, so the rotation has to be cleared before the
    // skew is looked at.
    ASSERT_EQ(0, KV_SetIdentityMatrix(&a));
    ASSERT_EQ(0, KV_SkewMatrix(&a, 1, 0, 0, 0));
    // A horizontal skew of 1 adds y to x, and that factor stands in row 2, column 1.
    EXPECT_EQ(1.0, At(a, 2, 1));
    EXPECT_EQ(paramErr, KV_TransformRect(&a, nullptr, &top, &right, &bottom));
    a.SetArraySize(0);
}

} // namespace
