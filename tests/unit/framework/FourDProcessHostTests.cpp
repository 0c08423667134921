// The process, method and statement wrappers over the host simulator, on both sides of the
// version-11 gate: processes started and found, methods called by ID, statements built from the
// host's command names and evaluated.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "HostSim.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/ValueBlock.h"

namespace {

// The first byte is the length and the text follows without a terminator.
std::string PStr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Connects the wrapper to the simulator by setting its static fields directly, without running the
// plug-in's start-up. Those fields outlive a test, so the version and application type are saved
// and put back.
class FourDProcessHostTest : public ::testing::TestWithParam<SInt32> {
protected:
    void SetUp() override {
        fHost = std::make_unique<kvh::HostSim>();
        fHost->State().version = GetParam();
        fSavedVersion = FourD::fVersion;
        fSavedAppType = FourD::fAppType;
        FourD::fVersion = GetParam();
        FourD::fCallBackAddress = &kvh_HostEntry;
        // Comes after fVersion is set, because the gate must judge the version under test. An
        // older host offers no version-11 entry.
        FourD::fCallBack11Address = FourD::IsVersion11OrLater() ? &kvh_HostEntry11 : nullptr;
        // Drops an application type kept from earlier; otherwise GetAppType could answer without
        // asking this host.
        FourD::fAppType = -1;
    }
    void TearDown() override {
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fVersion = fSavedVersion;
        FourD::fAppType = fSavedAppType;
        // Must come before the simulator is destroyed, since the count is its own. Strings the
        // host handed out have to be back by now.
        EXPECT_EQ(0, fHost->LiveStrings());
        fHost.reset();
    }
    kvh::HostState& State() { return fHost->State(); }

