// The typed variable classes: their kinds and declaration statements, declaring only when the host
// does not hold the kind yet, the scalar getters and setters over the host simulator, and array
// elements over a fake host that keeps the variables' blocks as the plug-in wrote them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "HostSim.h"
#include "MacMemory.h"
#include "framework/CArray.h"
#include "framework/CFourDTypedVars.h"
#include "framework/CTextBlock.h"
#include "framework/FourD.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// Typed variables are tested against two simulated hosts. HostSim runs declarations and holds real
// values, so it serves the scalar tests; the fake host keeps raw blocks by name and counts writes
// and declarations, so it shows how arrays, pointers and BLOBs are handled. In both, a variable
// object reads its block from the host, declares the variable if the kind does not fit, and then
// reads or changes the value. The host entries, version and program information are static fields
// of FourD, so the fixtures set them up and put them back.
std::string PStr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class TypedVarHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator must exist before its state is filled in and before the entry points lead
        // to it.
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = 0x1130;
        fSaved = {FourD::fVersion, FourD::fProgramInfo};
        FourD::fVersion = 0x1130;
        FourD::fProgramInfo = 0;
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = &kvh_HostEntry11;
        auto& names = fHost->State().commandNames;
        // Declaration statements are put together from the command names the host returns by
        // number, so the commands used below need their names here.
        names[301] = "C_POINTER";
        names[293] = "C_STRING";
        names[604] = "C_BLOB";
        names[219] = "ARRAY REAL";
        names[221] = "ARRAY LONGINT";
        names[222] = "ARRAY TEXT";
    }
    void TearDown() override {
        // The entry points are cleared before the simulator is destroyed, so no call can reach it
        // afterwards.
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fVersion = fSaved.first;
        FourD::fProgramInfo = fSaved.second;
        fHost.reset();
    }
    std::vector<std::string>& Statements() { return fHost->State().statements; }

    std::unique_ptr<kvh::HostSim> fHost;
    std::pair<SInt32, SInt32> fSaved;
};

