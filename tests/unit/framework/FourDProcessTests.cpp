// The process, method and statement wrappers against a fake host: the selector and entry each uses
// on both sides of the version-11 gate, the fields they fill and how they read the answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/FourDEvaluate.h"
#include "framework/ValueBlock.h"
#include "tests/support/Links.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// This version lies below both gates tested here, 0x0801 for command names and 0x1100 for the
// version-11 entry. kV11Host lies above both.
constexpr SInt32 kClassicHost = 0x0680;
constexpr SInt32 kV11Host = 0x1130;
// The 64-bit build has no classic road for the dual-path operations: they always take the version-11
// entry, whatever the host's version.
#if defined(KV_TARGET_WIN64)
constexpr bool kClassicRoad = false;
#else
constexpr bool kClassicRoad = true;
#endif

// The length comes from the leading byte, not from a terminator, so "\x06Mover " gives "Mover "
// with its trailing space.
std::string PStr(const UInt8* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A dual-path steering call: its classic selector, the selector on the version-11 entry, and a call.
struct SteeringCase {
    const char* what;
    SInt32 classic;
    SInt32 v11;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // row fixes its own arguments.
    SInt32 (*call)();
    // What the host must find in the two parameter fields. A call without such an argument expects
    // 0, so a stray value left in the block would show.
    SInt32 param1, param2;
};

// Most rows negate the classic selector for the version-11 entry, but freeze is -87 on both. Sleep
// and wake up share 89, so only param2 tells them apart: 120 for the sleep, 0 for the wake-up.
const SteeringCase kSteering[] = {
    {"freeze", -87, -87, [] { return FourD::FreezeProcess(7); }, 7, 0},
    {"unfreeze", 88, -88, [] { return FourD::UnfreezeProcess(7); }, 7, 0},
    {"sleep", 89, -89, [] { return FourD::PutProcessToSleep(7, 120); }, 7, 120},
    {"wake up", 89, -89, [] { return FourD::WakeupProcess(7); }, 7, 0},
    {"front", 97, -97, [] { return FourD::BringProcessToFront(7); }, 7, 0},
    {"kill", 86, -86, [] { return FourD::KillXProcess(); }, 0, 0},
    {"yield", 93, -93, [] { return FourD::YieldToOthers(); }, 0, 0},
    {"yield absolute", 122, -122, [] { return FourD::YieldAbsolute(); }, 0, 0},
};

// Each row runs once per entry against a fresh fake host, so the call count of 1 also proves that
// the wrapper sends no extra request.
TEST(FourDProcessTest, SteeringCallsUseTheirSelectorOnEachEntryAndAnswerTheEntrysValue) {
    for (const SteeringCase& c : kSteering) {
        SCOPED_TRACE(c.what);
        // Without the classic road these calls never reach onClassic, so only the version-11 half
        // applies there.
        if (kClassicRoad) {
            FakeHost host(kClassicHost);
            host.onClassic = [](SInt32, ParameterBlock&) { return 42; };
            EXPECT_EQ(42, c.call());
            ASSERT_EQ(1u, host.Count());
            EXPECT_FALSE(host.Last().v11);
            EXPECT_EQ(c.classic, host.Last().selector);
            EXPECT_EQ(c.param1, Field(host.Last().classic.param1));
            EXPECT_EQ(c.param2, Field(host.Last().classic.param2));
        }
        {
            FakeHost host(kV11Host);
            // The answer differs from the classic 42, so a result taken from the wrong entry
            // cannot pass.
            host.onV11 = [](SInt32, FDEngineBlock&) { return 43; };
            EXPECT_EQ(43, c.call());
            ASSERT_EQ(1u, host.Count());
            EXPECT_TRUE(host.Last().v11);
            EXPECT_EQ(c.v11, host.Last().selector);
            EXPECT_EQ(c.param1, SInt32(host.Last().engine.classic.param1));
            EXPECT_EQ(c.param2, SInt32(host.Last().engine.classic.param2));
        }
    }
}

TEST(FourDProcessTest, ProcessNameComesFromTheStringOrTheUnicodeName) {
    if (kClassicRoad) {
        FakeHost host(kClassicHost);
        // One answer serves both wrappers: the name is read from the string field and the process
        // state from param2 of the same call.
        host.onClassic = [](SInt32, ParameterBlock& b) {
            std::memcpy(b.string,
                        "\x06"
                        "Mover ",
                        7);
            b.param2 = 3;
            return 0;
        };
        unsigned char name[256];
        EXPECT_EQ(noErr, FourD::GetProcessName(5, name));
        EXPECT_EQ("Mover ", PStr(name));
        EXPECT_EQ(94, host.Last().selector);
        EXPECT_EQ(5, Field(host.Last().classic.param1));
        EXPECT_EQ(3, FourD::GetProcessState(5));
    }
    {
        FakeHost host(kV11Host);
        host.onV11 = [](SInt32, FDEngineBlock& b) {
            // The version-11 name is zero-terminated and has no length byte. The copy takes four
            // units, the terminator included.
            const UniChar units[] = {'W', 'e', 'b', 0};
            std::memcpy(b.uniString, units, sizeof units);
            b.classic.param2 = -2;
            return 0;
        };
        char name[256];
        EXPECT_EQ(noErr, FourD::GetProcessCName(5, name));
        EXPECT_STREQ("Web", name);
        EXPECT_EQ(-94, host.Last().selector);
        // A negative state comes back as it is and is not turned into an error or into 0.
        EXPECT_EQ(-2, FourD::GetProcessState(5));
    }
}

TEST(FourDProcessTest, FindProcessSkipsANegativeStateAndGoesOnToLaterProcesses) {
    // Processes 1 to 4: 2 and 4 are named "Worker", 2 is ending (state -1).
    FakeHost host(kClassicHost);
    // FindProcess first needs the number of processes (selector 95), then asks for each name and
    // state (selector 94).
    host.onClassic = [](SInt32 selector, ParameterBlock& b) {
        if (selector == 95) b.param1 = 4;
        if (selector == 94) {
            bool worker = b.param1 == 2 || b.param1 == 4;
            // The host's name is in lower case while the search below is for "Worker", so the
            // match has to ignore case.
            const char* name = worker ? "\x06worker" : "\x05other";
            // strlen counts the length byte and the letters, here 1 + 6 = 7. That works because
            // the length byte is not zero.
            std::memcpy(b.string, name, std::strlen(name));
            b.param2 = b.param1 == 2 ? -1 : 0;
        }
        return 0;
    };
    // The same four processes for the version-11 entry, which the 64-bit build takes even though
    // this host reports a classic version.
    host.onV11 = [](SInt32 selector, FDEngineBlock& b) {
        if (selector == -95) b.classic.param1 = 4;
        if (selector == -94) {
            bool worker = b.classic.param1 == 2 || b.classic.param1 == 4;
            const char* name = worker ? "worker" : "other";
            // The loop stops before writing a terminator, so the end of the name depends on the
            // zeros already in the block.
            for (size_t i = 0; name[i]; ++i)
                b.uniString[i] = UniChar(name[i]);
            b.classic.param2 = b.classic.param1 == 2 ? -1 : 0;
        }
        return 0;
    };
    // Process 1 has another name, 2 matches but has state -1, 3 has another name, and 4 matches
    // with state 0. Stopping at the first match would give 2.
    EXPECT_EQ(4, FourD::FindProcess("Worker"));
    // Process numbers start at 1, so 0 can stand for "not found".
    EXPECT_EQ(0, FourD::FindProcess("nobody"));
}

TEST(FourDProcessTest, CountsReadBothParametersOfOneSelector) {
    FakeHost host(kClassicHost);
    // The total comes back in param1 and the active count in param2. Different values show up a
    // mix-up of the two.
    host.onClassic = [](SInt32, ParameterBlock& b) {
        b.param1 = 9;
        b.param2 = 4;
        return 0;
    };
    // Only param1 is filled here. The active count of 4 and the selector 95 expected below can
    // come only from the classic entry, in either build.
    host.onV11 = [](SInt32, FDEngineBlock& b) {
        b.classic.param1 = 9;
        return 0;
    };
    EXPECT_EQ(9, FourD::GetNumProcesses());
    EXPECT_EQ(4, FourD::GetNumActiveProcesses());
    EXPECT_EQ(95, host.Last().selector);
}

TEST(FourDProcessTest, IsUserProcessIsFalseForANegativeState) {
    FakeHost host(kClassicHost);
    SInt32 state = -1;
    // The state is captured by reference, so the test can change the next answer without replacing
    // the handler. The name stays "Mine", which leaves the state as the only cause of the
    // different result.
    host.onClassic = [&](SInt32, ParameterBlock& b) {
        std::memcpy(b.string, "\x04Mine", 5);
        b.param2 = state;
        return 0;
    };
    EXPECT_FALSE(FourD::IsUserProcess(3));
    state = 0;
    EXPECT_TRUE(FourD::IsUserProcess(3));
}

// The host's string list 170 (the names of its own processes) in a resource file of its own, current
// while it lives.
class HostProcessNames {
public:
    explicit HostProcessNames(const std::vector<std::string>& items) {
        // mkdtemp writes the unique suffix over the X characters in place, so the template must be
        // a writable array, not a pointer to a literal.
        char folder[] = "/tmp/kv_processnames_XXXXXX";
        // On failure fFile stays -1 and fFolder empty. Ready() then answers false and the
        // destructor has nothing to undo.
        if (!mkdtemp(folder)) return;
        fFolder = folder;
        FSSpec spec;
        TBFiles_PathToFSSpec((fFolder + "/host.rsrc").c_str(), &spec);
        FSpCreateResFile(&spec, FOUR_CHAR_CODE("4DMX"), FOUR_CHAR_CODE("rsrc"), 0);
        // Opening a resource file also makes it the current one, which is why AddResource below
        // puts the list here.
        fFile = FSpOpenResFile(&spec, 3);
        // A STR# resource starts with a two-byte count, high byte first, so six items give the
        // bytes 0 and 6. The strings follow, each behind its own length byte, which limits an item
        // to 255 characters.
        std::string list = {char(items.size() >> 8), char(items.size())};
        for (const std::string& item : items)
            list += char(item.size()) + item;
        Handle h = NewHandle(Size(list.size()));
        std::memcpy(*h, list.data(), list.size());
        unsigned char noName[1] = {0};
        // From here on the handle belongs to the resource file and goes away when that file is
        // closed, so it must not be disposed separately.
        AddResource(h, FOUR_CHAR_CODE("STR#"), 170, noName);
    }
    ~HostProcessNames() {
        // The file is closed before its folder is removed. The check skips a file that was never
        // opened.
        if (fFile > 0) CloseResFile(fFile);
        if (!fFolder.empty()) testsupport::RemoveTree(fFolder);
    }
    // ResError reports on the latest Resource Manager call, so ask this straight after
    // construction, before another such call replaces the result.
    bool Ready() const { return fFile > 0 && ResError() == noErr; }

private:
    std::string fFolder;
    short fFile = -1;
};

TEST(FourDProcessTest, IsUserProcessComparesTheHostsOwnProcessNamesButItem2) {
    // Exactly as long as the name field can hold, so that a longer name from the host, cut to the
    // field, can still equal this item.
    const std::string longName(81, 'A');
    // Item 2, "User/Custom Menus", is in the list but still counts as a user process. Moving it to
    // another position would change the outcome of its case below.
    HostProcessNames names(
        {"Cache Manager", "User/Custom Menus", longName, "Indexing", "Web Server", "Design"});
    ASSERT_TRUE(names.Ready());
    FakeHost host(kClassicHost);
    std::string name;
    host.onClassic = [&](SInt32, ParameterBlock& b) {
        // A length byte beyond the 81 characters the field holds, and other bytes past the field.
        std::memset(b.string, 'A', sizeof b.string + sizeof b.text);
        // For the 200-letter case the length byte says 200 while only 81 letters are copied. The
        // reader must limit the length to 81 before comparing, and then the name equals item 3.
        b.string[0] = UInt8(name.size());
        std::memcpy(b.string + 1, name.data(), name.size() > 81 ? 81 : name.size());
        b.param2 = 0;
        return 0;
    };
    // The expected answers cover a match in other letter case ("cache manager", "DESIGN"), the
    // exempt item 2, a name outside the list, and a length past the field.
    struct Case {
        std::string name;
        bool user;
    } cases[] = {{"cache manager", false},      {"User/Custom Menus", true}, {"Indexing", false},
                 {"Web Server", false},         {"DESIGN", false},           {"My Process", true},
                 {std::string(200, 'A'), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size() > 20 ? "a name past the field" : c.name);
        name = c.name;
        EXPECT_EQ(c.user, FourD::IsUserProcess(3));
        EXPECT_EQ(94, host.Last().selector);
        EXPECT_EQ(3, Field(host.Last().classic.param1));
    }
}

TEST(FourDProcessTest, FreeStackAnswersTheAvailableSizeOnlyWithoutError) {
    FakeHost host(kClassicHost);
    SInt16 error = 0;
    host.onClassic = [&](SInt32, ParameterBlock& b) {
        // The size does not fit in 16 bits: a reader that narrowed it would get 0.
        b.param2 = 65536;
        b.error = error;
        return 0;
    };
    // A value the host never answers, so it shows whether the wrapper wrote to the variable.
    long available = -1;
    EXPECT_EQ(noErr, FourD::CheckFreeStack(4096, &available));
    EXPECT_EQ(65536, available);
    EXPECT_EQ(255, host.Last().selector);
    EXPECT_EQ(4096, Field(host.Last().classic.param1));
    EXPECT_EQ(noErr, FourD::CheckFreeStack(4096, nullptr)) << "the size is optional";
    error = -1;
    available = -1;
    // The handler still puts 65536 into param2, so an unchanged -1 means the error is looked at
    // before the size is stored.
    EXPECT_EQ(-1, FourD::CheckFreeStack(4096, &available));
    EXPECT_EQ(-1, available) << "untouched on error";
}

TEST(FourDProcessTest, TokenHandlesAreRunAndSwappedInTheHandleField) {
    FakeHost host(kClassicHost);
    host.onClassic = [](SInt32 selector, ParameterBlock& b) {
        // Only selector 162 fails, and with an error of its own, so each wrapper's result can be
        // traced to its own call.
        b.error = selector == 162 ? -9 : 0;
        return 0;
    };
    // The contents are never looked at. The test only checks that the same handle reaches the
    // host.
    Handle tokens = NewHandle(8);
    EXPECT_EQ(noErr, FourD::ExecTokenizedProc(tokens));
    EXPECT_EQ(83, host.Last().selector);
    EXPECT_EQ(static_cast<void*>(tokens), Field(host.Last().classic.handle));
    EXPECT_EQ(-9, FourD::ByteSwapTokens(tokens));
    EXPECT_EQ(162, host.Last().selector);
    EXPECT_EQ(static_cast<void*>(tokens), Field(host.Last().classic.handle));
    EXPECT_EQ(2u, host.Count());
    // Neither call takes over the handle, so the caller still has to dispose it.
    DisposeHandle(tokens);
}

// Every statement the plug-in builds goes through one tokenize-and-run: the text handed over and
// disposed, no run without tokens, the tokenizer's error passed on.
TEST(FourDProcessTest, AStatementIsTokenizedThenRunAndNothingRunsWithoutTokens) {
    FakeHost host(kClassicHost);
    SInt16 tokenizeError = 0;
    std::string text;
    int tokenizations = 0, runs = 0;
    host.onClassic = [&](SInt32 selector, ParameterBlock& b) {
        if (selector == 82) {
            Handle h = static_cast<Handle>(b.handle);
            // The text has to be copied during the call, because the statement's handle is gone
            // once TokenizeAndRun returns. Its length is the handle's size, with no terminator
            // involved.
            text.assign(*h, size_t(GetHandleSize(h)));
            b.error = tokenizeError;
            b.param1 = 0; // no tokens
            ++tokenizations;
        }
        // Runs are counted on the classic entry alone because ExecTokenizedProc sends selector 83
        // there, whichever build this is.
        if (selector == 83) ++runs;
        return 0;
    };
    // The 64-bit build tokenizes on the version-11 entry: the statement comes as a host string.
    host.onV11 = [&](SInt32 selector, FDEngineBlock& b) {
        // The statement arrives in this earlier call, as zero-terminated UniChars in the handle
        // field. The tokenizing request, -82, is counted separately below.
        if (selector == -613) {
            text.clear();
            for (const UniChar* u = static_cast<const UniChar*>(b.classic.handle); *u; ++u)
                text += char(*u);
        }
        if (selector == -82) {
            b.classic.error = tokenizeError;
            b.classic.param1 = 0;
            ++tokenizations;
        }
        return 0;
    };
    // Taken before the first statement, so that both the run without tokens and the failed
    // tokenization must bring the count back to this number.
    long live = TBMem_LiveHandles();
    // ALERT("x") is 10 characters long, so "trailing" must not reach the host. The host reports no
    // error but returns no tokens, and the wrapper turns that into paramErr.
    EXPECT_EQ(paramErr, TokenizeAndRun("ALERT(\"x\")trailing", 10, nullptr));
    EXPECT_EQ("ALERT(\"x\")", text) << "the given length of the statement";
    EXPECT_EQ(1, tokenizations);
    EXPECT_EQ(0, runs) << "nothing runs without tokens";
    tokenizeError = -9;
    // There are no tokens here either, but the tokenizer's own error takes precedence over
    // paramErr.
    EXPECT_EQ(-9, TokenizeAndRun("x", 1, nullptr));
    EXPECT_EQ(2, tokenizations);
    EXPECT_EQ(0, runs);
    EXPECT_EQ(live, TBMem_LiveHandles()) << "the statement's handle is disposed";
}

TEST(FourDProcessTest, IsProcessDyingUsesTheSameSelectorOnBothEntries) {
    // The selector is already negative on the classic entry, so its sign does not tell which entry
    // was used. Only the v11 flag does.
    for (SInt32 version : {kClassicHost, kV11Host}) {
        FakeHost host(version);
        host.onClassic = [](SInt32, ParameterBlock& b) {
            b.flag = 1;
            return 0;
        };
        host.onV11 = [](SInt32, FDEngineBlock& b) {
            b.classic.flag = 1;
            return 0;
        };
        EXPECT_TRUE(FourD::IsProcessDying());
        EXPECT_EQ(-414, host.Last().selector);
        // The classic version expects the classic entry in a build that has that road. The other
        // combinations expect version 11.
        EXPECT_EQ(version >= 0x1100 || !kClassicRoad, host.Last().v11);
    }
}

// Only its address matters: the tests compare it with the pointer that reaches the host.
void Procedure() {}

#if !defined(KV_TARGET_WIN64)
TEST(FourDProcessTest, ClassicNewProcessCutsTheNameTo81BytesAndTagsTheCall) {
    FakeHost host(kClassicHost);
    // param1 is used in both directions: the tag goes out in it and the process number, 12 here,
    // comes back in it.
    host.onClassic = [](SInt32, ParameterBlock& b) {
        b.param1 = 12;
        return 0;
    };
    std::string name(100, 'n');
    long process = -1;
    EXPECT_EQ(noErr,
              FourD::NewXProcess(reinterpret_cast<void*>(&Procedure), name.c_str(), 64 * 1024, &process));
    EXPECT_EQ(12, process);
    // The fake host keeps the block as it was sent. Param1 therefore still shows the tag below,
    // although the handler has since overwritten it with 12.
    const ParameterBlock& b = host.Last().classic;
    EXPECT_EQ(158, host.Last().selector);
    EXPECT_EQ(std::string(81, 'n'), PStr(b.string));
    EXPECT_EQ(SInt32(FOUR_CHAR_CODE("MACH")), Field(b.param1));
    EXPECT_EQ(64 * 1024, Field(b.param3));
    EXPECT_EQ(reinterpret_cast<void*>(&Procedure), Field(b.handle));
}
#else
// A host below version 11 still gets the version-11 call, with its Unicode name and no 'MACH' tag.
TEST(FourDProcessTest, NewProcessOnAClassicHostTakesTheVersion11Entry) {
    FakeHost host(kClassicHost);
    host.onV11 = [](SInt32, FDEngineBlock& b) {
        b.classic.param1 = 12;
        return 0;
    };
    // Longer than the 81 bytes a classic name may have, but within the Unicode name's limit. All
    // 100 letters must arrive, with the terminator at index 100.
    std::string name(100, 'n');
    long process = -1;
    EXPECT_EQ(noErr,
              FourD::NewXProcess(reinterpret_cast<void*>(&Procedure), name.c_str(), 64 * 1024, &process));
    EXPECT_EQ(12, process);
    ASSERT_EQ(1u, host.Count());
    EXPECT_TRUE(host.Last().v11);
    EXPECT_EQ(-158, host.Last().selector);
    const FDEngineBlock& b = host.Last().engine;
    EXPECT_EQ(UniChar('n'), b.uniString[99]);
    EXPECT_EQ(0, b.uniString[100]);
    // The value as sent, before the handler put the process number there.
    EXPECT_EQ(0, SInt32(b.classic.param1));
    EXPECT_EQ(64 * 1024, SInt32(b.classic.param3));
    EXPECT_EQ(reinterpret_cast<void*>(&Procedure), Field(b.classic.handle));
}
#endif

TEST(FourDProcessTest, V11NewProcessPassesAUnicodeNameOfAtMost255Units) {
    FakeHost host(kV11Host);
    host.onV11 = [](SInt32, FDEngineBlock& b) {
        // The error comes together with a process number, so the 0 expected below shows that the
        // number is dropped because of the error.
        b.classic.error = -108;
        b.classic.param1 = 12;
        return 0;
    };
    // Of the 300 letters 255 are kept: index 254 holds the last one and index 255 the terminator.
    std::string name(300, 'u');
    long process = -1;
    EXPECT_EQ(-108, FourD::NewXProcess(reinterpret_cast<void*>(&Procedure), name.c_str(), 0, &process));
    EXPECT_EQ(0, process) << "no process number on an error";
    const FDEngineBlock& b = host.Last().engine;
    EXPECT_EQ(-158, host.Last().selector);
    EXPECT_EQ(UniChar('u'), b.uniString[254]);
    EXPECT_EQ(0, b.uniString[255]);
}

TEST(FourDProcessTest, MainThreadExecutionHandsOverTheProcedureAndItsData) {
    FakeHost host(kV11Host);
    int data = 0;
    auto procedure = [](void* d) { *static_cast<int*>(d) = 1; };
    FourD::ExecuteOnMainThreadV11(procedure, &data);
    EXPECT_EQ(-663, host.Last().selector);
    EXPECT_TRUE(host.Last().v11);
    // The unary plus turns the captureless lambda into a plain function pointer, which can then be
    // compared as an address.
    EXPECT_EQ(reinterpret_cast<void*>(+procedure), host.Last().engine.mainThreadProc);
    EXPECT_EQ(static_cast<void*>(&data), host.Last().engine.mainThreadData);
}

TEST(FourDProcessTest, CommandNameAsksTheHostFrom0x0801Only) {
    {
        // The last version below the gate. 0x0801 further down is the first one that asks the
        // host.
        FakeHost host(0x0800);
        // The buffer starts with an old name of length 3, so a length of 0 afterwards shows that
        // it was cleared rather than left alone.
        unsigned char name[256] = {3, 'o', 'l', 'd'};
        FourD::GetCommandName(388, name);
        EXPECT_EQ(0u, host.Count()) << "below 0x0801 the host's string list 8 is read";
        EXPECT_EQ(0, name[0]);
    }
    FakeHost host(0x0801);
    host.onClassic = [](SInt32, ParameterBlock& b) {
        // The literal is split because a hex escape takes in all the hex digits that follow, and
        // the F of "Form" is one. The 11 bytes are the length byte and ten characters.
        std::memcpy(b.string,
                    "\x0A"
                    "Form event",
                    11);
        return 0;
    };
    char name[256];
    EXPECT_EQ(noErr, FourD::GetCommandNameC(388, name));
    EXPECT_STREQ("Form event", name);
    EXPECT_EQ(-507, host.Last().selector);
    // The command number travels in shortValue, not in param1 as the process numbers do.
    EXPECT_EQ(388, Field(host.Last().classic.shortValue));
}

TEST(FourDProcessTest, MethodCallPassesIdCountAndValues) {
    FakeHost host(kClassicHost);
    // Room for three blocks while the count passed is 2, so param2 must come from the argument and
    // not from the size of the handle.
    Handle values = NewHandleClear(3 * sizeof(ValueBlock));
    EXPECT_EQ(noErr, FourD::CallMethodID(4, 2, values));
    EXPECT_EQ(-118, host.Last().selector);
    EXPECT_EQ(4, Field(host.Last().classic.param1));
    EXPECT_EQ(2, Field(host.Last().classic.param2));
    EXPECT_EQ(static_cast<void*>(values), Field(host.Last().classic.handle));
    DisposeHandle(values);
}

#if !defined(KV_TARGET_WIN64)
TEST(FourDProcessTest, ExecFuncPresetsTheKindAndAnswersZeroOnError) {
    FakeHost host(kClassicHost);
    SInt8 kindSeen = 0;
    host.onClassic = [&](SInt32, ParameterBlock& b) {
        // The address of the value block travels as an integer in param1, and the host writes its
        // answer through it.
        ValueBlock* v = reinterpret_cast<ValueBlock*>(intptr_t(b.param1));
        // The kind has to be noted during the call. It shows that the wrapper states the type it
        // expects before the host evaluates anything.
        kindSeen = v->fKind;
        // A result is written although the call fails, so the caller must see 0, not 77 and not
        // its old 5.
        v->u.fLongint = 77;
        b.error = -1;
        return 0;
    };
    long value = 5;
    // Split after the length byte because a, b and c are hex digits and would otherwise become
    // part of the escape.
    unsigned char expression[] = "\x03"
                                 "abc";
    EXPECT_EQ(-1, FourD::ExecFunc(expression, &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(kKindLongint, kindSeen);
    EXPECT_EQ(31, host.Last().selector);
}

TEST(FourDProcessTest, AppTypeKeepsAskingWhileTheEvaluationFails) {
    // The application type is kept in a static that outlives this test, so it is saved here and
    // restored at the end. The value -1 makes GetAppType ask again.
    SInt32 saved = FourD::fAppType;
    FourD::fAppType = -1;
    FakeHost host(0x0801);
    int tokenizations = 0;
    host.onClassic = [&](SInt32 selector, ParameterBlock& b) {
        // The command's name is fetched first because the expression is built from it. The 17
        // bytes are the length byte 16 and the characters of "Application type".
        if (selector == -507)
            std::memcpy(b.string,
                        "\x10"
                        "Application type",
                        17);
        if (selector == 82) {
            ++tokenizations;
            b.error = -1;
        }
        return 0;
    };
    EXPECT_EQ(-1, FourD::GetAppType());
    EXPECT_EQ(-1, FourD::GetAppType());
    // Two calls give two attempts: a failed evaluation leaves the type unknown instead of storing
    // a result.
    EXPECT_EQ(2, tokenizations);
    FourD::fAppType = saved;
}
#else
// Nothing reaches the host: no expression is sent, and the application type is 5 without asking.
TEST(FourDProcessTest, ExecFuncAndAppTypeAskTheHostNothing) {
    SInt32 saved = FourD::fAppType;
    FourD::fAppType = -1;
    FakeHost host(0x0801);
    long value = 5;
    unsigned char expression[] = "\x03"
                                 "abc";
    EXPECT_EQ(noErr, FourD::ExecFunc(expression, &value));
    // The call reports success without touching the variable, so callers in this build keep
    // whatever they put there.
    EXPECT_EQ(5, value);
    EXPECT_EQ(5, FourD::GetAppType());
    EXPECT_EQ(0u, host.Count());
    FourD::fAppType = saved;
}
#endif

} // namespace
