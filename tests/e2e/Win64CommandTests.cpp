// The QuickTime-less 64-bit build through FourDPack: KV_GetVersion answers in host Unicode strings,
// giving back the strings its parameters held; every other registered command answers -2093 without
// running, and the area command writes nothing.
#if defined(KV_TARGET_WIN64)
#include "PluginFixture.h"

namespace {
// Commands are sent through the simulated host and judged by three traces: the result, the
// parameters and the host's count of released strings. Parameters are filled with known values
// beforehand, so a refused command that wrote to one would be noticed. The version command is the
// exception that runs, and it must keep working after another command was refused.
constexpr SInt32 kNoQuickTimeErr = -2093;
}

TEST_F(PluginTest, VersionAnswersInUnicodeStringsAndGivesBackTheOldOnes) {
    Host().Init();
    // A copy, not a reference: the counters go on changing during the call, and the start-up may
    // already have released strings of its own.
    const kvh::HostCounters before = Host().Counters();
    kvh::CallResult r =
        Host().Call("KV_GetVersion", {kvh::Value::String("old version"), kvh::Value::String("old")});
    EXPECT_EQ(0, Result(r));
    // Stops the test here if a value is missing, before the lines below index into the list.
    ASSERT_EQ(2u, r.values.size());
    EXPECT_EQ("F0000162", r.values[0].text);
    EXPECT_EQ("KavimoLight v.1.6.2", r.values[1].text);
    const kvh::HostCounters& after = Host().Counters();
    EXPECT_EQ(2, after.stringsReleased - before.stringsReleased)
        << "both strings the host passed are released";
    EXPECT_EQ(0, after.badStringReleases);
    EXPECT_EQ(0, Host().LiveStrings()) << "nothing is left over once the host has read the results";
}

TEST_F(PluginTest, EveryOtherCommandAnswersNoQuickTimeWithoutRunning) {
    Host().Init();
    long checked = 0;
    for (const kvh::CommandInfo& c : Host().Commands()) {
        // These two have their own tests, as they do not answer with the refusal.
        if (c.IsArea() || c.name == "KV_GetVersion") continue;
        std::vector<kvh::Value> args;
        for (UInt8 kind : c.kinds)
            args.push_back((kind & kKindMask) == kKindLongint ? kvh::Value::Longint(77) : kvh::Value());
        kvh::CallResult r = Host().Call(c, args);
        ASSERT_TRUE(r.called) << r.error;
        EXPECT_TRUE(r.resultWritten) << c.name << " answered nothing";
        EXPECT_EQ(kNoQuickTimeErr, r.result) << c.name;
        // Each longint went in as 77 and must still be 77; the other kinds were passed empty and
        // are not compared.
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            if ((c.kinds[i] & kKindMask) == kKindLongint) {
                EXPECT_EQ(77, r.values[i].longint) << c.name << " wrote its parameter " << i + 1;
            }
        }
        ++checked;
    }
    // Guards against a loop that passes because the command list was empty or shortened.
    EXPECT_EQ(53, checked) << "every registered command but the version and the area command";
}

TEST_F(PluginTest, TheFirstQuickTimeCommandAnswersNoQuickTimeAndTheVersionStillWorks) {
    Host().Init();
    kvh::CallResult r = Host().Call("KV_GetQuickTimeVersion", {kvh::Value::String("untouched")});
    EXPECT_EQ(kNoQuickTimeErr, Result(r));
    EXPECT_EQ("untouched", r.values[0].text);
    // Asked after a refusal, to show that the refused command did not disable the plug-in.
    EXPECT_EQ(0, Result(Host().Call("KV_GetVersion")));
    EXPECT_EQ(kNoQuickTimeErr,
              Result(Host().Call("KV_GetDuration", {kvh::Value::Longint(1), kvh::Value::Longint(5)})));
}

TEST_F(PluginTest, TheAreaCommandWritesNothing) {
    Host().Init();
    EventRecord event{};
    // A mouse-down, an event an existing area might well react to.
    event.what = 1;
    kvh::AreaEventResult r = Host().SendAreaEvent(event, Rect{0, 0, 100, 100}, "area", 0);
    EXPECT_FALSE(r.resultWritten);
    EXPECT_EQ(0, r.reference) << "no area is made";
}
#endif
