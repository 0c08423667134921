// kvhost scripts: parsing lines into calls, the checks made before a script runs, and running one
// against a stand-in plug-in so variables can be seen flowing from call to call.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "HostScript.h"
#include "HostSim.h"

namespace {

using kvh::ScriptArg;

struct ParseCase {
    const char* line;
    const char* resultVar;
    const char* command;
    std::vector<ScriptArg::Kind> kinds;
    std::vector<std::string> texts; // variable names or texts, "" for numbers
};

class HostScriptParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HostScriptParseTest, ParsesLine) {
    const ParseCase& c = GetParam();
    kvh::ScriptLine line;
    std::string error;
    ASSERT_TRUE(kvh::ParseScriptLine(c.line, line, error)) << c.line << ": " << error;
    EXPECT_EQ(c.resultVar, line.resultVar);
    EXPECT_EQ(c.command, line.command);
    ASSERT_EQ(c.kinds.size(), line.args.size()) << c.line;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
        EXPECT_EQ(c.kinds[i], line.args[i].kind) << c.line << " arg " << i;
        if (!c.texts[i].empty()) {
            EXPECT_EQ(c.texts[i], line.args[i].text) << c.line << " arg " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostScriptParseTest,
    ::testing::Values(
        ParseCase{"$err:=KV_GetVersion($short;$long)",
                  "$err",
                  "KV_GetVersion",
                  {ScriptArg::Variable, ScriptArg::Variable},
                  {"$short", "$long"}},
        ParseCase{"KV_FreeMovie($movie)", "", "KV_FreeMovie", {ScriptArg::Variable}, {"$movie"}},
        ParseCase{"  $e := KV_Play( $area ; 0.5 )  ",
                  "$e",
                  "KV_Play",
                  {ScriptArg::Variable, ScriptArg::Real},
                  {"$area", ""}},
        ParseCase{"KV_Stop", "", "KV_Stop", {}, {}}, ParseCase{"KV_Stop()", "", "KV_Stop", {}, {}},
        ParseCase{
            "X(\"say \\\"hi\\\"\";-12)", "", "X", {ScriptArg::Text, ScriptArg::Longint}, {"say \"hi\"", ""}},
        ParseCase{"X(\"a//b\") // the comment goes", "", "X", {ScriptArg::Text}, {"a//b"}},
        ParseCase{
            "X(\"\xC3\xA9t\xC3\xA9\")", "", "X", {ScriptArg::Text}, {"\x8Et\x8E"}}, // UTF-8 to Mac Roman
        ParseCase{"X(1,2)", "", "X", {ScriptArg::Longint, ScriptArg::Longint}, {"", ""}},
        ParseCase{"   // only a comment", "", "", {}, {}}, ParseCase{"", "", "", {}, {}},
        ParseCase{"\t \r", "", "", {}, {}}));

TEST(HostScriptParse, NumbersKeepTheirKindAndValue) {
    kvh::ScriptLine line;
    std::string error;
    ASSERT_TRUE(kvh::ParseScriptLine("X(-2147483648;2147483647;2.5;-.25;+3)", line, error)) << error;
    EXPECT_EQ(-2147483647 - 1, line.args[0].longint);
    EXPECT_EQ(2147483647, line.args[1].longint);
    EXPECT_EQ(2.5, line.args[2].real);
    EXPECT_EQ(-0.25, line.args[3].real);
    EXPECT_EQ(3, line.args[4].longint);
}

class HostScriptErrorTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostScriptErrorTest, RefusesLine) {
    kvh::ScriptLine line;
    std::string error;
    EXPECT_FALSE(kvh::ParseScriptLine(GetParam(), line, error)) << GetParam();
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, HostScriptErrorTest,
                         ::testing::Values("$err KV_X", "$err:=", ":=KV_X", "KV_X(1;", "KV_X(1 2)",
                                           "KV_X(\"open)", "KV_X(99999999999)", "KV_X() extra", "KV_X($)",
                                           "KV_X(;)", "KV_X(abc)", "KV_X(1.2.3)", "42", "$ := X"));

TEST(HostScriptLiteral, LiteralsBecomeValues) {
    EXPECT_EQ(kvh::Value::Longint(12), kvh::ParseLiteral("12"));
    EXPECT_EQ(kvh::Value::Real(0.5), kvh::ParseLiteral("0.5"));
    EXPECT_EQ(kvh::Value::Text("quoted"), kvh::ParseLiteral("\"quoted\""));
    EXPECT_EQ(kvh::Value::Text("Disk:clip.mov"), kvh::ParseLiteral("Disk:clip.mov"));
    EXPECT_EQ(kvh::Value::Text("http://x/y"), kvh::ParseLiteral("http://x/y"));
}

