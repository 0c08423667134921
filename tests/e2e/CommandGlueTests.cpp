// Every registered command has its glue: called with empty values and with a reference that names
// nothing, each answers its documented error as its result and writes nothing through a longint it
// was given. The 64-bit build answers that it has no QuickTime for all but the version command.
#include "PluginFixture.h"

#include <map>
#include <string>

namespace {

// The answer of a command given nothing to work on.
SInt32 ExpectedAnswer(const kvh::CommandInfo& c) {
    if (c.name == "KV_GetVersion") return 0;
#if defined(KV_TARGET_WIN64)
    return -2093; // no QuickTime
#else
    static const std::map<std::string, SInt32> kOwnAnswers = {
        {"KV_GetQuickTimeVersion", 0},      {"KV_GetQuickTimeVRVersion", 0},
        {"KV_NewMovieFromFile", -128},      // the open dialog nobody answers
        {"KV_NewMovieFromURL", -128},       // the URL dialog nobody answers
        {"KV_TestMovieFile", -128},         // the open dialog nobody answers
        {"KV_ConvertFileToMovieFile", -35}, // an empty source path names no volume
    };
    auto own = kOwnAnswers.find(c.name);
    if (own != kOwnAnswers.end()) return own->second;
    // The area commands (16 to 54) take an area first, the others a movie.
    return c.number >= 16 && c.number <= 54 ? -50 : -2010;
#endif
}

TEST_F(PluginTest, EveryRegisteredCommandAnswersItsErrorForNothingAndForAStaleReference) {
    Host().Init();
    long checked = 0;
    for (SInt32 reference : {0, 0x0BADF00D}) {
        for (const kvh::CommandInfo& c : Host().Commands()) {
            if (c.IsArea()) continue;
            SCOPED_TRACE(c.name);
            std::vector<kvh::Value> args;
            for (UInt8 kind : c.kinds)
                args.push_back((kind & kKindMask) == kKindLongint ? kvh::Value::Longint(reference)
                                                                  : kvh::Value());
            kvh::CallResult r = Host().Call(c, args);
            ASSERT_TRUE(r.called) << r.error;
            ASSERT_TRUE(r.resultWritten) << "the command has no glue";
            EXPECT_EQ(ExpectedAnswer(c), r.result);
            for (size_t i = 0; i < c.kinds.size(); ++i) {
                if (c.kinds[i] != 0x89) continue;
                EXPECT_EQ(reference, r.values[i].longint) << "parameter " << i + 1;
            }
            ++checked;
        }
    }
    EXPECT_EQ(long(2 * (Host().Commands().size() - 1)), checked);
}

} // namespace
