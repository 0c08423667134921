// The host simulator's process, method and statement selectors called directly with hand-made
// blocks: the answers they give, what they record, and how they refuse bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacMemory.h"

namespace {

// Host selectors are called here as a plug-in would call them: a test fills a parameter block,
// calls one of the two entries, and reads the answer from the block, the return value or the
// recorded HostState. Classic uses pb and V11 uses eb; both blocks keep their contents between
// calls, so leftovers carry over unless a test clears them. Statements take two steps, since
// Tokenize yields a handle that selector 83 runs or Evaluate turns into a value. Token and text
// handles belong to the test, which disposes of them.
std::string PString(const UInt8* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length takes a single byte, so the text may be at most 255 characters. No terminator is
// written.
void SetPString(UInt8* p, const std::string& s) {
    p[0] = UInt8(s.size());
    std::memcpy(p + 1, s.data(), s.size());
}

// PtrToHand makes a new handle with a copy of the characters, which the caller has to dispose of.
Handle TextHandle(const std::string& s) {
    Handle h = nullptr;
    EXPECT_EQ(noErr, PtrToHand(s.data(), &h, long(s.size())));
    return h;
}

class HostProcessTest : public ::testing::Test {
protected:
    // Zeroed blocks let a test leave a field unset to stand for a null pointer or an absent
    // procedure.
    void SetUp() override {
        std::memset(&pb, 0, sizeof pb);
        std::memset(&eb, 0, sizeof eb);
    }
    SInt32 Classic(SInt32 selector) { return kvh_HostEntry(selector, &pb); }
    SInt32 V11(SInt32 selector) { return kvh_HostEntry11(selector, &eb); }

    // Tokenizes a statement; the token handle or null (the error in pb.error).
#if !defined(KV_TARGET_WIN64)
    Handle Tokenize(const std::string& statement) {
        Handle text = TextHandle(statement);
        std::memset(&pb, 0, sizeof pb);
        pb.handle = text;
        Classic(82);
        // The text is needed only during the call; the tokens come back in a handle of their own
        // through param1.
        DisposeHandle(text);
        return pb.error ? nullptr : reinterpret_cast<Handle>(intptr_t(pb.param1));
    }
    // Evaluates a token handle into `result` (the error in pb.error).
    SInt32 Evaluate(Handle tokens, ValueBlock* result) {
        std::memset(&pb, 0, sizeof pb);
        pb.handle = tokens;
        // The host writes the value straight into the caller's ValueBlock, whose address fits the
        // 32-bit field in this build.
        pb.param1 = SInt32(intptr_t(result));
        return Classic(-84);
    }
#else
    // The classic block's 32-bit param1 cannot hold a 64-bit address: the 64-bit build tokenizes and
    // evaluates on the version-11 entry, and keeps a copy of the host's tokens as the plug-in does.
    Handle Tokenize(const std::string& statement) {
        std::vector<UniChar> units(statement.begin(), statement.end());
        // Selector -612 gets only an address and no length, so the units need a closing zero.
        units.push_back(0);
        std::memset(&eb, 0, sizeof eb);
        eb.classic.handle = units.data();
        V11(-612);
        // Saved because the block is cleared before the next call, while the host string is needed
        // for tokenizing and again for its release.
        FDStringBlock made = eb.fdString;
        std::memset(&eb, 0, sizeof eb);
        eb.fdString = made;
        V11(-82);
        std::memset(&pb, 0, sizeof pb);
        // Copied over so that tests find the error in pb whichever entry did the work.
        pb.error = eb.classic.error;
        Handle hostTokens = reinterpret_cast<Handle>(intptr_t(eb.classic.param1));
        eb.fdString = made;
        // The string is released before the error is looked at, so a statement that fails to
        // tokenize leaves none behind.
        V11(-614);
        if (pb.error || !hostTokens) return nullptr;
        Handle copy = hostTokens;
        // HandToHand replaces the handle in copy with a new one holding the same bytes. Without it
        // the caller would dispose of the handle that goes back to the host below.
        EXPECT_EQ(noErr, HandToHand(&copy));
        std::memset(&eb, 0, sizeof eb);
        eb.classic.param1 = 2;
        eb.classic.handle = hostTokens;
        V11(-434);
        return copy;
    }
    SInt32 Evaluate(Handle tokens, ValueBlock* result) {
        std::memset(&eb, 0, sizeof eb);
        eb.classic.handle = tokens;
        eb.classic.param1 = intptr_t(result);
        SInt32 answer = V11(-84);
        pb.error = eb.classic.error;
        return answer;
    }
#endif

    kvh::HostSim host;
    alignas(8) ParameterBlock pb;
    alignas(8) FDEngineBlock eb;
};

TEST_F(HostProcessTest, ProcessNamesComeInTheStringOrTheUnicodeName) {
    // Mac Roman 8E is an e with an acute accent. The classic entry returns that byte unchanged,
    // while the version-11 entry converts the name, so the accented letter is unit 3, after C, a
    // and f.
    host.State().processes.push_back({2, "Caf\x8E", -1});
    pb.param1 = 2;
    EXPECT_EQ(0, Classic(94));
    EXPECT_EQ("Caf\x8E", PString(pb.string));
    EXPECT_EQ(-1, pb.param2);
    eb.classic.param1 = 2;
    EXPECT_EQ(0, V11(-94));
    EXPECT_EQ(0x00E9, eb.uniString[3]) << "Mac Roman e acute as UTF-16";
    EXPECT_EQ(0, eb.uniString[4]);
    pb.param1 = 9;
    EXPECT_EQ(-1, Classic(94)) << "no such process";
}

TEST_F(HostProcessTest, CountsGiveAllAndActiveProcesses) {
    // This joins the one process the host starts with. Its state of -3 keeps it out of the active
    // count, giving 2 in all and 1 active.
    host.State().processes.push_back({2, "Ending", -3});
    EXPECT_EQ(0, Classic(95));
    EXPECT_EQ(2, pb.param1);
    EXPECT_EQ(1, pb.param2);
}

TEST_F(HostProcessTest, SteeringRequestsAreRecorded) {
    host.State().processes.push_back({2, "Worker", 0});
    // Stays in eb for the three version-11 calls that follow, so they all steer process 2. The
    // classic block needs its own copy further down.
    eb.classic.param1 = 2;
    EXPECT_EQ(0, V11(-87));
    eb.classic.param2 = 60;
    EXPECT_EQ(0, V11(-89));
    EXPECT_EQ(0, V11(-97));
    pb.param1 = 2;
    EXPECT_EQ(0, Classic(88));
    EXPECT_EQ(0, Classic(-87)) << "freezing uses -87 on the classic entry too";
    const kvh::HostState& s = host.State();
    EXPECT_EQ(2, s.frozenProcess);
    EXPECT_EQ(2, s.unfrozenProcess);
    EXPECT_EQ(2, s.sleepingProcess);
    EXPECT_EQ(60, s.sleepDuration);
    EXPECT_EQ(2, s.frontProcess);
    pb.param1 = 7;
    EXPECT_EQ(-1, Classic(97)) << "no such process";
}

TEST_F(HostProcessTest, DyingFlagAndYieldsOnBothEntries) {
    host.State().processDying = true;
    EXPECT_EQ(0, Classic(-414));
    EXPECT_EQ(1, pb.flag);
    EXPECT_EQ(0, V11(-414));
    EXPECT_EQ(1, eb.classic.flag);
    Classic(93);
    V11(-93);
    V11(-122);
    // One plain yield from each entry makes 2; selector -122 goes to a separate counter.
    EXPECT_EQ(2, host.State().yields);
    EXPECT_EQ(1, host.State().absoluteYields);
}

TEST_F(HostProcessTest, ANewProcessWithoutAProcedureIsRefused) {
    // The zeroed block names no procedure, and the refused request must leave the process list at
    // its single starting entry.
    EXPECT_EQ(-50, Classic(158));
    EXPECT_EQ(1u, host.State().processes.size());
}

TEST_F(HostProcessTest, MainThreadExecutionNeedsAProcedure) {
    EXPECT_EQ(-50, V11(-663));
    int data = 0;
    // The plus sign turns the lambda into a plain function pointer, which the cast needs. That
    // works only because the lambda captures nothing, so its data travels through mainThreadData.
    eb.mainThreadProc = reinterpret_cast<void*>(+[](void* d) { *static_cast<int*>(d) = 5; });
    eb.mainThreadData = &data;
    EXPECT_EQ(0, V11(-663));
    // The procedure has finished by the time the call returns, which is why a local variable can
    // serve as its data.
    EXPECT_EQ(5, data);
    EXPECT_EQ(-1, Classic(-663)) << "a version-11 operation";
}

TEST_F(HostProcessTest, CommandNamesComeInTheString) {
    pb.shortValue = 388;
    EXPECT_EQ(0, Classic(-507));
    EXPECT_EQ("Form event", PString(pb.string));
    pb.shortValue = 9999;
    EXPECT_EQ(-1, Classic(-507));
}

TEST_F(HostProcessTest, MethodsAreFoundByNameAndCalledWithTheirValues) {
    host.AddMethod("Twice",
                   [](const std::vector<kvh::Value>& p) { return kvh::Value::Real(2 * p.at(0).real); });
    // Written in capitals on purpose: the lookup ignores case and answers with the ID, 1 for the
    // first method added. An unknown name gives 0 in param1.
    SetPString(pb.name, "TWICE");
    EXPECT_EQ(0, Classic(117));
    EXPECT_EQ(1, pb.param1);
    SetPString(pb.name, "Thrice");
    Classic(117);
    EXPECT_EQ(0, pb.param1);

    // Slot 0 receives the result and the arguments follow from slot 1, so one argument needs two
    // blocks.
    Handle values = NewHandleClear(2 * sizeof(ValueBlock));
    ValueBlock* v = reinterpret_cast<ValueBlock*>(*values);
    v[0].fKind = kKindUndefined;
    v[1].fKind = kKindReal;
    v[1].u.fReal = 1.5;
    std::memset(&pb, 0, sizeof pb);
    // param1 takes the method ID found above and param2 the number of arguments, not counting the
    // result slot.
    pb.param1 = 1;
    pb.param2 = 1;
    pb.handle = values;
    EXPECT_EQ(0, Classic(-118));
    // The handle is dereferenced again because its block may have moved during the call. Twice 1.5
    // gives 3.0 in slot 0.
    v = reinterpret_cast<ValueBlock*>(*values);
    EXPECT_EQ(kKindReal, SInt8(v[0].fKind));
    EXPECT_DOUBLE_EQ(3.0, double(v[0].u.fReal));
    pb.param1 = 2;
    EXPECT_EQ(-1, Classic(-118)) << "no method of that ID";
    DisposeHandle(values);
}

TEST_F(HostProcessTest, TokenizingChecksTheSyntax) {
    // Among these are a parenthesis left open after the name, one left open after an argument, a
    // string without its closing quote, and text following a complete call.
    const char* bad[] = {"", "Form event(", "F(1;", "\"open", "F(1) x"};
    for (const char* statement : bad) {
        EXPECT_EQ(nullptr, Tokenize(statement)) << statement;
        EXPECT_EQ(-1, pb.error) << statement;
    }
    Handle tokens = Tokenize("SHOW PROCESS ( 3 )");
    ASSERT_NE(nullptr, tokens);
    // Tokenize leaves its own values in pb, so it is cleared before the tokens are run.
    std::memset(&pb, 0, sizeof pb);
    pb.handle = tokens;
    EXPECT_EQ(0, Classic(83));
    // The blanks survive, so tokens keep the statement's text as it was written.
    EXPECT_EQ("SHOW PROCESS ( 3 )", host.State().statements.back());
    DisposeHandle(tokens);
}

TEST_F(HostProcessTest, RunningWhatIsNotATokenHandleIsRefused) {
    // A valid handle that holds plain text instead of tokens: the host has to tell them apart and
    // must record no statement.
    Handle text = TextHandle("SHOW PROCESS(3)");
    pb.handle = text;
    EXPECT_EQ(-50, Classic(83));
    EXPECT_TRUE(host.State().statements.empty());
    DisposeHandle(text);
}

TEST_F(HostProcessTest, DeclarationsMakeVariablesOfTheirKind) {
    // The <> prefix marks an interprocess variable. It is not part of the name, so the lookup
    // below asks for vShared alone.
    Handle tokens = Tokenize("C_TEXT(vText;<>vShared)");
    ASSERT_NE(nullptr, tokens);
    pb.handle = tokens;
    EXPECT_EQ(0, Classic(83));
    EXPECT_EQ(kvh::Value::Text(""), host.ProcessVariable("vText"));
    EXPECT_EQ(kvh::Value::Text(""), host.InterprocessVariable("vShared"));
    DisposeHandle(tokens);
    // The value exists before the declaration runs, so it would be lost if declaring always reset
    // the variable.
    host.SetProcessVariable("vKept", kvh::Value::Text("kept"));
    tokens = Tokenize("C_TEXT(vKept)");
    pb.handle = tokens;
    EXPECT_EQ(0, Classic(83));
    EXPECT_EQ(kvh::Value::Text("kept"), host.ProcessVariable("vKept"))
        << "a declared variable keeps its value";
    DisposeHandle(tokens);
}

TEST_F(HostProcessTest, FunctionsAnswerConfiguredCommandsMethodsAndVariables) {
    host.State().commandAnswers["Current user"] = kvh::Value::Text("Designer");
    host.AddMethod("Add", [](const std::vector<kvh::Value>& p) {
        return kvh::Value::Longint(p.at(0).longint + p.at(1).longint);
    });
    host.SetProcessVariable("vSix", kvh::Value::Longint(6));
    struct Case {
        const char* statement;
        kvh::Value expected;
    } cases[] = {{"Current user", kvh::Value::Text("Designer")},
                 {"Add(vSix;Add(1;2))", kvh::Value::Longint(9)},
                 {"vSix", kvh::Value::Longint(6)},
                 {"\"quoted\"", kvh::Value::Text("quoted")},
                 {"2.5", kvh::Value::Real(2.5)}};
    // The nested case evaluates inside out: Add(1;2) gives 3, then vSix adds 6 for a result of 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Handle tokens = Tokenize(c.statement);
        ASSERT_NE(nullptr, tokens);
        ValueBlock result{};
        EXPECT_EQ(0, Evaluate(tokens, &result));
        if (c.expected.kind == kvh::ValueKind::Text) {
            // Has to stop the test on a mismatch, because the next lines use the union as a text
            // handle.
            ASSERT_EQ(kKindText, SInt8(result.fKind));
            EXPECT_EQ(std::string(c.expected.text),
                      std::string(*result.u.fText.fHandle, size_t(result.u.fText.fLength)));
            // A text result comes in a handle that the receiver must dispose of; the numeric kinds
            // lie in the block itself.
            DisposeHandle(result.u.fText.fHandle);
        } else if (c.expected.kind == kvh::ValueKind::Longint) {
            EXPECT_EQ(kKindLongint, SInt8(result.fKind));
            EXPECT_EQ(c.expected.longint, SInt32(result.u.fLongint));
        } else {
            EXPECT_EQ(kKindReal, SInt8(result.fKind));
        }
        DisposeHandle(tokens);
    }
    // Tokenizing checks syntax and not names, so an unknown function still yields tokens and is
    // refused only when evaluated.
    Handle unknown = Tokenize("Nobody(1)");
    ASSERT_NE(nullptr, unknown);
    ValueBlock result{};
    EXPECT_EQ(-1, Evaluate(unknown, &result)) << "not a command, method or variable";
    DisposeHandle(unknown);
}

TEST_F(HostProcessTest, ExecutingOnTheVersion11EntryReadsAHostString) {
    std::vector<UniChar> units;
    for (char c : std::string("SHOW PROCESS(4)"))
        units.push_back(UniChar(c));
    units.push_back(0);
    eb.classic.handle = units.data();
    ASSERT_EQ(0, V11(-612));
    FDStringBlock made = eb.fdString;
    std::memset(&eb, 0, sizeof eb);
    // The host string is the one thing selector -30 needs here; the rest of the block stays zero.
    eb.fdString = made;
    EXPECT_EQ(0, V11(-30));
    EXPECT_EQ("SHOW PROCESS(4)", host.State().statements.back());
    eb.fdString = made;
    V11(-614);
    // Clears the released string out of the block, so the next call finds no host string and must
    // answer -50.
    std::memset(&eb, 0, sizeof eb);
    EXPECT_EQ(-50, V11(-30)) << "not a host string";
}

TEST_F(HostProcessTest, ExecFuncFillsTheLongintOrTheReal) {
    host.SetProcessVariable("vRatio", kvh::Value::Real(7.75));
    Handle text = TextHandle("vRatio");
    pb.handle = text;
#if !defined(KV_TARGET_WIN64)
    ValueBlock result{};
    // The caller sets the kind beforehand to say which field it wants filled. The real 7.75 then
    // arrives in the longint as 7, cut off and not rounded to 8.
    result.fKind = kKindLongint;
    pb.param1 = SInt32(intptr_t(&result));
    EXPECT_EQ(0, Classic(31));
    EXPECT_EQ(7, SInt32(result.u.fLongint));
#endif
    // (The 64-bit plug-in evaluates no expression: its classic block could not carry the value's
    // address, so only the refusal is its road.)
    pb.param1 = 0;
    EXPECT_EQ(-50, Classic(31)) << "no value to fill";
    DisposeHandle(text);
}

} // namespace
