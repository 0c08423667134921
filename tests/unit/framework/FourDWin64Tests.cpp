// The operations of the 64-bit build that differ: program information always asked of the host,
// nothing evaluated, a fixed application type, no data file, processes started without the 'MACH' tag.
#if defined(KV_TARGET_WIN64)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "framework/FourD.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

// Checks FourD operations that in the 64-bit build answer a constant or use a particular host
// entry. Each test puts a FakeHost on the stack, which redirects FourD's version and both entry
// addresses until it goes out of scope, then calls the wrapper and reads the recorded blocks
// through Last(), At() and Count(). Answers come from onClassic or onV11, which change the block
// only after it was recorded. FakeHost does not save fProgramInfo and fAppType, so the tests that
// change them put them back.
TEST(FourDWin64Test, CompiledIsAskedOfTheHostWithTheTagFrom12) {
    for (SInt32 version : {0x0680, 0x1130, 0x1200}) {
        SCOPED_TRACE(version);
        FakeHost host(version);
        SInt32 saved = FourD::fProgramInfo;
        // This is bit 27, while the handler answers with 0x00800000, bit 23. Under the second
        // handler IsCompiled() has to turn false although this value is still set.
        FourD::fProgramInfo = 1 << 27; // what start-up read: not used here
        host.onV11 = [](SInt32, FDEngineBlock& b) {
            b.classic.param1 = 0x00800000;
            return 0;
        };
        EXPECT_TRUE(FourD::IsCompiled());
        ASSERT_EQ(1u, host.Count());
        // Holds for 0x0680 too: this question goes to the version-11 entry whatever the host's
        // version.
        EXPECT_TRUE(host.Last().v11);
        EXPECT_EQ(-56, host.Last().selector);
        EXPECT_EQ(version >= 0x1200 ? kTagFAST : 0, SInt32(host.Last().engine.classic.param3));
        host.onV11 = [](SInt32, FDEngineBlock&) { return 0; };
        EXPECT_FALSE(FourD::IsCompiled());
        FourD::fProgramInfo = saved;
    }
}

TEST(FourDWin64Test, NothingIsEvaluated) {
    FakeHost host(0x1200);
    SInt32 saved = FourD::fAppType;
    // A value other than 5, so the check on fAppType shows that the fixed type is also stored and
    // not just returned.
    FourD::fAppType = -1;
    EXPECT_EQ(5, FourD::GetAppType());
    EXPECT_EQ(5, FourD::fAppType);
    FourD::fAppType = saved;
    EXPECT_EQ(0, FourD::FormEvent());
    // Starts non-empty, so a zero length byte afterwards proves that the text was cleared.
    unsigned char text[256] = {3, 'o', 'l', 'd'};
    EXPECT_EQ(noErr, FourD::CurrentUser(text));
    EXPECT_EQ(0, text[0]);
    long value = 9;
    // Split after the length byte, because in one literal the digit 1 would be read as part of the
    // hex escape.
    unsigned char expression[] = "\x01"
                                 "1";
    EXPECT_EQ(noErr, FourD::ExecFunc(expression, &value));
    EXPECT_EQ(9, value) << "left as the caller prepared it";
    char** detokenized = nullptr;
    EXPECT_EQ(noErr, FourD::DetokenizeProc(1, &detokenized));
    EXPECT_EQ(nullptr, detokenized);
    // Both entries record into one sequence, so this covers classic and version-11 calls alike.
    // Calls with other selectors are allowed.
    for (size_t i = 0; i < host.Count(); ++i) {
        SInt32 s = host.At(i).selector;
        EXPECT_TRUE(s != 82 && s != -84 && s != 31 && s != 116) << "no evaluation reaches the host: " << s;
    }
}