// A stand-in plug-in with three commands: Make writes 77 into its longint, Use answers its longint
// plus one, Name writes a string.
SInt32 gLastUse = 0;

void KV_ENTRY_CALL ScriptPlugin(SInt32 selector, void* params, void*, void* result) {
    void** p = static_cast<void**>(params);
    intptr_t* slot = static_cast<intptr_t*>(result);
    switch (selector) {
    case 20:
        *static_cast<SInt32*>(p[0]) = 77;
        *slot = 0;
        break;
    case 21:
        gLastUse = *static_cast<SInt32*>(p[0]);
        *slot = gLastUse + 1;
        break;
    case 22: {
        UInt8* s = static_cast<UInt8*>(p[1]);
        s[0] = 2;
        s[1] = 'o';
        s[2] = 'k';
        *slot = 0;
        break;
    }
    default:
        break;
    }
}

kvh::CommandInfo Command(SInt16 number, const char* name, std::vector<UInt8> kinds, UInt32 flags = 0) {
    kvh::CommandInfo c;
    c.number = number;
    c.name = name;
    c.kinds = kinds;
    c.resultKind = flags ? 0 : 0x49;
    c.flags = flags;
    return c;
}

class HostScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.State().unicodeStrings = false; // this test's plug-in reads and writes classic strings
        host.Attach(ScriptPlugin, {Command(1, "Area", {}, kCommandIsArea), Command(20, "Make", {0x49}),
                                   Command(21, "Use", {0x89}), Command(22, "Name", {0x98, 0x58})});
    }
    kvh::HostSim host;
    std::ostringstream out, err;
};

TEST_F(HostScriptRunTest, VariablesFlowFromCallToCall) {
    kvh::ScriptRunner runner(host, out);
    ASSERT_TRUE(runner.Prepare("// make one, then use it\n"
                               "$err:=Make($thing)\n"
                               "\n"
                               "$next:=Use($thing)\n"
                               "Name(\"in\";$name)\n",
                               "s.4d", err))
        << err.str();
    runner.Run();
    EXPECT_EQ(77, gLastUse);
    EXPECT_EQ(kvh::Value::Longint(78), runner.Variables()["$next"]);
    EXPECT_EQ(kvh::Value::String("ok"), runner.Variables()["$name"]);
    EXPECT_EQ("$err:=Make($thing)\n"
              "  $err = 0\n"
              "  $thing = 77\n"
              "$next:=Use($thing)\n"
              "  $next = 78\n"
              "Name(\"in\";$name)\n"
              "  -> 0\n"
              "  $name = \"ok\"\n",
              out.str());
}

TEST_F(HostScriptRunTest, FaultsAreReportedWithFileAndLineBeforeAnythingRuns) {
    kvh::ScriptRunner runner(host, out);
    EXPECT_FALSE(runner.Prepare("Use(1)\n"
                                "Nope(1)\n"
                                "Use(1;2)\n"
                                "Make(5)\n"
                                "Area\n"
                                "Use(\n",
                                "bad.4d", err));
    std::string e = err.str();
    EXPECT_NE(std::string::npos, e.find("bad.4d:2: unknown command Nope")) << e;
    EXPECT_NE(std::string::npos, e.find("bad.4d:3: Use takes 1 parameter, not 2")) << e;
    EXPECT_NE(std::string::npos, e.find("bad.4d:4: parameter 1 of Make must be a variable")) << e;
    EXPECT_NE(std::string::npos, e.find("bad.4d:5: Area is an area command")) << e;
    EXPECT_NE(std::string::npos, e.find("bad.4d:6: ")) << e;
    EXPECT_EQ(std::string::npos, e.find("bad.4d:1:")) << e;
    EXPECT_TRUE(out.str().empty());
}

TEST_F(HostScriptRunTest, AnUnsetVariableStartsEmpty) {
    kvh::ScriptRunner runner(host, out);
    ASSERT_TRUE(runner.Prepare("$r:=Use($never)\n", "s.4d", err));
    runner.Run();
    EXPECT_EQ(0, gLastUse);
}

} // namespace
