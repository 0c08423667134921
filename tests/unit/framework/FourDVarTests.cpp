// CFourDVar over the host simulator: names and the interprocess prefix, the declaration statement and
// when it runs, conversions that follow the variable's kind, and arrays read into a CArray.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "HostSim.h"
#include "MacMemory.h"
#include "framework/CArray.h"
#include "framework/CFourDVar.h"
#include "framework/FourD.h"
#include "framework/ValueBlock.h"

namespace {

// Runs CFourDVar against a simulated host, once per host version 0x0810 and 0x1130, and checks
// both sides: the fields of the variable object and what the host received. The fixture points
// FourD's static version, program information and entry addresses at the simulator before each
// test. A test then builds its variable, calls it, and reads the outcome from State(),
// ProcessVariable() or InterprocessVariable(). PStr turns length-prefixed names into std::string
// for the comparisons.
std::string PStr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class FourDVarTest : public ::testing::TestWithParam<SInt32> {
protected:
    void SetUp() override {
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = GetParam();
        // Taken before the overwrite below, as these statics outlive the test. The two entry
        // addresses are not saved; TearDown sets them to null.
        fSaved = {FourD::fVersion, FourD::fProgramInfo};
        FourD::fVersion = GetParam();
        FourD::fProgramInfo = 0;
        FourD::fCallBackAddress = &kvh_HostEntry;
        // Comes after fVersion is set, so that the answer is about the version under test.
        FourD::fCallBack11Address = FourD::IsVersion11OrLater() ? &kvh_HostEntry11 : nullptr;
    }
    void TearDown() override {
        // The entries are unhooked before the simulator is destroyed, so nothing in between can
        // call a host that is gone.
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fVersion = fSaved.first;
        FourD::fProgramInfo = fSaved.second;
        fHost.reset();
    }
    // FourD and the simulator each hold their own copy of the flag, and SetUp zeroed FourD's, so
    // both are set. Call it before Init().
    void SetCompiled() {
        FourD::fProgramInfo = kvh::kProgramCompiled;
        fHost->State().programInfo = kvh::kProgramCompiled;
    }
    kvh::HostState& State() { return fHost->State(); }

    std::unique_ptr<kvh::HostSim> fHost;
    std::pair<SInt32, SInt32> fSaved;
};

INSTANTIATE_TEST_SUITE_P(Hosts, FourDVarTest, ::testing::Values(0x0810, 0x1130));

TEST_P(FourDVarTest, ThePrefixMakesAnInterprocessVariableThatTheDeclarationPutsBack) {
    CFourDVar var("<>vWhere", kKindLongint);
    EXPECT_EQ("vWhere", PStr(var.fName));
    EXPECT_TRUE(var.fInterprocess);
    var.Init();
    EXPECT_TRUE(var.fDeclared);
    ASSERT_EQ(1u, State().statements.size());
    // The name is stored without the prefix, so the statement has to add it again; a bare vWhere
    // would declare a process variable.
    EXPECT_EQ("C_LONGINT(<>vWhere)", State().statements[0]);
    auto made = fHost->InterprocessVariable("vWhere");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(kvh::Value::Longint(0), *made);
    var.Init();
    EXPECT_EQ(1u, State().statements.size()) << "declared once";
}

TEST_P(FourDVarTest, TheFlagConstructorKeepsTheNameAndCutsItTo31Characters) {
    // With the third argument the <> is ordinary text: it stays in the name and uses two of the 31
    // characters, leaving 29 for the rest.
    CFourDVar var("<>a_name_well_beyond_thirty_one_characters", kKindText, 0);
    EXPECT_FALSE(var.fInterprocess);
    EXPECT_EQ(31, var.fName[0]);
    EXPECT_EQ("<>a_name_well_beyond_thirty_one", PStr(var.fName));
}

TEST_P(FourDVarTest, DeclarationsFollowTheKind) {
    struct Case {
        short kind;
        const char* statement;
    } cases[] = {{kKindReal, "C_REAL(v)"},
                 {kKindText, "C_TEXT(v)"},
                 {kKindBoolean, "C_BOOLEAN(v)"},
                 {kKindLongint, "C_LONGINT(v)"}};
    for (const Case& c : cases) {
        // An empty log for each case makes the count of 1 below refer to this variable alone.
        State().statements.clear();
        CFourDVar var("v", c.kind);
        var.Init();
        EXPECT_TRUE(var.fDeclared);
        ASSERT_EQ(1u, State().statements.size());
        EXPECT_EQ(c.statement, State().statements[0]);
    }
}

TEST_P(FourDVarTest, AStringVariableIsNeverDeclared) {
    CFourDVar var("vName", kKindString);
    var.Init();
    EXPECT_FALSE(var.fDeclared);
    EXPECT_TRUE(State().statements.empty());
}

TEST_P(FourDVarTest, ACompiledDatabaseDeclaresNothing) {
    SetCompiled();
    CFourDVar var("vCount", kKindLongint);
    var.Init();
    EXPECT_FALSE(var.fDeclared);
    EXPECT_TRUE(State().statements.empty());
}

TEST_P(FourDVarTest, AFailedDeclarationIsTriedAgain) {
    // The failure has to leave fDeclared false; the second Init() on the same object then declares
    // the variable.
    State().tokenizeError = -1;
    CFourDVar var("vCount", kKindLongint);
    var.Init();
    EXPECT_FALSE(var.fDeclared);
    State().tokenizeError = 0;
    var.Init();
    EXPECT_TRUE(var.fDeclared);
}

TEST_P(FourDVarTest, SettersConvertToTheVariablesKind) {
    CFourDVar real("vReal", kKindReal);
    EXPECT_EQ(noErr, real.SetValue(long(3)));
    // The long 3 is stored as a real. In the same way the double 2.0 becomes true because it is
    // not zero, and the last read turns the real back into a long.
    EXPECT_EQ(kvh::Value::Real(3), fHost->ProcessVariable("vReal"));
    CFourDVar flag("vFlag", kKindBoolean);
    EXPECT_EQ(noErr, flag.SetValue(2.0));
    EXPECT_EQ(kvh::Value::Boolean(true), fHost->ProcessVariable("vFlag"));
    long back = 0;
    EXPECT_EQ(noErr, real.GetValue(&back));
    EXPECT_EQ(3, back);
}

TEST_P(FourDVarTest, AConversionErrorIsReturnedWithoutAHostCall) {
    CFourDVar picture("vPicture", kKindPicture);
    // Emptied after construction, so that the zero count below speaks for SetValue() alone.
    fHost->ClearCalls();
    EXPECT_NE(noErr, picture.SetValue(long(1)));
    EXPECT_EQ(0, fHost->CountCalls(20, false) + fHost->CountCalls(-20, false));
    EXPECT_FALSE(fHost->ProcessVariable("vPicture").has_value());
}

TEST_P(FourDVarTest, InterprocessValuesReachTheInterprocessVariable) {
    CFourDVar var("<>vShared", kKindLongint);
    EXPECT_EQ(noErr, var.SetValue(long(12)));
    EXPECT_EQ(kvh::Value::Longint(12), fHost->InterprocessVariable("vShared"));
    long back = 0;
    EXPECT_EQ(noErr, var.GetValue(&back));
    EXPECT_EQ(12, back);
    EXPECT_FALSE(fHost->ProcessVariable("vShared").has_value());
}

TEST_P(FourDVarTest, AnArrayIsCopiedIntoACArrayThatOwnsItsElements) {
    fHost->SetProcessVariable("aNames", kvh::Value::StringArray({"one", "two"}));
    {
        // The array lives in this inner block so that its destructor runs before the last check:
        // elements shared with the host would be gone by then.
        CArray array;
        CFourDVar var("aNames", kKindStringArray);
        EXPECT_EQ(noErr, var.GetOriginalArray(&array));
        EXPECT_EQ(kKindStringArray, array.GetType());
        EXPECT_EQ(2, array.GetArraySize());
        unsigned char element[256];
        // Elements count from 1, so 2 is the last of the two. The buffer has room for a length
        // byte and 255 characters.
        array.At(2, element);
        EXPECT_EQ("two", PStr(element));
    }
    EXPECT_EQ(kvh::Value::StringArray({"one", "two"}), fHost->ProcessVariable("aNames"))
        << "the host's elements outlive the CArray";
}

TEST_P(FourDVarTest, ANonArrayLeavesTheCArrayUnchanged) {
    fHost->SetProcessVariable("vCount", kvh::Value::Longint(3));
    CArray array;
    CFourDVar var("vCount", kKindLongint);
    // A scalar is no error here, so a caller has to look at GetType() to learn whether an array
    // came back.
    EXPECT_EQ(noErr, var.GetOriginalArray(&array));
    EXPECT_EQ(0, array.GetType());
}

} // namespace
