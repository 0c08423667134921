// kvhost scripts: parsing lines into calls, the checks made before a script runs, and running one
// against a stand-in plug-in so variables can be seen flowing from call to call.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "HostScript.h"
#include "HostSim.h"

namespace {

using kvh::ScriptArg;

// A script line and what the parser should make of it. An empty resultVar or command means the
// line has none. kinds and texts run in parallel and need the same length, because the test walks
// both with one index.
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
    // Stops the test on a wrong count, since the loop below indexes line.args by the expected
    // number of arguments.
    ASSERT_EQ(c.kinds.size(), line.args.size()) << c.line;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
        EXPECT_EQ(c.kinds[i], line.args[i].kind) << c.line << " arg " << i;
        // An empty text is not compared. Numbers are checked here by kind alone; their values have
        // a test of their own below.
        if (!c.texts[i].empty()) {
            EXPECT_EQ(c.texts[i], line.args[i].text) << c.line << " arg " << i;
        }
    }
}

// The table covers the optional parts of a line: a result variable, parentheses, spaces, and ';'
// or ',' between arguments. Two slashes inside quotes belong to the text, outside them they start
// a comment. Blank and comment lines are no error: they parse to an empty command.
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
    // Written as a subtraction because C++ reads -2147483648 as a minus applied to 2147483648,
    // which does not fit an int. The two longints are the ends of the 32-bit range, and both must
    // be kept exactly.
    EXPECT_EQ(-2147483647 - 1, line.args[0].longint);
    EXPECT_EQ(2147483647, line.args[1].longint);
    EXPECT_EQ(2.5, line.args[2].real);
    EXPECT_EQ(-0.25, line.args[3].real);
    EXPECT_EQ(3, line.args[4].longint);
}

class HostScriptErrorTest : public ::testing::TestWithParam<const char*> {};

// A refusal has to come with a message, since the runner reports it to the writer of the script.
TEST_P(HostScriptErrorTest, RefusesLine) {
    kvh::ScriptLine line;
    std::string error;
    EXPECT_FALSE(kvh::ParseScriptLine(GetParam(), line, error)) << GetParam();
    EXPECT_FALSE(error.empty());
}

// Each line breaks one rule, among them a missing ":=" or right side, an unclosed parenthesis or
// quote, text after the closing parenthesis, an empty argument, a '$' without a name and a number
// with two points. 99999999999 is refused for not fitting a longint, and 42 because a number is no
// command.
INSTANTIATE_TEST_SUITE_P(Lines, HostScriptErrorTest,
                         ::testing::Values("$err KV_X", "$err:=", ":=KV_X", "KV_X(1;", "KV_X(1 2)",
                                           "KV_X(\"open)", "KV_X(99999999999)", "KV_X() extra", "KV_X($)",
                                           "KV_X(;)", "KV_X(abc+)", "KV_X(1.2.3)", "42", "$ := X"));

// Unlike a script line, a literal that is neither a number nor quoted is taken whole as text.
// Paths therefore need no quotes, and two slashes do not start a comment.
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

// The selectors are the command numbers given to Attach in HostScriptRunTest. params is an array
// of pointers, one for each argument, so writing through p[0] changes the script's variable. The
// answer goes into a pointer-sized slot, which is written in full.
void KV_ENTRY_CALL ScriptPlugin(long selector, void* params, void*, void* result) {
    void** p = static_cast<void**>(params);
    intptr_t* slot = static_cast<intptr_t*>(result);
    switch (selector) {
    case 20:
        *static_cast<SInt32*>(p[0]) = 77;
        *slot = 0;
        break;
    case 21:
        // Kept so that a test can check what the plug-in really received, apart from what it
        // answered.
        gLastUse = *static_cast<SInt32*>(p[0]);
        *slot = gLastUse + 1;
        break;
    case 22: {
        // p[1] is the second parameter, the one Name fills; the first is not read. The string is a
        // Pascal one: the length 2, then the two characters.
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

// Describes a command for Attach. Any flag here means an area, which gets no result kind; a
// command without flags answers with 0x49, the kind that Make's parameter has too.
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
        // The kinds also tell which way a parameter goes. Make's 0x49 must be given a variable, so
        // Make(5) is refused in a test below, while Use's 0x89 accepts a plain number as in
        // Use(1).
        host.Attach(ScriptPlugin, {Command(1, "Area", {}, kCommandIsArea), Command(20, "Make", {0x49}),
                                   Command(21, "Use", {0x89}), Command(22, "Name", {0x98, 0x58})});
    }
    kvh::HostSim host;
    std::ostringstream out, err;
};

// Make puts 77 into $thing, Use reads it back and answers 78, and Name fills $name. The variables
// are created by their first use; nothing declares them.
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
    // The trace shows each call as written, then its answer, then the variables it could fill.
    // $thing appears after Make but not after Use, which only reads it. Without a result variable
    // the answer is shown as "-> 0", and the comment and the blank line leave no trace.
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
    // $never has no value, yet Use reads its argument through a pointer. The runner has to hand it
    // a real longint, which holds 0.
    ASSERT_TRUE(runner.Prepare("$r:=Use($never)\n", "s.4d", err));
    runner.Run();
    EXPECT_EQ(0, gLastUse);
}

} // namespace