    std::unique_ptr<kvh::HostSim> fHost;
    SInt32 fSavedVersion = 0, fSavedAppType = -1;
};

// Each test runs twice, once below the version-11 gate and once above it.
INSTANTIATE_TEST_SUITE_P(Hosts, FourDProcessHostTest, ::testing::Values(0x0810, 0x1130));

// What the process procedure saw. It takes no arguments, so it can report only through a global,
// which each test that uses it clears first.
struct Seen {
    SInt32 process = 0;
    long count = 0;
};
Seen gSeen;

// Records the process it runs in before it ends that process; the order matters, as the process is
// gone afterwards.
void NewProcessBody() {
    gSeen.process = FourD::CurrentProcess();
    ++gSeen.count;
    FourD::KillXProcess();
}

// The simulator runs the procedure inside NewXProcess here, so its record is complete when the
// call returns. The test itself is process 1, the new one is 2, and control comes back to 1.
TEST_P(FourDProcessHostTest, NewProcessRunsTheProcedureAsItsOwnProcess) {
    gSeen = Seen();
    long process = 0;
    EXPECT_EQ(noErr, FourD::NewXProcess(reinterpret_cast<void*>(&NewProcessBody), "Mover", 0, &process));
    EXPECT_EQ(2, process);
    EXPECT_EQ(1, gSeen.count);
    EXPECT_EQ(2, gSeen.process) << "the procedure runs in the new process";
    EXPECT_EQ(1, FourD::CurrentProcess());
    EXPECT_EQ(1, State().killedProcesses);
}

TEST_P(FourDProcessHostTest, AQueuedProcessIsFoundByNameUntilItRuns) {
    gSeen = Seen();
    // Keeps the new process waiting, so that it can be looked up before its procedure has run.
    State().runNewProcessesAtOnce = false;
    long process = 0;
#if defined(KV_TARGET_WIN)
    // Process names are ANSI text on Windows (É and é of code page 1252); the comparison folds case.
    const char* name = "\xC9t\xE9 worker";
    const char* wanted = "\xC9T\xE9 WORKER";
#else
    // In Mac Roman the bytes 83 and 8E are É and é, so this name has to match although the wanted
    // one has no accents.
    const char* name = "\x83t\x8E worker";
    const char* wanted = "ete WORKER"; // diacritics are folded too
#endif
    ASSERT_EQ(noErr, FourD::NewXProcess(reinterpret_cast<void*>(&NewProcessBody), name, 0, &process));
    EXPECT_EQ(0, gSeen.count);
    EXPECT_EQ(process, FourD::FindProcess(wanted)) << "case-insensitive";
    char back[256];
    EXPECT_EQ(noErr, FourD::GetProcessName(process, back));
    EXPECT_STREQ(name, back) << "the name comes back as it was given";
    // The test's own process and the one still waiting.
    EXPECT_EQ(2, FourD::GetNumProcesses());
    fHost->RunQueuedProcesses();
    EXPECT_EQ(1, gSeen.count);
    EXPECT_EQ(process, gSeen.process);
    // The procedure has killed its process, so the same name now gives 0.
    EXPECT_EQ(0, FourD::FindProcess(name));
}

TEST_P(FourDProcessHostTest, ProcessNamesAndStatesReadBack) {
    // Process 5 gets the state -1. It can still be read by number, but the search by name and the
    // count of active processes pass over it.
    State().processes.push_back({5, "Web Server", -1});
    char name[256];
    EXPECT_EQ(noErr, FourD::GetProcessName(5, name));
    EXPECT_STREQ("Web Server", name);
    EXPECT_EQ(-1, FourD::GetProcessState(5));
    EXPECT_EQ(0, FourD::FindProcess("Web Server")) << "a negative state is skipped";
    EXPECT_EQ(1, FourD::GetNumActiveProcesses());
}

// ShowProcess and HideProcess turn their argument into the text of a command, and the simulator
// records each text in the order it arrives.
TEST_P(FourDProcessHostTest, StatementsRunThroughTheHostWhateverTheEntry) {
    EXPECT_EQ(noErr, FourD::ShowProcess(5));
    EXPECT_EQ(noErr, FourD::HideProcess(6));
    ASSERT_EQ(2u, State().statements.size());
    EXPECT_EQ("SHOW PROCESS(5)", State().statements[0]);
    EXPECT_EQ("HIDE PROCESS(6)", State().statements[1]);
    // A statement the host does not know comes back as an error.
    EXPECT_EQ(-1, FourD::ExecProc("NO SUCH THING(1)"));
}

#if !defined(KV_TARGET_WIN64)
TEST_P(FourDProcessHostTest, FormEventAndAppTypeEvaluateTheirCommands) {
    State().commandAnswers["Form event"] = kvh::Value::Longint(29);
    State().commandAnswers["Application type"] = kvh::Value::Longint(4);
    EXPECT_EQ(29, FourD::FormEvent());
    EXPECT_EQ(4, FourD::GetAppType());
    // The host now answers 5, but GetAppType still gives 4: once it has succeeded it does not ask
    // again.
    State().commandAnswers["Application type"] = kvh::Value::Longint(5);
    EXPECT_EQ(4, FourD::GetAppType()) << "kept after the first success";
}
#else
// The 64-bit host evaluates nothing for the plug-in: no event, a fixed application type, whatever the
// host's commands would answer, and nothing tokenized to get there.
TEST_P(FourDProcessHostTest, FormEventAndAppTypeEvaluateNothing) {
    State().commandAnswers["Form event"] = kvh::Value::Longint(29);
    State().commandAnswers["Application type"] = kvh::Value::Longint(4);
    EXPECT_EQ(0, FourD::FormEvent());
    EXPECT_EQ(5, FourD::GetAppType());
    // The fixed answer is also stored, in place of the -1 from SetUp.
    EXPECT_EQ(5, FourD::fAppType);
    // Counts cannot be negative, so a sum of zero rules out the call on either entry.
    EXPECT_EQ(0, fHost->CountCalls(82, false) + fHost->CountCalls(-82, true));
    EXPECT_EQ(0, fHost->CountCalls(-84, false) + fHost->CountCalls(-84, true));
}
#endif

#if !defined(KV_TARGET_WIN64)
TEST_P(FourDProcessHostTest, CurrentUserIsEmptyWhenAMethodShadowsTheCommand) {
    State().commandAnswers["Current user"] = kvh::Value::Text("Designer");
    unsigned char text[256];
    EXPECT_EQ(noErr, FourD::CurrentUser(text));
    EXPECT_EQ("Designer", PStr(text));
    // The method's name differs from the command's in case alone and still shadows it. The call
    // succeeds with an empty name, and an "x" would show that the method had been run instead.
    fHost->AddMethod("current USER", [](const std::vector<kvh::Value>&) { return kvh::Value::Text("x"); });
    EXPECT_EQ(noErr, FourD::CurrentUser(text));
    EXPECT_EQ("", PStr(text));
}

// Each text comes back as a length byte and its characters, which is why the buffer has 256 bytes.
TEST_P(FourDProcessHostTest, MachineNameAndOwnerAreTexts) {
    State().commandAnswers["Current machine"] = kvh::Value::Text("Studio");
    State().commandAnswers["Current machine owner"] = kvh::Value::Text("Ana");
    unsigned char text[256];
    EXPECT_EQ(noErr, FourD::GetMachineName(text));
    EXPECT_EQ("Studio", PStr(text));
    EXPECT_EQ(noErr, FourD::GetMachineOwner(text));
    EXPECT_EQ("Ana", PStr(text));
}
#else
TEST_P(FourDProcessHostTest, UserMachineAndOwnerStayEmpty) {
    State().commandAnswers["Current user"] = kvh::Value::Text("Designer");
    State().commandAnswers["Current machine"] = kvh::Value::Text("Studio");
    State().commandAnswers["Current machine owner"] = kvh::Value::Text("Ana");
    // Starts as the text "old", so an empty result can only have been written by the call.
    unsigned char text[256] = {3, 'o', 'l', 'd'};
    EXPECT_EQ(noErr, FourD::CurrentUser(text));
    EXPECT_EQ("", PStr(text));
    // Filled again because the call before emptied it; without this the next check would pass even
    // if nothing were written.
    std::memcpy(text, "\x03old", 4);
    EXPECT_EQ(noErr, FourD::GetMachineName(text));
    EXPECT_EQ("", PStr(text));
    std::memcpy(text, "\x03old", 4);
    EXPECT_EQ(noErr, FourD::GetMachineOwner(text));
    EXPECT_EQ("", PStr(text));
}
#endif

// A method is looked up by name first and then called by the number found. Values travel in one
// handle: the result in block 0, the parameters from block 1 on.
TEST_P(FourDProcessHostTest, MethodsAreCalledByIdWithTheirParametersAndResult) {
    std::vector<kvh::Value> got;
    // Takes the first ID, so that "Sum" gets 2 and the lookup cannot pass by always answering 1.
    fHost->AddMethod("Other", [](const std::vector<kvh::Value>&) { return kvh::Value(); });
    fHost->AddMethod("Sum", [&](const std::vector<kvh::Value>& p) {
        got = p;
        return kvh::Value::Longint(p[0].longint + p[1].longint);
    });
    unsigned char name[] = "\x03"
                           "sum";
    // "sum" finds "Sum", so case does not count. An unknown name gives 0.
    SInt32 id = FourD::GetMethodID(name);
    EXPECT_EQ(2, id);
    unsigned char missing[] = "\x04"
                              "none";
    EXPECT_EQ(0, FourD::GetMethodID(missing));

    // Two parameters and the result make three blocks, cleared to zero.
    Handle values = NewHandleClear(3 * sizeof(ValueBlock));
    ValueBlock* v = reinterpret_cast<ValueBlock*>(*values);
    v[0].fKind = kKindUndefined;
    v[1].fKind = kKindLongint;
    v[1].u.fLongint = 40;
    v[2].fKind = kKindLongint;
    v[2].u.fLongint = 2;
    EXPECT_EQ(noErr, FourD::CallMethodID(id, 2, values));
    // The handle is followed again because the call may have moved its block. Block 0 now holds 40
    // + 2 = 42.
    v = reinterpret_cast<ValueBlock*>(*values);
    EXPECT_EQ(kKindLongint, SInt8(v[0].fKind));
    EXPECT_EQ(42, SInt32(v[0].u.fLongint));
    EXPECT_EQ(2u, got.size());
    // Three parameters would need four blocks and the handle holds three, so the call is refused.
    EXPECT_EQ(-50, FourD::CallMethodID(id, 3, values)) << "a handle too small for count + 1 values";
    DisposeHandle(values);
}

// The text is first turned into tokens and the tokens are then evaluated. Both handles belong to
// the test, which disposes them after each round.
TEST_P(FourDProcessHostTest, TokenizedFunctionsAnswerNumbersTextsAndVariables) {
    fHost->SetProcessVariable("vCount", kvh::Value::Longint(12));
    struct Case {
        const char* statement;
        // A process variable, a number and a quoted text. The last is evaluated as text, and
        // Value2Long turns it into 31.
        long expected;
    } cases[] = {{"vCount", 12}, {"7", 7}, {"\"31\"", 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Handle text = nullptr;
        ASSERT_EQ(noErr, PtrToHand(c.statement, &text, long(std::strlen(c.statement))));
        char** tokens = nullptr;
        ASSERT_EQ(noErr, FourD::TokenizeProc(text, &tokens));
        ASSERT_NE(nullptr, tokens);
        EXPECT_NE(nullptr, *tokens) << "the token handle comes back whole";
        ValueBlock value{};
        value.fKind = kKindUndefined;
        EXPECT_EQ(noErr, FourD::ExecTokenizedFunc(tokens, &value));
#if defined(KV_TARGET_WIN64)
        // The 64-bit host evaluates nothing: the value stays as it was prepared.
        EXPECT_EQ(kKindUndefined, value.fKind);
#else
        long number = 0;
        EXPECT_EQ(noErr, Value2Long(&value, &number));
        EXPECT_EQ(c.expected, number);
        // Freed after the number has been read, as a text result can hold memory of its own.
        FreeValueBlock(&value);
#endif
        DisposeHandle(tokens);
        DisposeHandle(text);
    }
}

#if !defined(KV_TARGET_WIN64)
// The type of the pointer picks the overload. The same 2.5 arrives as 2 in a long and keeps its
// fraction in a REAL_U.
TEST_P(FourDProcessHostTest, ExecFuncReadsLongintsAndReals) {
    fHost->SetProcessVariable("vRatio", kvh::Value::Real(2.5));
    unsigned char expression[] = "\x06"
                                 "vRatio";
    long value = 0;
    EXPECT_EQ(noErr, FourD::ExecFunc(expression, &value));
    EXPECT_EQ(2, value);
    REAL_U real;
    EXPECT_EQ(noErr, FourD::ExecFunc(expression, &real));
    // REAL_U is the host's form of a real, so it is put into a value block to be converted to a
    // native double for the comparison.
    ValueBlock block{};
    block.fKind = kKindReal;
    block.u.fREAL = real;
    double d = 0;
    EXPECT_EQ(noErr, Value2NativeReal(&block, &d));
    EXPECT_DOUBLE_EQ(2.5, d);
}
#else
TEST_P(FourDProcessHostTest, ExecFuncLeavesTheValuesAsPrepared) {
    fHost->SetProcessVariable("vRatio", kvh::Value::Real(2.5));
    unsigned char expression[] = "\x06"
                                 "vRatio";
    // The 9 here and the 0x5A bytes below are marks: finding them afterwards shows that nothing
    // was stored, although both calls report success.
    long value = 9;
    EXPECT_EQ(noErr, FourD::ExecFunc(expression, &value));
    EXPECT_EQ(9, value);
    REAL_U real;
    std::memset(&real, 0x5A, sizeof real);
    EXPECT_EQ(noErr, FourD::ExecFunc(expression, &real));
    for (UInt8 byte : real.bytes)
        EXPECT_EQ(0x5A, byte);
    EXPECT_EQ(0, fHost->CountCalls(31, false) + fHost->CountCalls(-31, false));
}
#endif

// The version-11 operations, on a version-11 host.
class FourDProcessHostV11Test : public FourDProcessHostTest {};
// Both versions are above the gate, so SetUp installs the version-11 entry for these tests. The
// tests of the base fixture are not run again for them.
INSTANTIATE_TEST_SUITE_P(Hosts, FourDProcessHostV11Test, ::testing::Values(0x1130, 0x1200));

TEST_P(FourDProcessHostV11Test, MainThreadProcedureRunsBeforeTheCallReturns) {
    int data = 0;
    // The lambda captures nothing, so it can be passed as a plain function, and its data goes
    // through the pointer. That pointer is to a local, which is valid because the procedure has
    // run when the call returns.
    FourD::ExecuteOnMainThreadV11([](void* d) { *static_cast<int*>(d) = 7; }, &data);
    EXPECT_EQ(7, data);
}

} // namespace

namespace {

// The host makes the tokens in its own memory. The wrapper copies them into a handle for the
// caller and gives the host's back, so the test disposes only the copy.
TEST_P(FourDProcessHostV11Test, Version12TokensAreCopiedOutOfHostMemoryAndRun) {
    State().commandAnswers["Application type"] = kvh::Value::Longint(3);
    char statement[] = "Application type";
    char** tokens = nullptr;
    ASSERT_EQ(noErr, FourD::TokenizeProcV12(statement, long(std::strlen(statement)), &tokens));
    ASSERT_NE(nullptr, tokens);
    EXPECT_EQ(0, fHost->LiveHandles()) << "the host's own token handle went back";
    ValueBlock value{};
    value.fKind = kKindUndefined;
    EXPECT_EQ(noErr, FourD::ExecTokenizedFuncV12(tokens, &value));
#if defined(KV_TARGET_WIN64)
    // Nothing is evaluated, null tokens included: the value stays as prepared.
    EXPECT_EQ(kKindUndefined, value.fKind);
    EXPECT_EQ(0, fHost->CountCalls(-84, true));
    EXPECT_EQ(noErr, FourD::ExecTokenizedFuncV12(nullptr, &value));
#else
    EXPECT_EQ(3, SInt32(value.u.fLongint));
    // Null tokens are an error here, while the 64-bit build above accepts them.
    EXPECT_EQ(paramErr, FourD::ExecTokenizedFuncV12(nullptr, &value));
#endif
    // Running the tokens must not leave a host handle behind either.
    EXPECT_EQ(0, fHost->LiveHandles());
    DisposeHandle(tokens);
}

#if !defined(KV_TARGET_WIN64)
// The path is the host's answer to a command, in the form of the platform: native on Windows, HFS
// on the Mac. The file's specification is then the basis for the folder's.
TEST_P(FourDProcessHostTest, DataFileComesFromTheHostsCommandAndItsFolderIsTheOneThatHoldsIt) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv-datafile";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Base.4DD") << "data";
#if defined(KV_TARGET_WIN)
    // The Windows host answers a native path.
    std::string path = (folder / "Base.4DD").string();
#else
    char hfs[1025];
    ASSERT_EQ(noErr, TBFiles_PosixToHFSPath((folder / "Base.4DD").string().c_str(), hfs, sizeof hfs));
    std::string path = hfs;
#endif
    State().commandAnswers["Data file"] = kvh::Value::Text(path);
    FSSpec spec{};
    ASSERT_EQ(noErr, FourD::GetDataFile(&spec));
    EXPECT_EQ("Base.4DD", PStr(spec.name));
    FSSpec folderSpec{};
    EXPECT_EQ(noErr, FourD::GetDataFolder(&folderSpec));
    // The name is that of the folder holding the file, the last one in the path.
    EXPECT_EQ("kv-datafile", PStr(folderSpec.name));
    std::filesystem::remove_all(folder);
}
#else
// The 64-bit host evaluates no command for the plug-in: no path, so neither the data file nor its folder.
TEST_P(FourDProcessHostTest, DataFileAndItsFolderAreNotAvailable) {
    // An answer is ready but must not be used: both calls fail with -35.
    State().commandAnswers["Data file"] = kvh::Value::Text("C:\\Base\\Base.4DD");
    FSSpec spec;
    // Filled with 0x55 so that a zero name length proves the call cleared it on failure.
    std::memset(&spec, 0x55, sizeof spec);
    EXPECT_EQ(-35, FourD::GetDataFile(&spec));
    EXPECT_EQ(0, spec.name[0]);
    FSSpec folderSpec;
    std::memset(&folderSpec, 0x55, sizeof folderSpec);
    EXPECT_EQ(-35, FourD::GetDataFolder(&folderSpec));
    EXPECT_EQ(0, folderSpec.name[0]);
}
#endif

} // namespace