TEST_F(TypedVarHostTest, EachClassHasItsKindAndDeclaration) {
    CFourDPointerVar pointer("<>vTarget");
    CFourDLongVar longint("vCount");
    // The argument 1 makes the variable interprocess, just as a leading "<>" in the name does, so
    // the statement shows the prefix.
    CFourDTextVar text("vText", 1);
    CFourDBlobVar blob("vBlob");
    CFourDBooleanVar boolean("vFlag");
    CFourDRealVar real("vReal");
    CFourDStringVar string("vName");
    CFourDRealArrayVar reals("aReals");
    CFourDTextArrayVar texts("<>aTexts");
    CFourDLongArrayVar longs("aLongs");
    // Both two-dimensional classes have kind 13. The element type shows only in the command that
    // declares them.
    CFourDLong2DArrayVar longs2D("aGrid");
    CFourDText2DArrayVar texts2D("aPages");
    struct Case {
        CFourDBaseVar* var;
        short kind;
        const char* statement;
    } cases[] = {
        {&pointer, 23, "C_POINTER(<>vTarget)"},
        {&longint, 9, "C_LONGINT(vCount)"},
        {&text, 2, "C_TEXT(<>vText)"},
        {&blob, 30, "C_BLOB(vBlob)"},
        {&boolean, 6, "C_BOOLEAN(vFlag)"},
        {&real, 1, "C_REAL(vReal)"},
        {&string, 24, "C_STRING(255;vName)"},
        {&reals, 14, "ARRAY REAL(aReals;0)"},
        {&texts, 18, "ARRAY TEXT(<>aTexts;0)"},
        {&longs, 16, "ARRAY LONGINT(aLongs;0)"},
        {&longs2D, 13, "ARRAY LONGINT(aGrid;0;0)"},
        {&texts2D, 13, "ARRAY TEXT(aPages;0;0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(c.kind, c.var->fKind);
        char statement[256];
        c.var->GetDeclaration(statement);
        EXPECT_STREQ(c.statement, statement);
    }
    // The prefix is kept as a flag and not as part of the name; GetDeclaration puts it back.
    EXPECT_EQ("vTarget", PStr(pointer.fName));
    EXPECT_TRUE(pointer.fInterprocess);
}

TEST_F(TypedVarHostTest, ElementKindsMapToArrayKinds) {
    // Each pair is an element kind and the array kind it gives: a longint, 9, gives 16, the kind
    // of the longint array above. The last pair shows that 11 gives 5, the kind of none of the
    // arrays tested here.
    const short cases[][2] = {{1, 14}, {2, 18}, {4, 17}, {6, 22}, {9, 16}, {10, 19}, {24, 21}, {11, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], CFourDBaseArrayVar::ElementTypeToVarType(c[0])) << c[0];
}

TEST_F(TypedVarHostTest, AStringElementArrayHasNoDeclaration) {
    CFourDBaseArrayVar names("aNames", kKindString);
    EXPECT_EQ(kKindStringArray, names.fKind);
    // Declaring it does nothing: no statement reaches the host, and the call has no result that
    // would tell.
    names.Declare();
    EXPECT_TRUE(Statements().empty());
}

TEST_F(TypedVarHostTest, AVariableIsDeclaredOnlyWhileItLacksTheKind) {
    CFourDLongVar count("vCount");
    // The first read finds no longint, so it declares one and then returns its zero. The later
    // calls find the right kind, and the number of statements stays at one.
    EXPECT_EQ(0, count.GetLongValue());
    ASSERT_EQ(1u, Statements().size());
    EXPECT_EQ("C_LONGINT(vCount)", Statements()[0]);
    EXPECT_EQ(noErr, count.SetLongValue(41));
    EXPECT_EQ(41, count.GetLongValue());
    EXPECT_EQ(1u, Statements().size()) << "the host holds a longint now";
    EXPECT_EQ(kvh::Value::Longint(41), fHost->ProcessVariable("vCount"));
}

TEST_F(TypedVarHostTest, ACompiledDatabaseDeclaresNoScalar) {
    fHost->State().programInfo = kvh::kProgramCompiled;
    CFourDRealVar real("vReal");
    // The variable does not exist, yet reading it gives 0 and no statement is sent.
    EXPECT_EQ(0, real.GetRealValue());
    EXPECT_TRUE(Statements().empty());
}

TEST_F(TypedVarHostTest, ScalarsRoundTrip) {
    CFourDRealVar real("vReal");
    EXPECT_EQ(noErr, real.SetRealValue(2.25));
    EXPECT_DOUBLE_EQ(2.25, real.GetRealValue());
    CFourDBooleanVar flag("<>vFlag");
    EXPECT_EQ(noErr, flag.SetBooleanValue(1));
    EXPECT_EQ(1, flag.GetBooleanValue());
    // The value is looked up among the interprocess variables, so a write that ignored the prefix
    // would be found out.
    EXPECT_EQ(kvh::Value::Boolean(true), fHost->InterprocessVariable("vFlag"));
    CFourDStringVar name("vName");
    EXPECT_EQ(noErr, name.SetStringValue(reinterpret_cast<const unsigned char*>("\x04Kavi")));
    unsigned char back[256];
    name.GetStringValue(back);
    EXPECT_EQ("Kavi", PStr(back));
}

TEST_F(TypedVarHostTest, TextsAreWrittenIntoTheDeclaredText) {
    CFourDTextVar text("vText");
    EXPECT_EQ(noErr, text.SetTextValue("hello"));
    EXPECT_EQ(5, text.GetTextLength());
    EXPECT_EQ(kvh::Value::Text("hello"), fHost->ProcessVariable("vText"));
    CTextBlock block;
    // The block holds other text beforehand, to show that reading replaces it and does not append.
    block.SetTo("stale");
    text.GetTextValue(&block);
    char chars[16] = {0};
    block.CopyTo(chars);
    EXPECT_STREQ("hello", chars);
    block.SetLength(0);
    char** handle = nullptr;
    // The text arrives in a new handle that belongs to the caller.
    text.GetTextValue(&handle);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(5, GetHandleSize(handle));
    DisposeHandle(handle);
}

// The result noErr does not mean that the text was stored. The declaration cannot be built, the
// variable keeps its longint, and the setter leaves it alone; reading the length then gives 0.
TEST_F(TypedVarHostTest, SetTextOnAVariableThatHoldsNoTextWritesNothing) {
    // Without a name for the text declaration the host keeps the longint.
    fHost->State().commandNames.erase(284);
    fHost->SetProcessVariable("vText", kvh::Value::Longint(3));
    CFourDTextVar text("vText");
    EXPECT_EQ(noErr, text.SetTextValue("ignored"));
    EXPECT_EQ(kvh::Value::Longint(3), fHost->ProcessVariable("vText"));
    EXPECT_EQ(0, text.GetTextLength());
}

// A fake host that keeps each variable's block as written and answers declarations with success.
class TypedVarArrayTest : public ::testing::Test {
protected:
    TypedVarArrayTest() : fHost(0x0810) {
        // The 64-bit build tokenizes on the version-11 entry, whose 64-bit param1 holds the tokens.
        fHost.onV11 = [this](SInt32 selector, FDEngineBlock& b) {
            // Declarations are counted on this entry and on the classic one, so the tests hold for
            // whichever a build uses. This entry returns the same token handle each time, and the
            // fixture disposes it.
            if (selector == -82) {
                ++fDeclarations;
                b.classic.param1 = decltype(b.classic.param1)(intptr_t(fHostTokens));
            }
            // This is the bit that SetCompiled puts into the program information: 1 << 27 is
            // 0x08000000.
            if (selector == -56 && fCompiled) b.classic.param1 = 0x08000000; // the 64-bit build asks
            return 0;
        };
        fHost.onClassic = [this](SInt32 selector, ParameterBlock& b) {
            std::string name = PStr(b.name);
            ValueBlock* value = static_cast<ValueBlock*>(b.handle);
            switch (selector) {
            case -19:
            case -125:
                // The block is copied, but the handles in it are not. A class that changes data
                // through such a handle changes the host's own data, and no write is counted. An
                // unknown name gives a block of zeros.
                if (fVars.count(name))
                    *value = fVars[name];
                else
                    std::memset(value, 0, sizeof *value);
                break;
            case -20:
            case -126:
                // The block replaces the old one as it is. Nothing in the old block is disposed,
                // so the tests must dispose both the old and the new handles.
                fVars[name] = *value;
                ++fWrites;
                break;
            case 82:
                ++fDeclarations;
                b.param1 = SInt32(intptr_t(NewHandle(0)));
                break;
            case -507:
                // The literal is split because 'A' is a hexadecimal digit and would become part of
                // the escape. The six bytes are the length and five letters. Each command gets
                // this same name, so these tests count declarations and do not look at their text.
                std::memcpy(b.string,
                            "\x05"
                            "ARRAY",
                            6);
                break;
            }
            return 0;
        };
    }
    ~TypedVarArrayTest() override {
        DisposeHandle(fHostTokens);
        FourD::fProgramInfo = fSavedProgramInfo;
    }
    // A compiled database, as each build learns it (the program information, or the host's answer).
    void SetCompiled(bool compiled) {
        fCompiled = compiled;
        FourD::fProgramInfo = compiled ? SInt32(1) << 27 : 0;
    }
    FakeHost fHost;
    Handle fHostTokens = NewHandle(0);
    std::map<std::string, ValueBlock> fVars;
    int fWrites = 0, fDeclarations = 0;
    bool fCompiled = false;
    SInt32 fSavedProgramInfo = FourD::fProgramInfo;
};

TEST_F(TypedVarArrayTest, APointerIsNilByTheHostsRecordAndSetNilClearsIt) {
    SetCompiled(false);
    Handle record = NewHandleClear(8);
    ValueBlock pointer;
    std::memset(&pointer, 0, sizeof pointer);
    pointer.fKind = kKindPointer;
    pointer.u.fPointer = record;
    fVars["vTarget"] = pointer;
    CFourDPointerVar target("vTarget");
    struct Case {
        SInt32 word;
        SInt16 at4;
        bool isNil;
    } cases[] = {
        {0, 0, true}, {1, 0, true}, {1, 7, false}, {2, 9, true}, {-1, 9, true},
    };
    for (const Case& c : cases) {
        std::memset(*record, 0, 8);
        std::memcpy(*record, &c.word, sizeof c.word);
        std::memcpy(*record + 4, &c.at4, sizeof c.at4);
        EXPECT_EQ(c.isNil, target.IsNil()) << c.word << " " << c.at4;
    }
    std::memset(*record, 0, 8);
    const SInt32 one = 1, seven = 7;
    std::memcpy(*record, &one, sizeof one);
    std::memcpy(*record + 4, &seven, sizeof(SInt16));
    ASSERT_FALSE(target.IsNil());
    // The block's handle is the host's own record, so clearing its eight bytes is enough and no
    // block has to be written back.
    target.SetNil();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0, (*record)[i]) << "the record is cleared in place";
    EXPECT_TRUE(target.IsNil());
    EXPECT_EQ(0, fWrites) << "nothing written back";
    EXPECT_EQ(0, fDeclarations);

    pointer.u.fPointer = nullptr;
    fVars["vTarget"] = pointer;
    EXPECT_TRUE(target.IsNil()) << "no record";
    DisposeHandle(record);
}