namespace {

struct AssignCase {
    const char* line;
    const char* target;
    ScriptArg::Kind kind;
    const char* text; // the variable read or the text assigned, "" for others
};

class HostScriptAssignTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(HostScriptAssignTest, ParsesAssignment) {
    const AssignCase& c = GetParam();
    kvh::ScriptLine line;
    std::string error;
    ASSERT_TRUE(kvh::ParseScriptLine(c.line, line, error)) << c.line << ": " << error;
    EXPECT_EQ(c.target, line.resultVar);
    // An assignment and a call with a result both fill resultVar. They are told apart by this flag
    // and by the command, which stays empty here.
    EXPECT_TRUE(line.assignment) << c.line;
    EXPECT_TRUE(line.command.empty()) << c.line;
    EXPECT_EQ(c.kind, line.value.kind) << c.line;
    if (*c.text) {
        EXPECT_EQ(c.text, line.value.text) << c.line;
    }
}

// A single literal or variable keeps its own kind, while anything joined by '+' becomes an
// Expression. The parser does not work it out: "1+2+$n" stays whole until the line runs. Targets
// may be local, process variables or the answer $0.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostScriptAssignTest,
    ::testing::Values(AssignCase{"$path:=\"Macintosh HD:Movies:out.mov\"", "$path", ScriptArg::Text,
                                 "Macintosh HD:Movies:out.mov"},
                      AssignCase{"$n:=3", "$n", ScriptArg::Longint, ""},
                      AssignCase{"$r := -0.5", "$r", ScriptArg::Real, ""},
                      AssignCase{"$copy:=$n", "$copy", ScriptArg::Variable, "$n"},
                      AssignCase{"gKVCallScript:=$n", "gKVCallScript", ScriptArg::Variable, "$n"},
                      AssignCase{"$0:=\"a\"+String($1)", "$0", ScriptArg::Expression, ""},
                      AssignCase{"$t:=1+2+$n", "$t", ScriptArg::Expression, ""}));

TEST(HostScriptParse, NamesOfSeveralWordsAndBareWordsAreRead) {
    kvh::ScriptLine line;
    std::string error;
    ASSERT_TRUE(kvh::ParseScriptLine("POST CLICK(10;20;Shift key mask)", line, error)) << error;
    EXPECT_EQ("POST CLICK", line.command);
    ASSERT_EQ(3u, line.args.size());
    // "Shift key mask" is several words, so it cannot be a variable and is left as an expression.
    // The single word in the next line is read as a variable, even without a '$'.
    EXPECT_EQ(ScriptArg::Expression, line.args[2].kind);
    ASSERT_TRUE(kvh::ParseScriptLine("KV_X(gKVEventWhat)", line, error)) << error;
    EXPECT_EQ(ScriptArg::Variable, line.args[0].kind);
    EXPECT_EQ("gKVEventWhat", line.args[0].text);
    // A name without parameters on the right of ":=" is left for the runner to tell apart.
    ASSERT_TRUE(kvh::ParseScriptLine("$w:=gKVEventWhat", line, error)) << error;
    EXPECT_EQ("gKVEventWhat", line.command);
    // Records that no parentheses were written, which is what lets the runner treat the name as a
    // variable instead of a call.
    EXPECT_FALSE(line.parens);
    // Several words are allowed in a command's name but not in the target of an assignment.
    EXPECT_FALSE(kvh::ParseScriptLine("two words:=3", line, error));
}

// Methods against the stand-in plug-in: what a method prints, its parameters, the process variables
// it reads and its answer, as the plug-in's call of a method would see them.
class HostScriptMethodTest : public HostScriptRunTest {
protected:
    // Looks the method up by name in the host's list and calls it with ready values, so no script
    // line is involved. An unknown name uses ADD_FAILURE because ASSERT macros cannot be used in a
    // function that returns a value.
    kvh::Value CallAsThePlugInDoes(const std::string& name, const std::vector<kvh::Value>& parameters) {
        for (auto& m : host.State().methods)
            if (m.first == name) return m.second(parameters);
        ADD_FAILURE() << "no method " << name;
        return kvh::Value();
    }
};