TEST(FourDWin64Test, TheDataFileIsNotAvailable) {
    FakeHost host(0x1200);
    host.onClassic = [](SInt32 selector, ParameterBlock& b) {
        // A host asked with -507 would supply a name, and the result must be -35 all the same. The
        // 10 bytes are the length byte and nine characters.
        if (selector == -507)
            std::memcpy(b.string,
                        "\x09"
                        "Data file",
                        10);
        return 0;
    };
    FSSpec spec;
    // The fill makes name[0] non-zero, so the zero below can only come from GetDataFile().
    std::memset(&spec, 0x55, sizeof spec);
    EXPECT_EQ(-35, FourD::GetDataFile(&spec));
    EXPECT_EQ(0, spec.name[0]);
}

TEST(FourDWin64Test, ThePrintRecordComesFromTheHandle) {
    FakeHost host(0x1200);
    int record = 0;
    host.onClassic = [&](SInt32, ParameterBlock& b) {
        // handle is as wide as a pointer, so this call can stay on the classic entry without
        // losing part of the address.
        b.handle = &record;
        return 0;
    };
    TPrint** print = nullptr;
    EXPECT_EQ(noErr, FourD::GetPrintInfo(&print));
    EXPECT_EQ(static_cast<void*>(&record), static_cast<void*>(print));
    EXPECT_EQ(130, host.Last().selector);
    EXPECT_FALSE(host.Last().v11);
}

void Procedure() {}

TEST(FourDWin64Test, NewProcessesCarryNoMachineTag) {
    FakeHost host(0x1200);
    long process = 0;
    FourD::NewXProcess(reinterpret_cast<void*>(&Procedure), "Mover", 0, &process);
    ASSERT_EQ(1u, host.Count());
    EXPECT_EQ(-158, host.Last().selector);
    EXPECT_EQ(0, SInt32(host.Last().engine.classic.param1));
}

// The classic block's 32-bit param1 cannot hold a host address of this build: the calls that answer
// one there ask on the version-11 entry, and the address comes back whole.
TEST(FourDWin64Test, AddressesTheHostAnswersComeBackWhole) {
    alignas(8) static char record[64]; // in the program's image, above 4 GB
    static Ptr masterPointer;          // a picture handle's master pointer, there too
    // An address below 4 GB would survive a cut to 32 bits, and the check on masterPointer could
    // then not tell a whole address from a cut one.
    ASSERT_GT(reinterpret_cast<uintptr_t>(record), uintptr_t(0xFFFFFFFFu));
    TERec* recordMaster = reinterpret_cast<TERec*>(record);
    FakeHost host(0x1200);
    host.onV11 = [&](SInt32 selector, FDEngineBlock& b) {
        if (selector == -132) b.classic.param1 = KVParam11(reinterpret_cast<intptr_t>(&recordMaster));
        if (selector == -402) b.classic.param1 = KVParam11(reinterpret_cast<intptr_t>(&masterPointer));
        return 0;
    };
    int windowRecord = 0;
    FourD::Window window = reinterpret_cast<FourD::Window>(&windowRecord);
    EXPECT_EQ(&recordMaster, FourD::GetProcEditTE(window));
    EXPECT_EQ(static_cast<void*>(window), host.Last().engine.classic.handle);
    TERec** te = nullptr;
    EXPECT_EQ(noErr, FourD::GetProcEditTEHandle(window, &te));
    EXPECT_EQ(&recordMaster, te);
    Picture** picture = nullptr;
    EXPECT_TRUE(FourD::EditPict(&picture, nullptr));
    EXPECT_EQ(reinterpret_cast<Picture**>(&masterPointer), picture);
    EXPECT_EQ(-402, host.Last().selector);
    EXPECT_EQ(SInt32(FOUR_CHAR_CODE("PICT")), SInt32(host.Last().engine.classic.param4));
    // Looks at each recorded call, as the selector check above covers only the last one.
    for (size_t i = 0; i < host.Count(); ++i)
        EXPECT_TRUE(host.At(i).v11) << host.At(i).selector;
}

} // namespace
#endif