TEST_F(TypedVarArrayTest, ACompiledPointerIsNilWhenNullAndSetNilWritesANullPointer) {
    SetCompiled(true);
    int somewhere = 0;
    ValueBlock pointer;
    std::memset(&pointer, 0, sizeof pointer);
    pointer.fKind = kKindPointer;
    // In a compiled database the field is a plain address and not a handle to a record, so any
    // address that is not null will do. Setting it to nil therefore needs a write, which is
    // counted below.
    pointer.u.fPointer = &somewhere;
    fVars["vTarget"] = pointer;
    CFourDPointerVar target("vTarget");
    EXPECT_FALSE(target.IsNil());
    target.SetNil();
    EXPECT_EQ(1, fWrites);
    EXPECT_EQ(kKindPointer, fVars["vTarget"].fKind);
    const void* stored = fVars["vTarget"].u.fPointer; // a field of the packed block, read by value
    EXPECT_EQ(nullptr, stored);
    EXPECT_TRUE(target.IsNil());
    // The kind decides before the pointer field is looked at, so a longint is reported as not nil.
    fVars["vCount"].fKind = kKindLongint;
    CFourDPointerVar notAPointer("vCount");
    EXPECT_FALSE(notAPointer.IsNil()) << "a value of another kind is no nil pointer";
}