TEST_F(HostScriptMethodTest, AMethodReadsItsParametersAndProcessVariablesAndAnswersZeroDollar) {
    kvh::ScriptRunner runner(host, out);
    ASSERT_TRUE(runner.AddMethod("OnEvent",
                                 "// an event method\n"
                                 "ALERT(\"event \"+String($3)+\" what \"+String(gKVEventWhat))\n"
                                 "$0:=$3+1\n"
                                 "gKVCallScript:=True\n",
                                 "OnEvent.4dm", err))
        << err.str();
    // Set before the call because the method reads it while running. The third parameter is 8, so
    // $0 becomes 9, and the ALERT shows both 8 and the 1 set here.
    host.SetProcessVariable("gKVEventWhat", kvh::Value::Longint(1));
    EXPECT_EQ(kvh::Value::Longint(9),
              CallAsThePlugInDoes(
                  "OnEvent", {kvh::Value::Longint(100), kvh::Value::Longint(200), kvh::Value::Longint(8)}));
    EXPECT_EQ(kvh::Value::Boolean(true), host.ProcessVariable("gKVCallScript").value_or(kvh::Value()));
    // The trace has the call with its parameters, the ALERT and the answer. Setting gKVCallScript
    // leaves no line, so that effect is checked through the host above.
    EXPECT_EQ("  OnEvent(100;200;8)\n"
              "    ALERT: event 8 what 1\n"
              "    $0 = 9\n",
              out.str());
}

TEST_F(HostScriptMethodTest, AnAssignmentFillsAnInOutParameterBeforeTheCall) {
    kvh::ScriptRunner runner(host, out);
    ASSERT_TRUE(runner.Prepare("$n:=41\n"
                               "$r:=Use($n)\n"
                               "$copy:=$r\n"
                               "$m:=Twice(3)\n"
                               "$text:=\"n is \"+String($n)+\" \"+String(0.5)\n"
                               "ALERT($text)\n",
                               "s.4d", err) == false);
    // Twice is not known yet: methods are loaded before the script.
    EXPECT_NE(std::string::npos, err.str().find("s.4d:4: unknown command Twice")) << err.str();
    // Empties the stream of the expected fault, so a message shown below belongs to the second
    // attempt.
    err.str("");
    ASSERT_TRUE(runner.AddMethod("Twice", "$0:=$1+$1\n", "Twice.4dm", err)) << err.str();
    ASSERT_TRUE(runner.Prepare("$n:=41\n"
                               "$r:=Use($n)\n"
                               "$copy:=$r\n"
                               "$m:=Twice(3)\n"
                               "$text:=\"n is \"+String($n)+\" \"+String(0.5)\n"
                               "ALERT($text)\n",
                               "s.4d", err))
        << err.str();
    runner.Run();
    // $n is 41 when Use is called, so Use answers 42, which passes through $r to $copy. Twice adds
    // 3 to itself.
    EXPECT_EQ(41, gLastUse);
    EXPECT_EQ(kvh::Value::Longint(42), runner.Variables()["$copy"]);
    EXPECT_EQ(kvh::Value::Longint(6), runner.Variables()["$m"]);
    EXPECT_NE(std::string::npos, out.str().find("ALERT($text)\n  ALERT: n is 41 0.5\n")) << out.str();
    // A method called from a script is traced inside the calling line: its call is indented by
    // four spaces, its answer by six, and the caller's own result returns to two.
    EXPECT_NE(std::string::npos, out.str().find("$m:=Twice(3)\n    Twice(3)\n      $0 = 6\n  $m = 6\n"))
        << out.str();
}

TEST_F(HostScriptMethodTest, MethodsAreLoadedFromTheProjectsMethodsFolder) {
    char pattern[] = "/tmp/kv-methods-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string folder = pattern;
    std::filesystem::create_directories(folder + "/Methods");
    // First calls a method from another file, so a name used in one file may be defined in a
    // different one. The stream is a temporary that closes at the end of the statement, so the
    // file is complete before it is loaded.
    std::ofstream(folder + "/Methods/First.4dm") << "$0:=Second($1)+1\n";
    std::ofstream(folder + "/Methods/Second.4dm") << "$0:=$1*2\n"; // '*' is no operator here
    std::ofstream(folder + "/Methods/notes.txt") << "not a method\n";
    kvh::ScriptRunner runner(host, out);
    // One faulty method makes the whole load fail, and the message names its file and line.
    EXPECT_FALSE(runner.LoadMethods(folder, err));
    EXPECT_NE(std::string::npos, err.str().find("Second.4dm:1: ")) << err.str();
    std::ofstream(folder + "/Methods/Second.4dm") << "$0:=$1+$1\n";
    err.str("");
    kvh::ScriptRunner again(host, out);
    // This load succeeds with notes.txt still in the folder. Its words would not parse as a
    // method, so files without the .4dm ending are passed over.
    ASSERT_TRUE(again.LoadMethods(folder, err)) << err.str();
    ASSERT_TRUE(again.Prepare("$x:=First(5)\n", "s.4d", err)) << err.str();
    again.Run();
    // Second answers 5 + 5 = 10 and First adds 1.
    EXPECT_EQ(kvh::Value::Longint(11), again.Variables()["$x"]);
    std::filesystem::remove_all(folder);
}