TEST_F(TypedVarArrayTest, ABlobIsReadAndWrittenAsCopies) {
    Handle hostBlob = NewHandle(3);
    std::memcpy(*hostBlob, "abc", 3);
    ValueBlock blob;
    std::memset(&blob, 0, sizeof blob);
    blob.fKind = kKindBLOB;
    // A BLOB uses the picture member of the union, for its handle and its size.
    blob.u.fPict.fHandle = hostBlob;
    blob.u.fPict.fSize = 3;
    fVars["vBlob"] = blob;
    CFourDBlobVar var("vBlob");
    EXPECT_EQ(3, var.GetBlobSize());
    char** copy = nullptr;
    var.GetBlobValue(&copy);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(hostBlob, copy);
    EXPECT_EQ(0, std::memcmp(*copy, "abc", 3));
    DisposeHandle(copy);

    Handle mine = NewHandle(5);
    std::memcpy(*mine, "hello", 5);
    // The host gets a handle of its own, so mine still belongs to the test and is used again
    // further down. The new size, 5, must be stored with it in place of 3.
    EXPECT_EQ(noErr, var.SetBlobValue(mine));
    Handle written = fVars["vBlob"].u.fPict.fHandle;
    ASSERT_NE(nullptr, written);
    EXPECT_NE(mine, written) << "the host is given a copy";
    const long size = fVars["vBlob"].u.fPict.fSize; // a field of the packed block, read by value
    EXPECT_EQ(5, size);
    EXPECT_EQ(0, std::memcmp(*written, "hello", 5));
    DisposeHandle(written);
    DisposeHandle(hostBlob);

    // The fake host accepts a declaration without changing the variable, so the kind stays wrong.
    // The setter then skips the write and still returns noErr.
    fVars["vBlob"].fKind = kKindText;
    const int writes = fWrites;
    EXPECT_EQ(noErr, var.SetBlobValue(mine));
    EXPECT_EQ(writes, fWrites) << "a variable that holds no BLOB is not written";
    DisposeHandle(mine);
}

TEST_F(TypedVarArrayTest, LongintElementsAreReadAndWrittenInTheHostsArray) {
    CArray stored(kKindLongintArray);
    ASSERT_EQ(noErr, stored.SetArraySize(3));
    stored.AtPut(2, 20L);
    // Stored after the array has its size, because the block carries the element count. The copy
    // shares its elements with stored, so a value set through the variable can be read back from
    // stored.
    fVars["aLongs"] = stored;
    CFourDLongArrayVar longs("aLongs");
    EXPECT_EQ(3, longs.GetNumElements());
    EXPECT_EQ(20, longs.GetLongElementValue(2));
    // Elements count from 1, so 3 is the last of the three.
    EXPECT_EQ(noErr, longs.SetLongElementValue(3, 30));
    long back = 0;
    stored.At(3, back);
    EXPECT_EQ(30, back) << "written in the host's own elements";
    EXPECT_EQ(0, fDeclarations);
    EXPECT_EQ(noErr, longs.SetCurrentIndex(2));
    EXPECT_EQ(2, longs.GetCurrentIndex());
}