TEST_F(HostScriptMethodTest, AMethodThatCallsItselfForeverIsStopped) {
    kvh::ScriptRunner runner(host, out);
    ASSERT_TRUE(runner.AddMethod("Loop", "$0:=Loop($1)\n", "Loop.4dm", err)) << err.str();
    // The calls end at a depth limit instead of exhausting the stack, and the answer is then an
    // empty Value rather than a number.
    EXPECT_EQ(kvh::Value(), CallAsThePlugInDoes("Loop", {kvh::Value::Longint(1)}));
    EXPECT_NE(std::string::npos, out.str().find("error: methods call each other too deep"))
        << out.str().substr(0, 400);
}

} // namespace

namespace {

// If (condition) ... Else ... End if, with 4D's comparisons, in scripts and methods.
class HostScriptBlockTest : public HostScriptMethodTest {};

TEST_F(HostScriptBlockTest, ConditionsChooseTheLinesThatRun) {
    kvh::ScriptRunner runner(host, out);
    // $0 is set to 0 first, so a code that meets neither condition still has an answer. The inner
    // If has no Else, and its End if must close it without ending the outer block.
    ASSERT_TRUE(runner.AddMethod("OnEvent",
                                 "$0:=0\n"
                                 "If ($3=3)\n"
                                 "    $0:=1 // the play is skipped\n"
                                 "Else\n"
                                 "    If ($3>=16)\n"
                                 "        $0:=2\n"
                                 "    End if\n"
                                 "End if\n",
                                 "OnEvent.4dm", err))
        << err.str();
    struct Case {
        SInt32 code, answer;
    } cases[] = {{3, 1}, {1, 0}, {16, 2}, {24, 2}, {15, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(kvh::Value::Longint(c.answer),
                  CallAsThePlugInDoes("OnEvent", {kvh::Value::Longint(1), kvh::Value::Longint(2),
                                                  kvh::Value::Longint(c.code)}))
            << c.code;
}

TEST_F(HostScriptBlockTest, ComparisonsAreOf4DNumbersAndTexts) {
    kvh::ScriptRunner runner(host, out);
    // The ":=" ends the target, and a later '=' compares. 2 and 2.0 are equal although one is a
    // longint and the other a real, and '#' means "not equal". In "1+1>1" the sum comes first, so
    // 2 > 1 is true.
    ASSERT_TRUE(runner.Prepare("$a:=2=2.0\n"
                               "$b:=\"\xC3\xA9t\xC3\xA9\"=\"ETE\"\n"
                               "$c:=3#3\n"
                               "$d:=\"a\"<\"b\"\n"
                               "$e:=1+1>1\n"
                               "$f:=5<=4\n",
                               "s.4d", err))
        << err.str();
    runner.Run();
    auto& v = runner.Variables();
    EXPECT_EQ(kvh::Value::Boolean(true), v["$a"]);
    EXPECT_EQ(kvh::Value::Boolean(true), v["$b"]) << "texts compare without case or accents";
    EXPECT_EQ(kvh::Value::Boolean(false), v["$c"]);
    EXPECT_EQ(kvh::Value::Boolean(true), v["$d"]);
    EXPECT_EQ(kvh::Value::Boolean(true), v["$e"]);
    EXPECT_EQ(kvh::Value::Boolean(false), v["$f"]);
}

TEST_F(HostScriptBlockTest, BlocksThatDoNotMatchAreFaultsWithTheirLine) {
    kvh::ScriptRunner runner(host, out);
    EXPECT_FALSE(runner.Prepare("If (1)\n"
                                "Else\n"
                                "Else\n"
                                "End if\n"
                                "End if\n"
                                "If\n"
                                "If (1)\n",
                                "s.4d", err));
    std::string e = err.str();
    EXPECT_NE(std::string::npos, e.find("s.4d:3: Else without If")) << e;
    EXPECT_NE(std::string::npos, e.find("s.4d:5: End if without If")) << e;
    EXPECT_NE(std::string::npos, e.find("s.4d:6: If takes one condition")) << e;
    EXPECT_NE(std::string::npos, e.find("s.4d:7: If without End if")) << e;
}

} // namespace