TEST_F(TypedVarArrayTest, AnArrayOfAnotherKindIsDeclaredAndNotTouched) {
    CArray stored(kKindRealArray);
    fVars["aLongs"] = stored;
    CFourDLongArrayVar longs("aLongs");
    // The variable holds a real array and the fake host does not change it when asked to declare.
    // The setter sees the wrong kind again and refuses with paramErr, unlike the scalar setters,
    // which return noErr.
    EXPECT_EQ(paramErr, longs.SetLongElementValue(1, 5));
    EXPECT_EQ(0, fWrites);
    EXPECT_GE(fDeclarations, 1);
}

TEST_F(TypedVarArrayTest, TextElementLengthsAreTheirCharactersOrZeroWhenMissing) {
    CArray stored(kKindTextArray);
    ASSERT_EQ(noErr, stored.SetArraySize(2));
    CTextBlock* element = nullptr;
    // This gives a pointer to the element itself, so the text set through it lands in the array
    // and needs no AtPut.
    stored.At(1, &element);
    ASSERT_NE(nullptr, element);
    element->SetTo("four");
    fVars["aTexts"] = stored;
    CFourDTextArrayVar texts("aTexts");
    EXPECT_EQ(4, texts.GetTextElementLength(1));
    // Element 2 exists but is empty, while 9 is past the end. Both give 0, so the length alone
    // does not tell them apart.
    EXPECT_EQ(0, texts.GetTextElementLength(2));
    EXPECT_EQ(0, texts.GetTextElementLength(9));
    char value[32];
    EXPECT_EQ(noErr, texts.SetTextElementValue(2, const_cast<char*>("second")));
    texts.GetTextElementValue(2, value);
    EXPECT_STREQ("second", value);
    stored.SetArraySize(0);
}

TEST_F(TypedVarArrayTest, TwoDimensionalLongintsByRowAndColumn) {
    CArray stored(kKind2DArray);
    // The record of row 0 gets the element kind before the rows are made. The grid counts as
    // longint because of it, and the text class below finds no text in it.
    stored.RowRecord(0)->fKind = kKindLongintArray;
    ASSERT_EQ(noErr, stored.SetArraySize(2));
    fVars["aGrid"] = stored;
    CFourDLong2DArrayVar grid("aGrid");
    EXPECT_EQ(2, grid.GetNumRows());
    // Columns are set for one row at a time: only row 2 gets three here.
    EXPECT_EQ(noErr, grid.SetNumColumns(2, 3));
    EXPECT_EQ(3, grid.GetNumColumns(2));
    EXPECT_EQ(noErr, grid.SetLongElementValue(2, 3, 77));
    EXPECT_EQ(77, grid.GetLongElementValue(2, 3));
    CFourDText2DArrayVar pages("aGrid");
    EXPECT_EQ(0, pages.GetTextElementLength(2, 3)) << "not a text grid";
    stored.SetArraySize(0);
}

} // namespace

// A text whose length says more than its handle holds is read as far as the handle goes.
TEST(TypedVarTrustTest, ATextIsReadNoFurtherThanItsHandleHolds) {
    FakeHost host(0x0680);
    Handle hostText = NewHandle(5);
    std::memcpy(*hostText, "short", 5);
    host.onClassic = [&](SInt32 selector, ParameterBlock& b) {
        if (selector != -19) return 0;
        auto* value = static_cast<ValueBlock*>(b.handle);
        value->fKind = kKindText;
        // The block claims 20000 characters, but its handle has 5. The length, the handle copy,
        // the characters and the text block must each stop at 5; copying by the claimed length
        // would overrun the 64 bytes of chars.
        value->u.fText.fLength = 20000;
        // Each read gets this same handle, so the getter has to return a copy: the test disposes
        // copy and hostText separately.
        value->u.fText.fHandle = hostText;
        return 0;
    };
    CFourDTextVar var("vText");
    EXPECT_EQ(5, var.GetTextLength());
    Handle copy = nullptr;
    var.GetTextValue(&copy);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(5, GetHandleSize(copy));
    char chars[64];
    var.GetTextValue(chars);
    EXPECT_STREQ("short", chars);
    CTextBlock text;
    var.GetTextValue(&text);
    EXPECT_EQ(5, text.GetLength());
    text.SetLength(0);
    DisposeHandle(copy);
    DisposeHandle(hostText);
}
